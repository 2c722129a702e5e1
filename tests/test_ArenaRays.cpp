// Rays and casts through the game's own scene and Map1: every screen point of the main camera
// lands on a collider, the static camera's "Default" ray lands on the back wall, and the
// ground casts of the spawn check and the input loop see only the floor and walls.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/camera.hpp"
#include "framework/LayermaskConfig.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/MapController.hpp"
#include "tests/game_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

constexpr float kCastRadius = 0.12f;

class Map1Rays : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run.StartToHome());
    run.root().gameplayMgr->EnterGame(0);
    run.Frames(1);
    map = run.root().gameplayMgr->goMap ? run.root().gameplayMgr->goMap->getComponent<MapController>() : nullptr;
    ASSERT_NE(map, nullptr);
    world = run.scene().system<engine::PhysicsWorld>();
    ASSERT_NE(world, nullptr);
    world->syncTransforms();
  }
  // Screen points on a 9 x 9 grid, corners and edges included.
  template <class F>
  void ForScreenPoints(const engine::Camera& cam, F&& f) {
    const engine::RectF px = cam.pixelRect();
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j)
        f(engine::Vec2(px.x + px.width * float(i) / 8.0f, px.y + px.height * float(j) / 8.0f));
  }

  TempDataDir data;
  GameRun run{data.path()};
  MapController* map = nullptr;
  engine::PhysicsWorld* world = nullptr;
};

TEST_F(Map1Rays, MainCameraRaysMeetAColliderAtEveryZoomAndPanPosition) {
  engine::Camera* cam = run.root().gameplayMgr->mainCam.get();
  ASSERT_NE(cam, nullptr);
  const engine::Vec3 start = cam->transform().position();
  const engine::Vec3 lo = map->GetMinBoundMap(), hi = map->GetMaxBoundMap();
  int misses = 0;
  // Any camera position inside the inner bounds holds every position the pan allows.
  for (float fov : {15.0f, 25.0f, 70.0f}) {
    cam->fieldOfView = fov;
    for (int a = 0; a <= 4; ++a)
      for (int b = 0; b <= 4; ++b) {
        cam->transform().setPosition(
            engine::Vec3(lo.x + (hi.x - lo.x) * float(a) / 4.0f, lo.y + (hi.y - lo.y) * float(b) / 4.0f, start.z));
        ForScreenPoints(*cam, [&](engine::Vec2 p) {
          const engine::Ray ray = cam->screenPointToRay(p);
          if (!world->raycast(ray.origin, ray.direction, nullptr)) {
            if (++misses < 5) ADD_FAILURE() << "fov " << fov << " camera at " << a << "," << b << " missed";
          }
        });
      }
  }
  EXPECT_EQ(misses, 0);
}

TEST_F(Map1Rays, StaticCameraDefaultRaysMeetTheBackWallWithin100) {
  engine::Camera* stat = run.root().gameplayMgr->camStatic.get();
  ASSERT_NE(stat, nullptr);
  EXPECT_FALSE(stat->enabled());  // it turns points into rays and draws nothing
  engine::Camera* cam = run.root().gameplayMgr->mainCam.get();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(stat->transform().position(), cam->transform().position());
  EXPECT_EQ(stat->fieldOfView, cam->fieldOfView);
  for (float fov : {15.0f, 25.0f, 70.0f}) {
    stat->fieldOfView = fov;  // the pan copies the main camera's field of view
    ForScreenPoints(*stat, [&](engine::Vec2 p) {
      const engine::Ray ray = stat->screenPointToRay(p);
      engine::RaycastHit hit;
      ASSERT_TRUE(world->raycast(ray.origin, ray.direction, &hit, 100.0f, LayermaskConfig::maskDefault))
          << "fov " << fov << " at " << p.x << "," << p.y;
      EXPECT_EQ(hit.object, map->back.get());
    });
  }
}

// The scene's drag joint waits switched off: a kinematic body without gravity or collider,
// free to turn, anchored where it is pressed and pulled by its linear drives.
TEST_F(Map1Rays, TheDragJointWaitsInactiveWithFreeAngularMotionAndLinearDrives) {
  engine::ConfigurableJoint* joint = run.root().gameplayMgr->configJointObj.get();
  ASSERT_NE(joint, nullptr);
  EXPECT_FALSE(joint->gameObject().activeSelf());
  auto* body = joint->gameObject().getComponent<engine::RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_FALSE(body->useGravity());
  EXPECT_EQ(joint->gameObject().getComponent<engine::Collider>(), nullptr);
  EXPECT_TRUE(joint->autoConfigureConnectedAnchor());
  for (int axis = 3; axis < 6; ++axis) EXPECT_EQ(joint->motion(axis), engine::JointMotion::Free) << axis;
  EXPECT_GT(joint->xDrive().positionSpring, 0.0f);
  EXPECT_GT(joint->yDrive().positionSpring, 0.0f);
  EXPECT_GT(joint->zDrive().positionSpring, 0.0f);
  const engine::Vec3 margin = run.root().gameplayMgr->offSetCamFOVSize;
  EXPECT_NEAR(margin.x, 11.8f, 0.5f);  // half the view at field of view 25
  // The start view, its lower edge in the floor band, is the lowest the pan goes.
  const GameplayMgr& mgr = *run.root().gameplayMgr;
  EXPECT_NEAR(mgr.minBoundMap.y + margin.y, mgr.mainCam->transform().position().y, 1e-4f);
}

struct GroundCast {
  const char* name;
  float startZ;
  float length;
};

class Map1GroundCasts : public Map1Rays, public ::testing::WithParamInterface<GroundCast> {};

TEST_P(Map1GroundCasts, MeetNothingInTheOpenAndTheFloorOrAWallInsideThem) {
  const GroundCast& c = GetParam();
  const engine::Vec3 lo = map->GetMinBoundMap(), hi = map->GetMaxBoundMap();
  auto cast = [&](float x, float y, engine::RaycastHit* hit) {
    return world->sphereCast(engine::Vec3(x, y, c.startZ), kCastRadius, engine::Vec3(0, 0, 1), hit, c.length,
                             LayermaskConfig::maskGround);
  };
  // Open points, from just above the floor to just below the ceiling: neither the front
  // nor the back wall is on the ground mask.
  const float m = kCastRadius + 0.05f;
  for (int a = 0; a <= 10; ++a)
    for (int b = 0; b <= 10; ++b) {
      const float x = lo.x + m + (hi.x - lo.x - 2 * m) * float(a) / 10.0f;
      const float y = lo.y + m + (hi.y - lo.y - 2 * m) * float(b) / 10.0f;
      EXPECT_FALSE(cast(x, y, nullptr)) << "open point " << x << "," << y;
    }
  struct Inside {
    engine::GameObject* wall;
    float x, y;
  };
  for (const Inside& in :
       {Inside{map->bottom.get(), 0.0f, lo.y - 1.0f}, Inside{map->bottom.get(), lo.x + 3.0f, lo.y - 0.2f},
        Inside{map->left.get(), lo.x - 1.0f, 5.0f}, Inside{map->right.get(), hi.x + 1.0f, 5.0f},
        Inside{map->top.get(), 0.0f, hi.y + 1.0f}}) {
    engine::RaycastHit hit;
    ASSERT_TRUE(cast(in.x, in.y, &hit)) << in.wall->name();
    EXPECT_EQ(hit.object, in.wall);
  }
}

INSTANTIATE_TEST_SUITE_P(Spawn, Map1GroundCasts,
                         ::testing::Values(GroundCast{"InputFromMinus15Over20", -15.0f, 20.0f},
                                           GroundCast{"SpawnFromMinus20Over21", -20.0f, 21.0f}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
