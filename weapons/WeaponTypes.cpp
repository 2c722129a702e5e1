#include "weapons/WeaponTypes.hpp"

#include "engine/assets/templates.hpp"
#include "weapons/AquilaController.hpp"
#include "weapons/ArrowController.hpp"
#include "weapons/BaseExplosiveObject.hpp"
#include "weapons/BaseTurretController.hpp"
#include "weapons/ExcaliburController.hpp"
#include "weapons/Needle.hpp"
#include "weapons/SwordController.hpp"
#include "weapons/WukongStaffController.hpp"
#include "weapons/YonduArrowController.hpp"

namespace VelmoFramework {

namespace {

void RegisterComponents() {
  engine::TypeRegistry::add<AquilaController>("AquilaController");
  engine::TypeRegistry::add<WukongStaffController>("WukongStaffController");
  engine::TypeRegistry::add<YonduArrowController>("YonduArrowController");
  // What the black hole meets of the bombs and turrets.
  engine::TypeRegistry::add<BaseExplosiveObject>("BaseExplosiveObject");
  engine::TypeRegistry::add<NavalTurretController>("NavalTurretController");
  engine::TypeRegistry::add<GatlingTurretController>("GatlingTurretController");
  engine::TypeRegistry::add<CeilingTurretController>("CeilingTurretController");
  // The blade family.
  engine::TypeRegistry::add<SwordController>("SwordController");
  engine::TypeRegistry::add<ExcaliburController>("ExcaliburController");
  engine::TypeRegistry::add<TitanEnergonSword>("TitanEnergonSword");
  engine::TypeRegistry::add<Needle>("Needle");
  engine::TypeRegistry::add<LaunchedBlade>("LaunchedBlade");
  engine::TypeRegistry::add<ArrowController>("ArrowController");
  engine::TypeRegistry::add<BulletCandyGun>("BulletCandyGun");
}

}  // namespace

void RegisterWeaponTypes() { engine::TypeRegistrations::add(&RegisterComponents); }

}  // namespace VelmoFramework
