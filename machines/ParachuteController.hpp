#pragma once
// The parachute, worn on the upper body. So far only what its wearer asks of it: putting it
// on, and opening and closing as the wearer leaves and meets the ground. The canopy's scale
// tweens and its lift come with the parachute's own work.
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "humans/HeldItemSeams.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

class ParachuteController : public BaseObjectController, public IAccessoryObject, public IWornParachute {
 public:
  static void reflect(engine::Reflector<ParachuteController>& r) { r.base<BaseObjectController>(); }

  // Worn at no offset, then set to this local scale and position on the body part.
  static constexpr float kWornScale = 0.95f;
  static constexpr engine::Vec3 kWornPosition{0.05f, -0.5f, -1.0f};

  bool IsAppliedToBodyPart() override { return bool(bodyPart); }
  BodyType TargetBodyPartApply() override { return BodyType::UpperBody; }
  // Worn only when the part's human takes it (HumanController::ApplyAccessories).
  void ApplyAccessoryToHuman(engine::GameObject* accessory, engine::GameObject* part) override;
  // Worn: opens. Worn with a living wearer: closes.
  void Active() override;
  void Deactive() override;
  void HoldActive() override {}
  void StopHoldActive() override {}

  engine::Ref<engine::GameObject> bodyPart;
  engine::Ref<engine::GameObject> human;
  bool isOpen = false;
};

}  // namespace VelmoFramework
