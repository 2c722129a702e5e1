#pragma once
// The screen manager. Screens are templates loaded by resource path on first use (paths from
// UIConfig) and shown as pooled copies on one of the scene's five canvases, found by name at
// construction. It also shows text toasts for 3 s of real time, one per distinct text,
// switches the home and gameplay canvas pairs, and holds the loading overlay.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/render/screen.hpp"
#include "framework/GameEnums.hpp"
#include "framework/UIInfo.hpp"

namespace engine {
class Scene;
}

namespace VelmoFramework {

class GameMgr;

class PopupMgr {
 public:
  using UIInfo = VelmoFramework::UIInfo;

  // Finds the canvases and shows the loading overlay, loads the toast template and lists
  // every screen. A canvas or template missing from the scene or the assets is logged.
  PopupMgr(GameMgr* gameMgr, engine::Scene& scene);
  ~PopupMgr();
  PopupMgr(const PopupMgr&) = delete;
  PopupMgr& operator=(const PopupMgr&) = delete;

  // Loads the template on first use, takes a copy from the pool (its creation hooks run on
  // a new copy, its shown hook on every show) and places it on the canvas: filling it, on
  // top of the popup canvases, right of a notch on the left except on the home canvas.
  // Null when the screen's template cannot be loaded.
  engine::GameObject* ShowPopup(UIName popupname, CanvasType canvasType);
  // Returns the copy shown last to the pool; nothing once any copy of the screen went back
  // or when it was never shown.
  void HidePopUp(UIName popupname);
  bool CheckPopupActive(UIName popupname) const;
  // A toast of `content` on the canvas, unless one with the same text is showing; it goes
  // after 3 s of real time.
  void ShowPopupText(const std::string& content, CanvasType canvasType);

  void ActiveCanvasHome();
  void DeactiveCanvasHome();
  void ActiveCanvasGameplay();
  void DeactiveCanvasGameplay();

  // Loads every screen template now, in table order, then calls the callback.
  void LoadPrefabSync(std::function<void()> callbackLoadDone);
  // One asynchronous load per screen through the root; the callback runs when the last has
  // arrived (by the next frame).
  void LoadPrefabAsync(std::function<void()> callbackLoadDone);
  std::int32_t MaxObjectLoadAsync() const { return _maxojectloadasync; }
  // Stores the count of pending loads; at 0 the stored callback runs.
  void MaxObjectLoadAsync(std::int32_t value);

  // The canvas object a CanvasType names; null for an unknown value or a missing canvas.
  engine::GameObject* CanvasOf(CanvasType canvasType) const;
  // Left inset of the safe area in canvas units: its left edge in pixels over the screen's
  // width in pixels, times the 1100-unit reference width.
  static float SafeAreaLeftInset(const engine::RectF& safeArea, float screenWidth);

  GameMgr* gameMgr = nullptr;
  engine::Ref<engine::GameObject> popupTextPrefab;
  engine::Ref<engine::GameObject> trCanvasHome;
  engine::Ref<engine::GameObject> trCanvasPopupHome;
  engine::Ref<engine::GameObject> trCanvasGameplay;
  engine::Ref<engine::GameObject> trCanvasPopupGameplay;
  engine::Ref<engine::GameObject> trCanvasPopupGeneral;
  engine::Ref<engine::GameObject> ObjectLoading;                          // "firstLoading" under "CanvasLoading"
  std::map<std::string, engine::Ref<engine::GameObject>> dictPopupTexts;  // toasts on screen
  std::map<UIName, UIInfo> uiPrefabs;
  std::function<void()> callbackLoadAsyncDone;
  // The device's safe area in screen pixels; the engine's by default.
  std::function<engine::RectF()> safeArea = [] { return engine::Screen::safeArea(); };

 private:
  engine::GameObject* FindInScene(std::string_view name) const;
  engine::GameObject* Template(UIInfo& info);
  void SetCanvasPair(const engine::Ref<engine::GameObject>& a, const engine::Ref<engine::GameObject>& b, bool active);
  void ReleaseToast(const std::string& content, const engine::Ref<engine::GameObject>& toast, std::uint64_t generation);

  engine::Scene* scene_;
  std::int32_t _maxojectloadasync = 0;
  // The spawn each toast copy is showing now: a timer returns its toast only while the
  // copy still shows the spawn the timer was started for.
  std::unordered_map<engine::Ref<engine::GameObject>, std::uint64_t> toastSpawns_;
  std::uint64_t nextToastSpawn_ = 1;
  // Lets delayed calls see that the manager is gone.
  std::shared_ptr<bool> alive_;
};

}  // namespace VelmoFramework
