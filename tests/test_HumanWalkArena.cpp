// The game's TomatoMan walking in the real arena (Map1, dropped through the registry) under the
// stick's calls on the human seam: a minute back and forth leaves every part attached and
// every body finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/rigid_body.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/HumanSeam.hpp"
#include "tests/arena_fixture.hpp"
#include "tests/human_arena.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr int kFramesPerSecond = 16;  // the fixture's frames are 1/16 s

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every rigid body of the scene; the first with a non-finite pose or speed named, else empty.
std::string FirstNonFiniteBody(engine::Scene& scene) {
  std::vector<GameObject*> stack;
  for (size_t i = 0; i < scene.rootCount(); ++i) stack.push_back(scene.root(i));
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
    const auto* b = o->getComponent<engine::RigidBody>();
    if (!b) continue;
    const engine::Quat q = b->rotation();
    if (!Finite(b->position()) || !Finite(b->velocity()) || !Finite(b->angularVelocity()) ||
        !std::isfinite(q.w + q.x + q.y + q.z))
      return o->name();
  }
  return {};
}

class HumanWalkArena : public TouchArena {
 public:
  void SetUp() override {
    ASSERT_TRUE(UseGameTomatoMan(assets.root()));
    TouchArena::SetUp();
  }
  void Seconds(float s) { run->Frames(int(std::lround(s * kFramesPerSecond))); }
  static float Y(HumanController* h, const char* part) {
    return h->gameObject().findChild(part)->transform().position().y;
  }
  // Upright while the legs kick and hop: the head well above the hips and well off the floor.
  bool Upright(HumanController* h) const {
    return Y(h, "Head") > Y(h, "LowerBody") + 0.6f && Y(h, "Head") > floorY + 1.3f;
  }
};

// Whatever the walk does to the body, stumbles included, a minute of it tears nothing and
// leaves every body finite.
TEST_F(HumanWalkArena, AMinuteBackAndForthUnderTheStickKeepsEveryPartAndEveryBodyFinite) {
  GameObject* o = Drop(ObjectID::TomatoMan, Vec3(0.0f, floorY + 1.6f, 0.0f));
  ASSERT_NE(o, nullptr);
  auto* h = o->getComponent<HumanController>();
  IHuman* seam = o->getComponent<IHuman>();
  ASSERT_TRUE(h && seam);
  Seconds(2.5f);
  ASSERT_TRUE(Upright(h));

  // Six legs of 5 s each way, the stick held over and dragged a little every frame as a
  // thumb does; the arena's floor is wide enough for all of them.
  for (int leg = 0; leg < 12; ++leg) {
    const float side = leg % 2 == 0 ? 1.0f : -1.0f;
    for (int frame = 0; frame < 5 * kFramesPerSecond; ++frame) {
      const float wobble = 0.1f * std::sin(0.3f * float(frame));
      seam->OnJoystickHold(glm::normalize(Vec2(side, wobble)), 0.9f + wobble);
      run->Frames(1);
    }
    SCOPED_TRACE("leg " + std::to_string(leg));
    ASSERT_TRUE(h->isWalking);
    ASSERT_EQ(FirstNonFiniteBody(run->scene()), "");
  }
  seam->OnJoystickHold(Vec2(0.0f), 0.0f);
  EXPECT_FALSE(h->isWalking);
  Seconds(2.0f);
  ASSERT_EQ(h->baseBodyParts.size(), 14u);
  for (const auto& ref : h->baseBodyParts) {
    BaseBodyPartController* p = ref.get();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isBreaked) << p->gameObject().name();
    if (p->bodyType != BodyType::MiddleBody) {
      EXPECT_TRUE(p->configJoint && p->configJoint->connectedBody()) << p->gameObject().name();
    }
  }
  EXPECT_EQ(FirstNonFiniteBody(run->scene()), "");
}

}  // namespace
}  // namespace VelmoFramework::testing
