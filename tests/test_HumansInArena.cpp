// The game's TomatoMan in the real arena (Map1, dropped through the registry, dragged by the
// scene's drag joint through injected touches): it stands and stays in its plane, goes limp
// when lifted and stands again when set down, follows its health through a real ground
// check, counts its foot contacts, and ordinary drops stay under the meat damage threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/contact.hpp"
#include "engine/physics/rigid_body.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/BodyPartKey.hpp"
#include "humans/HumanController.hpp"
#include "tests/arena_fixture.hpp"
#include "tests/human_arena.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

class HumansInArena : public HumanArena {
 public:
  static float Y(HumanController* h, const char* part) { return PartObject(h, part)->transform().position().y; }
  // Upright: the head well above the hips and the hips above the feet.
  static bool Standing(HumanController* h) {
    return Y(h, "Head") > Y(h, "LowerBody") + 0.6f && Y(h, "LowerBody") > Y(h, "FootRight") + 0.6f;
  }
  // The worst angle (degrees) between a part's own x and the arena's normal.
  static float WorstOutOfPlane(HumanController* h) {
    float worst = 0.0f;
    for (const HumanPartName& p : kHumanParts) {
      const Vec3 x = PartObject(h, std::string(p.name).c_str())->transform().rotation() * Vec3(1, 0, 0);
      worst = std::max(worst, std::acos(std::min(1.0f, std::fabs(x.z))) * 180.0f / 3.14159265f);
    }
    return worst;
  }
  float HeadTarget(HumanController* h) { return h->dictTargetForceParts.get(BodyType::Head); }
  float FootTarget(HumanController* h) { return h->dictTargetForceParts.get(BodyType::Foot); }

  // Presses the human's upper body and drags it by `rise` up over half a second; the press
  // point after the drag.
  Vec2 PressAndLift(HumanController* h, float rise) {
    const Vec3 chest = PartObject(h, "UpperBody")->transform().position();
    Down(Screen(chest));
    Vec2 at = Screen(chest);
    for (int i = 1; i <= 8; ++i) {
      at = Screen(chest + Vec3(0.0f, rise * float(i) / 8.0f, 0.0f));
      Move(at);
    }
    return at;
  }
  // Takes the held human back down by `drop` over half a second and lets go.
  void LowerAndRelease(HumanController* h, float drop) {
    (void)h;
    const Vec3 held = ArenaPointOfJoint();
    Vec2 at = Screen(held);
    for (int i = 1; i <= 8; ++i) {
      at = Screen(held - Vec3(0.0f, drop * float(i) / 8.0f, 0.0f));
      Move(at);
    }
    Up(at);
  }
  Vec3 ArenaPointOfJoint() {
    const Vec3 p = Joint().gameObject().transform().position();
    return Vec3(p.x, p.y, 0.0f);
  }
};

TEST_F(HumansInArena, ADroppedTomatoManLiesLimpThenStandsTenSecondsInItsPlaneAndRecoversAShove) {
  // Dropped with its soles just above the floor: limp until the first ground check, a
  // delayChangeState after the spawn, though its feet touch the floor before that.
  HumanController* h = DropHuman(Open(4, 1.47f));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->baseBodyParts.size(), 14u);
  ASSERT_GT(h->delayChangeState, 2.0f / kFramesPerSecond);
  run->Frames(2);
  EXPECT_GT(h->totalFootCollision, 0);
  EXPECT_FALSE(h->IsOnGround());
  EXPECT_EQ(HeadTarget(h), 0.0f);
  EXPECT_EQ(FootTarget(h), 0.0f);
  Seconds(h->delayChangeState);
  EXPECT_TRUE(h->IsOnGround());
  EXPECT_GT(HeadTarget(h), 0.0f);
  // Up within a couple of seconds.
  Seconds(2.5f);
  ASSERT_TRUE(h->IsOnGround());
  ASSERT_TRUE(Standing(h));
  const float z0 = h->transform().position().z;
  float worst = 0.0f;
  for (int i = 0; i < 100; ++i) {
    Seconds(0.1f);
    ASSERT_TRUE(Standing(h)) << "at " << 2.5f + 0.1f * float(i) << " s";
    worst = std::max(worst, WorstOutOfPlane(h));
  }
  EXPECT_NEAR(h->transform().position().z, z0, 1e-3f);
  EXPECT_LT(worst, 5.0f);
  // Its feet on the arena's floor.
  EXPECT_NEAR(Y(h, "FootRight"), floorY, 0.15f);

  for (const char* part : {"UpperBody", "Head"})
    PartObject(h, part)->getComponent<engine::RigidBody>()->addForce(Vec3(2.5f, 0, 0),
                                                                     engine::ForceMode::VelocityChange);
  Seconds(3.0f);
  EXPECT_TRUE(Standing(h));
  EXPECT_TRUE(h->IsOnGround());
  EXPECT_LT(WorstOutOfPlane(h), 5.0f);
}

TEST_F(HumansInArena, LiftedByTheDragJointItGoesLimpAndSetDownAndReleasedItStandsAgain) {
  HumanController* h = DropHuman(Open(4, 1.6f));
  ASSERT_NE(h, nullptr);
  Seconds(2.5f);
  ASSERT_TRUE(Standing(h) && h->IsOnGround());
  PressAndLift(h, 1.5f);
  ASSERT_TRUE(Joint().connectedBody());
  EXPECT_EQ(Joint().connectedBody()->gameObject().parent(), &h->gameObject());
  // The next ground check finds both feet in the air.
  Seconds(2.0f * h->delayChangeState + 0.1f);
  EXPECT_GT(Y(h, "FootRight"), floorY + 0.5f);
  EXPECT_EQ(h->totalFootCollision, 0);
  EXPECT_FALSE(h->IsOnGround());
  EXPECT_EQ(HeadTarget(h), 0.0f);
  EXPECT_EQ(FootTarget(h), 0.0f);

  LowerAndRelease(h, 1.4f);
  EXPECT_TRUE(JointFree());
  Seconds(3.0f);
  EXPECT_TRUE(h->IsOnGround());
  EXPECT_TRUE(Standing(h));
}

TEST_F(HumansInArena, AtFourFifthsHealthTheTargetsScaleDownAndAGroundCheckInTheAirZeroesThem) {
  HumanController* h = DropHuman(Open(4, 1.6f));
  ASSERT_NE(h, nullptr);
  Seconds(2.5f);
  ASSERT_TRUE(h->IsOnGround());
  const float head = h->dictDefaultForceParts.get(BodyType::Head);
  const float foot = h->dictDefaultForceParts.get(BodyType::Foot);
  ASSERT_GT(head, 0.0f);
  // Above the meat human's death share (3/4): a dead human's blend no longer runs.
  h->SetHealth(h->maxHealth * 0.8f);
  Seconds(0.5f);  // several ground checks, each finding the feet on the floor
  ASSERT_TRUE(h->IsOnGround());
  EXPECT_NEAR(HeadTarget(h), head * 0.8f, 1e-2f);
  EXPECT_NEAR(FootTarget(h), foot * 0.8f, 1e-2f);
  // The blend has carried the foot forces to the lowered target.
  const Vec3 pull = PartObject(h, "FootLeft")->getComponent<engine::ConstantForce>()->force();
  EXPECT_NEAR(pull.y, foot * 0.8f, std::fabs(foot) * 0.02f);

  PressAndLift(h, 1.5f);
  Seconds(2.0f * h->delayChangeState + 0.1f);
  EXPECT_FALSE(h->IsOnGround());
  EXPECT_EQ(HeadTarget(h), 0.0f);
  EXPECT_EQ(FootTarget(h), 0.0f);
}

// A static block of the arena's ground layer.
GameObject* Block(engine::Scene& scene, const Vec3& at, const Vec3& size) {
  GameObject* b = scene.createObject("Block", at, engine::identityQuat());
  b->setLayer(LayermaskConfig::LayerOf("Ground"));
  b->addComponent<engine::BoxCollider>()->setSize(size);
  return b;
}

// Standing on two platforms, one a foot, then the right one swapped for two blocks split
// under the middle of the foot: the right foot counts 2; deleting one block leaves 1 (the
// left foot keeps its 1); lifting the human leaves 0. The own parts never count.
TEST_F(HumansInArena, AFootOnTwoBoxesCountsTwoDeletingOneLeavesOneLiftingLeavesNone) {
  // A first drop shows where a standing human's feet come to rest.
  HumanController* probe = DropHuman(Open(4, 1.6f));
  ASSERT_NE(probe, nullptr);
  Seconds(2.5f);
  ASSERT_TRUE(Standing(probe));
  EXPECT_EQ(probe->totalFootCollision, 2);  // one floor contact a foot
  const Vec3 right = PartObject(probe, "FootRight")->transform().position();
  const Vec3 left = PartObject(probe, "FootLeft")->transform().position();
  mgr->RemoveObjectToList(&probe->gameObject());
  run->scene().destroy(&probe->gameObject());
  run->Frames(2);
  // The same drop onto a platform under each of those places, high enough that no foot
  // reaches the floor beside them.
  const float high = 0.3f, below = floorY + high * 0.5f;
  const Vec3 size(0.6f, high, 0.16f);
  GameObject* platform = Block(run->scene(), Vec3(right.x, below, right.z), size);
  Block(run->scene(), Vec3(left.x, below, left.z), size);
  HumanController* h = DropHuman(Open(4, 1.6f + high));
  ASSERT_NE(h, nullptr);
  Seconds(3.0f);
  ASSERT_TRUE(Standing(h));
  ASSERT_GT(Y(h, "FootRight"), floorY + high);
  ASSERT_EQ(h->totalFootCollision, 2);

  const Vec3 foot = PartObject(h, "FootRight")->transform().position();
  run->scene().destroy(platform);
  GameObject* heel = Block(run->scene(), Vec3(foot.x - 0.155f, below, foot.z), Vec3(0.3f, high, 0.16f));
  Block(run->scene(), Vec3(foot.x + 0.155f, below, foot.z), Vec3(0.3f, high, 0.16f));
  run->Frames(2);
  EXPECT_EQ(h->totalFootCollision, 3);

  run->scene().destroy(heel);
  run->Frames(2);
  EXPECT_EQ(h->totalFootCollision, 2);

  PressAndLift(h, 1.5f);
  Seconds(0.5f);
  EXPECT_EQ(h->totalFootCollision, 0);
}

// Records the largest contact impulse each part of a human takes.
class ImpulseProbe : public engine::Component, public engine::ContactListener {
 public:
  void onCollisionEnter(const engine::Collision& c) override { Note(c); }
  void onCollisionStay(const engine::Collision& c) override { Note(c); }
  float largest = 0.0f;

 private:
  void Note(const engine::Collision& c) { largest = std::max(largest, glm::length(c.impulse)); }
};

// Ordinary drops (from the tap height the tests and the by-eye script use, and higher) stay
// under the meat variant's damage threshold: 90 x each part's row mass in contact impulse.
TEST_F(HumansInArena, OrdinaryDropsStayUnderTheMeatDamageThreshold) {
  struct Case {
    const char* name;
    float above;  // the tap above the floor
  };
  const std::vector<Case> cases{{"low", 1.6f}, {"the arena tests' tap", 3.0f}, {"high", 4.0f}};
  int i = 0;
  for (const Case& c : cases) {
    HumanController* h = DropHuman(Open(2 + 4 * i++, c.above));
    ASSERT_NE(h, nullptr) << c.name;
    std::map<std::string, ImpulseProbe*> probes;
    for (const HumanPartName& p : kHumanParts)
      probes[std::string(p.name)] = PartObject(h, std::string(p.name).c_str())->addComponent<ImpulseProbe>();
    Seconds(3.0f);
    EXPECT_TRUE(Standing(h)) << c.name;
    for (const auto& [name, probe] : probes) {
      const float rowMass = PartObject(h, name.c_str())->getComponent<BaseBodyPartController>()->initMass;
      EXPECT_LT(probe->largest, 90.0f * rowMass) << c.name << ": " << name;
    }
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
