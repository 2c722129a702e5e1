#include "humans/HumanTypes.hpp"

#include "engine/assets/templates.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/ClothesPartController.hpp"
#include "humans/HumanController.hpp"

namespace VelmoFramework {

namespace {

void RegisterComponents() {
  engine::TypeRegistry::add<HumanController>("HumanController");
  engine::TypeRegistry::add<BaseBodyPartController>("BaseBodyPartController");
  engine::TypeRegistry::add<ClothesPartController>("ClothesPartController");
}

}  // namespace

void RegisterHumanTypes() { engine::TypeRegistrations::add(&RegisterComponents); }

}  // namespace VelmoFramework
