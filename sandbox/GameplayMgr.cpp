/*
 * Turns touches into drags, drops, selections and camera moves, and keeps the registry of what
 * stands in the arena. ClickItem stores the chosen item; the touch loop runs InputActionFrame once
 * a frame and uses that choice. A press settles what the gesture is and stores it in
 * resultPointerDown, which the move and release handlers follow. Items and living things are built
 * by CreateItem and then registered by the caller, and humans also hold a layer from a limited
 * set. EnterGame calls ResetGame before it spawns an arena and starts the loop.
 */
#include "sandbox/GameplayMgr.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <typeinfo>

#include "engine/core/layers.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/AnalyticsLogMgr.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/RemoteConfigMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/UltilsFuntion.hpp"
#include "sandbox/GameplayHud.hpp"
#include "sandbox/MapController.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/RectMultilSelectController.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "sandbox/WeatherMgr.hpp"

namespace VelmoFramework {

namespace {

const engine::Quat kNoRotation(1.0f, 0.0f, 0.0f, 0.0f);
constexpr engine::Vec3 kForward(0.0f, 0.0f, 1.0f);
constexpr int kRandomSpotTries = 25;
// The touch loop's casts and the drag: the object cast's reach, the ground test's, and the
// joint's body moving only past a small gap and then most of the way.
constexpr float kObjectCastLength = 30.0f;
constexpr float kGroundCastLength = 20.0f;
constexpr float kDragMinMove = 0.03f;
constexpr float kDragFollow = 0.8f;

bool Contains(const std::vector<ObjectID>& list, ObjectID id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

bool Finite(const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The first component of type T on the object or below it, active or not.
template <class T>
T* InOrBelow(engine::GameObject* obj) {
  return obj ? obj->getComponentInChildren<T>(true) : nullptr;
}

}  // namespace

// A hit kept over several frames holds plain pointers, and its collider may have been destroyed
// since. The Ref stored beside it shows this: when it no longer leads to the same collider, an
// empty hit comes back and the caller finds a null body instead of a dead one.
engine::RaycastHit KeptHit(const engine::RaycastHit& hit, const engine::Ref<engine::Collider>& collider) {
  if (!hit.collider || collider.get() != hit.collider) return {};
  return hit;
}

void GameplayMgr::reflect(engine::Reflector<GameplayMgr>& r) {
  r.field("offSetCamFOVSize", &GameplayMgr::offSetCamFOVSize)
      .field("camStatic", &GameplayMgr::camStatic)
      .field("configJointObj", &GameplayMgr::configJointObj)
      .field("offSetSphereCastCheck", &GameplayMgr::offSetSphereCastCheck)
      .field("radius", &GameplayMgr::radius);
  r.field("weatherMgr", &GameplayMgr::weatherMgr);
}

// Null while there is no root or no manager has registered with it, so callers have to test the
// result.
GameplayMgr* GameplayMgr::Current() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameplayMgr.get() : nullptr;
}

// Looks up Human, Human1, Human2 and so on, kHumanLayerCount names in all. A negative entry is a
// name the layer table lacks, which onCreate reports.
std::array<int, GameplayMgr::kHumanLayerCount> GameplayMgr::HumanLayers() {
  std::array<int, kHumanLayerCount> layers{};
  for (int i = 0; i < kHumanLayerCount; ++i)
    layers[i] = engine::Layers::nameToLayer(i == 0 ? std::string("Human") : "Human" + std::to_string(i));
  return layers;
}

// Living things fall under the default here, but SpawnItemAtPos gives them a yaw of -90 of its own
// and doesn't ask this method.
float GameplayMgr::SpawnYawOfCategory(CategoryItemType category) {
  switch (category) {
    case CategoryItemType::Stabbing:
      return 180.0f;
    case CategoryItemType::Material:
    case CategoryItemType::Chemical:
    case CategoryItemType::Vehicle:
    case CategoryItemType::Mechanics:
      return 90.0f;
    case CategoryItemType::Clothes:
      return -90.0f;
    default:  // FireArm, Explosive, Power, Tool, Living, Weather
      return 0.0f;
  }
}

void GameplayMgr::onCreate() {
  GameMgr* root = GameMgr::instance();
  if (root) {
    // Current() finds this manager only from here on.
    root->gameplayMgr = engine::Ref<GameplayMgr>(this);
    root->gameplayFlow = engine::Ref<IGameplayFlow>(this);
  } else engine::log::error("GameplayMgr: created before the root");

  // A held object destroyed in mid-drag must not take the drag joint with it.
  if (configJointObj) configJointObj->setKeepWhenConnectedBodyDestroyed(true);
  // The root's camera comes first; the scene's main camera stands in when the root has none.
  mainCam = root ? root->mainCamera : engine::Ref<engine::Camera>();
  if (!mainCam) mainCam = engine::Ref<engine::Camera>(engine::Camera::main(scene()));
  if (mainCam)
    subMainCam = engine::Ref<engine::Camera>(mainCam->gameObject().getComponentInChildren<engine::Camera>(true));
  const float h = float(engine::Screen::height());
  // A screen height of 0 gives a ratio of 0 instead of a division by zero.
  screenRatio = h > 0.0f ? float(engine::Screen::width()) / h : 0.0f;
  configLayerHuman = HumanLayers();
  for (int i = 0; i < kHumanLayerCount; ++i)
    if (configLayerHuman[i] < 0)
      engine::log::error("GameplayMgr: the layer table has no human layer " + std::to_string(i));

  // The selection rectangle is optional: a lookup that throws or returns nothing ends in a
  // warning, and the rest of the set-up goes on.
  engine::GameObject* rectPrefab = nullptr;
  try {
    if (root && root->prefabMgr) rectPrefab = root->prefabMgr->GetPrefab(PrefabName::RectangeMultilSelect);
  } catch (const std::exception&) {
    rectPrefab = nullptr;
  }
  if (rectPrefab) {
    engine::GameObject* rect = scene().instantiate(*rectPrefab);
    rectangeMultilSelect = engine::Ref<engine::SpriteRenderer>(rect->getComponent<engine::SpriteRenderer>());
    if (auto* controller = rect->getComponent<RectMultilSelectController>()) {
      controller->isIgnoreTrigger = true;
      controller->gameplayMgr = engine::Ref<GameplayMgr>(this);
    }
    rect->setActive(false);
  } else {
    engine::log::warn("GameplayMgr: no selection rectangle template");
  }
  defMainCamFOVSize = mainCam ? mainCam->fieldOfView : 0.0f;
  engine::log::info("GameplayMgr: ready with " + std::to_string(kHumanLayerCount) + " human layers");
}

void GameplayMgr::onEnable() {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->gameEvents) return;
  // Both handlers are subscribed under this object, so onDisable can drop them with unsubscribeAll
  // and enabling again leaves no doubles.
  root->gameEvents->onPauseGame.subscribe(this, [this] { PauseGame(); });
  root->gameEvents->onResumeGame.subscribe(this, [this] { ResumeGame(); });
}

void GameplayMgr::onDisable() {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->gameEvents) return;
  root->gameEvents->onPauseGame.unsubscribeAll(this);
  root->gameEvents->onResumeGame.unsubscribeAll(this);
}

// The hub's default handlers set the pause itself.
void GameplayMgr::PauseGame() { ReleaseDragJoint(); }
void GameplayMgr::ResumeGame() {}

// With resultPointerDown at None the rest of the same touch leaves the object alone:
// EndSelectObject takes neither its Move nor its Object branch, so there is no DropObject call and
// no spawn.
void GameplayMgr::ForceDropObject() {
  if (!configJointObj) return;
  ReleaseDragJoint();
  resultPointerDown = HandPointerDownResult::None;
}

void GameplayMgr::ReleaseDragJoint() {
  engine::ConfigurableJoint* drag = configJointObj.get();
  if (!drag) return;
  // Read before the joint is cleared, because afterwards the joint no longer knows what it held.
  // EndDrag comes last, when the body is already free. With nothing held this just switches the
  // joint's object off, so callers needn't check first.
  engine::RigidBody* held = drag->connectedBody();
  drag->setConnectedBody(nullptr);
  drag->gameObject().setActive(false);
  // A living thing is dragged by one of its parts; its root hears the end of the drag.
  if (held)
    if (ILiveObject* live = held->gameObject().getComponentInParent<ILiveObject>()) live->EndDrag();
}

void GameplayMgr::EnterGame(int indexMap) {
  // Has to come first: it removes the old arena and its objects, and it stops the routines, which
  // would end a touch loop started earlier in this method.
  ResetGame();
  GameMgr* root = GameMgr::instance();
  const MapName map = static_cast<MapName>(indexMap);
  engine::log::info("GameplayMgr: entering " + ResourceKey(map).ToString());
  engine::GameObject* prefab = nullptr;
  try {
    if (root && root->prefabMgr) prefab = root->prefabMgr->GetPrefab(map);
  } catch (const std::exception& e) {
    engine::log::error(std::string("GameplayMgr: no arena: ") + e.what());
  }
  if (prefab) goMap = engine::Ref<engine::GameObject>(SimplePool::Spawn(prefab, engine::Vec3(0.0f), kNoRotation));
  else engine::log::error("GameplayMgr: no arena template for " + ResourceKey(map).ToString());
  if (engine::GameObject* arena = goMap.get()) {
    if (debugDrawBounds) {
      // Begins as a point at the origin, so the red box takes in the origin as well as the
      // colliders.
      engine::Bounds all = engine::Bounds::fromMinMax(engine::Vec3(0.0f), engine::Vec3(0.0f));
      for (engine::Collider* c : arena->getComponentsInChildren<engine::Collider>()) all.encapsulate(c->bounds());
      DrawBounds(all, engine::Color(1.0f, 0.0f, 0.0f, 1.0f), 600.0f);
    }
    if (MapController* bounds = arena->getComponent<MapController>()) {
      minBoundMap = bounds->GetMinBoundMap();
      maxBoundMap = bounds->GetMaxBoundMap();
      // The green box is centred at 0 in x and z and halfway between the two heights: bounds of -4
      // and 10 put its centre at y = 3.
      if (debugDrawBounds)
        DrawBounds(engine::Bounds(engine::Vec3(0.0f, (maxBoundMap.y + minBoundMap.y) * 0.5f, 0.0f),
                                  engine::Vec3(bounds->GetLength(), bounds->GetHeight(), bounds->GetWidth())),
                   engine::Color(0.0f, 1.0f, 0.0f, 1.0f), 600.0f);
    } else {
      engine::log::error("GameplayMgr: the arena has no MapController", arena);
    }
  }
  StartCheckInputAction();
}

void GameplayMgr::ResetGame() {
  GameMgr* root = GameMgr::instance();
  isClearLiving = false;
  if (root && root->generalVariables) {
    root->generalVariables->isPauseGame = false;
    root->generalVariables->isSlowMotion = false;
  }
  // Clearing the pause and slow-motion flags doesn't change the speed by itself, so the time scale
  // is set back with them.
  UltilsFuntion::ChangeTimeScale(scene(), 1.0f);
  // Runs before the lists are cleared, because it finds the objects to destroy through allObjects.
  ClearEverything();
  itemSelected = ObjectID::None;
  livingObjects.clear();
  allObjects.clear();
  ObjectByTypes.clear();
  objectSelected = {};
  DisableCamFollow();
  // The weather manager comes with the weather; without one there is nothing to turn off.
  if (WeatherMgr* weather = weatherMgr.get()) weather->DeactiveAllWeather();
  // Every routine of the component ends here, the touch-input loop included.
  stopAllRoutines();
  if (engine::GameObject* preview = lineConnectPreview.get()) scene().destroy(preview);
  lineConnectPreview = {};
  ReleaseDragJoint();
  resultPointerDown = HandPointerDownResult::None;
  if (engine::GameObject* map = goMap.get()) SimplePool::Despawn(map, false);
  goMap = {};
  engine::log::info("GameplayMgr: reset");
}

void GameplayMgr::ClearEverything() {
  // Destroys the objects directly and not through RemoveObjectToList, which would erase entries
  // from the list this loop is walking.
  for (auto& [obj, id] : allObjects)
    if (engine::GameObject* o = obj.get()) scene().destroy(o);
  // The free list is filled again as a whole, so destroyed humans needn't give their layers back
  // one by one. layersHandedOut has to be emptied with it, or the same layer would count as both
  // free and taken.
  layerHumanAvailables.assign(configLayerHuman.begin(), configLayerHuman.end());
  layersHandedOut.clear();
  GameMgr* root = GameMgr::instance();
  if (root && root->gameEvents) root->gameEvents->onResetGame.raise();
  // Cleared after the event, so anything its handlers register goes too.
  allObjects.clear();
}

void GameplayMgr::DrawBounds(const engine::Bounds& bounds, const engine::Color& color, float duration) {
  if (!debugDrawBounds) return;
  engine::RenderSystem* render = scene().system<engine::RenderSystem>();
  if (!render) return;
  const engine::Vec3 mn = bounds.min(), mx = bounds.max();
  // Corners 0 to 3 run round the bottom and 4 to 7 lie above them in the same order. So i and i +
  // 4 share a vertical edge, and four rounds of three lines draw the 12 edges.
  const engine::Vec3 c[8] = {{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mn.y, mx.z}, {mn.x, mn.y, mx.z},
                             {mn.x, mx.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}};
  for (int i = 0; i < 4; ++i) {
    render->debugLine(c[i], c[(i + 1) % 4], color, duration);          // bottom face
    render->debugLine(c[4 + i], c[4 + (i + 1) % 4], color, duration);  // top face
    render->debugLine(c[i], c[4 + i], color, duration);                // verticals
  }
}

void GameplayMgr::ClickItem(CategoryItemType category, ObjectID id) {
  // A mob chosen earlier would otherwise be applied to the next item dropped.
  mobFileSelected.reset();
  // Weather is not something to drop. The selection becomes Living with no item, and
  // SpawnItemAtPos returns at once when the item is None.
  if (category == CategoryItemType::Weather) {
    categorySelected = CategoryItemType::Living;
    itemSelected = ObjectID::None;
    return;
  }
  categorySelected = category;
  itemSelected = id;
}

void GameplayMgr::ClickItem(CategoryItemType category, ObjectID id, std::shared_ptr<DataMobFile> mob) {
  categorySelected = category;
  itemSelected = id;
  // A spawn doesn't clear this, so each copy dropped before the next choice gets the same mob
  // data.
  mobFileSelected = std::move(mob);
}

float GameplayMgr::RotationSpawnZ(ObjectID id) const {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->gameDataMgr) return 0.0f;
  // An item without a row is spawned with no turn about z.
  auto it = root->gameDataMgr->dictDataItems.find(id);
  return it == root->gameDataMgr->dictDataItems.end() ? 0.0f : it->second.rotationSpawnZ;
}

engine::Vec2 GameplayMgr::GetItemSelectedRotation(ObjectID id) const {
  GameMgr* root = GameMgr::instance();
  // Without game data the item counts as a FireArm, which gives a yaw of 0.
  const CategoryItemType category =
      root && root->gameDataMgr ? root->gameDataMgr->GetCategoryWeapon(id) : CategoryItemType::FireArm;
  return engine::Vec2(0.0f, SpawnYawOfCategory(category));
}

bool GameplayMgr::flipOn(engine::GameObject* obj) const {
  // The toggle belongs to a category, so the spawned object is asked for its own first. Without a
  // HUD, or without an IGeneralObject on it, nothing is flipped.
  IGeneralObject* general = InOrBelow<IGeneralObject>(obj);
  return general && hud && hud->categoryFlipStatus(general->GetCategoryItem());
}

// Gives null, with a line in the log, when the template is missing or creation throws. The object
// comes back unregistered: its layer, its place in the lists and the EndDrag call are the caller's
// part.
engine::GameObject* GameplayMgr::CreateItem(ObjectID id, const engine::Vec3& pos, const engine::Quat& rot) {
  GameMgr* root = GameMgr::instance();
  const std::string name = ResourceKey(id).ToString();
  engine::GameObject* prefab = nullptr;
  try {
    if (root && root->prefabMgr) prefab = root->prefabMgr->GetPrefab(id);
  } catch (const std::exception& e) {
    engine::log::error("GameplayMgr: no template for " + name + ": " + e.what());
    return nullptr;
  }
  if (!prefab) {
    engine::log::error("GameplayMgr: no template for " + name);
    return nullptr;
  }
  // Built inactive, then placed in the scene, so a creation step that fails leaves a copy
  // this call can still take away.
  engine::GameObject* obj = scene().instantiate(*prefab, pos, rot, &scene().storage());
  // A Ref and not the plain pointer, because the creation steps run by setParent may destroy the
  // object. In that case get() gives null, and so does this method.
  engine::Ref<engine::GameObject> ref(obj);
  try {
    obj->setParent(nullptr, true);
  } catch (const std::exception& e) {
    engine::log::error("GameplayMgr: " + name + " failed while it was created: " + e.what());
    if (engine::GameObject* o = ref.get()) scene().destroy(o);
    return nullptr;
  }
  return ref.get();
}

bool GameplayMgr::IsSpotFree(const engine::Vec3& pos) {
  engine::PhysicsWorld* physics = scene().system<engine::PhysicsWorld>();
  // Without a physics world there is nothing to test against, and the spot counts as free.
  if (!physics) return true;
  // The sphere starts kSpawnCastBack before the spot and sweeps along +z through it, so it meets
  // things on either side of the play plane.
  const engine::Vec3 from = pos - kForward * kSpawnCastBack;
  auto cast = [&](std::uint32_t mask) {
    return physics->sphereCast(from, radius, kForward, nullptr, kSpawnCastLength, mask);
  };
  // Ground blocks a drop unless water is there as well, so items can be dropped into water that
  // has ground behind it. Something selectable blocks in both cases.
  if (cast(LayermaskConfig::maskGround) && !cast(LayermaskConfig::maskWater)) return false;
  return !cast(LayermaskConfig::maskCanSelect);
}

// Moves the layer from the free list to a note of who holds it, so that GiveBackLayer can find it
// from the object alone.
void GameplayMgr::HandOutLayer(engine::GameObject* obj, int layer) {
  auto it = std::find(layerHumanAvailables.begin(), layerHumanAvailables.end(), layer);
  if (it != layerHumanAvailables.end()) layerHumanAvailables.erase(it);
  layersHandedOut.emplace_back(engine::Ref<engine::GameObject>(obj), layer);
}

void GameplayMgr::GiveBackLayer(engine::GameObject* obj) {
  const engine::Ref<engine::GameObject> ref(obj);
  auto it = std::find_if(layersHandedOut.begin(), layersHandedOut.end(), [&](const auto& e) { return e.first == ref; });
  // Objects that hold no layer end here. The entry is erased below, so a second call for the same
  // human ends here too.
  if (it == layersHandedOut.end()) return;
  const int layer = it->second;
  layersHandedOut.erase(it);
  // A layer listed twice as free could be given to two humans at once.
  if (std::find(layerHumanAvailables.begin(), layerHumanAvailables.end(), layer) == layerHumanAvailables.end())
    layerHumanAvailables.push_back(layer);
}

void GameplayMgr::ShowTutorial(TutorialType step) {
  GameMgr* root = GameMgr::instance();
  engine::GameObject* shown =
      root && root->popupMgr ? root->popupMgr->ShowPopup(UIName::UITutorial, CanvasType::CanvasPopupGameplay) : nullptr;
  // The copy just shown, which may be a second one while another still shows.
  ITutorialScreen* screen = shown ? shown->getComponent<ITutorialScreen>() : nullptr;
  // Falls back to the screen that registered itself when no popup was shown or the copy shown has
  // no ITutorialScreen.
  if (!screen) screen = tutorial;
  if (screen) screen->ForceShowTut(step, false);
}

void GameplayMgr::SpawnItemAtPos(const engine::Vec3& pos) {
  // Powers and tools are handled at the press, by PowerTouchDown and ToolPress, and are not
  // dropped by a tap.
  if (categorySelected == CategoryItemType::Power || categorySelected == CategoryItemType::Tool) return;
  if (itemSelected == ObjectID::None) return;
  if (hud && hud->IsShowingMenuAction()) return;
  // Runs before the spot is tested, so a tap on a taken spot still clears the selection.
  ClearMultilSelected();
  if (!IsSpotFree(pos)) return;

  GameMgr* root = GameMgr::instance();
  const ObjectID id = itemSelected;
  const std::string idName(engine::enumName(id));
  engine::GameObject* effect = nullptr;
  try {
    if (root && root->prefabMgr) effect = root->prefabMgr->GetPrefab(PrefabName::EffectSpawnItem);
  } catch (const std::exception&) {
    effect = nullptr;
  }
  if (effect) SimplePool::Spawn(effect, pos, kNoRotation);
  else engine::log::warn("GameplayMgr: no spawn effect template");
  AnalyticsLogMgr::LogAnalyticsEvent("DropItem", {{"ItemId", idName}});
  auto toast = [&](const std::string& text) {
    if (root && root->popupMgr) root->popupMgr->ShowPopupText(text, CanvasType::CanvasPopupGeneral);
  };

  if (Contains(GameConfig::itemsLiving, id)) {
    // The test covers all of itemsLiving, although only ids in humansId take a layer out of the
    // list. With no layer free, other living things are refused as well.
    if (layerHumanAvailables.empty()) {
      toast("Limit Human");
    } else if (engine::GameObject* obj = CreateItem(id, pos, engine::euler(0.0f, -90.0f, RotationSpawnZ(id)))) {
      // This only looks at the first free layer; HandOutLayer below takes it, and only for humans.
      // Another living thing uses the layer without holding it, so the next human may get the same
      // one.
      const int layer = layerHumanAvailables.front();
      if (ILiveObject* live = InOrBelow<ILiveObject>(obj)) live->SetInitLayer(layer);
      if (flipOn(obj))
        if (IBaseActionObject* action = InOrBelow<IBaseActionObject>(obj)) action->Flip();
      if (ILiveObject* live = InOrBelow<ILiveObject>(obj)) live->EndDrag();
      if (Contains(GameConfig::humansId, id)) HandOutLayer(obj, layer);
      livingObjects.emplace_back(obj);
      AddObjectToList(obj, ResourceKey(id));
      if (mobFileSelected)
        if (IApplyMobData* mob = InOrBelow<IApplyMobData>(obj)) mob->ApplyMobData(*mobFileSelected);
    }
    // Shows one step at most per drop, in order of priority, and a step already seen gives way to
    // the next. The counts are compared with ==, so UsePower is offered at two PlasticMan and not
    // at three.
    if (!PrefsMgr::IsShowTutType(TutorialType::ShowMenuAction)) ShowTutorial(TutorialType::ShowMenuAction);
    else if (!PrefsMgr::IsShowTutType(TutorialType::HumanAutoAttack) && livingObjects.size() == 2)
      ShowTutorial(TutorialType::HumanAutoAttack);
    else if (!PrefsMgr::IsShowTutType(TutorialType::UsePower) && CountObjectInMap(ObjectID::PlasticMan) == 2)
      ShowTutorial(TutorialType::UsePower);
    // Living things leave here and so stay outside the limit per item and the ObjectByTypes list
    // below.
    return;
  }

  const CategoryItemType category =
      root && root->gameDataMgr ? root->gameDataMgr->GetCategoryWeapon(id) : CategoryItemType::FireArm;
  auto dropped = ObjectByTypes.find(id);
  // Material has no limit. For the rest the list counts drops and not what still stands:
  // RemoveObjectToList doesn't shorten it.
  if (dropped != ObjectByTypes.end() && category != CategoryItemType::Material &&
      dropped->second.size() >= kMaxDropsOfOneItem) {
    toast("You reach the limit of " + idName);
    return;
  }
  const engine::Vec2 rot = GetItemSelectedRotation(id);
  engine::GameObject* obj = CreateItem(id, pos, engine::euler(rot.x, rot.y, RotationSpawnZ(id)));
  if (!obj) return;
  if (IGeneralObject* general = InOrBelow<IGeneralObject>(obj)) {
    if (flipOn(obj))
      if (IBaseActionObject* action = InOrBelow<IBaseActionObject>(obj)) action->Flip();
    general->EndDrag();
  }
  AddObjectToList(obj, ResourceKey(id));
  // This list feeds the limit above, while allObjects is the registry used for counting and
  // clearing.
  ObjectByTypes[id].emplace_back(obj);
  if (mobFileSelected)
    if (IApplyMobData* mob = InOrBelow<IApplyMobData>(obj)) mob->ApplyMobData(*mobFileSelected);

  using T = TutorialType;
  using C = CategoryItemType;
  auto pending = [](T step) { return !PrefsMgr::IsShowTutType(step); };
  // Again one step at most per drop. Material has two: the first drop shows UseConnectTool, and
  // ResizeObject comes on a later drop, when exactly three materials are in the map.
  if (pending(T::HoldAndUseMiniBar) && category == C::FireArm) ShowTutorial(T::HoldAndUseMiniBar);
  else if (pending(T::HumanHoldWeapon) && category == C::Stabbing) ShowTutorial(T::HumanHoldWeapon);
  else if (pending(T::MultilSelect) && category == C::Explosive) ShowTutorial(T::MultilSelect);
  else if (pending(T::UseConnectTool) && category == C::Material) ShowTutorial(T::UseConnectTool);
  else if (pending(T::ResizeObject) && category == C::Material && CountObjectInMapOfCategory(C::Material) == 3)
    ShowTutorial(T::ResizeObject);
  else if (pending(T::ActiveSyringe) && category == C::Chemical) ShowTutorial(T::ActiveSyringe);
  else if (pending(T::WearClothes) && category == C::Clothes) ShowTutorial(T::WearClothes);
  else if (pending(T::UseYonduArrow) && id == ObjectID::YonduArrow) ShowTutorial(T::UseYonduArrow);
}

// Brings one saved object back, or logs the record and returns null. Unlike a tap it tests neither
// the spot nor the limit per item and ignores the flip toggles, so an object returns to its saved
// place even if something stands there.
engine::GameObject* GameplayMgr::SpawnItemAtPos(const ModelObjectData& data) {
  const std::string record = "\"" + data.objectName + "\" (" + data.id + ")";
  const std::optional<ObjectID> parsed = UltilsFuntion::TryParseEnum<ObjectID>(data.id);
  // None is itself a name in the enum, so a successful parse isn't enough.
  if (!parsed || *parsed == ObjectID::None) {
    engine::log::error("GameplayMgr: saved record " + record + " names no item");
    return nullptr;
  }
  // A NaN or an infinity would otherwise pass into the transform and from there into the physics.
  if (!Finite(data.pos) || !Finite(data.rot) || !Finite(data.scale)) {
    engine::log::error("GameplayMgr: saved record " + record + " has a non-finite position, rotation or scale");
    return nullptr;
  }
  const ObjectID id = *parsed;
  // Tested before anything is built, so there is no object to take away again, and the front()
  // call below has a layer to read.
  if (Contains(GameConfig::itemsLiving, id) && layerHumanAvailables.empty()) {
    engine::log::error("GameplayMgr: saved record " + record + " finds no free human layer");
    return nullptr;
  }
  // The saved z is dropped, because items are placed on the plane z = 0.
  const engine::Vec3 at(data.pos.x, data.pos.y, 0.0f);
  const bool living = Contains(GameConfig::itemsLiving, id);
  // A living thing reads its facing from its yaw when it is enabled, so it is made at its
  // saved rotation: made unturned, a right-facing human would turn round after the load.
  const engine::Quat made = living ? engine::euler(data.rot) : engine::euler(0.0f, 0.0f, RotationSpawnZ(id));
  engine::GameObject* obj = CreateItem(id, at, made);
  if (!obj) {
    engine::log::error("GameplayMgr: saved record " + record + " could not be created");
    return nullptr;
  }
  obj->transform().setLocalPosition(at);
  if (living) {
    const int layer = layerHumanAvailables.front();
    if (ILiveObject* live = obj->getComponent<ILiveObject>()) {
      live->SetInitLayer(layer);
      live->EndDrag();
    }
    if (Contains(GameConfig::humansId, id)) HandOutLayer(obj, layer);
    livingObjects.emplace_back(obj);
  } else {
    engine::log::info(data.id);
    if (IGeneralObject* general = obj->getComponent<IGeneralObject>()) general->EndDrag();
  }
  obj->setName(data.objectName);
  AddObjectToList(obj, ResourceKey(id));
  // Comes after EndDrag, so the saved rotation and scale replace what creation left. An item that
  // isn't living was made with just its spawn turn about z and gets its saved facing here.
  obj->transform().setLocalEulerAngles(data.rot);
  obj->transform().setLocalScale(data.scale);
  return obj;
}

void GameplayMgr::SpawnItemRandomPos(ObjectID id) {
  engine::Camera* cam = mainCam.get();
  engine::PhysicsWorld2D* physics2d = scene().system<engine::PhysicsWorld2D>();
  if (!cam) return;
  // Gives up without a message after 25 points that are all taken.
  for (int i = 0; i < kRandomSpotTries; ++i) {
    const engine::Vec3 c = cam->transform().position();
    // Picks a point in a circle of half the orthographic size round the camera: a size of 10 gives
    // points up to 5 away.
    const engine::Vec2 p = engine::Vec2(c.x, c.y) + engine::rng().insideUnitCircle() * cam->orthographicSize * 0.5f;
    // Length-0 ray tests are point tests.
    if (physics2d && (!physics2d->overlapPointAll(p, LayermaskConfig::maskGround).empty() ||
                      !physics2d->overlapPointAll(p, LayermaskConfig::maskCanSelect).empty()))
      continue;
    const engine::Vec3 at(p.x, p.y, 0.0f);
    engine::GameObject* obj = nullptr;
    if (Contains(GameConfig::itemsLiving, id)) {
      if (layerHumanAvailables.empty()) {
        if (GameMgr* root = GameMgr::instance(); root && root->popupMgr)
          root->popupMgr->ShowPopupText("Limit Human", CanvasType::CanvasPopupGeneral);
        // Another point wouldn't free a layer, so the search ends here instead of trying again.
        return;
      }
      obj = CreateItem(id, at, kNoRotation);
      if (!obj) return;
      const int layer = layerHumanAvailables.front();
      if (ILiveObject* live = InOrBelow<ILiveObject>(obj)) {
        live->SetInitLayer(layer);
        live->EndDrag();
      }
      if (Contains(GameConfig::humansId, id)) HandOutLayer(obj, layer);
      livingObjects.emplace_back(obj);
    } else {
      obj = CreateItem(id, at, kNoRotation);
      if (!obj) return;
      if (IGeneralObject* general = obj->getComponent<IGeneralObject>()) general->EndDrag();
    }
    AddObjectToList(obj, ResourceKey(id));
    return;
  }
}

// The power isn't entered in allObjects, so the counts don't include it. itemPowerTemp is the
// handle by which DespawnPowerItem finds it when the finger lifts.
void GameplayMgr::SpawnPowerItemAtPos(const engine::Vec3& pos) {
  if (itemSelected == ObjectID::None) return;
  GameMgr* root = GameMgr::instance();
  try {
    if (root && root->prefabMgr)
      itemPowerTemp = engine::Ref<engine::GameObject>(SimplePool::Spawn(
          root->prefabMgr->GetPrefab(itemSelected), pos, engine::euler(0.0f, 0.0f, RotationSpawnZ(itemSelected))));
  } catch (const std::exception& e) {
    engine::log::error(std::string("GameplayMgr: no power template: ") + e.what());
  }
}

void GameplayMgr::DespawnPowerItem() {
  engine::GameObject* power = itemPowerTemp.get();
  // InputActionFrame calls this in each frame without a touch, so having nothing to remove is the
  // usual case.
  if (!power || !power->activeSelf()) return;
  // The other powers stay in the arena and remove themselves.
  if (itemSelected == ObjectID::Fire || itemSelected == ObjectID::Pull) SimplePool::Despawn(power);
  // Let go even when the power stays in the arena, so that a later release can't despawn it.
  itemPowerTemp = {};
}

void GameplayMgr::AddObjectToList(engine::GameObject* obj, std::optional<ResourceKey> id) {
  if (!obj) return;
  engine::Ref<engine::GameObject> ref(obj);
  auto it = std::find_if(allObjects.begin(), allObjects.end(), [&](const auto& e) { return e.first == ref; });
  // An object is listed once: adding it again changes nothing, and the id from the first call
  // stays.
  if (it == allObjects.end()) allObjects.emplace_back(ref, std::move(id));
}

// Takes the object off the registry and frees its layer. Destroying or despawning it is left to
// the caller, as the black hole does right after this call.
void GameplayMgr::RemoveObjectToList(engine::GameObject* obj) {
  if (!obj) return;
  GiveBackLayer(obj);
  const engine::Ref<engine::GameObject> ref(obj);
  std::erase_if(allObjects, [&](const auto& e) { return e.first == ref; });
}

namespace {

// A registered root that exists counts by its IGeneralObject or, without one, by the id it
// was registered with.
template <class Match>
int CountRegistered(const std::vector<std::pair<engine::Ref<engine::GameObject>, std::optional<ResourceKey>>>& all,
                    Match match) {
  int n = 0;
  for (const auto& [ref, key] : all) {
    engine::GameObject* obj = ref.get();
    // An object destroyed without being unregistered leaves a dead entry, which isn't counted.
    if (!obj) continue;
    IGeneralObject* general = obj->getComponent<IGeneralObject>();
    std::optional<ObjectID> registered;
    // A key can also come from another enum, such as MapName, whose numbers may overlap with those
    // of ObjectID, so the type is tested before the cast.
    if (key && key->type() == typeid(ObjectID)) registered = static_cast<ObjectID>(key->value());
    if (match(general, registered)) ++n;
  }
  return n;
}

}  // namespace

int GameplayMgr::CountObjectInMap(ObjectID id) const {
  return CountRegistered(allObjects, [&](IGeneralObject* general, std::optional<ObjectID> registered) {
    // An empty optional equals no id, so an object with neither an IGeneralObject nor an ObjectID
    // key is not counted.
    return general ? general->GetObjectId() == id : registered == id;
  });
}

int GameplayMgr::CountObjectInMapOfCategory(CategoryItemType category) const {
  GameMgr* root = GameMgr::instance();
  return CountRegistered(allObjects, [&](IGeneralObject* general, std::optional<ObjectID> registered) {
    if (general) return general->GetCategoryItem() == category;
    return registered && root && root->gameDataMgr && root->gameDataMgr->GetCategoryWeapon(*registered) == category;
  });
}

bool GameplayMgr::IsNewItem(ObjectID id) const {
  GameMgr* root = GameMgr::instance();
  // Both the player's stored state and the game data have to call the item new.
  return PrefsMgr::IsNewItem(id) && root && root->gameDataMgr && root->gameDataMgr->IsNewItem(id);
}

void GameplayMgr::StartCheckInputAction() {
  // Stops the earlier loop first; two loops would handle the same touch twice in a frame. On an
  // inactive object the loop is left stopped.
  stopRoutine(corouInputAction);
  if (!gameObject().activeInHierarchy()) return;
  corouInputAction = startRoutine(ieInputAction());
}

void GameplayMgr::StopCheckInputAction() { stopRoutine(corouInputAction); }

engine::Routine GameplayMgr::ieInputAction() {
  engine::log::warn("Input Action Android");
  // Lives inside the routine, so each start of the loop begins with a fresh state and nothing is
  // carried over from a gesture that was cut off.
  InputActionState state;
  for (;;) {
    InputActionFrame(state);
    co_await engine::wait::nextFrame();
  }
}

float GameplayMgr::GameTime() { return scene().time().time(); }

void GameplayMgr::InputActionFrame(InputActionState& state) {
  const engine::InputSystem* input = scene().system<engine::InputSystem>();
  const int count = input ? input->touchCount() : 0;
  // With no finger down the kept hits are emptied, so their pointers don't last into the next
  // touch. The frame also ends a power that is held by the finger and sets the finger id back to
  // -1.
  if (count == 0) {
    state.hitMousePos = {};
    state.hitTargetConnect = {};
    state.hitResult = {};
    state.hitResultStatic = {};
    resultPointerDown = HandPointerDownResult::None;
    DespawnPowerItem();
    state.fingerId1Touch = -1;
  } else if (count == 1) {
    // Index 0 whatever its finger: after a two-finger gesture the second finger drives.
    const engine::Touch& touch = *input->touch(0);
    if (state.fingerId1Touch == -1) state.fingerId1Touch = touch.fingerId;
    switch (touch.phase) {
      case engine::TouchPhase::Began:
        TouchDown(state, touch.position);
        break;
      case engine::TouchPhase::Moved:
        // Skipped when the ray meets nothing, since worldTouchPos would still be the point of an
        // earlier frame.
        if (TrackFinger(state, touch.position)) MoveSelectObject(state);
        break;
      case engine::TouchPhase::Ended:
        // Released even when the ray meets nothing, at the last arena point, so nothing is
        // left hanging on the drag joint.
        TrackFinger(state, touch.position);
        EndSelectObject(state);
        break;
      case engine::TouchPhase::Cancelled:
        engine::log::info("cancel 1 touch");
        // A cancelled touch lets go of the object but makes no DropObject call and spawns nothing.
        // The rest of the state is cleared in the first frame without a touch.
        ReleaseDragJoint();
        break;
      case engine::TouchPhase::Stationary:
        break;
    }
  } else if (count == 2) {
    TwoTouches(state, *input);
  }
  // Three or more touches are ignored.
  GameMgr* root = GameMgr::instance();
  if (root && root->generalVariables && root->generalVariables->isAdsShowOverlay) {
    // Ends the gesture as if the finger had been lifted. The flag is cleared with it, so this
    // happens once each time the flag is set.
    EndSelectObject(state);
    root->generalVariables->isAdsShowOverlay = false;
  }
}

// False means the ray met nothing or a camera or the physics is absent; hitMousePos and
// worldTouchPos then keep their last values, and a release counts on that to use the last arena
// point. The static camera's ray is set before the ray test, so it is current even after a miss.
bool GameplayMgr::TrackFinger(InputActionState& state, const engine::Vec2& screenPos) {
  engine::PhysicsWorld* physics = scene().system<engine::PhysicsWorld>();
  if (camStatic) state.staticCamRay = camStatic->screenPointToRay(screenPos);
  if (!physics || !mainCam) return false;
  const engine::Ray ray = mainCam->screenPointToRay(screenPos);
  engine::RaycastHit hit;
  if (!physics->raycast(ray.origin, ray.direction, &hit)) return false;
  state.hitMousePos = hit;
  state.hitMousePosCollider = engine::Ref<engine::Collider>(hit.collider);
  state.worldTouchPos = engine::Vec3(hit.point.x, hit.point.y, 0.0f);
  state.sphereCastCheckPos = state.worldTouchPos + kForward * offSetSphereCastCheck;
  return true;
}

// An empty hit stands for nothing selectable, so callers test its collider.
engine::RaycastHit GameplayMgr::CheckCastObject(const engine::Vec3& posCast) {
  engine::RaycastHit hit;
  engine::PhysicsWorld* physics = scene().system<engine::PhysicsWorld>();
  if (!physics ||
      !physics->sphereCast(posCast, radius, kForward, &hit, kObjectCastLength, LayermaskConfig::maskCanSelect))
    return {};
  return hit;
}

void GameplayMgr::TouchDown(InputActionState& state, const engine::Vec2& screenPos) {
  if (mainCam) state.startPosCam = mainCam->transform().position();
  state.hitMousePos = {};
  state.hitTargetConnect = {};
  state.hitResult = {};
  state.hitResultStatic = {};
  TrackFinger(state, screenPos);
  engine::PhysicsWorld* physics = scene().system<engine::PhysicsWorld>();
  if (physics && camStatic) {
    const engine::Ray& ray = state.staticCamRay;
    if (physics->raycast(ray.origin, ray.direction, &state.hitResultStatic))
      state.posTouchDownCamStatic = engine::Vec3(state.hitResultStatic.point.x, state.hitResultStatic.point.y, 0.0f);
  }
  // The start point, the time and isTouchNoMove are what EndSelectObject later uses to tell a tap
  // from a drag.
  state.startTouchDown = state.worldTouchPos;
  state.sphereCastCheckPos = state.worldTouchPos + kForward * offSetSphereCastCheck;
  state.timeTouchDown = GameTime();
  state.isTouchNoMove = true;
  // A press on the UI stops here: it grabs nothing, starts no pan and fires no power.
  if (UltilsFuntion::isClickOverUI(scene())) return;
  engine::log::warn("InputAction: UltilsFuntion.isClickOverUI()= false");
  // Comes before the object cast, so a power is also used when the press lands on an object.
  if (categorySelected == CategoryItemType::Power) return PowerTouchDown(state);
  state.hitResult = CheckCastObject(state.sphereCastCheckPos);
  if (state.hitResult.collider) ObjectPress(state);
  else EmptyPress(state);
}

void GameplayMgr::EmptyPress(InputActionState& state) {
  // Above 0: the circular action menu that follows the selection is in use.
  if (RemoteConfigMgr::GetValueRemoteConfig<float>(RemoteKey::ShowNewMenuAction) > 0.0f && hud) hud->HideMenuAction();
  const float now = GameTime();
  // The time is shared with ObjectPress, so a press on an object shortly before counts as the
  // first of the two clicks.
  if (now - lastTimeObjectSelected < GameConfig::deltaTimeDoubleClick) DoubleClickInSpace();
  lastTimeObjectSelected = now;
  engine::PhysicsWorld* physics = scene().system<engine::PhysicsWorld>();
  engine::RaycastHit hit;
  // Without a point under the static camera's ray there is nowhere to pan from.
  if (!physics || !camStatic || !physics->raycast(state.staticCamRay.origin, state.staticCamRay.direction, &hit)) {
    resultPointerDown = HandPointerDownResult::None;
    return;
  }
  PanStart(state, hit);
}

void GameplayMgr::ObjectPress(InputActionState& state) {
  worldTouchPos = state.worldTouchPos;
  resultPointerDown = HandPointerDownResult::Object;
  state.hitResult = CheckCastObject(state.sphereCastCheckPos);
  const engine::RaycastHit& hit = state.hitResult;
  holdingObject = engine::Ref<engine::GameObject>(hit.object);
  engine::ConfigurableJoint* drag = configJointObj.get();
  // The joint goes to the finger before a body is connected; otherwise the body would be pulled
  // towards the joint's old place.
  if (drag) drag->transform().setPosition(state.worldTouchPos);
  GameMgr* root = GameMgr::instance();
  const bool paused = root && root->generalVariables && root->generalVariables->isPauseGame;
  // While the game is paused nothing is grabbed, and the press toggles the object's selection
  // instead.
  if (!paused && drag && hit.body) {
    // Gives both ends of the joint the same mass, so a heavy object follows the finger as a light
    // one does.
    if (engine::RigidBody* own = drag->gameObject().getComponent<engine::RigidBody>()) own->setMass(hit.body->mass());
    drag->setConnectedBody(hit.body);
    drag->setEnabled(true);  // it disables itself when a held object is destroyed
    drag->gameObject().setActive(true);
  }
  engine::GameObject* bodyObj = hit.body ? &hit.body->gameObject() : nullptr;
  IGeneralObject* general = bodyObj ? bodyObj->getComponent<IGeneralObject>() : nullptr;
  if (general) general->HoldObject();
  if (paused) {
    TogglePausedSelection(bodyObj, general);
  } else if (bodyObj) {
    const float now = GameTime();
    // A double tap is two presses on the same body within deltaTimeDoubleClick. The old highlight
    // goes first, and the multiple selection shrinks to the one object chosen.
    if (lastObjectSelected.get() == bodyObj && now - lastTimeObjectSelected < GameConfig::deltaTimeDoubleClick &&
        general) {
      if (engine::GameObject* previous = objectSelected.get())
        if (IGeneralObject* g = previous->getComponent<IGeneralObject>()) g->HideHighLight();
      objectSelected = engine::Ref<engine::GameObject>(DoubleTapSelection(bodyObj));
      ClearMultilSelected();
      multilObjectSelected.push_back(objectSelected);
      ShowMenuActionSingleObject();
    }
    // Stored after the comparison above, or a first press would already look like a second one on
    // the same body.
    lastObjectSelected = engine::Ref<engine::GameObject>(bodyObj);
    lastTimeObjectSelected = now;
  }
  if (categorySelected == CategoryItemType::Tool) ToolPress(state);
}

void GameplayMgr::MoveSelectObject(InputActionState& state) {
  LongPress(state);
  // Once the finger has gone too far the touch stays a drag, even if it comes back to its start:
  // TouchDown is what sets the flag to true again.
  if (engine::distance(state.worldTouchPos, state.startTouchDown) > GameConfig::MaxDeltaDistanceTouchClick)
    state.isTouchNoMove = false;
  // The press has already decided what this gesture is. Only a press on an object, with a category
  // other than Tool, goes on to move the joint below.
  if (resultPointerDown == HandPointerDownResult::None) return SteerPowerItem(state);
  if (resultPointerDown == HandPointerDownResult::MultilSelect) return SizeRectangle(state);
  if (resultPointerDown == HandPointerDownResult::Move) return PanCamera(state);
  if (resultPointerDown == HandPointerDownResult::Object && categorySelected == CategoryItemType::Tool)
    return DrawToolLine(state);
  if (resultPointerDown != HandPointerDownResult::Object) return;
  engine::ConfigurableJoint* drag = configJointObj.get();
  engine::RigidBody* body = drag ? drag->gameObject().getComponent<engine::RigidBody>() : nullptr;
  if (!body) return;
  const engine::Vec3 p = body->position();
  // Gaps of 0.03 or less are ignored, so a finger that trembles in place doesn't shake the held
  // body.
  if (engine::distance(p, state.worldTouchPos) <= kDragMinMove) return;
  // Over the floor or a wall the joint stays put, so nothing is pulled into the ground.
  engine::PhysicsWorld* physics = scene().system<engine::PhysicsWorld>();
  const bool overGround = physics && physics->sphereCast(state.sphereCastCheckPos, radius, kForward, &state.hitMousePos,
                                                         kGroundCastLength, LayermaskConfig::maskGround);
  // The cast above wrote into hitMousePos, so the Ref has to be renewed with it; otherwise KeptHit
  // would reject the hit at release.
  state.hitMousePosCollider = engine::Ref<engine::Collider>(state.hitMousePos.collider);
  if (overGround) return;
  // Covers 80 % of the gap per move. From 0 towards a finger at 1 the joint goes to 0.8, 0.96 and
  // 0.992, and then rests because the gap left is under 0.03.
  body->setPosition(p + (state.worldTouchPos - p) * kDragFollow);
}

// The joint lets go before the object hears DropObject. resultPointerDown chooses the branch and
// is set to None after it, so a second call for the same touch neither spawns nor drops anything
// again.
void GameplayMgr::EndSelectObject(InputActionState& state) {
  ReleaseDragJoint();
  if (categorySelected == CategoryItemType::Power) DespawnPowerItem();
  if (resultPointerDown == HandPointerDownResult::Move) {
    // A press that began as a pan counts as a tap when the finger stayed near its start and was
    // lifted soon enough; that is what drops an item.
    if (state.isTouchNoMove && GameTime() - state.timeTouchDown < GameConfig::MaxDeltaTimeTouchSpawnItem)
      SpawnItemAtPos(state.worldTouchPos);
  } else if (resultPointerDown == HandPointerDownResult::Object) {
    // The object pressed last and the one under the finger may differ, so both are told. When they
    // are the same object it gets DropObject twice.
    if (engine::GameObject* last = lastObjectSelected.get())
      if (IGeneralObject* g = last->getComponent<IGeneralObject>()) g->DropObject();
    // The hit may come from an earlier frame (this release's ray met nothing).
    if (engine::RigidBody* body = KeptHit(state.hitMousePos, state.hitMousePosCollider).body)
      if (IGeneralObject* g = body->gameObject().getComponent<IGeneralObject>()) g->DropObject();
    if (categorySelected == CategoryItemType::Tool) ToolRelease(state);
  }
  resultPointerDown = HandPointerDownResult::None;
  HideRectangle();
  if (hud) hud->HideMenuMiniAction();
}

void GameplayMgr::ClearMultilSelected() {
  // The highlights go before the list is cleared, because the list is the record of which objects
  // are lit. Entries whose object is gone are skipped.
  for (const auto& ref : multilObjectSelected)
    if (engine::GameObject* obj = ref.get())
      if (IGeneralObject* g = obj->getComponent<IGeneralObject>()) g->HideHighLight();
  multilObjectSelected.clear();
}

void GameplayMgr::ShowMenuActionSingleObject() {
  engine::GameObject* obj = objectSelected.get();
  IGeneralObject* general = obj ? obj->getComponent<IGeneralObject>() : nullptr;
  if (!general) return;
  general->ShowHighLight(GameConfig::ColorHighlightYellow);
  const CategoryItemType category = general->GetCategoryItem();
  // Powers and tools are highlighted but get no action menu.
  if (category == CategoryItemType::Power || category == CategoryItemType::Tool) return;
  if (hud) hud->ShowMenuAction(category);
  if (GameMgr* root = GameMgr::instance(); root && root->gameEvents) root->gameEvents->onHideRangeAttack.raise();
  if (category == CategoryItemType::Living)
    if (IBaseActionObject* action = InOrBelow<IBaseActionObject>(obj)) action->CheckAutoAttack();
}

void GameplayMgr::DoubleClickInSpace() {
  // Runs before the HUD test, so the selection is cleared even without a HUD.
  ClearMultilSelected();
  if (!hud) return;
  hud->HideAllMenuControll();
  // Hides both menus, and the next call brings back the item menu alone. In the other order
  // neither would be left showing.
  hud->HideMenuActionAndMenuItem();
  hud->ForceShowMenuItem();
}

}  // namespace VelmoFramework
