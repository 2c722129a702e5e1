// The arena's view of itself: walls, bounds and the liquid container, on the shipped arenas
// and on small hand-written ones.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/app/app.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "framework/GameTypes.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/MapController.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;

namespace {

// Fixture shared by the arena tests. GoogleTest builds a new fixture object for each test, so no
// scene or physics world carries over, while the asset root and caches are static and have to be
// reset by hand.
class ArenaScene : public ::testing::Test {
 protected:
  // ShippedArena inherits this, so it runs once for each of the two suites in the same process;
  // both calls have to tolerate being repeated.
  static void SetUpTestSuite() {
    VelmoFramework::testing::RegisterSandboxTypesOnce();
    LayermaskConfig::InstallLayers();
  }
  void SetUp() override {
    engine::Resources::setRoot(TUMBLE_ASSETS_DIR);
    engine::Resources::clearCaches();
    world = scene.addSystem<engine::PhysicsWorld>(scene);
  }
  // Runs even when a fatal assertion ends the test early, so the next test in the process does not
  // start on a temporary root.
  void TearDown() override { engine::Resources::setRoot(TUMBLE_ASSETS_DIR); }

  // Gives null both when the template yields no object and when its root carries no MapController,
  // so callers assert on the result before using it.
  MapController* Spawn(const std::string& path) {
    engine::GameObject* arena = engine::TemplateLibrary::of(scene).instantiate(path);
    return arena ? arena->getComponent<MapController>() : nullptr;
  }
  // Looks a piece up by name at any depth under the arena, independently of the references the map
  // stores, so the two can be compared.
  engine::GameObject* Below(MapController& map, std::string_view name) {
    engine::Transform* t = TransformExtension::FindTransformRecursive(map.transform(), name);
    return t ? &t->gameObject() : nullptr;
  }

  engine::Scene scene;
  engine::PhysicsWorld* world = nullptr;
};

// The world box of a wall's collider, read through the physics world's bounds rather than
// position and extents, so the bounds are checked against another path to the same faces.
engine::Bounds WallBox(engine::GameObject* wall) {
  // A missing wall or one without a box gives default bounds, so the face comparisons can report a
  // mismatch instead of dereferencing null.
  auto* box = wall ? wall->getComponent<engine::BoxCollider>() : nullptr;
  return box ? box->bounds() : engine::Bounds{};
}

struct ArenaCase {
  const char* path;
  float minLength;  // inner size the camera pans in, at least
  float minHeight;
};

class ShippedArena : public ArenaScene, public ::testing::WithParamInterface<ArenaCase> {};

TEST_P(ShippedArena, BoundsAreTheWallsInnerFacesAndTheLiquidsFitTheFloor) {
  const ArenaCase& c = GetParam();
  MapController* map = Spawn(c.path);
  ASSERT_NE(map, nullptr);
  // No frame is run here, so the colliders are brought up to date with the spawned transforms
  // before WallBox reads their bounds.
  world->syncTransforms();
  for (const char* name : {"Top", "Bottom", "Left", "Right", "Back", "Front"})
    EXPECT_NE(Below(*map, name), nullptr) << name;
  EXPECT_EQ(map->top.get(), Below(*map, "Top"));
  EXPECT_EQ(map->front.get(), Below(*map, "Front"));

  const engine::Vec3 lo = map->GetMinBoundMap(), hi = map->GetMaxBoundMap();
  // The inner face is the one turned to the arena's middle: the largest x of the left wall, but
  // the smallest x of the right one.
  EXPECT_NEAR(lo.x, WallBox(map->left.get()).max().x, 1e-4f);
  EXPECT_NEAR(hi.x, WallBox(map->right.get()).min().x, 1e-4f);
  EXPECT_NEAR(lo.y, WallBox(map->bottom.get()).max().y, 1e-4f);
  EXPECT_NEAR(hi.y, WallBox(map->top.get()).min().y, 1e-4f);
  // z: the front wall's far face and the back wall's near face, in whichever order.
  EXPECT_NEAR(hi.z, WallBox(map->front.get()).max().z, 1e-4f);
  EXPECT_NEAR(lo.z, WallBox(map->back.get()).min().z, 1e-4f);

  EXPECT_FLOAT_EQ(map->GetLength(), hi.x - lo.x);
  EXPECT_FLOAT_EQ(map->GetHeight(), hi.y - lo.y);
  // The z bounds are tied to the back and front walls, not sorted, so hi.z may be below lo.z and
  // the difference needs its absolute value.
  EXPECT_FLOAT_EQ(map->GetWidth(), std::abs(hi.z - lo.z));
  EXPECT_GE(map->GetLength(), c.minLength);
  EXPECT_GE(map->GetHeight(), c.minHeight);
  EXPECT_NEAR(map->GetWidth(), 1.5f, 0.25f);  // a shallow slab

  // The container sits 0.05 below the floor's top; the levels cover the floor's footprint.
  ASSERT_TRUE(map->containLiquid && map->water && map->acid);
  const engine::Vec3 floorTop(map->bottom->transform().position().x, WallBox(map->bottom.get()).max().y,
                              map->bottom->transform().position().z);
  const engine::Vec3 at = map->containLiquid->transform().position();
  EXPECT_NEAR(at.x, floorTop.x, 1e-4f);
  EXPECT_NEAR(at.y, floorTop.y - 0.05f, 1e-4f);
  EXPECT_NEAR(at.z, floorTop.z, 1e-4f);
  // Both levels are spread over the whole floor but start with no height, hence the exact zero in
  // y.
  for (engine::GameObject* level : {map->water.get(), map->acid.get()}) {
    const engine::Vec3 s = level->transform().localScale();
    EXPECT_FLOAT_EQ(s.x, map->GetLength()) << level->name();
    EXPECT_EQ(s.y, 0.0f) << level->name();
    EXPECT_FLOAT_EQ(s.z, map->GetWidth()) << level->name();
  }
}

// The parameter index starts at 0, so index 0 is named Map1; the names match the paths only while
// the list stays in map order.
INSTANTIATE_TEST_SUITE_P(Maps, ShippedArena,
                         ::testing::Values(ArenaCase{"Maps/map1", 40.0f, 20.0f}, ArenaCase{"Maps/map2", 40.0f, 20.0f},
                                           ArenaCase{"Maps/map3", 40.0f, 20.0f}, ArenaCase{"Maps/map4", 40.0f, 20.0f},
                                           ArenaCase{"Maps/map5", 40.0f, 20.0f}),
                         [](const auto& c) { return "Map" + std::to_string(c.index + 1); });

// Walls nested under scaled and moved parents:
// the bounds follow world positions and world extents, and the lookup reaches any depth.
constexpr const char* kNestedArena = R"({"name": "nested", "components": [{"type": "MapController"}], "children": [
  {"name": "frame", "position": [1, 2, 0], "scale": [2, 1, 1], "children": [
    {"name": "Left", "position": [-5, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 10, 2]}]},
    {"name": "Right", "position": [5, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 10, 2]}]}]},
  {"name": "shell", "children": [
    {"name": "Top", "position": [0, 8, 0], "scale": [1, 3, 1], "components": [{"type": "BoxCollider", "size": [20, 1, 2]}]},
    {"name": "Bottom", "position": [0, -3, 0], "components": [{"type": "BoxCollider", "size": [20, 2, 2]}]},
    {"name": "Front", "position": [0, 0, -2], "components": [{"type": "BoxCollider", "size": [20, 20, 1]}]},
    {"name": "Back", "position": [0, 0, 3], "components": [{"type": "BoxCollider", "size": [20, 20, 2]}]}]},
  {"name": "props", "children": [{"name": "ContainLiquid", "children": [
    {"name": "pools", "children": [{"name": "water"}]}, {"name": "acid"}]}]}]})";

TEST_F(ArenaScene, BoundsUseWorldPositionsAndWorldExtentsOfNestedWalls) {
  engine::testing::TempAssetRoot assets;
  // Written before Spawn, which asks for the same path without the extension.
  assets.write("Maps/nested.json", kNestedArena);
  MapController* map = Spawn("Maps/nested");
  ASSERT_NE(map, nullptr);
  // Left at world x 1 + 2 * -5 = -9, half width 2 * 0.5 = 1; Right at 11.
  EXPECT_NEAR(map->GetMinBoundMap().x, -8.0f, 1e-5f);
  // Right's centre is 1 + 2 * 5 = 11, less the scaled half width 2 * 0.5 = 1.
  EXPECT_NEAR(map->GetMaxBoundMap().x, 10.0f, 1e-5f);
  // Centre -3 plus half of the height 2. The side walls span y from -3 to 7, which has no
  // influence on the vertical bounds.
  EXPECT_NEAR(map->GetMinBoundMap().y, -2.0f, 1e-5f);  // floor top
  EXPECT_NEAR(map->GetMaxBoundMap().y, 6.5f, 1e-5f);   // ceiling 8 - 3 * 0.5
  EXPECT_NEAR(map->GetMaxBoundMap().z, -1.5f, 1e-5f);  // front -2 + 0.5
  // Here the minimum z lies above the maximum of -1.5, so the width below is |-1.5 - 2| = 3.5.
  EXPECT_NEAR(map->GetMinBoundMap().z, 2.0f, 1e-5f);   // back 3 - 1
  EXPECT_NEAR(map->GetLength(), 18.0f, 1e-5f);
  EXPECT_NEAR(map->GetHeight(), 8.5f, 1e-5f);
  EXPECT_NEAR(map->GetWidth(), 3.5f, 1e-5f);
  // "water" sits one level deeper than "acid", under "pools", so this needs a recursive lookup.
  EXPECT_EQ(map->water->name(), "water");
  const engine::Vec3 c = map->containLiquid->transform().position();
  EXPECT_NEAR(c.y, -2.05f, 1e-5f);
  // The container follows the floor's centre at x 0, not the middle of the bounds, which would be
  // (-8 + 10) / 2 = 1.
  EXPECT_NEAR(c.x, 0.0f, 1e-5f);
  // Each level object is scaled locally, whatever lies between it and the container.
  EXPECT_EQ(map->water->transform().localScale(), engine::Vec3(18.0f, 0.0f, 3.5f));
  EXPECT_EQ(map->acid->transform().localScale(), engine::Vec3(18.0f, 0.0f, 3.5f));
}

TEST_F(ArenaScene, ExtentsOfAnObjectWithoutABoxColliderAreZero) {
  engine::GameObject* bare = scene.createObject("bare");
  EXPECT_EQ(MapController::GetExtentsCollider(bare), engine::Vec3(0.0f));
  EXPECT_EQ(MapController::GetExtentsCollider(nullptr), engine::Vec3(0.0f));
  // A collider of another shape counts as no box, so the result stays zero.
  bare->addComponent<engine::SphereCollider>();
  EXPECT_EQ(MapController::GetExtentsCollider(bare), engine::Vec3(0.0f));
}

TEST_F(ArenaScene, AnArenaMissingPiecesNamesThemAndStillSetsUp) {
  engine::testing::TempAssetRoot assets;
  assets.write("Maps/bare.json", R"({"name": "bare", "components": [{"type": "MapController"}], "children": [
    {"name": "Bottom", "position": [0, -1, 0], "components": [{"type": "BoxCollider", "size": [10, 2, 2]}]}]})");
  // The capture has to exist before Spawn, because the messages are logged while the arena is
  // being set up.
  engine::log::Capture cap;
  MapController* map = Spawn("Maps/bare");
  ASSERT_NE(map, nullptr);
  // Taken from the spawned object, so the expected text does not depend on how instantiating names
  // it.
  const std::string arena = map->gameObject().name();
  EXPECT_TRUE(cap.contains("MapController: " + arena + " has no \"Top\""));
  EXPECT_TRUE(cap.contains("MapController: " + arena + " has no \"ContainLiquid\""));
  EXPECT_FALSE(map->water);
  // The floor alone still gives its bound: centre -1 plus half of the height 2 is 0.
  EXPECT_NEAR(map->GetMinBoundMap().y, 0.0f, 1e-5f);
}

}  // namespace
