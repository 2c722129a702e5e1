#pragma once
// The syringes: one class for all four, its kind by objectID. The needle is a collider tagged
// "Blade"; each new contact of it with a pierceable body part injects the kind's liquid at the
// contact point, and the syringe is never used up. Active throws it at the nearest human.
//
// A syringe could stay stuck in a body through a 2D slider joint per pierced object and slow
// down through a 2D friction joint; nothing creates either here, but both are released on
// every reset so that a later sticking rule finds the bookkeeping working.
#include <utility>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/physics/contact.hpp"
#include "sandbox/BaseObjectController.hpp"

namespace engine {
class FrictionJoint2D;
class SliderJoint2D;
}  // namespace engine

namespace VelmoFramework {

class BaseSyringe : public BaseObjectController, public engine::ContactListener {
 public:
  static void reflect(engine::Reflector<BaseSyringe>& r);

  // How far Active looks for a human, and the speed it throws the syringe at.
  static constexpr float kRadiusAutoFly = 5.0f;
  static constexpr float kThrowSpeed = 15.0f;

  int maxObjectPirce = 1;
  // The slide range of a slider joint at scale 1.
  float minLimitSlider = 0.0f;
  float maxLimitSlider = 0.0f;
  std::vector<std::pair<engine::Ref<engine::GameObject>, engine::Ref<engine::SliderJoint2D>>> dictSliderJoints;
  engine::Ref<engine::FrictionJoint2D> frictionJoint2D;

  void OnDespawn() override { ResetConnectJoint(); }
  void Active() override;
  MaterialType GetMaterialObject() override { return MaterialType::Metal; }
  void FlipVerticle() override;
  bool IsVerticleObject() override { return true; }
  void Resize(float scale) override;
  bool IsHumanCanHold() override { return dictSliderJoints.empty() && !isHumanHolding; }
  void HumanPickup(int layerHuman, HumanController* humanScript) override;

  void ResetConnectJoint();
  // The injection the syringe's kind gives, at `point`, through the part's effects.
  void Inject(IEffectHuman& target, const engine::Vec3& point) const;

  void onCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace VelmoFramework
