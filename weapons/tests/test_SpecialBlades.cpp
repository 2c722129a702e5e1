// Excalibur's fire and the needle's thread, with their shipped templates and rows on Map1.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/joint.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "weapons/ExcaliburController.hpp"
#include "weapons/Needle.hpp"
#include "weapons/tests/BladeFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// Runs two special blades on a live map: each test places a blade through BladeWorld, drives one
// of its colliders into a body with Strike, lets simulated time pass and reads the result from
// public fields. The Excalibur tests compare health, bleeding and burn counts with whether the
// fire particles show. The Sewing tests follow the joints in the needle's connectedJoint and the
// rope entries in the gameplay list. Order matters inside a test, because a doused fire, a running
// cooldown or an earlier thread carries over into the next step.
class Excalibur : public BladeWorld {
 public:
  BaseBodyPartController* Head(HumanController* h) {
    return HumanWorld::PartObject(h, "Head")->getComponent<BaseBodyPartController>();
  }
  bool FireShows(ExcaliburController* s) {
    // Starting from the count keeps an empty or short list from passing the loop. The reference is
    // tested before it is used, so an expired particle gives false. A false result therefore means
    // that at least one particle is not showing, not that both are out.
    bool all = s->trFireParticles.size() == 2;
    for (const auto& p : s->trFireParticles) all = all && p && p->activeInHierarchy();
    return all;
  }
};

TEST_F(Excalibur, ItsBladeCutsAndSetsAlightUntilWaterPutsItsFireOut) {
  HumanController* first = Standing(-6.0f);
  HumanController* second = Standing(0.0f);
  ASSERT_TRUE(first && second);
  auto* sword = Place<ExcaliburController>(kExcalibur, Vec3(-6.0f, 4.0f, 0.0f), 180.0f);
  ASSERT_NE(sword, nullptr);
  EXPECT_TRUE(FireShows(sword));
  const float before = Head(first)->Health();
  Strike(sword, BladeCollider(sword), Head(first)->gameObject());
  EXPECT_TRUE(Head(first)->isBurning);
  EXPECT_GE(before - Head(first)->Health(), 55.0f) << "the cut, then the burn's own loss";

  // Into a pool: the fire goes out, the blade still cuts.
  e.Pool(Vec3(8.0f, kMapFloorY + 0.5f, 0.0f), 1.0f);
  // Hilt down, so that the item's own collider enters the water first.
  sword->mRigidbody->setKinematic(false);
  sword->transform().setRotation(engine::identityQuat());
  sword->transform().setPosition(Vec3(8.0f, kMapFloorY + 2.6f, 0.0f));
  // The sword is no longer kinematic, so this is the time in which it drops into the pool; the
  // fire is checked only afterwards.
  e.Seconds(1.5f);
  EXPECT_TRUE(sword->isOffFire);
  EXPECT_FALSE(FireShows(sword));
  // The second human has not been struck yet, so neither the first one's burn nor an earlier cut
  // can enter this measurement.
  const float healthy = Head(second)->Health();
  sword->transform().setRotation(engine::euler(0.0f, 0.0f, 180.0f));
  Strike(sword, BladeCollider(sword), Head(second)->gameObject());
  // An exact loss is possible here, where the first strike allowed only a lower bound: without
  // fire nothing is added to the cut's 55.
  EXPECT_FLOAT_EQ(healthy - Head(second)->Health(), 55.0f);
  EXPECT_EQ(Head(second)->cntPosBleeding, 1);
  EXPECT_FALSE(Head(second)->isBurning);

  // Activated again (as the catalogue's next copy is), it burns again.
  sword->gameObject().setActive(false);
  sword->gameObject().setActive(true);
  EXPECT_FALSE(sword->isOffFire);
  EXPECT_TRUE(FireShows(sword));
  // A second copy shows that being put out belongs to one sword and is not shared between swords.
  auto* fresh = Place<ExcaliburController>(kExcalibur, Vec3(12.0f, 4.0f, 0.0f));
  EXPECT_FALSE(fresh->isOffFire);
  EXPECT_TRUE(FireShows(fresh));
}

TEST_F(Excalibur, ItsFireBurnsABoxItCutsOnlyWithTheBlade) {
  struct Case {
    const char* name;
    bool pierceable;
    bool hilt;
    int burns;  // the object's two burn calls when the blade touches, pierceable or not
  };
  // The hard box separates the two effects: it takes both burn calls but no hit, so burning does
  // not depend on piercing. The hilt case uses a pierceable box, so its zeros come from the
  // collider that touches and not from the box.
  const Case cases[] = {
      {"a pierceable box", true, false, 2}, {"a hard box", false, false, 2}, {"the hilt", true, true, 0}};
  float x = -10.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The step happens inside the argument, so the boxes stand at -6, -2 and 2, and the sword
    // placed next uses the same updated x.
    StruckBox* box = Box(x += 4.0f, c.pierceable);
    auto* sword = Place<ExcaliburController>(kExcalibur, Vec3(x, 4.0f, 0.0f), c.hilt ? 0.0f : 180.0f);
    Strike(sword, c.hilt ? HiltCollider(sword) : BladeCollider(sword), box->gameObject());
    EXPECT_EQ(box->burns, c.burns);
    EXPECT_EQ(box->hits.size(), c.pierceable && !c.hilt ? 1u : 0u);
  }
}

TEST_F(Excalibur, ResizingScalesTheParticlesUnclampedAndTheSwordToItsMaximum) {
  auto* sword = Place<ExcaliburController>(kExcalibur, Vec3(0.0f, 2.0f, 0.0f));
  sword->Resize(3.0f);
  EXPECT_FLOAT_EQ(sword->transform().localScale().y, sword->maxScaleSize);
  for (const auto& p : sword->trFireParticles) EXPECT_EQ(p->transform().localScale(), Vec3(3.0f));
  // The particles must end at 0.5 and not at 3 x 0.5 = 1.5: the factor is an absolute size, not a
  // multiplier on the current one.
  sword->Resize(0.5f);
  for (const auto& p : sword->trFireParticles) EXPECT_EQ(p->transform().localScale(), Vec3(0.5f));
}

class Sewing : public BladeWorld {
 public:
  BaseBodyPartController* Part(HumanController* h, const char* name) {
    return HumanWorld::PartObject(h, name)->getComponent<BaseBodyPartController>();
  }
  // The needle point down, its tip just into the part; then pulled back out.
  void Prick(Needle* n, engine::GameObject& part) {
    n->transform().setRotation(engine::euler(0.0f, 0.0f, 180.0f));
    Strike(n, BladeCollider(n), part);
  }
  void Pull(Needle* n) {
    n->transform().setPosition(n->transform().position() + Vec3(0.0f, 1.5f, 0.0f));
    e.Seconds(0.1f);
  }
  size_t Ropes() const {
    size_t n = 0;
    // An entry whose object is gone adds nothing, so a destroyed rope is not counted even if its
    // entry is still in the list.
    for (const auto& [obj, key] : e.gameplay->allObjects) n += obj && key == ResourceKey(ObjectID::Rope);
    return n;
  }
};

TEST_F(Sewing, ANeedleSewsOneThreadToALivingPartWithinASecond) {
  HumanController* h = Standing(0.0f);
  HumanController* other = Standing(6.0f);
  ASSERT_TRUE(h && other);
  auto* needle = Place<Needle>(kNeedle, Vec3(0.0f, 4.0f, 0.0f));
  ASSERT_NE(needle, nullptr);
  BaseBodyPartController* head = Part(h, "Head");
  Prick(needle, head->gameObject());
  ASSERT_EQ(needle->connectedJoint.size(), 1u);
  EXPECT_FALSE(needle->isCanMakeNewRope);
  EXPECT_EQ(WarningsWith(log, "Needle"), 0u);
  engine::ConfigurableJoint* thread = needle->connectedJoint[0].get();
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->connectedBody(), head->getComponent<engine::RigidBody>());
  EXPECT_FLOAT_EQ(thread->breakForce(), 50000.0f) << "the rope row's para1";
  EXPECT_TRUE(thread->enableCollision());
  EXPECT_EQ(thread->anchor(), needle->pointHandHold->transform().localPosition());
  // Limited on all three axes with a limit above zero, the thread leaves the part some slack in
  // every direction instead of fixing it to the needle.
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(thread->motion(axis), engine::JointMotion::Limited);
  EXPECT_GT(thread->linearLimit().limit, 0.0f);
  EXPECT_EQ(Ropes(), 1u) << "the thread's visual is registered as a rope";

  // A second prick within the second sews nothing (the head hangs on its thread, so the
  // other human's is pricked); after the second, one more thread.
  BaseBodyPartController* otherHead = Part(other, "Head");
  needle->transform().setPosition(needle->transform().position() + Vec3(0.0f, 0.2f, 0.0f));
  Prick(needle, otherHead->gameObject());
  // The bleeding proves that the second prick landed, so the unchanged joint count below comes
  // from the cooldown and not from a miss.
  EXPECT_EQ(otherHead->cntPosBleeding, 1) << "pricked";
  EXPECT_EQ(needle->connectedJoint.size(), 1u);
  Pull(needle);
  e.Seconds(1.0f);
  EXPECT_TRUE(needle->isCanMakeNewRope);
  // A third human gives a head that no thread holds and no prick has touched.
  HumanController* third = Standing(-6.0f);
  Prick(needle, Part(third, "Head")->gameObject());
  ASSERT_EQ(needle->connectedJoint.size(), 2u);
  EXPECT_EQ(Ropes(), 2u);

  // Undo takes the last thread away with its joint.
  engine::Ref<engine::ConfigurableJoint> last = needle->connectedJoint[1];
  // The copied reference does not keep the joint alive; it turns false once the joint is
  // destroyed, which is what the last check reads.
  e.gameplay->Undo();
  e.Seconds(0.1f);
  EXPECT_EQ(Ropes(), 1u);
  EXPECT_FALSE(last);
}

TEST_F(Sewing, ANeedleSewsNothingToWhatIsNotLivingOrTooClose) {
  StruckBox* box = Box(-4.0f);
  auto* needle = Place<Needle>(kNeedle, Vec3(-4.0f, 4.0f, 0.0f));
  Prick(needle, box->gameObject());
  EXPECT_EQ(box->hits.size(), 1u) << "it still pricks";
  EXPECT_TRUE(needle->connectedJoint.empty());

  HumanController* h = Standing(4.0f);
  engine::RigidBody* head = Part(h, "Head")->getComponent<engine::RigidBody>();
  // Kinematic, the needle stays exactly where it is put, 0.05 from the head's position. The
  // connection is then requested directly, so no contact is needed.
  needle->mRigidbody->setKinematic(true);
  needle->transform().setPosition(head->position() + Vec3(0.05f, 0.0f, 0.0f));
  needle->MakeConnection2Object(head);
  EXPECT_TRUE(needle->connectedJoint.empty());
  // A refused connection must not start the cooldown, or the needle would be blocked without
  // having sewn anything.
  EXPECT_TRUE(needle->isCanMakeNewRope);
}

// Picked up, despawned or restored within its second, the needle is ready at once.
TEST_F(Sewing, APickUpADespawnOrARestoreReArmsTheNeedle) {
  struct Case {
    const char* name;
    void (*rearm)(Needle&);
  };
  const Case cases[] = {
      {"picked up", [](Needle& n) { n.HumanPickup(n.gameObject().layer(), nullptr); }},
      {"despawned",
       [](Needle& n) {
         n.gameObject().setActive(false);
         n.gameObject().setActive(true);
       }},
      {"restored", [](Needle& n) { n.SetParasObject({}, ModelObjectData{}); }},
  };
  float x = -10.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HumanController* h = Standing(x += 5.0f);
    ASSERT_NE(h, nullptr);
    auto* needle = Place<Needle>(kNeedle, Vec3(x, 4.0f, 0.0f));
    Prick(needle, Part(h, "Head")->gameObject());
    ASSERT_EQ(needle->connectedJoint.size(), 1u);
    Pull(needle);
    c.rearm(*needle);
    // Only Pull's 0.1 s has passed since Prick returned, so the flag is true because of the case's
    // own action and not because the second ran out.
    EXPECT_TRUE(needle->isCanMakeNewRope);
    // Waiting past the original second shows that nothing left over from the prick disarms the
    // needle again.
    e.Seconds(2.0f);
    EXPECT_TRUE(needle->isCanMakeNewRope);
    e.Destroy(&needle->gameObject());
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
