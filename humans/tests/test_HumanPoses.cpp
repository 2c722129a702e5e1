// The human's poses and short motions, headless on a floor: sitting on the ground and in the
// air, the crawl cycle, the jump, the punch on real time, its end, the aiming pose and the
// mass a punching arm carries. Poses are checked by stepping the world and measuring how far
// each joint bends from its rest pose.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/physics/joint.hpp"
#include "humans/tests/HumanFixture.hpp"
#include "sandbox/BaseObjectController.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// Counts the punches, each still run by the base.
class PunchCountingHuman : public HumanController {
 public:
  static void reflect(engine::Reflector<PunchCountingHuman>& r) { r.base<HumanController>(); }
  void AnimHandAttackTween() override {
    ++punches;
    HumanController::AnimHandAttackTween();
  }
  int punches = 0;
};

// A shoulder-fired rocket weapon, as the human sees it: an item marked IRocket.
class AimRocket : public BaseObjectController, public IRocket {
 public:
  static void reflect(engine::Reflector<AimRocket>& r) { r.base<BaseObjectController>(); }
};

constexpr const char* kPunchingMan = "HumanTests/PunchingMan";
constexpr const char* kGun = "HumanTests/PoseGun";
constexpr const char* kRocket = "HumanTests/PoseRocket";
// The item rows' masses.
constexpr float kGunMass = 1.5f;
constexpr float kRocketMass = 6.0f;
// The table's arm and hand of TomatoMan.
constexpr float kTableHand = 4.0f + 1.4f;

std::string ItemTemplate(const char* type, const char* id) {
  return std::string(R"({"name": "Item", "components": [)") + R"({"type": ")" + type + R"(", "objectID": ")" + id +
         R"("}, {"type": "BoxCollider", "size": [0.5, 0.2, 0.2]}, {"type": "RigidBody", "mass": 1}]})";
}

std::map<std::string, std::string> PoseTestFiles() {
  std::string man = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Objects/Living/TomatoMan.json");
  const std::string from = "\"type\": \"HumanController\"";
  man.replace(man.find(from), from.size(), "\"type\": \"PunchCountingHuman\"");
  return {{std::string(kPunchingMan) + ".json", man},
          {std::string(kGun) + ".json", ItemTemplate("BaseObjectController", "Pistol")},
          {std::string(kRocket) + ".json", ItemTemplate("AimRocket", "RocketLaucher")}};
}

std::string ItemsWithWeapons() {
  return ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv") +
         "Pistol,Pistol,1.5,0,FireArm,,HumanTests/PoseGun,0,false,false,,,,,\n"
         "RocketLaucher,Rocket Launcher,6,0,FireArm,,HumanTests/PoseRocket,0,false,false,,,,,\n";
}

void RegisterPoseTestTypes() {
  static const bool registered = [] {
    engine::TypeRegistry::add<PunchCountingHuman>("PunchCountingHuman");
    engine::TypeRegistry::add<AimRocket>("AimRocket");
    return true;
  }();
  (void)registered;
}

engine::ConstantForce* ForceOf(HumanController* h, const BodyPartKey& key) {
  return h->dictConstantForceParts.find(key)->get();
}

engine::GameObject* PartObjectOf(HumanController* h, const BodyPartKey& key) {
  return &h->dictRigibodyParts.find(key)->get()->gameObject();
}

// How far a part's joint is bent about its axis (x) from its rest pose, in degrees; positive
// bends toward the human's facing.
float Bend(HumanController* h, const BodyPartKey& key) {
  BaseBodyPartController* part = h->Part(key);
  const engine::ConfigurableJoint& joint = *part->configJoint;
  const engine::Quat now = glm::inverse(joint.connectedBody()->transform().rotation()) * part->transform().rotation();
  engine::Quat fromRest = glm::inverse(joint.restRotation()) * now;
  if (fromRest.w < 0.0f) fromRest = -fromRest;
  return glm::degrees(2.0f * std::atan2(fromRest.x, fromRest.w));
}

// A part's position from the lower body: along the facing, and up.
engine::Vec2 FromHips(HumanController* h, const BodyPartKey& key) {
  const Vec3 d =
      PartObjectOf(h, key)->transform().position() - PartObjectOf(h, parts::LowerBody)->transform().position();
  return engine::Vec2(d.x * h->dirAnim.z, d.y);
}

// Joints still holding their limb to its neighbour (the middle body has none).
int AttachedJoints(HumanController* h) {
  int n = 0;
  for (const auto& ref : h->baseBodyParts)
    if (ref->configJoint && ref->configJoint->connectedBody()) ++n;
  return n;
}

struct Poses : ::testing::Test {
  Poses() { RegisterPoseTestTypes(); }

  // A TomatoMan that has stood long enough to be steady; the right-facing one at x < 0.
  PunchCountingHuman* Standing(float yaw = -90.0f) {
    PunchCountingHuman* h = w.Spawn<PunchCountingHuman>(yaw < 0.0f ? -3.0f : 3.0f, 0.05f, yaw, kPunchingMan);
    w.Seconds(3.0f);
    return h;
  }
  engine::GameObject* Item(const char* path) {
    return engine::TemplateLibrary::of(w.scene).instantiate(path, Vec3(10.0f, 0.2f, 0.0f), engine::identityQuat());
  }
  // Real seconds until the next punch starts, at most 1.
  float UntilNextPunch(PunchCountingHuman* h) {
    const int before = h->punches;
    float waited = 0.0f;
    while (h->punches == before && waited < 1.0f) {
      w.scene.frame(w.dt);
      waited += w.dt;
    }
    return waited;
  }
  // Real frames at the current time scale.
  void RealSeconds(float s) {
    for (int i = 0; i < static_cast<int>(std::lround(s / w.dt)); ++i) w.scene.frame(w.dt);
  }

  HumanAssets assets{ItemsWithWeapons(), {}, PoseTestFiles()};
  HumanWorld w;
};

// --- Sitting ------------------------------------------------------------------------------

TEST_F(Poses, OnTheGroundItSitsOnTheFloorWithBothThighsForward) {
  for (float yaw : {-90.0f, 90.0f}) {
    SCOPED_TRACE(yaw);
    HumanController* h = Standing(yaw);
    ASSERT_TRUE(h->IsOnGround() && w.Standing(h));
    const float head = h->dictDefaultForceParts.get(BodyType::Head);
    h->RunAnimSit();
    EXPECT_FLOAT_EQ(h->dictTargetForceParts.get(BodyType::Head), head / 3.5f);
    EXPECT_EQ(ForceOf(h, parts::MiddleBody)->relativeForce(),
              Vec3(0.0f, h->dictDefaultForceParts.get(BodyType::MiddleBody), 0.0f));
    for (const auto& part : h->baseBodyParts) EXPECT_TRUE(part->GetStateAction(ActionObjectType::Sit));
    for (bool side : {true, false}) {
      const engine::JointDrive drive = h->Part({BodyType::UpperLeg, side})->configJoint->slerpDrive();
      EXPECT_EQ(drive.positionSpring, 10000.0f);
      EXPECT_EQ(drive.positionDamper, 1000.0f);
    }

    w.Seconds(3.0f);
    EXPECT_NEAR(Bend(h, parts::UpperLegRight), 80.0f, 6.0f);
    EXPECT_NEAR(Bend(h, parts::UpperLegLeft), 80.0f, 6.0f);
    // Seated: the hips down on the floor, the head above them and the thighs ahead of them.
    EXPECT_LT(w.Y(h, "LowerBody"), 0.35f);
    EXPECT_GT(FromHips(h, parts::Head).y, 0.5f);
    EXPECT_GT(FromHips(h, parts::UpperLegRight).x, 0.15f);
    EXPECT_GT(FromHips(h, parts::UpperLegLeft).x, 0.15f);
    EXPECT_EQ(AttachedJoints(h), 13);
  }
}

TEST_F(Poses, InTheAirTheSitZeroesBothTargetsBendsTheThighsAndSitsOnLanding) {
  HumanController* h = w.Spawn(0.0f, 4.0f);
  w.Seconds(0.2f);
  ASSERT_FALSE(h->IsOnGround());
  h->RunAnimSit();
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Head), 0.0f);
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Foot), 0.0f);
  // No lift of the middle body in the air.
  EXPECT_EQ(ForceOf(h, parts::MiddleBody)->relativeForce(), Vec3(0.0f));
  w.Seconds(0.5f);
  ASSERT_FALSE(h->IsOnGround());
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Head), 0.0f);
  EXPECT_NEAR(Bend(h, parts::UpperLegRight), 80.0f, 8.0f);
  EXPECT_NEAR(Bend(h, parts::UpperLegLeft), 80.0f, 8.0f);
  // Landing keeps the pose: the head held up by the seated share, and the human sits.
  w.Seconds(3.0f);
  ASSERT_TRUE(h->IsOnGround());
  const float head = h->dictDefaultForceParts.get(BodyType::Head);
  EXPECT_FLOAT_EQ(h->dictTargetForceParts.get(BodyType::Head), head / 3.5f);
  EXPECT_LT(w.Y(h, "LowerBody"), 0.45f);
  EXPECT_FALSE(w.Standing(h));
  // Once the pose is cleaned away, the next landing stands it up.
  h->CleanAnim();
  h->SetIsOnGround(false);
  h->SetIsOnGround(true);
  EXPECT_FLOAT_EQ(h->dictTargetForceParts.get(BodyType::Head), head);
}

TEST_F(Poses, ADeadHumanNeitherSitsNorCrawls) {
  HumanController* h = Standing();
  h->isDied = true;
  const float headTarget = h->dictTargetForceParts.get(BodyType::Head);
  h->RunAnimSit();
  h->RunAnimCrawl();
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Head), headTarget);
  EXPECT_FALSE(h->isCrawling);
  EXPECT_FALSE(h->tweenWalkAnimation.isRunning());
  for (const auto& part : h->baseBodyParts) {
    EXPECT_FALSE(part->GetStateAction(ActionObjectType::Sit));
    EXPECT_FALSE(part->GetStateAction(ActionObjectType::Crawl));
  }
  EXPECT_EQ(h->Part(parts::UpperLegRight)->configJoint->slerpDrive().positionSpring, 0.0f);
}

// --- Crawling -----------------------------------------------------------------------------

// The upper body's pull over two full cycles, sampled mid-phase: waiting down, rising, waiting
// up, sinking.
TEST_F(Poses, TheCrawlCyclesTheUpperBodyBetweenMinus150AndZeroEveryTwoSeconds) {
  HumanController* h = Standing();
  h->RunAnimCrawl();
  EXPECT_TRUE(h->isCrawling);
  for (const auto& part : h->baseBodyParts) EXPECT_TRUE(part->GetStateAction(ActionObjectType::Crawl));
  struct Sample {
    float at;  // seconds after the start
    float upperY;
    bool crawlDown;
  };
  const Sample samples[] = {{0.25f, -150.0f, false}, {0.75f, -75.0f, false},  {1.25f, 0.0f, true},
                            {1.75f, -75.0f, true},   {2.25f, -150.0f, false}, {2.75f, -75.0f, false},
                            {3.25f, 0.0f, true},     {3.75f, -75.0f, true}};
  float elapsed = 0.0f;
  float lowest = 0.0f, highest = -1000.0f;
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.at);
    while (elapsed < s.at - 1e-4f) {
      w.scene.frame(w.dt);
      elapsed += w.dt;
      const float y = ForceOf(h, parts::UpperBody)->force().y;
      lowest = std::min(lowest, y);
      highest = std::max(highest, y);
    }
    EXPECT_NEAR(ForceOf(h, parts::UpperBody)->force().y, s.upperY, 8.0f);
    EXPECT_EQ(h->isCrawlDown, s.crawlDown);
  }
  EXPECT_NEAR(lowest, -150.0f, 1e-3f);
  EXPECT_NEAR(highest, 0.0f, 1e-3f);
  // The other parts keep their crawl forces through the cycle.
  EXPECT_EQ(ForceOf(h, parts::MiddleBody)->force(), Vec3(0.0f, 150.0f, 0.0f));
  for (const BodyPartKey& arm : {parts::ArmRight, parts::ArmLeft}) {
    EXPECT_EQ(ForceOf(h, arm)->relativeForce(), Vec3(-50.0f, 0.0f, 0.0f));
    EXPECT_EQ(ForceOf(h, arm)->torque(), Vec3(0.0f));
  }
  for (const BodyPartKey& hand : {parts::HandRight, parts::HandLeft})
    EXPECT_EQ(ForceOf(h, hand)->relativeForce(), Vec3(50.0f, 0.0f, 0.0f));
}

TEST_F(Poses, CrawlingPullsTheHeadTowardPlusXWhicheverWayItFacesAndKeepsItLowInItsPlane) {
  for (float yaw : {-90.0f, 90.0f}) {
    SCOPED_TRACE(yaw);
    HumanController* h = Standing(yaw);
    std::vector<float> startZ;
    for (const auto& [key, body] : h->dictRigibodyParts) startZ.push_back(body->transform().position().z);
    h->RunAnimCrawl();
    float widestZ = 0.0f;  // the most any part left its place across the arena's plane
    for (int i = 0; i < 200; ++i) {
      w.scene.frame(w.dt);
      size_t n = 0;
      for (const auto& [key, body] : h->dictRigibodyParts)
        widestZ = std::max(widestZ, std::fabs(body->transform().position().z - startZ[n++]));
    }
    // The force blend leaves the crawl's head force alone.
    EXPECT_EQ(ForceOf(h, parts::Head)->force(), Vec3(100.0f, 200.0f, 0.0f));
    const float headX = PartObjectOf(h, parts::Head)->transform().position().x;
    EXPECT_GT(headX - PartObjectOf(h, parts::LowerBody)->transform().position().x, 0.3f);
    // Low: the head under the hips' standing height (1.1) and the hips well under theirs. Pulled
    // forward it folds onto its hands with the hips up; pulled back it sits with its knees up.
    EXPECT_LT(w.Y(h, "LowerBody"), 0.85f);
    EXPECT_LT(w.Y(h, "Head"), 1.1f);
    EXPECT_LT(widestZ, 0.1f);
    EXPECT_EQ(AttachedJoints(h), 13);
  }
}

// Seated or crawling for a while, then CleanAnim: the standing targets come back, the poses and
// the crawl's forces go, and the human gets up again.
TEST_F(Poses, CleanAnimAfterASitOrACrawlStandsTheHumanUpAgain) {
  struct Case {
    const char* name;
    void (HumanController::*start)();
  };
  for (const Case& c : {Case{"sit", &HumanController::RunAnimSit}, Case{"crawl", &HumanController::RunAnimCrawl}}) {
    SCOPED_TRACE(c.name);
    HumanController* h = Standing();
    (h->*c.start)();
    w.Seconds(3.0f);
    ASSERT_FALSE(w.Standing(h));
    h->CleanAnim();
    EXPECT_FALSE(h->isCrawling);
    for (const auto& part : h->baseBodyParts) {
      EXPECT_FALSE(part->GetStateAction(ActionObjectType::Sit));
      EXPECT_FALSE(part->GetStateAction(ActionObjectType::Crawl));
    }
    EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Head), h->dictDefaultForceParts.get(BodyType::Head));
    for (const BodyPartKey& thigh : {parts::UpperLegRight, parts::UpperLegLeft})
      EXPECT_EQ(h->Part(thigh)->configJoint->slerpDrive().positionSpring, 0.0f);
    // The head's crawl pull is replaced by the standing lift.
    EXPECT_EQ(ForceOf(h, parts::Head)->force().x, 0.0f);
    w.Seconds(4.0f);
    EXPECT_TRUE(w.Standing(h));
    w.scene.destroy(&h->gameObject());
    w.Seconds(0.1f);
  }
}

// --- Jumping ------------------------------------------------------------------------------

TEST_F(Poses, AJumpThrowsTheLowerBodyUpAtNinetyOnlyFromTheGroundAndAlive) {
  struct Case {
    const char* name;
    bool inAir;
    bool dead;
    float lowerBodyMass;  // 0: the template's
    bool jumps;
  };
  const Case cases[] = {{"standing", false, false, 0.0f, true},
                        {"heavy hips", false, false, 40.0f, true},
                        {"light hips", false, false, 2.0f, true},
                        {"in the air", true, false, 0.0f, false},
                        {"dead", false, true, 0.0f, false}};
  float x = -16.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HumanController* h = w.Spawn(x += 5.0f, c.inAir ? 4.0f : 0.05f);
    w.Seconds(c.inAir ? 0.2f : 3.0f);
    ASSERT_EQ(h->IsOnGround(), !c.inAir);
    h->isDied = c.dead;
    engine::RigidBody* hips = h->dictRigibodyParts.find(parts::LowerBody)->get();
    if (c.lowerBodyMass > 0.0f) hips->setMass(c.lowerBodyMass);
    const Vec3 before = hips->velocity();
    const Vec3 footPull = ForceOf(h, h->targetPullDown1)->force();
    h->Jump();
    if (!c.jumps) {
      EXPECT_EQ(hips->velocity(), before);
      EXPECT_EQ(ForceOf(h, h->targetPullDown1)->force(), footPull);
    } else {
      EXPECT_EQ(hips->velocity(), Vec3(0.0f, 90.0f, 0.0f));
      EXPECT_EQ(ForceOf(h, h->targetPullDown1)->force(), Vec3(0.0f));
      EXPECT_EQ(ForceOf(h, h->targetPullDown2)->force(), Vec3(0.0f));
    }
    if (!c.jumps || c.lowerBodyMass > 0.0f) {
      w.scene.destroy(&h->gameObject());
      continue;
    }
    // The whole human leaves the ground, and lands whole.
    float highestSoles = 0.0f;
    for (int i = 0; i < 25; ++i) {
      w.scene.frame(w.dt);
      highestSoles = std::max(highestSoles, std::min(w.Y(h, "FootLeft"), w.Y(h, "FootRight")));
    }
    EXPECT_GT(highestSoles, 1.0f);
    EXPECT_FALSE(h->IsOnGround());
    w.Seconds(3.0f);
    EXPECT_EQ(AttachedJoints(h), 13);
  }
}

// --- The punch ----------------------------------------------------------------------------

TEST_F(Poses, APunchPosesTheRightHandAndAlternatesTheArmTorques) {
  PunchCountingHuman* h = Standing();
  h->AnimHandAttackTween();
  const Vec3 facing = h->dirAnim;
  const float carried = h->GetTotalMassHandHoldWeapon();
  const float rightArm = h->GetTotalMassHand(true);
  struct Beat {
    float right, left;  // the torques along the facing
  };
  // The first punch is the light one, then they alternate.
  for (const Beat& b : {Beat{rightArm, carried}, Beat{rightArm * 3.0f, carried * -2.5f}, Beat{rightArm, carried}}) {
    SCOPED_TRACE(b.right);
    EXPECT_EQ(ForceOf(h, parts::ArmRight)->torque(), facing * b.right);
    EXPECT_EQ(ForceOf(h, parts::ArmLeft)->torque(), facing * b.left);
    EXPECT_NEAR(UntilNextPunch(h), 0.5f, 0.03f);
  }
  EXPECT_NEAR(Bend(h, parts::HandRight), 45.0f, 4.0f);
  EXPECT_EQ(h->Part(parts::HandRight)->configJoint->slerpDrive().positionSpring, 10000.0f);
}

TEST_F(Poses, ThePunchRepeatsEveryHalfSecondOfRealTimeAlsoWhilePaused) {
  for (float scale : {1.0f, 0.2f, 0.0f}) {
    SCOPED_TRACE(scale);
    PunchCountingHuman* h = Standing();
    h->AnimHandAttackTween();
    ASSERT_EQ(h->punches, 1);
    w.scene.time().setTimeScale(scale);
    const double gameTime = w.scene.time().preciseTime();
    RealSeconds(2.1f);
    EXPECT_EQ(h->punches, 5);
    if (scale == 0.0f) {
      EXPECT_EQ(w.scene.time().preciseTime(), gameTime);
      // Each punch while paused still writes its torques.
      EXPECT_EQ(ForceOf(h, parts::ArmRight)->torque(), h->dirAnim * h->GetTotalMassHand(true));
    }
    w.scene.time().setTimeScale(1.0f);
    w.scene.destroy(&h->gameObject());
    w.Seconds(0.1f);
  }
}

TEST_F(Poses, ResetHandAnimStopsThePunchAndRelaxesTheArmsUnlessAnItemIsHeld) {
  for (bool holding : {false, true}) {
    SCOPED_TRACE(holding);
    PunchCountingHuman* h = Standing();
    h->isHoldWeapon = holding;
    h->AnimHandAttackTween();
    RealSeconds(0.6f);
    ASSERT_EQ(h->punches, 2);
    const Vec3 rightTorque = ForceOf(h, parts::ArmRight)->torque();
    const Vec3 leftTorque = ForceOf(h, parts::ArmLeft)->torque();
    ASSERT_NE(rightTorque, Vec3(0.0f));
    h->ResetHandAnim();
    RealSeconds(1.5f);
    EXPECT_EQ(h->punches, 2);
    if (holding) {
      EXPECT_EQ(ForceOf(h, parts::ArmRight)->torque(), rightTorque);
      EXPECT_EQ(ForceOf(h, parts::ArmLeft)->torque(), leftTorque);
      EXPECT_NEAR(Bend(h, parts::HandRight), 45.0f, 4.0f);
    } else {
      for (const BodyPartKey& key : {parts::ArmRight, parts::ArmLeft, parts::HandRight, parts::HandLeft}) {
        EXPECT_EQ(ForceOf(h, key)->torque(), Vec3(0.0f));
        EXPECT_EQ(ForceOf(h, key)->force(), Vec3(0.0f));
        EXPECT_EQ(ForceOf(h, key)->relativeForce(), Vec3(0.0f));
      }
      // The wrist is held straight.
      EXPECT_NEAR(Bend(h, parts::HandRight), 0.0f, 4.0f);
      EXPECT_EQ(h->Part(parts::HandRight)->configJoint->slerpDrive().positionSpring, 10000.0f);
    }
    w.scene.destroy(&h->gameObject());
    w.Seconds(0.1f);
  }
}

// --- The aiming pose ----------------------------------------------------------------------

TEST_F(Poses, TheAimingPoseRaisesTheArmAndBendsTheWristOrLevelsThemForARocket) {
  struct Case {
    const char* name;
    const char* item;  // none: empty-handed
    float arm, hand;
  };
  for (const Case& c : {Case{"empty hand", nullptr, 60.0f, 35.0f}, Case{"gun", kGun, 60.0f, 35.0f},
                        Case{"rocket", kRocket, 90.0f, 0.0f}}) {
    SCOPED_TRACE(c.name);
    PunchCountingHuman* h = Standing();
    if (c.item) h->holdingWeapon = Item(c.item);
    h->AnimHandAttackTween();
    const bool flip = h->isAddForceBackToHand;
    h->AnimHandHoldGunAttackTween();
    EXPECT_NE(h->isAddForceBackToHand, flip);
    RealSeconds(1.5f);
    EXPECT_EQ(h->punches, 1);  // the aim ended the punch
    EXPECT_NEAR(Bend(h, parts::ArmRight), c.arm, 4.0f);
    EXPECT_NEAR(Bend(h, parts::HandRight), c.hand, 4.0f);
    EXPECT_TRUE(w.Standing(h));
    w.scene.destroy(&h->gameObject());
    w.Seconds(0.1f);
  }
}

TEST_F(Poses, ATwoHandedGripKeepsTheArmsAndThePunchAsTheyWere) {
  PunchCountingHuman* h = Standing();
  engine::GameObject* gun = Item(kGun);
  gun->transform().setPosition(h->trHandRight->transform().position());
  for (const BodyPartKey& hand : {parts::HandRight, parts::HandLeft}) {
    auto* joint = gun->addComponent<engine::ConfigurableJoint>();
    for (int axis = 0; axis < 6; ++axis) joint->setMotion(axis, engine::JointMotion::Free);
    joint->setConnectedBody(h->dictRigibodyParts.find(hand)->get());
    h->jointConnectWeapons.emplace_back(joint);
  }
  h->holdingWeapon = gun;
  h->AnimHandAttackTween();
  const bool flip = h->isAddForceBackToHand;
  const engine::Quat armTarget = h->Part(parts::ArmRight)->configJoint->targetRotation();
  h->AnimHandHoldGunAttackTween();
  EXPECT_EQ(h->isAddForceBackToHand, flip);
  EXPECT_EQ(h->Part(parts::ArmRight)->configJoint->targetRotation(), armTarget);
  EXPECT_EQ(h->Part(parts::ArmRight)->configJoint->slerpDrive().positionSpring, 0.0f);
  RealSeconds(0.6f);
  EXPECT_EQ(h->punches, 2);
}

// --- The mass a punching arm carries ------------------------------------------------------

TEST_F(Poses, APunchingArmCarriesTheTablesArmAndHandAndTheHeldItem) {
  HumanController* h = Standing();
  // The table counts, not the bodies.
  h->dictRigibodyParts.find(parts::ArmRight)->get()->setMass(20.0f);
  struct Case {
    const char* name;
    const char* item;
    bool plainObject;  // held, but not an item
    float carried;
  };
  for (const Case& c :
       {Case{"empty hand", nullptr, false, kTableHand}, Case{"gun", kGun, false, kTableHand + kGunMass},
        Case{"rocket", kRocket, false, kTableHand + kRocketMass}, Case{"not an item", nullptr, true, kTableHand}}) {
    SCOPED_TRACE(c.name);
    h->holdingWeapon = c.item ? Item(c.item) : c.plainObject ? w.scene.createObject("Stone") : nullptr;
    EXPECT_NEAR(h->GetTotalMassHandHoldWeapon(), c.carried, 1e-4f);
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
