#pragma once
// The needle: a blade that also sews. A pricked living body is tied to the needle's eye by a
// rope joint no longer than their distance in the arena plane, drawn by a rope visual that the
// arena registers as a rope; after each thread the needle rests for a second of game time.
#include <vector>

#include "weapons/SwordController.hpp"

namespace VelmoFramework {

class Needle : public SwordController {
 public:
  static void reflect(engine::Reflector<Needle>& r) { r.base<SwordController>(); }

  // Closer than this to the target body's position, nothing is sewn.
  static constexpr float kMinSewDistance = 0.1f;
  // Game seconds between two threads.
  static constexpr float kRearmSeconds = 1.0f;

  std::vector<engine::Ref<engine::ConfigurableJoint>> connectedJoint;
  engine::Ref<engine::GameObject> pointHandHold;  // the eye, found at creation
  bool isCanMakeNewRope = true;

  void InitObject() override;
  void OnDespawn() override;
  void HumanPickup(int layerHuman, HumanController* humanScript) override;
  void SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) override;
  void OnContactBegin(const engine::Collision& collision) override;

  void MakeConnection2Object(engine::RigidBody* target);

 private:
  engine::Routine Rearm();
};

}  // namespace VelmoFramework
