// The arena registry on its own: the catalogue choice, the registry and its counts, the spawn
// rotations and the nearest-living queries, on a bare scene with no game running.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "sandbox/tests/FakeGameplayHud.hpp"

using namespace VelmoFramework;
using engine::GameObject;
using engine::Vec3;

namespace {

// A living thing whose death and team the test sets.
struct FakeLiving : engine::Component, ILiveObject {
  // Both fields are handed back unchanged by the getters below. The defaults describe a living
  // thing without a team, so a query skips an entry for its death or team only when a test asked
  // for that.
  bool died = false;
  TeamLivingType team = TeamLivingType::None;
  bool IsDied() override { return died; }
  TeamLivingType GetTeamType() override { return team; }
  void EndDrag() override {}
  void SetInitLayer(int) override {}
  // The "random" point is just the object's position, which keeps results repeatable.
  Vec3 GetRandomPosBody() override { return transform().position(); }
  void LostControll(float) override {}
  void Dead() override {}
};

// Some line of the log holds `part`.
bool Logged(const engine::log::Capture& cap, const std::string& part) {
  // The match is a plain, case-sensitive substring search over all captured texts, so a test that
  // repeats a check has to clear the capture between rounds.
  for (const std::string& t : cap.texts())
    if (t.find(part) != std::string::npos) return true;
  return false;
}

class GameplayMgrTest : public ::testing::Test {
 protected:
  // Builds a fake and appends it straight to `livingObjects`, without going through
  // AddObjectToList, so `allObjects` stays as it was. Entries stand in the order of the calls,
  // which is what the tie cases depend on.
  GameObject* Living(const std::string& name, Vec3 at, bool died = false, TeamLivingType team = TeamLivingType::None) {
    // The quaternion takes w first, so this is the identity rotation.
    GameObject* o = scene.createObject(name, at, engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto* l = o->addComponent<FakeLiving>();
    l->died = died;
    l->team = team;
    mgr->livingObjects.emplace_back(o);
    return o;
  }
  // Turns a null result into "none", so a case can expect no hit in the same way as a name. The
  // pointer returned belongs to the object's name and lasts only as long as that object.
  const char* NameOf(engine::Transform* t) { return t ? t->gameObject().name().c_str() : "none"; }

  // Members are built in the order they are declared. The capture has to come before the scene and
  // the manager, or messages logged while the manager is being created would be missed.
  engine::log::Capture cap;  // no root: the controller logs that and carries on
  engine::Scene scene;
  // This initializer uses `scene`, so it must stay below it. The scene owns the component; the
  // pointer is only borrowed.
  GameplayMgr* mgr = scene.createObject("GameplayRoot")->addComponent<GameplayMgr>();
};

}  // namespace

TEST(SpawnRotation, EachCategoryHasItsYaw) {
  using C = CategoryItemType;
  const std::vector<std::pair<C, float>> table{{C::Stabbing, 180.0f}, {C::FireArm, 0.0f},    {C::Explosive, 0.0f},
                                               {C::Power, 0.0f},      {C::Tool, 0.0f},       {C::Living, 0.0f},
                                               {C::Weather, 0.0f},    {C::Material, 90.0f},  {C::Chemical, 90.0f},
                                               {C::Vehicle, 90.0f},   {C::Mechanics, 90.0f}, {C::Clothes, -90.0f}};
  // Ties the table to the enum: a category added without a row here makes the sizes differ and
  // stops the test, so its yaw cannot go unchecked.
  ASSERT_EQ(table.size(), engine::enumValues<C>().size());
  for (const auto& [category, yaw] : table)
    EXPECT_EQ(GameplayMgr::SpawnYawOfCategory(category), yaw) << engine::enumName(category);
}

TEST_F(GameplayMgrTest, ConstructionDefaults) {
  EXPECT_EQ(mgr->offSetSphereCastCheck, -15.0f);
  EXPECT_EQ(mgr->radius, 0.12f);
  EXPECT_EQ(mgr->itemSelected, ObjectID::None);
  EXPECT_EQ(mgr->resultPointerDown, HandPointerDownResult::None);
  EXPECT_TRUE(mgr->allObjects.empty());
  // A new manager starts with the full list of human layers, in the order HumanLayers gives; the
  // ClearEverything test relies on that same list.
  EXPECT_EQ(mgr->configLayerHuman, GameplayMgr::HumanLayers());
}

TEST_F(GameplayMgrTest, ChoosingWeatherLeavesNothingToDrop) {
  // A normal choice is made first, so the next click has a stored category and item to replace.
  mgr->ClickItem(CategoryItemType::FireArm, ObjectID::Pistol);
  EXPECT_EQ(mgr->categorySelected, CategoryItemType::FireArm);
  EXPECT_EQ(mgr->itemSelected, ObjectID::Pistol);
  // The pistol passed along with Weather is dropped. The stored category becomes Living, not
  // Weather, and the item becomes None, which is what makes the later spawn refuse.
  mgr->ClickItem(CategoryItemType::Weather, ObjectID::Pistol);
  EXPECT_EQ(mgr->categorySelected, CategoryItemType::Living);
  EXPECT_EQ(mgr->itemSelected, ObjectID::None);
  GameObject* selected = scene.createObject("selected");
  // One selected object is planted so that a spawn which cleared or replaced the selection would
  // show up in the size check.
  mgr->multilObjectSelected.emplace_back(selected);
  mgr->SpawnItemAtPos(Vec3(0.0f));
  EXPECT_EQ(mgr->multilObjectSelected.size(), 1u);  // refused before the selection is touched
  EXPECT_FALSE(Logged(cap, "DropItem"));
}

// A Power or Tool choice, or an open action menu, makes a tap do nothing at all.
TEST_F(GameplayMgrTest, TapsThatDoNothing) {
  // The fake stands in for the interface the manager asks about an open action menu, and it counts
  // how often it is asked.
  VelmoFramework::testing::FakeGameplayHud hud(*mgr);
  struct Case {
    const char* name;
    CategoryItemType category;
    bool menuOpen;
  };
  for (const Case& c : {Case{"power", CategoryItemType::Power, false}, Case{"tool", CategoryItemType::Tool, false},
                        Case{"action menu open", CategoryItemType::FireArm, true}}) {
    // Each round sets category, menu state and selection afresh, so no case depends on what the
    // one before it left behind.
    mgr->ClickItem(c.category, ObjectID::Pistol);
    hud.menuOpen = c.menuOpen;
    // assign replaces the whole list, so every round starts with exactly one selected object and a
    // size of 1 afterwards means it was left alone.
    mgr->multilObjectSelected.assign(1, engine::Ref<GameObject>(scene.createObject("selected")));
    mgr->SpawnItemAtPos(Vec3(0.0f));
    EXPECT_EQ(mgr->multilObjectSelected.size(), 1u) << c.name;
  }
  EXPECT_FALSE(Logged(cap, "DropItem"));
  // Three taps lead to one question. Power and Tool are refused before the menu is looked at, and
  // only the FireArm tap gets as far as asking.
  EXPECT_EQ(hud.menuQueries, 1);  // the category refusals come first
}

TEST_F(GameplayMgrTest, AnObjectRegisteredTwiceKeepsItsFirstIdAndPlace) {
  GameObject* a = scene.createObject("a");
  GameObject* b = scene.createObject("b");
  mgr->AddObjectToList(a, ResourceKey(ObjectID::Pistol));
  mgr->AddObjectToList(b, ResourceKey(PrefabName::EffectSpawnItem));
  // The same object comes in again with another key and then with none. Neither call may add an
  // entry or overwrite the Pistol key.
  mgr->AddObjectToList(a, ResourceKey(ObjectID::Knife));
  mgr->AddObjectToList(a);
  ASSERT_EQ(mgr->allObjects.size(), 2u);
  EXPECT_EQ(mgr->allObjects[0].first.get(), a);
  EXPECT_EQ(mgr->allObjects[0].second, ResourceKey(ObjectID::Pistol));
  EXPECT_EQ(mgr->allObjects[1].first.get(), b);
  mgr->RemoveObjectToList(a);
  // With `a` gone, `b` moves from index 1 to index 0, so a removal leaves no empty slot behind.
  ASSERT_EQ(mgr->allObjects.size(), 1u);
  EXPECT_EQ(mgr->allObjects[0].first.get(), b);
}

// Human roots carry no IGeneralObject: they count by the id they were registered with;
// destroyed ones do not count.
TEST_F(GameplayMgrTest, RootsWithoutAnItemCountByTheirRegisteredId) {
  for (const char* name : {"h1", "h2", "h3"})
    mgr->AddObjectToList(scene.createObject(name), ResourceKey(ObjectID::PlasticMan));
  mgr->AddObjectToList(scene.createObject("other"), ResourceKey(ObjectID::TomatoMan));
  // This entry is keyed by a prefab name and not by an item id, so it must not add to any of the
  // counts below.
  mgr->AddObjectToList(scene.createObject("template"), ResourceKey(PrefabName::EffectSpawnItem));
  EXPECT_EQ(mgr->CountObjectInMap(ObjectID::PlasticMan), 3);
  // Index 2 is "h3", the third one registered. It is destroyed without a call to
  // RemoveObjectToList, so the count itself has to notice that the object is gone: 3 becomes 2.
  scene.destroyImmediate(mgr->allObjects[2].first.get());
  EXPECT_EQ(mgr->CountObjectInMap(ObjectID::PlasticMan), 2);
  EXPECT_EQ(mgr->CountObjectInMap(ObjectID::TomatoMan), 1);
  EXPECT_EQ(mgr->CountObjectInMap(ObjectID::Pistol), 0);
}

TEST_F(GameplayMgrTest, ClearEverythingFreesAllThirteenLayersInOrder) {
  // The free list starts with a single layer from the middle of the set. A clear that appended to
  // the list would then leave a duplicate or a wrong order, and the comparison below would fail.
  mgr->layerHumanAvailables = {mgr->configLayerHuman[5]};
  GameObject* a = scene.createObject("a");
  mgr->AddObjectToList(a, ResourceKey(ObjectID::Pistol));
  mgr->livingObjects.emplace_back(a);
  mgr->ClearEverything();
  // Destruction is put off until this flush; the check that the living entry has gone empty needs
  // it to have happened.
  scene.flushDestroyed();
  EXPECT_EQ(mgr->layerHumanAvailables, std::vector<int>(mgr->configLayerHuman.begin(), mgr->configLayerHuman.end()));
  EXPECT_TRUE(mgr->allObjects.empty());
  EXPECT_EQ(mgr->livingObjects.size(), 1u);  // the living list is left as it is
  // The entry is still in the list but its reference is now empty, so code that walks
  // `livingObjects` has to test each entry before using it.
  EXPECT_FALSE(mgr->livingObjects[0]);
}

TEST_F(GameplayMgrTest, BadSavedRecordsCreateNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    ModelObjectData data;
    const char* message;
  };
  for (const Case& c :
       {Case{"unknown id", {"NoSuchItem", "a", Vec3(0.0f), Vec3(0.0f), Vec3(1.0f)}, "names no item"},
        Case{"None", {"None", "b", Vec3(0.0f), Vec3(0.0f), Vec3(1.0f)}, "names no item"},
        Case{"infinite scale", {"Pistol", "c", Vec3(0.0f), Vec3(0.0f), Vec3(1.0f, inf, 1.0f)}, "non-finite"},
        Case{"NaN position", {"Pistol", "d", Vec3(NAN, 0.0f, 0.0f), Vec3(0.0f), Vec3(1.0f)}, "non-finite"}}) {
    // Without this, a message from an earlier case could satisfy the checks of a later one, as two
    // cases share each text.
    cap.clear();
    EXPECT_EQ(mgr->SpawnItemAtPos(c.data), nullptr) << c.name;
    EXPECT_TRUE(Logged(cap, c.message)) << c.name;
    // The warning has to name the record it refused. The quotes matter because a very short name
    // could otherwise match by chance inside some other word.
    EXPECT_TRUE(Logged(cap, "\"" + c.data.objectName + "\"")) << c.name;
  }
  // Checked after all four records, so a refused one may not leave even a half-made entry in the
  // registry.
  EXPECT_TRUE(mgr->allObjects.empty());
}

// Which entry wins each query: the nearest within the radius; equal distances go to the later
// entry; the dead, the excluded, the seeker's team mates and those behind it are skipped.
TEST_F(GameplayMgrTest, NearestLiveObjectQueries) {
  // The seeker is created directly and not through Living, so it is not in the list and the
  // queries can pass null as the excluded object.
  GameObject* seeker = scene.createObject("seeker", Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  struct Entry {
    const char* name;
    Vec3 at;
    bool died;
    TeamLivingType team;
  };
  using T = TeamLivingType;
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    float radius;
    // The sign gives the direction: 1 faces right, towards positive x, and -1 faces left.
    float facing;  // seeker's local scale x
    bool front;    // the facing form, isFront
    T team;        // the team form when not None... see `teamForm`
    // Picks the overload. It is separate from `team` because the team form is also tested with
    // None, where no entry is skipped for its team.
    bool teamForm;
    const char* expected;
  };
  // The last two cases use the same entries at radius 4. "deep" at (1, 0, 3.5) is about 3.64 away
  // and is accepted first. The facing form shrinks the radius to 3.64, so "flat" at distance 2
  // still wins. The team form shrinks it to the x and y length, 1, so "flat" is now too far and
  // "deep" stays. In the tie cases the first entry shrinks the radius to 2, and a second one at
  // exactly 2 still passes.
  const std::vector<Case> cases{
      {"nearest wins",
       {{"far", {3, 0, 0}, false, T::None}, {"near", {1, 0, 0}, false, T::None}},
       5,
       1,
       false,
       T::None,
       false,
       "near"},
      {"tie goes to the later entry",
       {{"first", {2, 0, 0}, false, T::None}, {"second", {-2, 0, 0}, false, T::None}},
       5,
       1,
       false,
       T::None,
       false,
       "second"},
      {"tie goes to the later entry (team form)",
       {{"first", {0, 2, 0}, false, T::Red}, {"second", {0, -2, 0}, false, T::Green}},
       5,
       1,
       false,
       T::None,
       true,
       "second"},
      {"exactly at the radius counts", {{"edge", {4, 0, 0}, false, T::None}}, 4, 1, false, T::None, false, "edge"},
      {"outside the radius", {{"out", {4.01f, 0, 0}, false, T::None}}, 4, 1, false, T::None, false, "none"},
      {"the dead are skipped",
       {{"alive", {3, 0, 0}, false, T::None}, {"dead", {1, 0, 0}, true, T::None}},
       5,
       1,
       false,
       T::None,
       false,
       "alive"},
      {"facing right never gets one on its left",
       {{"right", {3, 0, 0}, false, T::None}, {"left", {-1, 0, 0}, false, T::None}},
       5,
       1,
       true,
       T::None,
       false,
       "right"},
      {"facing left",
       {{"right", {1, 0, 0}, false, T::None}, {"left", {-3, 0, 0}, false, T::None}},
       5,
       -1,
       true,
       T::None,
       false,
       "left"},
      {"red seeker skips red",
       {{"green", {3, 0, 0}, false, T::Green}, {"red", {1, 0, 0}, false, T::Red}},
       5,
       1,
       false,
       T::Red,
       true,
       "green"},
      {"no team takes team mates",
       {{"green", {3, 0, 0}, false, T::Green}, {"red", {1, 0, 0}, false, T::Red}},
       5,
       1,
       false,
       T::None,
       true,
       "red"},
      // The team form tests the 3D distance but shrinks the radius by x and y only.
      {"team form tests 3D distance", {{"deep", {0, 0, 4.5f}, false, T::None}}, 4, 1, false, T::None, true, "none"},
      {"team form shrinks by x and y",
       {{"deep", {1, 0, 3.5f}, false, T::None}, {"flat", {2, 0, 0}, false, T::None}},
       4,
       1,
       false,
       T::None,
       true,
       "deep"},
      {"facing form shrinks by 3D distance",
       {{"deep", {1, 0, 3.5f}, false, T::None}, {"flat", {2, 0, 0}, false, T::None}},
       4,
       1,
       false,
       T::None,
       false,
       "flat"},
  };
  for (const Case& c : cases) {
    // Only the list is emptied. Objects from earlier cases stay in the scene, but the queries look
    // at listed entries alone.
    mgr->livingObjects.clear();
    for (const Entry& e : c.entries) Living(e.name, e.at, e.died, e.team);
    seeker->transform().setLocalScale(Vec3(c.facing, 1.0f, 1.0f));
    // The type of the fourth argument selects the overload: a team for the team form, a bool for
    // the facing form, whose last argument then asks for entries in front only.
    engine::Transform* got = c.teamForm
                                 ? mgr->FindNearestLiveObject(&seeker->transform(), c.radius, nullptr, c.team, true)
                                 : mgr->FindNearestLiveObject(&seeker->transform(), c.radius, nullptr, true, c.front);
    EXPECT_STREQ(NameOf(got), c.expected) << c.name;
  }
}

TEST_F(GameplayMgrTest, NearestLiveObjectSkipsTheExcludedAndTheDestroyed) {
  // Here the seeker is in the list at distance 0, so it would win every query if it were not
  // passed as the excluded object.
  GameObject* seeker = Living("seeker", Vec3(0.0f));
  GameObject* gone = Living("gone", Vec3(1, 0, 0));
  Living("kept", Vec3(3, 0, 0));
  Living("corpse", Vec3(2, 0, 0), true);
  // This leaves an empty reference where the nearest candidate was, at distance 1. The queries
  // must step over it, and `gone` may not be used from here on.
  scene.destroyImmediate(gone);
  // By distance the corpse at 2 comes before "kept" at 3, so "kept" can win only if the dead are
  // skipped too.
  EXPECT_STREQ(NameOf(mgr->FindNearestLiveObject(&seeker->transform(), 5, seeker, true, false)), "kept");
  EXPECT_STREQ(NameOf(mgr->FindNearestLiveObject(&seeker->transform(), 5, seeker, TeamLivingType::None, true)), "kept");
  // Not asking for the living takes the dead too.
  EXPECT_STREQ(NameOf(mgr->FindNearestLiveObject(&seeker->transform(), 5, seeker, false, false)), "corpse");
  // A null seeker has no position to measure from, and the answer is null even though the list has
  // entries.
  EXPECT_EQ(mgr->FindNearestLiveObject(nullptr, 5, nullptr, true, false), nullptr);
}
