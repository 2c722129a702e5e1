// The rubber bullet (a ball that damages its first contacts and vanishes on the next) and
// the spent shell casings (gone where they land, never touching their gun or holder).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene.hpp"
#include "weapons/RubberBulletController.hpp"
#include "weapons/ShellsCasingController.hpp"
#include "weapons/tests/ProjectileWorld.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

class RubberBullet : public ::testing::Test {
 public:
  // A ball at `at` whose right axis points along `right`.
  RubberBulletController* Ball(const Vec3& at, const Vec3& right) {
    engine::GameObject* o = world.Spawn(PrefabName::RubberBullet, at, engine::fromToRotation(Vec3(1, 0, 0), right));
    return o ? o->getComponent<RubberBulletController>() : nullptr;
  }
  static Vec3 Right(const RubberBulletController* b) { return b->transform().right(); }

  ProjectileWorld world;
};

TEST_F(RubberBullet, ItDamagesAndBleedsItsFirstTenContactsAndGoesBackToItsPoolOnTheEleventh) {
  // The ball bounces on the floor, which records each strike; a springy floor keeps every
  // bounce a fresh contact.
  auto* floorHits = world.w->floor->addComponent<HitRecorder>();
  world.w->floor->getComponent<engine::BoxCollider>()->setBounciness(1.0f);
  RubberBulletController* ball = Ball(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
  ASSERT_NE(ball, nullptr);
  ball->speedMove = 5.0f;  // a short fall, so ten bounces take seconds, not minutes
  ball->StartMove(7.0f, 1.0f, -1, {});
  EXPECT_EQ(ball->gameObject().layer(), LayermaskConfig::LayerOf(LayermaskConfig::Layer_Default));

  size_t seen = 0;
  for (int i = 0; i < 1500 && ball->gameObject().activeSelf(); ++i) {
    world.Frame();
    if (floorHits->hits.size() == seen) continue;
    seen = floorHits->hits.size();
    SCOPED_TRACE(seen);
    // Turned along its new flight: up, off the floor.
    const Vec3 v = ball->mRigidbody->velocity();
    ASSERT_GT(v.y, 0.5f);
    EXPECT_GT(glm::dot(Right(ball), glm::normalize(v)), 0.999f);
    EXPECT_LT(glm::length(ball->mRigidbody->angularVelocity()), 1e-3f);
  }
  EXPECT_FALSE(ball->gameObject().activeSelf()) << "back in its pool";
  ASSERT_EQ(floorHits->hits.size(), 10u);
  ASSERT_EQ(floorHits->bleeds.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_FLOAT_EQ(floorHits->hits[i].amount, 7.0f);
    EXPECT_EQ(floorHits->hits[i].source, SourceTakeDamage::Bullet);
    EXPECT_NEAR(floorHits->hits[i].point.y, 0.0f, 0.05f) << "at the contact point";
    EXPECT_EQ(floorHits->bleeds[i].radius, 4);
    EXPECT_FLOAT_EQ(floorHits->bleeds[i].hardness, 0.9f);
  }
}

TEST_F(RubberBullet, ItPushesWhatItStrikesAlongItsFlightAtTheContactPoint) {
  // A heavy free box: the ball's own impact barely moves it, the push does. Struck above
  // its centre, it starts to turn.
  engine::GameObject* box = world.Box("Target", Vec3(3.0f, 2.0f, 0.0f), Vec3(1.0f), "Weapon", 200.0f);
  box->getComponent<engine::RigidBody>()->setUseGravity(false);
  RubberBulletController* ball = Ball(Vec3(0.0f, 2.3f, 0.0f), Vec3(1.0f, 0.0f, 0.0f));
  ASSERT_NE(ball, nullptr);
  ball->mRigidbody->setUseGravity(false);
  ball->StartMove(5.0f, 1.0f, -1, {});
  world.Seconds(0.2f);
  const engine::RigidBody* body = box->getComponent<engine::RigidBody>();
  // One step of right x 60 x 80 N on 200 kg is 0.48 m/s.
  EXPECT_NEAR(body->velocity().x, 0.48f, 0.1f);
  EXPECT_LT(body->angularVelocity().z, -0.05f) << "pushed above its centre";
}

TEST_F(RubberBullet, ItTakesTheLayerItIsToldToIgnoreAndItsScale) {
  struct Case {
    const char* name;
    int excludeLayer;
    float scale;
    int layer;
  };
  const int weapon = LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon);
  const Case cases[] = {
      {"no layer", -1, 1.0f, LayermaskConfig::LayerOf(LayermaskConfig::Layer_Default)},
      {"the gun's layer, half size", weapon, 0.5f, weapon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RubberBulletController* ball = Ball(Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
    ASSERT_NE(ball, nullptr);
    ball->StartMove(1.0f, c.scale, c.layer, {});
    EXPECT_EQ(ball->gameObject().layer(), c.layer);
    EXPECT_EQ(ball->transform().localScale(), Vec3(c.scale));
    EXPECT_NEAR(ball->mRigidbody->velocity().y, ball->speedMove, 1e-4f);
    ball->DeSpawn();
  }
}

TEST_F(RubberBullet, AnArenaResetSendsEveryBallBackToItsPool) {
  RubberBulletController* balls[] = {Ball(Vec3(-2.0f, 4.0f, 0.0f), Vec3(1, 0, 0)),
                                     Ball(Vec3(2.0f, 4.0f, 0.0f), Vec3(-1, 0, 0))};
  for (RubberBulletController* b : balls) {
    ASSERT_NE(b, nullptr);
    b->StartMove(1.0f, 1.0f, -1, {});
  }
  world.Frame();
  world.root()->gameEvents->onResetGame.raise();
  for (RubberBulletController* b : balls) EXPECT_FALSE(b->gameObject().activeSelf());
  // Back in the pool, not destroyed: the next launch reuses a ball.
  RubberBulletController* again = Ball(Vec3(0.0f, 4.0f, 0.0f), Vec3(1, 0, 0));
  EXPECT_TRUE(again == balls[0] || again == balls[1]);
}

class ShellsCasing : public ::testing::TestWithParam<PrefabName> {
 public:
  ProjectileWorld world;
};

TEST_P(ShellsCasing, ItFallsThroughItsGunAndHolderAndVanishesWhereItLands) {
  HumanController* holder = world.w->Spawn();
  ASSERT_NE(holder, nullptr);
  world.Seconds(1.5f);
  ASSERT_TRUE(HumanWorld::Standing(holder));
  const float x = HumanWorld::PartObject(holder, "UpperBody")->transform().position().x;
  // The gun held across the holder's chest.
  world.Box("Gun", Vec3(x, 1.6f, 0.0f), Vec3(0.8f, 0.2f, 0.3f), LayermaskConfig::Layer_Weapon);
  engine::GameObject* casing = world.Spawn(GetParam(), Vec3(x, 3.2f, 0.0f));
  ASSERT_NE(casing, nullptr);
  EXPECT_EQ(casing->layer(), LayermaskConfig::LayerOf(LayermaskConfig::Layer_NoTrigger));
  float lowest = casing->transform().position().y;
  for (int i = 0; i < 150 && casing->activeSelf(); ++i) {
    world.Frame();
    lowest = std::min(lowest, casing->transform().position().y);
  }
  EXPECT_FALSE(casing->activeSelf()) << "back in its pool once it landed";
  EXPECT_LT(lowest, 0.3f) << "it reached the floor, past the gun and the holder";
  // Pooled: the next casing is the same copy.
  EXPECT_EQ(world.Spawn(GetParam(), Vec3(x, 3.2f, 0.0f)), casing);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShellsCasing,
                         ::testing::Values(PrefabName::ShellsCasingAK47, PrefabName::ShellsCasingAR15,
                                           PrefabName::ShellsCasingPistol, PrefabName::ShellsCasingPKM,
                                           PrefabName::ShellsCasingShotgun),
                         [](const ::testing::TestParamInfo<PrefabName>& p) {
                           return std::string(engine::enumName(p.param));
                         });

}  // namespace
}  // namespace VelmoFramework::testing
