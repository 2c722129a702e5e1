// The five material humans with their shipped templates, rows and part tables, headless on a
// floor: each stands up and keeps standing, walks without losing a part, and is the class and
// material its row says.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "humans/BaseBodyPartController.hpp"
#include "humans/ZombieManController.hpp"
#include "humans/tests/HumanFixture.hpp"

namespace VelmoFramework::testing {
namespace {

struct Kind {
  const char* path;
  MaterialType bodyMaterial;  // the row's, which sets the standing forces
  MaterialType partMaterial;  // what its parts report
};
constexpr Kind kKinds[] = {
    {"Objects/Living/PlasticMan", MaterialType::Plastic, MaterialType::Plastic},
    {"Objects/Living/MetalMan", MaterialType::Metal, MaterialType::Metal},
    {"Objects/Living/WoodMan", MaterialType::Wood, MaterialType::Wood},
    {"Objects/Living/SnowMan", MaterialType::Plastic, MaterialType::Fabric},
    {"Objects/Living/ZombieMan", MaterialType::Meat, MaterialType::Meat},
};

int AttachedJoints(HumanController* h) {
  int n = 0;
  for (const auto& ref : h->baseBodyParts)
    if (ref->configJoint && ref->configJoint->connectedBody()) ++n;
  return n;
}

struct MaterialHumans : ::testing::Test {
  HumanAssets assets;
  HumanWorld w;
};

TEST_F(MaterialHumans, EachStandsTenSecondsAndWalksFiveWithoutLosingAPart) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.path);
    HumanController* h = w.Spawn(0.0f, 0.05f, -90.0f, k.path);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->bodyMaterial, k.bodyMaterial);
    ASSERT_EQ(h->baseBodyParts.size(), 14u);
    for (const auto& part : h->baseBodyParts) EXPECT_EQ(part->GetMaterialObject(), k.partMaterial);
    const float x0 = w.PartObject(h, "LowerBody")->transform().position().x;
    w.Seconds(2.0f);
    // The zombie hunts from its first frame, so it walks rather than stand still.
    const bool hunts = dynamic_cast<ZombieManController*>(h) != nullptr;
    int upright = 0;
    for (int i = 0; i < 16; ++i) {  // 8 more seconds
      w.Seconds(0.5f);
      upright += hunts ? w.Y(h, "Head") > w.Y(h, "LowerBody") + 0.6f : HumanWorld::Standing(h);
    }
    EXPECT_EQ(upright, 16);
    const float dx = w.PartObject(h, "LowerBody")->transform().position().x - x0;
    if (!hunts) {
      EXPECT_LT(std::fabs(dx), 0.5f);
    }
    h->RunAnimWalk();
    w.Seconds(5.0f);
    EXPECT_EQ(AttachedJoints(h), 13);
    EXPECT_FALSE(h->isDied);
    w.scene.destroyImmediate(&h->gameObject());
  }
}

TEST_F(MaterialHumans, TheRootsAreTheirOwnClassesAndMetalDiesOnlyBelowHalfItsHealth) {
  HumanController* metal = w.Spawn(0.0f, 0.05f, -90.0f, "Objects/Living/MetalMan");
  HumanController* snow = w.Spawn(3.0f, 0.05f, -90.0f, "Objects/Living/SnowMan");
  HumanController* zombie = w.Spawn(-3.0f, 0.05f, -90.0f, "Objects/Living/ZombieMan");
  ASSERT_TRUE(metal && snow && zombie);
  EXPECT_NE(dynamic_cast<MetalMan*>(metal), nullptr);
  EXPECT_NE(dynamic_cast<SnowMan*>(snow), nullptr);
  auto* z = dynamic_cast<ZombieManController*>(zombie);
  ASSERT_NE(z, nullptr);
  ASSERT_TRUE(z->colliderMouth);
  EXPECT_EQ(z->colliderMouth->gameObject().transform().parent(), &w.PartObject(zombie, "Head")->transform());
  w.Seconds(1.0f);
  metal->SetHealth(metal->maxHealth * 0.5f);
  EXPECT_FALSE(metal->isDied);
  metal->SetHealth(metal->maxHealth * 0.5f - 1.0f);
  EXPECT_TRUE(metal->isDied);
}

}  // namespace
}  // namespace VelmoFramework::testing
