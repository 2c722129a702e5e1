#include "weapons/WeaponTypes.hpp"

#include "engine/assets/templates.hpp"
#include "weapons/AquilaController.hpp"
#include "weapons/WukongStaffController.hpp"
#include "weapons/YonduArrowController.hpp"

namespace VelmoFramework {

namespace {

void RegisterComponents() {
  engine::TypeRegistry::add<AquilaController>("AquilaController");
  engine::TypeRegistry::add<WukongStaffController>("WukongStaffController");
  engine::TypeRegistry::add<YonduArrowController>("YonduArrowController");
}

}  // namespace

void RegisterWeaponTypes() { engine::TypeRegistrations::add(&RegisterComponents); }

}  // namespace VelmoFramework
