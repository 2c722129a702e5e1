#pragma once
// The roots of the jointed humans other than HumanController itself. MetalMan and SnowMan add
// nothing: they differ through their rows and their parts. The zombie hunts from its first
// frame, walks with both arms held out and its thighs swung by joint poses instead of leg
// torques, never punches, and may bite a meat part that touches its mouth.
#include "engine/physics/contact.hpp"
#include "humans/HumanController.hpp"

namespace engine {
class Collider;
}

namespace VelmoFramework {

class MetalMan : public HumanController {
 public:
  static void reflect(engine::Reflector<MetalMan>& r) { r.base<HumanController>(); }
};

class SnowMan : public HumanController {
 public:
  static void reflect(engine::Reflector<SnowMan>& r) { r.base<HumanController>(); }
};

class ZombieManController : public HumanController, public engine::ContactListener {
 public:
  static void reflect(engine::Reflector<ZombieManController>& r) { r.base<HumanController>(); }

  // The head's lean force of a zombie, in place of the head mass x 10.
  static constexpr float kZombieHeadForce = 60.0f;
  // Each arm is held out at this angle while walking.
  static constexpr float kArmPose = 90.0f;
  // The left thigh's and the right thigh's swing per unit of the step's value.
  static constexpr float kLeftThighSwing = 50.0f;
  static constexpr float kRightThighSwing = -30.0f;
  // A bite: damage and the chance out of 100 (draws 0 to 14 bite).
  static constexpr float kBiteDamage = 15.0f;
  static constexpr int kBiteBelow = 15;

  engine::Ref<engine::Collider> colliderMouth;

  void BuildBody() override;
  void OnFirstFrame() override;
  void AnimWalkTween() override;
  // One update of the step's thigh swing, v running from 0 to 1 or back.
  void ZombieSwing(float v);
  void OnChangeLegWalk() override { HumanController::OnChangeLegWalk(); }
  void AnimHandAttackTween() override { tweenAttack.kill(); }
  // Contacts that begin on the root's own body: when the first contact point lies on the mouth
  // and the other object is a meat body part with effects, a draw of 0 to 99 (logged at debug
  // level) below 15 deals 15 at that point through the other object's IDamage. The root's body
  // has no collider, so in a template with the mouth under the head only the head part bites.
  void OnContactBegin(const engine::Collision& collision);

  void onCollisionEnter(const engine::Collision& c) final { OnContactBegin(c); }
};

}  // namespace VelmoFramework
