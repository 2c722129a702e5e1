// The small helpers that keep objects and cameras in step, stepped frame by frame, and the
// joint-anchor helper holding a body where it was placed, stepped in the physics world.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/camera.hpp"
#include "framework/GameMgr.hpp"
#include "sandbox/FollowTarget.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/LookAtCamera.hpp"
#include "sandbox/TestSetConfigurableJointAnchor.hpp"
#include "sandbox/UpdatePostCam.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
using engine::GameObject;
using engine::Vec3;

namespace {

// Ninety of these steps make one second of simulated time, which is how long the joint test runs.
constexpr float kDt = 1.0f / 90.0f;

class HelperTest : public ::testing::Test {
 protected:
  // gtest calls this once for each suite that uses the fixture. JointAnchorTest inherits it, so
  // the registration has to put up with being asked for again in the same process.
  static void SetUpTestSuite() { VelmoFramework::testing::RegisterSandboxTypesOnce(); }
  GameObject* At(const char* name, const Vec3& p) { return scene.createObject(name, p, engine::identityQuat()); }

  engine::Scene scene;
};

TEST_F(HelperTest, FollowTargetKeepsTheOffsetEveryFrame) {
  GameObject* target = At("Target", Vec3(1.0f, 2.0f, 3.0f));
  auto* follow = At("Follower", Vec3(0.0f))->addComponent<FollowTarget>();
  follow->target = engine::Ref<GameObject>(target);
  follow->offet = Vec3(0.0f, 0.5f, -1.0f);
  for (int f = 0; f < 5; ++f) {
    // The target moves before the frame runs, so the follower must catch up within that same
    // frame. At f = 4 the target is at (1.2, 1.6, 3.0) and the follower has to end at (1.2, 2.1,
    // 2.0).
    target->transform().setPosition(Vec3(0.3f * f, 2.0f - 0.1f * f, 3.0f));
    scene.frame(kDt);
    // Exact equality leaves no room for smoothing or a frame of lag: the follower has to arrive at
    // the very sum of target position and offset.
    EXPECT_EQ(follow->transform().position(), target->transform().position() + follow->offet) << f;
  }
  // Without a target it stays put.
  const Vec3 last = follow->transform().position();
  // The target has not moved since `last` was read, so `last` is the right answer for both frames
  // that follow.
  scene.destroy(target);
  scene.frame(kDt);
  scene.frame(kDt);
  EXPECT_EQ(follow->transform().position(), last);
}

TEST_F(HelperTest, LookAtCameraFacesTheArenaCameraEveryFrame) {
  auto* root = scene.createObject("GameMgr")->addComponent<GameMgr>();
  auto* cam = At("Camera", Vec3(0.0f, 0.0f, -10.0f))->addComponent<engine::Camera>();
  auto* gameplay = scene.createObject("Gameplay")->addComponent<GameplayMgr>();
  // The root is created first, and this confirms it now points at the GameplayMgr. The sign below
  // is never handed a camera; it has to find the one stored in `mainCam`.
  ASSERT_EQ(root->gameplayMgr.get(), gameplay);
  gameplay->mainCam = engine::Ref<engine::Camera>(cam);
  auto* look = At("Sign", Vec3(2.0f, 1.0f, 0.0f))->addComponent<LookAtCamera>();
  // The last place lies on the other side of the sign in z, so the sign has to turn right round
  // and not just tilt a little.
  const std::vector<Vec3> camPlaces{{0.0f, 0.0f, -10.0f}, {5.0f, 3.0f, -8.0f}, {-4.0f, 0.0f, 6.0f}};
  for (const Vec3& p : camPlaces) {
    cam->transform().setPosition(p);
    scene.frame(kDt);
    const Vec3 toCam = glm::normalize(p - look->transform().position());
    // A dot product above 0.9999 allows about 0.8 degrees of error. The sign matters too: a
    // forward axis pointing away from the camera would give about -1.
    EXPECT_GT(glm::dot(look->transform().forward(), toCam), 0.9999f) << p.x << " " << p.y << " " << p.z;
  }
}

TEST_F(HelperTest, UpdatePostCamCopiesTheFieldOfViewEveryFrame) {
  auto* mainCam = At("Main", Vec3(0.0f))->addComponent<engine::Camera>();
  auto* subCam = At("Sub", Vec3(0.0f))->addComponent<engine::Camera>();
  auto* post = At("Post", Vec3(0.0f))->addComponent<UpdatePostCam>();
  post->mainCam = engine::Ref<engine::Camera>(mainCam);
  post->subCam = engine::Ref<engine::Camera>(subCam);
  // The values go up and then down, so a copy made once, or only when the value grows, would fail.
  for (float fov : {35.0f, 72.5f, 20.0f}) {
    mainCam->fieldOfView = fov;
    scene.frame(kDt);
    EXPECT_EQ(subCam->fieldOfView, fov);
  }
}

// A falling body on a joint whose linear axes are locked, its connected anchor first set
// somewhere else: the helper moves it to where the body was placed, in the connected body's
// frame (moved and turned, so a frame mix-up shows) or as a world point without one.
class JointAnchorTest : public HelperTest, public ::testing::WithParamInterface<bool> {};

TEST_P(JointAnchorTest, TheBodyStaysWhereItWasPlaced) {
  const bool withConnected = GetParam();
  scene.addSystem<engine::PhysicsWorld>(scene);
  engine::RigidBody* other = nullptr;
  if (withConnected) {
    GameObject* base = scene.createObject("Base", Vec3(4.0f, 1.0f, -2.0f), engine::euler(Vec3(0.0f, 90.0f, 30.0f)));
    other = base->addComponent<engine::RigidBody>();
    // A kinematic base is not moved by gravity or by the joint's pull, so the anchor keeps its
    // place in the world during the run.
    other->setKinematic(true);
  }
  const Vec3 placed(1.5f, 3.0f, 0.5f);
  GameObject* body = At("Body", placed);
  // The body stays inactive while it is put together, so the helper first becomes active with the
  // joint fully set up.
  body->setActive(false);
  body->addComponent<engine::RigidBody>()->setMass(2.0f);
  auto* joint = body->addComponent<engine::ConfigurableJoint>();
  for (int axis = 0; axis < 3; ++axis) joint->setMotion(axis, engine::JointMotion::Locked);
  joint->setConnectedBody(other);
  joint->setAutoConfigureConnectedAnchor(false);
  joint->setConnectedAnchor(Vec3(9.0f, -9.0f, 9.0f));
  body->addComponent<TestSetConfigurableJointAnchor>();
  body->setActive(true);

  EXPECT_FALSE(joint->autoConfigureConnectedAnchor());
  // This is checked before any frame runs, so the anchor must already be moved by the activation
  // itself. Stepping first would let the solver drag the body towards (9, -9, 9).
  EXPECT_LT(glm::length(joint->connectedAnchorWorld() - placed), 1e-4f);
  for (int f = 0; f < 90; ++f) scene.frame(kDt);
  // Over this second a free body would fall several metres; two centimetres leaves room for solver
  // slack only.
  EXPECT_LT(glm::length(body->transform().position() - placed), 0.02f);
}

// Bool() runs the test with false and with true, and the lambda turns each value into a readable
// suffix for the test name.
INSTANTIATE_TEST_SUITE_P(ConnectedOrWorld, JointAnchorTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "ConnectedBody" : "WorldPoint";
                         });

}  // namespace
