// The game's TomatoMan holding and wearing the stand-ins of assets/Tests/Humans in the real
// arena (Map1, the scene's drag joint driven by injected touches): held items keep their grip
// while the player drags the holder around, putting an accessory on lets go of the dragged
// body, and a worn parachute follows the player's release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "engine/assets/templates.hpp"
#include "engine/physics/rigid_body.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "humans/tests/HeldItemFixtures.hpp"
#include "tests/arena_fixture.hpp"
#include "tests/human_arena.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

class HoldingInArena : public TouchArena {
 public:
  void SetUp() override {
    ASSERT_TRUE(UseGameTomatoMan(assets.root()));
    // The parachute stand-in's row beside the sandbox's items.
    std::ofstream(assets.root() / "dataItems.csv", std::ios::app)
        << "Parachute,Fixture Parachute,1,0,Mechanics,,Tests/Humans/parachute,0,false,false,,,,,\n";
    RegisterHeldItemFixtures();
    TouchArena::SetUp();
  }

  HumanController* StandingHuman(const Vec3& at) {
    GameObject* o = Drop(ObjectID::TomatoMan, at);
    HumanController* h = o ? o->getComponent<HumanController>() : nullptr;
    if (h) run->Frames(40);
    return h;
  }
  template <class T = HeldItemFixture>
  T* PlaceStandIn(const char* path, const Vec3& at) {
    GameObject* o = engine::TemplateLibrary::of(run->scene()).instantiate(path, at, engine::identityQuat());
    if (!o) return nullptr;
    mgr->AddObjectToList(o);
    run->Frames(8);
    return o->getComponent<T>();
  }
  static GameObject* PartObject(HumanController* h, const char* name) { return h->gameObject().findChild(name); }
  Vec3 At(HumanController* h, const char* part) { return PartObject(h, part)->transform().position(); }
};

TEST_F(HoldingInArena, HeldItemsKeepTheirGripWhileThePlayerDragsTheHumanAround) {
  int i = 0;
  for (const held::Grip& c : held::kGrips) {
    SCOPED_TRACE(c.name);
    HumanController* h = StandingHuman(Open(2 * i, 1.6f));
    ASSERT_NE(h, nullptr);
    HeldItemFixture* item = PlaceStandIn(c.path, Open(2 * i, 0.3f) + Vec3(1.0f, 0.0f, 0.0f));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(h->PickWeaponNearest(10.0f));
    item->touched.clear();  // lying by the feet before the pickup is no fault
    run->Frames(8);

    // Up by 2, round a circle of radius 1 for about two seconds, and back down.
    const Vec3 chest = At(h, "UpperBody");
    Down(Screen(chest));
    float widestGap = 0.0f, widestTurn = 0.0f;
    const int frames = 40;
    for (int f = 1; f <= frames; ++f) {
      const float a = 2.0f * 3.14159265f * float(f) / float(frames);
      const Vec3 p = chest + Vec3(std::sin(a), 2.0f - std::cos(a), 0.0f) * std::min(1.0f, float(f) / 8.0f);
      Move(Screen(p));
      widestGap = std::max(widestGap, GripGap(*h, *item));
      if (c.xyFree) widestTurn = std::max(widestTurn, DegreesBetween(InHand(*h, *item), held::Settled(c)));
    }
    ASSERT_NE(Joint().connectedBody(), nullptr);
    EXPECT_TRUE(Joint().connectedBody()->gameObject().isChildOf(&h->gameObject())) << "the finger holds the human";
    Up(Screen(chest + Vec3(0.0f, 1.0f, 0.0f)));
    EXPECT_LT(widestGap, 0.1f);
    // The locked axis gives way by up to about 7 degrees when the drag sets off.
    EXPECT_LT(widestTurn, 8.0f);
    EXPECT_FALSE(TouchedHolder(*h, *item));
    EXPECT_EQ(h->holdingWeapon.get(), &item->gameObject());
    ++i;
  }
}

TEST_F(HoldingInArena, PuttingOnAnAccessoryLetsGoOfTheDraggedBodyInTheSameStep) {
  HumanController* h = StandingHuman(Open(1, 1.6f));
  ASSERT_NE(h, nullptr);
  auto* hat = PlaceStandIn<AccessoryFixture>(held::kHeadAccessory, Open(1, 0.3f) + Vec3(1.5f, 0.0f, 0.0f));
  GameObject* wood = Place(ObjectID::Wood, Open(6, 0.5f));
  ASSERT_TRUE(hat && wood);
  const Vec3 start = wood->transform().position();
  Down(Screen(start));
  for (int f = 1; f <= 8; ++f) Move(Screen(start + Vec3(0.0f, 0.25f * float(f), 0.0f)));
  run->Frames(16);  // held still in the air
  ASSERT_TRUE(JointHolds(wood));
  const float held = wood->transform().position().y;

  ASSERT_TRUE(h->PickAccessoryNearest(10.0f));
  EXPECT_TRUE(JointFree());
  run->Frames(2);
  EXPECT_LT(wood->getComponent<engine::RigidBody>()->velocity().y, -0.5f) << "the released body falls";
  EXPECT_LT(wood->transform().position().y, held);
}

TEST_F(HoldingInArena, AWornParachuteOpensOnlyOnThePlayersReleaseOfAHumanLongInTheAir) {
  HumanController* h = StandingHuman(Open(3, 1.6f));
  ASSERT_NE(h, nullptr);
  auto* parachute = PlaceStandIn<ParachuteFixture>(held::kParachute, Open(3, 0.3f) + Vec3(1.5f, 0.0f, 0.0f));
  ASSERT_NE(parachute, nullptr);
  ASSERT_TRUE(h->PickAccessoryNearest(10.0f));
  run->Frames(16);
  parachute->record.calls.clear();

  const Vec3 chest = At(h, "UpperBody");
  Down(Screen(chest));
  for (int f = 1; f <= 8; ++f) Move(Screen(chest + Vec3(0.0f, 0.5f * float(f), 0.0f)));
  run->Frames(16);
  ASSERT_FALSE(h->IsOnGround());
  EXPECT_FALSE(parachute->record.Heard("Active")) << "never while the player holds the human";
  parachute->record.calls.clear();
  Up(Screen(chest + Vec3(0.0f, 4.0f, 0.0f)));
  EXPECT_EQ(parachute->record.calls, std::vector<std::string>{"Active"});
  while (!h->IsOnGround() && Now() < 30.0f) run->Frames(1);
  EXPECT_EQ(parachute->record.calls, (std::vector<std::string>{"Active", "Deactive"})) << "closed on landing";
}

}  // namespace
}  // namespace VelmoFramework::testing
