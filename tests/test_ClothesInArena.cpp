// The game's outfits on the game's TomatoMan in the real arena (Map1, dropped through the
// registry): a human in boots that lay on the floor before they were put on still counts its
// feet on the ground, stands, and counts none in the air; a saved map brings a dressed human
// back dressed, and a slot whose outfit names no human leaves it loose and wearable; a helmet
// dragged by the finger goes on against the head, not against a foot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/BaseClothes.hpp"
#include "humans/ClothesPartController.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/HumanSeam.hpp"
#include "tests/arena_fixture.hpp"
#include "tests/human_arena.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec2;
using engine::Vec3;

class ClothesInArena : public HumanArena {
 public:
  // The fixture table's own MilitaryVest row names a stand-in: the game's vests here are the
  // other brands'.
  void SetUp() override {
    ASSERT_GT(AddGameRowsOf(assets.root(), "Clothes"), 0);
    HumanArena::SetUp();
  }
  static float Y(HumanController* h, const char* part) { return PartObject(h, part)->transform().position().y; }
  static bool Standing(HumanController* h) {
    return Y(h, "Head") > Y(h, "LowerBody") + 0.6f && Y(h, "LowerBody") > Y(h, "FootRight") + 0.6f;
  }
  BaseClothes* DropOutfit(ObjectID id, const Vec3& at) {
    engine::GameObject* o = Place(id, at, 10);
    return o ? o->getComponent<BaseClothes>() : nullptr;
  }
  std::filesystem::path Slot(int n) const { return data.path() / ("map" + std::to_string(n)); }
  // The first registered outfit from `from` on whose pieces carry `id`.
  BaseClothes* LoadedOutfit(size_t from, ObjectID id) const {
    for (size_t i = from; i < mgr->allObjects.size(); ++i)
      if (engine::GameObject* o = mgr->allObjects[i].first.get())
        if (auto* c = o->getComponent<BaseClothes>()) {
          for (const auto& [key, piece] : c->dictPartClothes)
            if (piece && piece->getComponent<ClothesPartController>()->objectID == id) return c;
        }
    return nullptr;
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
    // It walks in them (the counter never below zero), jumps clear of the floor with none
    // counted, and lands counting again.
    IHuman* seam = h->gameObject().getComponent<IHuman>();
    ASSERT_NE(seam, nullptr);
    const float x0 = h->transform().position().x;
    int lowest = h->totalFootCollision;
    for (int f = 0; f < 3 * kFramesPerSecond; ++f) {
      seam->OnJoystickHold(Vec2(1.0f, 0.0f), 0.9f);
      run->Frames(1);
      lowest = std::min(lowest, h->totalFootCollision);
    }
    seam->OnJoystickHold(Vec2(0.0f), 0.0f);
    EXPECT_GE(lowest, 0);
    EXPECT_GT(std::abs(h->transform().position().x - x0), 0.5f) << "it walked";
    Seconds(3.0f);
    ASSERT_TRUE(Standing(h) && h->IsOnGround());
    h->Jump();
    bool cleared = false;
    for (int f = 0; f < kFramesPerSecond && !cleared; ++f) {
      run->Frames(1);
      const float soles = std::min(Y(h, "FootLeft"), Y(h, "FootRight"));
      if (soles > floorY + 0.5f) {
        cleared = true;
        EXPECT_EQ(h->totalFootCollision, 0) << "in the air";
      }
    }
    EXPECT_TRUE(cleared) << "the jump left the floor";
    Seconds(3.0f);
    EXPECT_GT(h->totalFootCollision, 0);
    EXPECT_TRUE(h->IsOnGround());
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

// A human wearing a helmet and boots beside a loose vest, saved to a slot file and loaded into
// a cleared arena; then the same file with the helmet's wearer renamed to nothing, or to the
// vest (no human): that helmet comes back loose with one warning, and the rest loads.
TEST_F(ClothesInArena, SavedMapBringsTheOutfitBackOnItsHumanAndABadWearerLeavesItLoose) {
  HumanController* h = DropHuman(Open(2, 1.47f));
  ASSERT_NE(h, nullptr);
  Seconds(2.5f);
  BaseClothes* helmet = DropOutfit(ObjectID::MilitaryHelmet, Open(4, 0.6f));
  BaseClothes* boots = DropOutfit(ObjectID::MilitaryBoots, Open(5, 0.6f));
  BaseClothes* vest = DropOutfit(ObjectID::TarrowinVest, Open(6, 1.0f));
  ASSERT_TRUE(helmet && boots && vest);
  helmet->ApplyToHuman(h);
  boots->ApplyToHuman(h);
  Seconds(1.0f);
  mgr->SavecurrentMap(1);
  std::ostringstream saved;
  saved << std::ifstream(Slot(1)).rdbuf();
  const std::string text = saved.str();
  const std::string wearer = "\"True\",\"" + h->gameObject().name() + "\"";
  ASSERT_NE(text.find(wearer), std::string::npos) << text.substr(0, 400);
  const std::string vestName = vest->gameObject().name();

  struct Case {
    const char* name;
    std::string wornBy;  // the helmet's saved wearer, as the file will say
    bool dressed;
  };
  const Case cases[] = {{"as saved", h->gameObject().name(), true},
                        {"a missing name", "Nobody", false},
                        {"an object that is no human", vestName, false}};
  int slot = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = text;
    const size_t at = file.find(wearer);  // the helmet's record comes before the boots'
    file.replace(at, wearer.size(), "\"True\",\"" + c.wornBy + "\"");
    std::ofstream(Slot(++slot)) << file;
    mgr->ClearEverything();
    run->Frames(1);
    cap.clear();
    mgr->LoadMap(slot);
    run->Frames(2);
    ASSERT_EQ(mgr->allObjects.size(), 4u) << "the whole map loads";
    auto* human = mgr->allObjects[0].first->getComponent<HumanController>();
    ASSERT_NE(human, nullptr);
    BaseClothes* hat = LoadedOutfit(0, ObjectID::MilitaryHelmet);
    BaseClothes* shoes = LoadedOutfit(0, ObjectID::MilitaryBoots);
    BaseClothes* loose = LoadedOutfit(0, ObjectID::TarrowinVest);
    ASSERT_TRUE(hat && shoes && loose);
    EXPECT_TRUE(shoes->isApplyToHuman);
    for (const auto& [key, foot] : {std::pair{parts::FootRight, "FootRight"}, std::pair{parts::FootLeft, "FootLeft"}})
      EXPECT_EQ(shoes->dictPartClothes.get(key)->transform().parent(), &PartObject(human, foot)->transform());
    EXPECT_FALSE(loose->isApplyToHuman);
    EXPECT_EQ(hat->isApplyToHuman, c.dressed);
    int warned = 0;
    for (const auto& line : cap.lines())
      warned += line.level == engine::log::Level::Warn &&
                line.text.find("cannot restore its parameters") != std::string::npos;
    EXPECT_EQ(warned, c.dressed ? 0 : 1);
    engine::GameObject* head = hat->dictPartClothes.get(parts::Head).get();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->transform().parent() == &PartObject(human, "Head")->transform(), c.dressed);
    if (!c.dressed) {
      // Still wearable.
      hat->ApplyToHuman(human);
      EXPECT_TRUE(hat->isApplyToHuman);
      EXPECT_EQ(head->transform().parent(), &PartObject(human, "Head")->transform());
    }
    Seconds(1.0f);
    EXPECT_TRUE(Standing(human));
  }
}

// A helmet dragged by the finger: held against a foot it stays loose; held against the head it
// goes on, and the finger's joint lets go in the same step.
TEST_F(ClothesInArena, AHelmetDraggedOntoTheHeadDressesItAndAgainstAFootDoesNot) {
  HumanController* h = DropHuman(Open(2, 1.47f));
  ASSERT_NE(h, nullptr);
  Seconds(2.5f);
  BaseClothes* helmet = DropOutfit(ObjectID::MilitaryHelmet, Open(4, 0.6f));
  ASSERT_NE(helmet, nullptr);
  Seconds(1.0f);
  engine::GameObject* piece = helmet->dictPartClothes.get(parts::Head).get();
  ASSERT_NE(piece, nullptr);
  // Drags the held piece to `target` in 12 moves, then holds it there for 8 frames.
  auto dragTo = [&](const Vec3& target) {
    const Vec3 from = piece->transform().position();
    for (int i = 1; i <= 12; ++i) Move(Screen(glm::mix(from, target, float(i) / 12.0f)));
    for (int i = 0; i < 8; ++i) Move(Screen(target));
  };
  Down(Screen(piece->transform().position()));
  ASSERT_TRUE(JointHolds(piece));
  const Vec3 foot = PartObject(h, "FootLeft")->transform().position();
  dragTo(foot + Vec3(0.0f, 0.8f, 0.0f));
  dragTo(foot + Vec3(0.0f, 0.1f, 0.0f));
  EXPECT_FALSE(helmet->isApplyToHuman) << "a foot is no place for a helmet";
  EXPECT_TRUE(JointHolds(piece));
  dragTo(PartObject(h, "Head")->transform().position());
  EXPECT_TRUE(helmet->isApplyToHuman);
  EXPECT_TRUE(JointFree()) << "the finger lets go";
  EXPECT_EQ(piece->transform().parent(), &PartObject(h, "Head")->transform());
  Up(Screen(PartObject(h, "Head")->transform().position()));
  Seconds(2.0f);
  EXPECT_TRUE(Standing(h));
}

}  // namespace
}  // namespace VelmoFramework::testing
