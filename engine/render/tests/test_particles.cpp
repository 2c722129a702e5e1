/*
 * Tests ParticleSystem by running it for a known stretch of game time and comparing particle
 * counts, positions and events with values worked out by hand. The Particles fixture supplies a
 * silent system, so each test switches on just the emission it needs and then advances whole scene
 * frames or calls simulate() directly. The collision tests add a fake query with two walls,
 * registered for the scene, and a listener component that records what it is told. Scene time, the
 * layer table and the registered query are shared state, so the fixtures set them up before a test
 * and undo the last two after it.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/layers.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/render_system.hpp"
#include "helpers.hpp"

namespace engine {
namespace {

// Starts each test with a stopped, empty system: no rate, no speed, no looping, and a lifetime of
// 10 s that outlasts most runs, so counts change only through what the test sets.
class Particles : public rtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    system = scene.addSystem<RenderSystem>(scene);
    host = scene.createObject("fx");
    ps = host->addComponent<ParticleSystem>();
    ps->stopAndClear();
    ps->rateOverTime = 0.0f;
    ps->startLifetime = 10.0f;
    ps->startSpeed = 0.0f;
    ps->loop = false;
    ps->duration = 5.0f;
    // A fixed seed makes the random positions and directions the same on each run.
    ps->setRandomSeed(7);
  }
  // Whole frames of 0.02 s of game time.
  void frames(int n) {
    for (int i = 0; i < n; ++i) scene.frame(0.02f);
  }
  RenderSystem* system = nullptr;
  GameObject* host = nullptr;
  ParticleSystem* ps = nullptr;
};

TEST_F(Particles, RateEmitsEvenlyOverTime) {
  ps->rateOverTime = 10.0f;
  ps->play();
  // 50 frames of 0.02 s at 10 per second give 10 particles; the next 25 frames add half a second
  // and so 5 more. The 5 s duration is not reached.
  frames(50);  // one second
  EXPECT_EQ(ps->particleCount(), 10);
  frames(25);
  EXPECT_EQ(ps->particleCount(), 15);
}

TEST_F(Particles, BurstsFireAtTheirTimesAndCycles) {
  // The fields are time, count, cycles and interval. The second burst fires 5 particles at 0.51,
  // 0.71 and 0.91 s, so the total climbs from 30 to 35, 40 and 45.
  ps->bursts = {{0.0f, 30, 1, 0.0f}, {0.51f, 5, 3, 0.2f}};
  ps->play();
  frames(1);
  EXPECT_EQ(ps->particleCount(), 30);
  frames(24);  // t = 0.5
  EXPECT_EQ(ps->particleCount(), 30);
  frames(1);  // t = 0.52: first cycle of the second burst
  EXPECT_EQ(ps->particleCount(), 35);
  frames(10);  // t = 0.72
  EXPECT_EQ(ps->particleCount(), 40);
  // Runs on to t = 1.72, well past the third and last cycle, to show that no fourth one follows.
  // With a 10 s lifetime nothing has died either.
  frames(50);
  EXPECT_EQ(ps->particleCount(), 45);
}

TEST_F(Particles, LoopingRepeatsBurstsEachCycle) {
  ps->loop = true;
  ps->duration = 1.0f;
  ps->bursts = {{0.0f, 4, 1, 0.0f}};
  ps->play();
  scene.frame(0.05f);
  EXPECT_EQ(ps->particleCount(), 4);
  // 21 frames of 0.05 s reach 1.05 s, just into the second cycle, where the burst at time 0 fires
  // again. The first 4 particles are still alive, hence 8.
  for (int i = 0; i < 20; ++i) scene.frame(0.05f);  // past t = 1
  EXPECT_EQ(ps->particleCount(), 8);
}

TEST_F(Particles, ParticlesDieAtTheEndOfTheirLifetime) {
  ps->startLifetime = 0.5f;
  ps->bursts = {{0.0f, 10, 1, 0.0f}};
  ps->duration = 0.1f;
  ps->play();
  // 0.4 s is past the 0.1 s duration but short of the 0.5 s lifetime, so the system counts as
  // alive through its particles alone. Six more frames reach 0.52 s and the whole burst is gone.
  frames(20);
  EXPECT_EQ(ps->particleCount(), 10);
  EXPECT_TRUE(ps->isAlive());
  frames(6);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isAlive());
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(Particles, StopLetsLiveParticlesFinish) {
  ps->rateOverTime = 50.0f;
  ps->loop = true;
  ps->startLifetime = 1.0f;
  ps->play();
  frames(25);
  int live = ps->particleCount();
  ASSERT_GT(live, 0);
  ps->stop();
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isAlive());
  // The oldest particle is now at most 0.7 s old, under the 1 s lifetime. The 50 frames after that
  // add a full second, enough for the youngest to expire too.
  frames(10);
  EXPECT_EQ(ps->particleCount(), live);  // none born, none old enough to die yet
  frames(50);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isAlive());
  // Stop-and-clear ends everything at once.
  ps->play();
  frames(10);
  ps->stopAndClear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isAlive());
}

TEST_F(Particles, TimeScaleZeroFreezesThem) {
  // The particles need a speed, or unchanged positions would prove nothing about the freeze.
  ps->startSpeed = 3.0f;
  ps->shape.type = ParticleShape::Box;
  ps->bursts = {{0.0f, 5, 1, 0.0f}};
  ps->play();
  frames(3);
  auto before = ps->particles();
  scene.time().setTimeScale(0.0f);
  frames(30);
  ASSERT_EQ(ps->particles().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(ps->particles()[i].position, before[i].position);
    EXPECT_EQ(ps->particles()[i].age, before[i].age);
  }
  scene.time().setTimeScale(1.0f);
  // One frame at normal speed must move them again, so the standstill came from the time scale.
  frames(1);
  EXPECT_NE(ps->particles()[0].position, before[0].position);
}

TEST_F(Particles, MaxParticlesCapsTheCount) {
  ps->maxParticles = 12;
  ps->bursts = {{0.0f, 100, 1, 0.0f}};
  ps->play();
  frames(1);
  EXPECT_EQ(ps->particleCount(), 12);
}

TEST_F(Particles, GravityModifierPullsDownAtThatShareOfGravity) {
  ps->gravityModifier = 0.5f;
  ps->simulationSpace = SimulationSpace::World;
  ps->emit(1);
  // 50 steps of 0.02 s make one second. The start speed is 0, so the whole velocity comes from
  // gravity: 9.81 * 0.5 = 4.905 downwards.
  for (int i = 0; i < 50; ++i) ps->simulate(0.02f);
  EXPECT_NEAR(ps->particles()[0].velocity.y, -9.81f * 0.5f, 1e-3f);
}

TEST_F(Particles, ShapesEmitInsideTheirVolumes) {
  struct Case {
    ParticleShape shape;
  } cases[] = {{ParticleShape::Point}, {ParticleShape::Sphere}, {ParticleShape::Hemisphere}, {ParticleShape::Circle},
               {ParticleShape::Cone},  {ParticleShape::Box},    {ParticleShape::Edge}};
  for (const Case& c : cases) {
    ps->clear();
    // A fresh shape for each case keeps settings of the previous one from leaking in.
    ps->shape = ParticleSystem::Shape{};
    ps->shape.type = c.shape;
    ps->shape.radius = 2.0f;
    ps->shape.boxSize = Vec3(1, 2, 3);
    ps->startSpeed = 1.0f;
    // Nothing is simulated after emitting, so the positions checked are the spawn points
    // themselves.
    ps->emit(200);
    ASSERT_EQ(ps->particleCount(), 200);
    for (const Particle& p : ps->particles()) {
      const Vec3& x = p.position;
      // With a start speed of 1 the velocity is also the unit direction, which the length check
      // after the switch relies on.
      const Vec3 d = p.velocity;
      switch (c.shape) {
        case ParticleShape::Point:
          EXPECT_EQ(x, Vec3(0.0f));
          break;
        case ParticleShape::Sphere:
          EXPECT_LE(glm::length(x), 2.0f + 1e-4f);
          break;
        case ParticleShape::Hemisphere:
          EXPECT_LE(glm::length(x), 2.0f + 1e-4f);
          EXPECT_GE(x.z, 0.0f);
          break;
        case ParticleShape::Circle:
          EXPECT_LE(glm::length(x), 2.0f + 1e-4f);
          EXPECT_EQ(x.z, 0.0f);
          EXPECT_EQ(d.z, 0.0f);
          break;
        case ParticleShape::Cone:
          EXPECT_EQ(x.z, 0.0f);
          EXPECT_LE(glm::length(x), 2.0f + 1e-4f);
          // Within the 25 degree spread about +z.
          EXPECT_GE(d.z, std::cos(25.0f * kDeg2Rad) - 1e-4f);
          break;
        case ParticleShape::Box:
          // The box is centred on the object, so the limits are half of the size (1, 2, 3).
          EXPECT_LE(std::abs(x.x), 0.5f);
          EXPECT_LE(std::abs(x.y), 1.0f);
          EXPECT_LE(std::abs(x.z), 1.5f);
          break;
        case ParticleShape::Edge:
          // The edge runs along x and takes radius as its half length, so x lies between -2 and 2.
          EXPECT_LE(std::abs(x.x), 2.0f);
          EXPECT_EQ(x.y, 0.0f);
          EXPECT_EQ(d, Vec3(0, 1, 0));
          break;
      }
      EXPECT_NEAR(glm::length(d), 1.0f, 1e-4f) << int(c.shape);
    }
  }
}

TEST_F(Particles, LocalParticlesFollowTheObjectAndWorldOnesStay) {
  for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
    ps->clear();
    ps->simulationSpace = space;
    ps->shape.type = ParticleShape::Point;
    host->transform().setPosition(Vec3(0));
    ps->emit(1);
    // The object moves only after the particle is born at the origin. A local particle is carried
    // along to x = 5, a world one stays at 0.
    host->transform().setPosition(Vec3(5, 0, 0));
    system->render();  // nothing to check on screen, only that it builds
    Bounds b = ps->bounds();
    EXPECT_NEAR(b.center.x, space == SimulationSpace::Local ? 5.0f : 0.0f, 1e-4f);
  }
}

TEST_F(Particles, ObjectScaleSizesTheEffect) {
  ps->simulationSpace = SimulationSpace::World;
  ps->shape.type = ParticleShape::Box;
  ps->shape.boxSize = Vec3(2.0f);
  ps->startSize = 1.0f;
  // The scale has to be set before emitting, because world particles take it up at birth: size 1
  // becomes 3, and the box half extent of 1 becomes 3.
  host->transform().setLocalScale(Vec3(3.0f));
  ps->emit(50);
  for (const Particle& p : ps->particles()) {
    EXPECT_FLOAT_EQ(p.startSize, 3.0f);
    EXPECT_LE(std::abs(p.position.x), 3.0f + 1e-4f);
  }
}

TEST_F(Particles, ActivationRestartsAndDeactivationClears) {
  ps->playOnAwake = true;
  ps->rateOverTime = 100.0f;
  ps->loop = true;
  host->setActive(false);
  // The off and on pair triggers the activation path, which starts the system because playOnAwake
  // is set.
  host->setActive(true);
  EXPECT_TRUE(ps->isPlaying());
  frames(5);
  EXPECT_GT(ps->particleCount(), 0);
  host->setActive(false);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  host->setActive(true);
  EXPECT_TRUE(ps->isEmitting());
  // Reactivation starts the clock again from zero instead of going on from the five frames played
  // before.
  EXPECT_EQ(ps->time(), 0.0f);
}

TEST_F(Particles, PlayReachesChildSystems) {
  GameObject* child = scene.createObject("spark", host);
  auto* cps = child->addComponent<ParticleSystem>();
  cps->stopAndClear();
  ps->play(true);
  EXPECT_TRUE(cps->isPlaying());
  ps->stop(true);
  EXPECT_FALSE(cps->isEmitting());
  // Emitting by hand works on a stopped system. Now only the child holds particles, so the parent
  // is alive when children are included and not alive by itself.
  cps->emit(3);
  EXPECT_TRUE(ps->isAlive(true));
  EXPECT_FALSE(ps->isAlive(false));
}

TEST_F(Particles, ColourAndSizeOverLifetimeShapeTheQuads) {
  ps->simulationSpace = SimulationSpace::World;
  ps->shape.type = ParticleShape::Point;
  ps->startLifetime = 1.0f;
  ps->startColor = ColorRange(Color(1, 1, 1, 1));
  ps->colorOverLifetime = ColorGradient(Color(1, 0, 0, 1), Color(0, 0, 1, 1));
  ps->sizeOverLifetime = Curve::linear(0, 1, 1, 0);
  ps->startSize = 2.0f;
  ps->emit(1);
  // Half of the 1 s lifetime: the colour is midway from red to blue, which gives 0.5 in both
  // channels.
  ps->simulate(0.5f);
  FrameGeometry g;
  system->buildCamera(*camera, g);
  ASSERT_EQ(g.vertices.size(), 4u);
  Color c = unpackColor(g.vertices[0].color);
  EXPECT_NEAR(c.r, 0.5f, 0.01f);
  EXPECT_NEAR(c.b, 0.5f, 0.01f);
  // Half-way: size 2 * 0.5 = 1 unit across.
  EXPECT_NEAR(distance(g.vertices[0].position, g.vertices[1].position), 1.0f, 1e-4f);
}

// Two walls at x = +2 and x = -2 belonging to two objects on their own layers.
class TwoWalls : public ParticleCollisionQuery {
 public:
  GameObject* right = nullptr;
  GameObject* left = nullptr;
  int casts = 0;
  // Tests the right wall first and reports the first one crossed. At 10 units/s and 0.02 s a frame
  // a particle moves 0.2 units, so it can't cross both walls in one step and the order doesn't
  // matter.
  bool segmentCast(const Vec3& from, const Vec3& to, std::uint32_t mask, ParticleHit& hit) override {
    ++casts;
    for (auto [obj, x] : {std::pair{right, 2.0f}, std::pair{left, -2.0f}}) {
      if (!(mask & Layers::bit(obj->layer()))) continue;
      // Signed distances of the two ends from the wall; different signs mean the segment crosses
      // it, and then a - b can't be zero. From x = 1.9 to 2.1 they are -0.1 and 0.1, so t = 0.5
      // and the hit lies at x = 2.
      float a = from.x - x, b = to.x - x;
      if ((a < 0) == (b < 0)) continue;
      float t = a / (a - b);
      hit.point = from + (to - from) * t;
      // The normal points to the middle, towards x = 0, whichever side the segment came from.
      hit.normal = Vec3(x > 0 ? -1.0f : 1.0f, 0, 0);
      hit.fraction = t;
      hit.object = obj;
      return true;
    }
    return false;
  }
};

// Stores the frame number with each event, so that a test can tell two events in one frame from
// events in different frames.
struct CollisionListener : Component, ParticleCollisionListener {
  std::vector<std::pair<uint64_t, std::string>> hits;  // frame, object name
  void onParticleCollision(GameObject& other) override { hits.push_back({scene().time().frameCount(), other.name()}); }
};

class ParticleCollision : public Particles {
 protected:
  // The base set-up comes first because it creates the host and the particle system used here.
  // Each wall object gets its own layer so a mask can pick one. Particles start within 0.01 of the
  // origin at 10 units/s and bounce with full speed.
  void SetUp() override {
    Particles::SetUp();
    Layers::set(8, "WallA");
    Layers::set(9, "WallB");
    walls.right = scene.createObject("right");
    walls.right->setLayer(8);
    walls.left = scene.createObject("left");
    walls.left->setLayer(9);
    setParticleCollisionQuery(scene, &walls);
    listener = host->addComponent<CollisionListener>();
    ps->simulationSpace = SimulationSpace::World;
    ps->shape.type = ParticleShape::Circle;
    ps->shape.radius = 0.01f;
    ps->shape.radiusThickness = 0.0f;
    ps->startSpeed = 10.0f;
    ps->collision.enabled = true;
    ps->collision.bounce = 1.0f;
  }
  void TearDown() override {
    // The scene holds a plain pointer to the walls member, so it is unregistered while the fixture
    // still exists. Layer names are static and would otherwise reach the next test.
    setParticleCollisionQuery(scene, nullptr);
    Layers::reset();
    Particles::TearDown();
  }
  TwoWalls walls;
  CollisionListener* listener = nullptr;
};

TEST_F(ParticleCollision, OneEventPerObjectPerFrame) {
  // Half go right, half go left: each wall is hit by many particles in the same frame.
  ps->shape.arc = 360.0f;
  ps->emit(200);
  frames(12);  // 0.24 s at 10 units/s: everyone crosses |x| = 2 once (or not at all)
  // Counts events by frame and object name; a count above 1 means that one object was reported
  // twice in a frame.
  std::map<std::pair<uint64_t, std::string>, int> perFrame;
  for (auto& h : listener->hits) perFrame[h]++;
  int rightFrames = 0, leftFrames = 0;
  for (auto& [k, n] : perFrame) {
    EXPECT_EQ(n, 1) << k.second << " frame " << k.first;
    (k.second == "right" ? rightFrames : leftFrames)++;
  }
  EXPECT_GT(rightFrames, 0);
  EXPECT_GT(leftFrames, 0);
  ASSERT_FALSE(listener->hits.empty());
}

TEST_F(ParticleCollision, HitsBounceAndReportTheirPoints) {
  ps->shape.arc = 0.0f;  // all along +x
  ps->emit(3);
  bool seen = false;
  // The particles advance 0.2 units a frame and need about 10 frames to reach x = 2, so 15 are
  // enough. The loop ends at the first frame with events, leaving the particles just after their
  // bounce.
  for (int i = 0; i < 15 && !seen; ++i) {
    scene.frame(0.02f);
    auto ev = ps->collisionEvents(*walls.right);
    if (ev.empty()) continue;
    seen = true;
    EXPECT_EQ(ev.size(), 3u);
    EXPECT_NEAR(ev[0].intersection.x, 2.0f, 1e-4f);
    EXPECT_EQ(ev[0].normal, Vec3(-1, 0, 0));
    // The event carries the velocity from before the bounce, still towards +x, while the particles
    // themselves already move back.
    EXPECT_GT(ev[0].velocity.x, 0.0f);
  }
  ASSERT_TRUE(seen);
  for (const Particle& p : ps->particles()) {
    EXPECT_LT(p.velocity.x, 0.0f);
    EXPECT_LT(p.position.x, 2.0f);
  }
}

TEST_F(ParticleCollision, ADisabledListenerHearsNothing) {
  auto* second = host->addComponent<CollisionListener>();
  listener->setEnabled(false);
  ps->emit(200);
  frames(12);
  EXPECT_TRUE(listener->hits.empty());
  EXPECT_FALSE(second->hits.empty()) << "the enabled one still hears";
  listener->setEnabled(true);
  ps->emit(200);
  frames(12);
  EXPECT_FALSE(listener->hits.empty());
}

TEST_F(ParticleCollision, DroppingALayerFromTheMaskSilencesThatObject) {
  // The left wall is on layer 9, so the query skips it and its particles fly through.
  ps->collision.collidesWith = Layers::bit(8);  // right wall only
  ps->emit(200);
  frames(12);
  bool right = false;
  for (auto& h : listener->hits) {
    EXPECT_NE(h.second, "left");
    right = right || h.second == "right";
  }
  EXPECT_TRUE(right);
}

TEST_F(ParticleCollision, DampeningLifetimeLossAndMinimumSpeed) {
  ps->shape.arc = 0.0f;
  ps->collision.dampen = 0.5f;
  ps->collision.lifetimeLoss = 0.25f;
  ps->emit(1);
  frames(12);
  ASSERT_EQ(ps->particleCount(), 1);
  // The bounce keeps all speed and the dampening takes half, so 10 becomes -5.
  EXPECT_NEAR(ps->particles()[0].velocity.x, -5.0f, 1e-3f);
  // A hit costs a quarter of the 10 s lifetime, which raises the age by 2.5 s; the frames alone
  // add just 0.24 s.
  EXPECT_GT(ps->particles()[0].age, 0.25f * 10.0f);
  // Slower than the minimum after a hit: gone.
  ps->clear();
  // The particle leaves the wall at 5 units/s, under this limit of 6, so the hit removes it.
  ps->collision.minKillSpeed = 6.0f;
  ps->emit(1);
  frames(12);
  EXPECT_EQ(ps->particleCount(), 0);
}

}  // namespace
}  // namespace engine
