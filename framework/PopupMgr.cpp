/*
 * Shows screens and toasts as pooled copies of templates placed on the scene's canvases. The
 * constructor finds the canvases and records a path per screen; the template behind a path is
 * loaded by the first ShowPopup or ahead of time by the two preload methods, and all of them share
 * uiPrefabs. Hiding and checking a screen go through the pool's last active copy. Toasts are
 * tracked by text and by spawn number, so that a delayed release touches only the showing it was
 * started for.
 */
#include "framework/PopupMgr.hpp"

#include <utility>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/ui/rect_transform.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PopupText.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UIConfig.hpp"

namespace VelmoFramework {

namespace {

constexpr std::string_view kPopupTextPath = "UI/PopupText";
const engine::Quat kNoRotation(1.0f, 0.0f, 0.0f, 0.0f);

// A value without a declared name is logged by number, for instance "UIName 99".
std::string NameOf(UIName name) {
  std::string_view n = engine::enumName(name);
  return n.empty() ? "UIName " + engine::formatInt(static_cast<int>(name)) : std::string(n);
}

bool IsPopupCanvas(CanvasType t) {
  return t == CanvasType::CanvasPopupHome || t == CanvasType::CanvasPopupGameplay ||
         t == CanvasType::CanvasPopupGeneral;
}

// Fills the parent: scale 1, anchored position 0, lower-left offset (left, 0), upper-right 0.
void Place(engine::GameObject& o, float left) {
  o.transform().setLocalScale(engine::Vec3(1.0f));
  if (auto* rt = o.getComponent<engine::RectTransform>()) {
    rt->setAnchoredPosition3D(engine::Vec3(0.0f));
    rt->setOffsetMin(engine::Vec2(left, 0.0f));
    rt->setOffsetMax(engine::Vec2(0.0f));
  }
}

}  // namespace

// A canvas that is not found is logged and left as an empty reference, which CanvasOf later hands
// out as null, so construction goes on without it.
PopupMgr::PopupMgr(GameMgr* root, engine::Scene& scene)
    : gameMgr(root), scene_(&scene), alive_(std::make_shared<bool>(true)) {
  auto canvas = [&](std::string_view name) {
    engine::GameObject* o = FindInScene(name);
    if (!o) engine::log::error("PopupMgr: the scene has no canvas \"" + std::string(name) + "\"");
    return engine::Ref<engine::GameObject>(o);
  };
  trCanvasHome = canvas("CanvasHome");
  trCanvasPopupHome = canvas("CanvasPopupHome");
  trCanvasGameplay = canvas("CanvasGameplay");
  trCanvasPopupGameplay = canvas("CanvasPopupGameplay");
  trCanvasPopupGeneral = canvas("CanvasPopupGeneral");
  engine::Ref<engine::GameObject> loading = canvas("CanvasLoading");
  if (loading) {
    engine::Transform* tr = TransformExtension::FindTransformRecursive(loading->transform(), "firstLoading");
    if (tr) {
      ObjectLoading = engine::Ref<engine::GameObject>(&tr->gameObject());
      ObjectLoading->setActive(true);  // the overlay shows from the first frame
    } else {
      engine::log::error("PopupMgr: \"CanvasLoading\" has no \"firstLoading\"");
    }
  }

  popupTextPrefab = engine::Ref<engine::GameObject>(engine::TemplateLibrary::of(scene).load(kPopupTextPath));
  // Only the path is recorded here; uiPrefab stays empty until Template or a background load fills
  // it.
  for (const auto& [name, path] : UIConfig::UIPrefabPath) uiPrefabs.emplace(name, UIInfo(std::string(path)));
}

PopupMgr::~PopupMgr() = default;

// Roots are compared first, so a root wins over an object of the same name nested under an earlier
// root. The second pass searches the hierarchies in root order and takes the first match.
engine::GameObject* PopupMgr::FindInScene(std::string_view name) const {
  for (size_t i = 0; i < scene_->rootCount(); ++i) {
    engine::GameObject* r = scene_->root(i);
    if (!r->destroyed() && r->name() == name) return r;
  }
  for (size_t i = 0; i < scene_->rootCount(); ++i)
    if (engine::GameObject* o = scene_->root(i)->findRecursive(name)) return o;
  return nullptr;
}

engine::GameObject* PopupMgr::CanvasOf(CanvasType canvasType) const {
  switch (canvasType) {
    case CanvasType::CanvasMainHome:
      return trCanvasHome.get();
    case CanvasType::CanvasPopupHome:
      return trCanvasPopupHome.get();
    case CanvasType::CanvasGameplay:
      return trCanvasGameplay.get();
    case CanvasType::CanvasPopupGameplay:
      return trCanvasPopupGameplay.get();
    case CanvasType::CanvasPopupGeneral:
      return trCanvasPopupGeneral.get();
  }
  // Reached only by a value outside the enumeration, such as one cast from a number.
  return nullptr;
}

// With a left edge at 132 px on a screen 2200 px wide, the inset is 132 / 2200 * 1100 = 66 units.
float PopupMgr::SafeAreaLeftInset(const engine::RectF& safeArea, float screenWidth) {
  // Written negated so that NaN is turned away along with zero and negative widths, before the
  // division.
  if (!(screenWidth > 0.0f)) return 0.0f;
  return safeArea.x / screenWidth * GameConfig::OriginScreenResolution.x;
}

// The result is kept in the screen's entry, so later shows reuse it. A failed load leaves the
// entry empty and is tried again on the next call.
engine::GameObject* PopupMgr::Template(UIInfo& info) {
  if (!info.uiPrefab)
    info.uiPrefab = engine::Ref<engine::GameObject>(engine::TemplateLibrary::of(*scene_).load(info.uiResoucePath));
  return info.uiPrefab.get();
}

engine::GameObject* PopupMgr::ShowPopup(UIName popupname, CanvasType canvasType) {
  auto it = uiPrefabs.find(popupname);
  if (it == uiPrefabs.end()) {
    engine::log::error("PopupMgr: no template path for the screen " + NameOf(popupname));
    return nullptr;
  }
  engine::GameObject* prefab = Template(it->second);
  if (!prefab) {
    engine::log::error("PopupMgr: the screen " + NameOf(popupname) + " has no template at \"" +
                       it->second.uiResoucePath + "\"");
    return nullptr;
  }
  // Position and rotation are only starting values: Place sets the final layout once the copy has
  // its parent.
  engine::GameObject* obj = SimplePool::Spawn(prefab, engine::Vec3(0.0f), kNoRotation);
  if (!obj) return nullptr;
  if (engine::GameObject* canvas = CanvasOf(canvasType)) {
    obj->setParent(canvas, true);
    // A reused copy is already a child: move it up explicitly so it draws above the rest.
    if (IsPopupCanvas(canvasType)) obj->setAsLastSibling();
  } else {
    // A missing canvas does not stop the show: the copy is still laid out and returned, under
    // whatever parent it has.
    engine::log::error("PopupMgr: no canvas to show " + NameOf(popupname) + " on");
  }
  float left = 0.0f;
  if (canvasType != CanvasType::CanvasMainHome)
    left = SafeAreaLeftInset(safeArea ? safeArea() : engine::Screen::safeArea(), float(engine::Screen::width()));
  // Runs on every show and after the parenting, because the offsets are relative to the parent and
  // a reused copy may carry the layout of an earlier canvas.
  Place(*obj, left);
  return obj;
}

void PopupMgr::HidePopUp(UIName popupname) {
  auto it = uiPrefabs.find(popupname);
  // No loaded template means there is no pool to ask, and hiding a screen should not load one.
  if (it == uiPrefabs.end() || !it->second.uiPrefab) return;
  if (engine::GameObject* last = SimplePool::GetLastActiveobj(it->second.uiPrefab.get()))
    SimplePool::Despawn(last, false);
}

bool PopupMgr::CheckPopupActive(UIName popupname) const {
  auto it = uiPrefabs.find(popupname);
  if (it == uiPrefabs.end() || !it->second.uiPrefab) return false;
  engine::GameObject* last = SimplePool::GetLastActiveobj(it->second.uiPrefab.get());
  // The pool may have no active copy to give, so null counts as not showing.
  return last && last->activeSelf();
}

void PopupMgr::ShowPopupText(const std::string& content, CanvasType canvasType) {
  // The exact text is the key, so two toasts that differ by one character can show side by side.
  if (dictPopupTexts.contains(content)) return;
  engine::GameObject* prefab = popupTextPrefab.get();
  if (!prefab) {
    engine::log::error("PopupMgr: no toast template at \"" + std::string(kPopupTextPath) + "\" to show \"" + content +
                       "\"");
    return;
  }
  engine::GameObject* toast = SimplePool::Spawn(prefab, engine::Vec3(0.0f), kNoRotation);
  if (!toast) return;
  engine::Ref<engine::GameObject> ref(toast);
  dictPopupTexts[content] = ref;
  // The number tells apart two showings of one copy. If a copy shows "A" as spawn 1, goes back
  // early and returns as "B" with spawn 2, the map holds 2: the timer of "A" finds a mismatch and
  // leaves it, and the timer of "B" returns it.
  const std::uint64_t spawn = nextToastSpawn_++;
  toastSpawns_[ref] = spawn;

  if (engine::GameObject* canvas = CanvasOf(canvasType)) {
    toast->setParent(canvas, true);
    toast->setAsLastSibling();  // over any screen on the same canvas
  }
  Place(*toast, 0.0f);
  if (auto* popup = toast->getComponent<PopupText>()) popup->SetContent(content);
  else engine::log::error("PopupMgr: the toast template has no PopupText", toast);

  // The timer can outlive this manager. The lambda holds only a weak pointer, which expires
  // together with alive_, and tests it before using any member.
  std::weak_ptr<bool> alive = alive_;
  auto release = [this, alive, content, ref, spawn] {
    if (alive.expired()) return;
    ReleaseToast(content, ref, spawn);
  };
  // Without a root the scene runs the timer itself.
  if (gameMgr) gameMgr->DelayAction(GameConfig::TIME_HIDE_POPUP_TEXT, std::move(release));
  else scene_->afterRealSeconds(GameConfig::TIME_HIDE_POPUP_TEXT, std::move(release));
}

void PopupMgr::ReleaseToast(const std::string& content, const engine::Ref<engine::GameObject>& toast,
                            std::uint64_t spawn) {
  auto it = toastSpawns_.find(toast);
  // Only the spawn this timer started: the copy may have gone back early and now show
  // another text, which its own timer returns.
  if (it != toastSpawns_.end() && it->second == spawn) {
    toastSpawns_.erase(it);
    // The active check keeps a toast that already went back to the pool from being returned a
    // second time.
    if (engine::GameObject* o = toast.get(); o && o->activeSelf()) SimplePool::Despawn(o, false);
  }
  // Erased whichever spawn the copy shows now: the entry belongs to this timer's text, and while
  // it exists no second toast of that text can start.
  dictPopupTexts.erase(content);
}

void PopupMgr::SetCanvasPair(const engine::Ref<engine::GameObject>& a, const engine::Ref<engine::GameObject>& b,
                             bool active) {
  if (a) a->setActive(active);
  if (b) b->setActive(active);
}

// Each call touches one pair only, so going from home to gameplay takes a deactivation of one and
// an activation of the other.
void PopupMgr::ActiveCanvasHome() { SetCanvasPair(trCanvasHome, trCanvasPopupHome, true); }
void PopupMgr::DeactiveCanvasHome() { SetCanvasPair(trCanvasHome, trCanvasPopupHome, false); }
void PopupMgr::ActiveCanvasGameplay() { SetCanvasPair(trCanvasGameplay, trCanvasPopupGameplay, true); }
void PopupMgr::DeactiveCanvasGameplay() { SetCanvasPair(trCanvasGameplay, trCanvasPopupGameplay, false); }

void PopupMgr::LoadPrefabSync(std::function<void()> callbackLoadDone) {
  // Follows the config table because uiPrefabs is a map sorted by key. Screens already loaded are
  // not loaded again, and a failed load does not hold back the callback.
  for (const auto& row : UIConfig::UIPrefabPath) {
    auto it = uiPrefabs.find(row.first);
    if (it != uiPrefabs.end()) Template(it->second);
  }
  if (callbackLoadDone) callbackLoadDone();
}

void PopupMgr::LoadPrefabAsync(std::function<void()> callbackLoadDone) {
  callbackLoadAsyncDone = std::move(callbackLoadDone);
  if (uiPrefabs.empty()) {
    _maxojectloadasync = 0;
    return;
  }
  if (!gameMgr) {
    engine::log::error("PopupMgr: loading the screens in the background needs the root");
    return;
  }
  // The full count is set before the first request, so a load that finishes at once still counts
  // down from the total: with 3 screens it goes 2, 1, 0.
  _maxojectloadasync = static_cast<std::int32_t>(uiPrefabs.size());
  std::weak_ptr<bool> alive = alive_;
  for (const auto& row : UIConfig::UIPrefabPath) {
    auto it = uiPrefabs.find(row.first);
    if (it == uiPrefabs.end()) continue;
    UIName name = row.first;
    // The name is captured rather than the map entry, and looked up again on arrival, so an entry
    // removed in the meantime is simply skipped.
    gameMgr->LoadObjectAsync(it->second.uiResoucePath, [this, alive, name](const TemplateRequest& request) {
      if (alive.expired()) return;
      auto entry = uiPrefabs.find(name);
      if (entry != uiPrefabs.end() && request->result()) entry->second.uiPrefab = request->result();
      // Failed loads count down too; otherwise one bad path would keep the count from reaching 0.
      // Such a screen stays without a template and is loaded on demand by ShowPopup.
      MaxObjectLoadAsync(_maxojectloadasync - 1);
    });
  }
}

// Stores the value before calling out, so a callback that reads the count sees 0.
void PopupMgr::MaxObjectLoadAsync(std::int32_t value) {
  _maxojectloadasync = value;
  if (value == 0 && callbackLoadAsyncDone) callbackLoadAsyncDone();
}

}  // namespace VelmoFramework
