#pragma once
// Shared by the sandbox's tests and the asset validator: the living fixture and the vehicle
// piece the test templates under assets/Tests/Sandbox use, their registration, and an asset
// root in which those templates' table is the item table.
#include <filesystem>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/physics/physics_world.hpp"
#include "framework/GameEnums.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/VehiclePartSeam.hpp"
#include "testing/temp_folder.hpp"

namespace VelmoFramework::testing {

// A living thing of one box: it takes the human layer it is given when placed and offers
// points of its body to aim at.
class LivingFixture : public engine::Component, public ILiveObject {
 public:
  static void reflect(engine::Reflector<LivingFixture>& r);

  bool IsDied() override { return died; }
  TeamLivingType GetTeamType() override { return team; }
  // Takes the layer given at spawn, when there was one; counted in `endDrags`.
  void EndDrag() override;
  void SetInitLayer(int layer) override { initLayer = layer; }
  // A point within `bodyHalfSize` of its centre, in x and y; counted in `aimedAt`.
  engine::Vec3 GetRandomPosBody() override;
  void LostControll(float timeDelayDead) override { lostControllDelay = timeDelayDead; }
  void Dead() override { died = true; }

  bool died = false;
  TeamLivingType team = TeamLivingType::None;
  float bodyHalfSize = 0.25f;
  int initLayer = -1;
  float lostControllDelay = -1.0f;
  int aimedAt = 0;
  int endDrags = 0;
};

// A human's root as the seam shows it; it records the stick's calls.
class SeamHumanFixture : public engine::Component, public IHuman {
 public:
  void OnJoystickHold(const engine::Vec2& direction, float magnitude) override {
    joystick.push_back({direction, magnitude});
  }
  struct JoystickCall {
    engine::Vec2 direction;
    float magnitude;
  };
  std::vector<JoystickCall> joystick;
};

// A piece of a vehicle: joined to it while its joint exists.
class VehiclePartFixture : public BaseObjectController, public IVehiclePart {
 public:
  static void reflect(engine::Reflector<VehiclePartFixture>& r);

  bool IsConnectedMainVehicle() override { return bool(jointConnectOtherPart); }
  engine::GameObject* GetParentControll() override { return vehicleController.get(); }

  engine::Ref<engine::Joint> jointConnectOtherPart;   // none once broken off
  engine::Ref<engine::GameObject> vehicleController;  // the vehicle's object
};

// A piece of an outfit: it names the outfit's root object.
class ClothesPieceFixture : public BaseObjectController, public IClothesPiece {
 public:
  static void reflect(engine::Reflector<ClothesPieceFixture>& r);

  engine::GameObject* GetparentControll() override { return outfit.get(); }

  engine::Ref<engine::GameObject> outfit;
};

// Registers the fixture components above by name for templates; once per process is
// enough.
void RegisterSandboxFixtures();

// Registers the engine's, the framework's and the sandbox's types and runs the registrations,
// once per process whatever the number of calls.
void RegisterSandboxTypesOnce();

// What the item table's TomatoMan row places: the fixture's one-box human, or the game's own
// jointed TomatoMan (its row as the game's table has it).
enum class FixtureHumans { Box, TomatoMan };

// The game's assets seen through a temporary root in which assets/Tests/Sandbox/dataItems.csv
// is the item table ("dataItems"); everything else is the game's own. The root is in use from
// construction on and put back when it goes.
class SandboxFixtureAssets {
 public:
  explicit SandboxFixtureAssets(FixtureHumans humans = FixtureHumans::Box);
  const std::filesystem::path& root() const { return assets_.root(); }

 private:
  engine::testing::TempAssetRoot assets_;
};

// A cast's hit on `obj` at `point`: its first collider and its own body (none without one).
engine::RaycastHit HitOn(engine::GameObject* obj, const engine::Vec3& point);

// Resource paths of the fixture templates.
namespace fixture {
inline constexpr const char* kKnife = "Tests/Sandbox/knife";
inline constexpr const char* kPistol = "Tests/Sandbox/pistol";
inline constexpr const char* kWood = "Tests/Sandbox/wood";
inline constexpr const char* kTwoColliders = "Tests/Sandbox/twoColliders";
inline constexpr const char* kIgnoreChild = "Tests/Sandbox/ignoreChild";
inline constexpr const char* kHuman = "Tests/Sandbox/human";
inline constexpr const char* kCreature = "Tests/Sandbox/creature";
inline constexpr const char* kGroundInWater = "Tests/Sandbox/groundInWater";
// A vehicle with one piece joined to it ("WheelJoined") and one broken off ("WheelLoose").
inline constexpr const char* kVehicle = "Tests/Sandbox/vehicle";
// An outfit of two pieces ("Front" and "Back") under a body-less root.
inline constexpr const char* kOutfit = "Tests/Sandbox/outfit";
}  // namespace fixture

}  // namespace VelmoFramework::testing
