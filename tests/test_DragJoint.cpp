// The scene's drag joint as tuned: a light fixture and the heaviest one follow the joint's
// body within a few frames, and one pressed against the floor or a wall rests there still.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/camera.hpp"
#include "framework/GameDataMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "tests/arena_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;
using engine::GameObject;
using engine::Vec3;

namespace {

class DragJoint : public ArenaFixture {
 public:
  engine::ConfigurableJoint& Joint() { return *mgr->configJointObj; }
  engine::RigidBody& JointBody() { return *Joint().gameObject().getComponent<engine::RigidBody>(); }

  // The lightest and the heaviest fixture items that drop as a body of their own.
  std::vector<ObjectID> LightestAndHeaviest() const {
    std::vector<DataWeapon> rows;
    for (const DataWeapon& row : run->root().gameDataMgr->dataItems)
      if (row.groupType != CategoryItemType::Power && row.groupType != CategoryItemType::Tool &&
          row.groupType != CategoryItemType::Weather)
        rows.push_back(row);
    const auto [light, heavy] =
        std::minmax_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.mass < b.mass; });
    return {light->id, heavy->id};
  }

  // Drops `id` at `at`, lets it settle and presses it with the first finger: the joint holds
  // it at the press point, which is returned in the object's own space.
  GameObject* Hold(ObjectID id, const Vec3& at, Vec3* grabLocal) {
    GameObject* obj = Drop(id, at);
    if (!obj) return nullptr;
    run->Frames(30);
    const Vec3 screen = mgr->mainCam->worldToScreenPoint(obj->transform().position());
    run->app->input().injectTouchDown(0, engine::Vec2(screen.x, screen.y));
    run->Frames(1);
    engine::RigidBody* held = Joint().connectedBody();
    if (!held || &held->gameObject() != obj) return nullptr;
    *grabLocal = obj->transform().inverseTransformPoint(JointBody().position());
    return obj;
  }
  void Let(GameObject*) {
    run->app->input().injectTouchUp(0, engine::Vec2(0.0f));
    run->Frames(2);
  }
  float Gap(GameObject* obj, const Vec3& grabLocal) {
    return engine::distance(obj->transform().transformPoint(grabLocal), JointBody().position());
  }
  engine::Bounds BoundsOf(GameObject* obj) {
    engine::Bounds b = obj->getComponentInChildren<engine::Collider>()->bounds();
    for (engine::Collider* c : obj->getComponentsInChildren<engine::Collider>()) b.encapsulate(c->bounds());
    return b;
  }
};

TEST_F(DragJoint, TheLightestAndTheHeaviestFixtureFollowWithinAFewFrames) {
  int i = 0;
  for (const ObjectID id : LightestAndHeaviest()) {
    const std::string name(engine::enumName(id));
    Vec3 grab;
    GameObject* obj = Hold(id, Vec3(-4.0f + 6.0f * float(i++), floorY + 2.0f, 0.0f), &grab);
    ASSERT_NE(obj, nullptr) << name;
    // A finger pulled quickly up and across, as the drag moves the joint's body.
    const Vec3 from = JointBody().position();
    for (int k = 1; k <= 4; ++k) {
      JointBody().setPosition(from + Vec3(0.5f, 0.75f, 0.0f) * float(k));
      run->Frames(1);
    }
    int frames = 0;
    while (Gap(obj, grab) > 0.1f && frames < 20) run->Frames(1), ++frames;
    EXPECT_LE(frames, 3) << name;
    // And it stays there, with no swing past the finger.
    float worst = 0.0f;
    for (int k = 0; k < 16; ++k) run->Frames(1), worst = std::max(worst, Gap(obj, grab));
    EXPECT_LT(worst, 0.1f) << name;
    Let(obj);
  }
}

// The drag never takes the joint's body into the floor or a wall (it stops while the finger
// is over them), but it may hold it on their face: the object's part below (or beside) the
// grab is then pressed into them. It rests there, neither sinking in nor trembling.
TEST_F(DragJoint, AFixturePressedAgainstTheFloorOrAWallRestsStill) {
  struct Case {
    const char* name;
    bool wall;
  };
  const std::vector<Case> cases{{"floor", false}, {"left wall", true}};
  for (const Case& c : cases)
    for (const ObjectID id : LightestAndHeaviest()) {
      const std::string name = std::string(c.name) + ", " + std::string(engine::enumName(id));
      const Vec3 at = c.wall ? Vec3(mgr->minBoundMap.x + 2.0f, floorY + 3.0f, 0.0f) : Vec3(0.0f, floorY + 2.0f, 0.0f);
      Vec3 grab;
      GameObject* obj = Hold(id, at, &grab);
      ASSERT_NE(obj, nullptr) << name;
      const Vec3 p = JointBody().position();
      JointBody().setPosition(c.wall ? Vec3(mgr->minBoundMap.x, p.y + 2.0f, p.z) : Vec3(p.x, floorY, p.z));
      run->Frames(40);
      std::vector<Vec3> track;
      float turned = 0.0f;
      engine::Quat last = obj->transform().rotation();
      for (int k = 0; k < 32; ++k) {
        run->Frames(1);
        track.push_back(obj->transform().position());
        turned = std::max(turned, engine::angleBetween(last, obj->transform().rotation()));
        last = obj->transform().rotation();
      }
      float step = 0.0f;
      for (size_t k = 1; k < track.size(); ++k) step = std::max(step, engine::distance(track[k], track[k - 1]));
      EXPECT_LT(step, 0.002f) << name;
      EXPECT_LT(turned, 0.2f) << name;  // degrees a frame
      const engine::Bounds rest = BoundsOf(obj);
      EXPECT_GT(c.wall ? rest.min().x - mgr->minBoundMap.x : rest.min().y - floorY, -0.05f) << name;
      Let(obj);
    }
}

}  // namespace
