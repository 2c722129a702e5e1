#pragma once
// Pull: from its spawn until it is taken back, pulls the bodies in range towards itself
// once a frame, at most three jointed parts of each human per step.
#include "sandbox/BasePowerItemController.hpp"

namespace VelmoFramework {

class PullItemController : public BasePowerItemController {
 public:
  static void reflect(engine::Reflector<PullItemController>& r);
  // Jointed body parts of one human pulled per step.
  static constexpr int kMaxPartsPerHuman = 3;

  float forceAttract = 0.0f;  // para2
  engine::TweenHandle tweenAttract;

  void StartAttrack();
  void StopAttrack();
  // One pull step: queried within radiusEffect x |scale x|, the force falling from
  // forceAttract at the centre to forceAttract / 1.5 at the unscaled radiusEffect.
  void AttractStep();

 protected:
  // radiusEffect is twice the row's.
  void InitObject() override;
  void OnSpawn() override { StartAttrack(); }
  void OnDespawn() override { StopAttrack(); }
};

}  // namespace VelmoFramework
