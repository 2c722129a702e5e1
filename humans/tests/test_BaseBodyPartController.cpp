// Body parts: creation from the template and the table, health scaling of the joint, tearing
// at zero health and the break handling, resume after a pause, highlights and the queries.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/renderer.hpp"
#include "humans/tests/HumanFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// Members are built in declaration order, so the assets are in place before the world is created
// and are still there while it is torn down.
struct Parts : ::testing::Test {
  HumanAssets assets;
  HumanWorld w;
  BaseBodyPartController* Part(HumanController* h, const char* name) {
    return w.PartObject(h, name)->getComponent<BaseBodyPartController>();
  }
};

// Checks a freshly spawned human before any time is simulated, so the values read are those set at
// creation, not ones changed by physics.
TEST_F(Parts, CreationTakesTheRowTheTemplateLimitsAndTheBreakDefaults) {
  HumanController* h = w.Spawn();
  BaseBodyPartController* hand = Part(h, "HandRight");
  EXPECT_EQ(hand->maxHealth, 40.0f);
  EXPECT_EQ(hand->currentHealth, 40.0f);
  EXPECT_FLOAT_EQ(hand->mRigidbody->mass(), 1.4f);
  // 440 * 71.4 is 31416 and 600 * 71.4 is 42840. The health test below scales these same two
  // products, so a change to the defaults has to be made in both places.
  EXPECT_FLOAT_EQ(hand->defConfigJointBreakForce, 440.0f * 71.4f);
  EXPECT_FLOAT_EQ(hand->defConfigJointBreakTorque, 600.0f * 71.4f);
  // At full health the joint carries the unscaled default, so the two must match exactly.
  EXPECT_EQ(hand->configJoint->breakForce(), hand->defConfigJointBreakForce);
  EXPECT_FALSE(hand->configJoint->autoConfigureConnectedAnchor());
  EXPECT_EQ(hand->connectedRB.get(), w.PartObject(h, "ArmRight")->getComponent<engine::RigidBody>());
  // The centre of mass stays in the part: its x axis is the hinge, out of the arena plane.
  EXPECT_EQ(Vec3(hand->mRigidbody->centerOfMass()), Vec3(0.0f));
  // An assert rather than an expect, because front() and back() below need a list that isn't
  // empty. The entries are pairs in a fixed order, so reordering the actions fails here too.
  ASSERT_EQ(hand->dictStatusActions.size(), 12u);
  EXPECT_EQ(hand->dictStatusActions.front().first, ActionObjectType::Active);
  EXPECT_EQ(hand->dictStatusActions.back().first, ActionObjectType::Controll);
  EXPECT_EQ(hand->GetObjectId(), ObjectID::TomatoMan);
  EXPECT_EQ(hand->GetCategoryItem(), CategoryItemType::Living);
  // A part reports the human's root object as its parent, not the limb it is jointed to.
  EXPECT_EQ(hand->GetParentObject(), &h->gameObject());
  EXPECT_EQ(hand->GetMaterialObject(), MaterialType::Meat);
  EXPECT_FALSE(hand->IsHumanCanHold());
  EXPECT_EQ(hand->GetCurrentRadiusAttack(), 6.0f);
  EXPECT_EQ(hand->GetCurrentGravity(), 1.0f);
  // Leg drags from the spread table.
  EXPECT_FLOAT_EQ(Part(h, "UpperLegLeft")->mRigidbody->drag(), 0.5f);
  EXPECT_FLOAT_EQ(Part(h, "FootLeft")->mRigidbody->angularDrag(), 1.0f);
  EXPECT_FLOAT_EQ(Part(h, "Head")->mRigidbody->drag(), 0.3f);
  // The middle body hangs on nothing of the parts: the root's tie holds it.
  EXPECT_EQ(Part(h, "MiddleBody")->configJoint.get(), nullptr);
}

// Each swing limit slides between the template's value at full health and mid - d or mid + d at
// zero health. With template limits of -60 and 20 and d = 5, mid is -20; at half health the low
// limit is -25 + (-60 + 25) * 0.5 = -42.5 and the high one -15 + (20 + 15) * 0.5 = 2.5. No time is
// simulated, so a joint with a break force of 0 is still there to be read.
TEST_F(Parts, HealthScalesTheSwingRangeAndTheBreakLimits) {
  HumanController* h = w.Spawn();
  struct Case {
    const char* part;
    float health;      // as a share of maxHealth
    float stored;      // share stored
    float limitShare;  // of the way from mid +- d back to the template's limits
  };
  // The shares include both ends, zero and full, and the Head row asks for twice the maximum to
  // show that the stored health is capped at maxHealth.
  const Case cases[] = {
      {"HandRight", 1.0f, 1.0f, 1.0f},    {"HandRight", 0.5f, 0.5f, 0.5f},     {"UpperLegLeft", 0.5f, 0.5f, 0.5f},
      {"UpperBody", 0.25f, 0.25f, 0.25f}, {"LowerLegRight", 0.0f, 0.0f, 0.0f}, {"Head", 2.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " at " + std::to_string(c.health));
    BaseBodyPartController* p = Part(h, c.part);
    // The expected values start from the stored template limits, not from the joint's current
    // ones, which SetHealth rewrites.
    const float low0 = p->defLowAngularXLimit.limit, high0 = p->defHighAngularXLimit.limit;
    const float mid = (low0 + high0) / 2.0f, d = BaseBodyPartController::SpreadOf(p->bodyType);
    p->SetHealth(c.health * p->maxHealth);
    EXPECT_FLOAT_EQ(p->Health(), c.stored * p->maxHealth);
    auto clampDeg = [](float a) { return std::clamp(a, -180.0f, 180.0f); };
    EXPECT_NEAR(p->configJoint->lowAngularXLimit().limit, clampDeg(mid - d + (low0 - (mid - d)) * c.limitShare), 1e-3f);
    EXPECT_NEAR(p->configJoint->highAngularXLimit().limit, clampDeg(mid + d + (high0 - (mid + d)) * c.limitShare),
                1e-3f);
    EXPECT_NEAR(p->configJoint->breakForce(), 440.0f * 71.4f * c.limitShare, 1e-1f);
    EXPECT_NEAR(p->configJoint->breakTorque(), 600.0f * 71.4f * c.limitShare, 1e-1f);
    EXPECT_EQ(p->configJoint->lowAngularXLimit().bounciness, 0.0f);
    // All cases share one human, so each part goes back to full health before the next row.
    p->SetHealth(p->maxHealth);
  }
  // Below -1 stores -1, and the break limits stay at 0.
  BaseBodyPartController* hand = Part(h, "HandLeft");
  hand->SetHealth(-7.0f);
  EXPECT_EQ(hand->Health(), -1.0f);
  EXPECT_EQ(hand->configJoint->breakForce(), 0.0f);
  // The ratio isn't cut off at zero: a stored -1 out of 40 gives -0.025.
  EXPECT_EQ(hand->GetPercentHealth(), -1.0f / 40.0f);
}

// Zero health leaves the joint a break force of 0, so the load of the hanging hand is enough to
// part it. The first 1.5 seconds let the human settle at full health.
TEST_F(Parts, AHandAtZeroHealthTearsOffUnderItsOwnWeightOnce) {
  HumanController* h = w.Spawn();
  w.Seconds(1.5f);
  BaseBodyPartController* hand = Part(h, "HandRight");
  hand->SetHealth(0.0f);
  w.Seconds(1.0f);
  EXPECT_TRUE(hand->IsBreakedPart());
  EXPECT_FALSE(hand->configJoint);
  EXPECT_GT(engine::distance(hand->transform().position(), w.PartObject(h, "ArmRight")->transform().position()), 0.3f);
}

// Every row must tear its part off, but only the head and the lower body reach the human's two
// counters; the limbs must leave both at 0.
TEST_F(Parts, AHeadOrTorsoBreakCallsDeadAndDisableParentRbOnceEach) {
  struct Case {
    const char* part;
    int calls;
  };
  const Case cases[] = {{"Head", 1}, {"LowerBody", 1}, {"HandLeft", 0}, {"FootRight", 0}};
  // Built once and reused by each case. If the human's type were missing from the template, find
  // would return npos and replace would throw, so the test can't quietly run on an unpatched
  // human.
  const std::string counting = [] {
    std::string t = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Objects/Living/TomatoMan.json");
    const std::string from = "\"HumanController\"";
    t.replace(t.find(from), from.size(), "\"CountingHuman\"");
    // The base handling alone: the material parts add deaths of their own.
    const std::string meat = "\"BodyPartTomato\"", base = "\"BaseBodyPartController\"";
    for (size_t at = t.find(meat); at != std::string::npos; at = t.find(meat, at)) t.replace(at, meat.size(), base);
    return t;
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    // Each case gets its own assets and world, because a torn human can't serve the next row and
    // the counters must start afresh.
    HumanAssets a({}, {}, {{"HumanTests/CountingMan.json", counting}});
    HumanWorld run;
    auto* h = run.Spawn<CountingHuman>(0.0f, 0.05f, -90.0f, "HumanTests/CountingMan");
    ASSERT_NE(h, nullptr);
    run.Seconds(1.0f);
    auto* p = HumanWorld::PartObject(h, c.part)->getComponent<BaseBodyPartController>();
    p->SetHealth(0.0f);
    run.Seconds(1.0f);
    EXPECT_TRUE(p->IsBreakedPart());
    EXPECT_EQ(h->dead, c.calls);
    EXPECT_EQ(h->disabledParent, c.calls);
  }
}

// The two stretches bracket the limit: 1.19 times the spawned distance from the arm is tolerated,
// 1.3 times counts as a break.
TEST_F(Parts, ResumingWithALimbStretchedPastItsRestDistanceRunsTheBreakHandling) {
  struct Case {
    float stretch;
    bool breaks;
  };
  const Case cases[] = {{1.3f, true}, {1.19f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stretch);
    HumanAssets a;
    HumanWorld run;
    // Without gravity the hand stays near its rest distance from the arm, so the stretch factor
    // alone decides the outcome.
    run.world->setGravity(Vec3(0.0f));
    HumanController* h = run.Spawn(0.0f, 1.0f);
    run.Seconds(0.1f);
    auto* hand = HumanWorld::PartObject(h, "HandRight")->getComponent<BaseBodyPartController>();
    const Vec3 arm = hand->connectedRB->transform().position();
    const Vec3 at = hand->transform().position();
    hand->transform().setPosition(arm + (at - arm) * c.stretch);
    // Called straight after the move, with no step between, so the joint has no chance to pull the
    // hand back first.
    hand->OnResumeGame();
    EXPECT_EQ(hand->IsBreakedPart(), c.breaks);
    EXPECT_TRUE(hand->configJoint);  // the joint itself stays
    EXPECT_NEAR(engine::distance(hand->mRigidbody->position(), hand->transform().position()), 0.0f, 1e-4f);
  }
}

// The second tint arrives while the first is still showing. If it saved cyan as the colour to
// restore, hiding would leave the head cyan instead of white.
TEST_F(Parts, StackedTintsEndOnThePlainColour) {
  HumanController* h = w.Spawn();
  BaseBodyPartController* head = Part(h, "Head");
  ASSERT_FALSE(head->allMeshChilds.empty());
  const engine::Color cyan{0, 1, 1, 1}, yellow{1, 1, 0, 1}, white{1, 1, 1, 1};
  head->ShowHighLight(cyan);
  head->ShowHighLight(yellow);
  EXPECT_EQ(head->allMeshChilds.front()->material().getColor("_Color"), yellow);
  head->HideHighLight();
  for (const auto& r : head->allMeshChilds) EXPECT_EQ(r->material().getColor("_Color"), white);
}

TEST_F(Parts, TheThreeHoldQueriesAnswerZeroWithAWarning) {
  HumanController* h = w.Spawn();
  BaseBodyPartController* hand = Part(h, "HandLeft");
  // Must exist before the queries run, since the warnings are counted from its lines. Other log
  // output is ignored by matching both level and text.
  engine::log::Capture log;
  EXPECT_EQ(hand->GetHumanHandHoldType(), 0);
  EXPECT_EQ(hand->GetOffsetHumanHold(), Vec3(0.0f));
  EXPECT_EQ(hand->GetAngleOffsetHumanHold(), 0.0f);
  size_t warnings = 0;
  for (const auto& line : log.lines())
    if (line.level == engine::log::Level::Warn && line.text.find("not held by a human") != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 3u);
}

// The hand's row has a health of 0, so a plain division of health by maximum would be 0 / 0, which
// is NaN and equals nothing. Both the ratio and the break force scaled by health must come out as
// 0.
TEST(PartTables, AZeroHealthRowGivesTheRatioZero) {
  const std::string table =
      "bodyType,mass,health\nHead,5.6,60\nUpperBody,12,120\nMiddleBody,10,100\nLowerBody,9,100\nArm,4,60\n"
      "Hand,1.4,0\nUpperLeg,13,80\nLowerLeg,10,70\nFoot,5,50\n";
  HumanAssets assets({}, table);
  HumanWorld w;
  HumanController* h = w.Spawn();
  auto* hand = HumanWorld::PartObject(h, "HandRight")->getComponent<BaseBodyPartController>();
  EXPECT_EQ(hand->GetPercentHealth(), 0.0f);
  hand->SetHealth(0.0f);
  EXPECT_EQ(hand->configJoint->breakForce(), 0.0f);
}

}  // namespace
}  // namespace VelmoFramework::testing
