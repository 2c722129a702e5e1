// The flying blades with their shipped templates: the launch (layer, scale, damage, velocity),
// the cut it makes, the reset and the candy's pooled lifetime on game time.
#include <gtest/gtest.h>

#include "engine/physics/rigid_body.hpp"
#include "framework/GameEvents.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "weapons/ArrowController.hpp"
#include "weapons/tests/BladeFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

constexpr const char* kArrow = "Bullets/arrow";
constexpr const char* kBolt = "Bullets/crossbowArrow";
constexpr const char* kCandy = "Bullets/bulletCandyGun";

class Arrows : public BladeWorld {};

// Each flies 3 units at a pierceable box standing on the floor.
TEST_F(Arrows, AFlyingBladeStrikesForDamageTimesItsScaleSquared) {
  struct Case {
    const char* path;
    float scale;
  };
  const Case cases[] = {{kBolt, 1.2f}, {kArrow, 1.0f}, {kCandy, 1.2f}, {kArrow, 0.5f}};
  // The boxes end up at x -6, 0, 6 and 12 and stay there, so the 6-unit step keeps the lanes
  // apart: the second blade starts at -3, already 3 past the first box and 3 short of its own.
  float x = -12.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.scale));
    StruckBox* box = Box(x += 6.0f);
    engine::GameObject* o = e.Place(c.path, Vec3(x - 3.0f, kMapFloorY + 0.5f, 0.0f));
    ASSERT_NE(o, nullptr);
    auto* bullet = o->getComponent<IBullet>();
    auto* blade = o->getComponent<SwordController>();
    ASSERT_TRUE(bullet && blade);
    EXPECT_EQ(blade->GetMaterialObject(), MaterialType::Wood);
    EXPECT_FALSE(blade->IsHumanCanHold());
    bullet->StartMove(20.0f, c.scale, -1, {});
    EXPECT_EQ(o->layer(), LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
    EXPECT_EQ(o->transform().localScale(), Vec3(c.scale));
    // Scale counts twice. StartMove puts it into the blade's damage, and the hit multiplies by it
    // again: 20 at scale 1.2 becomes 24 here and lands as 28.8 below, while at 0.5 it becomes 10
    // and lands as 5.
    EXPECT_FLOAT_EQ(blade->damage, 20.0f * c.scale);
    e.Seconds(0.5f);
    // A bounce back into the box is a new contact and another hit; the first is the launch's.
    ASSERT_GE(box->hits.size(), 1u);
    EXPECT_NEAR(box->hits[0].amount, 20.0f * c.scale * c.scale, 1e-3f);
    EXPECT_EQ(box->hits[0].source, SourceTakeDamage::Trigger);
  }
}

TEST_F(Arrows, ANegativeScaleSendsItTheOtherWayAtTheSameSpeedOnTheGivenLayer) {
  const int team = LayermaskConfig::LayerOf("TeamRed");
  for (const char* path : {kArrow, kCandy}) {
    SCOPED_TRACE(path);
    engine::GameObject* o = e.Place(path, Vec3(0.0f, 2.0f, 0.0f));
    auto* blade = o->getComponent<SwordController>();
    o->getComponent<IBullet>()->StartMove(10.0f, -1.0f, team, {});
    EXPECT_EQ(o->layer(), team);
    EXPECT_FLOAT_EQ(blade->damage, 10.0f);
    // Comparing pointers is enough here because the loop takes its paths from the same constants.
    // The speed is a field of two separate classes, so the path decides which one to ask for.
    const float speed =
        path == kArrow ? o->getComponent<ArrowController>()->speed : o->getComponent<BulletCandyGun>()->speed;
    EXPECT_GT(speed, 0.0f);
    // Velocity is read straight after StartMove with no frame in between, so gravity and contacts
    // have not changed it yet.
    EXPECT_NEAR(blade->mRigidbody->velocity().x, -speed, 1e-3f);
    EXPECT_EQ(blade->mRigidbody->angularVelocity(), Vec3(0.0f));
    e.Destroy(o);
  }
}

TEST_F(Arrows, AResetDestroysArrowsAndCandy) {
  engine::Ref<engine::GameObject> arrow(e.Place(kArrow, Vec3(-3.0f, 2.0f, 0.0f)));
  engine::Ref<engine::GameObject> candy(e.Place(kCandy, Vec3(3.0f, 2.0f, 0.0f)));
  ASSERT_TRUE(arrow && candy);
  e.w().root->gameEvents->onResetGame.raise();
  // Destruction is deferred: the event marks the objects, and the references turn false once the
  // scene flushes them.
  e.scene().flushDestroyed();
  EXPECT_FALSE(arrow);
  EXPECT_FALSE(candy);
}

TEST_F(Arrows, TheCandyReturnsToItsPoolFourGameSecondsAfterItAppears) {
  engine::GameObject* prefab = e.w().root->prefabMgr->GetPrefab(PrefabName::BulletCandyGun);
  ASSERT_NE(prefab, nullptr);
  engine::GameObject* candy = SimplePool::Spawn(prefab, Vec3(0.0f, 5.0f, 0.0f), engine::identityQuat());
  ASSERT_NE(candy, nullptr);
  candy->getComponent<IBullet>()->StartMove(10.0f, 1.0f, -1, {});
  // The check closes in on the four seconds from both sides: 3.8 played leaves it active, the
  // paused second must not count, and 0.4 more makes 4.2.
  e.Seconds(3.8f);
  EXPECT_TRUE(candy->activeSelf());
  e.Pause(true);
  e.Seconds(1.0f);
  EXPECT_TRUE(candy->activeSelf()) << "a paused game holds the timer";
  e.Pause(false);
  e.Seconds(0.4f);
  EXPECT_FALSE(candy->activeSelf());
  // Taken again, it lives another four seconds.
  engine::GameObject* again = SimplePool::Spawn(prefab, Vec3(0.0f, 5.0f, 0.0f), engine::identityQuat());
  // Getting the same object back shows that it was pooled and not destroyed, and lets the next
  // check prove that the timer starts afresh on reuse.
  EXPECT_EQ(again, candy);
  ExpectBackInPoolAfter(again, BulletCandyGun::kLifetime);
}

}  // namespace
}  // namespace VelmoFramework::testing
