#pragma once
// The root object and service locator: one per application, reached by all code as
// GameMgr::instance(). It owns the managers for the application's lifetime as members,
// built in start-up order and destroyed in reverse, and offers the program's small timing
// services. Its routines run on the root object, so they outlive the screens and objects
// that start them. From its creation step until it is destroyed it holds the game's
// service context (GameContext), which every static call form goes through.
//
// The game scene's root has `runStartUp` set: its creation step then builds every manager,
// shows the loading overlay and, after just over 4 s of real time, enters the home screen.
// A bare root (tests, tools) is only the service locator and the timing services.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/assets/resources.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "framework/GameContext.hpp"

namespace engine {
class Camera;
}

namespace VelmoFramework {

class AdsMgr;
class AudioMgr;
class GameDataMgr;
class GameEvents;
class GameplayMgr;
class GeneralVariables;
class IGameplayFlow;
class MaterialMgr;
class NotificationMgr;
class PopupMgr;
class PrefabsMgr;
class RemoteConfigMgr;
class SaveLoadMapMgr;
class SceneMgr;
class ServerMgr;
class SpriteMgr;
class TutorialMgr;
class UIMgr;

// A template load in progress: done() and result() (the prototype, empty when missing).
using TemplateRequest = std::shared_ptr<engine::LoadRequest<engine::Ref<engine::GameObject>>>;

// Owns a manager whose class lives in a game folder above the framework: that folder
// builds it (GameMgr::factories) and hands its own deleter along, so the root owns it
// without seeing its definition.
template <class T>
struct OwnedAboveDeleter {
  void (*destroy)(T*) = nullptr;
  void operator()(T* p) const {
    if (destroy) destroy(p);
  }
};
template <class T>
using OwnedAbove = std::unique_ptr<T, OwnedAboveDeleter<T>>;

// For the folder that defines T.
template <class T, class... Args>
OwnedAbove<T> MakeOwnedAbove(Args&&... args) {
  return OwnedAbove<T>(new T(std::forward<Args>(args)...), OwnedAboveDeleter<T>{[](T* p) { delete p; }});
}

// How the root builds the managers of the folders above it; each folder sets its own in
// its registrations. One left unset leaves its field empty and logs.
struct ManagerFactories {
  OwnedAbove<SaveLoadMapMgr> (*saveLoadMapMgr)(GameMgr* root) = nullptr;
};

class GameMgr : public engine::Component {
 public:
  static constexpr int kTargetFrameRate = 90;
  // Screens at least this wide render at this width, the height in proportion.
  static constexpr int kMaxRenderWidth = 1080;

  static void reflect(engine::Reflector<GameMgr>& r);
  // Registers the root and the screen components by name for templates and scenes.
  static void RegisterTypes();

  // The root of the service context in use; null without one (before the root's creation
  // step, after it is destroyed, or under a context a test made).
  static GameMgr* instance();
  // Set by the folders above the framework in their registrations.
  static inline ManagerFactories factories;

  GameMgr();
  ~GameMgr() override;

  // Set by the scene.
  engine::Ref<engine::GameObject> gameplayObject;
  // The managers, in the order the start-up builds them; they are destroyed in reverse,
  // so each goes while the ones built before it still exist.
  std::unique_ptr<GeneralVariables> generalVariables;
  std::unique_ptr<PopupMgr> popupMgr;
  std::unique_ptr<AudioMgr> audioMgr;
  std::unique_ptr<PrefabsMgr> prefabMgr;
  std::unique_ptr<SceneMgr> sceneMgr;
  std::unique_ptr<GameEvents> gameEvents;
  std::unique_ptr<AdsMgr> adsMgr;
  std::unique_ptr<GameDataMgr> gameDataMgr;
  std::unique_ptr<UIMgr> uiMgr;
  std::unique_ptr<RemoteConfigMgr> remoteConfigMgr;
  std::unique_ptr<SpriteMgr> spriteMgr;
  OwnedAbove<SaveLoadMapMgr> saveLoadMapMgr;
  // Not built by the start-up: these stay empty.
  TutorialMgr* tutorialMgr = nullptr;
  NotificationMgr* notificationMgr = nullptr;
  ServerMgr* serverMgr = nullptr;
  MaterialMgr* materialMgr = nullptr;
  // Stored by GameplayMgr itself when the gameplay root becomes active; the framework's
  // own calls (entering play, going home) reach the same object as `gameplayFlow`.
  engine::Ref<GameplayMgr> gameplayMgr;
  engine::Ref<IGameplayFlow> gameplayFlow;
  // Set by the scene.
  engine::Ref<engine::Camera> mainCamera;
  std::int32_t _totalLoadAsync = 0;
  // Set by the game scene: the creation step runs the start-up.
  bool runStartUp = false;

  // 1 while loading; setting 0 enters the home screen, any other value is only stored.
  std::int32_t ReportLoadAsyncDone() const { return _totalLoadAsync; }
  void ReportLoadAsyncDone(std::int32_t value);

  // Visible size in world units: height twice the camera's orthographic size, width in the
  // screen's proportion.
  void SetGameConfig();
  // Sets the app's target rate to 90 frames a second and the internal render size (the
  // window keeps the size the user gave it).
  void Setresolution(float percentDefResolution);
  // The render size for a screen: below 1080 pixels wide (after the factor) the scaled
  // size, otherwise 1080 wide with the height in proportion. Halves round to even.
  static engine::Vec2i ResolutionFor(int width, int height, float percentDefResolution);

  // Ends the application at the end of this frame (the back key on the home screen).
  void QuitApplication();
  // The clean-quit step: adds this session's game time to the stored total play time and
  // stops the crash reporter. Runs once; the root's teardown runs it on every clean quit.
  void OnApplicationQuit();

  // After `seconds` of wall-clock time (through pause and background) the callback runs on
  // the frame loop. An exception it throws is logged and goes no further. Calls still
  // pending when the root goes are dropped.
  void DelayAction(float seconds, std::function<void()> callback);
  // After `seconds` of game time (standing still at time scale 0); stop it by its handle.
  engine::RoutineHandle DelayActionUseCoroutine(float seconds, std::function<void()> callback);
  // At the end of the current frame.
  engine::RoutineHandle DelayActionFixedUpdate(std::function<void()> callback);
  engine::RoutineHandle WaitEndOfFrame(std::function<void()> callback);
  // remain = interval; while remain > 0: remain -= deltatime, wait deltatime of game time,
  // callbackStep(remain). Then callbackDone, in the frame of the last step (at once when
  // interval <= 0). A step that is not positive would never end: the countdown ends at once.
  engine::RoutineHandle StartCountDownt(float interval, float deltatime, std::function<void(float)> callbackStep,
                                        std::function<void()> callbackDone);
  // Starts loading the template at `path` and checks it this frame and then once a frame;
  // when it is done, calls the callback with the request.
  engine::RoutineHandle LoadObjectAsync(std::string path, std::function<void(const TemplateRequest&)> callback);
  // Stopping a finished, stopped or empty handle does nothing.
  void GameStopCoroutine(const engine::RoutineHandle& handle);
  // Every routine of the root, whatever the argument.
  void GameStopAllCoroutine(const engine::RoutineHandle& handle = {});

  void onCreate() override;
  void onDestroy() override;
  // Back in the foreground: an app-open advert unless the program itself sent the player
  // away (store page, advert); the cause is then cleared.
  void onApplicationFocus(bool focused) override;

 private:
  void StartUp();
  // Logs and skips a step that throws, so one broken piece never stops the rest.
  template <class F>
  void Guard(const char* what, F&& step);
  void EnterHome();
  engine::Routine ieCheckInitAdsRemote();
  engine::Routine ieEnterGame(float delayEnter);

  engine::Routine ieDelayAction(float seconds, std::function<void()> callback);
  engine::Routine ieEndOfFrame(std::function<void()> callback);
  engine::Routine ieCountDown(float interval, float deltatime, std::function<void(float)> callbackStep,
                              std::function<void()> callbackDone);
  engine::Routine ieLoadObjectAsync(std::string path, std::function<void(const TemplateRequest&)> callback);

  bool startedUp_ = false;
  bool quitDone_ = false;
  // Declared last, so it goes first: while the managers are destroyed no static form
  // reaches this root.
  std::unique_ptr<GameContext> context_;
};

}  // namespace VelmoFramework
