// The game's outfits on the game's TomatoMan in the real arena (Map1, dropped through the
// registry): a human in boots that lay on the floor before they were put on still counts its
// feet on the ground, stands, and counts none in the air.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/BaseClothes.hpp"
#include "humans/HumanController.hpp"
#include "tests/arena_fixture.hpp"
#include "tests/human_arena.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

class ClothesInArena : public HumanArena {
 public:
  void SetUp() override {
    ASSERT_GT(AddGameRowsOf(assets.root(), "Clothes"), 0);
    HumanArena::SetUp();
  }
  static float Y(HumanController* h, const char* part) { return PartObject(h, part)->transform().position().y; }
  static bool Standing(HumanController* h) {
    return Y(h, "Head") > Y(h, "LowerBody") + 0.6f && Y(h, "LowerBody") > Y(h, "FootRight") + 0.6f;
  }
  BaseClothes* DropOutfit(ObjectID id, const Vec3& at) {
    engine::GameObject* o = Drop(id, at);
    return o ? o->getComponent<BaseClothes>() : nullptr;
  }
};

// Boots that touched the floor (or each other) as loose pieces keep those contact pairs when
// their colliders join the feet's bodies; the foot must hear only the contacts that begin
// after, and lose none it never heard begin.
TEST_F(ClothesInArena, BootedHumanStandsWhetherItsBootsLayOnTheFloorOrNot) {
  struct Case {
    const char* name;
    float settle;  // seconds the loose boots lie in the arena before they are put on
  };
  const Case cases[] = {{"dressed in the air", 0.0f}, {"dressed from the floor", 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int i = int(&c - cases);
    HumanController* h = DropHuman(Open(2 + 3 * i, 1.47f));
    ASSERT_NE(h, nullptr);
    Seconds(2.5f);
    ASSERT_TRUE(Standing(h) && h->IsOnGround());
    BaseClothes* boots = DropOutfit(ObjectID::MilitaryBoots, Open(3 + 3 * i, 0.6f));
    ASSERT_NE(boots, nullptr);
    Seconds(c.settle);
    boots->ApplyToHuman(h);
    ASSERT_TRUE(boots->isApplyToHuman);
    for (const char* foot : {"FootRight", "FootLeft"})
      EXPECT_FALSE(PartObject(h, foot)->getComponent<BaseBodyPartController>()->defCollider->enabled());
    for (int s = 1; s <= 10; ++s) {
      Seconds(1.0f);
      ASSERT_TRUE(Standing(h)) << "after " << s << " s";
      ASSERT_GT(h->totalFootCollision, 0) << "after " << s << " s";
      ASSERT_TRUE(h->IsOnGround()) << "after " << s << " s";
    }
    // Lifted well off the floor: no foot contact left.
    for (const auto& [key, body] : h->dictRigibodyParts)
      if (engine::RigidBody* b = body.get()) b->setPosition(b->position() + Vec3(0.0f, 3.0f, 0.0f));
    Seconds(0.15f);
    EXPECT_EQ(h->totalFootCollision, 0);
    Seconds(3.0f);
    EXPECT_GT(h->totalFootCollision, 0);
    EXPECT_TRUE(Standing(h));
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
