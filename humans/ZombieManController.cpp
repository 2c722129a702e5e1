/*
 * Drives the zombie's walk through joint poses and its bite through contacts on the mouth
 * collider. BuildBody looks up that collider, and OnFirstFrame sets the head force that each walk
 * step copies before starting the attack. A step poses the arms, pulls the standing foot and
 * starts a swing; each swing update runs ZombieSwing, which hands over to OnChangeLegWalk.
 */
#include "humans/ZombieManController.hpp"

#include <string>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/joint.hpp"
#include "framework/TransformExtension.hpp"
#include "humans/BaseBodyPartController.hpp"

namespace VelmoFramework {

using engine::Vec3;

void ZombieManController::BuildBody() {
  HumanController::BuildBody();
  // Cleared first so that a body without a mouth holds no old collider; OnContactBegin then
  // ignores every contact.
  colliderMouth = nullptr;
  if (engine::Transform* mouth = TransformExtension::FindTransformRecursive(transform(), "colliderMouth"))
    colliderMouth = mouth->gameObject().getComponent<engine::Collider>();
}

void ZombieManController::OnFirstFrame() {
  HumanController::OnFirstFrame();
  // Follows the base step so that this value is the one that stays.
  defHeadForce = kZombieHeadForce;
  AutoAttack(true);
}

void ZombieManController::AnimWalkTween() {
  if (isConnectedChair) return;
  // Ends the previous step's tweens so that two swings do not drive the same joints.
  tweenWalkAnimation.kill();
  tweenBalance.kill();
  currentHeadForce = defHeadForce;
  if (!isAttacking) transform().setLocalEulerAngles(Vec3(0.0f, SideYaw(isRightSide), 0.0f));
  for (const BodyPartKey& arm : {parts::ArmRight, parts::ArmLeft})
    if (BaseBodyPartController* part = Part(arm))
      part->SetTargetRotationJoint(Vec3(kArmPose, 0.0f, 0.0f), kPoseSpring, kPoseDamper);

  // Only the standing foot is pulled down, and only on the ground.
  const float pull = IsOnGround() ? dictTargetForceParts.get(BodyType::Foot) : 0.0f;
  // With isWalkLegRight set, the right foot gets the pull and the left gets zero; in the air both
  // get zero, which also clears the last step's force.
  if (engine::ConstantForce* left = Force(parts::FootLeft))
    left->setForce(Vec3(0.0f, isWalkLegRight ? 0.0f : pull, 0.0f));
  if (engine::ConstantForce* right = Force(parts::FootRight))
    right->setForce(Vec3(0.0f, isWalkLegRight ? pull : 0.0f, 0.0f));

  // Steps alternate direction: going from 0 to 1 takes the left thigh to 50 and the right to -30,
  // and the next step brings both back to 0.
  const float from = isWalkLegRight ? 0.0f : 1.0f;
  const float to = isWalkLegRight ? 1.0f : 0.0f;
  StartStepSwing(from, to, [this](float v) { ZombieSwing(v); });

  if (isLostControll && !IsOnGround())
    if (engine::ConstantForce* head = Force(parts::Head)) head->setRelativeForce(Vec3(0.0f));
}

void ZombieManController::ZombieSwing(float v) {
  // The swing does not look at canMove: within reach of its target the zombie still swings.
  const std::pair<BodyPartKey, float> thighs[] = {{parts::UpperLegLeft, kLeftThighSwing},
                                                  {parts::UpperLegRight, kRightThighSwing}};
  for (const auto& [key, swing] : thighs) {
    // A thigh without a force component is left unposed, even if its part exists.
    if (!Force(key)) continue;
    if (BaseBodyPartController* part = Part(key)) {
      // Only the X axis is freed, the one the swing turns about, so the thigh cannot twist
      // sideways.
      part->SetAngularMotion(engine::JointMotion::Free, engine::JointMotion::Locked, engine::JointMotion::Locked);
      part->SetTargetRotationJoint(Vec3(swing * v, 0.0f, 0.0f), kPoseSpring, kPoseDamper);
    }
  }
  OnChangeLegWalk();
}

void ZombieManController::OnContactBegin(const engine::Collision& collision) {
  if (isDied || !colliderMouth.get()) return;
  // Only the first contact point is compared, so a mouth touching at a later point does not bite.
  if (collision.contactCount < 1 || collision.contact(0).thisCollider != colliderMouth.get()) return;
  engine::GameObject* other = collision.otherObject;
  if (!other || !other->getComponent<IEffectHuman>()) return;
  auto* part = other->getComponent<BaseBodyPartController>();
  if (!part || part->GetMaterialObject() != MaterialType::Meat) return;
  const int n = engine::rng().intRange(0, 100);
  engine::log::debug("ZombieManController: bite draw " + std::to_string(n));
  if (n < kBiteBelow)
    if (auto* damage = other->getComponent<IDamage>())
      damage->TakeDamage(kBiteDamage, collision.contact(0).point, SourceTakeDamage::Trigger);
}

}  // namespace VelmoFramework
