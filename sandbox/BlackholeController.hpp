#pragma once
// The black hole the black-hole bomb leaves: it grows, pulls the bodies in range towards
// itself once a frame and hurts them, swallows what touches its trigger, and after 20 s of
// game time shrinks away and leaves the pool and the registry.
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/physics/contact.hpp"

namespace VelmoFramework {

class BlackholeController : public engine::Component, public engine::ContactListener {
 public:
  static void reflect(engine::Reflector<BlackholeController>& r);

  static constexpr float kGrowSeconds = 0.3f;    // 0 -> 2 x initScale
  static constexpr float kSettleSeconds = 0.2f;  // 2 x -> 1 x initScale
  static constexpr float kLifeSeconds = 20.0f;   // game time, so a pause stops it
  static constexpr float kShrinkSeconds = 0.3f;
  // Bodies heavier than this are pulled as if a third as heavy.
  static constexpr float kHeavyMass = 100.0f;
  static constexpr float kSwallowDamage = 500000.0f;
  // The pull's damage is kPullDamage / |d|, |d| no less than kMinDamageDistance.
  static constexpr float kPullDamage = 5.0f;
  static constexpr float kMinDamageDistance = 0.01f;

  float forceAttract = 0.0f;  // the BlackholeBomb row's para2
  float radiusEffect = 0.0f;  // twice its para3
  engine::Vec3 initScale{1.0f};
  engine::TweenHandle tweenAttract;
  engine::TweenHandle tweenDelayDestroy;

  void StartAttrack();
  void StopAttrack();
  // One pull step: pins of turrets in range destroyed, every body pulled with its mass (a
  // third of it above kHeavyMass) and every IDamage hurt.
  void AttractStep();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onTriggerEnter(engine::Collider& other) override;

 private:
  void ShrinkAway();
};

}  // namespace VelmoFramework
