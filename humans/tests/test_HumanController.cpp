// The jointed human, headless on a floor: assembly, standing by its head and foot forces
// through drops, shoves and frame rates, the ground check, health scaling of the targets,
// drag begin and end, the mass sums, timers after removal and bad data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "humans/tests/HumanFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// Gives the yaw as a signed angle, so a heading of 270 degrees reads as -90. The comparisons below
// against -90 and +80 rely on that.
float WrappedYaw(HumanController* h) { return UltilsFuntion::WrapAngle(h->transform().localEulerAngles().y); }

// Counts lines, not matches: a warning that contains the text twice still adds one, and lines of
// another level are skipped even when the text fits.
size_t Warnings(const engine::log::Capture& log, std::string_view text) {
  size_t n = 0;
  for (const auto& line : log.lines())
    if (line.level == engine::log::Level::Warn && line.text.find(text) != std::string::npos) ++n;
  return n;
}

// Members are built in declaration order and destroyed in reverse, so the assets are in place
// before the world and outlive it. Keep `assets` first.
struct Humans : ::testing::Test {
  HumanAssets assets;
  HumanWorld w;
};

TEST_F(Humans, AssemblyFindsTheFourteenPartsInOrderAndLinksNeighbours) {
  HumanController* h = w.Spawn();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->baseBodyParts.size(), 14u);
  size_t i = 0;
  // One index walks the dictionary, kHumanParts and baseBodyParts together, so this fails if the
  // iteration order of any of the three differs, even when the same fourteen parts are present.
  for (const auto& [key, body] : h->dictRigibodyParts) {
    ASSERT_TRUE(body);
    EXPECT_EQ(body->gameObject().name(), kHumanParts[i].name);
    EXPECT_EQ(key, kHumanParts[i].key);
    EXPECT_EQ(h->baseBodyParts[i]->GetHumanControll(), h);
    // `find` yields a pointer to the stored reference. The first half guards against a missing
    // key, the second checks that the reference still points at a live force.
    EXPECT_TRUE(h->dictConstantForceParts.find(key) && *h->dictConstantForceParts.find(key));
    ++i;
  }
  // The hand hangs on its arm; the arm links both the hand and the upper body.
  BaseBodyPartController* arm = h->Part({BodyType::Arm, true});
  ASSERT_EQ(arm->partsConnected.size(), 2u);
  EXPECT_TRUE(h->trPointRightHoldWeapon && h->trPointLeftHoldWeapon && h->teamFlag && h->goRangeAttack);
  EXPECT_FALSE(h->teamFlag->activeSelf());
  EXPECT_EQ(h->currentRadiusAttack, 6.0f);
  EXPECT_EQ(h->bodyMaterial, MaterialType::Meat);
  EXPECT_FLOAT_EQ(h->scaleForceWalk, 1.1f);
  EXPECT_EQ(h->getComponent<engine::RigidBody>()->constraints(), 88);
  // The own parts never collide.
  auto* head = w.PartObject(h, "Head")->getComponent<engine::Collider>();
  auto* foot = w.PartObject(h, "FootLeft")->getComponent<engine::Collider>();
  EXPECT_TRUE(head->ignores(*foot));
}

TEST_F(Humans, MassSumsMatchTheTable) {
  HumanController* h = w.Spawn();
  w.Seconds(0.1f);
  EXPECT_NEAR(h->GetTotalMassCharacter(), w.root->gameDataMgr->GetMassCharacter(ObjectID::TomatoMan), 1e-3f);
  // The expected sums are spelled out part by part: three masses make 14 for the leg, two make 5.4
  // for the hand.
  EXPECT_NEAR(h->GetTotalMassLeg(true), 7.0f + 2.0f + 5.0f, 1e-3f);
  EXPECT_NEAR(h->GetTotalMassHand(false), 4.0f + 1.4f, 1e-3f);
  // The root body weighs as much as the head from the first frame on.
  EXPECT_NEAR(h->getComponent<engine::RigidBody>()->mass(), 6.0f, 1e-4f);
}

TEST_F(Humans, LiesLimpUntilTheFirstGroundCheckThenStandsTenSecondsInItsPlane) {
  HumanController* h = w.Spawn(0.0f, 0.3f);
  ASSERT_NE(h, nullptr);
  w.Seconds(0.1f);
  // Compared exactly with zero: before the first ground check the targets must be off, not merely
  // small.
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Head), 0.0f);
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Foot), 0.0f);
  w.Seconds(2.0f);
  EXPECT_TRUE(h->IsOnGround());
  EXPECT_GT(h->dictTargetForceParts.get(BodyType::Head), 0.0f);
  ASSERT_TRUE(w.Standing(h));
  // Taken only once the human stands, so whatever happens while it lands and gets up does not
  // count as drift.
  const float z0 = h->transform().position().z;
  float worstYaw = 0.0f;
  // A hundred steps of 0.1 s make the ten seconds. Looking after each step catches a human that
  // falls and gets up again, which one check at the end would miss.
  for (int i = 0; i < 100; ++i) {
    w.Seconds(0.1f);
    ASSERT_TRUE(w.Standing(h)) << "at " << 2.0f + 0.1f * i << " s";
    // The human should keep a yaw of -90, so adding 90 leaves the error: a yaw of -87 counts as 3.
    // The largest error is kept and held under 5 after the loop.
    worstYaw = std::max(worstYaw, std::fabs(WrappedYaw(h) + 90.0f));
    // Every part turns only in the arena plane: its own x stays along world z.
    for (const HumanPartName& p : kHumanParts) {
      // The part's own x axis in world space. It has unit length, so its z component is the cosine
      // of its angle to world z; a tilt of 5 degrees gives about 0.996. The absolute value accepts
      // both directions along the axis.
      const Vec3 x = w.PartObject(h, std::string(p.name).c_str())->transform().rotation() * Vec3(1, 0, 0);
      ASSERT_GT(std::fabs(x.z), std::cos(5.0f * 3.14159265f / 180.0f)) << p.name;
    }
  }
  EXPECT_NEAR(h->transform().position().z, z0, 1e-3f);
  EXPECT_LT(worstYaw, 5.0f);
  EXPECT_GT(w.Y(h, "Head"), 1.6f);
}

TEST_F(Humans, ASidewaysShoveIsRecovered) {
  HumanController* h = w.Spawn();
  w.Seconds(2.0f);
  ASSERT_TRUE(w.Standing(h));
  // VelocityChange ignores mass, so both parts gain the same 2.5 along x although their masses may
  // differ. Pushing only the top of the body tips the human over its feet instead of sliding it
  // along.
  for (const char* part : {"UpperBody", "Head"})
    w.PartObject(h, part)->getComponent<engine::RigidBody>()->addForce(Vec3(2.5f, 0, 0),
                                                                       engine::ForceMode::VelocityChange);
  w.Seconds(3.0f);
  EXPECT_TRUE(w.Standing(h));
  EXPECT_TRUE(h->IsOnGround());
}

TEST_F(Humans, HeadHeightAgreesAtFortyFiveSixtyAndNinetyFramesASecond) {
  std::vector<float> heights;
  // Each rate gets a world of its own with a fixed step: three seconds come to about 135, 180 and
  // 270 frames.
  for (float fps : {45.0f, 60.0f, 90.0f}) {
    HumanAssets a;
    HumanWorld run(1.0f / fps);
    HumanController* h = run.Spawn();
    run.Seconds(3.0f);
    // An ASSERT leaves the whole test, so `heights` is sure to hold three entries when it is
    // indexed below.
    ASSERT_TRUE(HumanWorld::Standing(h)) << fps;
    heights.push_back(HumanWorld::Y(h, "Head"));
  }
  // Ninety frames a second is the reference. The two slower rates are each held to 0.05 of it and
  // not to each other, so they may lie up to 0.1 apart.
  EXPECT_NEAR(heights[0], heights[2], 0.05f);
  EXPECT_NEAR(heights[1], heights[2], 0.05f);
}

// A kinematic finger holding the upper body, as the drag joint does.
struct Finger {
  // Plain pointers with no destructor behind them: the finger stays in the scene until the test
  // destroys `obj`, which takes the joint along.
  engine::GameObject* obj;
  engine::ConfigurableJoint* joint;
  Finger(HumanWorld& w, HumanController* h) {
    engine::GameObject* chest = HumanWorld::PartObject(h, "UpperBody");
    // Created exactly at the chest, so locking the joint starts without an offset and does not
    // jerk the body.
    obj = w.scene.createObject("Finger", chest->transform().position(), engine::identityQuat());
    // A kinematic body moves only where it is told, so the weight hanging from it cannot drag it
    // down.
    obj->addComponent<engine::RigidBody>()->setKinematic(true);
    joint = obj->addComponent<engine::ConfigurableJoint>();
    for (int i = 0; i < 3; ++i) joint->setMotion(i, engine::JointMotion::Locked);
    joint->setConnectedBody(chest->getComponent<engine::RigidBody>());
  }
  // Spreads the way evenly over the frames that fit into the time: 1.5 up in 0.5 s at a step of
  // 1/60 makes 30 frames of 0.05. Rounding instead of truncating keeps a quotient just below 30
  // from losing a frame. A time shorter than half a frame gives no steps and no movement.
  void MoveBy(HumanWorld& w, const Vec3& d, float seconds) {
    const int n = static_cast<int>(std::lround(seconds / w.dt));
    for (int i = 0; i < n; ++i) {
      auto* b = obj->getComponent<engine::RigidBody>();
      b->movePosition(b->position() + d / static_cast<float>(n));
      // The frame has to run before the next turn of the loop, because that turn reads the body's
      // position again and adds the next share to it.
      w.scene.frame(w.dt);
    }
  }
};

TEST_F(Humans, LiftedItGoesLimpAtTheNextGroundCheckAndStandsAgainWhenReleased) {
  HumanController* h = w.Spawn();
  w.Seconds(2.0f);
  ASSERT_TRUE(h->IsOnGround());
  Finger finger(w, h);
  finger.MoveBy(w, Vec3(0, 1.5f, 0), 0.5f);
  // Waits two full delays, leaving room for a ground check to come round and the flag to change
  // after the feet have left the floor.
  w.Seconds(2.0f * h->delayChangeState);
  EXPECT_FALSE(h->IsOnGround());
  EXPECT_EQ(h->totalFootCollision, 0);
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Head), 0.0f);
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Foot), 0.0f);
  finger.MoveBy(w, Vec3(0, -1.5f, 0), 0.5f);
  // The finger goes first, which frees the upper body from the joint; only then is the human told
  // that the drag has ended.
  w.scene.destroy(finger.obj);
  h->EndDrag();
  w.Seconds(3.0f);
  EXPECT_TRUE(h->IsOnGround());
  EXPECT_TRUE(w.Standing(h));
}

TEST_F(Humans, HealthScalesTheTargetsOnTheGround) {
  HumanController* h = w.Spawn();
  w.Seconds(1.0f);
  ASSERT_TRUE(h->IsOnGround());
  const float head = h->dictDefaultForceParts.get(BodyType::Head);
  const float foot = h->dictDefaultForceParts.get(BodyType::Foot);
  // 71.4 times 9.81 is about 700.4, so the head's default comes to about 1050.7 and the foot's to
  // about -770.5. The opposite signs pull the body straight.
  EXPECT_NEAR(head, 71.4f * 9.81f * 1.5f, 0.1f);
  EXPECT_NEAR(foot, 71.4f * 9.81f * -1.1f, 0.1f);
  h->SetHealth(h->maxHealth * 0.5f);
  EXPECT_NEAR(h->dictTargetForceParts.get(BodyType::Head), head * 0.5f, 1e-2f);
  EXPECT_NEAR(h->dictTargetForceParts.get(BodyType::Foot), foot * 0.5f, 1e-2f);
  // Off the ground and back at half health: the targets follow the ratio again.
  h->SetIsOnGround(false);
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Head), 0.0f);
  h->SetIsOnGround(true);
  EXPECT_NEAR(h->dictTargetForceParts.get(BodyType::Head), head * 0.5f, 1e-2f);
}

TEST_F(Humans, TheGroundFlagStampsOnlyAChangeAndTheFeetCountTheirContacts) {
  HumanController* h = w.Spawn();
  w.Seconds(1.5f);
  // Two feet on the floor; the human's own touching parts count nothing.
  EXPECT_EQ(h->totalFootCollision, 2);
  const float stamp = h->lastTimeChangeState;
  w.Seconds(0.5f);
  // Setting the flag to the value it already has must leave the time stamp alone. The half second
  // before it covers the regular ground checks in the same way.
  h->SetIsOnGround(h->IsOnGround());
  EXPECT_EQ(h->lastTimeChangeState, stamp);
  // A block against the right toe is one more contact; deleting it takes it away.
  engine::GameObject* toe = w.PartObject(h, "FootRight");
  const Vec3 at = toe->transform().position();
  // Centred at 0.1 with a height of 0.2, the block reaches from 0 to 0.2 at the foot's position.
  // It gets a collider but no rigid body, so it stays where it is put.
  engine::GameObject* block = w.scene.createObject("Block", Vec3(at.x, 0.1f, at.z), engine::identityQuat());
  block->addComponent<engine::BoxCollider>()->setSize(Vec3(0.2f, 0.2f, 0.12f));
  w.Seconds(0.1f);
  EXPECT_EQ(h->totalFootCollision, 3);
  // The count has to drop when a touched object is deleted, not only when the foot moves away; a
  // contact left over would keep the human grounded in the air.
  w.scene.destroy(block);
  w.Seconds(0.1f);
  EXPECT_EQ(h->totalFootCollision, 2);
}

TEST_F(Humans, AHumanWithYawZeroFacesLeftAndTurnsTowardNinety) {
  HumanController* h = w.Spawn(0.0f, 0.05f, 0.0f);
  EXPECT_FALSE(h->isRightSide);
  w.Seconds(1.5f);
  EXPECT_GT(WrappedYaw(h), 80.0f);
  EXPECT_NEAR(h->dirAnim.z, -1.0f, 1e-4f);
}

TEST_F(Humans, EndDragKeepsEveryRestPoseAndDetachingFreesEveryLimb) {
  HumanController* h = w.Spawn();
  w.Seconds(2.0f);
  struct Rest {
    engine::Quat q;
    float low, high;
  };
  // Holds entries for jointed parts only: thirteen of the fourteen, since one part has no joint.
  std::vector<Rest> before;
  for (const auto& p : h->baseBodyParts)
    if (auto* j = p->configJoint.get())
      before.push_back({j->restRotation(), j->lowAngularXLimit().limit, j->highAngularXLimit().limit});
  ASSERT_EQ(before.size(), 13u);
  h->EndDrag();
  w.Seconds(0.5f);
  size_t i = 0;
  for (const auto& p : h->baseBodyParts) {
    auto* j = p->configJoint.get();
    // A part without a joint has no entry in `before`, so it must be skipped without advancing
    // `i`, or the later parts would be compared with the wrong pose.
    if (!j) continue;
    EXPECT_LT(engine::angleBetween(j->restRotation(), before[i].q), 0.01f) << p->gameObject().name();
    EXPECT_EQ(j->lowAngularXLimit().limit, before[i].low);
    EXPECT_EQ(j->highAngularXLimit().limit, before[i].high);
    ++i;
  }
  // Detached limbs are held by nothing: no part jumps toward a world point (the balance
  // forces are off, so only gravity moves them).
  h->StopUpdateContanceForce();
  std::vector<Vec3> at;
  for (const auto& p : h->baseBodyParts) at.push_back(p->transform().position());
  h->DisableAllJoint();
  w.Seconds(0.04f);
  // Free fall over 0.04 s is less than 0.01, so the limit of 0.1 leaves room for the speed the
  // parts already had, but not for a pull to some distant point.
  for (size_t k = 0; k < at.size(); ++k) {
    auto* j = h->baseBodyParts[k]->configJoint.get();
    if (j) {
      // Detaching keeps the joint component and only stops its simulation, which is why the
      // pointer is still valid here and the joint can be switched on again.
      EXPECT_FALSE(j->simulated()) << h->baseBodyParts[k]->gameObject().name();
    }
    EXPECT_LT(engine::distance(h->baseBodyParts[k]->transform().position(), at[k]), 0.1f);
  }
  h->EnableAllJoint();
  w.Seconds(0.02f);
  i = 0;
  for (const auto& p : h->baseBodyParts) {
    auto* j = p->configJoint.get();
    if (!j) continue;
    EXPECT_TRUE(j->simulated());
    // The parts have moved a little while detached. Switching the joints on must not take the
    // present pose as the new rest pose, so it is compared with the one saved at the start.
    EXPECT_LT(engine::angleBetween(j->restRotation(), before[i++].q), 0.01f);
  }
  h->EndDrag();
  w.Seconds(3.0f);
  EXPECT_TRUE(w.Standing(h));
}

TEST_F(Humans, DestroyingAHumanWhileItsTimersRunLeavesNoCallback) {
  HumanController* h = w.Spawn();
  w.Seconds(0.5f);
  ASSERT_TRUE(h->tweenUpdateForceHead.isRunning());
  ASSERT_TRUE(h->tweenCheckOnGround.isRunning());
  // Copies of the handles, because the human's own members are gone after the destroy and could
  // not be asked any more.
  engine::TweenHandle blend = h->tweenUpdateForceHead, check = h->tweenCheckOnGround;
  w.scene.destroy(&h->gameObject());
  w.Seconds(0.5f);  // under AddressSanitizer a late callback would touch freed memory
  EXPECT_FALSE(blend.isRunning());
  EXPECT_FALSE(check.isRunning());
}

TEST_F(Humans, WithoutAHeadForceTheBlendEndsForGood) {
  HumanController* h = w.Spawn();
  w.Seconds(0.5f);
  // Only the force component goes; the head itself stays. The blend has to notice the loss and
  // stop itself, while the ground check runs on.
  w.scene.destroy(w.PartObject(h, "Head")->getComponent<engine::ConstantForce>());
  w.Seconds(0.1f);
  EXPECT_FALSE(h->tweenUpdateForceHead.isRunning());
  EXPECT_TRUE(h->tweenCheckOnGround.isRunning());
}

// --- Bad data --------------------------------------------------------------------------

std::string ItemsWithMaterial(const std::string& material) {
  // A header and a single row of fifteen columns. The material lands in para4 and the path of the
  // character table in para5, the two values the tests below vary.
  return "id,name,mass,damage,groupType,spriteUIPath,prefabPath,rotationSpawnZ,isHideItem,isCanModEditor,para1,"
         "para2,para3,para4,para5\nTomatoMan,Tomato Man,70,0,Living,,Objects/Living/TomatoMan,0,false,false,,,true," +
         material + ",Characters/dataTomatoMan\n";
}

TEST(HumanMaterials, OnlyTheFourMaterialsStandByDefaultForces) {
  struct Case {
    const char* material;
    float headShare;  // of M g; 0: limp
  };
  const Case cases[] = {{"Meat", 1.5f}, {"Plastic", 1.5f}, {"Wood", 1.5f}, {"Metal", 1.55f}, {"Fabric", 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    // Opened before the assets and the human, so warnings from the spawn are caught too, and new
    // for each case, so the counts start at zero.
    engine::log::Capture log;
    HumanAssets assets(ItemsWithMaterial(c.material));
    HumanWorld w;
    HumanController* h = w.Spawn();
    ASSERT_NE(h, nullptr);
    // The weight behind the forces is 71.4, not the 70 in the item row. Meat expects about 1050.7,
    // Metal about 1085.7 and Fabric nothing.
    EXPECT_NEAR(h->dictDefaultForceParts.get(BodyType::Head), 71.4f * 9.81f * c.headShare, 0.1f);
    w.Seconds(2.0f);
    EXPECT_EQ(w.Standing(h), c.headShare > 0.0f);
    // Exactly one warning after two seconds: it must not be repeated with later ground checks.
    EXPECT_EQ(Warnings(log, "it lies limp"), c.headShare > 0.0f ? 0u : 1u);
  }
}

TEST(HumanTables, AMissingTableFailsThatHumanWithAnErrorNamingIt) {
  const std::string items = ItemsWithMaterial("Meat");
  std::string broken = items;
  // 24 is the length of the path being replaced, so the line break after it survives and the row
  // stays whole.
  broken.replace(broken.find("Characters/dataTomatoMan"), 24, "Characters/dataNobody");
  HumanAssets assets(broken);
  engine::log::Capture log;
  HumanWorld w;
  // Spawning has to throw. If it returns, the failure is recorded by hand, since no other check
  // would notice.
  try {
    w.Spawn();
    ADD_FAILURE() << "created without its table";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Characters/dataNobody"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
