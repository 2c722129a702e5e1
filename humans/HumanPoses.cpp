// The human's poses and short motions: sitting, crawling, jumping, the punch and the aiming
// pose. Poses drive a part's joint toward a target rotation; motions rewrite the parts'
// constant forces, which every physics step applies.
#include "engine/core/scene.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameMgr.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"

namespace VelmoFramework {

namespace {

// The thighs' bend while seated.
constexpr float kSitThigh = 80.0f;
// The right wrist while punching, the aiming arm and wrist, and the same for a rocket.
constexpr float kPunchHand = 45.0f;
constexpr float kAimArm = 60.0f;
constexpr float kAimHand = 35.0f;
constexpr float kRocketArm = 90.0f;
constexpr float kRocketHand = 0.0f;
// Real seconds between punches, whatever the time scale.
constexpr float kPunchRepeat = 0.5f;
// A punch's arm torques per unit of arm mass, on the strong beat and on the other one.
constexpr float kPunchRightStrong = 3.0f;
constexpr float kPunchLeftStrong = -2.5f;
// Crawling: a half-cycle waits and then moves the upper body's pull over the same time.
constexpr float kCrawlWait = 0.5f;
constexpr float kCrawlMove = 0.5f;
constexpr float kCrawlUpperDown = -150.0f;
const engine::Vec3 kCrawlHead(100.0f, 200.0f, 0.0f);
const engine::Vec3 kCrawlMiddle(0.0f, 150.0f, 0.0f);
const engine::Vec3 kCrawlArm(-50.0f, 0.0f, 0.0f);
const engine::Vec3 kCrawlHand(50.0f, 0.0f, 0.0f);
// The lower body's velocity a jump gives, in place of the one it had.
const engine::Vec3 kJumpVelocity(0.0f, 90.0f, 0.0f);

void Pose(const HumanController& human, const BodyPartKey& key, float xDegrees) {
  if (BaseBodyPartController* part = human.Part(key))
    part->SetTargetRotationJoint(engine::Vec3(xDegrees, 0.0f, 0.0f), HumanController::kPoseSpring,
                                 HumanController::kPoseDamper);
}

}  // namespace

void HumanController::RunAnimSit() {
  if (isDied) return;
  CleanAnim();
  if (isUsingJetpack) return;
  SetStatusAllParts(ActionObjectType::Sit, true);
  if (IsOnGround()) {
    dictTargetForceParts[BodyType::Head] = dictDefaultForceParts.get(BodyType::Head) / kSitHeadShare;
    if (engine::ConstantForce* middle = Force(parts::MiddleBody))
      middle->setRelativeForce(engine::Vec3(0.0f, dictDefaultForceParts.get(BodyType::MiddleBody), 0.0f));
  } else {
    dictTargetForceParts[BodyType::Head] = 0.0f;
    dictTargetForceParts[BodyType::Foot] = 0.0f;
  }
  Pose(*this, parts::UpperLegRight, kSitThigh);
  Pose(*this, parts::UpperLegLeft, kSitThigh);
}

void HumanController::RunAnimCrawl() {
  if (isDied) return;
  CleanAnim();
  isCrawling = true;
  SetStatusAllParts(ActionObjectType::Crawl, true);
  AnimCrawlTween();
}

void HumanController::AnimCrawlTween() {
  if (engine::ConstantForce* head = Force(parts::Head)) head->setForce(kCrawlHead);
  if (engine::ConstantForce* upper = Force(parts::UpperBody))
    upper->setForce(engine::Vec3(0.0f, isCrawlDown ? 0.0f : kCrawlUpperDown, 0.0f));
  for (const BodyPartKey& arm : {parts::ArmRight, parts::ArmLeft})
    if (engine::ConstantForce* f = Force(arm)) {
      f->setRelativeForce(kCrawlArm);
      f->setTorque(engine::Vec3(0.0f));
    }
  for (const BodyPartKey& hand : {parts::HandRight, parts::HandLeft})
    if (engine::ConstantForce* f = Force(hand)) f->setRelativeForce(kCrawlHand);
  if (engine::ConstantForce* middle = Force(parts::MiddleBody)) middle->setForce(kCrawlMiddle);

  // Only one half-cycle runs at a time, whoever starts the next.
  tweenWalkAnimation.kill();
  const float from = isCrawlDown ? 0.0f : kCrawlUpperDown;
  const float to = isCrawlDown ? kCrawlUpperDown : 0.0f;
  tweenWalkAnimation = scene()
                           .tweens()
                           .value(from, to, kCrawlMove,
                                  [this](float v) {
                                    if (engine::ConstantForce* upper = Force(parts::UpperBody))
                                      upper->setForce(engine::Vec3(0.0f, v, 0.0f));
                                  })
                           .delay(kCrawlWait)
                           .ease(engine::Ease::Linear)
                           .clock(engine::TweenClock::Game)
                           .owner(this)
                           .onComplete([this] {
                             isCrawlDown = !isCrawlDown;
                             AnimCrawlTween();
                           });
}

void HumanController::Jump() {
  if (isDied || !IsOnGround()) return;
  for (const BodyPartKey& foot : {targetPullDown1, targetPullDown2})
    if (engine::ConstantForce* f = Force(foot)) f->setForce(engine::Vec3(0.0f));
  if (const auto* lower = dictRigibodyParts.find(parts::LowerBody))
    if (engine::RigidBody* body = lower->get()) body->setVelocity(kJumpVelocity);
}

void HumanController::AnimHandAttackTween() {
  tweenAttack.kill();
  Pose(*this, parts::HandRight, kPunchHand);
  const bool strong = isAddForceBackToHand;
  isAddForceBackToHand = !strong;
  if (engine::ConstantForce* right = Force(parts::ArmRight))
    right->setTorque(dirAnim * GetTotalMassHand(true) * (strong ? kPunchRightStrong : 1.0f));
  if (engine::ConstantForce* left = Force(parts::ArmLeft))
    left->setTorque(dirAnim * GetTotalMassHandHoldWeapon() * (strong ? kPunchLeftStrong : 1.0f));
  // Real time: the punch goes on while the game is paused.
  tweenAttack = scene()
                    .tweens()
                    .delayedCall(kPunchRepeat, [this] { AnimHandAttackTween(); })
                    .clock(engine::TweenClock::Real)
                    .owner(this);
}

void HumanController::AnimHandHoldGunAttackTween() {
  // A two-handed grip keeps the arms where the grip put them.
  if (jointConnectWeapons.size() > 1) return;
  tweenAttack.kill();
  isAddForceBackToHand = !isAddForceBackToHand;
  engine::GameObject* held = holdingWeapon.get();
  const bool rocket = held && held->getComponent<IRocket>();
  Pose(*this, parts::ArmRight, rocket ? kRocketArm : kAimArm);
  Pose(*this, parts::HandRight, rocket ? kRocketHand : kAimHand);
}

void HumanController::ResetHandAnim() {
  tweenAttack.kill();
  if (isHoldWeapon) return;
  if (engine::ConstantForce* hand = Force(parts::HandRight)) {
    Pose(*this, parts::HandRight, 0.0f);
    ResetConstanceForce(hand);
  }
  for (const BodyPartKey& key : {parts::ArmRight, parts::HandLeft, parts::ArmLeft})
    if (engine::ConstantForce* f = Force(key)) ResetConstanceForce(f);
}

float HumanController::GetTotalMassHandHoldWeapon() {
  GameMgr* root = GameMgr::instance();
  float mass = root && root->gameDataMgr ? root->gameDataMgr->GetTotalMassHand(characterType) : 0.0f;
  if (engine::GameObject* held = holdingWeapon.get())
    if (IGeneralObject* item = held->getComponent<IGeneralObject>()) mass += item->GetMassObject();
  return mass;
}

}  // namespace VelmoFramework
