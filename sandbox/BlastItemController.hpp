#pragma once
// Blast and Lightning: one blast each time the power is spawned. Nothing here returns the
// object to its pool: the template's AutoDeSpawn does.
#include "sandbox/BasePowerItemController.hpp"

namespace VelmoFramework {

class BlastItemController : public BasePowerItemController {
 public:
  static void reflect(engine::Reflector<BlastItemController>& r);

  float maxForceExplosion = 0.0f;  // para2
  float upwardForce = 0.0f;        // para3

  // Radius, strength and upward modifier scaled by |local scale x|.
  void Explosion();

 protected:
  void InitObject() override;
  void OnSpawn() override { Explosion(); }
  // Lightning also sets what it hits alight.
  virtual bool WithFire() const { return false; }
};

class LightningItemController : public BlastItemController {
 public:
  static void reflect(engine::Reflector<LightningItemController>& r);

 protected:
  bool WithFire() const override { return true; }
};

}  // namespace VelmoFramework
