// Body parts handled by the player: hold and drop, gravity spreading along the links, pins,
// resizing, poses, the status table and the action-menu answers that reach the human.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/joint.hpp"
#include "engine/render/animator.hpp"
#include "humans/tests/PartFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// The root's constraints while nobody holds the human: no travel along z and no tilt about x or z,
// which leaves movement in the x-y plane and turning about y.
constexpr int kHeldInPlane = engine::freeze::PositionZ | engine::freeze::RotationX | engine::freeze::RotationZ;

// The pointers are borrowed from the human's own references and are valid only as long as those
// parts exist.
std::vector<BaseBodyPartController*> AllParts(HumanController* h) {
  std::vector<BaseBodyPartController*> out;
  for (const auto& ref : h->baseBodyParts) out.push_back(ref.get());
  return out;
}

// Both anchors are taken in world space, so a joint that holds gives a distance near zero and one
// pulled apart gives the size of the gap.
float JointGap(const engine::Joint& j) { return engine::distance(j.anchorWorld(), j.connectedAnchorWorld()); }

// The widest gap between a part joint's two anchors.
float WidestJointGap(HumanController* h) {
  // Parts without a joint or with an unconnected one are skipped, so a human with no attached
  // joints gives 0.
  float widest = 0.0f;
  for (BaseBodyPartController* p : AllParts(h))
    if (p->configJoint && p->configJoint->connectedBody()) widest = std::max(widest, JointGap(*p->configJoint));
  return widest;
}

TEST_F(PartTest, GrabbingALimbShowsItsBarsAndFreesTheRootUntilItIsLetGo) {
  RecordingHuman* h = Spawn();
  w.Seconds(0.5f);
  RecordingPart* arm = Part(h, "ArmRight");
  engine::RigidBody* root = h->getComponent<engine::RigidBody>();
  // The plane lock has to be there before the grab, or finding it again after the drop would prove
  // nothing.
  ASSERT_EQ(root->constraints(), kHeldInPlane);

  arm->HoldObject();
  EXPECT_TRUE(arm->isHolding);
  EXPECT_TRUE(h->isPlayerHolding);
  EXPECT_EQ(root->constraints(), engine::freeze::None);
  ASSERT_EQ(hud->miniShown, std::vector<CategoryItemType>{CategoryItemType::Living});
  // The HUD keeps the part as its action interface, so the pointer is cast to that type before the
  // comparison.
  EXPECT_EQ(hud->miniFor.back().first, static_cast<IBaseActionObject*>(arm));
  EXPECT_EQ(hud->miniFor.back().second, nullptr);

  arm->HoldObject();  // a second hold changes nothing
  EXPECT_EQ(hud->miniShown.size(), 1u);

  arm->DropObject();
  EXPECT_FALSE(arm->isHolding);
  EXPECT_FALSE(h->isPlayerHolding);
  EXPECT_EQ(root->constraints(), kHeldInPlane);
  EXPECT_TRUE(h->Called("CheckActiveParachute"));
  EXPECT_EQ(hud->miniHidden, 1);

  // The recorded calls are cleared and the constraints removed by hand so that a second drop which
  // did act would show: it would put the plane lock back and record a call.
  h->calls.clear();
  root->setConstraints(engine::freeze::None);
  arm->DropObject();  // a drop without a hold changes nothing
  EXPECT_EQ(root->constraints(), engine::freeze::None);
  EXPECT_TRUE(h->calls.empty());
  EXPECT_EQ(hud->miniHidden, 1);
}

TEST_F(PartTest, GrabbingATornOffLimbStillHoldsTheHumanButMarksNothing) {
  RecordingHuman* h = Spawn();
  RecordingPart* hand = Part(h, "HandLeft");
  // Breaking the joint before the grab is what separates this test from the one above; the hold
  // itself is the same call.
  hand->HandleJointBreak(1.0f);
  engine::RigidBody* root = h->getComponent<engine::RigidBody>();
  engine::log::Capture log;

  hand->HoldObject();
  // The torn-off hand does not mark the human as held, yet the root is still freed and the bars
  // are still shown.
  EXPECT_FALSE(h->isPlayerHolding);
  EXPECT_EQ(root->constraints(), engine::freeze::None);
  EXPECT_TRUE(log.contains("HoldObject: " + h->gameObject().name()));
  EXPECT_EQ(hud->miniShown.size(), 1u);

  hand->DropObject();
  // The drop skips the parachute check that an attached limb asks for, but it still gives the root
  // its plane lock back.
  EXPECT_FALSE(h->Called("CheckActiveParachute"));
  EXPECT_EQ(root->constraints(), kHeldInPlane);
  EXPECT_TRUE(log.contains("DropObject: " + h->gameObject().name()));
}

TEST_F(PartTest, GravitySpreadsAlongTheLinksToTornOffLimbsAndTheRoot) {
  RecordingHuman* h = Spawn();
  w.Seconds(0.2f);
  // A torn-off hand keeps its links.
  RecordingPart* hand = Part(h, "HandRight");
  engine::ConfigurableJoint* handJoint = hand->configJoint.get();
  // The joint is switched off first, and the 0.1 s that follow let the scene finish removing it
  // before gravity is spread.
  handJoint->setEnabled(false);
  w.scene.destroy(handJoint);
  w.Seconds(0.1f);
  engine::RigidBody* root = h->getComponent<engine::RigidBody>();

  // One call on the head has to reach each part, the hand without a joint and the root body, which
  // is not in the part list and is checked on its own.
  Part(h, "Head")->TurnOffGravityScale();
  for (BaseBodyPartController* p : AllParts(h)) {
    SCOPED_TRACE(p->gameObject().name());
    EXPECT_FALSE(p->mRigidbody->useGravity());
    EXPECT_TRUE(p->isOffGravity);
    EXPECT_EQ(p->cacheMass, p->mRigidbody->mass());
    // The marker for where the change came from must be empty once the spread is done, so that the
    // next change can start from another part.
    EXPECT_EQ(p->sourceChangeGravity.get(), nullptr);
  }
  EXPECT_FALSE(root->useGravity());
  EXPECT_FALSE(hand->mRigidbody->useGravity());

  const float handMass = hand->mRigidbody->mass();
  // Gravity comes back from the foot although it was switched off from the head: the spread does
  // not depend on where it starts.
  Part(h, "FootLeft")->ChangeGravity(1.0f);
  for (BaseBodyPartController* p : AllParts(h)) {
    EXPECT_TRUE(p->mRigidbody->useGravity()) << p->gameObject().name();
    EXPECT_FALSE(p->isOffGravity);
  }
  EXPECT_TRUE(root->useGravity());
  // Turning gravity back on must leave the hand's mass as it was while gravity was off.
  EXPECT_EQ(hand->mRigidbody->mass(), handMass);

  // The human's own calls do the same for all parts and the root at once, with no part as the
  // starting point.
  h->TurnOffGravityAllPart();
  for (BaseBodyPartController* p : AllParts(h)) EXPECT_FALSE(p->mRigidbody->useGravity());
  EXPECT_FALSE(root->useGravity());
  h->TurnOnGravityAllPart();
  for (BaseBodyPartController* p : AllParts(h)) EXPECT_TRUE(p->mRigidbody->useGravity());
  EXPECT_TRUE(root->useGravity());
}

TEST_F(PartTest, ChangeGravityLogsItsValueAndSwitchesByItsSign) {
  RecordingHuman* h = Spawn();
  RecordingPart* head = Part(h, "Head");
  struct Case {
    float value;
    bool on;
  };
  // Only the sign counts: zero and below switch gravity off, anything above switches it on. The
  // order alternates off, on, off, on, so each call has to change the state left by the one
  // before.
  for (const Case& c : {Case{0.0f, false}, Case{2.5f, true}, Case{-1.0f, false}, Case{0.5f, true}}) {
    engine::log::Capture log;
    head->ChangeGravity(c.value);
    EXPECT_TRUE(log.contains("gravityScale: " + engine::formatFloat(c.value))) << c.value;
    // Read from the foot while the call went to the head, so each case also checks that the change
    // spread.
    EXPECT_EQ(Part(h, "FootRight")->mRigidbody->useGravity(), c.on) << c.value;
  }
}

TEST_F(PartTest, AResizedLimbStaysWithinItsRange) {
  RecordingHuman* h = Spawn();
  RecordingPart* hand = Part(h, "HandRight");
  struct Case {
    float asked, got;
  };
  // The scale is limited to 0.5 to 3: 5 becomes 3 and 0.1 becomes 0.5. It is set, not multiplied:
  // 1.7 asked after 0.5 gives 1.7, not 0.85.
  for (const Case& c : {Case{5.0f, 3.0f}, Case{0.1f, 0.5f}, Case{1.7f, 1.7f}}) {
    hand->Resize(c.asked);
    EXPECT_EQ(hand->transform().localScale(), Vec3(c.got)) << c.asked;
    EXPECT_EQ(h->transform().localScale(), Vec3(1.0f));
    EXPECT_FALSE(hand->isResizing);
  }
}

// The head scales the whole human: every joint still meets and the human stands.
TEST_F(PartTest, ResizingTheHeadScalesTheWholeHumanWhichStillStands) {
  for (float factor : {2.0f, 0.5f}) {
    SCOPED_TRACE(factor);
    // The human of the first pass is still in the scene, so the second stands 8 units away from
    // it.
    RecordingHuman* h = Spawn(factor > 1.0f ? -4.0f : 4.0f);
    w.Seconds(2.0f);
    // It must stand before the resize, so that a fall afterwards can be put down to the new scale.
    ASSERT_TRUE(HumanWorld::Standing(h));
    Part(h, "Head")->Resize(factor);
    EXPECT_EQ(h->transform().localScale(), Vec3(factor));
    // The factor goes to the human's root; the head's own scale stays 1, or it would be scaled
    // twice.
    EXPECT_EQ(Part(h, "Head")->transform().localScale(), Vec3(1.0f));
    w.Seconds(4.0f);
    // The limits grow with the human: the gap may reach 0.1 at factor 2 but only 0.025 at 0.5, and
    // the head must be 1.2 or 0.3 above the lower body.
    EXPECT_LT(WidestJointGap(h), 0.05f * factor);
    const float s = factor;
    EXPECT_GT(HumanWorld::Y(h, "Head"), HumanWorld::Y(h, "LowerBody") + 0.6f * s);
    EXPECT_GT(HumanWorld::Y(h, "LowerBody"), HumanWorld::Y(h, "FootRight") + 0.6f * s);
    // On the floor, not in it.
    EXPECT_GT(HumanWorld::Y(h, "FootLeft"), -0.05f);
    EXPECT_LT(HumanWorld::Y(h, "FootLeft"), 0.3f * s);
  }
}

TEST_F(PartTest, APinHoldsThePartInPlaceUntilOneUnpinFreesIt) {
  for (int pins : {1, 2}) {
    SCOPED_TRACE(pins);
    // Spawned 3 units up, so a head that was not pinned would fall during the second that follows.
    RecordingHuman* h = Spawn(pins == 1 ? -3.0f : 3.0f, 3.0f);
    RecordingPart* head = Part(h, "Head");
    for (int i = 0; i < pins; ++i) head->Pin(true);
    EXPECT_TRUE(head->GetStateAction(ActionObjectType::Freeze));
    const float y0 = HumanWorld::Y(h, "Head");
    w.Seconds(1.0f);
    EXPECT_NEAR(HumanWorld::Y(h, "Head"), y0, 0.05f);
    // A second pin while one is active must not add another joint; otherwise a single unpin would
    // leave the head hanging.
    EXPECT_EQ(head->gameObject().getComponents<engine::FixedJoint>().size(), 1u);
    ASSERT_TRUE(head->fixedJointPin);
    EXPECT_TRUE(head->fixedJointPin->enableCollision());
    // With no connected body the joint ties the head to a fixed place in the world, not to another
    // object.
    EXPECT_EQ(head->fixedJointPin->connectedBody(), nullptr);

    head->Pin(false);
    EXPECT_FALSE(head->GetStateAction(ActionObjectType::Freeze));
    w.Seconds(0.5f);
    EXPECT_LT(HumanWorld::Y(h, "Head"), y0 - 0.3f);
    EXPECT_TRUE(head->gameObject().getComponents<engine::FixedJoint>().empty());
  }
}

TEST_F(PartTest, ClearResetsTheActionsButLeavesHealthAndBrokenJoints) {
  RecordingHuman* h = Spawn();
  RecordingPart* arm = Part(h, "ArmLeft");
  // Each of these leaves something for the reset to undo, or, for the health and the break,
  // something it must not touch.
  arm->RunAnimWalk(true);
  arm->Pin(true);
  arm->AutoAttack(true);
  arm->CameraFollow(true);
  arm->transform().setLocalScale(Vec3(2.0f));
  arm->SetHealth(20.0f);
  arm->HandleJointBreak(1.0f);
  w.Seconds(0.1f);
  // Drops the calls made by the setup, so the list below holds only what Clear asks for.
  h->calls.clear();

  arm->Clear();
  for (const auto& [key, on] : arm->dictStatusActions) EXPECT_FALSE(on) << engine::enumName(key);
  EXPECT_EQ(arm->fixedJointPin.get(), nullptr);
  EXPECT_EQ(arm->transform().localScale(), arm->initScale);
  // The order is part of the check: the animation stops first, then the auto attack, then the
  // weapon is dropped.
  EXPECT_EQ(h->calls, (std::vector<std::string>{"CleanAnim", "AutoAttack off", "DropWeapon"}));
  EXPECT_EQ(arm->Health(), 20.0f);
  EXPECT_TRUE(arm->isBreaked);
  // The reference to the pin is empty at once, but the joint component itself is gone only after
  // the scene has run on.
  w.Seconds(0.1f);
  EXPECT_TRUE(arm->gameObject().getComponents<engine::FixedJoint>().empty());
}

TEST_F(PartTest, TheStatusTableHoldsItsTwelveKeysAndTakesNewOnes) {
  RecordingHuman* h = Spawn();
  RecordingPart* foot = Part(h, "FootRight");
  ASSERT_EQ(foot->dictStatusActions.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    // The table is an ordered list of pairs, so the keys must stand in the order of kStatusKeys,
    // each starting as false.
    EXPECT_EQ(foot->dictStatusActions[i].first, BaseBodyPartController::kStatusKeys[i]);
    EXPECT_FALSE(foot->dictStatusActions[i].second);
  }
  // A key that is not in the table reads as false, and asking for it does not add it: the size is
  // still 12 afterwards.
  EXPECT_FALSE(foot->GetStateAction(ActionObjectType::Flip));
  foot->SetStatusAction(ActionObjectType::Sit, true);
  EXPECT_EQ(foot->dictStatusActions.size(), 12u);
  EXPECT_TRUE(foot->GetStateAction(ActionObjectType::Sit));
  // Setting a missing key appends it at the end, while Sit, already present, was changed in place.
  foot->SetStatusAction(ActionObjectType::Flip, true);
  ASSERT_EQ(foot->dictStatusActions.size(), 13u);
  EXPECT_EQ(foot->dictStatusActions.back(), std::make_pair(ActionObjectType::Flip, true));
  EXPECT_TRUE(foot->GetStateAction(ActionObjectType::Flip));
  EXPECT_EQ(foot->GetStateAllAction(), foot->dictStatusActions);
}

// The thigh swings forward in the human's facing and stays there; the reset gives the joint
// its template motions back and lets the drive go.
TEST_F(PartTest, AThighPoseSwingsItForwardAndTheResetLetsItGo) {
  for (float yaw : {-90.0f, 90.0f}) {
    SCOPED_TRACE(yaw);
    RecordingHuman* h = Spawn(yaw < 0.0f ? -3.0f : 3.0f, 0.05f, yaw);
    w.Seconds(1.0f);
    // With the lower body pinned, the drive has to move the thigh instead of turning the body the
    // other way.
    Part(h, "LowerBody")->Pin(true);
    h->CalculateDirection();
    RecordingPart* thigh = Part(h, "UpperLegRight");
    // The thigh's rotation is taken relative to the body it is joined to, so any turn of the whole
    // human drops out of the measurement.
    const engine::Quat rest = glm::inverse(thigh->connectedRB->transform().rotation()) * thigh->transform().rotation();
    // Only the x axis may turn; locking y and z keeps the swing in one plane.
    thigh->SetAngularMotion(engine::JointMotion::Limited, engine::JointMotion::Locked, engine::JointMotion::Locked);
    thigh->SetTargetRotationJoint(Vec3(80.0f, 0.0f, 0.0f), 10000.0f, 1000.0f);
    const float maxForce = thigh->configJoint->slerpDrive().maximumForce;
    w.Seconds(2.0f);
    const engine::Quat now = glm::inverse(thigh->connectedRB->transform().rotation()) * thigh->transform().rotation();
    // The angle between two rotations is 2 * acos of their dot product, so 80 degrees gives a dot
    // near 0.766. fabs is needed because q and -q are the same rotation, and min keeps rounding
    // above 1 from making acos return NaN.
    const float swing = glm::degrees(2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(now, rest)))));
    EXPECT_NEAR(swing, 80.0f, 8.0f);
    // The knee went toward the facing.
    // The knee went toward the facing: dirAnim names world x by its z.
    const Vec3 hipToKnee = HumanWorld::PartObject(h, "LowerLegRight")->transform().position() -
                           HumanWorld::PartObject(h, "UpperLegRight")->transform().position();
    const Vec3 facing(h->dirAnim.z, 0.0f, h->dirAnim.x);
    EXPECT_GT(glm::dot(hipToKnee, facing), 0.2f);
    w.Seconds(1.0f);  // and stays
    const engine::Quat later = glm::inverse(thigh->connectedRB->transform().rotation()) * thigh->transform().rotation();
    // The dot is the cosine of half the angle, so a bound of cos(2 degrees) allows up to 4 degrees
    // of drift.
    EXPECT_GT(std::fabs(glm::dot(later, now)), std::cos(glm::radians(2.0f)));
    EXPECT_EQ(thigh->configJoint->slerpDrive().positionSpring, 10000.0f);
    EXPECT_EQ(thigh->configJoint->slerpDrive().positionDamper, 1000.0f);

    thigh->ResetToDefaultAngularMotion();
    EXPECT_EQ(thigh->configJoint->slerpDrive().positionSpring, 0.0f);
    EXPECT_EQ(thigh->configJoint->slerpDrive().positionDamper, 0.0f);
    // The reset takes the spring and damper to zero but keeps the force limit, so a later pose can
    // drive the joint again.
    EXPECT_EQ(thigh->configJoint->slerpDrive().maximumForce, maxForce);
    EXPECT_EQ(thigh->configJoint->angularXMotion(), thigh->defaultAngularXMotion);
    EXPECT_EQ(thigh->configJoint->angularYMotion(), thigh->defaultAngularYMotion);
    EXPECT_EQ(thigh->configJoint->angularZMotion(), thigh->defaultAngularZMotion);
  }
}

TEST_F(PartTest, ForceSetScaleMirrorsTheAxesAsked) {
  RecordingHuman* h = Spawn();
  RecordingPart* hand = Part(h, "HandLeft");
  struct Case {
    bool x, y;
    Vec3 want;
  };
  // A false flag turns its axis to -2 and a true one sets it to 1, so (false, true) gives x -2, y
  // 1. The z axis ends at 1 in each case.
  for (const Case& c : {Case{false, true, Vec3(-2.0f, 1.0f, 1.0f)}, Case{true, false, Vec3(1.0f, -2.0f, 1.0f)},
                        Case{false, false, Vec3(-2.0f, -2.0f, 1.0f)}, Case{true, true, Vec3(1.0f)}}) {
    // Set back to 2 each time, because the call before has already changed the scale.
    hand->transform().setLocalScale(Vec3(2.0f));
    hand->ForceSetScale(c.x, c.y);
    EXPECT_EQ(hand->transform().localScale(), c.want) << c.x << c.y;
  }
}

// What each action-menu operation asks of the human, and the status it sets.
TEST_F(PartTest, TheActionMenuReachesTheHumanThroughAnyPart) {
  RecordingHuman* h = Spawn();
  RecordingPart* part = Part(h, "UpperBody");
  EXPECT_EQ(part->HumanTeam(), TeamLivingType::None);  // a fresh human
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> calls;
    std::optional<ActionObjectType> status = std::nullopt;
    bool on = false;
  };
  const std::vector<Case> cases = {
      {"Active, no accessory", [&] { part->Active(); }, {"PickAccessoryNearest 10", "PickWeaponNearest 10"}},
      {"Active, accessory",
       [&] {
         // With an accessory found, Active stops there and does not go on to look for a weapon, as
         // it does in the case above. The flag is lowered again so that later cases do not see it.
         h->accessoryNearby = true;
         part->Active();
         h->accessoryNearby = false;
       },
       {"PickAccessoryNearest 10"}},
      {"Deactive", [&] { part->Deactive(); }, {"DropWeapon"}},
      {"AutoAttack on", [&] { part->AutoAttack(true); }, {"AutoAttack on"}, ActionObjectType::AutoAttack, true},
      {"AutoAttack off", [&] { part->AutoAttack(false); }, {"AutoAttack off"}, ActionObjectType::AutoAttack, false},
      {"Walk", [&] { part->RunAnimWalk(true); }, {"RunAnimWalk"}, ActionObjectType::Walk, true},
      {"Walk off", [&] { part->RunAnimWalk(false); }, {"CleanAnim"}, ActionObjectType::Walk, false},
      {"Sit", [&] { part->RunAnimSit(true); }, {"RunAnimSit"}, ActionObjectType::Sit, true},
      {"Sit off", [&] { part->RunAnimSit(false); }, {"CleanAnim"}, ActionObjectType::Sit, false},
      {"Crawl", [&] { part->RunAnimCrawl(true); }, {"RunAnimCrawl"}, ActionObjectType::Crawl, true},
      {"Crawl off", [&] { part->RunAnimCrawl(false); }, {"CleanAnim"}, ActionObjectType::Crawl, false},
      {"ClearAnim", [&] { part->ClearAnim(); }, {"CleanAnim"}},
      // Spawned facing yaw -90: the wrapped yaw is negative.
      {"Flip", [&] { part->Flip(); }, {"FlipAllPart left"}},
      {"Flip at +90",
       [&] {
         // The side comes from the human's yaw, not the part's: -90 flips left and +90 flips
         // right. The human keeps this facing for the cases that follow.
         h->transform().setLocalRotation(engine::euler(0.0f, 90.0f, 0.0f));
         part->Flip();
       },
       {"FlipAllPart right"}},
      {"SetTeam does nothing", [&] { part->SetTeam(TeamLivingType::Red); }, {}},
      {"AutoAim does nothing", [&] { part->AutoAim(true, 5.0f, 0.0f); }, {}},
      {"HumanTeam", [&] { part->SetHumanTeam(TeamLivingType::Green); }, {"ChangeTeam Green"}},
      {"ShowResize", [&] { part->ShowResize(true); }, {}, ActionObjectType::Resize, true},
      {"ShowChangeGravity", [&] { part->ShowChangeGravity(true); }, {}, ActionObjectType::ChangeGravity, true},
      {"CameraFollow", [&] { part->CameraFollow(true); }, {}, ActionObjectType::CameraFollow, true},
  };
  for (const Case& c : cases) {
    // Cleared before each action so that the exact comparison sees only the calls of this case; an
    // empty expected list then means the human was not asked for anything.
    h->calls.clear();
    c.act();
    EXPECT_EQ(h->calls, c.calls) << c.name;
    if (c.status) {
      EXPECT_EQ(part->GetStateAction(*c.status), c.on) << c.name;
    }
  }
  EXPECT_FALSE(part->IsTextureCleared());
  EXPECT_EQ(part->GetRandomPosInTexture(), part->transform().position());
}

TEST_F(PartTest, TheRangeRingFollowsTheAttackRadiusAndTheAutoAttackStatus) {
  RecordingHuman* h = Spawn();
  RecordingPart* hand = Part(h, "HandRight");
  engine::GameObject* ring = h->goRangeAttack.get();
  ASSERT_NE(ring, nullptr);
  EXPECT_FALSE(ring->activeSelf());
  // On, off and on again checks both directions and leaves the ring active for the radius change
  // below.
  for (bool on : {true, false, true}) {
    hand->SetStatusAction(ActionObjectType::AutoAttack, on);
    // The ring follows the stored status only when CheckAutoAttack is run, so the two calls belong
    // together in this order.
    hand->CheckAutoAttack();
    EXPECT_EQ(ring->activeSelf(), on);
  }
  hand->ChangeRangeAttack(8.0f);
  EXPECT_EQ(h->currentRadiusAttack, 8.0f);
  EXPECT_EQ(hand->GetCurrentRadiusAttack(), 8.0f);
  // The radius is used directly as the ring's scale, so 8 gives a scale of 8 on each axis.
  EXPECT_EQ(ring->transform().localScale(), Vec3(8.0f));
  EXPECT_EQ(ring->getComponentInChildren<engine::Animator>()->currentStateName(), "Show");
}

TEST_F(PartTest, CameraFollowOffStopsARunningFollow) {
  RecordingHuman* h = Spawn();
  // Set by hand to stand for a follow already under way; switching the follow off has to clear
  // this shared flag as well as the part's own status.
  gameplay->isCamFollowingObject = true;
  Part(h, "Head")->CameraFollow(false);
  EXPECT_FALSE(gameplay->isCamFollowingObject);
  EXPECT_FALSE(Part(h, "Head")->GetStateAction(ActionObjectType::CameraFollow));
}

// A part with no human (a lone object) or no joint answers every such operation with nothing.
TEST_F(PartTest, APartWithoutAHumanOrAJointDoesNothing) {
  engine::GameObject* o = w.scene.createObject("Lone", Vec3(0.0f, 3.0f, 0.0f), engine::identityQuat());
  o->addComponent<engine::BoxCollider>();
  o->addComponent<engine::RigidBody>();
  auto* part = o->addComponent<BaseBodyPartController>();
  part->Active();
  part->Deactive();
  part->AutoAttack(true);
  part->RunAnimWalk(true);
  part->Flip();
  part->ChangeRangeAttack(3.0f);
  part->CheckAutoAttack();
  part->SetHumanTeam(TeamLivingType::Red);
  part->SetTargetRotationJoint(Vec3(30.0f, 0.0f, 0.0f), 1.0f, 1.0f);
  part->SetMotion(engine::JointMotion::Locked, engine::JointMotion::Locked, engine::JointMotion::Locked);
  part->ResetToDefaultAngularMotion();
  part->Resize(2.0f);
  // Set after Resize so that the scale to be kept is known: without a human, Clear leaves 1.5
  // instead of going back to the initial scale.
  part->transform().setLocalScale(Vec3(1.5f));
  part->Clear();
  EXPECT_FALSE(part->GetStateAction(ActionObjectType::AutoAttack));
  EXPECT_FALSE(part->GetStateAction(ActionObjectType::Walk));
  EXPECT_EQ(part->HumanTeam(), TeamLivingType::None);
  EXPECT_EQ(part->transform().localScale(), Vec3(1.5f));
  // Holding and dropping do not need a human: the bars are still shown once and hidden once.
  part->HoldObject();
  part->DropObject();
  EXPECT_EQ(hud->miniShown.size(), 1u);
  EXPECT_EQ(hud->miniHidden, 1);
}

}  // namespace
}  // namespace VelmoFramework::testing
