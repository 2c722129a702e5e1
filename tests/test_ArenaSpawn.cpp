// Dropping items into Map1 the way a tap does, with the sandbox's fixture items as the item
// table: refusals, rotations, per-type limits, human layers, and respawning saved records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/SimplePool.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "sandbox/tests/FakeGameplayHud.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "tests/arena_fixture.hpp"
#include "tests/game_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;
using engine::GameObject;
using engine::Vec3;

namespace {

// Counts captured log lines that contain `part`, not occurrences: a line holding it twice still
// adds 1, because the comparison yields a bool. Callers clear the capture first when they want the
// lines of a single drop.
int CountLines(const engine::log::Capture& cap, const std::string& part) {
  int n = 0;
  for (const std::string& t : cap.texts()) n += t.find(part) != std::string::npos;
  return n;
}

// Two rotations are the same up to sign.
bool SameRotation(const engine::Quat& a, const engine::Quat& b) {
  // For unit quaternions this dot product is the cosine of half the angle between the two
  // rotations, and the absolute value folds q and -q together. A threshold of 0.9999 lets through
  // a difference of about 1.6 degrees, enough for float error but far below the 90 degree steps
  // between the yaws tested here.
  return std::abs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z) > 0.9999f;
}

// Adds spots and checks for Map1 to the arena fixture. Tests that drop several items have to
// choose separate spots, since an item lying at the tap point refuses the next drop.
class ArenaSpawn : public ArenaFixture {
 protected:
  // An open point of the arena, `i` steps along x from the left.
  Vec3 Open(int i, float aboveFloor = 3.0f) const {
    // Twenty spots 1.5 apart make a row, then the next row starts 1.5 higher. For i = 25 the
    // column is 5 and the row 1, so x is the left bound + 2 + 7.5 and y is the floor + 3 + 1.5.
    // Expects i >= 0.
    return Vec3(mgr->minBoundMap.x + 2.0f + 1.5f * float(i % 20), floorY + aboveFloor + 1.5f * float(i / 20), 0.0f);
  }
  // Half a unit into the side wall along x from the middle of the arena.
  Vec3 InsideWall(float side) {
    // `side` must be -1 or 1: it is both the ray's direction and the sign of the half unit added
    // past the hit. The wall is found by a ray on the ground mask, so items already dropped do not
    // stop it. With a hit at x = 20 and side 1 the result is x = 20.5.
    engine::RaycastHit hit;
    const Vec3 from(0.0f, floorY + 3.0f, 0.0f);
    EXPECT_TRUE(run->scene().system<engine::PhysicsWorld>()->raycast(from, Vec3(side, 0.0f, 0.0f), &hit, 200.0f,
                                                                     LayermaskConfig::maskGround));
    return Vec3(hit.point.x + 0.5f * side, from.y, 0.0f);
  }
  // Looks the text up as a key, so it must match the popup's wording exactly.
  bool Toasted(const std::string& text) const { return run->root().popupMgr->dictPopupTexts.contains(text); }
  std::vector<int> AllLayers() const {
    return std::vector<int>(mgr->configLayerHuman.begin(), mgr->configLayerHuman.end());
  }
};

}  // namespace

// Every droppable category's fixture lands at the tap with its category's yaw and its row's
// z; a living one faces -90.
TEST_F(ArenaSpawn, EachCategoryLandsAtTheTapWithItsRotation) {
  struct Case {
    ObjectID id;
    float yaw;
  };
  const std::vector<Case> cases{
      {ObjectID::Knife, 180.0f},        {ObjectID::Pistol, 0.0f},       {ObjectID::Grenade, 0.0f},
      {ObjectID::Wood, 90.0f},          {ObjectID::SyringeAcid, 90.0f}, {ObjectID::Motobike, 90.0f},
      {ObjectID::MilitaryVest, -90.0f}, {ObjectID::SpringTable, 90.0f}, {ObjectID::TomatoMan, -90.0f}};
  int i = 0;
  for (const Case& c : cases) {
    const std::string name(engine::enumName(c.id));
    // Steps of two spots keep the drops 3 units apart, so an item dropped earlier does not refuse
    // the next. The nine cases use spots 0 to 16 and stay in the first row.
    const Vec3 at = Open(2 * i++);
    cap.clear();
    GameObject* obj = Drop(c.id, at);
    ASSERT_NE(obj, nullptr) << name;
    // The z angle comes from the item's row and the yaw from the case table, so a changed row
    // moves the expectation along with it.
    const float z = run->root().gameDataMgr->GetDataWeapon(c.id).rotationSpawnZ;
    EXPECT_EQ(obj->transform().position(), at) << name;
    EXPECT_TRUE(SameRotation(obj->transform().rotation(), engine::euler(0.0f, c.yaw, z))) << name;
    if (c.id != ObjectID::TomatoMan) {
      EXPECT_EQ(mgr->GetItemSelectedRotation(c.id), engine::Vec2(0.0f, c.yaw)) << name;
    }
    EXPECT_EQ(CountLines(cap, "analytics: DropItem"), 1) << name;
    // The closing quote is part of the search, so an id that merely begins with this name does not
    // count.
    EXPECT_EQ(CountLines(cap, "\"ItemId\":\"" + name + "\""), 1) << name;
  }
}

// The limit counts drops made since play was entered, not objects still present. Each attempt uses
// a fresh spot, so a refusal comes from the limit and not from something lying there.
TEST_F(ArenaSpawn, TheTwelfthDropOfOneItemIsRefusedUntilPlayIsEnteredAgain) {
  std::vector<GameObject*> pistols;
  for (int i = 0; i < 11; ++i) {
    GameObject* p = Drop(ObjectID::Pistol, Open(i));
    ASSERT_NE(p, nullptr) << i;
    pistols.push_back(p);
  }
  EXPECT_EQ(Drop(ObjectID::Pistol, Open(12)), nullptr);
  EXPECT_TRUE(Toasted("You reach the limit of Pistol"));
  // Deleting the eleven does not give the drops back.
  for (GameObject* p : pistols) {
    // Unregister first, while the pointer is still valid, then destroy. The frame run afterwards
    // lets the destruction finish before the next drop is tried.
    mgr->RemoveObjectToList(p);
    run->scene().destroy(p);
  }
  run->Frames(1);
  EXPECT_EQ(Drop(ObjectID::Pistol, Open(13)), nullptr);
  // Another id has its own count.
  EXPECT_NE(Drop(ObjectID::Knife, Open(14)), nullptr);

  // Resetting empties the per-type counts, so after entering again the first pistol is accepted,
  // and spot 0 is free once more.
  mgr->ResetGame();
  mgr->EnterGame(static_cast<int>(MapName::Map1));
  EXPECT_NE(Drop(ObjectID::Pistol, Open(0)), nullptr);
}

TEST_F(ArenaSpawn, MaterialsHaveNoLimit) {
  // Thirty is well past the eleven drops a pistol gets. Spots 0 to 19 fill the first row and 20 to
  // 29 the one above it.
  for (int i = 0; i < 30; ++i) ASSERT_NE(Drop(ObjectID::Wood, Open(i)), nullptr) << i;
  EXPECT_EQ(mgr->CountObjectInMap(ObjectID::Wood), 30);
  EXPECT_EQ(mgr->CountObjectInMapOfCategory(CategoryItemType::Material), 30);
}

// Humans are limited by free layers instead of the eleven-drop limit: each takes the front entry
// of the pool, so the twelfth and thirteenth still spawn and the fourteenth finds the pool empty.
TEST_F(ArenaSpawn, ThirteenHumansTakeTheThirteenLayersInOrder) {
  const std::vector<int> layers = AllLayers();
  for (int i = 0; i < 13; ++i) {
    GameObject* h = Drop(ObjectID::TomatoMan, Open(i));
    ASSERT_NE(h, nullptr) << i;
    EXPECT_EQ(h->layer(), layers[size_t(i)]) << i;
  }
  EXPECT_TRUE(mgr->layerHumanAvailables.empty());
  EXPECT_EQ(mgr->CountObjectInMap(ObjectID::TomatoMan), 13);

  // Drops the log lines and tutorial calls of the thirteen accepted humans, so the counts below
  // belong to the refused one alone.
  cap.clear();
  hud->tutorials.clear();
  EXPECT_EQ(Drop(ObjectID::TomatoMan, Open(15)), nullptr);
  EXPECT_TRUE(Toasted("Limit Human"));
  EXPECT_EQ(mgr->livingObjects.size(), 13u);
  // Refused after the event and with the tutorial step still shown.
  EXPECT_EQ(CountLines(cap, "analytics: DropItem"), 1);
  ASSERT_EQ(hud->tutorials.size(), 1u);
  EXPECT_EQ(hud->tutorials[0], std::make_pair(TutorialType::ShowMenuAction, false));

  // The HUD's clear frees every layer but keeps the living list.
  mgr->ClearEverything();
  EXPECT_EQ(mgr->layerHumanAvailables, layers);
  EXPECT_EQ(mgr->livingObjects.size(), 13u);
}

// A living non-human reads the front of the layer pool without removing it. The first human takes
// entry 0, the bug is given entry 1, and the next human is given entry 1 as well and removes it.
TEST_F(ArenaSpawn, ALivingThingThatIsNoHumanSharesTheNextLayer) {
  const std::vector<int> layers = AllLayers();
  GameObject* human = Drop(ObjectID::TomatoMan, Open(0));
  GameObject* bug = Drop(ObjectID::AlienBug, Open(2));
  GameObject* next = Drop(ObjectID::TomatoMan, Open(4));
  ASSERT_TRUE(human && bug && next);
  EXPECT_EQ(human->layer(), layers[0]);
  EXPECT_EQ(bug->layer(), layers[1]);
  EXPECT_EQ(next->layer(), layers[1]);
  EXPECT_EQ(mgr->livingObjects.size(), 3u);
  // Taken after all three drops, so it starts at the third layer. Returning the bug's layer here
  // would offer a layer the second human still holds.
  const std::vector<int> pool = mgr->layerHumanAvailables;
  mgr->RemoveObjectToList(bug);  // gives nothing back
  EXPECT_EQ(mgr->layerHumanAvailables, pool);
}

// A teamed human carries a team layer; unregistering it gives back its own layer, once.
TEST_F(ArenaSpawn, AHumanOnATeamGivesBackItsOwnLayerOnce) {
  const std::vector<int> layers = AllLayers();
  GameObject* a = Drop(ObjectID::TomatoMan, Open(0));
  GameObject* b = Drop(ObjectID::TomatoMan, Open(2));
  ASSERT_TRUE(a && b);
  // The team layer replaces the one the human was given, so the layer to hand back cannot be read
  // from the object at removal time.
  a->setLayer(LayermaskConfig::LayerOf("TeamRed"));
  mgr->RemoveObjectToList(a);
  mgr->RemoveObjectToList(a);
  // The two humans took entries 0 and 1. Removing the first appends its layer at the end, and the
  // second removal must not append it again, or two later humans would share it.
  std::vector<int> expected(layers.begin() + 2, layers.end());
  expected.push_back(layers[0]);
  EXPECT_EQ(mgr->layerHumanAvailables, expected);
  // The next human takes entry 0 of the pool as it now is.
  GameObject* c = Drop(ObjectID::TomatoMan, Open(4));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->layer(), layers[2]);
  // Three were dropped, but the first is unregistered, leaving two in the map.
  EXPECT_EQ(mgr->CountObjectInMap(ObjectID::TomatoMan), 2);
}

// The spot check: the ground (out of water) and lying items refuse a tap; the selection is
// cleared either way.
TEST_F(ArenaSpawn, TheSpotCheckRefusesGroundAndItems) {
  GameObject* block = run->scene().createObject("block", Open(10, 4.0f), engine::Quat(1, 0, 0, 0));
  block->setLayer(LayermaskConfig::LayerOf("Ground"));
  // Three units deep in z, centred on the play plane, so the block reaches 1.5 to either side of a
  // tap at z = 0.
  block->addComponent<engine::BoxCollider>()->setSize(Vec3(1.0f, 1.0f, 3.0f));
  GameObject* lying = Drop(ObjectID::Pistol, Open(4));
  ASSERT_NE(lying, nullptr);
  struct Case {
    const char* name;
    Vec3 at;
    bool spawns;
  };
  const std::vector<Case> cases{
      {"inside the floor", Vec3(0.0f, floorY - 0.5f, 0.0f), false},
      {"inside the left wall", InsideWall(-1.0f), false},
      {"inside the right wall", InsideWall(1.0f), false},
      {"inside a ground block", block->transform().position(), false},
      {"on a lying item", Open(4), false},
      {"just above the floor", Vec3(0.0f, floorY + 0.3f, 0.0f), true},
  };
  for (const Case& c : cases) {
    // Seeds a selection before every attempt; with an empty list the check that it gets cleared
    // would pass without proving anything.
    mgr->multilObjectSelected.assign(1, engine::Ref<GameObject>(lying));
    EXPECT_EQ(Drop(ObjectID::Knife, c.at) != nullptr, c.spawns) << c.name;
    EXPECT_TRUE(mgr->multilObjectSelected.empty()) << c.name;
  }
}

TEST_F(ArenaSpawn, AGroundBlockInWaterTakesADrop) {
  // Dropping at the object's own centre would be refused for a plain ground block, as in the spot
  // check test; being in water is what lets this one through.
  GameObject* pool = run->scene().instantiate(*engine::TemplateLibrary::of(run->scene()).load(fixture::kGroundInWater),
                                              Open(8, 4.0f), engine::Quat(1, 0, 0, 0));
  ASSERT_NE(pool, nullptr);
  EXPECT_NE(Drop(ObjectID::Knife, pool->transform().position()), nullptr);
}

TEST_F(ArenaSpawn, ChoosingWeatherDropsNothing) {
  // Selects and taps directly, then checks both the registry and the log, so neither an object nor
  // a drop event may result.
  mgr->ClickItem(CategoryItemType::Weather, ObjectID::Snow);
  mgr->SpawnItemAtPos(Open(0));
  EXPECT_TRUE(mgr->allObjects.empty());
  EXPECT_FALSE(cap.contains("analytics: DropItem"));
}

// Records are refused for an unknown id, a scale that is not finite, or a living item with no
// layer left, and none of these may leave anything registered. Accepted ones keep their saved
// name, scale and rotation.
TEST_F(ArenaSpawn, SavedRecords) {
  const float inf = std::numeric_limits<float>::infinity();
  const Vec3 at = Open(0);
  EXPECT_EQ(mgr->SpawnItemAtPos(ModelObjectData{"NotAnItem", "x", at, Vec3(0.0f), Vec3(1.0f)}), nullptr);
  EXPECT_EQ(mgr->SpawnItemAtPos(ModelObjectData{"Pistol", "p", at, Vec3(0.0f), Vec3(1.0f, 1.0f, inf)}), nullptr);
  // Kept so the pool can be refilled after the empty-pool case; the human restored later needs its
  // first entry.
  const std::vector<int> full = mgr->layerHumanAvailables;
  mgr->layerHumanAvailables.clear();
  EXPECT_EQ(mgr->SpawnItemAtPos(ModelObjectData{"TomatoMan", "h", at, Vec3(0.0f), Vec3(1.0f)}), nullptr);
  EXPECT_TRUE(mgr->allObjects.empty());
  EXPECT_TRUE(mgr->livingObjects.empty());
  mgr->layerHumanAvailables = full;

  GameObject* pistol =
      mgr->SpawnItemAtPos(ModelObjectData{"Pistol", "Pistol (3)", Vec3(at.x, at.y, 5.0f), Vec3(0, 0, 30), Vec3(2.0f)});
  ASSERT_NE(pistol, nullptr);
  EXPECT_EQ(pistol->name(), "Pistol (3)");
  // The saved z of 5 is dropped: objects return to the play plane at z = 0, with x and y as saved.
  EXPECT_EQ(pistol->transform().position(), Vec3(at.x, at.y, 0.0f));
  EXPECT_EQ(pistol->transform().localScale(), Vec3(2.0f));
  EXPECT_TRUE(SameRotation(pistol->transform().localRotation(), engine::euler(0.0f, 0.0f, 30.0f)));
  EXPECT_TRUE(mgr->ObjectByTypes.empty());  // saved records count toward no limit
  GameObject* human = mgr->SpawnItemAtPos(ModelObjectData{"TomatoMan", "Human", Open(3), Vec3(0.0f), Vec3(1.0f)});
  ASSERT_NE(human, nullptr);
  EXPECT_EQ(human->layer(), full[0]);
  // A restored human uses up a layer just as a dropped one does, so 13 becomes 12.
  EXPECT_EQ(mgr->layerHumanAvailables.size(), 12u);
  EXPECT_EQ(mgr->allObjects.size(), 2u);
}

TEST_F(ArenaSpawn, EachSpawnShowsTheEffectWhichReturnsToItsPool) {
  GameObject* effect = run->root().prefabMgr->GetPrefab(PrefabName::EffectSpawnItem);
  ASSERT_NE(effect, nullptr);
  const Vec3 at = Open(3);
  ASSERT_NE(Drop(ObjectID::Pistol, at), nullptr);
  GameObject* puff = SimplePool::GetLastActiveobj(effect);
  ASSERT_NE(puff, nullptr);
  EXPECT_TRUE(puff->activeSelf());
  EXPECT_EQ(puff->transform().position(), at);
  // Eighty frames outlast the effect, after which it is switched off and can be handed out again.
  run->Frames(5 * 16);
  EXPECT_FALSE(puff->activeSelf());
  // A refused living drop still shows it.
  mgr->layerHumanAvailables.clear();
  // With no layer left the human is refused, yet the effect has already been shown. Getting the
  // same object back proves that it was reused from the pool.
  EXPECT_EQ(Drop(ObjectID::TomatoMan, Open(6)), nullptr);
  EXPECT_EQ(SimplePool::GetLastActiveobj(effect), puff);
  EXPECT_TRUE(puff->activeSelf());
}
