// Humans in teams and on auto-attack in the running game (Map1 through the registry, the
// game's own TomatoMan among the fixture items, the drag joint driven by injected touches):
// a team outlives a drag, deletions and undos of teamed humans give back only the humans'
// own layers; and humans on auto-attack walk up to their enemies, stop and strike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/rigid_body.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/UltilsFuntion.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "humans/tests/HeldItemFixtures.hpp"
#include "tests/arena_fixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

class HumanFight : public HumanArena {
 public:
  void SetUp() override {
    RegisterHeldItemFixtures();
    HumanArena::SetUp();
  }
  // A TomatoMan dropped to stand on the floor at x, facing +x as the registry places it.
  HumanController* StandingHuman(float x) { return DropHuman(Vec3(x, floorY + 1.6f, 0.0f)); }
  static BaseBodyPartController* Head(HumanController* h) { return h->Part({BodyType::Head, true}); }
  static float RootDistance(HumanController* a, HumanController* b) {
    return engine::distance(a->transform().position(), b->transform().position());
  }
  // Every part's object not on `layer`, by name.
  static std::vector<std::string> PartsOffLayer(HumanController* h, int layer) {
    std::vector<std::string> off;
    for (const auto& part : h->baseBodyParts)
      if (part->gameObject().layer() != layer) off.push_back(part->gameObject().name());
    return off;
  }
  void Select(const std::vector<GameObject*>& objects) {
    mgr->ClearMultilSelected();
    for (GameObject* o : objects) mgr->multilObjectSelected.emplace_back(o);
  }
  int HandedTo(const GameObject* obj) const {
    for (const auto& [ref, layer] : mgr->layersHandedOut)
      if (ref.get() == obj) return layer;
    return -1;
  }
  // No layer of the pool is a team layer or free twice, and none is free while its holder
  // still exists.
  void ExpectPoolSound(const std::string& when) const {
    const auto& pool = mgr->layerHumanAvailables;
    for (int team : LayermaskConfig::layerTeamHuman)
      EXPECT_EQ(std::count(pool.begin(), pool.end(), team), 0) << when << ": a team layer is free";
    for (int layer : pool) EXPECT_EQ(std::count(pool.begin(), pool.end(), layer), 1) << when << ": " << layer;
    for (const auto& [ref, layer] : mgr->layersHandedOut)
      if (ref) {
        EXPECT_EQ(std::count(pool.begin(), pool.end(), layer), 0) << when << ": layer " << layer << " free and held";
      }
  }
};

// The finger presses the Red human's chest, lifts it and lets go: it comes down still on
// "TeamRed" with its flag up, and so does the part it was held by.
TEST_F(HumanFight, ARedHumanDraggedAndReleasedIsStillOnTeamRed) {
  HumanController* h = StandingHuman(0.0f);
  ASSERT_NE(h, nullptr);
  Seconds(2.5f);
  Head(h)->SetHumanTeam(TeamLivingType::Red);
  const int red = LayermaskConfig::LayerOf(LayermaskConfig::Layer_TeamRed);
  ASSERT_EQ(PartsOffLayer(h, red), std::vector<std::string>{});
  const Vec3 chest = PartObject(h, "UpperBody")->transform().position();
  Down(Screen(chest));
  for (int i = 1; i <= 8; ++i) Move(Screen(chest + Vec3(0.0f, 1.5f * float(i) / 8.0f, 0.0f)));
  ASSERT_TRUE(Joint().connectedBody());
  ASSERT_EQ(Joint().connectedBody()->gameObject().parent(), &h->gameObject());
  Up(Screen(chest + Vec3(0.0f, 1.5f, 0.0f)));
  ASSERT_TRUE(JointFree());
  EXPECT_EQ(PartsOffLayer(h, red), std::vector<std::string>{});
  EXPECT_EQ(h->gameObject().layer(), red);
  EXPECT_TRUE(h->teamFlag->activeSelf());
  EXPECT_EQ(h->GetTeamType(), TeamLivingType::Red);
}

// A Red human turned round by the action menu's flip: once it faces the other side its flag
// still stands upright above its head, facing the camera.
TEST_F(HumanFight, ARedHumansFlagFacesTheCameraAfterAFlip) {
  HumanController* h = StandingHuman(0.0f);
  ASSERT_NE(h, nullptr);
  Seconds(2.5f);
  Head(h)->SetHumanTeam(TeamLivingType::Red);
  ASSERT_TRUE(h->isRightSide);
  Head(h)->Flip();
  Seconds(2.5f);
  EXPECT_FALSE(h->isRightSide);
  EXPECT_NEAR(UltilsFuntion::WrapAngle(h->transform().localEulerAngles().y), 90.0f, 5.0f);
  const engine::Quat r = h->teamFlag->transform().rotation();
  EXPECT_NEAR(std::fabs((r * Vec3(0, 0, 1)).z), 1.0f, 0.01f);
  EXPECT_NEAR((r * Vec3(0, 1, 0)).y, 1.0f, 0.01f);
  EXPECT_GT(h->teamFlag->transform().position().y, PartObject(h, "Head")->transform().position().y + 0.2f);
}

// Team changes, deletions and undos of teamed humans: each deleted or undone human gives back
// the layer the registry handed it, never its team's; the pool never holds a team layer or a
// layer twice; at the end all 13 are free.
TEST_F(HumanFight, TeamChangesDeletionsAndUndosGiveBackOnlyTheHumansOwnLayers) {
  std::vector<engine::Ref<GameObject>> humans;
  std::vector<int> own;
  for (int i = 0; i < 4; ++i) {
    HumanController* h = StandingHuman(-6.0f + 3.0f * float(i));
    ASSERT_NE(h, nullptr);
    humans.emplace_back(&h->gameObject());
    own.push_back(HandedTo(&h->gameObject()));
    ASSERT_GE(own.back(), 0);
  }
  run->Frames(5);
  const std::vector<std::string> steps{"team 0 Red",   "team 1 Green", "team 2 Yellow", "team 3 Red",
                                       "delete 0",     "team 1 None",  "team 1 Red",    "delete 1",
                                       "team 2 Green", "undo",         "undo"};
  for (const std::string& step : steps) {
    SCOPED_TRACE(step);
    const size_t i = step == "undo" ? 0 : size_t(step[step.find(' ') + 1] - '0');
    GameObject* target = step == "undo" ? nullptr : humans[i].get();
    std::vector<int> before = mgr->layerHumanAvailables;
    if (step.starts_with("team")) {
      ASSERT_NE(target, nullptr);
      const auto team = UltilsFuntion::TryParseEnum<TeamLivingType>(step.substr(step.rfind(' ') + 1));
      ASSERT_TRUE(team);
      Head(target->getComponent<HumanController>())->SetHumanTeam(*team);
      EXPECT_EQ(mgr->layerHumanAvailables, before) << "a team change freed or took a layer";
    } else if (step.starts_with("delete")) {
      ASSERT_NE(target, nullptr);
      Select({PartObject(target->getComponent<HumanController>(), "Head")});
      mgr->DestroyObjectSelected();
      before.push_back(own[i]);
      EXPECT_EQ(mgr->layerHumanAvailables, before) << "the deleted human gave back another layer";
    } else {
      GameObject* newest = nullptr;
      for (auto it = mgr->allObjects.rbegin(); it != mgr->allObjects.rend() && !newest; ++it) newest = it->first.get();
      const auto at = std::find_if(humans.begin(), humans.end(), [&](const auto& r) { return r.get() == newest; });
      ASSERT_NE(at, humans.end());
      mgr->Undo();
      before.push_back(own[size_t(at - humans.begin())]);
      EXPECT_EQ(mgr->layerHumanAvailables, before) << "the undone human gave back another layer";
    }
    ExpectPoolSound(step);
    run->Frames(1);
  }
  EXPECT_TRUE(mgr->allObjects.empty());
  auto pool = mgr->layerHumanAvailables;
  std::sort(pool.begin(), pool.end());
  auto all = GameplayMgr::HumanLayers();
  std::vector<int> want(all.begin(), all.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(pool, want);
}

// Two unarmed humans 5 apart, both put on auto-attack through the action menu's operation:
// they walk up, stop within 2 of each other, face each other and punch.
TEST_F(HumanFight, TwoUnarmedHumansFiveApartWalkUpStopWithinTwoFaceEachOtherAndPunch) {
  HumanController* left = StandingHuman(-4.0f);
  HumanController* right = StandingHuman(1.0f);
  ASSERT_TRUE(left && right);
  Seconds(2.5f);
  ASSERT_NEAR(RootDistance(left, right), 5.0f, 0.3f);
  const float leftFrom = left->transform().position().x, rightFrom = right->transform().position().x;
  Head(left)->AutoAttack(true);
  Head(right)->AutoAttack(true);
  Seconds(8.0f);
  EXPECT_LT(RootDistance(left, right), 2.0f);
  EXPECT_GT(left->transform().position().x, leftFrom + 0.5f) << "the left one did not walk up";
  EXPECT_LT(right->transform().position().x, rightFrom - 0.5f) << "the right one did not walk up";
  EXPECT_TRUE(left->isRightSide);
  EXPECT_FALSE(right->isRightSide);
  EXPECT_FALSE(left->canMove);
  EXPECT_FALSE(right->canMove);
  EXPECT_TRUE(left->tweenAttack) << "the left one does not punch";
  EXPECT_TRUE(right->tweenAttack) << "the right one does not punch";
}

// A human holding the fixture firearm, 9 from an enemy that stands still: it walks until the
// enemy comes within its attack radius and stops there, well short of a punch's reach.
TEST_F(HumanFight, AHumanHoldingAFirearmStopsWithinSevenOfItsTarget) {
  HumanController* gunner = StandingHuman(-6.0f);
  HumanController* enemy = StandingHuman(3.0f);
  ASSERT_TRUE(gunner && enemy);
  Seconds(2.5f);
  GameObject* gun = engine::TemplateLibrary::of(run->scene())
                        .instantiate(held::kGun, Vec3(-8.0f, floorY + 1.0f, 0.0f), engine::identityQuat());
  ASSERT_NE(gun, nullptr);
  mgr->AddObjectToList(gun);
  gunner->HoldWeapon(gun);
  ASSERT_TRUE(gunner->isHoldWeapon);
  const float from = RootDistance(gunner, enemy);
  ASSERT_GT(from, 8.0f);
  Head(gunner)->AutoAttack(true);
  Seconds(10.0f);
  const float d = RootDistance(gunner, enemy);
  EXPECT_LT(d, 7.0f);
  EXPECT_GT(d, 3.0f);
  EXPECT_FALSE(gunner->canMove);
}

}  // namespace
}  // namespace VelmoFramework::testing
