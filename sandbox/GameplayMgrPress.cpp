// GameplayMgr's press gestures beside the drag: a power item placed under the finger and
// steered by it, the press that toggles the selection while paused, the menu of a multiple
// selection, the vehicle a double tap picks, the connection tool's line and highlights, the
// long press that opens the selection rectangle, and the rectangle's release.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/GameplayHud.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/RectMultilSelectController.hpp"
#include "sandbox/VehiclePartSeam.hpp"

namespace VelmoFramework {

namespace {

constexpr engine::Vec3 kCastAlong(0.0f, 0.0f, 1.0f);
// The tool's cast is shorter than the object cast: an object whose near face lies deeper
// than this past the cast's start is held but gets no line.
constexpr float kToolCastLength = 20.0f;
constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();

// The hit's body's object offers IGeneralObject: the hit qualifies for holds and highlights.
IGeneralObject* Qualifying(const engine::RaycastHit& hit) {
  return hit.collider && hit.body ? hit.body->gameObject().getComponent<IGeneralObject>() : nullptr;
}

bool IsLevelItem(ObjectID id) {
  return id == ObjectID::LevelWater || id == ObjectID::LevelAcid || id == ObjectID::LevelLava;
}

}  // namespace

void GameplayMgr::PowerTouchDown(InputActionState& state) {
  if (!IsLevelItem(itemSelected)) {
    ClearMultilSelected();
    SpawnPowerItemAtPos(state.worldTouchPos);
    resultPointerDown = HandPointerDownResult::None;
    return;
  }
  // A liquid level is set from the HUD: a press with one chosen pans the arena.
  if (state.hitResultStatic.collider) PanStart(state, state.hitResultStatic);
  else resultPointerDown = HandPointerDownResult::None;
}

void GameplayMgr::TogglePausedSelection(engine::GameObject* bodyObj, IGeneralObject* general) {
  if (bodyObj && general) {
    const engine::Ref<engine::GameObject> ref(bodyObj);
    auto it = std::find(multilObjectSelected.begin(), multilObjectSelected.end(), ref);
    if (it != multilObjectSelected.end()) {
      general->HideHighLight();
      multilObjectSelected.erase(it);
    } else {
      general->ShowHighLight(GameConfig::ColorHighlightYellow);
      multilObjectSelected.push_back(ref);
    }
  }
  if (multilObjectSelected.size() == 1) {
    objectSelected = multilObjectSelected.front();
    ShowMenuActionSingleObject();
  } else {
    ShowMenuActionMultilObject();
  }
}

void GameplayMgr::ShowMenuActionMultilObject() {
  if (multilObjectSelected.empty()) return;
  CategoryItemType best = CategoryItemType::Material;
  for (const auto& ref : multilObjectSelected) {
    engine::GameObject* obj = ref.get();
    IGeneralObject* general = obj ? obj->getComponent<IGeneralObject>() : nullptr;
    if (!general) continue;
    const CategoryItemType category = general->GetCategoryItem();
    const std::optional<int> rank = GameConfig::PriorityOfCategory(category);
    if (rank && *rank >= GameConfig::PriorityOfCategory(best).value_or(0)) {
      objectSelected = ref;
      best = category;
    }
    if (category == CategoryItemType::Living)
      if (IBaseActionObject* action = obj->getComponent<IBaseActionObject>()) action->CheckAutoAttack();
  }
  if (hud) hud->ShowMenuAction(best);
}

engine::GameObject* GameplayMgr::DoubleTapSelection(engine::GameObject* bodyObj) {
  IVehiclePart* part = bodyObj ? bodyObj->getComponent<IVehiclePart>() : nullptr;
  if (part && part->IsConnectedMainVehicle())
    if (engine::GameObject* vehicle = part->GetParentControll()) return vehicle;
  return bodyObj;
}

void GameplayMgr::ToolPress(InputActionState& state) {
  state.hitResult = {};
  if (engine::PhysicsWorld* physics = scene().system<engine::PhysicsWorld>()) {
    engine::RaycastHit hit;
    if (physics->sphereCast(state.sphereCastCheckPos, radius, kCastAlong, &hit, kToolCastLength,
                            LayermaskConfig::maskCanSelect))
      state.hitResult = hit;
  }
  state.hitResultCollider = engine::Ref<engine::Collider>(state.hitResult.collider);
  IGeneralObject* general = Qualifying(state.hitResult);
  if (!general) return;
  general->ShowHighLight(GameConfig::ColorHighlightBlue);
  GameMgr* root = GameMgr::instance();
  engine::GameObject* prefab = nullptr;
  try {
    if (root && root->prefabMgr) prefab = root->prefabMgr->GetPrefab(PrefabName::LineConnectPreview);
  } catch (const std::exception& e) {
    engine::log::error(std::string("GameplayMgr: no connection line: ") + e.what());
  }
  if (prefab)
    lineConnectPreview =
        engine::Ref<engine::GameObject>(SimplePool::Spawn(prefab, state.hitResult.point, engine::identityQuat()));
}

void GameplayMgr::DrawToolLine(InputActionState& state) {
  engine::GameObject* line = lineConnectPreview.get();
  if (!line) return;
  engine::Transform& t = line->transform();
  TransformExtension::ChangeLocalScale(t, engine::distance(t.position(), state.worldTouchPos), kKeep, kKeep);
  TransformExtension::LookAtPivotX(t, state.worldTouchPos);

  const engine::RaycastHit c = CheckCastObject(state.sphereCastCheckPos);
  const engine::RaycastHit old = KeptHit(state.hitTargetConnect, state.hitTargetConnectCollider);
  if (!c.collider) {
    if (IGeneralObject* general = Qualifying(old)) general->HideHighLight();
    state.hitTargetConnect = {};
    return;
  }
  // The old target is compared with a cast from the finger's own point, which starts inside
  // an object lying across the arena's plane and so passes it: such a target loses its tint
  // here and gets it back below while it stays under the finger.
  if (old.collider && old.body && CheckCastObject(state.worldTouchPos) != old)
    if (IGeneralObject* general = old.body->gameObject().getComponent<IGeneralObject>()) general->HideHighLight();
  state.hitTargetConnect = c;
  state.hitTargetConnectCollider = engine::Ref<engine::Collider>(c.collider);
  // Tinted whenever it qualifies. The main ray through the finger meets the object under it
  // first (the arenas' only ray catcher lies behind the slab), so skipping a target that the
  // main ray also meets would never tint one.
  if (IGeneralObject* general = Qualifying(c)) general->ShowHighLight(GameConfig::ColorHighlightBlue);
}

void GameplayMgr::ToolRelease(InputActionState& state) {
  if (engine::GameObject* line = lineConnectPreview.get()) SimplePool::Despawn(line);
  const engine::RaycastHit pressed = KeptHit(state.hitResult, state.hitResultCollider);
  const engine::RaycastHit target = KeptHit(state.hitTargetConnect, state.hitTargetConnectCollider);
  if (IGeneralObject* general = Qualifying(pressed)) general->HideHighLight();
  if (IGeneralObject* general = Qualifying(target)) general->HideHighLight();
  if (Qualifying(pressed)) MakeConnection2Object(pressed, target, state.worldTouchPos);
}

void GameplayMgr::LongPress(InputActionState& state) {
  if (!state.isTouchNoMove || !state.hitMousePos.collider || resultPointerDown == HandPointerDownResult::MultilSelect ||
      itemSelected == ObjectID::Pull || GameTime() - state.timeTouchDown <= GameConfig::MaxDeltaTimeTouchDragSelect)
    return;
  ReleaseDragJoint();
  if (categorySelected == CategoryItemType::Power) DespawnPowerItem();
  if (resultPointerDown == HandPointerDownResult::Object) {
    if (IGeneralObject* general = Qualifying(state.hitMousePos)) general->DropObject();
    if (categorySelected == CategoryItemType::Tool) {
      if (engine::GameObject* line = lineConnectPreview.get()) SimplePool::Despawn(line);
      for (const engine::RaycastHit& hit :
           {state.hitMousePos, KeptHit(state.hitTargetConnect, state.hitTargetConnectCollider)})
        if (hit.collider && hit.object)
          if (IGeneralObject* general = hit.object->getComponent<IGeneralObject>()) general->HideHighLight();
    }
  }
  ClearMultilSelected();
  if (RectMultilSelectController* rect = Rectangle()) {
    rect->isIgnoreTrigger = false;
    if (engine::BoxCollider* box = rect->boxCollider.get()) box->setSize(engine::Vec3(0.0f));
    rect->gameObject().setActive(true);
    rect->transform().setPosition(state.startTouchDown);
  }
  resultPointerDown = HandPointerDownResult::MultilSelect;
}

void GameplayMgr::SteerPowerItem(InputActionState& state) {
  if (categorySelected != CategoryItemType::Power) return;
  engine::GameObject* item = itemPowerTemp.get();
  if (!item) return;
  if (itemSelected == ObjectID::Fire) TransformExtension::LookAtPivotY(item->transform(), state.worldTouchPos);
  else if (itemSelected == ObjectID::Pull) item->transform().setPosition(state.worldTouchPos);
}

void GameplayMgr::SizeRectangle(InputActionState& state) {
  if (engine::SpriteRenderer* sprite = rectangeMultilSelect.get())
    sprite->setSize(
        engine::Vec2(state.worldTouchPos.x - state.startTouchDown.x, state.worldTouchPos.y - state.startTouchDown.y));
}

void GameplayMgr::HideRectangle() {
  RectMultilSelectController* rect = Rectangle();
  if (!rect) return;
  if (rect->totalObjectSelected >= 1) ShowMenuActionMultilObject();
  // Ignoring first, so the exits the hiding raises unselect nothing.
  rect->isIgnoreTrigger = true;
  rect->gameObject().setActive(false);
}

RectMultilSelectController* GameplayMgr::Rectangle() {
  engine::SpriteRenderer* sprite = rectangeMultilSelect.get();
  return sprite ? sprite->gameObject().getComponent<RectMultilSelectController>() : nullptr;
}

}  // namespace VelmoFramework
