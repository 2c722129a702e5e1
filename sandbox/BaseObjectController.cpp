/*
 * Gives sandbox items their shared behaviour: mass and damage from game data, highlighting,
 * dragging, pinning, resizing, aiming and being held. InitObject has to run first, because it
 * caches the body, layer, constraints, scale and angles that later calls put back. The status list
 * records which actions are on, while two joints do the physical work, one for pinning and one for
 * aiming. Aiming also runs a repeating tween that picks a target each period and turns the body on
 * its updates. Clear and OnRemoved both end the aiming.
 */
#include "sandbox/BaseObjectController.hpp"

#include <algorithm>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/TagConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UltilsFuntion.hpp"
#include "sandbox/GameplayHud.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kAimRayStart = 0.1f;  // below the item, so its own collider is not met
constexpr float kAimRayLength = 1000.0f;
// The child with this name marks the grip; its local position and z angle become the hold offsets.
constexpr const char* kHandHoldPoint = "pointHandHold";

template <engine::NamedEnum E>
std::string EnumText(E v) {
  return std::string(engine::enumName(v));
}

// Out of the simulation now, gone at the end of the frame (an immediate destroy would flush
// every other pending destroy too).
void RemoveJoint(engine::Component* joint) {
  // Null and already destroyed joints are ignored, so callers pass a reference's get() without
  // checking it.
  if (!joint || joint->destroyed()) return;
  joint->setEnabled(false);
  joint->scene().destroy(joint);
}

// Null without a GameplayMgr or when it has no HUD, so each caller tests the result.
IGameplayHud* Hud() {
  GameplayMgr* gameplay = GameplayMgr::Current();
  return gameplay ? gameplay->hud : nullptr;
}

}  // namespace

void BaseObjectController::reflect(engine::Reflector<BaseObjectController>& r) {
  r.field("objectID", &BaseObjectController::objectID)
      .field("goHighlight", &BaseObjectController::goHighlight)
      .field("maxScaleSize", &BaseObjectController::maxScaleSize);
}

GameplayMgr* BaseObjectController::Gameplay() { return GameplayMgr::Current(); }

// Overwrites the action's entry or appends a new one, which keeps one entry per action.
void BaseObjectController::SetStateAction(ActionObjectType actionType, bool on) {
  auto it = std::find_if(dictStatusActions.begin(), dictStatusActions.end(),
                         [&](const auto& e) { return e.first == actionType; });
  if (it == dictStatusActions.end()) dictStatusActions.emplace_back(actionType, on);
  else it->second = on;
}

void BaseObjectController::InitObject() {
  // Entries are made up front, because GetStateAction warns about an action it cannot find.
  for (ActionObjectType action : kInitialActions) SetStateAction(action, false);

  GameMgr* root = GameMgr::instance();
  if (root && root->gameDataMgr) {
    // An unknown objectID is logged and not fatal: damage and initMass keep the values they had,
    // and initMass is still given to the body below. The same holds when there is no game data.
    try {
      const DataWeapon row = root->gameDataMgr->GetDataWeapon(objectID);
      damage = row.damage;
      initMass = row.mass;
    } catch (const MissingKeyError& e) {
      engine::log::error(std::string("BaseObjectController: ") + e.what(), &gameObject());
    }
  } else {
    engine::log::warn("BaseObjectController: no game data for " + EnumText(objectID), &gameObject());
  }

  initLayer = gameObject().layer();
  mRigidbody = engine::Ref<engine::RigidBody>(getComponent<engine::RigidBody>());
  if (engine::RigidBody* body = mRigidbody.get()) {
    body->setMass(initMass);
    // DropObject, Pin and HumanDrop put these constraints back, so they have to be read before
    // anything lifts them.
    defConstraints = body->constraints();
  }
  CreateMainHighlightObject();
  // Clear returns to this scale, and HumanDrop to these angles.
  initScale = transform().localScale();
  initLocalEuler = transform().localEulerAngles();
}

// Builds two parallel lists: colour i belongs to renderer i, and HideHighLight depends on that.
// The colours are read from the materials as they stand, so no highlight may be showing when this
// runs.
void BaseObjectController::CreateMainHighlightObject() {
  allMeshChilds.clear();
  initMeshColors.clear();
  // Mesh and sprite renderers both draw with their own "_Color"; each is met once, in tree order.
  for (engine::Renderer* r : gameObject().getComponentsInChildren<engine::Renderer>()) {
    if (!dynamic_cast<engine::MeshRenderer*>(r) && !dynamic_cast<engine::SpriteRenderer*>(r)) continue;
    // A renderer disabled now stays out of highlighting, even if enabled later, until this method
    // runs again.
    if (!r->enabled()) continue;
    allMeshChilds.emplace_back(r);
    initMeshColors.push_back(r->material().getColor("_Color"));
  }
  allSkinMeshChilds.clear();
  initSkinMeshColors.clear();
  HideHighLight();
}

void BaseObjectController::ShowHighLight(const engine::Color& colorOverlay) {
  for (const auto& ref : allMeshChilds) {
    engine::Renderer* r = ref.get();
    // The reference may be empty if a child has gone since the list was built. Tagged objects keep
    // their own colour.
    if (!r || r->gameObject().compareTag(TagConfig::IgnoreChangeLayer)) continue;
    r->material().setColor("_Color", colorOverlay);
  }
}

void BaseObjectController::HideHighLight() {
  for (size_t i = 0; i < allMeshChilds.size() && i < initMeshColors.size(); ++i)
    if (engine::Renderer* r = allMeshChilds[i].get()) r->material().setColor("_Color", initMeshColors[i]);
}

// A pinned or already held item is left alone. Holding removes the aim joint and the constraints,
// which would resist being moved, but keeps the AutoAim status and its tween so that aiming can
// resume on the drop.
void BaseObjectController::HoldObject() {
  if (isHolding || fixedJointPin) return;
  isHolding = true;
  DestroyAutoAimJoint();
  if (engine::RigidBody* body = mRigidbody.get()) body->setConstraints(engine::freeze::None);
  if (IGameplayHud* hud = Hud()) hud->ShowMenuMiniAction(GetCategoryItem(), this, this);
}

void BaseObjectController::DropObject() {
  if (!isHolding || fixedJointPin) return;
  isHolding = false;
  // While a human also holds the item it has to stay unconstrained; HumanDrop restores the
  // constraints later.
  if (!isHumanHolding)
    if (engine::RigidBody* body = mRigidbody.get()) body->setConstraints(defConstraints);
  // The status outlived the hold, so the joint that HoldObject removed is made again.
  if (GetStateAction(ActionObjectType::AutoAim) && !autoAimJoint) CreateAutoAimJoint();
  if (IGameplayHud* hud = Hud()) hud->HideMenuMiniAction();
}

// Kinematic 2D bodies do not respond to forces, so physics does not pull against the drag. EndDrag
// is the counterpart: it applies initLayer and makes the bodies dynamic.
void BaseObjectController::BeginDrag() {
  const int noTrigger = LayermaskConfig::LayerOf(LayermaskConfig::Layer_NoTrigger);
  TransformExtension::ChangeLayerChilds(transform(), noTrigger);
  UltilsFuntion::SetRigibody2DTypeChilds(transform(), engine::BodyType2D::Kinematic);
}

void BaseObjectController::EndDrag() {
  TransformExtension::ChangeLayerChilds(transform(), initLayer);
  UltilsFuntion::SetRigibody2DTypeChilds(transform(), engine::BodyType2D::Dynamic);
}

void BaseObjectController::Flip() {
  engine::log::info("Flip()_" + gameObject().name());
  const engine::Vec3 e = transform().localEulerAngles();
  // For an item turned only about y, 0 becomes -180, and a second flip brings it round to the
  // starting direction.
  transform().setLocalEulerAngles(engine::Vec3(e.x, UltilsFuntion::WrapAngle(e.y) - 180.0f, e.z));
}

void BaseObjectController::Pin(bool isPin) {
  SetStateAction(ActionObjectType::Freeze, isPin);
  if (isPin) {
    // Pinning twice keeps the one joint; the status has already been set above.
    if (fixedJointPin) return;
    // While pinned, the joint takes over from the constraints; unpinning brings defConstraints
    // back.
    if (engine::RigidBody* body = mRigidbody.get()) body->setConstraints(engine::freeze::None);
    auto* joint = gameObject().addComponent<engine::FixedJoint>();
    joint->setEnableCollision(false);
    fixedJointPin = engine::Ref<engine::FixedJoint>(joint);
  } else {
    RemoveJoint(fixedJointPin.get());
    fixedJointPin = {};
    if (engine::RigidBody* body = mRigidbody.get()) body->setConstraints(defConstraints);
  }
}

void BaseObjectController::ChangeGravity(float gravityScale) {
  // The scale is only a switch: 0.5 and 2 both turn gravity on, while 0 or less turns it off.
  if (engine::RigidBody* body = mRigidbody.get()) body->setUseGravity(gravityScale > 0.0f);
}

void BaseObjectController::AutoAim(bool isActive, float rangeAttack, float /*offsetAngleAim*/) {
  SetStateAction(ActionObjectType::AutoAim, isActive);
  if (!isActive) {
    DestroyAutoAimJoint();
    KillAimTween();
    return;
  }
  if (auto* world = scene().system<engine::PhysicsWorld>()) {
    const engine::Vec3 at = transform().position();
    engine::RaycastHit hit;
    if (world->raycast(at - engine::Vec3(0.0f, kAimRayStart, 0.0f), engine::Vec3(0.0f, -1.0f, 0.0f), &hit,
                       kAimRayLength, LayermaskConfig::maskGround)) {
      const float d = engine::distance(hit.point, at);
      // An item nearer the ground than kAimLift is raised by the difference, so it ends kAimLift
      // above the point hit. This comes before the joint is created, because the joint locks the
      // position.
      if (d < kAimLift) {
        const engine::Vec3 lifted = at + engine::Vec3(0.0f, kAimLift - d, 0.0f);
        if (engine::RigidBody* body = mRigidbody.get()) body->setPosition(lifted);
        else transform().setPosition(lifted);
      }
    }
  }
  CreateAutoAimJoint();
  // A repeated call ends the earlier tween, so two never run together and the new range takes
  // effect.
  KillAimTween();
  aimTarget_ = {};
  // Each elapsed kAimPeriod runs AimRetarget, and the updates in between run AimTurn. The first
  // target is therefore sought one period after the call, and until then AimTurn returns at once.
  // The callbacks capture this item, which is why OnRemoved kills the tween.
  tweenAim = scene()
                 .tweens()
                 .delayedCall(kAimPeriod, [this, rangeAttack] { AimRetarget(rangeAttack); })
                 .loops(-1)
                 .ease(engine::Ease::Linear)
                 .clock(engine::TweenClock::Game)
                 .owner(this)
                 .onUpdate([this] { AimTurn(); });
}

void BaseObjectController::AimRetarget(float rangeAttack) {
  GameplayMgr* gameplay = Gameplay();
  engine::Transform* target =
      gameplay ? gameplay->FindNearestLiveObject(&transform(), rangeAttack, nullptr, true, false) : nullptr;
  // With nobody in range the reference is emptied, so AimTurn stops turning the item until a later
  // period finds a target.
  aimTarget_ = target ? engine::Ref<engine::GameObject>(&target->gameObject()) : engine::Ref<engine::GameObject>();
  if (!target) return;
  ILiveObject* live = target->gameObject().getComponent<ILiveObject>();
  // A living target is aimed at through a random point of its body, but its own position decides
  // the side.
  const engine::Vec3 p = live ? live->GetRandomPosBody() : target->position();
  const engine::Vec3 at = transform().position();
  const bool targetOnLeft = at.x > target->position().x;
  // On the left the direction is reversed and the base angle is -180. For a level target 3 m to
  // the left, dir is (3, 0, 0), the pitch is 0 and the angle is -180, which turns the item's +x
  // side to the left. A level target on the right gives 0.
  const engine::Vec3 dir = targetOnLeft ? at - p : p - at;
  const float baseAngle = targetOnLeft ? -180.0f : 0.0f;
  // The look rotation's x angle reads back in [0, 360), as this formula expects.
  const float pitch = engine::toEuler(engine::lookRotation(engine::Vec3(dir.x, dir.y, 0.0f))).x;
  aimTargetAngle_ = baseAngle - pitch;
}

// The angle changes only in AimRetarget, so a moving target is followed in steps of one period.
void BaseObjectController::AimTurn() {
  engine::RigidBody* body = mRigidbody.get();
  if (!aimTarget_ || !body) return;
  // Spin left over from collisions would otherwise work against the rotation set below.
  body->setAngularVelocity(engine::Vec3(0.0f));
  aimCurrentAngle_ = aimTargetAngle_;
  // Blends from the current rotation by the fraction kAimTurn on each update, so the turn is
  // spread out when that fraction is below 1.
  body->setRotation(engine::nlerp(body->rotation(), engine::euler(0.0f, 0.0f, aimCurrentAngle_), kAimTurn));
}

void BaseObjectController::CreateAutoAimJoint() {
  // Both AutoAim and DropObject ask for the joint; a second one is never added while the first
  // lives.
  if (autoAimJoint) return;
  auto* joint = gameObject().addComponent<engine::ConfigurableJoint>();
  joint->setAutoConfigureConnectedAnchor(true);
  // Held in place, free to turn: the slerp drive without spring leaves the turning to the aim.
  joint->setSlerpDrive(engine::JointDrive{});
  joint->setXMotion(engine::JointMotion::Locked);
  joint->setYMotion(engine::JointMotion::Locked);
  joint->setZMotion(engine::JointMotion::Locked);
  joint->setAngularXMotion(engine::JointMotion::Free);
  joint->setAngularYMotion(engine::JointMotion::Free);
  joint->setAngularZMotion(engine::JointMotion::Free);
  autoAimJoint = engine::Ref<engine::ConfigurableJoint>(joint);
}

void BaseObjectController::DestroyAutoAimJoint() {
  RemoveJoint(autoAimJoint.get());
  autoAimJoint = {};
}

// Leaves the joint alone, since HoldObject needs to remove the joint while the tween runs on.
// Callers that end the aiming call both.
void BaseObjectController::KillAimTween() {
  tweenAim.kill();
  tweenAim.reset();
  aimTarget_ = {};
}

// The scale is absolute and each axis keeps its sign, so a mirrored item stays mirrored: (1, -1,
// 1) resized to 2 becomes (2, -2, 2), if maxScaleSize allows it.
void BaseObjectController::Resize(float scale) {
  scale = std::clamp(scale, 0.0f, maxScaleSize);
  const engine::Vec3 s = transform().localScale();
  transform().setLocalScale(
      engine::Vec3(s.x > 0.0f ? scale : -scale, s.y > 0.0f ? scale : -scale, s.z > 0.0f ? scale : -scale));
  // Mass follows the scale linearly: an initMass of 2 at scale 1.5 gives 3. It is skipped while
  // held or off gravity, because both states set the mass to 1 and a resize would undo that.
  if (isHumanHolding || isOffGravity) return;
  if (engine::RigidBody* body = mRigidbody.get()) body->setMass(scale * initMass);
}

void BaseObjectController::Clear() {
  // Entries are switched off and not erased, so later lookups still find them without a warning.
  for (auto& entry : dictStatusActions) entry.second = false;
  transform().setLocalScale(initScale);
  if (engine::RigidBody* body = mRigidbody.get()) body->setMass(initMass);
  RemoveJoint(fixedJointPin.get());
  fixedJointPin = {};
  DestroyAutoAimJoint();
  KillAimTween();
}

// An action with no entry reads as off, after a warning.
bool BaseObjectController::GetStateAction(ActionObjectType actionType) {
  for (const auto& [action, on] : dictStatusActions)
    if (action == actionType) return on;
  engine::log::warn("GetStateAction: " + gameObject().name() + " has no action " + EnumText(actionType), &gameObject());
  return false;
}

CategoryItemType BaseObjectController::GetCategoryItem() {
  GameMgr* root = GameMgr::instance();
  // Without game data the item counts as a firearm, so callers still get a usable category.
  if (!root || !root->gameDataMgr) return CategoryItemType::FireArm;
  return root->gameDataMgr->GetCategoryWeapon(objectID);
}

void BaseObjectController::CameraFollow(bool isFollow) {
  SetStateAction(ActionObjectType::CameraFollow, isFollow);
  // Turning the follow on only records the status here; turning it off also releases the gameplay
  // camera.
  if (isFollow) return;
  if (GameplayMgr* gameplay = Gameplay()) gameplay->DisableCamFollow();
}

void BaseObjectController::ShowResize(bool isShow) { SetStateAction(ActionObjectType::Resize, isShow); }

// The menu goes first, as it was opened for this item. Listeners are told next, while the aim
// joint and tween still exist, and those are then taken down.
void BaseObjectController::OnRemoved() {
  if (isHolding)
    if (IGameplayHud* hud = Hud()) hud->HideMenuMiniAction();
  onDestroyThis.raise(&gameObject());
  DestroyAutoAimJoint();
  KillAimTween();
}

// Zero when the item has no grip child. The position is relative to the grip's own parent, so it
// is an offset from the item when the grip is a direct child.
engine::Vec3 BaseObjectController::GetOffsetHumanHold() {
  engine::Transform* point = TransformExtension::FindTransformRecursive(transform(), kHandHoldPoint);
  return point ? point->localPosition() : engine::Vec3(0.0f);
}

float BaseObjectController::GetAngleOffsetHumanHold() {
  engine::Transform* point = TransformExtension::FindTransformRecursive(transform(), kHandHoldPoint);
  return point ? point->localEulerAngles().z : 0.0f;
}

void BaseObjectController::HumanPickup(int layerHuman, HumanController* /*humanScript*/) {
  TransformExtension::ChangeLayerChilds(transform(), layerHuman);
  isHumanHolding = true;
  if (engine::RigidBody* body = mRigidbody.get()) {
    // Every held item weighs the same on the hand, whatever its data says. HumanDrop sets the
    // mass, constraints and gravity again.
    body->setMass(1.0f);
    body->setConstraints(engine::freeze::None);
    body->setUseGravity(false);
  }
}

void BaseObjectController::HumanDrop() {
  // While a deletion clears living things the item stays under its parent and goes with it.
  GameplayMgr* gameplay = Gameplay();
  if (!gameplay || !gameplay->isClearLiving) gameObject().setParent(nullptr, true);
  isHumanHolding = false;
  // Set after the parent is cleared, because local angles are read against the parent the item has
  // at that moment.
  transform().setLocalEulerAngles(initLocalEuler);
  if (engine::RigidBody* body = mRigidbody.get()) {
    body->setMass(initMass);
    body->setConstraints(defConstraints);
    body->setUseGravity(true);
  }
}

void BaseObjectController::ShowChangeGravity(bool isShow) { SetStateAction(ActionObjectType::ChangeGravity, isShow); }

float BaseObjectController::GetCurrentRadiusAttack() {
  engine::log::warn("GetCurrentRadiusAttack: " + gameObject().name() + " has no attack range", &gameObject());
  return 0.0f;
}

// Uses the body's current mass: 2 kg gives 19.62, and an item held by a human, with its mass set
// to 1, gives 9.81. No body gives 0.
float BaseObjectController::GetWeightObject() {
  const engine::RigidBody* body = mRigidbody.get();
  return body ? body->mass() * kGravity : 0.0f;
}

float BaseObjectController::GetMassObject() {
  const engine::RigidBody* body = mRigidbody.get();
  return body ? body->mass() : 0.0f;
}

// Saves the current mass and not initMass, as a resize may have changed it. Calls have to
// alternate with TurnOnGravityScale: a second one in a row would save the 1 set here.
void BaseObjectController::TurnOffGravityScale() {
  isOffGravity = true;
  if (engine::RigidBody* body = mRigidbody.get()) {
    cacheMass = body->mass();
    body->setMass(1.0f);
    body->setUseGravity(false);
  }
}

void BaseObjectController::TurnOnGravityScale() {
  // Clearing the flag lets Resize change the mass again.
  isOffGravity = false;
  if (engine::RigidBody* body = mRigidbody.get()) {
    body->setMass(cacheMass);
    body->setUseGravity(true);
  }
}

}  // namespace VelmoFramework
