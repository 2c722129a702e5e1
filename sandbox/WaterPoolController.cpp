/*
 * Runs a liquid pool whose parent object carries both the level, as its local y scale, and the
 * shown flag. An item click decides whether the parent is active, enabling empties the level and
 * makes the pool's wave the current one, and a later level event fills it. Trigger entries are
 * recorded in inside_ and, above a minimum level, can splash, stop a fire and attach a Floater;
 * exits take the Floater off again. The list of enabled pools is shared by all pools, so a scene
 * can be asked whether it has one.
 */
#include "sandbox/WaterPoolController.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TagConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/Floater.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/Wave.hpp"
#include "sandbox/WaveManager.hpp"

namespace VelmoFramework {

namespace {

// Below this distance from the surface a contact splashes (and lava does not yet destroy).
constexpr float kNearSurface = 0.3f;
// Water ignores contacts at or below this level.
constexpr float kWaterMinLevel = 0.1f;

// The enabled pools of every scene (main thread only); a pool leaves it when disabled, which
// destruction does first.
std::vector<const WaterPoolController*>& EnabledPools() {
  static std::vector<const WaterPoolController*> pools;
  return pools;
}

// Null when there is no GameMgr, so onCreate and onDestroy both test the result.
GameEvents* Events() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameEvents.get() : nullptr;
}

// The tag of the pool a level item shows; empty for other items.
std::string_view TagOfLevelItem(ObjectID id) {
  switch (id) {
    case ObjectID::LevelWater:
      return TagConfig::Water;
    case ObjectID::LevelAcid:
      return TagConfig::Acid;
    case ObjectID::LevelLava:
      return TagConfig::Lava;
    default:
      return {};
  }
}

// An object without an IGeneralObject counts as metal, so AddFloater and ApplyExitRule leave it
// alone.
bool IsMetal(engine::GameObject& obj) {
  auto* general = obj.getComponent<IGeneralObject>();
  return !general || general->GetMaterialObject() == MaterialType::Metal;
}

// A Floater that reports itself destroyed counts as absent: an object that comes back while its
// old one is still attached gets a new one, and an exit does not destroy the same one twice.
Floater* LiveFloater(const engine::GameObject& obj) {
  Floater* f = obj.getComponent<Floater>();
  return f && !f->destroyed() ? f : nullptr;
}

}  // namespace

void WaterPoolController::reflect(engine::Reflector<WaterPoolController>& /*r*/) {}

float WaterPoolController::GetLevelLiquid() const {
  const engine::Transform* level = transform().parent();
  return level ? level->localScale().y : 0.0f;
}

bool WaterPoolController::AnyEnabledIn(const engine::Scene& scene) {
  const auto& pools = EnabledPools();
  return std::any_of(pools.begin(), pools.end(), [&](const WaterPoolController* p) { return &p->scene() == &scene; });
}

void WaterPoolController::onCreate() {
  if (engine::Transform* point = TransformExtension::FindTransformRecursive(transform(), "pointSurface"))
    trSurfacePoint = engine::Ref<engine::GameObject>(&point->gameObject());
  if (engine::Transform* w = TransformExtension::FindTransformRecursive(transform(), "Wave"))
    wave = engine::Ref<Wave>(w->gameObject().getComponent<Wave>());
  // Kept here because onEnable sets this scale to 0.
  if (const engine::Transform* level = transform().parent()) defScaleYLiquid = level->localScale().y;
  // Subscribed from creation to destruction rather than while enabled: a hidden pool has to hear
  // the click that shows it.
  if (GameEvents* events = Events()) {
    events->onClickItem.subscribe(this, [this](ObjectID id) { OnClickItem(id); });
    events->onChangeLevelLiquid.subscribe(this, [this](float level) { ChangeLevelLiquid(level); });
  }
}

void WaterPoolController::onEnable() {
  EnabledPools().push_back(this);
  if (engine::Transform* level = transform().parent()) {
    engine::Vec3 scale = level->localScale();
    // Each enabling starts empty. Until a level event raises the scale, onTriggerEnter records
    // bodies but does nothing more with them, as 0 is below kWaterMinLevel.
    scale.y = 0.0f;
    level->setLocalScale(scale);
  }
  if (WaveManager* manager = WaveManager::instance()) manager->currentWave = wave;
}

// Hidden until its level item is picked; a pick heard before this first frame (in the frame
// the arena was placed) stands.
void WaterPoolController::onStart() {
  if (picked_) return;
  if (engine::Transform* level = transform().parent()) level->gameObject().setActive(false);
}

void WaterPoolController::onDisable() {
  std::erase(EnabledPools(), this);
  // The list is moved out before any exit rule runs, so a change to inside_ during the loop cannot
  // invalidate the iteration; the clear gives the moved-from vector a known empty state. Colliders
  // that no longer exist read as null and are skipped.
  std::vector<engine::Ref<engine::Collider>> inside = std::move(inside_);
  inside_.clear();
  for (const engine::Ref<engine::Collider>& c : inside)
    if (engine::Collider* other = c.get()) ApplyExitRule(*other);
}

void WaterPoolController::onDestroy() {
  // The handlers hold a bare pointer to this pool, so they must be gone before it is.
  if (GameEvents* events = Events()) {
    events->onClickItem.unsubscribeAll(this);
    events->onChangeLevelLiquid.unsubscribeAll(this);
  }
}

void WaterPoolController::OnClickItem(ObjectID id) {
  // Stored for every click, so it may name an item that is no level item; picked_ changes on level
  // items only.
  currentIdItem = id;
  const std::string_view tag = TagOfLevelItem(id);
  if (tag.empty()) return;
  // Every subscribed pool hears the click and compares its own tag: on LevelAcid the pool tagged
  // Acid is shown and one tagged Water is hidden.
  picked_ = gameObject().compareTag(tag);
  if (engine::Transform* level = transform().parent()) level->gameObject().setActive(picked_);
  // A pick before the pool's first frame finds it still shown, so no enabling makes its wave
  // the current one.
  if (WaveManager* manager = WaveManager::instance(); manager && picked_) manager->currentWave = wave;
}

void WaterPoolController::ChangeLevelLiquid(float level) {
  engine::Transform* parent = transform().parent();
  // A hidden pool is still subscribed and hears this event too; the test on the parent's own flag
  // keeps its scale as it is.
  if (!parent || !parent->gameObject().activeSelf()) return;
  // A NaN scale would reach every body in the pool.
  if (!std::isfinite(level) || level < 0.0f) {
    engine::log::warn("WaterPoolController: level " + std::to_string(level) + " ignored", &gameObject());
    return;
  }
  engine::Vec3 scale = parent->localScale();
  scale.y = level;
  parent->setLocalScale(scale);
}

bool WaterPoolController::NearSurface(const engine::Collider& other, engine::Vec3* at) const {
  const engine::GameObject* point = trSurfacePoint.get();
  const engine::Vec3 surface = point ? point->transform().position() : transform().position();
  // With the surface at y 2.0, a closest point at y 1.8 is 0.2 away and counts as near, while one
  // at 2.5 does not. The splash point is filled in whatever the answer.
  const engine::Vec3 closest = other.closestPoint(surface);
  if (at) *at = engine::Vec3(closest.x, surface.y, 0.0f);
  return std::abs(closest.y - surface.y) < kNearSurface;
}

void WaterPoolController::Splash(PrefabName name, const engine::Vec3& at) const {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->prefabMgr) return;
  // A missing prefab costs only the splash: the error is logged here, so onTriggerEnter still goes
  // on to stop the fire and add the Floater.
  try {
    if (engine::GameObject* prefab = root->prefabMgr->GetPrefab(name))
      SimplePool::Spawn(prefab, at, engine::identityQuat());
  } catch (const MissingKeyError& e) {
    engine::log::error(std::string("WaterPoolController: ") + e.what(), &gameObject());
  }
}

void WaterPoolController::AddFloater(engine::GameObject& obj) {
  // The last test matters for an object with several colliders: each one sends its own entry, and
  // only the first may add a Floater.
  if (!obj.getComponent<IEffectHuman>() || IsMetal(obj) || LiveFloater(obj)) return;
  obj.addComponent<Floater>();
}

void WaterPoolController::NoteEntered(engine::Collider& other) { inside_.emplace_back(&other); }

void WaterPoolController::onTriggerEnter(engine::Collider& other) {
  // Comes before the level test, so that onDisable also knows the bodies that entered while the
  // pool was nearly empty.
  NoteEntered(other);
  if (GetLevelLiquid() <= kWaterMinLevel) return;
  engine::Vec3 at;
  if (NearSurface(other, &at)) Splash(PrefabName::WaterSplash, at);
  engine::GameObject& obj = other.gameObject();
  if (auto* general = obj.getComponent<IGeneralObject>()) general->StopBurn();
  AddFloater(obj);
}

void WaterPoolController::onTriggerExit(engine::Collider& other) {
  // Entries whose collider no longer exists are dropped along the way, so inside_ does not gather
  // dead ones.
  std::erase_if(inside_, [&](const engine::Ref<engine::Collider>& c) { return !c || c.get() == &other; });
  ApplyExitRule(other);
}

// Serves both a real exit and the pool's disabling. It filters as AddFloater does but tests no
// level, so a Floater gained in a full pool also comes off after the pool was drained.
void WaterPoolController::ApplyExitRule(engine::Collider& other) {
  engine::GameObject& obj = other.gameObject();
  if (!obj.getComponent<IEffectHuman>() || IsMetal(obj)) return;
  if (Floater* f = LiveFloater(obj)) scene().destroy(f);
}

}  // namespace VelmoFramework
