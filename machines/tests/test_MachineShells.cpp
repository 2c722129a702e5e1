// The worn machines a human tests by kind, as far as the human uses them: the jetpack started
// and stopped with its wearer's pick-up and drop and steered by the walk's flag, and the
// parachute opened in the air and closed on landing.
#include <gtest/gtest.h>

#include <string>

#include "humans/tests/HeldItemFixtures.hpp"
#include "humans/tests/HumanFixture.hpp"
#include "machines/JetpackController.hpp"
#include "machines/ParachuteController.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// Two extra rows give the jetpack and the parachute item data. They are joined straight onto the
// shipped table, so that text has to end with a line break.
std::string ItemsWithMachines() {
  return ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv") +
         "JetPack,Jetpack,2,0,Mechanics,,Machines/JetPack,0,false,false,,,,,\n"
         "Parachute,Parachute,1,0,Mechanics,,Machines/Parachute,0,false,false,,,,,\n";
}

class MachineShells : public ::testing::Test {
 public:
  // The members below are built before this body runs, so the types are registered after the world
  // exists but before a test spawns anything.
  MachineShells() { RegisterHumanTestTypes(); }
  // Declared before w, so the assets are in place when the world is built and are torn down after
  // it.
  HumanAssets assets{ItemsWithMachines()};
  HumanWorld w;
};

TEST_F(MachineShells, AWornJetpackFliesFromThePickUpToTheDropAndTakesTheWalksFlag) {
  HumanController* h = w.Spawn();
  auto* jetpack = BuildItem<JetpackController>(w.scene, ObjectID::JetPack, Vec3(1.5f, 0.3f, 0.0f));
  w.Seconds(1.0f);
  jetpack->Active();
  EXPECT_FALSE(jetpack->isFlying) << "not worn";

  ASSERT_TRUE(h->PickAccessoryNearest(10.0f));
  EXPECT_EQ(jetpack->bodyPart.get(), HumanWorld::PartObject(h, "MiddleBody"));
  EXPECT_EQ(jetpack->human.get(), &h->gameObject());
  EXPECT_EQ(jetpack->transform().localScale(), Vec3(0.95f));
  EXPECT_EQ(jetpack->transform().localPosition(), Vec3(-0.025f, 0.0f, 0.0f));

  // Wearing alone does not start the flight; this pick-up does, and it sets the wearer's own flag
  // too.
  h->PickWeaponNearest(10.0f);
  EXPECT_TRUE(jetpack->isFlying);
  EXPECT_TRUE(h->isUsingJetpack);
  // Looked up by interface, which shows that a caller needs no knowledge of JetpackController to
  // steer it.
  IJetpackFlight* flight = jetpack->gameObject().getComponent<IJetpackFlight>();
  ASSERT_NE(flight, nullptr);
  flight->SetFlyingForward(true);
  EXPECT_TRUE(jetpack->isFlyingForward);
  jetpack->AutoAttack(true);
  EXPECT_TRUE(jetpack->GetStateAction(ActionObjectType::AutoAttack));
  EXPECT_TRUE(jetpack->isFlying) << "its attack does not switch it";

  h->DropWeapon();
  EXPECT_FALSE(jetpack->isFlying);
  EXPECT_FALSE(h->isUsingJetpack);
}

TEST_F(MachineShells, AWornParachuteOpensInTheAirClosesOnLandingAndStaysOpenOnADeadWearer) {
  HumanController* h = w.Spawn();
  auto* parachute = BuildItem<ParachuteController>(w.scene, ObjectID::Parachute, Vec3(1.5f, 0.3f, 0.0f));
  w.Seconds(1.0f);
  ASSERT_TRUE(h->PickAccessoryNearest(10.0f));
  EXPECT_EQ(parachute->bodyPart.get(), HumanWorld::PartObject(h, "UpperBody"));
  EXPECT_EQ(parachute->transform().localScale(), Vec3(0.95f));
  EXPECT_EQ(parachute->transform().localPosition(), Vec3(0.05f, -0.5f, -1.0f));

  // From 6 m up, a free fall at 9.81 m/s² takes about 1.1 s, so the check at 0.4 s is made in the
  // air and 3 s more leave time to land.
  h->transform().setPosition(h->transform().position() + Vec3(0.0f, 6.0f, 0.0f));
  w.Seconds(0.4f);
  EXPECT_TRUE(parachute->isOpen);
  w.Seconds(3.0f);
  ASSERT_TRUE(h->IsOnGround());
  EXPECT_FALSE(parachute->isOpen);

  // Landing has closed it, so it is opened again by hand. Setting isDied directly, without running
  // a death, tests only Deactive's own check.
  parachute->Active();
  h->isDied = true;
  parachute->Deactive();
  EXPECT_TRUE(parachute->isOpen);
}

}  // namespace
}  // namespace VelmoFramework::testing
