// The selection rectangle on its own: its template, the resets when it is shown and hidden,
// and the trigger box that follows the sprite whichever way it was stretched.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_layers.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/LayermaskConfig.hpp"
#include "sandbox/RectMultilSelectController.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr const char* kRectangle = "Other/RectangeMultilSelect";

class RectMultilSelect : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    VelmoFramework::testing::RegisterSandboxTypesOnce();
    LayermaskConfig::InstallLayers();
  }
  void SetUp() override {
    engine::Resources::setRoot(TUMBLE_ASSETS_DIR);
    world = scene.addSystem<engine::PhysicsWorld>(scene);
    rect = engine::TemplateLibrary::of(scene).instantiate(kRectangle);
    ASSERT_NE(rect, nullptr);
    controller = rect->getComponent<RectMultilSelectController>();
    ASSERT_NE(controller, nullptr);
    sprite = rect->getComponent<engine::SpriteRenderer>();
    box = rect->getComponent<engine::BoxCollider>();
  }

  void Frame() { scene.frame(1.0f / 60.0f); }

  engine::Scene scene;
  engine::PhysicsWorld* world = nullptr;
  engine::GameObject* rect = nullptr;
  RectMultilSelectController* controller = nullptr;
  engine::SpriteRenderer* sprite = nullptr;
  engine::BoxCollider* box = nullptr;
};

TEST_F(RectMultilSelect, TheTemplateIsAFreelySizedSpriteWithABodylessTrigger) {
  ASSERT_TRUE(sprite && box);
  EXPECT_EQ(controller->spriteRenderer.get(), sprite);
  EXPECT_EQ(controller->boxCollider.get(), box);
  EXPECT_EQ(controller->z_size, 1.0f);
  EXPECT_NE(sprite->drawMode(), engine::SpriteDrawMode::Simple);  // its size is set freely
  ASSERT_TRUE(sprite->sprite());
  EXPECT_EQ(sprite->sprite()->pivot, Vec2(0.0f));  // it spans from its origin
  EXPECT_TRUE(box->isTrigger());
  EXPECT_EQ(rect->getComponentInChildren<engine::RigidBody>(true), nullptr);
  EXPECT_EQ(rect->layer(), LayermaskConfig::LayerOf("IgnoreRaycast"));
}

// The trigger must meet whatever a touch can select, and no ray or cast may stop on it.
TEST_F(RectMultilSelect, ItsLayerMeetsEverySelectableLayerWhileRaysAndCastsPassIt) {
  const engine::CollisionMatrix& matrix = engine::PhysicsLayers::matrix();
  for (int layer = 0; layer < 32; ++layer) {
    if (LayermaskConfig::maskCanSelect & (1u << layer)) {
      EXPECT_TRUE(matrix.collides(rect->layer(), layer)) << layer;
    }
  }

  sprite->setSize(Vec2(4.0f, 4.0f));
  rect->transform().setPosition(Vec3(-2.0f, -2.0f, 0.0f));
  Frame();
  ASSERT_TRUE(box->contains(Vec3(0.0f)));
  const Vec3 from(0.0f, 0.0f, -10.0f), along(0.0f, 0.0f, 1.0f);
  EXPECT_FALSE(world->raycast(from, along));
  EXPECT_FALSE(world->sphereCast(from, 0.12f, along, nullptr, 30.0f, LayermaskConfig::maskCanSelect));
  EXPECT_FALSE(world->sphereCast(from, 0.12f, along, nullptr, 30.0f, LayermaskConfig::maskGround));
}

TEST_F(RectMultilSelect, ShowingStartsAFreshCountAndHidingForgetsIt) {
  controller->totalObjectSelected = 3;
  controller->isIgnoreTrigger = true;
  rect->setActive(false);
  EXPECT_EQ(controller->totalObjectSelected, 0);
  EXPECT_TRUE(controller->isIgnoreTrigger);  // hiding leaves the ignore flag alone
  controller->totalObjectSelected = 2;
  rect->setActive(true);
  EXPECT_EQ(controller->totalObjectSelected, 0);
  EXPECT_FALSE(controller->isIgnoreTrigger);
}

// The box lies between the origin and the sprite's far corner, one unit deep, in all four
// directions; a shrunk sprite shrinks it back.
TEST_F(RectMultilSelect, TheBoxFollowsTheSpriteWhicheverWayItWasStretched) {
  const Vec3 origin(1.0f, 2.0f, 0.0f);
  rect->transform().setPosition(origin);
  const std::vector<Vec2> sizes{{3.0f, 1.5f}, {-3.0f, 1.5f}, {-3.0f, -1.5f}, {3.0f, -1.5f}, {0.5f, 0.25f}};
  for (const Vec2& s : sizes) {
    sprite->setSize(s);
    Frame();
    EXPECT_EQ(box->size(), Vec3(std::abs(s.x), std::abs(s.y), 1.0f)) << s.x << ", " << s.y;
    EXPECT_EQ(box->center(), Vec3(s.x * 0.5f, s.y * 0.5f, 0.0f)) << s.x << ", " << s.y;
    world->syncTransforms();
    const engine::Bounds b = box->bounds();
    const Vec3 corner = origin + Vec3(s, 0.0f);
    EXPECT_NEAR(b.min().x, std::min(origin.x, corner.x), 1e-4f);
    EXPECT_NEAR(b.max().x, std::max(origin.x, corner.x), 1e-4f);
    EXPECT_NEAR(b.min().y, std::min(origin.y, corner.y), 1e-4f);
    EXPECT_NEAR(b.max().y, std::max(origin.y, corner.y), 1e-4f);
    EXPECT_NEAR(b.max().z - b.min().z, 1.0f, 1e-4f);
  }
}

}  // namespace
