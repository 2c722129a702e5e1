#pragma once
// The jetpack, worn on the middle body. So far only what its wearer asks of it: putting it
// on, starting and stopping it with the wearer's pick-up and drop, its attack status, and the
// flag that turns its push toward the wearer's facing. The flight itself (the hover, the push
// and the engine effect) comes with the jetpack's own work.
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "humans/HeldItemSeams.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

class JetpackController : public BaseObjectController, public IAccessoryObject, public IWornJetpack {
 public:
  static void reflect(engine::Reflector<JetpackController>& r) { r.base<BaseObjectController>(); }

  // Worn at no offset, then set to this local scale and position on the body part.
  static constexpr float kWornScale = 0.95f;
  static constexpr engine::Vec3 kWornPosition{-0.025f, 0.0f, 0.0f};

  bool IsAppliedToBodyPart() override { return bool(bodyPart); }
  BodyType TargetBodyPartApply() override { return BodyType::MiddleBody; }
  // Worn only when the part's human takes it (HumanController::ApplyAccessories).
  void ApplyAccessoryToHuman(engine::GameObject* accessory, engine::GameObject* part) override;
  // Worn and not flying: flies (isFlying). Worn and flying: stops.
  void Active() override;
  void Deactive() override;
  void HoldActive() override {}
  void StopHoldActive() override {}
  // Only the AutoAttack status.
  void AutoAttack(bool isActive) override { SetStateAction(ActionObjectType::AutoAttack, isActive); }
  bool IsFlyingForward() const override { return isFlyingForward; }
  void SetFlyingForward(bool flying) override { isFlyingForward = flying; }

  engine::Ref<engine::GameObject> bodyPart;
  engine::Ref<engine::GameObject> human;
  bool isFlying = false;
  bool isFlyingForward = false;
};

}  // namespace VelmoFramework
