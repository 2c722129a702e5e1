// Walking headless on a floor: the stance and swing forces per leg and phase, the cadence and
// the standing foot, ground covered both ways, a subclass's own step, the stick's response,
// turning round, and CleanAnim with a worn jetpack and a held homing arrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "humans/WornItemSeams.hpp"
#include "humans/tests/HumanFixture.hpp"
#include "humans/tests/PartFixture.hpp"
#include "sandbox/tests/NullActionObject.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec2;
using engine::Vec3;

constexpr const char* kStepCountingMan = "HumanTests/StepCountingMan";
// TomatoMan's leg factor per unit share: (7 + 2 + 5) kg x 9.81 x scaleForceWalk 1.1 (Meat).
constexpr float kLegPerShare = 14.0f * 9.81f * 1.1f;
constexpr float kArmMass = 4.0f + 1.4f;

// Counts its walk steps and takes each through the base step.
class StepCountingHuman : public HumanController {
 public:
  static void reflect(engine::Reflector<StepCountingHuman>& r) { r.base<HumanController>(); }
  void AnimWalkTween() override {
    ++steps;
    HumanController::AnimWalkTween();
  }
  int steps = 0;
};

class JetpackFake : public engine::Component, public IJetpackFlight {
 public:
  bool IsFlyingForward() const override { return flying; }
  void SetFlyingForward(bool isFlying) override { flying = isFlying; }
  bool flying = false;
};

// A held item's action menu; it only counts its flips.
class HeldItemFake : public NullActionObject {
 public:
  void Flip() override { ++flips; }
  int flips = 0;
};
class HomingArrowFake : public HeldItemFake, public IHomingArrow {};

std::map<std::string, std::string> WalkTestFiles() {
  static const bool registered = [] {
    RegisterHumanTestTypes();
    engine::TypeRegistry::add<StepCountingHuman>("StepCountingHuman");
    return true;
  }();
  (void)registered;
  const std::string man = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Objects/Living/TomatoMan.json");
  return {{"HumanTests/StepCountingMan.json",
           Replaced(man, "\"type\": \"HumanController\"", "\"type\": \"StepCountingHuman\"")}};
}

float WrappedYaw(const HumanController* h) { return UltilsFuntion::WrapAngle(h->transform().localEulerAngles().y); }

engine::ConstantForce* ForceOf(HumanController* h, const BodyPartKey& key) {
  return h->dictConstantForceParts.find(key)->get();
}

// From the top of the head to the soles.
float BodyLength(HumanController* h) {
  return HumanWorld::Y(h, "Head") + 0.17f - (HumanWorld::Y(h, "FootRight") - 0.05f);
}

// Upright while the legs kick and hop: the head well above the hips and well off the floor.
bool Upright(HumanController* h) {
  return HumanWorld::Y(h, "Head") > HumanWorld::Y(h, "LowerBody") + 0.6f && HumanWorld::Y(h, "Head") > 1.3f;
}

// Every part still hangs on its neighbour.
bool AllAttached(HumanController* h) {
  for (const auto& ref : h->baseBodyParts) {
    BaseBodyPartController* p = ref.get();
    if (!p || p->isBreaked) return false;
    if (p->bodyType != BodyType::MiddleBody && (!p->configJoint || !p->configJoint->connectedBody())) return false;
  }
  return true;
}

struct Walk : ::testing::Test {
  HumanAssets assets{{}, {}, WalkTestFiles()};
  HumanWorld w;

  // Dropped and given time to stand up.
  template <class H = HumanController>
  H* Stood(float x = 0.0f, float yaw = -90.0f, const char* path = kTomatoMan) {
    H* h = w.Spawn<H>(x, 0.05f, yaw, path);
    w.Seconds(2.0f);
    EXPECT_TRUE(h && h->IsOnGround() && HumanWorld::Standing(h));
    return h;
  }
};

// --- The forces of one step -----------------------------------------------------------------

// One part's three vectors after a stance or one swing update. Torques are along dirAnim (world
// +z facing right, -z facing left), in newton metres from the leg factor per share or the arm's
// mass;
// `pulled` marks the foot pulled down with the foot target.
struct StepForce {
  const char* phase;
  bool isWalkLegRight;
  bool isRightSide;
  float v;  // the swing's value
  BodyPartKey key;
  float torque;
  float lift;  // relative force along the part's y, in leg factors per share
  bool pulled;
};

const BodyPartKey kThighL{BodyType::UpperLeg, false}, kShinL{BodyType::LowerLeg, false}, kFootL{BodyType::Foot, false},
    kThighR{BodyType::UpperLeg, true}, kShinR{BodyType::LowerLeg, true}, kFootR{BodyType::Foot, true},
    kArmR{BodyType::Arm, true}, kArmL{BodyType::Arm, false};

const StepForce kStepForces[] = {
    // Stance, right foot standing: the left thigh forward and lifted, the right one back.
    {"stance", true, true, 0, kThighL, 2.7f * kLegPerShare, 0.1f * kLegPerShare, false},
    {"stance", true, true, 0, kShinL, -0.12f * kLegPerShare, 0, false},
    {"stance", true, true, 0, kThighR, -2.7f * kLegPerShare, 0, false},
    {"stance", true, true, 0, kShinR, 0.12f * kLegPerShare, 0, false},
    {"stance", true, true, 0, kFootL, 0, 0, false},
    {"stance", true, true, 0, kFootR, 0, 0, true},
    // Stance, left foot standing.
    {"stance", false, true, 0, kThighL, -2.7f * kLegPerShare, 0, false},
    {"stance", false, true, 0, kShinL, 0.12f * kLegPerShare, 0, false},
    {"stance", false, true, 0, kThighR, 2.7f * kLegPerShare, 0.1f * kLegPerShare, false},
    {"stance", false, true, 0, kShinR, -0.12f * kLegPerShare, 0, false},
    {"stance", false, true, 0, kFootL, 0, 0, true},
    {"stance", false, true, 0, kFootR, 0, 0, false},
    // Facing left: the same along dirAnim, which is reversed.
    {"stance", true, false, 0, kThighL, 2.7f * kLegPerShare, 0.1f * kLegPerShare, false},
    {"stance", true, false, 0, kShinR, 0.12f * kLegPerShare, 0, false},
    // Swing halfway back from 1, right foot standing.
    {"swing", true, true, 0.5f, kThighL, 0.5f * 2.7f * kLegPerShare, 0, false},
    {"swing", true, true, 0.5f, kShinL, 0.5f * 0.12f * kLegPerShare, 0, false},
    {"swing", true, true, 0.5f, kThighR, -0.5f * 2.7f * kLegPerShare, 0, false},
    {"swing", true, true, 0.5f, kShinR, -0.5f * 0.12f * kLegPerShare, 0, false},
    {"swing", true, true, 0.5f, kArmR, 0.5f * kArmMass, 0, false},
    {"swing", true, true, 0.5f, kArmL, -0.5f * kArmMass, 0, false},
    // The swing's end, left foot standing.
    {"swing", false, true, -1.0f, kThighL, 2.7f * kLegPerShare, 0, false},
    {"swing", false, true, -1.0f, kShinR, -0.12f * kLegPerShare, 0, false},
    {"swing", false, true, -1.0f, kArmR, kArmMass, 0, false},
    {"swing", false, false, -1.0f, kArmL, -kArmMass, 0, false},
};

TEST_F(Walk, StanceAndSwingForcesPerLegAndPhase) {
  HumanController* right = Stood(-3.0f, -90.0f);
  HumanController* left = Stood(3.0f, 90.0f);
  const float pull = right->dictTargetForceParts.get(BodyType::Foot);
  ASSERT_LT(pull, 0.0f);
  for (const StepForce& c : kStepForces) {
    HumanController* h = c.isRightSide ? right : left;
    h->CalculateDirection();
    h->isWalkLegRight = c.isWalkLegRight;
    if (std::string(c.phase) == "stance") h->AnimWalkTween();
    else h->WalkSwing(c.v);
    const engine::ConstantForce* f = ForceOf(h, c.key);
    const float facing = c.isRightSide ? 1.0f : -1.0f;
    const std::string what = std::string(c.phase) + (c.isWalkLegRight ? " right leg " : " left leg ") +
                             (c.isRightSide ? "facing right, " : "facing left, ") +
                             std::string(engine::enumName(c.key.bodyType)) + (c.key.side ? " right" : " left");
    EXPECT_NEAR(f->torque().z, facing * c.torque, 0.05f) << what;
    EXPECT_NEAR(f->torque().x, 0.0f, 1e-3f) << what;
    EXPECT_NEAR(f->relativeForce().y, c.lift, 0.01f) << what;
    EXPECT_NEAR(f->force().y, c.pulled ? pull : 0.0f, 0.01f) << what;
  }
}

TEST_F(Walk, TheLegFactorTakesTheSignedScaleAndAFixedGravity) {
  HumanController* h = Stood();
  w.world->setGravity(Vec3(0.0f, -3.0f, 0.0f));
  EXPECT_NEAR(h->LegFactor(true, 2.7f), 2.7f * kLegPerShare, 0.05f);
  h->transform().setLocalScale(Vec3(-1.0f, 1.0f, 1.0f));
  EXPECT_NEAR(h->LegFactor(false, 1.0f), -kLegPerShare, 0.05f);
}

TEST_F(Walk, WithoutMoveTheSwingChangesNothingAndWhileAttackingItLeavesTheArms) {
  HumanController* h = Stood();
  h->isWalkLegRight = true;
  h->AnimWalkTween();
  h->canMove = false;
  h->WalkSwing(-1.0f);
  EXPECT_NEAR(ForceOf(h, kThighL)->torque().z, 2.7f * kLegPerShare, 0.05f);
  EXPECT_NEAR(ForceOf(h, kThighL)->relativeForce().y, 0.1f * kLegPerShare, 0.01f);
  h->canMove = true;
  h->isAttacking = true;
  ForceOf(h, kArmR)->setTorque(Vec3(0.0f, 0.0f, 7.0f));
  h->WalkSwing(-1.0f);
  EXPECT_NEAR(ForceOf(h, kThighL)->torque().z, -2.7f * kLegPerShare, 0.05f);
  EXPECT_EQ(ForceOf(h, kArmR)->torque().z, 7.0f);
}

TEST_F(Walk, WhileAttackingTheStanceLeavesTheYaw) {
  HumanController* h = Stood();
  h->isAttacking = true;
  h->RunAnimWalk();
  h->transform().setLocalEulerAngles(Vec3(0.0f, -60.0f, 0.0f));
  w.Seconds(0.2f);
  // Not snapped back to -90; the body's own sway may still turn it a little.
  EXPECT_GT(WrappedYaw(h), -75.0f);
  h->CleanAnim();
  h->isAttacking = false;
  h->RunAnimWalk();
  h->transform().setLocalEulerAngles(Vec3(0.0f, -60.0f, 0.0f));
  w.Seconds(0.1f);
  EXPECT_NEAR(WrappedYaw(h), -90.0f, 1.0f);
}

// --- The cycle ------------------------------------------------------------------------------

TEST_F(Walk, StepsAlternateEveryStanceAndSwingWithOnlyTheStandingFootPulledDown) {
  HumanController* h = Stood();
  h->RunAnimWalk();
  EXPECT_TRUE(h->isWalking);
  for (const auto& part : h->baseBodyParts) EXPECT_TRUE(part->GetStateAction(ActionObjectType::Walk));
  std::vector<float> changes;
  bool leg = h->isWalkLegRight;
  int pulledSteps = 0;
  for (int frame = 1; frame <= 200; ++frame) {
    w.scene.frame(w.dt);
    const bool stepped = h->isWalkLegRight != leg;
    if (stepped) changes.push_back(w.scene.time().time()), leg = h->isWalkLegRight;
    // The swinging foot is never pulled; the standing one is pulled by the foot target when the
    // step began on the ground, else not at all.
    const float right = ForceOf(h, kFootR)->force().y, left = ForceOf(h, kFootL)->force().y;
    ASSERT_EQ(leg ? left : right, 0.0f) << "frame " << frame;
    const float standing = leg ? right : left;
    ASSERT_TRUE(standing == 0.0f || standing == h->dictDefaultForceParts.get(BodyType::Foot)) << "frame " << frame;
    pulledSteps += stepped && standing < 0.0f;
    // Only the swinging thigh is lifted along itself.
    ASSERT_EQ(ForceOf(h, leg ? kThighR : kThighL)->relativeForce(), Vec3(0.0f)) << "frame " << frame;
  }
  EXPECT_GE(pulledSteps, 2);
  ASSERT_GE(changes.size(), 6u);
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(changes[i] - changes[i - 1], 0.55f, 0.021f) << "step " << i;

  // Paused, the cycle stands still.
  w.scene.time().setTimeScale(0.0f);
  for (int frame = 0; frame < 60; ++frame) w.scene.frame(w.dt);
  EXPECT_EQ(h->isWalkLegRight, leg);
  w.scene.time().setTimeScale(1.0f);
}

// Right, then the stick let go (through its dead zone, as a thumb crosses the centre) and
// pushed to the left: the human turns round and walks back.
TEST_F(Walk, CoversABodyLengthEachWayWithoutFallingOrTearing) {
  HumanController* h = Stood(-5.0f);
  const float length = BodyLength(h);
  ASSERT_GT(length, 2.0f);
  struct Leg {
    Vec2 stick;
    float sign;
  };
  for (const Leg& leg : {Leg{Vec2(1.0f, 0.0f), 1.0f}, Leg{Vec2(-1.0f, 0.0f), -1.0f}}) {
    h->OnJoystickHold(leg.stick, 1.0f);
    ASSERT_TRUE(h->isWalking);
    EXPECT_EQ(h->isRightSide, leg.sign > 0.0f);
    const float x0 = h->transform().position().x;
    for (int i = 0; i < 50; ++i) {
      w.Seconds(0.1f);
      ASSERT_TRUE(Upright(h)) << "walking " << leg.sign << " at " << 0.1f * float(i + 1) << " s";
      ASSERT_TRUE(AllAttached(h));
    }
    EXPECT_GE(leg.sign * (h->transform().position().x - x0), length) << "walking " << leg.sign;
    // A swing lets it sway by up to about 10 degrees; the next stance sets it back.
    EXPECT_NEAR(WrappedYaw(h), -90.0f * leg.sign, 12.0f);
    h->OnJoystickHold(Vec2(0.0f), 0.0f);
    EXPECT_FALSE(h->isWalking);
    w.Seconds(2.0f);
  }
}

TEST_F(Walk, ASubclassGetsEveryLaterStepThroughItsOwnSlot) {
  auto* h = Stood<StepCountingHuman>(0.0f, -90.0f, kStepCountingMan);
  ASSERT_NE(h, nullptr);
  h->RunAnimWalk();
  EXPECT_EQ(h->steps, 1);
  w.Seconds(2.0f);
  EXPECT_GE(h->steps, 4);
  h->StopAnimWalk();
  const int steps = h->steps;
  w.Seconds(2.0f);
  EXPECT_EQ(h->steps, steps);
  EXPECT_FALSE(h->isWalking);
  EXPECT_FALSE(h->baseBodyParts[0]->GetStateAction(ActionObjectType::Walk));
}

TEST_F(Walk, NothingWhenDeadOrAlreadyWalking) {
  HumanController* h = Stood();
  h->isDied = true;
  h->RunAnimWalk();
  EXPECT_FALSE(h->isWalking);
  h->OnJoystickHold(Vec2(-1.0f, 0.0f), 1.0f);
  EXPECT_TRUE(h->isRightSide);
  h->isDied = false;
  h->RunAnimWalk();
  const engine::TweenHandle swing = h->tweenWalkAnimation;
  h->RunAnimWalk();
  EXPECT_TRUE(h->tweenWalkAnimation == swing);
}

// --- The stick and turning round ------------------------------------------------------------

struct StickCase {
  const char* name;
  bool rightSide;  // facing before
  bool walking;    // walking before
  Vec2 direction;
  float magnitude;
  bool walksAfter;
  bool rightSideAfter;
  float yawAfter;  // wrapped, right after the call
  float yawTolerance;
  bool restarted;  // a new walk cycle began
};

const StickCase kStickCases[] = {
    {"at 0.2 it stops", true, true, {1, 0}, 0.2f, false, true, -90, 1, false},
    {"at 0.21 it walks", true, false, {1, 0}, 0.21f, true, true, -90, 1, true},
    {"a walker keeps its cycle", true, true, {1, 0}, 0.8f, true, true, -90, 1, false},
    {"the other side turns it", true, false, {-1, 0}, 1.0f, true, false, -90, 10, true},
    {"the other side turns a walker", true, true, {-0.5f, 0.5f}, 0.7f, true, false, -90, 1, false},
    {"straight up facing left: -180", false, true, {0, 1}, 1.0f, true, false, 180, 1e-3f, false},
    {"straight up facing right turns it", true, false, {0, 1}, 1.0f, true, false, -90, 10, true},
    {"left facing left", false, false, {-1, 0}, 0.5f, true, false, 90, 1, true},
};

TEST_F(Walk, TheStickStopsStartsAndTurns) {
  // One human per case, 4 m apart.
  std::vector<HumanController*> humans;
  for (size_t i = 0; i < std::size(kStickCases); ++i)
    humans.push_back(w.Spawn(-14.0f + 4.0f * float(i), 0.05f, kStickCases[i].rightSide ? -90.0f : 90.0f));
  w.Seconds(2.0f);
  for (size_t i = 0; i < std::size(kStickCases); ++i) {
    const StickCase& c = kStickCases[i];
    SCOPED_TRACE(c.name);
    HumanController* h = humans[i];
    ASSERT_TRUE(h->IsOnGround());
    if (c.walking) {
      h->RunAnimWalk();
      w.Seconds(0.1f);
    }
    const engine::TweenHandle swing = h->tweenWalkAnimation;
    h->OnJoystickHold(c.direction, c.magnitude);
    EXPECT_EQ(h->isWalking, c.walksAfter);
    EXPECT_EQ(h->isRightSide, c.rightSideAfter);
    EXPECT_LT(std::fabs(engine::deltaAngle(WrappedYaw(h), c.yawAfter)), c.yawTolerance);
    if (!c.walksAfter) {
      EXPECT_EQ(h->currentHeadForce, 0.0f);
      continue;
    }
    EXPECT_EQ(!(h->tweenWalkAnimation == swing), c.restarted);
    // A walker reaches its side within a stance.
    {
      w.Seconds(0.1f);
      EXPECT_NEAR(WrappedYaw(h), c.rightSideAfter ? -90.0f : 90.0f, 1.0f);
    }
  }
}

struct FlipCase {
  float yaw;
  bool isRight;
  float yawAfter;
};

TEST_F(Walk, FlipAllPartTurnsHalfOnlyWhenTheYawAlreadyMatchesTheSide) {
  HumanController* h = Stood();
  for (const FlipCase& c :
       {FlipCase{-90, false, -90}, FlipCase{90, true, 90}, FlipCase{-90, true, 90}, FlipCase{90, false, -90}}) {
    h->transform().setLocalEulerAngles(Vec3(0.0f, c.yaw, 0.0f));
    h->FlipAllPart(c.isRight);
    EXPECT_EQ(h->isRightSide, c.isRight);
    EXPECT_NEAR(WrappedYaw(h), c.yawAfter, 1e-3f) << c.yaw << (c.isRight ? " right" : " left");
    EXPECT_NEAR(h->dirAnim.z, c.yawAfter < 0.0f ? 1.0f : -1.0f, 1e-5f);
  }
  // The legs and arms lose their forces; the head and torso keep theirs.
  ForceOf(h, kThighR)->setTorque(Vec3(0, 0, 5));
  const Vec3 head = ForceOf(h, {BodyType::Head, true})->force();
  h->FlipAllPart(true);
  EXPECT_EQ(ForceOf(h, kThighR)->torque(), Vec3(0.0f));
  EXPECT_EQ(ForceOf(h, kFootL)->force(), Vec3(0.0f));
  EXPECT_EQ(ForceOf(h, {BodyType::Head, true})->force(), head);
}

TEST_F(Walk, FlipAllPartFlipsAHeldHomingArrowOnly) {
  HumanController* h = Stood();
  auto* arrow = w.scene.createObject("Arrow")->addComponent<HomingArrowFake>();
  auto* knife = w.scene.createObject("Knife")->addComponent<HeldItemFake>();
  h->holdingWeapon = engine::Ref<engine::GameObject>(&arrow->gameObject());
  h->FlipAllPart(false);
  EXPECT_EQ(arrow->flips, 1);
  h->holdingWeapon = engine::Ref<engine::GameObject>(&knife->gameObject());
  h->FlipAllPart(true);
  EXPECT_EQ(knife->flips, 0);
}

// --- Ending the motion ----------------------------------------------------------------------

TEST_F(Walk, CleanAnimAfterAWalkBringsBackTheStandingTargetsAndTheHumanStands) {
  HumanController* h = Stood();
  h->RunAnimWalk();
  w.Seconds(2.3f);
  // Caught with its feet on the ground (the ground check may say otherwise mid-stride).
  h->SetIsOnGround(true);
  h->CleanAnim();
  EXPECT_FALSE(h->isWalking);
  EXPECT_EQ(h->currentHeadForce, 0.0f);
  for (const auto& part : h->baseBodyParts)
    for (ActionObjectType a : {ActionObjectType::Walk, ActionObjectType::Sit, ActionObjectType::Crawl})
      EXPECT_FALSE(part->GetStateAction(a));
  const float head = h->dictDefaultForceParts.get(BodyType::Head);
  const float foot = h->dictDefaultForceParts.get(BodyType::Foot);
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Head), head);
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Foot), foot);
  EXPECT_EQ(ForceOf(h, {BodyType::Head, true})->force(), Vec3(0.0f, head, 0.0f));
  for (const BodyPartKey& f : {kFootL, kFootR}) EXPECT_EQ(ForceOf(h, f)->force(), Vec3(0.0f, foot, 0.0f));
  for (const BodyPartKey& k : {kThighL, kShinL, kThighR, kShinR, kArmR, kArmL}) {
    EXPECT_EQ(ForceOf(h, k)->torque(), Vec3(0.0f));
    EXPECT_EQ(ForceOf(h, k)->relativeForce(), Vec3(0.0f));
  }
  EXPECT_EQ(h->Part(kThighL)->configJoint->slerpDrive().positionSpring, 0.0f);
  // No further step comes, and the human comes to rest upright.
  const bool leg = h->isWalkLegRight;
  w.Seconds(3.0f);
  EXPECT_EQ(h->isWalkLegRight, leg);
  auto feetX = [&] {
    return Vec2(HumanWorld::PartObject(h, "FootRight")->transform().position().x,
                HumanWorld::PartObject(h, "FootLeft")->transform().position().x);
  };
  const Vec2 feet = feetX();
  w.Seconds(2.0f);
  EXPECT_TRUE(HumanWorld::Standing(h));
  EXPECT_LT(glm::length(feetX() - feet), 0.1f);

  // In the air both targets are 0 and the feet are not pulled.
  h->SetIsOnGround(false);
  h->CleanAnim();
  EXPECT_EQ(h->dictTargetForceParts.get(BodyType::Head), 0.0f);
  EXPECT_EQ(ForceOf(h, kFootL)->force(), Vec3(0.0f));
}

TEST_F(Walk, CleanAnimScalesByHealthAndOnADeadHumanOnlyClearsTheFlags) {
  HumanController* h = Stood();
  // Four fifths: a meat human dies below three quarters.
  h->SetHealth(h->maxHealth * 0.8f);
  ASSERT_FALSE(h->IsDied());
  h->RunAnimWalk();
  h->CleanAnim();
  const float head = h->dictDefaultForceParts.get(BodyType::Head);
  EXPECT_NEAR(ForceOf(h, {BodyType::Head, true})->force().y, head * 0.8f, 1e-2f);
  EXPECT_NEAR(h->dictTargetForceParts.get(BodyType::Head), head * 0.8f, 1e-2f);
  h->RunAnimWalk();
  w.Seconds(0.1f);
  h->isDied = true;
  const Vec3 thigh = ForceOf(h, kThighL)->torque();
  h->CleanAnim();
  EXPECT_FALSE(h->isWalking);
  EXPECT_FALSE(h->tweenWalkAnimation.isRunning());
  EXPECT_FALSE(h->baseBodyParts[0]->GetStateAction(ActionObjectType::Walk));
  EXPECT_EQ(ForceOf(h, kThighL)->torque(), thigh);
}

TEST_F(Walk, AWornJetpackFliesForwardInsteadOfSteppingUntilCleanAnim) {
  HumanController* h = Stood();
  engine::GameObject* back = HumanWorld::PartObject(h, "UpperBody");
  auto* plain = w.scene.createObject("Hat");
  auto* jetpack = w.scene.createObject("Jetpack")->addComponent<JetpackFake>();
  h->dictAccessoriesBody[engine::Ref<engine::GameObject>(HumanWorld::PartObject(h, "Head"))] =
      engine::Ref<engine::GameObject>(plain);
  h->dictAccessoriesBody[engine::Ref<engine::GameObject>(back)] =
      engine::Ref<engine::GameObject>(&jetpack->gameObject());
  h->isUsingJetpack = true;
  h->RunAnimWalk();
  EXPECT_TRUE(jetpack->flying);
  EXPECT_TRUE(h->isWalking);
  EXPECT_TRUE(h->baseBodyParts[0]->GetStateAction(ActionObjectType::Walk));
  EXPECT_FALSE(h->tweenWalkAnimation.isRunning());
  h->CleanAnim();
  EXPECT_FALSE(jetpack->flying);
  EXPECT_FALSE(h->isWalking);
}

}  // namespace
}  // namespace VelmoFramework::testing
