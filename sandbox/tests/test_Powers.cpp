// The powers and the black hole on their real templates, in a bare physics scene stepped by
// hand: bodies float without gravity, so every velocity change is the push of one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/particle_rays.hpp"
#include "engine/assets/templates.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/particles.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/BlackholeController.hpp"
#include "sandbox/BlackholeSeam.hpp"
#include "sandbox/BlastItemController.hpp"
#include "sandbox/ChangeGravityDirection.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/PullItemController.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
using engine::GameObject;
using engine::RigidBody;
using engine::Vec3;

namespace {

// Template paths that Spawn resolves through the scene's template library. A path that cannot be
// loaded gives a null object there.
constexpr const char* kBlast = "Objects/Power/Blast";
constexpr const char* kLightning = "Objects/Power/Lightning";
constexpr const char* kPull = "Objects/Power/Pull";
constexpr const char* kFire = "Objects/Power/Fire";
constexpr const char* kBlackHole = "Effects/ExplosionEffects/BlackHole";

// Whether a captured line contains `part`.
bool Logged(const engine::log::Capture& log, std::string_view part) {
  for (const std::string& t : log.texts())
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// One TakeDamage call with its arguments as they came in, so a test can check the amount, the
// reported point and the kind of damage separately.
struct Hit {
  float amount;
  Vec3 point;
  SourceTakeDamage source;
};

// Records the damage it takes.
class DamageRecorder : public engine::Component, public IDamage {
 public:
  void TakeDamage(float damage, const Vec3& posTrigger, SourceTakeDamage source) override {
    hits.push_back({damage, posTrigger, source});
  }
  float Total() const {
    float t = 0.0f;
    for (const Hit& h : hits) t += h.amount;
    return t;
  }
  // Kept in call order and never cleared, so its size is the number of times the object was hurt
  // over the whole test. Tests that spawn a power twice count on this.
  std::vector<Hit> hits;
};

// A jointed part of a human as the seam shows it; it records what sets it alight.
class PartRecorder : public DamageRecorder, public IHumanBodyPart, public IEffectHuman {
 public:
  GameObject* GetParentObject() override { return human.get(); }
  void BleedingEffect(const Vec3&, int, float) override {}
  void StartBurn(BaseBodyPartController* source) override {
    ++burns;
    // Adds 1 only when a source part was given, so burns minus burnSources is the number of burns
    // that came from no body part, as those from lightning and flames must.
    burnSources += source != nullptr;
  }
  void Freeze(BaseBodyPartController*) override {}
  void LostControll(float) override {}
  void InjectAcid(const Vec3&) override {}
  void InjectDead(const Vec3&) override {}
  void InjectZombie(const Vec3&) override {}
  void InjectRevive(const Vec3&) override {}

  // A checked reference rather than a raw pointer, because the root can be swallowed or destroyed
  // while a test still holds the part.
  engine::Ref<GameObject> human;
  int burns = 0;
  int burnSources = 0;
};

// An item that counts the times it was set alight.
class BurnRecorder : public BaseObjectController {
 public:
  void StartBurn() override { ++burns; }
  int burns = 0;
};

// A vehicle, bomb or turret as the black hole sees it; as a turret it counts its unpinnings.
class SwallowBlastFixture : public engine::Component, public IBlastWhenSwallowed {};
// Carries both interfaces on one component, so the same object can be unpinned while it is pulled
// and blown up when it is swallowed. Plain machines use the base fixture, which has no pin to
// lose.
class PinnedTurretFixture : public SwallowBlastFixture, public IPinnedTurret {
 public:
  void DestroyPin() override { ++unpinned; }
  int unpinned = 0;
};

// Builds a fresh scene and manager set for each test. Members are destroyed in reverse order, so
// the ray query goes before the scene whose physics world it refers to.
class PowerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    VelmoFramework::testing::RegisterSandboxTypesOnce();
    VelmoFramework::testing::RegisterSandboxFixtures();
  }

  PowerTest() {
    LayermaskConfig::InstallLayers();
    // The mixer is reached statically and outlives a single test. Stopping it here and in the
    // destructor keeps a sound left by one test from counting as playing in the next.
    engine::Audio::mixer().stopAll();
    world = scene.addSystem<engine::PhysicsWorld>(scene);
    rays = std::make_unique<engine::ParticleRays>(*world);
    engine::setParticleCollisionQuery(scene, rays.get());
    root = scene.createObject("GameMgr")->addComponent<GameMgr>();
    // The order matters: the prefab manager is initialised from the item data, so the data manager
    // must already exist.
    root->gameDataMgr = std::make_unique<GameDataMgr>(root);
    root->prefabMgr = std::make_unique<PrefabsMgr>(root, scene);
    root->prefabMgr->Init(root->gameDataMgr->dataItems);
    root->audioMgr = std::make_unique<AudioMgr>(root, scene, &engine::Audio::mixer());
    gameplay = scene.createObject("Gameplay")->addComponent<GameplayMgr>();
  }
  ~PowerTest() override {
    // The scene was given a raw pointer to the ray query, and the query is destroyed before the
    // scene. Clearing the pointer first means the scene never holds a dangling one during
    // teardown.
    engine::setParticleCollisionQuery(scene, nullptr);
    engine::Audio::mixer().stopAll();
  }

  // A floating ball of `mass` on `layer` (a selectable one unless told).
  template <class T = DamageRecorder>
  T* Ball(const Vec3& at, float mass = 1.0f, float radius = 0.25f,
          std::string_view layer = LayermaskConfig::Layer_Weapon) {
    GameObject* o = scene.createObject("Ball", at, engine::identityQuat());
    // The object is built inactive and switched on last, so its components become active with
    // layer, radius and mass already set. Adding them to an active object would let them start on
    // default values.
    o->setActive(false);
    o->setLayer(LayermaskConfig::LayerOf(layer));
    auto* sphere = o->addComponent<engine::SphereCollider>();
    sphere->setRadius(radius);
    auto* body = o->addComponent<RigidBody>();
    body->setMass(mass);
    body->setUseGravity(false);
    T* recorder = o->addComponent<T>();
    o->setActive(true);
    return recorder;
  }
  // A human's root with `parts` jointed floating parts stacked at `at`, 0.01 apart in z.
  std::vector<PartRecorder*> Human(const Vec3& at, int parts) {
    GameObject* human = scene.createObject("Human", at, engine::identityQuat());
    std::vector<PartRecorder*> out;
    for (int i = 0; i < parts; ++i) {
      // The parts overlap almost completely, so a power reaches them at nearly the same distance.
      // When only some of them move, that comes from a limit per human and not from range.
      PartRecorder* part =
          Ball<PartRecorder>(at + Vec3(0.0f, 0.0f, 0.01f * float(i)), 1.0f, 0.25f, LayermaskConfig::Layer_Human);
      part->human = engine::Ref<GameObject>(human);
      part->gameObject().addComponent<engine::ConfigurableJoint>();
      part->gameObject().setParent(human, true);
      out.push_back(part);
    }
    return out;
  }
  // A floating Wood item (a unit box) that counts the times it is set alight.
  BurnRecorder* Item(const Vec3& at) {
    GameObject* o = scene.createObject("Item", at, engine::identityQuat());
    o->setActive(false);
    o->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
    o->addComponent<engine::BoxCollider>();
    o->addComponent<RigidBody>()->setUseGravity(false);
    auto* item = o->addComponent<BurnRecorder>();
    // Set before activation, since a controller may read the data row for its id as it becomes
    // active.
    item->objectID = ObjectID::Wood;
    o->setActive(true);
    return item;
  }
  // A pooled copy of the template at `at`.
  GameObject* Spawn(const char* path, const Vec3& at) {
    GameObject* prefab = engine::TemplateLibrary::of(scene).load(path);
    // Takes from the pool, so a copy despawned earlier can come back with what the test left on
    // it, such as its local scale. Returns null if the template does not load; callers that use
    // the result at once rely on it loading.
    return prefab ? SimplePool::Spawn(prefab, at, engine::identityQuat()) : nullptr;
  }
  // Needs a live component whose object has a RigidBody, because the result is dereferenced
  // without a check.
  static RigidBody& Body(const engine::Component* c) { return *c->getComponent<RigidBody>(); }
  void Step(int n = 1) {
    // Each frame lasts exactly one fixed step, so frames and physics steps stay in line and an
    // expected velocity is simply force times Dt() over mass.
    for (int i = 0; i < n; ++i) scene.frame(scene.time().fixedDelta());
  }
  // Rounds to the nearest whole step, as a float quotient can land just under a whole number and
  // truncation would lose a step. With a 0.02 s step, 0.15 s is 7.5 steps and runs as 8.
  void Seconds(float s) { Step(int(std::lround(s / scene.time().fixedDelta()))); }
  float Dt() const { return scene.time().fixedDelta(); }

  VelmoFramework::testing::SandboxFixtureAssets assets;
  engine::Scene scene;
  engine::PhysicsWorld* world = nullptr;
  std::unique_ptr<engine::ParticleRays> rays;
  GameMgr* root = nullptr;
  GameplayMgr* gameplay = nullptr;
};

// --- Blast and Lightning ----------------------------------------------------------------

// The fixture Blast row: damage 100, radius 4, strength 3000, upward modifier 1.
TEST_F(PowerTest, BlastDamageFallsLinearlyWithTheXYDistanceAndEndsAtTheRim) {
  struct Case {
    const char* name;
    Vec3 offset;
    float damage;
  };
  const Vec3 c(0.0f, 5.0f, 0.0f);
  // Expected damage is 100 * (1 - d / 4), with d measured in x and y only. The offset {1, 0, 2.5}
  // has d = 1 and gives 75, where the full distance of about 2.69 would give about 33. At 4.2 the
  // formula goes below zero, so the hit must arrive with 0 and not heal.
  const std::vector<Case> cases{
      {"at the centre", {0, 0, 0}, 100.0f},         {"half way along x", {-2, 0, 0}, 50.0f},
      {"three quarters up", {0, 3, 0}, 25.0f},      {"z does not count", {1, 0, 2.5f}, 75.0f},
      {"at the rim, reaching in", {4, 0, 0}, 0.0f}, {"past the rim, reaching in", {0, -4.2f, 0}, 0.0f},
  };
  std::vector<DamageRecorder*> balls;
  for (const Case& k : cases) balls.push_back(Ball(c + k.offset, 1.0f, 0.5f));
  // Its nearest surface point is 5.5 from the centre, outside the radius of 4, so it must get no
  // call at all. That differs from the rim cases, whose surfaces reach in and which are called
  // with zero damage.
  DamageRecorder* beyond = Ball(c + Vec3(6, 0, 0), 1.0f, 0.5f);
  GameObject* blast = Spawn(kBlast, c);
  ASSERT_NE(blast, nullptr);
  for (size_t i = 0; i < cases.size(); ++i) {
    // No step has run yet: the damage is dealt inside the spawn itself. Exactly one hit also shows
    // that a body is not hurt twice by one blast.
    ASSERT_EQ(balls[i]->hits.size(), 1u) << cases[i].name;
    EXPECT_NEAR(balls[i]->hits[0].amount, cases[i].damage, 1e-3f) << cases[i].name;
    EXPECT_EQ(balls[i]->hits[0].point, Vec3(c.x, c.y, 0.0f)) << cases[i].name;
    EXPECT_EQ(balls[i]->hits[0].source, SourceTakeDamage::Explosion) << cases[i].name;
  }
  EXPECT_TRUE(beyond->hits.empty());
  // Every spawn of the pooled copy blasts again.
  SimplePool::Despawn(blast);
  ASSERT_EQ(Spawn(kBlast, c), blast);
  EXPECT_EQ(balls[0]->hits.size(), 2u);
}

TEST_F(PowerTest, BlastThrowsBodiesOutwardAndUpTheNearerHarder) {
  const Vec3 c(0.0f, 5.0f, 0.0f);
  DamageRecorder* left = Ball(c + Vec3(-1.5f, 0, 0));
  DamageRecorder* right = Ball(c + Vec3(1.5f, 0, 0));
  DamageRecorder* farRight = Ball(c + Vec3(3.0f, 0, 0));
  Spawn(kBlast, c);
  // The push is only handed to the physics world by the spawn. One step has to pass before it
  // shows up as velocity.
  Step();
  const Vec3 vl = Body(left).velocity(), vr = Body(right).velocity(), vf = Body(farRight).velocity();
  EXPECT_LT(vl.x, 0.0f);
  EXPECT_GT(vr.x, 0.0f);
  EXPECT_GT(vl.y, 0.0f) << "the upward modifier lifts bodies level with the centre";
  EXPECT_GT(vr.y, 0.0f);
  EXPECT_NEAR(vl.x, -vr.x, 1e-4f);
  EXPECT_GT(glm::length(vr), glm::length(vf));
  EXPECT_GT(glm::length(vf), 0.0f);
}

// At local scale x 2 (mirrored or not) the radius and the strength double: a body twice as
// far is pushed twice as hard, and one beyond the unscaled radius is hurt.
TEST_F(PowerTest, APowerAtScaleTwoDoublesRadiusAndStrength) {
  const Vec3 c(0.0f, 5.0f, 0.0f);
  // Surface distance over radius is 2 / 4 here and 4 / 8 at double scale, so the falloff is the
  // same in both set-ups. Any difference in speed then comes from the strength alone, which is why
  // exactly twice the speed can be expected later.
  DamageRecorder* near = Ball(c + Vec3(2.25f, 0, 0));  // its surface 2 from the centre
  GameObject* blast = Spawn(kBlast, c);
  Step();
  const float nearSpeed = glm::length(Body(near).velocity());
  ASSERT_GT(nearSpeed, 0.0f);
  scene.destroy(&near->gameObject());
  GameObject* prefab = engine::TemplateLibrary::of(scene).load(kBlast);
  for (const float sx : {2.0f, -2.0f}) {
    SCOPED_TRACE(sx);
    SimplePool::Despawn(blast);
    DamageRecorder* twiceAsFar = Ball(c + Vec3(-4.25f, 0, 0));  // its surface 4 away
    DamageRecorder* pastUnscaled = Ball(c + Vec3(0, 6.0f, 0));
    // The scale is set while the copy lies in the pool, because the blast acts during the spawn
    // and would miss a later change. The spawn passes only position and rotation, so the scale
    // stays as set. The negative x checks that mirroring does not turn the radius or strength
    // negative.
    blast->transform().setLocalScale(Vec3(sx, 2.0f, 2.0f));
    ASSERT_EQ(SimplePool::Spawn(prefab, c, engine::identityQuat()), blast);
    Step();
    EXPECT_NEAR(glm::length(Body(twiceAsFar).velocity()), 2.0f * nearSpeed, 1e-3f * nearSpeed);
    ASSERT_EQ(pastUnscaled->hits.size(), 1u);
    // The scaled radius is 8, so a body 6 away takes 100 * (1 - 6 / 8) = 25. With the unscaled
    // radius of 4 it would not have been reached.
    EXPECT_NEAR(pastUnscaled->hits[0].amount, 100.0f * (1.0f - 6.0f / 8.0f), 1e-3f);
    scene.destroy(&twiceAsFar->gameObject());
    scene.destroy(&pastUnscaled->gameObject());
    // Lets the destroyed bodies leave the scene before the next round puts new ones in the same
    // places.
    Step();
  }
}

TEST_F(PowerTest, LightningSetsBodyPartsAndItemsAlightAndBlastDoesNot) {
  struct Case {
    const char* path;
    bool burns;
  };
  // Both powers meet the same layout, so the burning is the only expected difference. The damage
  // check further down proves that the Blast did reach the part and did not merely miss it.
  for (const Case& k : {Case{kBlast, false}, Case{kLightning, true}}) {
    SCOPED_TRACE(k.path);
    const Vec3 c(0.0f, 5.0f, 0.0f);
    PartRecorder* part = Human(c + Vec3(1, 0, 0), 1)[0];
    BurnRecorder* item = Item(c + Vec3(-1, 0, 0));
    GameObject* itemObj = &item->gameObject();
    GameObject* power = Spawn(k.path, c);
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(part->burns, k.burns ? 1 : 0);
    EXPECT_EQ(part->burnSources, 0) << "no source part";
    EXPECT_EQ(item->burns, k.burns ? 1 : 0);
    EXPECT_EQ(part->hits.size(), 1u) << "hurt either way";
    scene.destroy(part->human.get());
    scene.destroy(itemObj);
    SimplePool::Despawn(power);
    Step();
  }
}

// A row whose cells do not parse (the Knife's empty paras) is reported cell by cell, and the
// power then reaches nothing rather than acting on garbage.
TEST_F(PowerTest, APowerWhoseRowCellsDoNotParseSaysWhichAndActsOnNothing) {
  const Vec3 c(0.0f, 5.0f, 0.0f);
  DamageRecorder* ball = Ball(c + Vec3(0.5f, 0, 0));
  // The capture must be in place before the object is switched on, since the unreadable cells are
  // reported during activation.
  engine::log::Capture log;
  GameObject* o = scene.createObject("Odd", c, engine::identityQuat());
  o->setActive(false);
  auto* power = o->addComponent<BlastItemController>();
  power->objectID = ObjectID::Knife;
  o->setActive(true);
  for (const char* cell : {"para1", "para2", "para3"})
    EXPECT_TRUE(Logged(log, std::string("Power: Knife's ") + cell + " \"\" is not a number")) << cell;
  // The ball's surface is 0.25 from the centre, so even a small leftover radius would touch it. A
  // radius of zero is what keeps the power from reaching it.
  EXPECT_EQ(power->radiusEffect, 0.0f);
  Step();
  EXPECT_TRUE(ball->hits.empty());
  EXPECT_EQ(Body(ball).velocity(), Vec3(0.0f));
}

// --- Pull -------------------------------------------------------------------------------

// The fixture Pull row: radius 3 (6 once doubled), force 250.
TEST_F(PowerTest, PullDragsAtMostThreeJointedPartsOfEachHumanAndEveryLooseBody) {
  const Vec3 c(0.0f, 5.0f, 0.0f);
  const std::vector<PartRecorder*> one = Human(c + Vec3(2, 0, 0), 5);
  const std::vector<PartRecorder*> two = Human(c + Vec3(-2, 0, 0), 4);
  std::vector<DamageRecorder*> loose;
  // The loose balls sit at x -1.5, -0.5, 0.5 and 1.5, all 2.5 above the centre. The farthest is
  // about 2.9 away, well within the doubled radius of 6, so range cannot explain one that stays
  // still.
  for (int i = 0; i < 4; ++i) loose.push_back(Ball(c + Vec3(-1.5f + float(i), 2.5f, 0)));
  auto* pull = Spawn(kPull, c)->getComponent<PullItemController>();
  // A spawned pull keeps pulling by itself. Stopping it and calling AttractStep once leaves
  // exactly one push to measure; otherwise the frame inside Step could add another.
  pull->StopAttrack();
  pull->AttractStep();
  Step();
  auto moved = [](const auto& v) {
    int n = 0;
    for (const auto* b : v) n += glm::length(Body(b).velocity()) > 0.0f;
    return n;
  };
  // One human offers five parts and the other four, and each must lose exactly the maximum. This
  // shows that the limit is counted per human and not shared between them.
  EXPECT_EQ(moved(one), PullItemController::kMaxPartsPerHuman);
  EXPECT_EQ(moved(two), PullItemController::kMaxPartsPerHuman);
  EXPECT_EQ(moved(loose), 4);
}

TEST_F(PowerTest, PullFallsFromItsForceAtTheCentreToATwoThirdAtTheRimAndLeavesACentredBodyAlone) {
  struct Case {
    const char* name;
    Vec3 offset;
    float share;  // of the row's force
  };
  const float radius = 6.0f, force = 250.0f;
  // The share of the force is 1 - (d / radius) * (1 - 1 / 1.5). Half way that is 1 - 0.5 / 3,
  // about 0.833, and at the rim 0.667. At the centre it is 0 and not 1, because there is no
  // direction to pull in.
  const std::vector<Case> cases{
      {"at the centre", {0, 0, 0}, 0.0f},
      {"half way", {0, -radius / 2, 0}, 1.0f - 0.5f * (1.0f - 1.0f / 1.5f)},
      {"at the rim, reaching in", {radius, 0, 0}, 1.0f / 1.5f},
  };
  const Vec3 c(0.0f, 8.0f, 0.0f);
  std::vector<DamageRecorder*> balls;
  for (const Case& k : cases) balls.push_back(Ball(c + k.offset, 2.0f));
  auto* pull = Spawn(kPull, c)->getComponent<PullItemController>();
  EXPECT_FLOAT_EQ(pull->radiusEffect, radius);
  pull->StopAttrack();
  engine::log::Capture log;
  pull->AttractStep();
  Step();
  EXPECT_FALSE(Logged(log, "non-finite")) << "no NaN force was offered to the world";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Vec3 v = Body(balls[i]).velocity();
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << cases[i].name;
    // One push changes the speed by force * Dt() / mass, with a mass of 2. Half way, with a 0.02 s
    // step, that is 0.833 * 250 * 0.02 / 2, about 2.08.
    EXPECT_NEAR(glm::length(v), cases[i].share * force * Dt() / 2.0f, 1e-3f) << cases[i].name;
    if (cases[i].share > 0.0f) {
      // The dot product equals the product of the lengths only when the two vectors are parallel.
      // The factor 0.999 allows an error of about 2.6 degrees. The centred body has no direction
      // to compare and is left out.
      EXPECT_GT(glm::dot(v, -cases[i].offset), 0.999f * glm::length(v) * glm::length(cases[i].offset))
          << cases[i].name << ": towards the centre";
    }
  }
}

TEST_F(PowerTest, PullPullsEveryFrameFromItsSpawnUntilItIsTakenBack) {
  const Vec3 c(0.0f, 8.0f, 0.0f);
  DamageRecorder* ball = Ball(c + Vec3(3, 0, 0));
  GameObject* pull = Spawn(kPull, c);
  Step(10);
  const Vec3 pulled = Body(ball).velocity();
  EXPECT_LT(pulled.x, 0.0f);
  SimplePool::Despawn(pull);
  // A push given before the despawn may still be waiting for the next physics step. It is let
  // through first, so the velocity read afterwards is final and can be compared exactly after ten
  // more steps.
  Step();
  const Vec3 afterRelease = Body(ball).velocity();
  Step(10);
  EXPECT_EQ(Body(ball).velocity(), afterRelease) << "no pull once back in the pool";
}

// --- Fire -------------------------------------------------------------------------------

TEST_F(PowerTest, TheFlamesSetAlightTheBodyPartsAndItemsTheyHit) {
  const Vec3 c(0.0f, 5.0f, 0.0f);
  PartRecorder* part = Human(c + Vec3(0, 2.5f, 0), 1)[0];
  GameObject* fire = Spawn(kFire, c);
  ASSERT_NE(fire, nullptr);
  std::vector<engine::ParticleSystem*> flames = fire->getComponentsInChildren<engine::ParticleSystem>();
  for (int f = 0; f < 60 && part->burns == 0; ++f) {
    Step();
    // The fixture adds only the physics system to the scene, so the test advances the particles
    // itself by the same time step. The loop ends at the first burn, and its frame limit turns a
    // miss into a failure instead of an endless wait.
    for (engine::ParticleSystem* p : flames) p->simulate(Dt());
  }
  EXPECT_GT(part->burns, 0) << "the flames go up the root's up axis into the part";
  EXPECT_EQ(part->burnSources, 0);

  // Turned to the right, the flames reach the item there and leave the part alone.
  BurnRecorder* item = Item(c + Vec3(2.5f, 0, 0));
  // A turn of -90 degrees about z takes the up axis (0, 1, 0) to (1, 0, 0), which points at the
  // item.
  fire->transform().setRotation(engine::euler(0.0f, 0.0f, -90.0f));
  for (int f = 0; f < 90 && item->burns == 0; ++f) {
    Step();
    for (engine::ParticleSystem* p : flames) p->simulate(Dt());
  }
  EXPECT_GT(item->burns, 0);
}

// --- The black hole ---------------------------------------------------------------------

// The fixture BlackholeBomb row: force 30, half the pull radius 4.
TEST_F(PowerTest, TheBlackHoleGrowsToTwiceItsSizeAndSettlesBack) {
  GameObject* hole = Spawn(kBlackHole, Vec3(0.0f, 20.0f, 0.0f));
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->transform().localScale(), Vec3(0.0f));
  float largest = 0.0f, atGrown = 0.0f;
  for (int f = 1; f <= 25; ++f) {
    Step();
    largest = std::max(largest, hole->transform().localScale().x);
    if (f == 15) atGrown = hole->transform().localScale().x;  // 0.3 s
  }
  // The tolerance is wider than for the largest size, because the size at one fixed frame may be
  // read slightly beside the peak, while the maximum is taken over all the sampled frames.
  EXPECT_NEAR(atGrown, 2.0f, 0.05f);
  EXPECT_NEAR(largest, 2.0f, 1e-3f);
  Step();
  EXPECT_NEAR(hole->transform().localScale().x, 1.0f, 1e-3f) << "settled 0.2 s later";
}

TEST_F(PowerTest, TheBlackHolePullsWithMassAThirdOfItAbove100AndHurtsByDistance) {
  const Vec3 c(0.0f, 20.0f, 0.0f);
  DamageRecorder* heavy = Ball(c + Vec3(4, 0, 0), 150.0f);
  DamageRecorder* light = Ball(c + Vec3(-4, 0, 0), 90.0f);
  auto* hole = Spawn(kBlackHole, c)->getComponent<BlackholeController>();
  hole->getComponent<engine::Collider>()->setEnabled(false);  // no swallowing here
  EXPECT_FLOAT_EQ(hole->forceAttract, 30.0f);
  EXPECT_FLOAT_EQ(hole->radiusEffect, 8.0f);
  hole->StopAttrack();
  hole->AttractStep();
  Step();
  // Both bodies are half way to the rim of 8, so f = 30 * (1 - 0.5 / 3) = 25. The heavy body is
  // pulled with 150 / 3 = 50 times f and gains 50 * 25 / 150, about 8.3 per second. The light one
  // is pulled with its full 90 and gains 25 per second.
  const float f = 30.0f * (1.0f - 0.5f * (1.0f - 1.0f / 1.5f));
  EXPECT_NEAR(Body(heavy).velocity().x, -50.0f * f * Dt() / 150.0f, 1e-4f);
  EXPECT_NEAR(Body(light).velocity().x, 90.0f * f * Dt() / 90.0f, 1e-4f);
  for (DamageRecorder* b : {heavy, light}) {
    ASSERT_EQ(b->hits.size(), 1u);
    // The hurt is 5 divided by the distance, here 5 / 4 = 1.25, and does not depend on the mass.
    EXPECT_NEAR(b->hits[0].amount, 5.0f / 4.0f, 1e-4f);
    EXPECT_EQ(b->hits[0].source, SourceTakeDamage::Trigger);
  }
}

TEST_F(PowerTest, ABodyAtTheBlackHolesCentreGetsNoNaNAndABoundedHurt) {
  const Vec3 c(0.0f, 20.0f, 0.0f);
  auto* hole = Spawn(kBlackHole, c)->getComponent<BlackholeController>();
  hole->getComponent<engine::Collider>()->setEnabled(false);  // no swallowing here
  DamageRecorder* centred = Ball(c);
  hole->StopAttrack();
  engine::log::Capture log;
  hole->AttractStep();
  EXPECT_FALSE(Logged(log, "non-finite")) << "no NaN force was offered to the world";
  ASSERT_EQ(centred->hits.size(), 1u);
  // The distance is held at no less than 0.01 before dividing, which caps the hurt at 5 / 0.01 =
  // 500. Without this floor a centred body would take infinite damage.
  EXPECT_FLOAT_EQ(centred->hits[0].amount, 5.0f / 0.01f);
  Step();
  const Vec3 v = Body(centred).velocity();
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  EXPECT_EQ(v, Vec3(0.0f));
}

TEST_F(PowerTest, TheBlackHoleSwallowsAWholeHumanAndGivesItsLayerBack) {
  const Vec3 c(0.0f, 20.0f, 0.0f);
  const std::vector<PartRecorder*> parts = Human(c + Vec3(3, 0, 0), 2);
  GameObject* human = parts[0]->human.get();
  const int layer = LayermaskConfig::LayerOf("Human3");
  // Puts the gameplay manager in the state it has while a human owns a layer: gone from the free
  // list, noted as handed out, and the human registered. The swallowing must undo all three.
  std::erase(gameplay->layerHumanAvailables, layer);
  gameplay->layersHandedOut.emplace_back(engine::Ref<GameObject>(human), layer);
  gameplay->AddObjectToList(human);
  Spawn(kBlackHole, c);
  const engine::Ref<GameObject> ref(human);
  // The human may be destroyed or merely deactivated when it is swallowed, so the loop asks the
  // checked reference first. Reading the raw pointer after a destroy would be invalid.
  for (int f = 0; f < 200 && ref && ref->activeInHierarchy(); ++f) Step();
  EXPECT_FALSE(ref && ref->activeInHierarchy()) << "pulled in and swallowed";
  EXPECT_TRUE(gameplay->allObjects.empty());
  EXPECT_TRUE(gameplay->layersHandedOut.empty());
  // Exactly one entry, although the human has two parts that can each touch the hole. A second
  // return would let two later humans share the same layer.
  EXPECT_EQ(std::count(gameplay->layerHumanAvailables.begin(), gameplay->layerHumanAvailables.end(), layer), 1);
}

TEST_F(PowerTest, ADamageableThingWithoutABodyTakesTheSwallowDamageAndStays) {
  const Vec3 c(0.0f, 20.0f, 0.0f);
  GameObject* sign = scene.createObject("Sign", c + Vec3(0.3f, 0, 0), engine::identityQuat());
  sign->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
  sign->addComponent<engine::BoxCollider>()->setSize(Vec3(0.3f));
  auto* recorder = sign->addComponent<DamageRecorder>();
  gameplay->AddObjectToList(sign);
  // Two static colliders raise no trigger event: the contact is handed over directly.
  GameObject* hole = Spawn(kBlackHole, c);
  hole->getComponent<BlackholeController>()->onTriggerEnter(*sign->getComponent<engine::Collider>());
  ASSERT_EQ(recorder->hits.size(), 1u);
  EXPECT_FLOAT_EQ(recorder->hits[0].amount, BlackholeController::kSwallowDamage);
  // The reported point is the centre of the hole and not the place of the sign, which stands 0.3
  // to the side.
  EXPECT_EQ(recorder->hits[0].point, c);
  EXPECT_EQ(recorder->hits[0].source, SourceTakeDamage::Explosion);
  Step();
  EXPECT_TRUE(sign->activeInHierarchy());
  EXPECT_EQ(gameplay->allObjects.size(), 1u);
}

// A vehicle, bomb or turret it swallows goes off with one of the two explosion effects and
// one of their sounds; turrets in its pull lose their pins.
TEST_F(PowerTest, SwallowedMachinesGoOffAndTurretsInThePullLoseTheirPins) {
  const Vec3 c(0.0f, 20.0f, 0.0f);
  auto* hole = Spawn(kBlackHole, c)->getComponent<BlackholeController>();
  auto* turret = Ball<PinnedTurretFixture>(c + Vec3(5, 0, 0), 20.0f);
  hole->StopAttrack();
  hole->AttractStep();
  // Checked before a step runs, since the pin is removed directly by the pull and not by the
  // physics that follows.
  EXPECT_EQ(turret->unpinned, 1);
  GameObject* effects[] = {root->prefabMgr->GetPrefab(PrefabName::TimeBombExplosion),
                           root->prefabMgr->GetPrefab(PrefabName::BombExplosion)};
  const SoundID sounds[] = {SoundID::BombExplosion, SoundID::TimeBombExplosion};
  // The effect and the sound can differ from one swallow to the next, so several rounds are played
  // and each accepts either of the two.
  for (int i = 0; i < 6; ++i) {
    auto* machine = Ball<SwallowBlastFixture>(c + Vec3(0.2f, 0, 0));
    engine::Audio::mixer().stopAll();
    hole->onTriggerEnter(*machine->getComponent<engine::Collider>());
    int shown = 0;
    for (GameObject* e : effects) {
      GameObject* last = SimplePool::GetLastActiveobj(e);
      if (last && last->activeSelf() && last->transform().position() == machine->transform().position()) ++shown;
    }
    EXPECT_GE(shown, 1) << "an explosion effect where it was";
    int playing = 0;
    for (SoundID s : sounds) playing += root->audioMgr->GetAudioSource(s).isPlaying();
    EXPECT_EQ(playing, 1);
    // The destroyed object can still be read here because no frame runs inside the loop. Adding a
    // Step before these checks would make the machine pointer invalid.
    EXPECT_TRUE(machine->gameObject().destroyed()) << "swallowed; it came from no pool";
    // Each machine stands at the same place, so an effect left active from one round would pass
    // the position check of the next even if nothing new had appeared.
    for (GameObject* e : effects)
      if (GameObject* last = SimplePool::GetLastActiveobj(e)) SimplePool::Despawn(last);
  }
}

// 20 s of game time, then 0.3 s of shrinking; a pause does not count. Gone, it is no longer
// registered, so no saved map brings it back.
TEST_F(PowerTest, TheBlackHoleShrinksAwayAfterTwentySecondsOfGameTimeAndLeavesTheRegistry) {
  GameObject* hole = Spawn(kBlackHole, Vec3(0.0f, 20.0f, 0.0f));
  gameplay->AddObjectToList(hole, ResourceKey(PrefabName::BlackHole));
  Seconds(10.0f);
  scene.time().setTimeScale(0.0f);
  // These are 300 frames of 0.02 s, or 6 s of unscaled time. If they counted, the hole would be at
  // 26.2 s after the next wait and already gone.
  for (int f = 0; f < 300; ++f) scene.frame(0.02f);
  scene.time().setTimeScale(1.0f);
  Seconds(10.2f);
  EXPECT_TRUE(hole->activeSelf()) << "20.2 s of game time: still shrinking";
  EXPECT_LT(hole->transform().localScale().x, 1.0f);
  // Brings the game time to about 20.35 s, just past the end of the shrinking at 20.3 s.
  Seconds(0.15f);
  EXPECT_FALSE(hole->activeSelf());
  EXPECT_TRUE(gameplay->allObjects.empty());
  // Back from the pool it lives its 20 s again.
  ASSERT_EQ(Spawn(kBlackHole, Vec3(0.0f, 20.0f, 0.0f)), hole);
  // Stays short of 20 s on purpose. Being active at full size shows that both the timer and the
  // scale left by the first life were started afresh.
  Seconds(19.0f);
  EXPECT_TRUE(hole->activeSelf());
  EXPECT_NEAR(hole->transform().localScale().x, 1.0f, 1e-3f);
}

// --- Gravity bookkeeping ----------------------------------------------------------------

TEST_F(PowerTest, ChangeGravityDirectionScalesTheWorldGravityAndKeepsItThroughZero) {
  DamageRecorder* ball = Ball(Vec3(0.0f, 5.0f, 0.0f));
  auto* change = ball->gameObject().addComponent<ChangeGravityDirection>();
  ASSERT_TRUE(change->constantForce);
  const Vec3 g = world->gravity();
  EXPECT_EQ(change->forceDirection, g);
  struct Case {
    float scale;
    Vec3 direction;
  };
  // The cases run in order on one component, so each also checks what the one before it left.
  // Scale 0 gives plain g and not 3g or zero, -1 is taken from the world gravity and not from the
  // current direction, and NaN leaves the -g of the previous case in place.
  for (const Case& k : {Case{3.0f, 3.0f * g}, Case{0.0f, g}, Case{-1.0f, -g}, Case{NAN, -g}}) {
    change->ChangeGravity(k.scale);
    EXPECT_NEAR(glm::length(change->forceDirection - k.direction), 0.0f, 1e-4f) << k.scale;
  }
  change->ChangeGravity(1.0f);
  change->OnChange();
  // From a scale of 1, a single OnChange must arrive at 2, in the stored scale as well as in the
  // force direction.
  EXPECT_NEAR(glm::length(change->forceDirection - 2.0f * g), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(change->gravityScale, 2.0f);
  // A checked reference taken before the destroy, since the component's own member can no longer
  // be read afterwards. It turning empty shows that the force goes together with the component
  // that used it.
  const engine::Ref<engine::ConstantForce> force = change->constantForce;
  scene.destroy(change);
  Step();
  EXPECT_FALSE(force);
}

}  // namespace
