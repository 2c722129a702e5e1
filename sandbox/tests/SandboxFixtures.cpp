#include "sandbox/tests/SandboxFixtures.hpp"

#include <system_error>

#include "engine/app/app.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/random.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/joint.hpp"
#include "framework/GameTypes.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/SandboxTypes.hpp"

namespace VelmoFramework::testing {

namespace fs = std::filesystem;

void LivingFixture::reflect(engine::Reflector<LivingFixture>& r) {
  r.field("died", &LivingFixture::died)
      .field("team", &LivingFixture::team)
      .field("bodyHalfSize", &LivingFixture::bodyHalfSize);
}

void LivingFixture::EndDrag() {
  ++endDrags;
  if (initLayer >= 0) TransformExtension::ChangeLayerChilds(transform(), initLayer);
}

engine::Vec3 LivingFixture::GetRandomPosBody() {
  ++aimedAt;
  engine::Random& rng = engine::rng();
  return transform().position() +
         engine::Vec3(rng.floatRange(-bodyHalfSize, bodyHalfSize), rng.floatRange(-bodyHalfSize, bodyHalfSize), 0.0f);
}

void VehiclePartFixture::reflect(engine::Reflector<VehiclePartFixture>& r) {
  r.base<BaseObjectController>()
      .field("jointConnectOtherPart", &VehiclePartFixture::jointConnectOtherPart)
      .field("vehicleController", &VehiclePartFixture::vehicleController);
}

void RegisterSandboxTypesOnce() {
  static const bool registered = [] {
    engine::registerEngineTypes();
    RegisterFrameworkTypes();
    RegisterSandboxTypes();
    engine::TypeRegistrations::runAll();
    return true;
  }();
  (void)registered;
}

void RegisterSandboxFixtures() {
  static const bool done = [] {
    engine::TypeRegistry::add<LivingFixture>("LivingFixture");
    engine::TypeRegistry::add<VehiclePartFixture>("VehiclePartFixture");
    return true;
  }();
  (void)done;
}

SandboxFixtureAssets::SandboxFixtureAssets() {
  const fs::path game = TUMBLE_ASSETS_DIR;
  for (const auto& entry : fs::directory_iterator(game)) {
    if (entry.path().filename() == "dataItems.csv") continue;
    fs::create_symlink(entry.path(), assets_.root() / entry.path().filename());
  }
  fs::create_symlink(game / "Tests" / "Sandbox" / "dataItems.csv", assets_.root() / "dataItems.csv");
}

}  // namespace VelmoFramework::testing
