/*
 * Reads force and lift from the item's row and fires one blast per spawn; Lightning differs only
 * in its fire flag.
 */
#include "sandbox/BlastItemController.hpp"

#include "engine/core/reflect.hpp"

namespace VelmoFramework {

void BlastItemController::reflect(engine::Reflector<BlastItemController>& r) { r.base<BasePowerItemController>(); }

void LightningItemController::reflect(engine::Reflector<LightningItemController>& r) { r.base<BlastItemController>(); }

void BlastItemController::InitObject() {
  BasePowerItemController::InitObject();
  if (!Row()) return;
  maxForceExplosion = RowFloat(Row()->para2, "para2");
  upwardForce = RowFloat(Row()->para3, "para3");
}

void BlastItemController::Explosion() {
  // At a scale of 2 radius, force and lift double, while the damage stays as it is.
  const float s = ScaleX();
  power::Blast(*this, {damage, radiusEffect * s, maxForceExplosion * s, upwardForce * s}, WithFire());
}

}  // namespace VelmoFramework
