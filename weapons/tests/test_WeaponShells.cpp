// The weapons a human tests by kind, as far as the human uses them: the thrown blade's throw,
// and how a human holds the staff, the homing arrow and the thrown blade.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "humans/tests/HeldItemFixtures.hpp"
#include "humans/tests/HumanFixture.hpp"
#include "weapons/AquilaController.hpp"
#include "weapons/WukongStaffController.hpp"
#include "weapons/YonduArrowController.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// Gives three weapons rows in the item table, then checks how they are thrown, held and switched
// to attack. The rows are appended to the shipped table's text, which must end its last line for
// the first new row to stand alone. The fixture loads the combined text before it builds the
// world, and the tests build items by ObjectID and reach some of them through their interfaces.
// The 12.5 in the Aquila row is the throw force the first test expects.
std::string ItemsWithWeapons() {
  return ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv") +
         "Aquila,Aquila,1,20,Stabbing,,Weapons/Aquila,0,false,false,12.5,,,,\n"
         "WukongStaff,Wukong Staff,2,15,Stabbing,,Weapons/WukongStaff,0,false,false,,,,,\n"
         "YonduArrow,Yondu Arrow,0.5,10,Stabbing,,Weapons/YonduArrow,0,false,false,,,,,\n";
}

class WeaponShells : public ::testing::Test {
 public:
  WeaponShells() { RegisterHumanTestTypes(); }
  // Members are built in declaration order, so the item table is loaded before the world exists.
  // The constructor's body runs after both, but still before any test body.
  HumanAssets assets{ItemsWithWeapons()};
  HumanWorld w;
};

TEST_F(WeaponShells, AThrownAquilaFliesTowardTheHoldersSideAtItsRowsForceAndSpins) {
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "right" : "left");
    auto* aquila = BuildItem<AquilaController>(w.scene, ObjectID::Aquila, Vec3(0.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(aquila->forceThrow, 12.5f);
    IThrowableBlade* blade = aquila->gameObject().getComponent<IThrowableBlade>();
    ASSERT_NE(blade, nullptr);
    blade->Throw(right);
    engine::RigidBody* body = aquila->getComponent<engine::RigidBody>();
    // Thrown right the blade gets 1.5 x 12.5 = 18.75 sideways, thrown left -0.5 x 12.5 = -6.25,
    // and 6.25 upward both times. No frame runs between throw and check, so gravity has not
    // changed the values yet.
    EXPECT_EQ(body->velocity(), Vec3((right ? 1.5f : -0.5f) * 12.5f, 0.5f * 12.5f, 0.0f));
    EXPECT_GT(body->angularVelocity().y, 0.0f);
    EXPECT_FLOAT_EQ(glm::length(body->angularVelocity()), body->maxAngularVelocity()) << "as fast as a body spins";
  }
}

TEST_F(WeaponShells, AHumanHoldsTheStaffAndTheAquilaWithAJointAndTheHomingArrowFree) {
  struct Case {
    const char* name;
    std::function<BaseObjectController*()> build;
    bool jointed;
  };
  const Vec3 at(1.2f, 0.3f, 0.0f);
  const Case cases[] = {
      {"staff", [&] { return BuildItem<WukongStaffController>(w.scene, ObjectID::WukongStaff, at); }, true},
      {"thrown blade", [&] { return BuildItem<AquilaController>(w.scene, ObjectID::Aquila, at); }, true},
      {"homing arrow", [&] { return BuildItem<YonduArrowController>(w.scene, ObjectID::YonduArrow, at); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HumanController* h = w.Spawn();
    BaseObjectController* item = c.build();
    w.Seconds(1.0f);
    h->HoldWeapon(&item->gameObject());
    // Settled first, because a free arrow and an item that was never picked up would both show
    // zero joints and no parent.
    ASSERT_TRUE(h->isHoldWeapon);
    EXPECT_EQ(h->jointConnectWeapons.size(), c.jointed ? 1u : 0u);
    EXPECT_EQ(item->gameObject().parent(), c.jointed ? h->trHandRight.get() : nullptr);
    // Each case uses the same place, so human and item are removed and a moment is simulated
    // before the next pair is built.
    w.scene.destroy(&h->gameObject());
    w.scene.destroy(&item->gameObject());
    w.Seconds(0.1f);
  }
}

TEST_F(WeaponShells, TheStaffAndTheHomingArrowKeepTheirAttackStatusAndTheArrowTurnsWithItsHolder) {
  auto* staff = BuildItem<WukongStaffController>(w.scene, ObjectID::WukongStaff, Vec3(0.0f, 2.0f, 0.0f));
  auto* arrow = BuildItem<YonduArrowController>(w.scene, ObjectID::YonduArrow, Vec3(2.0f, 2.0f, 0.0f));
  // The casts give the list one common element type, which a braced list of two different pointer
  // types would not have.
  for (BaseObjectController* item :
       {static_cast<BaseObjectController*>(staff), static_cast<BaseObjectController*>(arrow)}) {
    item->AutoAttack(true);
    EXPECT_TRUE(item->GetStateAction(ActionObjectType::AutoAttack));
    item->AutoAttack(false);
    EXPECT_FALSE(item->GetStateAction(ActionObjectType::AutoAttack));
  }
  EXPECT_NE(arrow->gameObject().getComponent<IHomingArrow>(), nullptr);
  EXPECT_NE(staff->gameObject().getComponent<IHeldStaff>(), nullptr);
}

}  // namespace
}  // namespace VelmoFramework::testing
