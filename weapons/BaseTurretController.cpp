/*
 * Lists each turret's pin joint as a reflected field and carries out the removal that the three
 * DestroyPin overrides all end in.
 */
#include "weapons/BaseTurretController.hpp"

#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/joint.hpp"

namespace VelmoFramework {

void BaseTurretController::reflect(engine::Reflector<BaseTurretController>&) {}

void NavalTurretController::reflect(engine::Reflector<NavalTurretController>& r) {
  r.base<BaseTurretController>().field("jointPinToGround", &NavalTurretController::jointPinToGround);
}

void GatlingTurretController::reflect(engine::Reflector<GatlingTurretController>& r) {
  r.base<BaseTurretController>().field("jointPinToGround", &GatlingTurretController::jointPinToGround);
}

void CeilingTurretController::reflect(engine::Reflector<CeilingTurretController>& r) {
  r.base<BaseTurretController>().field("jointPinToWall", &CeilingTurretController::jointPinToWall);
}

// Works on the caller's own reference, so the turret's field is empty afterwards; a turret without
// a pin, or a second call, destroys nothing.
void BaseTurretController::DestroyJoint(engine::Ref<engine::Joint>& pin) {
  if (engine::Joint* joint = pin.get()) scene().destroy(joint);
  pin = {};
}

}  // namespace VelmoFramework
