// What the black hole asks of the turrets: each turret's pin joint goes when the
// pull reaches it, through the seam the sandbox declares, and only when there is one.
#include <gtest/gtest.h>

#include <functional>

#include "engine/app/app.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "sandbox/BlackholeSeam.hpp"
#include "weapons/BaseTurretController.hpp"

namespace VelmoFramework {
namespace {

using engine::GameObject;

class TurretShells : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    engine::registerEngineTypes();
    engine::TypeRegistrations::runAll();
  }
  TurretShells() { scene.addSystem<engine::PhysicsWorld>(scene); }
  // A turret body pinned by a joint to the world, its controller holding the pin.
  template <class T>
  T* Pinned(engine::Ref<engine::Joint> T::*pin) {
    GameObject* o = scene.createObject("Turret");
    o->addComponent<engine::BoxCollider>();
    o->addComponent<engine::RigidBody>();
    auto* joint = o->addComponent<engine::FixedJoint>();
    T* turret = o->addComponent<T>();
    turret->*pin = engine::Ref<engine::Joint>(joint);
    return turret;
  }
  engine::Scene scene;
};

TEST_F(TurretShells, EachTurretLosesItsPinThroughTheSeamAndOnlyOnce) {
  struct Case {
    const char* name;
    std::function<engine::Component*(TurretShells&)> make;
  };
  const Case cases[] = {
      {"naval", [](TurretShells& t) { return t.Pinned(&NavalTurretController::jointPinToGround); }},
      {"gatling", [](TurretShells& t) { return t.Pinned(&GatlingTurretController::jointPinToGround); }},
      {"ceiling", [](TurretShells& t) { return t.Pinned(&CeilingTurretController::jointPinToWall); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Component* turret = c.make(*this);
    GameObject& obj = turret->gameObject();
    EXPECT_NE(obj.getComponent<IBlastWhenSwallowed>(), nullptr);
    IPinnedTurret* pinned = obj.getComponent<IPinnedTurret>();
    ASSERT_NE(pinned, nullptr);
    ASSERT_NE(obj.getComponent<engine::Joint>(), nullptr);
    pinned->DestroyPin();
    scene.frame(0.02f);
    EXPECT_EQ(obj.getComponent<engine::Joint>(), nullptr);
    pinned->DestroyPin();  // no pin left: nothing happens
    scene.frame(0.02f);
    EXPECT_NE(obj.getComponent<engine::RigidBody>(), nullptr) << "only the joint goes";
  }
}

}  // namespace
}  // namespace VelmoFramework
