/*
 * Keeps a trigger box fitted to the stretched sprite and turns its enter and exit events into
 * edits of the manager's selection list. An entering collider is traced to its body's object, or
 * to the vehicle that object is joined to, counted in inside_ and then listed. A leaving collider
 * is looked up by its own object, which is unlisted once no count is left. Showing or hiding the
 * rectangle clears the counts but does not touch the manager's list.
 */
#include "sandbox/RectMultilSelectController.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/GameConfig.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/VehiclePartSeam.hpp"

namespace VelmoFramework {

void RectMultilSelectController::reflect(engine::Reflector<RectMultilSelectController>& r) {
  r.field("z_size", &RectMultilSelectController::z_size);
}

void RectMultilSelectController::onCreate() {
  boxCollider = engine::Ref<engine::BoxCollider>(gameObject().getComponent<engine::BoxCollider>());
  spriteRenderer = engine::Ref<engine::SpriteRenderer>(gameObject().getComponent<engine::SpriteRenderer>());
}

void RectMultilSelectController::onEnable() {
  isIgnoreTrigger = false;
  totalObjectSelected = 0;
  inside_.clear();
}

void RectMultilSelectController::onDisable() {
  totalObjectSelected = 0;
  inside_.clear();
}

void RectMultilSelectController::onLateUpdate() { FollowSprite(); }

void RectMultilSelectController::FollowSprite() {
  engine::BoxCollider* box = boxCollider.get();
  engine::SpriteRenderer* sprite = spriteRenderer.get();
  if (!box || !sprite) return;
  const engine::Vec2 s = sprite->size();
  // A drag to the left or downwards gives the sprite a negative size, which a box cannot take, so
  // only the centre keeps the sign: a sprite of (-4, 3) gives a box of 4 by 3 centred at (-2,
  // 1.5).
  const engine::Vec3 size(std::abs(s.x), std::abs(s.y), z_size);
  const engine::Vec3 center(s.x * 0.5f, s.y * 0.5f, 0.0f);
  // Unchanged shapes are left alone: every change makes the physics queries rescan.
  if (box->size() != size) box->setSize(size);
  if (box->center() != center) box->setCenter(center);
}

// The pointer leads into the vector's storage, so it holds only until the next entry is added or
// erased.
std::pair<engine::Ref<engine::GameObject>, int>* RectMultilSelectController::Inside(const engine::GameObject* obj) {
  for (auto& entry : inside_)
    if (entry.first.get() == obj) return &entry;
  return nullptr;
}

int RectMultilSelectController::CollidersInside(const engine::GameObject* obj) const {
  for (const auto& entry : inside_)
    if (entry.first.get() == obj) return entry.second;
  return 0;
}

void RectMultilSelectController::Select(engine::GameObject& obj) {
  GameplayMgr* mgr = gameplayMgr.get();
  if (!mgr) return;
  const engine::Ref<engine::GameObject> ref(&obj);
  std::vector<engine::Ref<engine::GameObject>>& list = mgr->multilObjectSelected;
  if (std::find(list.begin(), list.end(), ref) != list.end()) return;
  if (IGeneralObject* general = obj.getComponent<IGeneralObject>())
    general->ShowHighLight(GameConfig::ColorHighlightYellow);
  list.push_back(ref);
}

void RectMultilSelectController::onTriggerEnter(engine::Collider& other) {
  if (isIgnoreTrigger || !gameplayMgr) return;
  engine::RigidBody* body = other.attachedBody();
  if (!body) return;
  engine::GameObject& bodyObj = body->gameObject();
  if (!bodyObj.getComponent<IGeneralObject>()) return;
  engine::GameObject* selected = &bodyObj;
  if (IVehiclePart* part = bodyObj.getComponent<IVehiclePart>(); part && part->IsConnectedMainVehicle())
    if (engine::GameObject* vehicle = part->GetParentControll()) selected = vehicle;
  auto* entry = Inside(selected);
  // Adding may move the vector's storage, so the pointer is taken from the new entry itself.
  if (!entry) entry = &inside_.emplace_back(engine::Ref<engine::GameObject>(selected), 0);
  ++entry->second;
  if (selected != &bodyObj) {
    // The vehicle counts once; its pieces' exits resolve on the pieces, so it stays listed.
    const auto& list = gameplayMgr->multilObjectSelected;
    // The vehicle's entry above has already been raised, but a vehicle that is listed adds nothing
    // to totalObjectSelected.
    if (std::find(list.begin(), list.end(), engine::Ref<engine::GameObject>(selected)) != list.end()) return;
  }
  ++totalObjectSelected;
  // A second collider of a listed object gets this far too; Select then finds the object in the
  // list and changes nothing.
  Select(*selected);
}

void RectMultilSelectController::onTriggerExit(engine::Collider& other) {
  if (isIgnoreTrigger || !gameplayMgr) return;
  engine::GameObject& obj = other.gameObject();
  IGeneralObject* general = obj.getComponent<IGeneralObject>();
  if (!general) return;
  --totalObjectSelected;
  if (auto* entry = Inside(&obj)) {
    // With two colliders inside the count is 2: the first exit leaves 1 and the object stays
    // listed, the second reaches 0 and goes on to unlist it. An object without an entry is
    // unlisted at once.
    if (--entry->second > 0) return;
    // The entry's distance from the start of the storage is its index, which gives the iterator
    // that erase needs.
    inside_.erase(inside_.begin() + (entry - inside_.data()));
  }
  general->HideHighLight();
  std::vector<engine::Ref<engine::GameObject>>& list = gameplayMgr->multilObjectSelected;
  auto it = std::find(list.begin(), list.end(), engine::Ref<engine::GameObject>(&obj));
  if (it != list.end()) list.erase(it);
}

}  // namespace VelmoFramework
