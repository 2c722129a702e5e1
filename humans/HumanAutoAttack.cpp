// Auto-attack and teams: the rule that sends a human at the nearest living enemy (re-targeted
// every second through the registry, approached to a stop distance, faced, and fired at with
// the held item while there is a target), its end, and the team layers and flag.
#include <cstddef>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/SpriteMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HeldItemSeams.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {

// Seconds between re-targetings (passed strictly), and the stop distances.
constexpr float kRetargetPeriod = 1.0f;
constexpr float kStopDistance = 2.0f;
constexpr float kStopDistanceFireArm = 7.0f;
// The right hand is flung at this speed when the held blade is thrown.
constexpr float kThrowHandSpeed = 10.0f;
// Shorter turn vectors have no direction: turning by one would face the camera.
constexpr float kMinTurn = 1e-4f;

// The leg parts whose forces stop the walk, in the order they are cleared.
constexpr BodyPartKey kLegsCleared[] = {parts::UpperLegLeft, parts::LowerLegLeft, parts::UpperLegRight,
                                        parts::LowerLegRight};

template <class I>
I* Held(const HumanController& h) {
  engine::GameObject* held = h.holdingWeapon.get();
  return held ? held->getComponent<I>() : nullptr;
}

// The worn accessories that still exist and take action calls, in wearing order.
template <class F>
void ForEachWornAction(const HumanController& h, F&& f) {
  for (const auto& [part, accessory] : h.dictAccessoriesBody)
    if (engine::GameObject* worn = accessory.get())
      if (IBaseActionObject* action = worn->getComponent<IBaseActionObject>()) f(*worn, *action);
}

// The nearest living thing in range outside the human's team; none without a registry.
engine::Ref<engine::GameObject> FindTarget(HumanController& h) {
  GameplayMgr* gameplay = GameplayMgr::Current();
  if (!gameplay) return {};
  engine::Transform* found =
      gameplay->FindNearestLiveObject(&h.transform(), h.currentRadiusAttack, &h.gameObject(), h.currentTeam, true);
  return found ? engine::Ref<engine::GameObject>(&found->gameObject()) : engine::Ref<engine::GameObject>();
}

// The arm motion that goes with what the human holds, chosen at each re-targeting.
void ChooseAttackMotion(HumanController& h) {
  if (!h.holdingWeapon) {
    if (!h.tweenAttack) h.AnimHandAttackTween();
    return;
  }
  IGeneralObject* general = Held<IGeneralObject>(h);
  if (!general) return;
  switch (general->GetCategoryItem()) {
    case CategoryItemType::Stabbing: {
      const ObjectID id = general->GetObjectId();
      // The punch is started again each second with an ordinary blade.
      if (id == ObjectID::Chainsaw || id == ObjectID::WukongStaff) h.AnimHandHoldGunAttackTween();
      else h.AnimHandAttackTween();
      break;
    }
    case CategoryItemType::FireArm:
      h.AnimHandHoldGunAttackTween();
      break;
    default:
      h.ResetHandAnim();
  }
}

// Close enough: the legs stop pushing and the walk's swing does nothing.
void StopLegs(HumanController& h) {
  for (const BodyPartKey& key : kLegsCleared) {
    const auto* entry = h.dictConstantForceParts.find(key);
    engine::ConstantForce* f = entry ? entry->get() : nullptr;
    if (!f) continue;
    f->setTorque(engine::Vec3(0.0f));
    f->setRelativeForce(engine::Vec3(0.0f));
    f->setForce(engine::Vec3(0.0f));
  }
}

// Turns the human toward the target: a flip when it faces away, else at once along the line
// between them in the arena's floor plane.
void FaceTarget(HumanController& h, const engine::Vec3& target) {
  const engine::Vec3 at = h.transform().position();
  if ((h.isRightSide && target.x <= at.x) || (!h.isRightSide && target.x > at.x)) {
    h.FlipAllPart(target.x > at.x);
    return;
  }
  const engine::Vec3 away(at.x - target.x, 0.0f, at.z - target.z);
  if (glm::length(away) < kMinTurn) return;
  h.transform().setRotation(engine::lookRotation(away));
}

// One run of the routine after its time has been added.
void AutoAttackStep(HumanController& h, float& cntTime, engine::Ref<engine::GameObject>& target, float stopDistance) {
  if (cntTime > kRetargetPeriod) {
    cntTime = 0.0f;
    target = FindTarget(h);
    ChooseAttackMotion(h);
  }
  IGeneralObject* general = Held<IGeneralObject>(h);
  if (engine::GameObject* t = target.get()) {
    const engine::Vec3 at = t->transform().position();
    h.canMove = !(engine::distance(h.transform().position(), at) < stopDistance);
    if (!h.canMove) StopLegs(h);
    FaceTarget(h, at);
    if (general) general->HoldActive();
    return;
  }
  h.canMove = true;
  h.transform().setLocalEulerAngles(engine::Vec3(0.0f, HumanController::SideYaw(h.isRightSide), 0.0f));
  if (general) general->StopHoldActive();
}

}  // namespace

void HumanController::AutoAttack(bool isActive) {
  if (IThrowableBlade* blade = Held<IThrowableBlade>(*this)) {
    blade->Throw(isRightSide);
    if (engine::GameObject* hand = trHandRight.get())
      if (auto* body = hand->getComponent<engine::RigidBody>())
        body->setVelocity(engine::Vec3(isRightSide ? kThrowHandSpeed : -kThrowHandSpeed, 0.0f, 0.0f));
    DropWeapon();
    return;
  }
  isAttacking = isActive;
  SetStatusAllParts(ActionObjectType::AutoAttack, isActive);
  if (!isActive) {
    canMove = true;
    StopAutoAttack();
    return;
  }
  if (isDied) return;
  if (engine::GameObject* ring = goRangeAttack.get()) {
    ring->setActive(true);
    ring->transform().setLocalScale(engine::Vec3(currentRadiusAttack));
  }
  ForEachWornAction(*this, [](engine::GameObject& worn, IBaseActionObject& action) {
    if (worn.getComponent<IWornJetpack>()) {
      action.AutoAttack(true);
      return;
    }
    action.Active();
    action.HoldActive();
  });
  if (!isUsingJetpack) RunAnimWalk();
  if (isHoldWeapon)
    if (IBaseActionObject* action = Held<IBaseActionObject>(*this)) {
      if (Held<IActiveWhileAutoAttack>(*this)) action->AutoAttack(true);
      else action->Active();
    }
  stopRoutine(corouAutoAttack);
  corouAutoAttack = startRoutine(ieAutoAttack());
}

engine::Routine HumanController::ieAutoAttack() {
  float cntTime = 0.0f;
  IGeneralObject* general = Held<IGeneralObject>(*this);
  if (general) general->HoldActive();
  engine::Ref<engine::GameObject> target = FindTarget(*this);
  const float stopDistance =
      general && general->GetCategoryItem() == CategoryItemType::FireArm ? kStopDistanceFireArm : kStopDistance;
  for (;;) {
    AutoAttackStep(*this, cntTime, target, stopDistance);
    co_await engine::wait::afterStep();
    // Inside the step's phase the delta is the step.
    cntTime += scene().time().delta();
  }
}

void HumanController::StopAutoAttack() {
  if (holdingWeapon) {
    if (IGeneralObject* general = Held<IGeneralObject>(*this)) general->StopHoldActive();
    if (IBaseActionObject* action = Held<IBaseActionObject>(*this)) {
      if (Held<IActiveWhileAutoAttack>(*this)) action->AutoAttack(false);
      else action->Deactive();
    }
  }
  stopRoutine(corouAutoAttack);
  corouAutoAttack = {};
  StopAnimWalk();
  ResetHandAnim();
  isAttacking = false;
  isWalking = false;
  currentHeadForce = 0.0f;
  ForEachWornAction(*this, [](engine::GameObject&, IBaseActionObject& action) {
    action.Deactive();
    action.StopHoldActive();
  });
}

void HumanController::ChangeTeam(TeamLivingType teamType) {
  currentTeam = teamType;
  const bool teamed = static_cast<std::size_t>(teamType) < LayermaskConfig::layerTeamHuman.size();
  if (engine::GameObject* flag = teamFlag.get()) {
    flag->setActive(teamed);
    if (teamed) {
      GameMgr* root = GameMgr::instance();
      engine::SpritePtr sprite = root && root->spriteMgr ? root->spriteMgr->GetSprite(teamType) : nullptr;
      auto* art = flag->getComponentInChildren<engine::SpriteRenderer>(true);
      if (sprite && art) art->setSprite(sprite);
      else
        engine::log::warn("ChangeTeam: no flag sprite for " + std::string(engine::enumName(teamType)), &gameObject());
    }
  }
  ApplyTeamLayer();
}

void HumanController::ApplyTeamLayer() {
  const auto team = static_cast<std::size_t>(currentTeam);
  const int layer = team < LayermaskConfig::layerTeamHuman.size() ? LayermaskConfig::layerTeamHuman[team] : initLayer;
  TransformExtension::ChangeLayerChilds(transform(), layer);
  if (engine::GameObject* held = holdingWeapon.get()) TransformExtension::ChangeLayerChilds(held->transform(), layer);
}

}  // namespace VelmoFramework
