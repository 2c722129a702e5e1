// Picking up, holding and dropping items, wearing accessories, the parachute switch and
// aiming: the HumanController members of that work.
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HeldItemSeams.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {

using engine::Vec3;

// The sweeps start this far behind the lower body and run as far along the world forward axis.
constexpr float kAccessoryReach = 30.0f;
constexpr float kItemReach = 20.0f;
constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};

// The grip of an ordinary held item: its angle in the hand and, for the driven categories,
// the slerp drive's target; the others keep every axis locked.
struct Grip {
  // The angle applies to each ordinary item. The target below it counts only when driven is true,
  // so the default grip can leave it empty.
  Vec3 euler;
  bool driven;
  Vec3 target;
};
constexpr float kGripSpring = 50000.0f;
constexpr float kGripDamper = 1000.0f;

// Picks the grip by category alone. HoldWeapon then overrides parts of it: a staff or a two-handed
// item uses its own angle, and a two-handed item also replaces the drive and target chosen here.
Grip GripOf(CategoryItemType category) {
  switch (category) {
    case CategoryItemType::FireArm:
      return {{0.0f, 90.0f, 0.0f}, true, {-1.5f, 3.0f, 0.0f}};
    case CategoryItemType::Chemical:
      return {{0.0f, 0.0f, 0.0f}, true, {5.0f, 10.0f, 0.0f}};
    case CategoryItemType::Stabbing:
      return {{0.0f, -90.0f, 0.0f}, true, {5.0f, 10.0f, 0.0f}};
    default:
      return {{0.0f, -90.0f, 0.0f}, false, {}};
  }
}

// Two-handed items: their angle in the hand, their own joint's drive, and the arm poses.
constexpr Vec3 kTwoHandEuler{-87.5f, 90.0f, 0.0f};
constexpr Vec3 kTwoHandTarget{1.5f, 3.0f, 0.0f};
constexpr engine::JointDrive kTwoHandDrive{10000.0f, 1000.0f, 1000.0f};
struct ArmPose {
  BodyPartKey key;
  Vec3 target;
};
// HoldWeapon poses these parts and DropWeapon resets the same list, so a part added here is also
// released on a drop.
constexpr ArmPose kTwoHandPoses[] = {{{BodyType::Arm, true}, {-25.0f, 0.0f, 0.0f}},
                                     {{BodyType::Hand, true}, {120.0f, 0.0f, 0.0f}},
                                     {{BodyType::Arm, false}, {20.0f, 0.0f, 15.0f}},
                                     {{BodyType::Hand, false}, {90.0f, 15.0f, 0.0f}}};

// The staff: its angle in the hand and its joint's target.
constexpr Vec3 kStaffEuler{0.0f, -90.0f, 0.0f};
constexpr Vec3 kStaffTarget{5.0f, 10.0f, 0.0f};

// The parachute opens only after this long (game seconds) since the last ground change.
constexpr float kParachuteDelay = 0.2f;
// The aim joint's anchor sits this much short of the target.
constexpr float kAimShort = 0.2f;

// Without a game manager or its variables the game counts as running, not paused.
bool Paused() {
  GameMgr* root = GameMgr::instance();
  return root && root->generalVariables && root->generalVariables->isPauseGame;
}

// Accepts null and joints already destroyed, because an item that is destroyed can take its joint
// with it before the hand lets go.
void RemoveJoint(engine::Component* joint) {
  if (!joint || joint->destroyed()) return;
  joint->setEnabled(false);
  joint->scene().destroy(joint);
}

// False for null and for anything without IGeneralObject. AimTarget relies on that when it later
// uses the interface without a check.
bool IsAimedByHand(engine::GameObject* item) {
  IGeneralObject* general = item ? item->getComponent<IGeneralObject>() : nullptr;
  if (!general) return false;
  const ObjectID id = general->GetObjectId();
  return id != ObjectID::Magicbook && id != ObjectID::WukongStaff;
}

// The object of the hit nearest by `distance` (kNotTaken: not a candidate) in an all-hits
// box sweep of half size `radius` along world +z, from `reach` behind the lower body over
// `reach`, on the layers a touch can select.
constexpr float kNotTaken = std::numeric_limits<float>::infinity();
template <class Distance>
engine::GameObject* NearestSwept(const HumanController& human, float radius, float reach, Distance distance) {
  engine::PhysicsWorld* world = human.scene().system<engine::PhysicsWorld>();
  engine::GameObject* lower = human.trLowerBody.get();
  if (!world || !lower) return nullptr;
  // The sweep ends at the lower body itself: with a reach of 20 and the body at z = 5, the box
  // travels from z = -15 to z = 5. The direction is the world's, so the way the human faces does
  // not matter.
  const Vec3 from = lower->transform().position() - reach * kForward;
  engine::GameObject* nearest = nullptr;
  float best = kNotTaken;
  for (const engine::RaycastHit& hit :
       world->boxCastAll(from, Vec3(radius), kForward, engine::identityQuat(), reach, LayermaskConfig::maskCanSelect)) {
    if (!hit.collider || !hit.object) continue;
    // The comparison is strict and best starts at infinity, so kNotTaken can never win. Of two
    // equally near hits the earlier one stays.
    if (const float d = distance(hit); d < best) {
      best = d;
      nearest = hit.object;
    }
  }
  return nearest;
}

}  // namespace

// Tries just the single nearest loose accessory, measured in three dimensions from the human's
// root. If no matching body part is free the result is false, and the next nearest is not tried.
bool HumanController::PickAccessoryNearest(float radius) {
  const Vec3 root = transform().position();
  engine::GameObject* nearestObject = NearestSwept(*this, radius, kAccessoryReach, [&](const engine::RaycastHit& hit) {
    auto* accessory = hit.object->getComponent<IAccessoryObject>();
    if (!accessory || accessory->IsAppliedToBodyPart()) return kNotTaken;
    return glm::length(hit.point - root);
  });
  IAccessoryObject* nearest = nearestObject ? nearestObject->getComponent<IAccessoryObject>() : nullptr;
  if (!nearest) return false;
  const BodyType wanted = nearest->TargetBodyPartApply();
  for (const auto& ref : baseBodyParts) {
    BaseBodyPartController* part = ref.get();
    if (!part || part->bodyType != wanted) continue;
    // A part that already has an entry is passed over, so a second accessory for the same body
    // type goes to the next part of that type in list order.
    if (dictAccessoriesBody.contains(engine::Ref<engine::GameObject>(&part->gameObject()))) continue;
    if (nearest->IsAppliedToBodyPart()) break;
    nearest->ApplyAccessoryToHuman(nearestObject, &part->gameObject());
    return true;
  }
  return false;
}

// Keeps at most one accessory per body part. The refusals come before the accessory is touched, so
// false leaves it as it was.
bool HumanController::ApplyAccessories(engine::GameObject* accessory, engine::GameObject* bodyPart,
                                       const Vec3& offsetLocalPos) {
  if (!accessory || !bodyPart) return false;
  const engine::Ref<engine::GameObject> key(bodyPart);
  // A slot whose accessory is gone is free again.
  if (const auto* worn = dictAccessoriesBody.find(key); worn && !worn->get()) {
    // The map is rebuilt from the other entries in their iteration order, then swapped in whole.
    OrderedMap<engine::Ref<engine::GameObject>, engine::Ref<engine::GameObject>> kept;
    for (const auto& [part, item] : dictAccessoriesBody)
      if (!(part == key)) kept[part] = item;
    dictAccessoriesBody = std::move(kept);
  }
  if (dictAccessoriesBody.contains(key)) return false;
  if (GameplayMgr* gameplay = GameplayMgr::Current()) gameplay->ForceDropObject();
  TransformExtension::ChangeLayerChilds(accessory->transform(), gameObject().layer());
  dictAccessoriesBody[key] = engine::Ref<engine::GameObject>(accessory);
  // Without a body of its own the accessory follows the body part's transform instead of being
  // simulated separately.
  if (auto* body = accessory->getComponent<engine::RigidBody>()) scene().destroy(body);
  accessory->setParent(bodyPart, true);
  // Local values are relative to the parent, so they are written after the parenting; set earlier,
  // they would describe a place under the old parent.
  accessory->transform().setLocalScale(Vec3(1.0f));
  accessory->transform().setLocalEulerAngles(Vec3(-90.0f, 180.0f, 0.0f));
  accessory->transform().setLocalPosition(offsetLocalPos);
  return true;
}

// The result speaks only of the item. A worn jetpack may start even when the sweep finds nothing
// and false is returned, but a full hand or a pause leaves before either happens.
bool HumanController::PickWeaponNearest(float radius) {
  if (holdingWeapon || Paused()) return false;
  const engine::Vec2 root(transform().position());
  engine::GameObject* nearest = NearestSwept(*this, radius, kItemReach, [&](const engine::RaycastHit& hit) {
    auto* general = hit.object->getComponent<IGeneralObject>();
    auto* action = hit.object->getComponent<IBaseActionObject>();
    // A candidate needs both interfaces, must allow a human to hold it and must not be frozen.
    if (!general || !action || !general->IsHumanCanHold() || action->GetStateAction(ActionObjectType::Freeze))
      return kNotTaken;
    // Depth is left out: an item 3 across, 4 up and 12 deep counts as 5 away, not 13.
    return glm::length(engine::Vec2(hit.point) - root);
  });
  if (nearest) HoldWeapon(nearest);
  // HoldWeapon may refuse and returns nothing, so success is read back from the flag it sets last.
  const bool held = nearest && isHoldWeapon;
  // A worn jetpack starts with any pick-up, once.
  if (IWornJetpack* jetpack = FirstWorn<IWornJetpack>(); jetpack && !isUsingJetpack) {
    // DropWeapon undoes this block: it stops the jetpack, clears the flag and starts the force
    // updates again.
    StopUpdateContanceForce();
    jetpack->Active();
    jetpack->HoldActive();
    isUsingJetpack = true;
    SetStatusAllParts(ActionObjectType::Active, true);
  }
  return held;
}

// Asks the reference, not the isHoldWeapon flag that HoldWeapon and DropWeapon go by.
bool HumanController::IsHoldingWeapon() { return bool(holdingWeapon); }

// Every refusal comes before HumanPickup, so a refused item and the human stay unchanged. A human
// already holding something must drop it first; a second hold is ignored without a warning.
void HumanController::HoldWeapon(engine::GameObject* weapon) {
  if (isDied || isHoldWeapon) return;
  const std::string who = gameObject().name();
  if (!weapon) {
    engine::log::warn("HoldWeapon: " + who + " was given nothing to hold; the hand stays free", &gameObject());
    return;
  }
  auto* general = weapon->getComponent<IGeneralObject>();
  if (!general) {
    engine::log::warn("HoldWeapon: " + weapon->name() + " is not an item; " + who + "'s hand stays free", weapon);
    return;
  }
  auto* body = weapon->getComponent<engine::RigidBody>();
  if (!body) {
    engine::log::warn("HoldWeapon: " + weapon->name() + " has no body; " + who + "'s hand stays free", weapon);
    return;
  }
  const bool staff = weapon->getComponent<IHeldStaff>() != nullptr;
  // Items with IActiveWhileAutoAttack are held without a parent or joint, unless they are also a
  // staff. They need no hand or grip point, so the check below applies to jointed items alone.
  const bool jointed = staff || !weapon->getComponent<IActiveWhileAutoAttack>();
  bool aimRocket = false;
  engine::GameObject* hand = trHandRight.get();
  engine::GameObject* point = trPointRightHoldWeapon.get();
  engine::RigidBody* handBody = hand ? hand->getComponent<engine::RigidBody>() : nullptr;
  if (jointed && (!handBody || !point)) {
    engine::log::warn("HoldWeapon: " + who + " has no right hand to hold " + weapon->name() + " with", &gameObject());
    return;
  }

  // From here on the hold goes through; nothing below turns back.
  general->HumanPickup(gameObject().layer(), this);
  if (jointed) {
    const bool twoHanded = weapon->getComponent<ITwoHandHoldWeapon>() != nullptr;
    const Grip grip = GripOf(general->GetCategoryItem());
    weapon->setParent(hand, true);
    // The angle is the joint's rest, so it is set before the joint is made.
    weapon->transform().setLocalEulerAngles(staff ? kStaffEuler : twoHanded ? kTwoHandEuler : grip.euler);
    // The grip offset on the item meets the hand's grip point before the joint is made, so
    // the first step has nothing to pull together.
    const Vec3 offset = general->GetOffsetHumanHold();
    // Shifts the item by the gap between the two points. With the item at x = 10, its grip offset
    // at x = 12 and the hand's point at x = 5, the item moves to x = 3 and the offset lands on 5.
    weapon->transform().setPosition(weapon->transform().position() + point->transform().position() -
                                    weapon->transform().transformPoint(offset));

    auto* joint = weapon->addComponent<engine::ConfigurableJoint>();
    // The item overlaps the hand that grips it, so contacts between the two joined bodies would
    // fight the joint.
    joint->setEnableCollision(false);
    // Turned off so that the connected anchor set by hand below is the one that counts.
    joint->setAutoConfigureConnectedAnchor(false);
    joint->setProjection(true);
    joint->setAnchor(offset);
    joint->setConnectedBody(handBody);
    // The connected anchor is in the hand's space. The point's local position is the same thing
    // only while the point is a direct child of the hand.
    joint->setConnectedAnchor(point->transform().localPosition());
    // Starts fully rigid; the branches below free single axes. An undriven one-handed item keeps
    // this state.
    for (int i = 0; i < 6; ++i) joint->setMotion(i, engine::JointMotion::Locked);
    if (staff) {
      joint->setTargetRotation(engine::euler(kStaffTarget));
      joint->setAngularZMotion(engine::JointMotion::Free);
    } else if (grip.driven) {
      // Changes a copy of the joint's current drive, so its remaining settings are kept.
      engine::JointDrive drive = joint->slerpDrive();
      drive.positionSpring = kGripSpring;
      drive.positionDamper = kGripDamper;
      joint->setSlerpDrive(drive);
      joint->setAngularXMotion(engine::JointMotion::Free);
      joint->setAngularYMotion(engine::JointMotion::Free);
      joint->setTargetRotation(engine::euler(grip.target));
    }
    // DropWeapon finds the joints to remove through this list.
    jointConnectWeapons.emplace_back(joint);
    aimRocket = !staff && weapon->getComponent<IRocket>();
    if (!staff && twoHanded) {
      // The axes are freed on all four parts before any target is set, since a locked axis cannot
      // turn toward one.
      for (const ArmPose& pose : kTwoHandPoses)
        if (BaseBodyPartController* part = Part(pose.key))
          part->SetAngularMotion(engine::JointMotion::Free, engine::JointMotion::Free, engine::JointMotion::Free);
      for (const ArmPose& pose : kTwoHandPoses)
        if (BaseBodyPartController* part = Part(pose.key))
          part->SetTargetRotationJoint(pose.target, kPoseSpring, kPoseDamper);
      // Comes after the grip's own settings and overrides them: a two-handed firearm ends with
      // spring 10000 instead of 50000, target (1.5, 3, 0) instead of (-1.5, 3, 0), and the Z axis
      // free as well as X and Y.
      joint->setAngularZMotion(engine::JointMotion::Free);
      joint->setSlerpDrive(kTwoHandDrive);
      joint->setTargetRotation(engine::euler(kTwoHandTarget));
    }
  }
  // Every held item, jointed or not, lets go of the hand when it is destroyed. The
  // subscription belongs to this human, so it goes with it.
  if (auto* item = weapon->getComponent<BaseObjectController>()) {
    // Kept apart from holdingWeapon so that the destroy callback can tell which object it was
    // subscribed to, and DropWeapon knows where to unsubscribe.
    heldSubscribed_ = engine::Ref<engine::GameObject>(weapon);
    heldSubscription_ =
        item->onDestroyThis.subscribe(this, [this](engine::GameObject* go) { OnDestroyHoldWeapon(go); });
  }
  holdingWeapon = engine::Ref<engine::GameObject>(weapon);
  SetStatusAllParts(ActionObjectType::Active, true);
  isHoldWeapon = true;
  // The aim pose reads the held item, so it comes once the hold stands.
  if (aimRocket) AnimHandHoldGunAttackTween();
}

// Having no current gameplay is treated like an unknown name: a warning, and the hand stays as it
// was.
void HumanController::HoldWeaponInMap(std::string_view objName) {
  GameplayMgr* gameplay = GameplayMgr::Current();
  engine::GameObject* found = gameplay ? gameplay->GetObjectInMap(objName) : nullptr;
  if (!found) {
    engine::log::warn("HoldWeapon: no object named \"" + std::string(objName) + "\" in the arena; " +
                          gameObject().name() + "'s hand stays free",
                      &gameObject());
    return;
  }
  HoldWeapon(found);
}

// A null argument drops whatever is held; an object other than the subscribed one is ignored.
void HumanController::OnDestroyHoldWeapon(engine::GameObject* goWeapon) {
  if (goWeapon && heldSubscribed_.identity() != goWeapon->ref().identity()) return;
  DropWeapon();
}

// Has two independent halves: the held item, then the worn jetpack. The jetpack is shut down even
// when the hand is empty.
void HumanController::DropWeapon() {
  if (isHoldWeapon) {
    // Must run while holdingWeapon is still set, because it reaches the item through that
    // reference to deactivate it.
    StopAimTarget();
    if (engine::GameObject* held = holdingWeapon.get())
      if (auto* general = held->getComponent<IGeneralObject>()) {
        general->HumanDrop();
        general->StopHoldActive();
      }
    // If the item is already gone, its own calls above are skipped, yet the references, joints,
    // poses and flags are still cleared from here on.
    holdingWeapon = {};
    // Otherwise the dropped item's later destruction would still call back into this human.
    if (engine::GameObject* subscribed = heldSubscribed_.get())
      if (auto* item = subscribed->getComponent<BaseObjectController>())
        item->onDestroyThis.unsubscribe(heldSubscription_);
    heldSubscribed_ = {};
    heldSubscription_ = {};
    for (const auto& joint : jointConnectWeapons) RemoveJoint(joint.get());
    // Runs for one-handed items too, so the grip that was used need not be remembered.
    for (const ArmPose& pose : kTwoHandPoses)
      if (BaseBodyPartController* part = Part(pose.key)) part->ResetToDefaultAngularMotion();
    jointConnectWeapons.clear();
    // Falls before StopAutoAttack, since ResetHandAnim leaves the arms alone while this flag is
    // set.
    isHoldWeapon = false;
    SetStatusAllParts(ActionObjectType::Active, false);
    StopAutoAttack();
  }
  if (IWornJetpack* jetpack = FirstWorn<IWornJetpack>()) {
    jetpack->Deactive();
    isUsingJetpack = false;
    StartUpdateConstanceForce();
    SetStatusAllParts(ActionObjectType::Active, false);
  }
}

void HumanController::CheckActiveParachute() {
  IWornParachute* parachute = FirstWorn<IWornParachute>();
  if (!parachute) return;
  if (IsOnGround()) {
    parachute->Deactive();
    return;
  }
  if (scene().time().time() - lastTimeChangeState > kParachuteDelay && !isPlayerHolding) parachute->Active();
}

// Toggles the first body part found among the children and returns the state read back from it,
// not the one asked for.
bool HumanController::DirectActive() {
  if (isDied) return false;
  auto* part = gameObject().getComponentInChildren<BaseBodyPartController>();
  if (!part) return false;
  if (part->GetStateAction(ActionObjectType::Active)) part->Deactive();
  else part->Active();
  return part->GetStateAction(ActionObjectType::Active);
}

// Activates the item in any case, but adds an aim joint only to items aimed by hand. Call
// StopAimTarget before starting again, as it removes just the joint that targetJointAim names.
void HumanController::StartAimTarget() {
  engine::GameObject* held = holdingWeapon.get();
  if (isDied || !held) return;
  if (auto* action = held->getComponent<IBaseActionObject>()) {
    action->Active();
    action->HoldActive();
  }
  if (IsAimedByHand(held))
    targetJointAim = engine::Ref<engine::ConfigurableJoint>(held->addComponent<engine::ConfigurableJoint>());
}

// Aims by moving the joint's anchor along the item's long axis, Y for vertical items and X for the
// rest. Does nothing until StartAimTarget has made the joint.
void HumanController::AimTarget(const Vec3& posTarget) {
  engine::GameObject* held = holdingWeapon.get();
  engine::ConfigurableJoint* aim = targetJointAim.get();
  if (isDied || !held || !IsAimedByHand(held) || !aim) return;
  const auto* lower = dictRigibodyParts.find({BodyType::LowerBody, true});
  if (!lower || !lower->get()) return;
  const float d = glm::length(engine::Vec2(posTarget) - engine::Vec2(lower->get()->transform().position()));
  // A target 5 away puts the anchor at 4.8. One nearer than 0.2 still gives a positive reach: 0.05
  // away gives 0.15.
  const float reach = std::fabs(d - kAimShort);
  const bool vertical = held->getComponent<IGeneralObject>()->IsVerticleObject();
  aim->setAnchor(vertical ? Vec3(0.0f, reach, 0.0f) : Vec3(reach, 0.0f, 0.0f));
}

// Works without an aim joint as well, which DropWeapon needs because it calls this for each drop.
void HumanController::StopAimTarget() {
  RemoveJoint(targetJointAim.get());
  targetJointAim = {};
  if (engine::GameObject* held = holdingWeapon.get())
    if (auto* action = held->getComponent<IBaseActionObject>()) {
      action->Deactive();
      action->StopHoldActive();
    }
}

}  // namespace VelmoFramework
