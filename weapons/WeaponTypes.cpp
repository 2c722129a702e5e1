/*
 * Makes the weapon components available by name, so that a template can ask for one by string. The
 * work has two stages: RegisterWeaponTypes only hands over a function, and the type registry is
 * filled when the queued registrations are run. It must therefore be called before that run, as
 * the test fixtures do with runAll.
 */
#include "weapons/WeaponTypes.hpp"

#include "engine/assets/templates.hpp"
#include "weapons/AquilaController.hpp"
#include "weapons/ArrowController.hpp"
#include "weapons/BaseBulletController.hpp"
#include "weapons/BaseBulletExplosionController.hpp"
#include "weapons/BaseExplosiveObject.hpp"
#include "weapons/BaseTurretController.hpp"
#include "weapons/BulletSubclasses.hpp"
#include "weapons/ExcaliburController.hpp"
#include "weapons/HwachaArrowController.hpp"
#include "weapons/Needle.hpp"
#include "weapons/RubberBulletController.hpp"
#include "weapons/ShellsCasingController.hpp"
#include "weapons/SwordController.hpp"
#include "weapons/WukongStaffController.hpp"
#include "weapons/YonduArrowController.hpp"

namespace VelmoFramework {

namespace {

// Each string is the key a template uses, so renaming a class here without keeping its string
// breaks the templates that name it.
void RegisterComponents() {
  engine::TypeRegistry::add<AquilaController>("AquilaController");
  engine::TypeRegistry::add<WukongStaffController>("WukongStaffController");
  engine::TypeRegistry::add<YonduArrowController>("YonduArrowController");
  // What the black hole meets of the bombs and turrets.
  engine::TypeRegistry::add<BaseExplosiveObject>("BaseExplosiveObject");
  // Each concrete turret has its own entry, as a name stands for exactly one type.
  engine::TypeRegistry::add<NavalTurretController>("NavalTurretController");
  engine::TypeRegistry::add<GatlingTurretController>("GatlingTurretController");
  engine::TypeRegistry::add<CeilingTurretController>("CeilingTurretController");
  // The projectiles.
  engine::TypeRegistry::add<BaseBulletController>("BaseBulletController");
  engine::TypeRegistry::add<BulletResizeObject>("BulletResizeObject");
  engine::TypeRegistry::add<BulletAcidController>("BulletAcidController");
  engine::TypeRegistry::add<BulletSineBlaster>("BulletSineBlaster");
  // The bouncing projectile and the spent casings.
  engine::TypeRegistry::add<RubberBulletController>("RubberBulletController");
  // Needs its entry even though its reflect adds no fields: registration is what ties the name to
  // the type.
  engine::TypeRegistry::add<ShellsCasingController>("ShellsCasingController");
  // The exploding projectiles.
  engine::TypeRegistry::add<BaseBulletExplosionController>("BaseBulletExplosionController");
  engine::TypeRegistry::add<BulletRocketLauncher>("BulletRocketLauncher");
  engine::TypeRegistry::add<BulletNaval>("BulletNaval");
  engine::TypeRegistry::add<BulletTitanLaser>("BulletTitanLaser");
  // The blade family.
  engine::TypeRegistry::add<SwordController>("SwordController");
  // Classes built on another weapon are listed beside it, because an entry for a base does not
  // make its subclasses known by name.
  engine::TypeRegistry::add<ExcaliburController>("ExcaliburController");
  engine::TypeRegistry::add<TitanEnergonSword>("TitanEnergonSword");
  engine::TypeRegistry::add<Needle>("Needle");
  engine::TypeRegistry::add<LaunchedBlade>("LaunchedBlade");
  engine::TypeRegistry::add<ArrowController>("ArrowController");
  engine::TypeRegistry::add<BulletCandyGun>("BulletCandyGun");
  engine::TypeRegistry::add<HwachaArrowController>("HwachaArrowController");
}

}  // namespace

// Passes the address only, so no weapon type is registered yet when this returns.
// RegisterComponents is local to this source file and is reached through this pointer alone.
void RegisterWeaponTypes() { engine::TypeRegistrations::add(&RegisterComponents); }

}  // namespace VelmoFramework
