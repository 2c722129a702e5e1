// The arena's target queries on bare scenes: the four nearest-living queries over one table of
// cases, the nearest object of an id among 2D colliders, registered objects by name, the
// camera follow and the two ways of making one object follow another.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/render/camera.hpp"
#include "framework/LayermaskConfig.hpp"
#include "humans/tests/HumanFixture.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// One 60 Hz frame. The camera and follower tests step the scene by it, while the query tests run
// no frames at all.
constexpr float kDt = 1.0f / 60.0f;

// Marks a living thing's root as a human's.
using FakeHuman = VelmoFramework::testing::SeamHumanFixture;

// A null result becomes "none", the word the tables use for finding nothing, so a miss and a hit
// are compared in the same way. The text belongs to the object, so read it before that object is
// destroyed.
const char* NameOf(const GameObject* o) { return o ? o->name().c_str() : "none"; }
const char* NameOf(const engine::Transform* t) { return t ? NameOf(&t->gameObject()) : "none"; }

// Gives each test its own scene with one GameplayMgr in it. Member order matters: the log capture
// comes first, so it is already active when the manager is added and still active when the scene
// is torn down. The scene owns the manager, so mgr is a borrowed pointer.
class TargetQueries : public ::testing::Test {
 protected:
  // Only creates and places the object. It is not entered in the manager's lists, so a test that
  // wants it found through them has to register it itself.
  GameObject* At(const std::string& name, const Vec3& at, GameObject* parent = nullptr) {
    GameObject* o = scene.createObject(name, parent);
    o->transform().setPosition(at);
    return o;
  }

  engine::log::Capture cap;  // no root: the controller logs that and carries on
  engine::Scene scene;
  GameplayMgr* mgr = scene.createObject("GameplayRoot")->addComponent<GameplayMgr>();
};

// The four nearest-living queries on the same entries: the facing form (living only, `front`),
// the team form (living only, `team`), FindNearestHuman and FindNearestHumanLive (`team`).
TEST_F(TargetQueries, NearestLivingQueriesTable) {
  using T = TeamLivingType;
  // The defaults describe a living human of no team, so a row spells out only what differs. Rows
  // are filled by position, so reordering these fields would silently change the meaning of the
  // flags.
  struct Entry {
    const char* name;
    Vec3 at;
    bool human = true;
    bool died = false;
    T team = T::None;
    bool destroyed = false;  // before the queries run
    bool seeker = false;     // the seeker itself, excluded where a query takes an exclusion
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    float radius = 5.0f;
    T team = T::None;
    bool front = false;
    // 1 faces right and -1 faces left. With `front` set, the left-facing row takes left at x -3
    // over the nearer right at x 1.
    float facing = 1.0f;  // the seeker's local scale x
    // Facing form, team form, FindNearestHuman, FindNearestHumanLive.
    std::array<const char*, 4> expected;
  };
  // Entry order is part of a case, because each accepted entry shrinks the radius for those after
  // it. In the last row flat comes first and cuts the radius to 2. Deep, 3.64 away in 3D, then
  // fails the two living-object forms, but the human forms measure it as 1 in x and y and take it.
  const std::vector<Case> cases{
      {"nearest wins",
       {{"far", {3, 0, 0}}, {"near", {0, 1, 0}}},
       5,
       T::None,
       false,
       1,
       {"near", "near", "near", "near"}},
      {"ties go to the later entry",
       {{"first", {2, 0, 0}}, {"second", {-2, 0, 0}}, {"third", {0, -2, 0}}},
       5,
       T::None,
       false,
       1,
       {"third", "third", "third", "third"}},
      {"exactly at the radius counts", {{"edge", {0, 4, 0}}}, 4, T::None, false, 1, {"edge", "edge", "edge", "edge"}},
      {"outside the radius", {{"out", {4.01f, 0, 0}}}, 4, T::None, false, 1, {"none", "none", "none", "none"}},
      {"a red seeker skips red and takes green",
       {{"green", {3, 0, 0}, true, false, T::Green}, {"red", {1, 0, 0}, true, false, T::Red}},
       5,
       T::Red,
       false,
       1,
       {"red", "green", "red", "green"}},
      {"None takes team mates",
       {{"green", {3, 0, 0}, true, false, T::Green}, {"red", {1, 0, 0}, true, false, T::Red}},
       5,
       T::None,
       false,
       1,
       {"red", "red", "red", "red"}},
      {"facing right, front only, never a nearer one behind",
       {{"ahead", {3, 0, 0}}, {"behind", {-1, 0, 0}}, {"above", {0, 0.5f, 0}}},
       5,
       T::None,
       true,
       1,
       {"ahead", "above", "above", "above"}},
      {"facing left, front only",
       {{"right", {1, 0, 0}}, {"left", {-3, 0, 0}}},
       5,
       T::None,
       true,
       -1,
       {"left", "right", "right", "right"}},
      {"the dead are skipped",
       {{"alive", {3, 0, 0}}, {"dead", {1, 0, 0}, true, true}},
       5,
       T::None,
       false,
       1,
       {"alive", "alive", "alive", "alive"}},
      {"destroyed entries are skipped",
       {{"kept", {3, 0, 0}}, {"gone", {1, 0, 0}, true, false, T::None, true}},
       5,
       T::None,
       false,
       1,
       {"kept", "kept", "kept", "kept"}},
      {"the human queries ignore a living non-human",
       {{"human", {3, 0, 0}}, {"creature", {1, 0, 0}, false}},
       5,
       T::None,
       false,
       1,
       {"creature", "creature", "human", "human"}},
      {"the seeker is excluded, except by FindNearestHuman, which takes no exclusion",
       {{"self", {0, 0, 0}, true, false, T::None, false, true}, {"other", {2, 0, 0}}},
       5,
       T::None,
       false,
       1,
       {"other", "other", "self", "other"}},
      // The living-object forms test the 3D distance, the human ones x and y only.
      {"a deep entry is out of reach in 3D only",
       {{"deep", {0, 0, 4.5f}}},
       4,
       T::None,
       false,
       1,
       {"none", "none", "deep", "deep"}},
      // deep: 3D 3.64, 2D 1; flat: 2 either way. The team form shrinks to the 2D distance.
      {"the radius shrinks by the row's distance",
       {{"deep", {1, 0, 3.5f}}, {"flat", {2, 0, 0}}},
       4,
       T::None,
       false,
       1,
       {"flat", "deep", "deep", "deep"}},
      {"the human queries also test x and y",
       {{"flat", {2, 0, 0}}, {"deep", {1, 0, 3.5f}}},
       4,
       T::None,
       false,
       1,
       {"flat", "flat", "deep", "deep"}},
  };
  // The cases share one scene and one manager, so each has to start with an empty list and remove
  // what it made.
  for (const Case& c : cases) {
    mgr->livingObjects.clear();
    // References rather than raw pointers, because a row may destroy an entry before the cleanup
    // reaches it.
    std::vector<engine::Ref<GameObject>> made;
    GameObject* seeker = nullptr;
    // Entries are listed in table order, which the tie row and both deep and flat rows rely on.
    for (const Entry& e : c.entries) {
      GameObject* o = At(e.name, e.at);
      auto* live = o->addComponent<VelmoFramework::testing::LivingFixture>();
      live->died = e.died;
      live->team = e.team;
      // This component is the only difference between a human and a creature here, since both
      // carry the living fixture.
      if (e.human) o->addComponent<FakeHuman>();
      mgr->livingObjects.emplace_back(o);
      made.emplace_back(o);
      // Destroyed only after it was listed, so the queries meet a reference to a vanished object
      // and not just a shorter list. A row must not set both `destroyed` and `seeker`, as `o` is
      // no longer usable after this.
      if (e.destroyed) scene.destroyImmediate(o);
      if (e.seeker) seeker = o;
    }
    // Without a seeker entry, a bare object at the origin asks. It is neither living nor listed,
    // so it cannot be its own answer, and the distances in the table can be read straight from the
    // positions.
    if (!seeker) made.emplace_back(seeker = At("seeker", Vec3(0.0f)));
    seeker->transform().setLocalScale(Vec3(c.facing, 1.0f, 1.0f));
    engine::Transform* from = &seeker->transform();
    // The order must match `expected` and `query`. The first two calls are overloads told apart by
    // the fourth argument: a bool selects the facing form, a TeamLivingType the team form.
    // FindNearestHuman gets no exclusion, which is why it may return the seeker itself.
    const std::array<engine::Transform*, 4> got{
        mgr->FindNearestLiveObject(from, c.radius, seeker, true, c.front),
        mgr->FindNearestLiveObject(from, c.radius, seeker, c.team, true),
        mgr->FindNearestHuman(from, c.radius),
        mgr->FindNearestHumanLive(from, c.radius, seeker, c.team),
    };
    const std::array<const char*, 4> query{"facing form", "team form", "FindNearestHuman", "FindNearestHumanLive"};
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_STREQ(NameOf(got[i]), c.expected[i]) << c.name << ", " << query[i];
    // Skips entries the row already destroyed. The seeker is in the list either way, as an entry
    // or as the bare object.
    for (const auto& o : made)
      if (o) scene.destroyImmediate(o.get());
  }
}

// The human stands at the origin, alive and listed, so an empty answer comes from the missing
// seeker and not from a lack of candidates.
TEST_F(TargetQueries, NearestLivingQueriesWithoutASeekerFindNothing) {
  GameObject* o = At("human", Vec3(0.0f));
  o->addComponent<VelmoFramework::testing::LivingFixture>();
  o->addComponent<FakeHuman>();
  mgr->livingObjects.emplace_back(o);
  EXPECT_EQ(mgr->FindNearestHuman(nullptr, 5), nullptr);
  EXPECT_EQ(mgr->FindNearestHumanLive(nullptr, 5, nullptr, TeamLivingType::None), nullptr);
}

// FindNearestHuman knows a human by its root: a TomatoMan's, not a nearer living fixture's.
TEST(TargetQueriesWithHumans, FindNearestHumanTakesATomatoMansRoot) {
  engine::log::Capture quiet;
  VelmoFramework::testing::HumanWorld world;
  auto* mgr = world.scene.createObject("GameplayRoot")->addComponent<GameplayMgr>();
  HumanController* human = world.Spawn(3.0f);
  ASSERT_NE(human, nullptr);
  GameObject* creature = world.scene.createObject("Creature");
  creature->addComponent<VelmoFramework::testing::LivingFixture>();
  // About 1.41 from the seeker at the origin, well inside the radius of 10.
  creature->transform().setPosition(Vec3(1.0f, 1.0f, 0.0f));
  mgr->livingObjects.emplace_back(creature);
  mgr->livingObjects.emplace_back(&human->gameObject());
  GameObject* seeker = world.scene.createObject("Seeker");
  EXPECT_EQ(mgr->FindNearestHuman(&seeker->transform(), 10.0f), &human->transform());
  // The counterpart to the check above: the creature is in reach and nearer, so FindNearestHuman
  // passed it over for not being a human and not for its distance.
  EXPECT_EQ(mgr->FindNearestLiveObject(&seeker->transform(), 10.0f, nullptr, true, false), &creature->transform());
}

// 2D fixtures: an item of an id with a small circle collider on its own object, on a layer.
class ObjectNearest : public ::testing::Test {
 protected:
  // Done once for the suite, before any test body, because Item looks up its layer by name and
  // needs the layers installed.
  static void SetUpTestSuite() {
    VelmoFramework::testing::RegisterSandboxTypesOnce();
    LayermaskConfig::InstallLayers();
  }
  GameObject* Item(const std::string& name, ObjectID id, Vec2 at, const char* layer = "Weapon",
                   bool colliderOnChild = false) {
    GameObject* o = scene.createObject(name);
    o->transform().setPosition(Vec3(at, 0.0f));
    o->addComponent<BaseObjectController>()->objectID = id;
    // With the collider on a child, the id stays on the parent, so the object that owns the
    // collider has no BaseObjectController to report it.
    GameObject* holder = colliderOnChild ? scene.createObject(name + "Collider", o) : o;
    // An item at distance 2 spans 1.8 to 2.2, so its collider overlaps a search circle of radius 2
    // although its centre is only on the edge.
    holder->addComponent<engine::CircleCollider2D>()->setRadius(0.2f);
    // Set after the child exists, so that a collider on the child gets the layer too.
    o->setLayerRecursive(LayermaskConfig::LayerOf(layer));
    return o;
  }

  engine::log::Capture cap;
  engine::Scene scene;
  // FindObjectNearest searches through this system. It is declared after the scene because it is
  // added to it.
  engine::PhysicsWorld2D* world = scene.addSystem<engine::PhysicsWorld2D>(scene);
  GameplayMgr* mgr = scene.createObject("GameplayRoot")->addComponent<GameplayMgr>();
};

TEST_F(ObjectNearest, NearestItemOfTheIdStrictlyWithinTheRadius) {
  struct Spot {
    const char* name;
    ObjectID id;
    Vec2 at;
    const char* layer = "Weapon";
    bool colliderOnChild = false;
  };
  struct Case {
    const char* name;
    std::vector<Spot> spots;
    float radius;
    const char* expected;
  };
  using O = ObjectID;
  // An equally near later item does not replace the first, the reverse of the living queries,
  // where the later entry wins a tie. The same strictness puts an item exactly at the radius
  // outside.
  const std::vector<Case> cases{
      {"the nearest of the id, past a nearer one of another id",
       {{"far", O::Knife, {2, 0}}, {"near", O::Knife, {0, 1}}, {"pistol", O::Pistol, {0.5f, 0}}},
       3,
       "near"},
      // Its collider reaches into the circle; its transform lies on the edge.
      {"at the radius is outside", {{"edge", O::Knife, {2, 0}}}, 2, "none"},
      {"the first of equals", {{"first", O::Knife, {1, 0}}, {"second", O::Knife, {-1, 0}}}, 3, "first"},
      {"only selectable layers",
       {{"ground", O::Knife, {0.5f, 0}, "Ground"}, {"weapon", O::Knife, {1.5f, 0}}},
       3,
       "weapon"},
      {"a collider's own object must report the id",
       {{"parented", O::Knife, {0.5f, 0}, "Weapon", true}, {"own", O::Knife, {1.5f, 0}}},
       3,
       "own"},
      {"nothing of the id", {{"pistol", O::Pistol, {0.5f, 0}}}, 3, "none"},
  };
  for (const Case& c : cases) {
    std::vector<GameObject*> made;
    for (const Spot& s : c.spots) made.push_back(Item(s.name, s.id, s.at, s.layer, s.colliderOnChild));
    // No frame runs between placing the items and asking, so the query has to see colliders as
    // they were just created.
    EXPECT_STREQ(NameOf(mgr->FindObjectNearest(ObjectID::Knife, Vec2(0.0f), c.radius)), c.expected) << c.name;
    // Otherwise the colliders of this case would be found by the next one.
    for (GameObject* o : made) scene.destroyImmediate(o);
  }
}

// This fixture's scene has no PhysicsWorld2D, unlike ObjectNearest's, and the query has to answer
// null.
TEST_F(TargetQueries, FindObjectNearestWithoutA2DWorldFindsNothing) {
  EXPECT_EQ(mgr->FindObjectNearest(ObjectID::Knife, Vec2(0.0f), 3.0f), nullptr);
}

TEST_F(TargetQueries, GetObjectInMapByNameAndChild) {
  At("Loose", Vec3(0.0f));
  GameObject* gone = At("Object_0", Vec3(0.0f));
  GameObject* object0 = At("Object_0", Vec3(0.0f));
  GameObject* head = At("Head", Vec3(0.0f), object0);
  At("Eye", Vec3(0.0f), head);
  GameObject* bare = At("Bare", Vec3(0.0f));
  GameObject* laterBare = At("Bare", Vec3(0.0f));
  At("Head", Vec3(0.0f), laterBare);
  // Registration order decides between equal names, so `gone` goes before object0 and `bare`
  // before laterBare.
  for (GameObject* o : {gone, object0, bare, laterBare}) mgr->AddObjectToList(o);
  // No frame runs before the lookups, yet the first Object_0 must already count as gone and give
  // way to the second.
  scene.destroy(gone);
  struct Case {
    const char* name;
    GameObject* expected;
  };
  const std::vector<Case> cases{
      {"Object_0", object0},    // the first that still exists
      {"Object_0/Head", head},  // its direct child
      {"Object_0/Missing", nullptr},
      {"Object_0/Eye", nullptr},  // a grandchild is no direct child
      {"Object_0/x/Head", head},  // the last name part among the direct children
      {"Bare/Head", nullptr},     // the first match decides, though a later one has the child
      {"Nobody", nullptr},
      {"Nobody/Head", nullptr},
      {"Loose", nullptr},  // exists but was never registered
      {"", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(mgr->GetObjectInMap(c.name), c.expected) << '"' << c.name << '"';
}

// Reuses the scene and manager of TargetQueries and adds a main camera, which the manager has to
// be given by hand.
class CameraFollow : public TargetQueries {
 protected:
  void SetUp() override {
    // Starts at z -10, so reaching the expected -30 shows that the follow also drives the depth.
    cam = At("MainCamera", Vec3(0.0f, 0.0f, -10.0f))->addComponent<engine::Camera>();
    mgr->mainCam = engine::Ref<engine::Camera>(cam);
  }
  Vec3 Cam() const { return cam->transform().position(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.frame(kDt);
  }
  // The follow closes in without landing exactly. After five frames 0.1^5 of the gap remains,
  // about 0.0002 of the 20 units in z, far below this tolerance.
  static void ExpectNear(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.z, want.z, 0.01f) << what;
  }
  engine::Camera* cam = nullptr;
};

TEST_F(CameraFollow, MeanOfTheTargetsThatStillExistUntilNoneDoes) {
  GameObject* left = At("Left", Vec3(0.0f, 2.0f, 0.0f));
  GameObject* right = At("Right", Vec3(10.0f, 2.0f, 0.0f));
  mgr->MakeCameraFollow({left, right});
  EXPECT_TRUE(mgr->isCamFollowingObject);
  Frames(5);
  ExpectNear(Cam(), Vec3(5.0f, 2.0f, -30.0f), "both targets");
  // Each frame covers 90 % of what is left.
  right->transform().setPosition(Vec3(20.0f, 2.0f, 0.0f));
  Frames(1);
  // The mean of x 0 and 20 is 10, so the gap from 5 is 5 and one frame brings the camera to 9.5.
  EXPECT_NEAR(Cam().x, 5.0f + 0.9f * 5.0f, 0.01f);
  scene.destroy(right);
  Frames(5);
  ExpectNear(Cam(), Vec3(0.0f, 2.0f, -30.0f), "the one left");
  EXPECT_TRUE(mgr->isCamFollowingObject);
  // Moved just before it is destroyed, so a follow that still used its last position would pull
  // the camera towards (-3, 1).
  left->transform().setPosition(Vec3(-3.0f, 1.0f, 0.0f));
  scene.destroy(left);
  Frames(2);
  EXPECT_FALSE(mgr->isCamFollowingObject);
  EXPECT_FALSE(mgr->corouCamFollow.running());
  ExpectNear(Cam(), Vec3(0.0f, 2.0f, -30.0f), "stays where it was");
}

TEST_F(CameraFollow, ANewFollowReplacesTheRunningOne) {
  GameObject* a = At("A", Vec3(-4.0f, 0.0f, 0.0f));
  GameObject* b = At("B", Vec3(6.0f, 1.0f, 0.0f));
  mgr->MakeCameraFollow({a});
  // A copy of the handle, so it still refers to the first routine once the member holds the
  // second.
  const engine::RoutineHandle first = mgr->corouCamFollow;
  Frames(2);
  mgr->MakeCameraFollow({b});
  EXPECT_FALSE(first.running());
  EXPECT_TRUE(mgr->corouCamFollow.running());
  Frames(5);
  // The mean of both targets would be (1, 0.5), so x 6 shows that the old target was dropped and
  // not merged.
  ExpectNear(Cam(), Vec3(6.0f, 1.0f, -30.0f), "the new target only");
  mgr->DisableCamFollow();
  EXPECT_FALSE(mgr->isCamFollowingObject);
  // One more frame of following would take x from 6 to 0.6, so a follow left running could not go
  // unnoticed.
  b->transform().setPosition(Vec3(0.0f));
  Frames(2);
  ExpectNear(Cam(), Vec3(6.0f, 1.0f, -30.0f), "no longer following");
  // An empty list ends the follow at once.
  mgr->MakeCameraFollow({});
  EXPECT_FALSE(mgr->isCamFollowingObject);
  EXPECT_FALSE(mgr->corouCamFollow.running());
}

TEST_F(CameraFollow, FollowTweenStopsItselfAndHidesTheFollowerOnceTheTargetIsGone) {
  GameObject* follower = At("Marker", Vec3(0.0f));
  GameObject* target = At("Target", Vec3(1.0f, 2.0f, 0.0f));
  mgr->tweenRangeAttackFollow = mgr->TweenObjectFollowTarget(follower, target);
  for (int f = 0; f < 4; ++f) {
    // Moved before the frame, and compared exactly after it: the follower is put on the target in
    // the same frame, z included, with no easing like the camera's.
    target->transform().setPosition(Vec3(1.0f + f, 2.0f - 0.5f * f, 0.25f * f));
    Frames(1);
    EXPECT_EQ(follower->transform().position(), target->transform().position()) << f;
  }
  // Having reached the target does not end the tween; it keeps running as long as there is
  // something to follow.
  EXPECT_TRUE(mgr->tweenRangeAttackFollow.isRunning());
  scene.destroy(target);
  Frames(1);
  EXPECT_FALSE(mgr->tweenRangeAttackFollow.isRunning());
  EXPECT_FALSE(follower->activeSelf());
}

TEST_F(CameraFollow, FollowRoutineMovesTheFollowerEveryFrame) {
  GameObject* follower = At("Follower", Vec3(0.0f));
  GameObject* target = At("Target", Vec3(1.0f, 2.0f, 0.0f));
  // The static function only makes the routine; the manager runs it, and the handle lets the test
  // see it end.
  const engine::RoutineHandle routine = mgr->startRoutine(GameplayMgr::ieMakeObjectFollowTarget(follower, target));
  for (int f = 0; f < 4; ++f) {
    target->transform().setPosition(Vec3(-1.0f * f, 0.5f * f, 0.0f));
    Frames(1);
    EXPECT_EQ(follower->transform().position(), target->transform().position()) << f;
  }
  // Taken before the target goes, at (-3, 1.5, 0) after the fourth pass. The routine must then end
  // and leave the follower there.
  const Vec3 last = follower->transform().position();
  scene.destroy(target);
  Frames(2);
  EXPECT_EQ(follower->transform().position(), last);
  EXPECT_FALSE(routine.running());
}

}  // namespace
