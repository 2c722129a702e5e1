// The walk cycle, steering by the stick, turning round and ending every motion. A human has no
// rig: each walk step rewrites the legs' and arms' constant forces for a stance and then a swing,
// on game time, and re-runs itself through its virtual slot with the other leg.
#include <cmath>
#include <functional>
#include <utility>

#include "engine/core/scene.hpp"
#include "engine/physics/constant_force.hpp"
#include "framework/UltilsFuntion.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "humans/WornItemSeams.hpp"

namespace VelmoFramework {

namespace {

using engine::Vec3;

// The walk's own gravity: the leg torques do not follow the world's.
constexpr float kWalkGravity = 9.81f;
// Shares of the leg factor: thigh torque, shin torque, the swinging thigh's lift.
constexpr float kThighShare = 2.7f;
constexpr float kShinShare = 0.12f;
constexpr float kLiftShare = 0.1f;
// At or below this stick length the human stops.
constexpr float kStickDeadZone = 0.2f;
constexpr float kDegreesPerRadian = 57.29578f;

// All three vectors of a constant force; nothing when it is gone.
void SetForces(engine::ConstantForce* f, const Vec3& torque, const Vec3& relative = Vec3(0.0f),
               const Vec3& force = Vec3(0.0f)) {
  // Arguments left out are written as zero, not kept. WalkSwing relies on this: its torque-only
  // calls also clear the lift and the foot-side forces the stance left on the legs.
  if (!f) return;
  f->setTorque(torque);
  f->setRelativeForce(relative);
  f->setForce(force);
}

}  // namespace

// Scales with the leg's mass and the human's X scale. A leg of mass 10 at scale 1 and
// scaleForceWalk 1 gets 10 * 9.81 * 2.7 = 264.87 for the thigh and 11.772 for the shin.
float HumanController::LegFactor(bool side, float k) const {
  return GetTotalMassLeg(side) * transform().localScale().x * kWalkGravity * k * scaleForceWalk;
}

void HumanController::SetStatusAllParts(ActionObjectType action, bool isActive) {
  for (const auto& ref : baseBodyParts)
    if (BaseBodyPartController* p = ref.get()) p->SetStatusAction(action, isActive);
}

// Calling it again while walking changes nothing, so a held stick does not restart the step.
void HumanController::RunAnimWalk() {
  if (isDied || isWalking || isConnectedChair) return;
  CleanAnim();
  if (isUsingJetpack) {
    if (IJetpackFlight* jetpack = FirstWorn<IJetpackFlight>()) jetpack->SetFlyingForward(true);
  } else {
    AnimWalkTween();
  }
  // Set after CleanAnim, which clears both this flag and the Walk status.
  isWalking = true;
  SetStatusAllParts(ActionObjectType::Walk, true);
}

// Runs one step: stance forces now, then a delayed swing whose completion calls this again.
// Killing both tweens first keeps a single cycle alive.
void HumanController::AnimWalkTween() {
  if (isConnectedChair) return;
  tweenBalance.kill();
  tweenWalkAnimation.kill();
  currentHeadForce = defHeadForce;

  // Stance: the swinging thigh is thrown forward and lifted along itself, the standing one
  // pushes back; only the standing foot is pulled down.
  const float s = isWalkLegRight ? 1.0f : -1.0f;
  // With isWalkLegRight set, the left leg swings: its thigh gets the lift and a positive torque
  // factor, while the right thigh gets a negative one and the right foot is pulled down. Otherwise
  // the sides trade places.
  const float liftLeft = isWalkLegRight ? LegFactor(false, kLiftShare) : 0.0f;
  const float liftRight = isWalkLegRight ? 0.0f : LegFactor(true, kLiftShare);
  SetForces(Force(parts::UpperLegLeft), dirAnim * (s * LegFactor(false, kThighShare)), Vec3(0.0f, liftLeft, 0.0f));
  SetForces(Force(parts::LowerLegLeft), dirAnim * (-s * LegFactor(false, kShinShare)));
  SetForces(Force(parts::UpperLegRight), dirAnim * (-s * LegFactor(true, kThighShare)), Vec3(0.0f, liftRight, 0.0f));
  SetForces(Force(parts::LowerLegRight), dirAnim * (s * LegFactor(true, kShinShare)));
  const float pull = IsOnGround() ? dictTargetForceParts.get(BodyType::Foot) : 0.0f;
  SetForces(Force(parts::FootLeft), Vec3(0.0f), Vec3(0.0f), Vec3(0.0f, isWalkLegRight ? 0.0f : pull, 0.0f));
  SetForces(Force(parts::FootRight), Vec3(0.0f), Vec3(0.0f), Vec3(0.0f, isWalkLegRight ? pull : 0.0f, 0.0f));

  engine::Tweens& tweens = scene().tweens();
  // The tweened value is ignored; the tween serves as a timer that holds the yaw on each tick of
  // the stance.
  tweenBalance = tweens
                     .value(0.0f, 1.0f, delayTimeTweenWalk,
                            [this](float) {
                              if (!isAttacking) transform().setLocalEulerAngles(Vec3(0.0f, SideYaw(isRightSide), 0.0f));
                            })
                     .clock(engine::TweenClock::Game)
                     .owner(this);
  StartStepSwing(1.0f, -1.0f, [this](float v) { WalkSwing(v); });

  // A limp human in the air does not lean.
  if (isLostControll && !IsOnGround())
    if (engine::ConstantForce* head = Force(parts::Head)) head->setRelativeForce(Vec3(0.0f));
}

// The delay equals the balance tween's duration, so the swing starts as the stance ends.
void HumanController::StartStepSwing(float from, float to, std::function<void(float)> swing) {
  tweenWalkAnimation = scene()
                           .tweens()
                           .value(from, to, tweenWalkAnimTime, std::move(swing))
                           .delay(delayTimeTweenWalk)
                           .ease(engine::Ease::Linear)
                           .clock(engine::TweenClock::Game)
                           .owner(this)
                           .onComplete([this] {
                             // Switched before the next step, which reads it to choose the
                             // swinging leg.
                             isWalkLegRight = !isWalkLegRight;
                             AnimWalkTween();
                           });
}

// As v runs from 1 to -1 the torques shrink to zero and reverse: a left thigh factor of 264.87 on
// a right-leg step ends at -264.87. While canMove is false the last forces stay in place.
void HumanController::WalkSwing(float v) {
  if (!canMove) return;
  const float s = isWalkLegRight ? 1.0f : -1.0f;
  SetForces(Force(parts::UpperLegLeft), dirAnim * (s * v * LegFactor(false, kThighShare)));
  SetForces(Force(parts::LowerLegLeft), dirAnim * (s * v * LegFactor(false, kShinShare)));
  SetForces(Force(parts::UpperLegRight), dirAnim * (-s * v * LegFactor(true, kThighShare)));
  SetForces(Force(parts::LowerLegRight), dirAnim * (-s * v * LegFactor(true, kShinShare)));
  // During an attack the arm torques belong to the punch, so the swing leaves them alone.
  if (!isAttacking) {
    SetForces(Force(parts::ArmRight), dirAnim * (s * v * GetTotalMassHand(true)));
    SetForces(Force(parts::ArmLeft), dirAnim * (-s * v * GetTotalMassHand(false)));
  }
  OnChangeLegWalk();
}

void HumanController::OnChangeLegWalk() {
  if (isLostControll)
    if (engine::ConstantForce* head = Force(parts::Head)) head->setRelativeForce(Vec3(0.0f));
}

// Ends the cycle and the status but leaves the last forces on the limbs; CleanAnim is the full
// reset.
void HumanController::StopAnimWalk() {
  tweenBalance.kill();
  tweenWalkAnimation.kill();
  isWalking = false;
  SetStatusAllParts(ActionObjectType::Walk, false);
}

// Brings the human to a neutral state before another motion starts. A dead human gets only the
// first half: tweens and statuses stop, and no standing force is restored.
void HumanController::CleanAnim() {
  isWalking = false;
  isCrawling = false;
  canMove = true;
  tweenBalance.kill();
  tweenWalkAnimation.kill();
  currentHeadForce = 0.0f;
  if (isUsingJetpack)
    if (IJetpackFlight* jetpack = FirstWorn<IJetpackFlight>()) jetpack->SetFlyingForward(false);
  for (ActionObjectType action : {ActionObjectType::Walk, ActionObjectType::Sit, ActionObjectType::Crawl})
    SetStatusAllParts(action, false);
  if (isDied) return;

  // Standing strength follows health: 50 of 200 gives a quarter of the default forces. A maximum
  // of zero counts as no health instead of dividing by it.
  const float h = maxHealth > 0.0f ? currentHealth / maxHealth : 0.0f;
  if (engine::ConstantForce* head = Force(parts::Head))
    head->setForce(Vec3(0.0f, dictDefaultForceParts.get(BodyType::Head) * engine::clamp01(h), 0.0f));
  dictTargetForceParts[BodyType::Foot] = engine::lerp(0.0f, dictDefaultForceParts.get(BodyType::Foot), h);
  if (IsOnGround()) {
    dictTargetForceParts[BodyType::Head] = engine::lerp(0.0f, dictDefaultForceParts.get(BodyType::Head), h);
  } else {
    dictTargetForceParts[BodyType::Foot] = 0.0f;
    dictTargetForceParts[BodyType::Head] = 0.0f;
  }
  // Comes after the foot target is settled above, so feet in the air get no pull. With a running
  // jetpack their forces are not rewritten.
  if (!isUsingJetpack)
    for (const BodyPartKey& foot : {parts::FootLeft, parts::FootRight})
      SetForces(Force(foot), Vec3(0.0f), Vec3(0.0f), Vec3(0.0f, dictTargetForceParts.get(BodyType::Foot), 0.0f));

  // The thighs also give up any pose they were driven to.
  for (const BodyPartKey& key : {parts::UpperLegLeft, parts::LowerLegLeft, parts::UpperLegRight, parts::LowerLegRight,
                                 parts::ArmRight, parts::ArmLeft}) {
    engine::ConstantForce* f = Force(key);
    if (!f) continue;
    ResetConstanceForce(f);
    if (key.bodyType == BodyType::UpperLeg)
      if (BaseBodyPartController* thigh = Part(key)) thigh->ResetToDefaultAngularMotion();
  }
}

// Turns the human to the stick's side and starts the walk if it is not already going. A length of
// exactly 0.2 still counts as a stop.
void HumanController::OnJoystickHold(const engine::Vec2& direction, float magnitude) {
  if (isDied) return;
  if (magnitude <= kStickDeadZone) {
    CleanAnim();
    return;
  }
  // Reduces the stick to a side: 0.3 gives 1 and -0.3 gives -1. Zero or a value outside -1 to 1
  // gives 0, which the test below treats as left.
  const float t = direction.x > 0.0f && direction.x <= 1.0f    ? 1.0f
                  : direction.x < 0.0f && direction.x >= -1.0f ? -1.0f
                                                               : 0.0f;
  if ((t == 1.0f) == isRightSide) {
    transform().setLocalEulerAngles(Vec3(0.0f, std::atan2(t, 0.0f) * kDegreesPerRadian - 180.0f, 0.0f));
    CalculateDirection();
  } else {
    FlipAllPart(t == 1.0f);
  }
  // The first part's status stands for the whole body, since SetStatusAllParts writes the same
  // value to each part.
  if (auto* first = gameObject().getComponentInChildren<BaseBodyPartController>())
    if (first->GetStateAction(ActionObjectType::Walk)) return;
  TurnTowardSide();
  RunAnimWalk();
}

// The limbs' forces are reset first because they were set for the old direction; a running walk
// writes new ones on its next tick.
void HumanController::FlipAllPart(bool isRight) {
  for (const BodyPartKey& key :
       {parts::UpperLegRight, parts::LowerLegRight, parts::FootRight, parts::LowerLegLeft, parts::UpperLegLeft,
        parts::FootLeft, parts::ArmRight, parts::HandRight, parts::ArmLeft, parts::HandLeft})
    ResetConstanceForce(Force(key));
  isRightSide = isRight;
  const Vec3 e = transform().localEulerAngles();
  const float w = UltilsFuntion::WrapAngle(e.y);
  // Turns by half a circle only when the sign calls for it: going right, a wrapped yaw of -90
  // becomes -270, the same as 90, while 90 stays.
  if ((w < 0.0f) == isRight) transform().setLocalEulerAngles(Vec3(e.x, w - 180.0f, e.z));
  CalculateDirection();
  for (const auto& ref : baseBodyParts)
    if (BaseBodyPartController* p = ref.get()) p->FlipHingeJointLimit(isRight);
  if (engine::GameObject* held = holdingWeapon.get())
    if (held->getComponent<IHomingArrow>())
      if (auto* action = held->getComponent<IBaseActionObject>()) action->Flip();
}

}  // namespace VelmoFramework
