// The exploding projectiles' blast: who is hit, by how much, and who is pushed.
#include <gtest/gtest.h>

#include "engine/core/scene.hpp"
#include "weapons/BulletBlast.hpp"
#include "weapons/tests/ProjectileWorld.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

class BulletBlastTest : public ::testing::Test {
 public:
  static constexpr float kRadius = 3.0f;
  static constexpr float kDamage = 100.0f;
  const Vec3 centre{0.0f, 5.0f, 0.0f};

  // A floating recording body on `layer` at `at`, with one unit box, or two on the same
  // object; massless means a static collider.
  HitRecorder* Target(const char* name, const Vec3& at, std::string_view layer = LayermaskConfig::Layer_Weapon,
                      float mass = 1.0f, Vec3 size = Vec3(1.0f), int colliders = 1) {
    engine::GameObject* o = world.Box(name, at, size, layer, mass);
    for (int i = 1; i < colliders; ++i) o->addComponent<engine::BoxCollider>()->setSize(size);
    if (auto* body = o->getComponent<engine::RigidBody>()) body->setUseGravity(false);
    return o->addComponent<HitRecorder>();
  }
  // The projectile: a kinematic trigger on a selectable layer at the centre, so it is among
  // what the sphere finds but pushes nothing.
  HitRecorder* Projectile() {
    HitRecorder* p = Target("Projectile", centre, LayermaskConfig::Layer_Weapon, 1.0f, Vec3(0.3f));
    p->getComponent<engine::BoxCollider>()->setTrigger(true);
    p->getComponent<engine::RigidBody>()->setKinematic(true);
    return p;
  }
  static Vec3 Velocity(const HitRecorder* r) { return r->getComponent<engine::RigidBody>()->velocity(); }

  ProjectileWorld world;
};

TEST_F(BulletBlastTest, EachColliderWithABodyInRangeTakesItsShareAsAnExplosionAndIsPushedOnce) {
  HitRecorder* projectile = Projectile();
  struct Case {
    const char* name;
    HitRecorder* target;
    std::vector<float> damage;  // one entry per hit
    float pushX;                // sign of the push along x; 0: not pushed
  };
  const Case cases[] = {
      {"at the centre", Target("Centre", centre, LayermaskConfig::Layer_Human), {kDamage}, 0},
      {"halfway out", Target("Halfway", centre + Vec3(1.5f, 0.0f, 0.0f)), {kDamage / 2}, 1},
      // Its position lies beyond r but its collider reaches in: no damage, still a push.
      {"reaching in",
       Target("Reaching", centre + Vec3(0.0f, 3.6f, 0.0f), LayermaskConfig::Layer_Weapon, 1.0f, Vec3(1.0f, 2.0f, 1.0f)),
       {0.0f},
       0},
      {"two colliders",
       Target("Twice", centre + Vec3(-1.5f, 0.0f, 0.0f), LayermaskConfig::Layer_Weapon, 1.0f, Vec3(1.0f), 2),
       {kDamage / 2, kDamage / 2},
       -1},
      {"no body", Target("Static", centre + Vec3(0.0f, -1.5f, 0.0f), LayermaskConfig::Layer_Weapon, 0.0f), {}, 0},
      {"not selectable", Target("Ground", centre + Vec3(0.0f, 1.5f, 0.0f), LayermaskConfig::Layer_Ground), {}, 0},
      {"out of range", Target("Far", centre + Vec3(4.0f, 0.0f, 0.0f)), {}, 0},
  };
  world.Frame();
  BulletBlast(*projectile, {kDamage, kRadius, 500.0f, 0.0f});
  world.Frame();

  EXPECT_TRUE(projectile->hits.empty()) << "the projectile's own object is never hit";
  EXPECT_EQ(Velocity(projectile), Vec3(0.0f)) << "nor pushed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.target->hits.size(), c.damage.size());
    for (size_t i = 0; i < c.damage.size(); ++i) {
      EXPECT_NEAR(c.target->hits[i].amount, c.damage[i], 1e-3f);
      EXPECT_EQ(c.target->hits[i].source, SourceTakeDamage::Explosion);
      EXPECT_EQ(c.target->hits[i].point, centre);
    }
    if (auto* body = c.target->getComponent<engine::RigidBody>()) {
      const bool pushed = !c.damage.empty();
      EXPECT_EQ(glm::length(body->velocity()) > 0.1f, pushed);
      if (c.pushX != 0) {
        EXPECT_GT(body->velocity().x * c.pushX, 0.1f);
      }
    }
  }
  // The two-collider body, as far out as the one-collider one, is pushed twice as hard.
  EXPECT_NEAR(-Velocity(cases[3].target).x, 2.0f * Velocity(cases[1].target).x, 1e-3f);
  // The reaching body is pushed away from the centre, upward.
  EXPECT_GT(Velocity(cases[2].target).y, 0.1f);
}

TEST_F(BulletBlastTest, ABlastWithoutARadiusDoesNothing) {
  HitRecorder* projectile = Projectile();
  HitRecorder* near = Target("Near", centre + Vec3(0.5f, 0.0f, 0.0f));
  world.Frame();
  BulletBlast(*projectile, {kDamage, 0.0f, 500.0f, 0.0f});
  world.Frame();
  EXPECT_TRUE(near->hits.empty());
  EXPECT_EQ(Velocity(near), Vec3(0.0f));
}

}  // namespace
}  // namespace VelmoFramework::testing
