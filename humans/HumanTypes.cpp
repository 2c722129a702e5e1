/*
 * Makes the humans' component types known to the engine by name, so that templates can refer to
 * them. RegisterHumanTypes adds no type itself: it hands RegisterComponents to the engine's
 * registrations, and the names enter the type registry when that function runs.
 */
#include "humans/HumanTypes.hpp"

#include "engine/assets/templates.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/BaseClothes.hpp"
#include "humans/BaseSyringe.hpp"
#include "humans/BloodSplashController.hpp"
#include "humans/BodyPartTomato.hpp"
#include "humans/BodyPartVariants.hpp"
#include "humans/ClothesPartController.hpp"
#include "humans/HumanController.hpp"
#include "humans/ZombieManController.hpp"

namespace VelmoFramework {

namespace {

// The strings are the lookup names and are independent of the class names. Renaming a class here
// must leave its string alone, or templates using the old name no longer find it.
void RegisterComponents() {
  engine::TypeRegistry::add<HumanController>("HumanController");
  engine::TypeRegistry::add<MetalMan>("MetalMan");
  engine::TypeRegistry::add<SnowMan>("SnowMan");
  engine::TypeRegistry::add<ZombieManController>("ZombieManController");
  engine::TypeRegistry::add<BaseBodyPartController>("BaseBodyPartController");
  engine::TypeRegistry::add<ClothesPartController>("ClothesPartController");
  engine::TypeRegistry::add<BaseClothes>("BaseClothes");
  engine::TypeRegistry::add<BodyPartTomato>("BodyPartTomato");
  engine::TypeRegistry::add<BodyPartZombie>("BodyPartZombie");
  engine::TypeRegistry::add<BodyPartPlastic>("BodyPartPlastic");
  engine::TypeRegistry::add<BodyPartSnowMan>("BodyPartSnowMan");
  engine::TypeRegistry::add<BodyPartWood>("BodyPartWood");
  engine::TypeRegistry::add<BodyPartMetal>("BodyPartMetal");
  engine::TypeRegistry::add<BloodSplashController>("BloodSplashController");
  engine::TypeRegistry::add<BaseSyringe>("BaseSyringe");
}

}  // namespace

void RegisterHumanTypes() { engine::TypeRegistrations::add(&RegisterComponents); }

}  // namespace VelmoFramework
