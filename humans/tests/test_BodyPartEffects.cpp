// The meat body part's effects on Map1, on the scene's game clock: fire (the death it brings,
// its spread a link at a time, water that keeps it away), ice (its tint, its lock on the
// neighbour, its spread, tearing and thawing, limbs with no joint), the item forms, wounds
// and their blood, acid, saws, piercing, armour, the pooled blood splashes, and delayed
// effects of a human that is deleted or disabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/SimplePool.hpp"
#include "humans/BloodSplashController.hpp"
#include "humans/tests/EffectsFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// Tinted compares with !=, so a part passes only when each of its meshes has exactly this colour,
// alpha included.
const engine::Color kCyan{0.0f, 1.0f, 1.0f, 1.0f};
const engine::Color kPlain{1.0f, 1.0f, 1.0f, 1.0f};

// gtest builds a new fixture for every test, so no world is shared between tests. The log is
// declared before the world, hence it already captures while the world is built and is destroyed
// after it.
struct BodyPartEffects : ::testing::Test {
  engine::log::Capture log;
  // Arms of 100 health, so that the fire's cost reads plainly.
  EffectsWorld e{FixtureText("dataTomatoManArm100.csv")};

  // A part without meshes counts as not tinted. Without that first check the loop would have
  // nothing to compare and any colour would pass.
  static bool Tinted(BaseBodyPartController* p, const engine::Color& c) {
    if (p->allMeshChilds.empty()) return false;
    for (const auto& r : p->allMeshChilds)
      if (r->material().color() != c) return false;
    return true;
  }
  // Links from `from` to every part, over partsConnected.
  static std::map<BaseBodyPartController*, int> Links(BaseBodyPartController* from) {
    // A breadth-first walk: each layer holds the parts one link further out, so a part is entered
    // once, at its shortest distance. The contains check also ends cycles, as neighbours may refer
    // back to each other.
    std::map<BaseBodyPartController*, int> hops{{from, 0}};
    std::vector<BaseBodyPartController*> frontier{from};
    while (!frontier.empty()) {
      std::vector<BaseBodyPartController*> next;
      for (BaseBodyPartController* p : frontier)
        for (const auto& ref : p->partsConnected)
          if (ref && !hops.contains(ref.get())) {
            hops[ref.get()] = hops[p] + 1;
            next.push_back(ref.get());
          }
      frontier = next;
    }
    return hops;
  }
  // The forearm's rotation relative to its arm, and its angle in degrees from `reference`.
  static engine::Quat Relative(HumanController* h) {
    // Taking the arm's rotation out of the forearm's leaves the bend at the elbow alone. A human
    // that tips over as a whole shows no change here.
    return glm::inverse(HumanWorld::PartObject(h, "ArmRight")->transform().rotation()) *
           HumanWorld::PartObject(h, "HandRight")->transform().rotation();
  }
  static float Bend(HumanController* h, const engine::Quat& reference) {
    return engine::angleBetween(reference, Relative(h));
  }
  static engine::RigidBody* Body(HumanController* h, const char* part) {
    return HumanWorld::PartObject(h, part)->getComponent<engine::RigidBody>();
  }
  // Counts objects by address, so a splash listed several times counts once. A null entry would
  // count as one object too.
  static size_t Distinct(const std::vector<engine::Ref<engine::GameObject>>& list) {
    std::set<engine::GameObject*> s;
    for (const auto& r : list) s.insert(r.get());
    return s.size();
  }
};

// --- Fire -----------------------------------------------------------------------------

TEST_F(BodyPartEffects, FireOnAMeatArmKillsAtOnceAndReachesEveryPartALinkEveryFifthOfASecond) {
  EffectsHuman* h = e.Standing();
  BodyPartTomato* arm = e.Part(h, "ArmRight");
  ASSERT_EQ(arm->maxHealth, 100.0f);
  const auto hops = Links(arm);
  // Fourteen reached parts means the link graph is connected from the arm. The loops below check
  // exactly the parts in this map, so a missing link would otherwise go unnoticed.
  ASSERT_EQ(hops.size(), 14u);
  arm->StartBurn(nullptr);
  EXPECT_EQ(arm->Health(), 80.0f);
  EXPECT_TRUE(h->IsDied());
  arm->StartBurn(nullptr);  // already burning: nothing
  EXPECT_EQ(arm->Health(), 80.0f);

  // The arm is entered at time 0 because it burns before the clock starts. The loop records the
  // others the first time they are seen burning.
  std::map<BaseBodyPartController*, float> caught{{arm, 0.0f}};
  const float t0 = e.Now();
  // Time is sampled every 0.02 s, so a catch can be noted up to one step late; the tolerance of
  // 0.03 below covers that. A part three links away is due after three spread delays.
  while (e.Now() - t0 < 2.0f) {
    e.Seconds(0.02f);
    for (const auto& [p, n] : hops)
      if (p->isBurning && !caught.contains(p)) caught[p] = e.Now() - t0;
  }
  for (const auto& [p, n] : hops) {
    const std::string name = p->gameObject().name();
    ASSERT_TRUE(caught.contains(p)) << name << " never caught fire";
    EXPECT_NEAR(caught[p], BodyPartTomato::kFireSpreadDelay * float(n), 0.03f) << name;
    // A part may have several burning neighbours, yet it pays the 20 once: a spread that reaches a
    // part already alight costs nothing, like the second StartBurn above.
    EXPECT_FLOAT_EQ(p->Health(), p->maxHealth - 20.0f) << name;
    // The cast is unchecked. It holds as long as this human is built of meat parts throughout;
    // another material in the prefab would make it undefined behaviour.
    auto* meat = static_cast<BodyPartTomato*>(p);
    ASSERT_TRUE(meat->goFireEffect) << name;
    EXPECT_TRUE(meat->goFireEffect->activeSelf()) << name;
  }
}

TEST_F(BodyPartEffects, AFilledPoolWithinReachKeepsFireAwayAnEmptyOrFarOneDoesNot) {
  struct Case {
    const char* name;
    float offset;  // of the pool's centre from the arm, along x; its water reaches 1 either way
    float level;
    bool burns;
  };
  // The water begins 1 before the pool's centre, so an offset of 3 leaves a gap of 2 and 7.5 a gap
  // of 6.5. The cases therefore place the protecting reach somewhere between 2 and 6.5, and show
  // that the level matters as well as the distance.
  for (const Case& c :
       {Case{"filled, 2 from its water", 3.0f, 1.0f, false}, Case{"empty, 2 from its bed", 3.0f, 0.0f, true},
        Case{"filled, 6.5 from its water", 7.5f, 1.0f, true}}) {
    EffectsHuman* h = e.Standing();
    BodyPartTomato* arm = e.Part(h, "ArmRight");
    engine::GameObject* pool = e.Pool(arm->transform().position() + Vec3(c.offset, 0.0f, 0.0f), c.level);
    ASSERT_NE(pool, nullptr);
    e.Seconds(0.02f);
    arm->StartBurn(nullptr);
    // One expected flag decides three results: a part kept from burning also pays no health and
    // does not cost the human its life.
    EXPECT_EQ(arm->isBurning, c.burns) << c.name;
    EXPECT_EQ(h->IsDied(), c.burns) << c.name;
    EXPECT_EQ(arm->Health(), c.burns ? 80.0f : 100.0f) << c.name;
    // The pool must go before the next round, or the filled one of the first case could still
    // shield the arm of the second.
    e.Destroy(pool);
    e.Destroy(&h->gameObject());
  }
}

// --- Ice ------------------------------------------------------------------------------

TEST_F(BodyPartEffects, FreezingABurningForearmPutsItOutHidesItsBloodAndSpreadsIce) {
  EffectsHuman* h = e.Standing();
  BodyPartTomato* hand = e.Part(h, "HandRight");
  BodyPartTomato* arm = e.Part(h, "ArmRight");
  // Blood and fire both come before the ice, so that Freeze has something to hide and to put out.
  hand->BleedingEffect(hand->transform().position(), 4, 0.6f);
  ASSERT_EQ(hand->poolBloods.size(), 1u);
  hand->StartBurn(nullptr);
  ASSERT_TRUE(hand->isBurning);
  hand->Freeze(nullptr);
  EXPECT_TRUE(hand->isFreeze);
  EXPECT_FALSE(hand->isBurning);
  EXPECT_FALSE(hand->goFireEffect->activeSelf());
  EXPECT_FALSE(hand->poolBloods[0]->activeSelf());
  EXPECT_TRUE(Tinted(hand, kCyan));
  // The lock is a second joint beside configJoint, tied to the same neighbour. It copies that
  // joint's break limits, so freezing a damaged limb gives it no new strength.
  engine::ConfigurableJoint* lock = hand->configJointFreeze.get();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->connectedBody(), Body(h, "ArmRight"));
  EXPECT_EQ(lock->breakForce(), hand->configJoint->breakForce());
  EXPECT_EQ(lock->breakTorque(), hand->configJoint->breakTorque());
  for (int i = 3; i < 6; ++i) EXPECT_EQ(lock->motion(i), engine::JointMotion::Locked);
  // The neighbour is still free after 0.06 s and frozen after 0.10 s, which brackets the delay of
  // the ice between the two.
  e.Seconds(0.06f);
  EXPECT_FALSE(arm->isFreeze);
  e.Seconds(0.04f);
  EXPECT_TRUE(arm->isFreeze);
  EXPECT_TRUE(Tinted(arm, kCyan));
}

// The same twist on the forearm of a frozen and of a plain human: only the plain one bends.
TEST_F(BodyPartEffects, AFrozenForearmHoldsItsPoseOnItsArm) {
  EffectsHuman* frozen = e.Standing(-3.0f);
  EffectsHuman* plain = e.Standing(3.0f);
  e.Part(frozen, "HandRight")->Freeze(nullptr);
  e.Seconds(1.0f);
  ASSERT_TRUE(e.Part(frozen, "FootLeft")->isFreeze);  // the ice reached the far foot
  // The rest poses are read after the second of simulation, so whatever the humans did while
  // settling is not counted as bending.
  const engine::Quat restFrozen = Relative(frozen), restPlain = Relative(plain);
  for (int i = 0; i < 30; ++i) {
    // Both humans get the same torque before each of the 30 steps, 0.6 s in all. The plain one is
    // the control: its bend of over 10 degrees proves the torque strong enough for the frozen
    // one's stillness to mean something.
    for (HumanController* h : {static_cast<HumanController*>(frozen), static_cast<HumanController*>(plain)})
      Body(h, "HandRight")->addTorque(Vec3(0.0f, 0.0f, 25.0f));
    e.Seconds(0.02f);
  }
  EXPECT_LT(Bend(frozen, restFrozen), 2.0f);
  EXPECT_GT(Bend(plain, restPlain), 10.0f);
}

// Frozen at a twentieth of its health, the forearm's joints stand 1/20 of the default break
// force: three times that tears it off, a third of it does not.
TEST_F(BodyPartEffects, AFrozenForearmTearsOffAtTheForceItsJointStoodWhenItFroze) {
  for (float share : {3.0f, 0.3f}) {
    EffectsHuman* h = e.Standing();
    BodyPartTomato* hand = e.Part(h, "HandRight");
    hand->SetHealth(hand->maxHealth * 0.05f);
    // Read after the health is lowered and before the freeze, since this weakened limit is the one
    // the lock takes over. Reading it earlier would give the full strength and the pulls below
    // would be twenty times too large.
    const float limit = hand->configJoint->breakForce();
    ASSERT_NEAR(limit, hand->defConfigJointBreakForce * 0.05f, 1.0f);
    hand->Freeze(nullptr);
    e.Seconds(0.5f);
    // The pull is applied anew before each of 15 steps, 0.3 s in all, and scaled by the limit: 3
    // times it in the first round, 0.3 times in the second.
    for (int i = 0; i < 15; ++i) {
      Body(h, "HandRight")->addForce(Vec3(0.0f, -share * limit, 0.0f));
      e.Seconds(0.02f);
    }
    e.Seconds(0.5f);
    // Both joints have to be gone, as either one left would still hold the forearm to its arm.
    const bool torn = !hand->configJoint && !hand->configJointFreeze;
    EXPECT_EQ(torn, share > 1.0f) << share;
    EXPECT_EQ(h->isBreakedPart, share > 1.0f) << share;
    e.Destroy(&h->gameObject());
  }
}

TEST_F(BodyPartEffects, ThawingAtHalfHealthLeavesHalfTheDefaultBreakLimitsAndThePlainColour) {
  EffectsHuman* h = e.Standing();
  BodyPartTomato* hand = e.Part(h, "HandRight");
  hand->SetHealth(hand->maxHealth * 0.5f);
  hand->Freeze(nullptr);
  // With both limits forced to 1, the thaw can reach the expected values only by computing them
  // from the defaults and the health share. Scaling or keeping the current limits would give at
  // most about 1.
  hand->configJoint->setBreakForce(1.0f);  // whatever the joint stood meanwhile
  hand->configJoint->setBreakTorque(1.0f);
  hand->UnFreeze();
  EXPECT_FALSE(hand->isFreeze);
  EXPECT_FLOAT_EQ(hand->configJoint->breakForce(), hand->defConfigJointBreakForce * 0.5f);
  EXPECT_FLOAT_EQ(hand->configJoint->breakTorque(), hand->defConfigJointBreakTorque * 0.5f);
  EXPECT_FALSE(hand->configJointFreeze);
  EXPECT_TRUE(Tinted(hand, kPlain));
}

// The item forms: StartBurn() sets nothing alight; Freeze() tints and locks without the flag
// and spreads nothing; UnFreeze() takes off the lock and the tint.
TEST_F(BodyPartEffects, TheItemFormsNeitherBurnNorSpreadIce) {
  EffectsHuman* h = e.Standing();
  BodyPartTomato* hand = e.Part(h, "HandRight");
  // Calls through the interface reach the forms without an argument. The forms that take a part
  // pointer, used in the other tests, are the ones that burn and spread.
  IGeneralObject& item = *hand;
  item.StartBurn();
  EXPECT_FALSE(hand->isBurning);
  EXPECT_EQ(hand->Health(), hand->maxHealth);
  EXPECT_FALSE(h->IsDied());
  item.Freeze();
  EXPECT_FALSE(hand->isFreeze);
  EXPECT_TRUE(hand->configJointFreeze);
  EXPECT_TRUE(Tinted(hand, kCyan));
  // Half a second is well past the 0.10 s in which the other form's ice reaches the neighbour, so
  // a spread would have shown by now.
  e.Seconds(0.5f);
  EXPECT_FALSE(e.Part(h, "ArmRight")->isFreeze);
  item.UnFreeze();
  EXPECT_FALSE(hand->configJointFreeze);
  EXPECT_TRUE(Tinted(hand, kPlain));
}

// A joint that holds the limb to nothing gets no lock: the limb is tinted and flagged and
// lies where physics puts it, never pinned to a point in the air.
TEST_F(BodyPartEffects, ALimbWhoseJointIsGoneGetsNoFreezeJoint) {
  struct Case {
    const char* name;
    std::function<void(EffectsWorld&, HumanController*)> loosen;
  };
  const Case cases[] = {
      {"torn off",
       [](EffectsWorld& w, HumanController* h) {
         // Zero health does not remove the joint by itself at once; the tear comes while the
         // simulation runs, hence the second that follows.
         EffectsWorld::Part(h, "HandRight")->SetHealth(0.0f);
         w.Seconds(1.0f);
       }},
      {"detached", [](EffectsWorld&, HumanController* h) { EffectsWorld::Part(h, "HandRight")->DisableJoint(); }},
      {"neighbour gone", [](EffectsWorld& w, HumanController* h) { w.Destroy(HumanWorld::PartObject(h, "ArmRight")); }},
  };
  for (const Case& c : cases) {
    EffectsHuman* h = e.Standing();
    BodyPartTomato* hand = e.Part(h, "HandRight");
    // The joint has to be lost before the freeze. Done afterwards, Freeze would still find a
    // neighbour to lock on to.
    c.loosen(e, h);
    hand->Freeze(nullptr);
    EXPECT_TRUE(hand->isFreeze) << c.name;
    EXPECT_TRUE(Tinted(hand, kCyan)) << c.name;
    EXPECT_FALSE(hand->configJointFreeze) << c.name;
    // Gives the limb time to fall. A limb pinned in the air would stay above the height checked
    // next, even though its flag and tint are right.
    e.Seconds(1.5f);
    EXPECT_LT(hand->transform().position().y, kMapFloorY + 0.35f) << c.name;
    e.Destroy(&h->gameObject());
  }
}

// --- Wounds and blood -----------------------------------------------------------------

TEST_F(BodyPartEffects, WoundsBleedThroughAtMostThreeBloodsThatSitBelowThePartAndMoveWithIt) {
  EffectsHuman* h = e.Standing();
  BodyPartTomato* arm = e.Part(h, "ArmLeft");
  // Half the height of the collider's world bounds, read once. That is enough because no game time
  // passes in the loop below, so the arm cannot turn and change its bounds.
  const float drop = arm->defCollider->bounds().extents.y;
  for (int wound = 1; wound <= 6; ++wound) {
    // Each wound sits 0.02 higher than the last, while the blood is expected at one fixed spot
    // under the part. This shows that the wound's own position does not place it.
    arm->BleedingEffect(arm->transform().transformPoint(Vec3(0.0f, 0.02f * float(wound), 0.0f)), 4, 0.6f);
    // Three counts grow differently: stored wounds stop at 5, the list gains an entry per wound,
    // and the objects in it stop at 3. After wound 6 they stand at 5, 6 and 3, so the list holds
    // repeats and its size is not the number of objects.
    EXPECT_EQ(arm->cntPosBleeding, std::min(wound, 5)) << wound;
    ASSERT_EQ(arm->poolBloods.size(), size_t(wound)) << wound;
    EXPECT_EQ(Distinct(arm->poolBloods), size_t(std::min(wound, 3))) << wound;
    engine::GameObject* latest = arm->poolBloods.back().get();
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->parent(), &arm->gameObject());
    EXPECT_NEAR(engine::distance(latest->transform().position(), arm->transform().position() - Vec3(0.0f, drop, 0.0f)),
                0.0f, 1e-4f)
        << wound;
  }
  // Children of the part: they go where it goes.
  std::vector<Vec3> local;
  for (const auto& b : arm->poolBloods)
    local.push_back(arm->transform().inverseTransformPoint(b->transform().position()));
  const Vec3 before = arm->transform().position();
  arm->InjectDead(Vec3(0.0f));
  e.Seconds(2.0f);
  // The part must really have moved, otherwise the comparison of local positions below would pass
  // even for blood left behind in the world.
  ASSERT_GT(engine::distance(arm->transform().position(), before), 0.3f);
  for (size_t i = 0; i < local.size(); ++i)
    EXPECT_NEAR(
        engine::distance(arm->transform().inverseTransformPoint(arm->poolBloods[i]->transform().position()), local[i]),
        0.0f, 1e-4f);
}

// Two separate records are compared here: the wound count rises to 2 although the part is frozen,
// while the blood list stays at the one made before the ice. Thawing shows that one again and is
// not expected to add the second.
TEST_F(BodyPartEffects, AFrozenPartStoresTheWoundWithoutBloodAndShowsItsBloodAgainOnThaw) {
  EffectsHuman* h = e.Standing();
  BodyPartTomato* arm = e.Part(h, "ArmLeft");
  arm->BleedingEffect(arm->transform().position(), 4, 0.6f);
  arm->Freeze(nullptr);
  arm->BleedingEffect(arm->transform().position(), 4, 0.6f);
  EXPECT_EQ(arm->cntPosBleeding, 2);
  ASSERT_EQ(arm->poolBloods.size(), 1u);
  EXPECT_FALSE(arm->poolBloods[0]->activeSelf());
  arm->UnFreeze();
  EXPECT_TRUE(arm->poolBloods[0]->activeSelf());
}

TEST_F(BodyPartEffects, ArmourWithHealthStopsBleedingAltogether) {
  EffectsHuman* h = e.Standing();
  BodyPartTomato* chest = e.Part(h, "UpperBody");
  chest->ApplyArmor(e.Piece(kArmorPiece), ClothesType::Armor);
  chest->BleedingEffect(chest->transform().position(), 4, 0.6f);
  // Unlike on a frozen part, the wound is not even stored, so there is nothing that could bleed
  // once the armour is gone.
  EXPECT_EQ(chest->cntPosBleeding, 0);
  EXPECT_TRUE(chest->poolBloods.empty());
}

// --- Acid, injections, saws and blades ------------------------------------------------

TEST_F(BodyPartEffects, AcidKillsHalfASecondOfGameTimeLaterButNotWhilePaused) {
  EffectsHuman* h = e.Standing();
  BodyPartTomato* leg = e.Part(h, "UpperLegLeft");
  // Dropping what was logged while the world and the human were set up leaves only the warning of
  // this injection to be counted.
  log.clear();
  leg->InjectAcid(leg->transform().position());
  EXPECT_EQ(WarningsWith(log, "InjectAcid"), 1u);
  ASSERT_EQ(leg->sourceInjectAcids.size(), 1u);
  EXPECT_GE(leg->sourceInjectAcids[0], 0);
  EXPECT_LT(leg->sourceInjectAcids[0], BodyPartTomato::kInjectionIds);
  // The game clock runs 0.4 s, stands still for the 2 s of pause, then runs to 0.46 s and 0.52 s.
  // The human lives at the first and is dead at the second, so the pause added nothing to the
  // delay.
  e.Seconds(0.4f);
  e.Pause(true);
  e.Seconds(2.0f);
  EXPECT_FALSE(h->IsDied());
  e.Pause(false);
  e.Seconds(0.06f);
  EXPECT_FALSE(h->IsDied());
  e.Seconds(0.06f);
  EXPECT_TRUE(h->IsDied());
}

TEST_F(BodyPartEffects, InjectionIdsAreNeverTakenTwice) {
  std::vector<int> taken;
  for (int i = 0; i < 2000; ++i) {
    const int id = BodyPartTomato::DrawInjectionId(taken);
    ASSERT_TRUE(id >= 0 && id < BodyPartTomato::kInjectionIds);
    ASSERT_EQ(std::count(taken.begin(), taken.end(), id), 0);
    // The draw avoids the ids in the list it is given, so the caller has to add each new one. The
    // loop also needs at least 2000 possible ids, since with fewer a repeat could not be avoided.
    taken.push_back(id);
  }
}

TEST_F(BodyPartEffects, ASawTakesABareLimbOffAtTheNextLoadAndCutsArmourFirst) {
  EffectsHuman* h = e.Standing();
  BodyPartTomato* hand = e.Part(h, "HandLeft");
  hand->SawTrigger(hand->transform().position(), nullptr);
  EXPECT_EQ(hand->Health(), -1.0f);
  e.Seconds(1.0f);
  EXPECT_FALSE(hand->configJoint);
  EXPECT_TRUE(hand->isBreaked);

  BodyPartTomato* arm = e.Part(h, "ArmRight");
  ClothesPartController* sleeve = e.Piece(kArmorPiece);
  arm->ApplyArmor(sleeve, ClothesType::Armor);
  // Set after the piece is put on, so that 1 is the health the saw meets. The cut of 10 then
  // leaves 1 - 10 = -9: a piece's health may go below zero, and the excess is not passed on to the
  // arm.
  sleeve->SetHealth(1.0f);
  arm->SawTrigger(arm->transform().position(), nullptr);
  EXPECT_EQ(sleeve->Health(), -9.0f);
  EXPECT_EQ(arm->Health(), arm->maxHealth);
  // The same piece is still worn, but with its health below zero it no longer shields, so this
  // second cut lands on the arm.
  arm->SawTrigger(arm->transform().position(), nullptr);
  EXPECT_EQ(arm->Health(), -1.0f);
}

TEST_F(BodyPartEffects, OnlyMetalArmourStopsAPierceAndOnlyUntilItIsWornThrough) {
  EffectsHuman* h = e.Standing();
  struct Case {
    const char* part;
    const char* piece;  // none: bare
    float armourHealth;
    bool pierced;
  };
  // The three clothed cases separate material from health: an armour piece at 50 stops the blade,
  // trousers at 20 do not despite their health, and an armour piece at 0 no longer does. Each case
  // uses a different part, so no piece replaces another.
  for (const Case& c : {Case{"Head", nullptr, 0.0f, true}, Case{"UpperBody", kArmorPiece, 50.0f, false},
                        Case{"MiddleBody", kTrousersPiece, 20.0f, true}, Case{"ArmLeft", kArmorPiece, 0.0f, true}}) {
    BodyPartTomato* part = e.Part(h, c.part);
    if (c.piece) {
      ClothesPartController* piece = e.Piece(c.piece);
      part->ApplyArmor(piece, ClothesType::Armor);
      piece->SetHealth(c.armourHealth);
    }
    EXPECT_EQ(part->IsCanPierce(), c.pierced) << c.part;
  }
}

// --- Armour ---------------------------------------------------------------------------

TEST_F(BodyPartEffects, ArmourRulesForTrousersSuitsAndFeet) {
  struct Put {
    const char* piece;
    ClothesType kind;
  };
  struct Case {
    const char* name;
    const char* part;
    std::vector<Put> puts;  // the last is the one under test
    // The indices name pieces by the order they were put on. In the first case armour 0 stays, and
    // trousers 2 take the place of trousers 1, which is destroyed: a lower body keeps armour and
    // trousers side by side, whereas a full suit clears both.
    int armourIs;           // index into puts, -1 none
    int trousersIs;
    std::vector<int> destroyed;
  };
  const std::vector<Case> cases = {
      {"new trousers on a lower body in armour",
       "LowerBody",
       {{kArmorPiece, ClothesType::Armor},
        {kTrousersPiece, ClothesType::Trousers},
        {kTrousersPiece, ClothesType::Trousers}},
       0,
       2,
       {1}},
      {"a full suit over trousers and armour",
       "LowerBody",
       {{kTrousersPiece, ClothesType::Trousers}, {kArmorPiece, ClothesType::Armor}, {kFullSuit, ClothesType::Full}},
       2,
       -1,
       {0, 1}},
      {"armour over armour",
       "UpperBody",
       {{kArmorPiece, ClothesType::Armor}, {kArmorPiece, ClothesType::Armor}},
       1,
       -1,
       {0}},
      {"trousers on a thigh are its armour", "UpperLegLeft", {{kTrousersPiece, ClothesType::Trousers}}, 0, -1, {}},
      {"armour on a foot", "FootRight", {{kArmorPiece, ClothesType::Armor}}, 0, -1, {}},
  };
  for (const Case& c : cases) {
    EffectsHuman* h = e.Spawn();
    BodyPartTomato* part = e.Part(h, c.part);
    std::vector<ClothesPartController*> pieces;
    for (const Put& p : c.puts) {
      pieces.push_back(e.Piece(p.piece));
      part->ApplyArmor(pieces.back(), p.kind);
    }
    // Carries out pending destruction now, since no game time runs in this test. The count of
    // remaining pieces below depends on it.
    e.scene().flushDestroyed();
    EXPECT_EQ(part->armor.get(), c.armourIs < 0 ? nullptr : pieces[size_t(c.armourIs)]) << c.name;
    EXPECT_EQ(part->lowerbodyTrousers.get(), c.trousersIs < 0 ? nullptr : pieces[size_t(c.trousersIs)]) << c.name;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const bool gone = std::find(c.destroyed.begin(), c.destroyed.end(), int(i)) != c.destroyed.end();
      // A destroyed piece's pointer is stale: only the kept ones are asked about.
      if (!gone) {
        EXPECT_FALSE(pieces[i]->destroyed()) << c.name << ": piece " << i;
      }
    }
    // Destroyed pieces are proved by counting: three put on and one destroyed must leave two in
    // the scene. This works because the human brings no pieces of its own and the cleanup below
    // empties the scene before the next case.
    EXPECT_EQ(e.scene().findAll<ClothesPartController>().size(), pieces.size() - c.destroyed.size()) << c.name;
    // Among these cases the foot is the one part whose collider ends up disabled under armour; the
    // others keep theirs.
    EXPECT_EQ(part->defCollider->enabled(), part->bodyType != BodyType::Foot) << c.name;
    for (ClothesPartController* p : e.scene().findAll<ClothesPartController>()) e.Destroy(&p->gameObject());
    e.Destroy(&h->gameObject());
  }
}

// --- Blood splashes -------------------------------------------------------------------

TEST_F(BodyPartEffects, ABloodSplashFadesOutOverEightToEighteenSecondsThenGoesBackToItsPool) {
  const PrefabName kinds[] = {PrefabName::BloodSplash, PrefabName::BloodSplash1, PrefabName::BloodSplash2,
                              PrefabName::BloodSplash3, PrefabName::BloodSplash4};
  std::vector<engine::GameObject*> splashes;
  std::vector<engine::Color> authored;
  for (PrefabName k : kinds) {
    engine::GameObject* prefab = e.w().root->prefabMgr->GetPrefab(k);
    ASSERT_NE(prefab, nullptr) << engine::enumName(k);
    splashes.push_back(SimplePool::Spawn(prefab, Vec3(0.0f, 2.0f, 0.0f), engine::identityQuat()));
    // Taken before any time passes, while the colour is still unfaded. The alpha serves as a
    // divisor below, hence the check that it is well above zero.
    authored.push_back(splashes.back()->getComponent<engine::SpriteRenderer>()->color());
    EXPECT_GT(authored.back().a, 0.5f);
  }
  // Four seconds is less than the shortest fade of eight, so every splash is still partly visible
  // and its alpha can be measured.
  e.Seconds(4.0f);
  std::vector<float> fade;  // each splash's length, read off its alpha
  for (size_t i = 0; i < splashes.size(); ++i) {
    const float a = splashes[i]->getComponent<engine::SpriteRenderer>()->color().a / authored[i].a;
    // With a linear fade of length L the alpha share after 4 s is 1 - 4/L, which gives L = 4 / (1
    // - a). A share of 0.6, for example, means 4 / 0.4 = 10 seconds.
    fade.push_back(4.0f / (1.0f - a));
    EXPECT_GE(fade.back(), BloodSplashController::kFadeMin - 0.1f);
    EXPECT_LE(fade.back(), BloodSplashController::kFadeMax + 0.1f);
  }
  // Moves the start back to the moment of spawning, so the return times count from the same zero
  // as the fade lengths.
  const float t0 = e.Now() - 4.0f;
  // Minus one marks a splash not yet back in its pool. One that never returns keeps it and fails
  // the comparison at the end.
  std::vector<float> returned(splashes.size(), -1.0f);
  while (e.Now() - t0 < 18.5f) {
    e.Seconds(0.1f);
    for (size_t i = 0; i < splashes.size(); ++i)
      if (returned[i] < 0.0f && !splashes[i]->activeSelf()) returned[i] = e.Now() - t0;
  }
  for (size_t i = 0; i < splashes.size(); ++i) EXPECT_NEAR(returned[i], fade[i], 0.15f) << i;
  // Taken again from its pool, it starts from its authored colour.
  engine::GameObject* again =
      SimplePool::Spawn(e.w().root->prefabMgr->GetPrefab(kinds[0]), Vec3(0.0f), engine::identityQuat());
  // The pool has to hand out one of the objects already returned; a newly made one would carry the
  // authored colour anyway and prove nothing about the reset.
  EXPECT_TRUE(std::find(splashes.begin(), splashes.end(), again) != splashes.end());
  EXPECT_EQ(again->getComponent<engine::SpriteRenderer>()->color(), authored[0]);
}

TEST_F(BodyPartEffects, AResetReturnsEverySplashAtOnce) {
  std::vector<engine::GameObject*> splashes;
  for (int i = 0; i < 6; ++i)
    splashes.push_back(SimplePool::Spawn(e.w().root->prefabMgr->GetRandomBloodSplash(), Vec3(float(i), 2.0f, 0.0f),
                                         engine::identityQuat()));
  // One second is far short of the shortest fade, so a splash found inactive below was returned by
  // the reset. No time passes after the event either, so the return must happen within the raise
  // itself.
  e.Seconds(1.0f);
  e.w().root->gameEvents->onResetGame.raise();
  for (engine::GameObject* s : splashes) EXPECT_FALSE(s->activeSelf());
}

// --- Delayed effects of a human that goes -----------------------------------------------

// Deleted with a spread or the acid death pending, nothing touches it afterwards (clean under
// AddressSanitizer); disabled and enabled again, the pending effects are gone.
TEST_F(BodyPartEffects, AHumanThatGoesTakesItsPendingSpreadsAndAcidDeathWithIt) {
  EffectsHuman* burning = e.Standing(-8.0f);
  EffectsHuman* acid = e.Standing(-4.0f);
  EffectsHuman* frozen = e.Standing(0.0f);
  e.Part(burning, "ArmRight")->StartBurn(nullptr);
  e.Part(acid, "ArmRight")->InjectAcid(Vec3(0.0f));
  e.Part(frozen, "ArmRight")->Freeze(nullptr);
  // Short enough that the spreads and the acid death are all still pending when their humans are
  // deleted; the second that follows runs past the moments they were due.
  e.Seconds(0.04f);
  for (EffectsHuman* h : {burning, acid, frozen}) e.Destroy(&h->gameObject());
  e.Seconds(1.0f);

  EffectsHuman* paused = e.Standing(4.0f);
  BodyPartTomato* arm = e.Part(paused, "ArmRight");
  arm->InjectAcid(Vec3(0.0f));
  e.Part(paused, "FootLeft")->Freeze(nullptr);
  paused->gameObject().setActive(false);
  e.Seconds(0.2f);  // past the spread, short of the acid death
  paused->gameObject().setActive(true);
  // Together with the 0.2 s before, this goes well past the acid's half second. An injection that
  // had merely been suspended would kill here, and suspended ice would reach the shin.
  e.Seconds(1.0f);
  EXPECT_FALSE(paused->IsDied());
  EXPECT_FALSE(e.Part(paused, "LowerLegLeft")->isFreeze);
  EXPECT_TRUE(e.Part(paused, "FootLeft")->isFreeze);  // the flag itself stays through enabling
}

}  // namespace
}  // namespace VelmoFramework::testing
