// The liquid pools of the shipped arena Map1 on a bare scene (no game running, so the pools'
// handlers are called directly): showing and levels, the waves' own surfaces, the wave
// manager, and bodies floating on a wave.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/AcidPoolController.hpp"
#include "sandbox/Floater.hpp"
#include "sandbox/LavaPoolController.hpp"
#include "sandbox/MapController.hpp"
#include "sandbox/WaterPoolController.hpp"
#include "sandbox/Wave.hpp"
#include "sandbox/WaveManager.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
using engine::Vec3;

namespace {

constexpr float kFrame = 1.0f / 90.0f;

class LiquidScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    VelmoFramework::testing::RegisterSandboxTypesOnce();
    // Layer names are looked up later with nameToLayer, so they have to be installed before a test
    // asks for "Water".
    LayermaskConfig::InstallLayers();
  }
  void SetUp() override {
    engine::Resources::setRoot(TUMBLE_ASSETS_DIR);
    // Every test loads its assets afresh, so a mesh changed by one test's waves cannot reach the
    // next through the cache.
    engine::Resources::clearCaches();
    // The physics world and the wave manager are in place before the arena or any body is created.
    world = scene.addSystem<engine::PhysicsWorld>(scene);
    manager = scene.createObject("WaveManager")->addComponent<WaveManager>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.frame(kFrame);
  }
  // Map1 placed, and its first frame run (the pools hide themselves then).
  void SpawnArena() {
    engine::GameObject* arena = engine::TemplateLibrary::of(scene).instantiate("Maps/map1");
    ASSERT_NE(arena, nullptr);
    map = arena->getComponent<MapController>();
    ASSERT_NE(map, nullptr);
    // The pools are looked up after this frame, when they are already hidden, so the search has to
    // reach inactive objects as well.
    Frames(1);
    water = Pool<WaterPoolController>("WaterPool");
    acid = Pool<AcidPoolController>("AcidPool");
    lava = Pool<LavaPoolController>("LavaPool");
    ASSERT_TRUE(water && acid && lava);
  }
  template <class T>
  T* Pool(std::string_view name) {
    // The result is null both when no such name exists below the map and when the object lacks the
    // component; SpawnArena checks all three pools at once.
    engine::Transform* t = TransformExtension::FindTransformRecursive(map->transform(), name);
    return t ? t->gameObject().getComponent<T>() : nullptr;
  }
  // Showing and hiding happen on the pool's parent, the same object whose scale carries the level,
  // so the pool's own active flag says nothing here.
  static bool Shown(const WaterPoolController* pool) { return pool->transform().parent()->gameObject().activeSelf(); }
  static std::vector<float> Heights(const Wave& wave) {
    std::vector<float> ys;
    // The heights are copied out, in the mesh's own space, so a snapshot keeps its values while
    // the wave goes on changing the mesh.
    for (const Vec3& v : wave.meshFilter->mesh()->vertices()) ys.push_back(v.y);
    return ys;
  }
  // Every pool hears the events the catalogue and the slider raise.
  void Click(ObjectID id) {
    // The casts give the list one element type. All three pools get the call, and each decides for
    // itself whether the item concerns it.
    for (WaterPoolController* p :
         {water, static_cast<WaterPoolController*>(acid), static_cast<WaterPoolController*>(lava)})
      p->OnClickItem(id);
  }
  void Level(float level) {
    for (WaterPoolController* p :
         {water, static_cast<WaterPoolController*>(acid), static_cast<WaterPoolController*>(lava)})
      p->ChangeLevelLiquid(level);
  }

  engine::Scene scene;
  engine::PhysicsWorld* world = nullptr;
  WaveManager* manager = nullptr;
  // These four stay null until SpawnArena has run. The scene owns what they point to.
  MapController* map = nullptr;
  WaterPoolController* water = nullptr;
  AcidPoolController* acid = nullptr;
  LavaPoolController* lava = nullptr;
};

TEST_F(LiquidScene, EveryPoolStartsHiddenWithItsSurfaceFound) {
  SpawnArena();
  for (const WaterPoolController* p :
       {water, static_cast<WaterPoolController*>(acid), static_cast<WaterPoolController*>(lava)}) {
    EXPECT_FALSE(Shown(p)) << p->gameObject().name();
    ASSERT_TRUE(p->trSurfacePoint) << p->gameObject().name();
    ASSERT_TRUE(p->wave) << p->gameObject().name();
    EXPECT_EQ(p->gameObject().layer(), engine::Layers::nameToLayer("Water")) << p->gameObject().name();
  }
}

TEST_F(LiquidScene, ALevelItemShowsItsLiquidAtLevelZeroAndTheLevelEventRaisesOnlyTheShownOne) {
  SpawnArena();
  Level(1.0f);  // every pool hidden: nothing changes
  EXPECT_EQ(water->GetLevelLiquid(), 0.0f);
  Click(ObjectID::LevelWater);
  EXPECT_TRUE(Shown(water));
  EXPECT_FALSE(Shown(acid));
  EXPECT_FALSE(Shown(lava));
  EXPECT_EQ(water->GetLevelLiquid(), 0.0f);
  // Showing a pool also makes its wave the manager's current one, and the switch to acid further
  // down has to move it on.
  EXPECT_EQ(manager->currentWave.get(), water->wave.get());
  Level(2.0f);
  EXPECT_EQ(water->GetLevelLiquid(), 2.0f);
  EXPECT_EQ(acid->GetLevelLiquid(), 0.0f);
  // The level object's x and z keep the floor's footprint.
  const Vec3 scale = water->transform().parent()->localScale();
  EXPECT_NEAR(scale.x, map->GetLength(), 1e-4f);
  EXPECT_NEAR(scale.z, map->GetWidth(), 1e-4f);

  Click(ObjectID::LevelWater);  // the showing liquid's item again
  EXPECT_TRUE(Shown(water));
  // Choosing the liquid that is already showing must not count as showing it anew: the level stays
  // at 2 and does not fall back to 0.
  EXPECT_EQ(water->GetLevelLiquid(), 2.0f);
  Click(ObjectID::Knife);  // not a level item
  EXPECT_TRUE(Shown(water));
  // An item that sets no level is still recorded as the current one, although the liquid stays as
  // it is.
  EXPECT_EQ(water->currentIdItem, ObjectID::Knife);

  Click(ObjectID::LevelAcid);
  EXPECT_FALSE(Shown(water));
  EXPECT_TRUE(Shown(acid));
  EXPECT_EQ(acid->GetLevelLiquid(), 0.0f);
  EXPECT_EQ(manager->currentWave.get(), acid->wave.get());
  Level(1.5f);
  EXPECT_EQ(acid->GetLevelLiquid(), 1.5f);
  // Water was hidden at level 2, so reading 0 now proves that the level is reset and not
  // remembered.
  Click(ObjectID::LevelWater);  // shown again: back at level 0
  EXPECT_EQ(water->GetLevelLiquid(), 0.0f);
}

TEST_F(LiquidScene, ANonFiniteOrNegativeLevelChangesNothingWithOneWarning) {
  SpawnArena();
  Click(ObjectID::LevelWater);
  Level(1.0f);
  // NaN needs its own case: every ordered comparison with it is false, so a test such as `level <
  // 0` alone would let it through.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.5f}) {
    // A new capture for each value keeps the warning counts apart.
    engine::log::Capture cap;
    Level(bad);
    EXPECT_EQ(water->GetLevelLiquid(), 1.0f) << bad;
    int warnings = 0;
    for (const auto& line : cap.lines()) warnings += line.level == engine::log::Level::Warn;
    // Three pools receive the bad level but one warning is expected, so the two hidden ones have
    // to stay silent.
    EXPECT_EQ(warnings, 1) << bad;
  }
}

TEST_F(LiquidScene, EachShownWaveRollsItsOwnMesh) {
  SpawnArena();
  Click(ObjectID::LevelWater);
  Level(1.0f);
  // One frame runs before the snapshots, so the surface has already been rolled once and the next
  // frame shows a change between two rolled states.
  Frames(1);
  const Wave& w = *water->wave;
  const Wave& a = *acid->wave;
  ASSERT_TRUE(w.meshFilter && a.meshFilter);
  // With a shared mesh, the shown water would also move the hidden acid's surface.
  EXPECT_NE(w.meshFilter->mesh().get(), a.meshFilter->mesh().get());
  const std::vector<float> acidBefore = Heights(a);
  const std::vector<float> before = Heights(w);
  const std::vector<Vec3> normalsBefore = w.meshFilter->mesh()->normals();
  Frames(1);
  const std::vector<float> after = Heights(w);
  EXPECT_NE(before, after);
  EXPECT_NE(normalsBefore, w.meshFilter->mesh()->normals());
  EXPECT_EQ(acidBefore, Heights(a));  // hidden: its surface stands still
  // The vertices follow the formula at their world x.
  const auto& verts = w.meshFilter->mesh()->vertices();
  const float x0 = w.transform().position().x;
  // Every seventh vertex is enough as a sample. When the test reads `offset` it has already moved
  // on by one frame's step, so `kFrame * speed` is taken off to get the phase these vertices were
  // written with.
  for (size_t i = 0; i < verts.size(); i += 7)
    EXPECT_NEAR(verts[i].y, w.amplitude * std::sin((x0 + verts[i].x) / w.length + (w.offset - kFrame * w.speed)),
                1e-4f);
  // For a unit normal, y above 0.5 means less than 60 degrees from straight up, which catches
  // flipped triangles as well as slopes that are far too steep.
  for (const Vec3& n : w.meshFilter->mesh()->normals()) EXPECT_GT(n.y, 0.5f);
}

TEST_F(LiquidScene, TheManagerReadsZeroOnceTheWavesOwnObjectIsOff) {
  SpawnArena();
  EXPECT_EQ(WaveManager::instance(), manager);
  Click(ObjectID::LevelWater);
  Level(1.0f);
  Wave& w = *water->wave;
  EXPECT_NEAR(manager->GetWaveHeight(3.0f), w.GetWaveHeight(3.0f), 1e-6f);
  EXPECT_NEAR(w.GetWaveHeight(3.0f), w.transform().position().y + w.GetWaveHeightLocal(3.0f), 1e-6f);
  // Shows that the height here is not zero anyway; otherwise the zero checks below would prove
  // nothing.
  EXPECT_NE(manager->GetWaveHeight(3.0f), 0.0f);
  w.gameObject().setActive(false);
  EXPECT_EQ(manager->GetWaveHeight(3.0f), 0.0f);
  // The object is switched on again before the reference is cleared, so the second zero can come
  // only from the missing wave.
  w.gameObject().setActive(true);
  manager->currentWave = {};
  EXPECT_EQ(manager->GetWaveHeight(3.0f), 0.0f);
}

// A bare box body of mass 1 at `at`, with or without a Floater.
engine::RigidBody* Box(engine::Scene& scene, const Vec3& at, bool floater) {
  engine::GameObject* o = scene.createObject("box", at, engine::identityQuat());
  o->addComponent<engine::BoxCollider>();
  auto* body = o->addComponent<engine::RigidBody>();
  // The Floater is added last, when the body it acts on is already there.
  if (floater) o->addComponent<Floater>();
  return body;
}

TEST_F(LiquidScene, AFloaterBobsAtTheCurrentWavesSurfaceAndSinksWithoutOne) {
  engine::GameObject* surface = scene.createObject("Wave", Vec3(0.0f, 0.0f, 0.0f), engine::identityQuat());
  Wave* wave = surface->addComponent<Wave>();
  wave->amplitude = 0.1f;
  // No pool is shown in this test, so the wave has to be made current by hand.
  manager->currentWave = wave;
  engine::RigidBody* floating = Box(scene, Vec3(-2.0f, -3.0f, 0.0f), true);
  // The second box is the control: same depth, no Floater, and four units away in x so that the
  // two do not touch.
  engine::RigidBody* sinking = Box(scene, Vec3(2.0f, -3.0f, 0.0f), false);
  // The start values lie on the far side of what is expected, so the first measured frame can
  // replace them: -10 is below any floating height, and 0 is above the rest depth.
  float lowest = 0.0f, highest = -10.0f;
  for (int i = 0; i < 90 * 8; ++i) {
    scene.frame(kFrame);
    // The run lasts eight seconds and the first five are left out, so the plunge and the early
    // bobbing do not count.
    if (i > 90 * 5) {
      lowest = std::min(lowest, floating->position().y);
      highest = std::max(highest, floating->position().y);
    }
  }
  // At rest the lift 3 g * depth / 0.5 balances 2 g down: a third below the surface.
  EXPECT_GT(lowest, -0.8f);
  // Lift and weight balance where 3 * depth / 0.5 = 2, a depth of about 0.33. With a wave of 0.1
  // the box should stay near -0.33, give or take the swell, and the bounds leave generous room
  // around that.
  EXPECT_LT(highest, 0.3f);
  EXPECT_LT(std::abs(floating->velocity().y), 1.0f);
  // Nothing lies below the box to stop it, and eight seconds of free fall cover some 300 metres,
  // so -30 is an easy mark for a body without lift.
  EXPECT_LT(sinking->position().y, -30.0f);
}

TEST_F(LiquidScene, AFloaterDoesNothingWhileNoWaveExists) {
  engine::RigidBody* floating = Box(scene, Vec3(0.0f, -3.0f, 0.0f), true);
  engine::RigidBody* plain = Box(scene, Vec3(3.0f, -3.0f, 0.0f), false);
  // Half a second is enough to tell them apart: with its extra gravity at work the floater would
  // fall about twice as far as the plain box.
  Frames(45);
  // No wave anywhere: the floater adds neither its extra gravity nor any lift.
  ASSERT_EQ(Wave::instance(), nullptr);
  // Comparing with a plain box and not with a computed height keeps the test independent of the
  // gravity setting and of how the solver steps.
  EXPECT_NEAR(floating->position().y, plain->position().y, 1e-4f);
}

}  // namespace
