// The human's health on Map1: the death threshold by material, death (limp, once), the held
// item a death lets go of, lost control on game time, revival about the human's own body,
// a torn limb that forbids it, the saved state with its bad entries, and the body queries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/constant_force.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "humans/tests/EffectsFixture.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;
using Paras = std::vector<std::string>;

// The capture is declared before the world, so it also records what is logged while the world is
// built. Tests that count warnings clear it first.
struct HumanHealth : ::testing::Test {
  engine::log::Capture log;
  EffectsWorld e;

  // Looks at inactive children as well, so a force on a switched-off part counts. With no force
  // left at all the answer is true for either value.
  static bool AllForces(HumanController* h, bool enabled) {
    for (engine::ConstantForce* f : h->gameObject().getComponentsInChildren<engine::ConstantForce>(true))
      if (f->enabled() != enabled) return false;
    return true;
  }
  // The human's own timers, by handle.
  static bool AnyTimer(HumanController* h) {
    // The array holds pointers to the human's own handles, so the present state of each is read. A
    // new timer on the human has to be added here, or the death test will not see it.
    for (const engine::TweenHandle* t : {&h->tweenCheckOnGround, &h->tweenUpdateForceHead, &h->tweenAttack,
                                         &h->tweenWalkAnimation, &h->tweenBalance, &h->tweenDelayDead})
      if (t->isRunning()) return true;
    return false;
  }
  static Vec3 At(HumanController* h, const char* part) {
    return HumanWorld::PartObject(h, part)->transform().position();
  }
};

TEST_F(HumanHealth, DiesStrictlyBelowItsMaterialsShareOfMaxHealth) {
  struct Case {
    MaterialType material;
    float health;
    bool dies;
  };
  // Each limit is tested from both sides. With a maximum of 100, Meat, Plastic and Wood die at
  // 74.9 but live at exactly 75, and Metal does the same around 50. The last three materials have
  // no limit and survive even -50.
  const std::vector<Case> cases = {
      {MaterialType::Meat, 74.9f, true},     {MaterialType::Meat, 75.0f, false},
      {MaterialType::Plastic, 74.9f, true},  {MaterialType::Plastic, 75.0f, false},
      {MaterialType::Wood, 74.9f, true},     {MaterialType::Wood, 75.0f, false},
      {MaterialType::Metal, 49.9f, true},    {MaterialType::Metal, 50.0f, false},
      {MaterialType::None, -50.0f, false},   {MaterialType::Concrete, -50.0f, false},
      {MaterialType::Fabric, -50.0f, false},
  };
  float x = -18.0f;
  for (const Case& c : cases) {
    EffectsHuman* h = e.Spawn(x += 3.0f);
    ASSERT_NE(h, nullptr);
    // The order matters: material and maximum are set first, then full health, so that the second
    // SetHealth is the only one that can cross the limit.
    h->bodyMaterial = c.material;
    h->maxHealth = 100.0f;
    h->SetHealth(100.0f);
    h->SetHealth(c.health);
    EXPECT_EQ(h->IsDied(), c.dies) << engine::enumName(c.material) << " at " << c.health;
    e.Destroy(&h->gameObject());
  }
}

TEST_F(HumanHealth, DeadGoesLimpOnceWithNoRootBodyTieForceFlagOrTimer) {
  EffectsHuman* h = e.Standing();
  ASSERT_TRUE(HumanWorld::Standing(h));
  ASSERT_TRUE(h->getComponent<engine::RigidBody>() && h->getComponent<engine::ConfigurableJoint>());
  // Raised beforehand, because a flag that was never up would pass the check below without the
  // death having lowered it.
  h->teamFlag->setActive(true);
  log.clear();
  h->Dead();
  // The second call must do nothing: the warning and the StopAutoAttack call are each expected
  // only once.
  h->Dead();
  EXPECT_EQ(WarningsWith(log, "HumanController.Dead"), 1u);
  EXPECT_EQ(h->Count("StopAutoAttack"), 1);
  // Time runs before the checks, so a force or timer that switched itself on again in the next
  // frame would show up.
  e.Seconds(0.02f);
  EXPECT_EQ(h->getComponent<engine::RigidBody>(), nullptr);
  EXPECT_EQ(h->getComponent<engine::ConfigurableJoint>(), nullptr);
  EXPECT_TRUE(AllForces(h, false));
  EXPECT_FALSE(h->teamFlag->activeSelf());
  EXPECT_FALSE(AnyTimer(h));
  e.Seconds(3.0f);
  // Down with its head on the floor (a standing one holds its hips 1.1 and its head 2.2 up),
  // neither pinned nor flung. Straight knees may leave it folded over its feet, hips still up.
  EXPECT_FALSE(HumanWorld::Standing(h));
  EXPECT_LT(At(h, "LowerBody").y, kMapFloorY + 0.95f);
  EXPECT_LT(At(h, "Head").y, kMapFloorY + 0.5f);
  EXPECT_LT(std::fabs(At(h, "MiddleBody").x), 2.0f);
  // The health still moves the targets, which drive nothing.
  const float head = h->dictDefaultForceParts.get(BodyType::Head);
  h->SetHealth(h->maxHealth * 0.5f);
  EXPECT_NEAR(h->dictTargetForceParts.get(BodyType::Head), head * 0.5f, 1e-2f);
  EXPECT_TRUE(AllForces(h, false));
}

TEST_F(HumanHealth, ADeadHandKeepsItsGunAndLetsGoOfAnItemKeptActiveWhileAttacking) {
  struct Case {
    const char* item;
    bool jointed;
    int drops;
  };
  float x = -6.0f;
  // The two ways of holding end differently. The gun hangs on a joint and stays in the dead hand
  // without a drop; the other item has no joint and must be told once that it was let go.
  for (const Case& c : {Case{kRecordingGun, true, 0}, Case{kActiveItem, false, 1}}) {
    EffectsHuman* h = e.Standing(x += 4.0f);
    engine::GameObject* hand = HumanWorld::PartObject(h, "HandRight");
    engine::GameObject* item = e.Place(c.item, hand->transform().position());
    ASSERT_NE(item, nullptr) << c.item;
    // Makes this human carry out the hold itself; other tests only look at the recorded names in
    // `held`.
    h->holdForReal = true;
    h->HoldWeapon(item);
    ASSERT_TRUE(h->isHoldWeapon) << c.item;
    ASSERT_EQ(h->jointConnectWeapons.size(), c.jointed ? 1u : 0u) << c.item;
    // Taken before the death. The reference turns false if the joint is destroyed, which is how
    // the check below tells a kept grip from a lost one.
    engine::Ref<engine::Joint> grip = c.jointed ? h->jointConnectWeapons[0] : engine::Ref<engine::Joint>();
    h->Dead();
    e.Seconds(1.0f);
    auto* recording = item->getComponent<LetGoRecorder>();
    EXPECT_EQ(recording->drops, c.drops) << c.item;
    if (c.jointed) {
      ASSERT_TRUE(grip) << "the hold joint is gone";
      EXPECT_EQ(grip->connectedBody(), hand->getComponent<engine::RigidBody>());
      EXPECT_LT(engine::distance(item->transform().position(), hand->transform().position()), 0.3f);
    }
  }
}

TEST_F(HumanHealth, LostControllKillsAfterItsDelayOfGameTimeAndKeepsTheFirstDeadline) {
  EffectsHuman* h = e.Standing();
  // Drops the calls recorded while the human was getting up, so the list compared below holds only
  // those of LostControll, in their order.
  h->calls.clear();
  h->LostControll(2.0f);
  EXPECT_EQ(h->calls, (std::vector<std::string>{"AutoAttack off", "AnimWalkTween"}));
  e.Seconds(1.0f);
  // A later call must not move the deadline. The first one set it to 2 s: 1.0 plus 0.9 leaves the
  // human alive at 1.9, the paused 3 s do not count, and the last 0.2 reach 2.1 and kill it.
  h->LostControll(10.0f);
  EXPECT_EQ(h->Count("AnimWalkTween"), 1);
  e.Seconds(0.9f);
  EXPECT_FALSE(h->IsDied());
  e.Pause(true);
  e.Seconds(3.0f);
  EXPECT_FALSE(h->IsDied());
  e.Pause(false);
  e.Seconds(0.2f);
  EXPECT_TRUE(h->IsDied());
}

// Killed by a death injection, shoved away from where the root was left, then revived: the
// root comes to the middle of the body without moving any part, the human stands up there
// and turns about its own body.
TEST_F(HumanHealth, ARevivedHumanStandsUpAndTurnsAboutItsOwnBody) {
  EffectsHuman* h = e.Standing(-4.0f);
  const float health = h->Health();
  // The injection kills through a body part, without touching the health; the same health is
  // expected after the revival.
  e.Part(h, "UpperBody")->InjectDead(Vec3(0.0f));
  EXPECT_TRUE(h->IsDied());
  e.Seconds(2.0f);
  // Moving each part by the same amount keeps the pose while the root stays behind, which opens
  // the gap the revival has to close.
  for (const auto& ref : h->baseBodyParts) {
    engine::Transform& t = ref->transform();
    t.setPosition(t.position() + Vec3(2.5f, 0.0f, 0.0f));
  }
  e.Seconds(1.0f);
  ASSERT_FALSE(HumanWorld::Standing(h));
  const Vec3 middle = At(h, "MiddleBody");
  const Vec3 head = At(h, "Head");
  // Guards the setup: unless the root is well away from the body, the checks on its new place
  // would prove nothing.
  ASSERT_GT(std::fabs(h->transform().position().x - middle.x), 1.5f);

  // Revived through another part than the one that took the death injection, since both act on the
  // whole human.
  e.Part(h, "ArmLeft")->InjectRevive(Vec3(0.0f));
  EXPECT_FALSE(h->IsDied());
  // Checked before any frame runs. The root jumps to the middle part, yet the head keeps its world
  // position, so the move must not carry the parts along.
  EXPECT_NEAR(engine::distance(h->transform().position(), middle), 0.0f, 1e-3f);
  EXPECT_NEAR(engine::distance(At(h, "Head"), head), 0.0f, 1e-3f);
  // The death removed the root's body and its tie. Both have to be built anew with the same
  // settings as at assembly: the constraints, the head's mass and the link to the middle part.
  auto* body = h->getComponent<engine::RigidBody>();
  auto* tie = h->getComponent<engine::ConfigurableJoint>();
  ASSERT_TRUE(body && tie);
  EXPECT_EQ(body->constraints(), 88);
  EXPECT_FLOAT_EQ(body->mass(), HumanWorld::PartObject(h, "Head")->getComponent<engine::RigidBody>()->mass());
  EXPECT_EQ(tie->connectedBody(), HumanWorld::PartObject(h, "MiddleBody")->getComponent<engine::RigidBody>());
  EXPECT_TRUE(AllForces(h, true));
  EXPECT_EQ(h->Health(), health);
  EXPECT_FALSE(h->teamFlag->activeSelf());

  bool stood = false;
  // The time needed to get up depends on how the body lies, so it is polled every 0.1 s for at
  // most four seconds and ends with the first standing pose.
  for (int i = 0; i < 40 && !stood; ++i) {
    e.Seconds(0.1f);
    stood = HumanWorld::Standing(h);
  }
  ASSERT_TRUE(stood) << "head " << At(h, "Head").y << ", hips " << At(h, "LowerBody").y;
  e.Seconds(1.0f);
  const float x = At(h, "MiddleBody").x;
  const float yaw = UltilsFuntion::WrapAngle(h->transform().localEulerAngles().y);
  h->isRightSide = !h->isRightSide;  // the balance blend turns it round
  e.Seconds(3.0f);
  // A full turn goes between -90 and 90, a difference of 180. Both ends lie far from the jump at
  // 180 degrees, so the wrapped angles can be subtracted directly.
  EXPECT_GT(std::fabs(UltilsFuntion::WrapAngle(h->transform().localEulerAngles().y) - yaw), 150.0f);
  EXPECT_LT(std::fabs(At(h, "MiddleBody").x - x), 1.0f);  // about a pivot left 2.5 away it would swing 5
  EXPECT_TRUE(HumanWorld::Standing(h));
}

// A torn-off limb, however it came about, forbids a revive; a freeze joint giving way tears
// nothing; a human enabled again has no torn limb.
TEST_F(HumanHealth, AHumanThatLostALimbStaysDead) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything and get the world and
    // the human as arguments.
    void (*tear)(EffectsWorld&, HumanController*);
    bool torn;
  };
  const Case cases[] = {
      {"the engine breaks the joint",
       [](EffectsWorld& w, HumanController* h) {
         EffectsWorld::Part(h, "HandLeft")->SetHealth(0.0f);
         // The break comes from the physics step, so time has to run after the hand's health drops
         // to zero.
         w.Seconds(1.0f);
       },
       true},
      {"a saved map restores it broken",
       [](EffectsWorld&, HumanController* h) {
         EXPECT_EQ(EffectsWorld::Part(h, "HandLeft")->RestoreParas({"True", "40", "False", "False", "0"}), "");
       },
       true},
      {"the resume check finds it pulled away",
       [](EffectsWorld& w, HumanController* h) {
         // While paused, no physics step can pull the hand back to its arm. The resume event is
         // then raised directly, so the check sees the gap of about 0.42 as it was made.
         w.Pause(true);
         engine::Transform& hand = HumanWorld::PartObject(h, "HandLeft")->transform();
         hand.setPosition(hand.position() + Vec3(0.3f, -0.3f, 0.0f));
         w.w().root->gameEvents->onResumeGame.raise();
       },
       true},
      {"only the freeze joint gives way",
       [](EffectsWorld& w, HumanController* h) {
         BodyPartTomato* hand = EffectsWorld::Part(h, "HandLeft");
         hand->Freeze();
         w.Seconds(0.02f);
         // Calls the handler directly with the freeze joint. It has to look at which joint broke:
         // this one is no limb, so the human must not count as torn.
         hand->onJointBreak(1.0f, hand->configJointFreeze.get());
       },
       false},
  };
  float x = -10.0f;
  for (const Case& c : cases) {
    EffectsHuman* h = e.Standing(x += 4.0f);
    ASSERT_FALSE(h->isBreakedPart);
    c.tear(e, h);
    EXPECT_EQ(h->isBreakedPart, c.torn) << c.name;
    // Killed and then revived in each case. Only the untorn human may come back, with its forces
    // on; the others stay dead and their forces off.
    e.Part(h, "Head")->InjectDead(Vec3(0.0f));
    e.Part(h, "UpperBody")->InjectRevive(Vec3(0.0f));
    EXPECT_EQ(h->IsDied(), c.torn) << c.name;
    EXPECT_TRUE(AllForces(h, !c.torn)) << c.name;
    // Switching the object off and on runs the enable step, which clears the mark of the torn
    // limb.
    h->gameObject().setActive(false);
    h->gameObject().setActive(true);
    EXPECT_FALSE(h->isBreakedPart) << c.name;
  }
}

TEST_F(HumanHealth, SavedStateRestoresTheHoldAndDeathAndSkipsWhatItCannotUse) {
  // The saved state names its item, and the name is looked up among the objects in this list. It
  // gets one usable item, one object without a body and one with a body that is no item.
  e.gameplay->AddObjectToList(e.Place(kRecordingGun, Vec3(18.0f, 0.0f, 0.0f)));
  engine::GameObject* bodiless = e.scene().createObject("Bodiless");
  e.gameplay->AddObjectToList(bodiless);
  engine::GameObject* notItem = e.scene().createObject("NotAnItem");
  notItem->addComponent<engine::RigidBody>()->setUseGravity(false);
  e.gameplay->AddObjectToList(notItem);
  struct Case {
    Paras paras;
    std::vector<std::string> held;
    bool dead;
    const char* warning;  // empty: none
  };
  // Two kinds of bad entries differ here. An item that cannot be held loses only the hold: with
  // "Nobody" the death is still restored. A flag that is not True or False, or a list that is too
  // short, discards the whole state, so "Yes" leaves the human alive despite its final "True".
  // Upper and lower case do not matter.
  const std::vector<Case> cases = {
      {{"True", "Gun", "False"}, {"Gun"}, false, ""},
      {{"False", "", "True"}, {}, true, ""},
      {{"true", "Gun", "TRUE"}, {"Gun"}, true, ""},
      {{"True", "Nobody", "True"}, {}, true, "no object is named \"Nobody\""},
      {{"True", "Bodiless", "False"}, {}, false, "\"Bodiless\" has no body"},
      {{"True", "NotAnItem", "False"}, {}, false, "\"NotAnItem\" is not an item"},
      {{"Yes", "Gun", "True"}, {}, false, "value 0 \"Yes\" is not True or False"},
      {{"True", "Gun", "1"}, {}, false, "value 2 \"1\" is not True or False"},
      {{"True", "Gun"}, {}, false, "expected 3 values, found 2"},
  };
  float x = -16.0f;
  for (const Case& c : cases) {
    EffectsHuman* h = e.Spawn(x += 3.0f);
    // Cleared after the spawn, so only warnings from the restore are counted.
    log.clear();
    h->SetParasObject(c.paras, ModelObjectData{});
    EXPECT_EQ(h->held, c.held) << c.paras[0];
    EXPECT_EQ(h->IsDied(), c.dead) << c.paras[0];
    const std::string who = "SetParasObject: " + h->gameObject().name();
    // Counted by the human's name and again by the text, so a bad entry must give exactly one
    // warning that tells both who and why.
    EXPECT_EQ(WarningsWith(log, who), *c.warning ? 1u : 0u) << c.warning;
    if (*c.warning) {
      EXPECT_EQ(WarningsWith(log, c.warning), 1u) << c.warning;
    }
  }
}

// The restore goes through the real hold: the gun is back in the right hand, on its joint.
TEST_F(HumanHealth, SavedStatePutsTheGunBackInTheHand) {
  engine::GameObject* gun = e.Place(kRecordingGun, Vec3(6.0f, 0.0f, 0.0f));
  // Without this entry the restore could not find the gun by its name. It lies away from the
  // human, so the restore itself has to bring it to the hand.
  e.gameplay->AddObjectToList(gun);
  EffectsHuman* h = e.Standing();
  h->holdForReal = true;
  h->SetParasObject({"True", "Gun", "False"}, ModelObjectData{});
  EXPECT_TRUE(h->isHoldWeapon);
  EXPECT_EQ(h->holdingWeapon.get(), gun);
  ASSERT_EQ(h->jointConnectWeapons.size(), 1u);
  const engine::Joint* grip = h->jointConnectWeapons[0].get();
  ASSERT_NE(grip, nullptr);
  EXPECT_EQ(grip->connectedBody(), HumanWorld::PartObject(h, "HandRight")->getComponent<engine::RigidBody>());
  EXPECT_FALSE(h->IsDied());
}

TEST_F(HumanHealth, SavedStateNamesTheHeldItemAndTheDeath) {
  EffectsHuman* h = e.Spawn();
  EXPECT_EQ(*h->GetParasObject(), (Paras{"False", "", "False"}));
  engine::GameObject* gun = e.Place(kRecordingGun, Vec3(3.0f, 0.0f, 0.0f));
  // The hold is set through the fields alone, without a joint; the saved state reads just these
  // two and the death.
  h->holdingWeapon = engine::Ref<engine::GameObject>(gun);
  h->isHoldWeapon = true;
  h->Dead();
  EXPECT_EQ(*h->GetParasObject(), (Paras{"True", "Gun", "True"}));
  // With the item destroyed the reference is empty. The hold flag stays True, but the name must
  // come out blank instead of being read from the lost object.
  e.Destroy(gun);
  EXPECT_EQ(*h->GetParasObject(), (Paras{"True", "", "True"}));
}

TEST_F(HumanHealth, BodyQueriesFindThePartsAndPointsBetweenHeadAndHips) {
  EffectsHuman* h = e.Standing();
  // The point is random, so it is drawn twenty times; a single draw could lie on the segment by
  // luck.
  for (int i = 0; i < 20; ++i) {
    const Vec3 p = h->GetRandomPosBody();
    const Vec3 a = HumanWorld::PartObject(h, "Head")->getComponent<engine::RigidBody>()->position();
    const Vec3 b = At(h, "LowerBody");
    // On the segment: the distances to both ends add up to its length.
    EXPECT_NEAR(engine::distance(a, p) + engine::distance(p, b), engine::distance(a, b), 1e-3f);
  }
  // In these keys true stands for the right side and false for the left, while CheckBodyPartIsLeft
  // below answers the other way round.
  EXPECT_EQ(h->GetBodyPart(BodyType::Hand, false), HumanWorld::PartObject(h, "HandLeft"));
  EXPECT_EQ(h->GetPart({BodyType::Foot, true}), &HumanWorld::PartObject(h, "FootRight")->transform());
  const auto* leftArm = HumanWorld::PartObject(h, "ArmLeft")->getComponent<engine::RigidBody>();
  const auto* rightArm = HumanWorld::PartObject(h, "ArmRight")->getComponent<engine::RigidBody>();
  EXPECT_TRUE(h->CheckBodyPartIsLeft(BodyType::Arm, leftArm));
  EXPECT_FALSE(h->CheckBodyPartIsLeft(BodyType::Arm, rightArm));

  // A part the human lacks: none, with a warning; a lost head puts the point at the root.
  *h->dictConstantForceParts.find({BodyType::Hand, true}) = {};
  log.clear();
  EXPECT_EQ(h->GetPart({BodyType::Hand, true}), nullptr);
  EXPECT_EQ(WarningsWith(log, "GetPart"), 1u);
  e.Destroy(HumanWorld::PartObject(h, "Head"));
  // Compared exactly, since without a head there is no segment to choose from and the root's
  // position is returned as it is.
  EXPECT_EQ(h->GetRandomPosBody(), h->transform().position());
  EXPECT_EQ(h->GetBodyPart(BodyType::Head, true), nullptr);
}

}  // namespace
}  // namespace VelmoFramework::testing
