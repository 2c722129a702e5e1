// The arrow cart's arrow with its shipped template, taken from its pool and set flying as the
// cart does (velocity along its down axis, no StartMove): how it turns in flight, where its
// centre of mass lies, what it sticks in and sets alight, and its pooled lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/rigid_body.hpp"
#include "engine/render/renderer.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TagConfig.hpp"
#include "weapons/HwachaArrowController.hpp"
#include "weapons/tests/BladeFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// In units per second: 0.4 units per 0.02 s step, so the 3 unit approaches below take about 0.15 s
// and are over well within the 0.3 s the tests wait.
constexpr float kSpeed = 20.0f;

class HwachaArrow : public BladeWorld {
 public:
  engine::GameObject* Prefab() { return e.w().root->prefabMgr->GetPrefab(PrefabName::HwachaArrow); }
  // Taken at `at` turned by `rollZ` and sent along its down axis, as the cart sends it.
  HwachaArrowController* Launch(const Vec3& at, float rollZ, float speed = kSpeed) {
    engine::GameObject* o = SimplePool::Spawn(Prefab(), at, engine::euler(0.0f, 0.0f, rollZ));
    auto* arrow = o ? o->getComponent<HwachaArrowController>() : nullptr;
    // A failed spawn or an object without the controller gives null, which the tests check before
    // they use the arrow. The down axis at roll r is (sin r, -cos r): 90 gives +x, 135 gives up
    // and to the right.
    if (arrow) arrow->mRigidbody->setVelocity(-o->transform().up() * speed);
    return arrow;
  }
  static Vec3 Tip(HwachaArrowController* a) { return a->gameObject().findRecursive("blade")->transform().position(); }
  // Taken from the visible arrow and not from the object itself, because the visible arrow has a
  // rotation of its own that changes in flight.
  static Vec3 Nose(HwachaArrowController* a) { return -a->VisibleArrow()->transform().up(); }
  static bool Shown(HwachaArrowController* a) {
    // Starts false for an empty list, since a loop over no renderers would otherwise report the
    // arrow as shown. One missing or disabled renderer is enough for false.
    bool all = !a->meshRd.empty();
    for (const auto& rd : a->meshRd) all = all && rd && rd->enabled();
    return all;
  }
};

TEST_F(HwachaArrow, TheTemplateIsAWoodenArrowWithTheRowsDamage) {
  // Launched at speed 0: only what the template and the row set up is looked at, not the flight.
  HwachaArrowController* a = Launch(Vec3(0.0f, 5.0f, 0.0f), 90.0f, 0.0f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetMaterialObject(), MaterialType::Wood);
  EXPECT_FALSE(a->IsHumanCanHold());
  EXPECT_FLOAT_EQ(a->damage, 20.0f) << "the hidden CrossbowArrow row";
  ASSERT_NE(a->trBlade, nullptr);
  EXPECT_TRUE(a->trBlade->compareTag(TagConfig::Blade));
  EXPECT_EQ(a->trBlade->parent(), a->VisibleArrow()) << "the tip collider turns with the visible arrow";
  EXPECT_GE(a->meshRd.size(), 3u) << "shaft, head and fletching";
}

// Launched high in open air in several directions; gravity bends each path.
TEST_F(HwachaArrow, ItFliesNoseFirstWithTheVisibleArrowAlongItsVelocity) {
  struct Case {
    float rollZ;  // 90 sends it along +x
    Vec3 at;
  };
  const Case cases[] = {{90.0f, {-6.0f, 6.0f, 0.0f}},
                        {-90.0f, {6.0f, 6.0f, 0.0f}},
                        {135.0f, {-6.0f, 2.0f, 0.0f}},
                        {-150.0f, {4.0f, 2.0f, 0.0f}},
                        {20.0f, {-2.0f, 9.0f, 0.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rollZ " + std::to_string(c.rollZ));
    HwachaArrowController* a = Launch(c.at, c.rollZ);
    ASSERT_NE(a, nullptr);
    // Checked before any frame has run. From the second case on this also covers a copy that was
    // visible when it went back to the pool.
    EXPECT_FALSE(Shown(a)) << "hidden until its first step has turned it";
    for (int step = 0; step < 20; ++step) {
      e.Seconds(0.02f);
      const Vec3 v = a->mRigidbody->velocity();
      // `normalize` divides by the length, so a nearly still arrow has to stop the test here.
      ASSERT_GT(glm::length(v), 1.0f);
      const Vec3 dir = glm::normalize(v);
      // A dot product of 0.999 allows about 2.6 degrees between the nose and the velocity.
      EXPECT_GT(glm::dot(Nose(a), dir), 0.999f) << "step " << step;
      // The tip collider must lead too: it lies more than half a unit ahead of the visible arrow's
      // origin, measured along the flight.
      EXPECT_GT(glm::dot(Tip(a) - a->VisibleArrow()->transform().position(), dir), 0.5f) << "step " << step;
    }
    EXPECT_TRUE(Shown(a));
    EXPECT_FALSE(a->isTrigger);
    SimplePool::Despawn(&a->gameObject());
  }
}

TEST_F(HwachaArrow, ItsCentreOfMassIsAtTheTipWhereverItSpawns) {
  struct Case {
    const char* what;
    Vec3 at;
    float rollZ;
  };
  const Case cases[] = {{"at the origin, upright", {0.0f, 0.0f, 0.0f}, 0.0f},
                        {"far off, turned", {-9.0f, 7.0f, 0.0f}, 125.0f},
                        {"turned the other way", {8.0f, 1.0f, 0.0f}, -60.0f},
                        {"upside down", {3.0f, 4.0f, 0.0f}, 180.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::GameObject* o = SimplePool::Spawn(Prefab(), c.at, engine::euler(0.0f, 0.0f, c.rollZ));
    ASSERT_NE(o, nullptr);
    auto* a = o->getComponent<HwachaArrowController>();
    const Vec3 tip = Tip(a);
    // Compared in world space straight after the spawn, with no frame between, so an offset worked
    // out for another position or roll would show up as a distance from the tip.
    const Vec3 com = a->mRigidbody->worldCenterOfMass();
    EXPECT_NEAR(glm::length(com - tip), 0.0f, 1e-4f)
        << "com " << com.x << "," << com.y << " tip " << tip.x << "," << tip.y;
    // Flown and turned, then taken again: the visible arrow is back on its template pose.
    a->mRigidbody->setVelocity(Vec3(3.0f, 8.0f, 0.0f));
    // Long enough for the flight to turn the visible arrow, so the next spawn has a pose to reset.
    e.Seconds(0.1f);
    SimplePool::Despawn(o);
  }
  EXPECT_EQ(SimplePool::Spawn(Prefab(), Vec3(2.0f, 2.0f, 0.0f), engine::identityQuat())
                ->getComponent<HwachaArrowController>()
                ->VisibleArrow()
                ->transform()
                .localRotation(),
            engine::identityQuat());
}

// Each flies 3 units along +x into a box held in the air.
TEST_F(HwachaArrow, ItSticksInWhatIsNotAWeaponAndBouncesOffAGun) {
  constexpr float kHigh = 4.0f;
  struct Case {
    const char* what;
    const char* layer;
    bool pierceable;
    bool sticks;
    size_t hits;  // the blade hit: only what is pierceable
  };
  // The layer decides whether it sticks and sets alight, `pierceable` whether the blade hit is
  // dealt. The hard prop shows them apart: the arrow stays in it and it burns, yet it takes no
  // hit.
  const Case cases[] = {{"a pierceable prop", "Default", true, true, 1},
                        {"a hard prop", "Default", false, true, 0},
                        {"a body-part-layer box", "BodyPart", true, true, 1},
                        {"a gun (an item on the weapon layer)", "Weapon", false, false, 0}};
  float x = -12.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `x` moves on before the box is made, so the boxes stand at -6, 0, 6 and 12, and each arrow
    // starts midway between its box and the previous one.
    StruckBox* box = Box(x += 6.0f, c.pierceable);
    box->gameObject().setLayer(LayermaskConfig::LayerOf(c.layer));
    // Held high, so that an arrow that bounces off falls a while before it meets the floor.
    box->mRigidbody->setKinematic(true);
    box->transform().setPosition(Vec3(x, kHigh, 0.0f));
    HwachaArrowController* a = Launch(Vec3(x - 3.0f, kHigh, 0.0f), 90.0f);
    ASSERT_NE(a, nullptr);
    e.Seconds(0.3f);
    // Sticking shows in two states at once: the arrow becomes a trigger and its body kinematic.
    // After a bounce it is neither.
    EXPECT_EQ(a->isTrigger, c.sticks);
    EXPECT_EQ(a->mRigidbody->isKinematic(), c.sticks);
    EXPECT_EQ(box->burns, c.sticks ? 1 : 0);
    ASSERT_EQ(box->hits.size(), c.hits);
    if (c.hits) {
      EXPECT_FLOAT_EQ(box->hits[0].amount, 20.0f);
      EXPECT_EQ(box->hits[0].source, SourceTakeDamage::Trigger);
    }
    // Taken after the contact and compared half a second later: a stuck arrow must not have moved,
    // one that bounced must have dropped.
    const Vec3 where = a->transform().position();
    e.Seconds(0.5f);
    if (c.sticks) {
      EXPECT_EQ(a->mRigidbody->velocity(), Vec3(0.0f));
      EXPECT_NEAR(glm::length(a->transform().position() - where), 0.0f, 1e-4f) << "stays where it hit";
      EXPECT_LT(a->transform().position().x, x) << "stuck in the face it struck";
    } else {
      EXPECT_LT(a->transform().position().x, x - 0.5f) << "it does not pass into the gun";
      EXPECT_LT(a->transform().position().y, where.y - 0.05f) << "it falls away";
    }
  }
}

TEST_F(HwachaArrow, ItSticksInABodyPartAndSetsItAlight) {
  HumanController* h = Standing(0.0f);
  ASSERT_NE(h, nullptr);
  auto* head = HumanWorld::PartObject(h, "Head")->getComponent<BaseBodyPartController>();
  ASSERT_NE(head, nullptr);
  // Read before the launch. The loss is checked as at least 20, not exactly 20, because burning
  // takes more on top of the hit.
  const float before = head->Health();
  const Vec3 at = head->transform().position();
  HwachaArrowController* a = Launch(at - Vec3(3.0f, 0.0f, 0.0f), 90.0f);
  ASSERT_NE(a, nullptr);
  e.Seconds(0.3f);
  EXPECT_TRUE(a->isTrigger);
  EXPECT_TRUE(a->mRigidbody->isKinematic());
  EXPECT_EQ(a->mRigidbody->velocity(), Vec3(0.0f));
  EXPECT_TRUE(head->isBurning);
  EXPECT_GE(before - head->Health(), 20.0f) << "the blade hit, then the burn's own loss";
  EXPECT_LT(glm::length(Tip(a) - head->transform().position()), 0.8f) << "its tip is at the head";
}

TEST_F(HwachaArrow, ItIsBackInItsPoolFourGameSecondsAfterItAppearsStuckOrNot) {
  StruckBox* box = Box(4.0f);
  box->gameObject().setLayer(LayermaskConfig::LayerOf("Default"));
  HwachaArrowController* stuck = Launch(Vec3(1.0f, kMapFloorY + 0.5f, 0.0f), 90.0f);
  // Slower and sent up to the right from high on the left, so this arrow is still loose while the
  // other one sits in the box.
  HwachaArrowController* flying = Launch(Vec3(-8.0f, 8.0f, 0.0f), 135.0f, 6.0f);
  ASSERT_TRUE(stuck && flying);
  // Leaves 0.2 s of the four seconds. The paused second must add nothing, and the 0.4 s after it
  // brings the total to 4.2 s.
  e.Seconds(3.8f);
  EXPECT_TRUE(stuck->gameObject().activeSelf());
  EXPECT_TRUE(flying->gameObject().activeSelf());
  EXPECT_TRUE(stuck->mRigidbody->isKinematic()) << "stuck until its time is up";
  e.Pause(true);
  e.Seconds(1.0f);
  EXPECT_TRUE(stuck->gameObject().activeSelf()) << "a paused game holds the timer";
  e.Pause(false);
  e.Seconds(0.4f);
  EXPECT_FALSE(stuck->gameObject().activeSelf());
  EXPECT_FALSE(flying->gameObject().activeSelf());
  // The stuck state is already cleared on the pooled copy, before anyone takes it again.
  EXPECT_FALSE(stuck->mRigidbody->isKinematic());
  EXPECT_FALSE(stuck->isTrigger);

  // Taken again, it is ready to fly and lives another four seconds.
  engine::GameObject* again = SimplePool::Spawn(Prefab(), Vec3(0.0f, 6.0f, 0.0f), engine::identityQuat());
  // Both arrows went back during the same wait, so either may be handed out; the checks below hold
  // for both.
  ASSERT_TRUE(again == &stuck->gameObject() || again == &flying->gameObject());
  auto* a = again->getComponent<HwachaArrowController>();
  EXPECT_FALSE(a->mRigidbody->isKinematic());
  // A spawned arrow has no speed of its own; the one that launches it sets the velocity
  // afterwards, as `Launch` does.
  EXPECT_EQ(a->mRigidbody->velocity(), Vec3(0.0f));
  EXPECT_FALSE(Shown(a));
  // The full lifetime is expected again, so time left over from the first flight must not shorten
  // the second.
  ExpectBackInPoolAfter(again, HwachaArrowController::kLifetime);
}

}  // namespace
}  // namespace VelmoFramework::testing
