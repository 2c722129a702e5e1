/*
 * RegisterMachineTypes adds no type itself: it hands the engine's registrations a callback, and
 * each machine component type gets its template name when that callback runs.
 */
#include "machines/MachineTypes.hpp"

#include "engine/assets/templates.hpp"
#include "machines/BaseVehicleController.hpp"
#include "machines/JetpackController.hpp"
#include "machines/ParachuteController.hpp"

namespace VelmoFramework {

namespace {

void RegisterComponents() {
  engine::TypeRegistry::add<JetpackController>("JetpackController");
  engine::TypeRegistry::add<ParachuteController>("ParachuteController");
  engine::TypeRegistry::add<BaseVehicleController>("BaseVehicleController");  // what the black hole meets
}

}  // namespace

void RegisterMachineTypes() { engine::TypeRegistrations::add(&RegisterComponents); }

}  // namespace VelmoFramework
