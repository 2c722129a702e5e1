// The particle collision query the app installs, against real physics boxes.
#include <gtest/gtest.h>

#include <limits>

#include "engine/app/particle_rays.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/physics.hpp"

namespace engine {
namespace {

// Builds one small world for each test: a floor, a crate with its collider on a child, a trigger
// box and a box on layer 9. The tests reach the physics world either through rays directly or
// through the particle systems that use the installed query.
struct ParticleRaysWorld : ::testing::Test {
  Scene scene;
  PhysicsWorld* world = nullptr;
  std::unique_ptr<ParticleRays> rays;
  GameObject *floor = nullptr, *crate = nullptr, *cratePart = nullptr, *mist = nullptr, *glass = nullptr;

  ParticleRaysWorld() {
    log::setConsoleLevel(log::Level::Error);
    world = scene.addSystem<PhysicsWorld>(scene);
    rays = std::make_unique<ParticleRays>(*world);
    setParticleCollisionQuery(scene, rays.get());
    // Centred at y -0.5 and 1 high, so the top face lies at y 0, which the tests use as the floor
    // level.
    floor = box("Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
    // A body whose collider sits on a child: hits name the body's object.
    crate = scene.createObject("Crate");
    crate->transform().setPosition(Vec3(10, 0.5f, 0));
    crate->addComponent<RigidBody>()->setKinematic(true);
    // A unit box at the crate's origin, so it spans x 9.5 to 10.5 and y 0 to 1.
    cratePart = box("CratePart", Vec3(0), Vec3(1), crate);
    mist = box("Mist", Vec3(-10, 1, 0), Vec3(2));
    mist->getComponent<Collider>()->setTrigger(true);
    glass = box("Glass", Vec3(-20, 1, 0), Vec3(2));
    glass->setLayer(9);
  }
  // Takes the query out while rays and scene are both alive; afterwards the members go in reverse
  // order, rays before scene.
  ~ParticleRaysWorld() override { setParticleCollisionQuery(scene, nullptr); }

  GameObject* box(const char* name, const Vec3& local, const Vec3& size, GameObject* parent = nullptr) {
    GameObject* o = scene.createObject(name, parent);
    o->transform().setLocalPosition(local);
    o->addComponent<BoxCollider>()->setSize(size);
    return o;
  }

  // Makes a system that emits only when a test calls emit(). The lifetime of 100 outlasts the few
  // simulated seconds, so a changed particle count cannot come from ageing, and the fixed seed
  // repeats the same start on each run.
  ParticleSystem* emitter(const Vec3& at, float speed) {
    GameObject* o = scene.createObject("Fx");
    o->transform().setPosition(at);
    auto* ps = o->addComponent<ParticleSystem>();
    ps->stopAndClear();
    ps->rateOverTime = 0.0f;
    ps->loop = false;
    ps->maxParticles = 500;
    ps->startLifetime = 100.0f;
    ps->startSpeed = speed;
    ps->setRandomSeed(3);
    ps->shape.type = ParticleShape::Sphere;
    ps->shape.radius = 0.1f;
    ps->gravityModifier = 1.0f;
    ps->simulationSpace = SimulationSpace::World;
    ps->collision.enabled = true;
    ps->collision.bounce = 0.5f;
    return ps;
  }
};

TEST_F(ParticleRaysWorld, SegmentsHitTheBoxesTheWorldHolds) {
  struct Case {
    const char* name;
    Vec3 from, to;
    uint32_t mask;
    GameObject* ParticleRaysWorld::*expect;  // null member: no hit
    Vec3 point, normal;
  };
  const uint32_t all = std::numeric_limits<uint32_t>::max();
  const Case cases[] = {
      {"down onto the floor", {0, 1, 0}, {0, -1, 0}, all, &ParticleRaysWorld::floor, {0, 0, 0}, {0, 1, 0}},
      {"short of the floor", {0, 1, 0}, {0, 0.2f, 0}, all, nullptr, {}, {}},
      {"into a body's child collider",
       {8, 0.5f, 0},
       {12, 0.5f, 0},
       all,
       &ParticleRaysWorld::crate,
       {9.5f, 0.5f, 0},
       {-1, 0, 0}},
      {"through a trigger", {-12, 1, 0}, {-8, 1, 0}, all, nullptr, {}, {}},
      {"layer in the mask", {-22, 1, 0}, {-18, 1, 0}, all, &ParticleRaysWorld::glass, {-21, 1, 0}, {-1, 0, 0}},
      {"layer not in the mask", {-22, 1, 0}, {-18, 1, 0}, ~(1u << 9), nullptr, {}, {}},
      {"zero length", {0, 1, 0}, {0, 1, 0}, all, nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleHit hit;
    bool got = rays->segmentCast(c.from, c.to, c.mask, hit);
    ASSERT_EQ(got, c.expect != nullptr);
    if (!got) continue;
    EXPECT_EQ(hit.object, this->*c.expect);
    EXPECT_LT(glm::length(hit.point - c.point), 1e-3f);
    EXPECT_LT(glm::length(hit.normal - c.normal), 1e-3f);
    // The fraction is the share of the segment covered before the hit: the floor case gives 1 / 2
    // = 0.5, the crate case 1.5 / 4 = 0.375.
    EXPECT_NEAR(hit.fraction, glm::length(c.point - c.from) / glm::length(c.to - c.from), 1e-3f);
  }
}

TEST_F(ParticleRaysWorld, ParticlesBounceOnTheFloorAndNeverPassThrough) {
  ParticleSystem* ps = emitter(Vec3(0, 2, 0), 3.0f);
  ps->emit(300);
  bool floorHit = false;
  for (int i = 0; i < 150; ++i) {
    ps->simulate(0.02f);
    for (const ParticleCollisionEvent& e : ps->collisionEvents(*floor)) {
      floorHit = true;
      EXPECT_NEAR(e.intersection.y, 0.0f, 5e-3f);  // the ray test's own tolerance
      EXPECT_LT(glm::length(e.normal - Vec3(0, 1, 0)), 1e-3f);
      // The event must carry the velocity of the impact, still pointing down, not the one after
      // the bounce.
      EXPECT_LT(e.velocity.y, 0.0f);
    }
    // Asserts instead of expecting, so the first particle below the floor ends the test rather
    // than reporting again for each particle and frame.
    for (const Particle& p : ps->particles()) ASSERT_GT(p.position.y, -1e-3f) << "frame " << i;
  }
  EXPECT_TRUE(floorHit);
  EXPECT_EQ(ps->particleCount(), 300);
}

TEST_F(ParticleRaysWorld, ABoxMovedBetweenFramesStopsParticlesWhereItNowIs) {
  ParticleSystem* ps = emitter(Vec3(10, 5, 0), 0.0f);
  // With no start speed and a tiny radius the particles drop almost straight down, well inside the
  // crate's unit width.
  ps->shape.radius = 0.01f;
  ps->emit(20);
  // The crate moves under the falling particles after the world's last step.
  crate->transform().setPosition(Vec3(10, 2.5f, 0));
  bool crateHit = false;
  for (int i = 0; i < 60; ++i) {
    ps->simulate(0.02f);
    crateHit = crateHit || !ps->collisionEvents(*crate).empty();
  }
  EXPECT_TRUE(crateHit);
  ASSERT_EQ(ps->particleCount(), 20);
  // The moved crate's top is at 2.5 + 0.5 = 3. A box still tested at its old place would have its
  // top at 1, and particles resting there would fail this check.
  for (const Particle& p : ps->particles()) EXPECT_GT(p.position.y, 2.99f);
}

}  // namespace
}  // namespace engine
