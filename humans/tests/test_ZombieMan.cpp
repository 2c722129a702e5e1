// The zombie root, headless on a floor: it hunts from its first frame with the walk it poses
// (arms held out, thighs swung by joint poses on the human's step cadence), never punches,
// and its root's mouth bites only meat parts, about 15 times in 100.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/random.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "humans/ZombieManController.hpp"
#include "humans/tests/PartFixture.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::GameObject;
using engine::Vec3;

constexpr const char* kZombie = "HumanTests/Zombie";

// A living thing with no body: where it is put, it stays.
class StillTarget : public engine::Component, public ILiveObject {
 public:
  bool IsDied() override { return false; }
  TeamLivingType GetTeamType() override { return TeamLivingType::None; }
  void EndDrag() override {}
  void SetInitLayer(int /*layer*/) override {}
  Vec3 GetRandomPosBody() override { return transform().position(); }
  void LostControll(float /*timeDelayDead*/) override {}
  void Dead() override {}
};

// A body part that counts the damage it is dealt.
class DamageCountingPart : public BaseBodyPartController {
 public:
  static void reflect(engine::Reflector<DamageCountingPart>& r) { r.base<BaseBodyPartController>(); }
  void TakeDamage(float damage, const Vec3& /*posTrigger*/, SourceTakeDamage source) override {
    ++hits;
    total += damage;
    fromTrigger = fromTrigger && source == SourceTakeDamage::Trigger;
  }
  int hits = 0;
  float total = 0.0f;
  bool fromTrigger = true;
};

std::map<std::string, std::string> ZombieFiles() {
  std::string text = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Objects/Living/TomatoMan.json");
  engine::Json man = engine::parseJson(Replaced(text, "\"HumanController\"", "\"ZombieManController\"")).value();
  // The mouth: a small collider under the head.
  for (engine::Json& part : man["children"])
    if (part["name"] == "Head")
      part["children"].push_back(engine::parseJson(R"({"name": "colliderMouth", "position": [0, -0.05, -0.14],
          "components": [{"type": "BoxCollider", "size": [0.1, 0.06, 0.06]}]})")
                                     .value());
  return {{std::string(kZombie) + ".json", engine::dumpJson(man)}};
}

// The joint's target angle about its axis, in degrees, as a pose sets it.
float TargetAngle(const BaseBodyPartController* part) {
  const engine::Quat q = part->configJoint->targetRotation();
  return -glm::degrees(2.0f * std::atan2(q.x, q.w));
}

struct ZombieTest : ::testing::Test {
  ZombieTest() {
    static const bool registered = [] {
      engine::TypeRegistry::add<DamageCountingPart>("DamageCountingPart");
      return true;
    }();
    (void)registered;
    gameplay = w.scene.createObject("Gameplay")->addComponent<GameplayMgr>();
  }
  ZombieManController* Zombie(float x = 0.0f) { return w.Spawn<ZombieManController>(x, 0.05f, -90.0f, kZombie); }
  GameObject* Target(float x) {
    GameObject* o = w.scene.createObject("Target", Vec3(x, kRootHeight, 0.0f), engine::identityQuat());
    o->addComponent<StillTarget>();
    gameplay->livingObjects.emplace_back(o);
    return o;
  }

  HumanAssets assets{{}, {}, ZombieFiles()};
  HumanWorld w;
  GameplayMgr* gameplay = nullptr;
};

TEST_F(ZombieTest, ItFindsItsMouthAndHuntsFromItsFirstFrameWithItsOwnHeadForce) {
  Target(5.0f);
  ZombieManController* z = Zombie();
  ASSERT_NE(z, nullptr);
  ASSERT_TRUE(z->colliderMouth);
  EXPECT_EQ(z->colliderMouth->gameObject().transform().parent(), &w.PartObject(z, "Head")->transform());
  w.scene.frame(w.dt);
  EXPECT_TRUE(z->isAttacking);
  EXPECT_EQ(z->defHeadForce, ZombieManController::kZombieHeadForce);
  w.Seconds(0.5f);
  EXPECT_TRUE(z->isWalking);
}

// Both far from its target and within reach of it, the zombie swings its thighs by poses on
// the human's cadence (0.4 s of waiting, 0.15 s of swing), holds its arms out and runs no
// punch timer.
TEST_F(ZombieTest, ItWalksWithItsArmsOutAndItsThighsSwungByPosesAndNeverPunches) {
  for (float targetAt : {6.0f, 1.0f}) {
    SCOPED_TRACE(targetAt);
    GameObject* target = Target(targetAt);
    ZombieManController* z = Zombie();
    ASSERT_NE(z, nullptr);
    w.Seconds(0.3f);
    float leftMax = -1e9f, leftMin = 1e9f, rightMin = 1e9f, rightMax = -1e9f;
    int leftRises = 0;
    bool leftWasUp = false;
    bool punchTimer = false;
    float firstUp = -1.0f;
    for (int i = 0; i < 150; ++i) {  // 3 s
      w.scene.frame(w.dt);
      const float left = TargetAngle(z->Part(parts::UpperLegLeft));
      const float right = TargetAngle(z->Part(parts::UpperLegRight));
      leftMax = std::max(leftMax, left);
      leftMin = std::min(leftMin, left);
      rightMax = std::max(rightMax, right);
      rightMin = std::min(rightMin, right);
      const bool up = left > 45.0f;
      if (up && !leftWasUp) {
        ++leftRises;
        if (firstUp < 0.0f) firstUp = i * w.dt;
      }
      leftWasUp = up;
      punchTimer = punchTimer || static_cast<bool>(z->tweenAttack);
      for (const BodyPartKey& arm : {parts::ArmRight, parts::ArmLeft})
        EXPECT_NEAR(TargetAngle(z->Part(arm)), ZombieManController::kArmPose, 0.5f);
    }
    EXPECT_NEAR(leftMax, 50.0f, 0.5f);
    EXPECT_GT(leftMin, -0.5f);  // the left thigh's target is never negative
    EXPECT_NEAR(rightMin, -30.0f, 0.5f);
    EXPECT_LT(rightMax, 0.5f);
    // Up on every other step: a step is 0.55 s, so 3 s hold two or three rises.
    EXPECT_GE(leftRises, 2);
    EXPECT_LE(leftRises, 3);
    EXPECT_FALSE(punchTimer);
    // The swing frees the thigh's X for its pose beyond the standing limits.
    EXPECT_EQ(z->Part(parts::UpperLegRight)->configJoint->angularXMotion(), engine::JointMotion::Free);
    EXPECT_EQ(z->Part(parts::UpperLegRight)->configJoint->angularYMotion(), engine::JointMotion::Locked);
    w.scene.destroyImmediate(&z->gameObject());
    gameplay->livingObjects.clear();
    w.scene.destroyImmediate(target);
  }
}

// The shipped zombie dropped on the floor with a TomatoMan 4 m away, ahead of it on either
// side or behind it: it turns to its prey if need be and shambles to it upright, and its
// left thigh, posed to 50, carries the left foot ahead of the right along its facing.
TEST_F(ZombieTest, AHuntingZombieWalksToItsTarget) {
  constexpr float kStopDistance = 2.0f;  // the auto-attack's: within it the legs stop pushing
  struct Case {
    float yaw;      // the zombie's; -90 faces +x
    float targetX;  // where the TomatoMan stands
  };
  for (const Case& c : {Case{-90.0f, 4.0f}, Case{90.0f, -4.0f}, Case{-90.0f, -4.0f}}) {
    SCOPED_TRACE(::testing::Message() << "yaw " << c.yaw << " target at " << c.targetX);
    HumanController* prey = w.Spawn(c.targetX, 0.05f, -c.yaw);
    ASSERT_NE(prey, nullptr);
    gameplay->livingObjects.emplace_back(&prey->gameObject());
    auto* z = w.Spawn<ZombieManController>(0.0f, 0.05f, c.yaw, "Objects/Living/ZombieMan");
    ASSERT_NE(z, nullptr);
    const float toward = c.targetX > 0.0f ? 1.0f : -1.0f;
    auto hipsX = [&] { return w.PartObject(z, "LowerBody")->transform().position().x; };
    const float x0 = hipsX();
    int upright = 0, samples = 0, leftAhead = 0, openScissors = 0;
    float nearest = 1e9f;
    for (int i = 0; i < 500; ++i) {  // 10 s
      w.scene.frame(w.dt);
      if (i % 5 == 4) {
        ++samples;
        upright += w.Y(z, "Head") > w.Y(z, "LowerBody") + 0.6f;
      }
      nearest = std::min(nearest, std::fabs(z->transform().position().x - prey->transform().position().x));
      // Held open: the left thigh's target at 50 and the joint there.
      const BaseBodyPartController* thigh = z->Part(parts::UpperLegLeft);
      const engine::Quat bend =
          glm::inverse(w.PartObject(z, "LowerBody")->transform().rotation()) * thigh->transform().rotation();
      if (TargetAngle(thigh) > 49.0f && glm::degrees(2.0f * std::atan2(bend.x, bend.w)) > 45.0f) {
        ++openScissors;
        const Vec3 facing = z->transform().rotation() * Vec3(0.0f, 0.0f, -1.0f);
        const Vec3 apart =
            w.PartObject(z, "FootLeft")->transform().position() - w.PartObject(z, "FootRight")->transform().position();
        leftAhead += glm::dot(apart, facing) > 0.0f;
      }
    }
    EXPECT_GT((hipsX() - x0) * toward, 1.0f);
    EXPECT_LT(nearest, kStopDistance);
    EXPECT_EQ(upright, samples);
    EXPECT_FALSE(z->isDied);
    EXPECT_GT(openScissors, 10);
    EXPECT_EQ(leftAhead, openScissors);
    w.scene.destroyImmediate(&z->gameObject());
    gameplay->livingObjects.clear();
    w.scene.destroyImmediate(&prey->gameObject());
  }
}

// The root's bite over many contacts of its mouth, from a seeded stream: meat parts only, no
// team test, 15 damage from a draw below 15, one draw per contact.
TEST_F(ZombieTest, TheMouthBitesOnlyMeatAboutFifteenTimesInAHundred) {
  ZombieManController* z = Zombie();
  ASSERT_NE(z, nullptr);
  w.scene.frame(w.dt);
  struct Case {
    MaterialType material;
    bool bitten;
  };
  for (const Case& c : {Case{MaterialType::Meat, true}, Case{MaterialType::Plastic, false},
                        Case{MaterialType::Wood, false}, Case{MaterialType::Metal, false}}) {
    SCOPED_TRACE(static_cast<int>(c.material));
    GameObject* o = w.scene.createObject("Limb", Vec3(0.0f, 5.0f, 0.0f), engine::identityQuat());
    auto* part = o->addComponent<DamageCountingPart>();
    part->materialType = c.material;
    engine::Collision contact;
    contact.otherObject = o;
    contact.contactCount = 1;
    contact.contacts[0].thisCollider = z->colliderMouth.get();
    contact.contacts[0].point = Vec3(1.0f, 2.0f, 0.0f);
    engine::rng().setSeed(20261227);
    engine::Random replay(20261227);
    int expected = 0;
    constexpr int kContacts = 1000;
    for (int i = 0; i < kContacts; ++i) {
      z->OnContactBegin(contact);
      if (c.bitten) expected += replay.intRange(0, 100) < ZombieManController::kBiteBelow;
    }
    EXPECT_EQ(part->hits, expected);
    EXPECT_FLOAT_EQ(part->total, expected * ZombieManController::kBiteDamage);
    EXPECT_TRUE(part->fromTrigger);
    if (c.bitten) {
      EXPECT_GT(part->hits, 110);  // about 150 in 1000
      EXPECT_LT(part->hits, 190);
    }
    w.scene.destroyImmediate(o);
  }
  // A contact away from the mouth, or a dead zombie, never bites.
  GameObject* o = w.scene.createObject("Limb", Vec3(0.0f, 5.0f, 0.0f), engine::identityQuat());
  auto* part = o->addComponent<DamageCountingPart>();
  part->materialType = MaterialType::Meat;
  engine::Collision away;
  away.otherObject = o;
  away.contactCount = 1;
  away.contacts[0].thisCollider = w.PartObject(z, "Head")->getComponent<engine::Collider>();
  for (int i = 0; i < 200; ++i) z->OnContactBegin(away);
  z->isDied = true;
  engine::Collision mouth = away;
  mouth.contacts[0].thisCollider = z->colliderMouth.get();
  for (int i = 0; i < 200; ++i) z->OnContactBegin(mouth);
  EXPECT_EQ(part->hits, 0);
}

}  // namespace
}  // namespace VelmoFramework::testing
