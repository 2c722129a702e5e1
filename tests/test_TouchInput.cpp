// The one-finger touch loop on Map1, driven by injected touches and the scene's clock, with
// the sandbox's fixture items: taps that drop the chosen item, double taps, pressing and
// dragging an object on the drag joint, and every way the joint lets go.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/UltilsFuntion.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/tests/FakeGameplayHud.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "tests/arena_fixture.hpp"
#include "tests/game_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

using P = HandPointerDownResult;

using TouchInput = TouchArena;

TEST_F(TouchInput, EachRunLogsItsStartAndEachArenaPressItsWarning) {
  mgr->StartCheckInputAction();
  run->Frames(1);
  EXPECT_EQ(Lines(engine::log::Level::Warn, "Input Action Android"), 1);
  Tap(Screen(Open(2)));
  Tap(Screen(Open(5)));
  EXPECT_EQ(Lines(engine::log::Level::Warn, "InputAction: UltilsFuntion.isClickOverUI()= false"), 2);
}

// A tap drops the chosen item only while short and still, on game time.
TEST_F(TouchInput, AShortStillTapInEmptyArenaDropsTheChosenItem) {
  struct Case {
    const char* name;
    float timeScale;
    int framesHeld;
    float wander;  // how far the finger strays and comes back, in arena units
    bool drops;
  };
  // Frames are 1/16 s: 7 frames are 0.4375 s, 8 are 0.5 s; at 0.2 a frame is 0.0125 s.
  const std::vector<Case> cases{
      {"short and still", 1.0f, 7, 0.0f, true},
      {"too long", 1.0f, 8, 0.0f, false},
      {"moved away and back", 1.0f, 3, 0.5f, false},
      {"wobbled within the still limit", 1.0f, 3, 0.02f, true},
      {"slow motion, 2.1 s of real time", 0.2f, 34, 0.0f, true},
      {"slow motion, 2.4 s of real time", 0.2f, 38, 0.0f, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    UltilsFuntion::ChangeTimeScale(run->scene(), c.timeScale);
    Choose(ObjectID::Knife);
    const Vec2 at = Screen(Open(i++));
    const Vec3 expected = ArenaPoint(at);
    const size_t before = Placed();
    Down(at);
    run->Frames(c.framesHeld - 1 - (c.wander > 0.0f ? 1 : 0));
    if (c.wander > 0.0f) {
      // Screen pixels per unit of the arena point the loop measures with.
      const float perUnit = 10.0f / engine::distance(ArenaPoint(at + Vec2(10.0f, 0.0f)), expected);
      Move(at + Vec2(c.wander * perUnit, 0.0f));
    }
    Up(at);
    ASSERT_EQ(Placed() > before, c.drops) << c.name;
    if (c.drops) {
      const Vec3 landed = mgr->allObjects.back().first->transform().position();
      EXPECT_NEAR(landed.x, expected.x, 0.1f) << c.name;
      EXPECT_NEAR(landed.y, expected.y, 0.3f) << c.name;  // it starts falling at once
    }
    run->Frames(12);  // the next press comes long after
  }
}

TEST_F(TouchInput, TwoEmptyPressesWithinTheDoubleTapWindowShowTheItemMenu) {
  GameObject* wood = Place(ObjectID::Wood, Open(8));
  ASSERT_NE(wood, nullptr);
  Choose(ObjectID::Knife);
  const size_t before = Placed();
  Tap(Screen(Open(1)), 2);
  EXPECT_EQ(hud->itemMenuShown, 0);
  mgr->multilObjectSelected.assign(1, engine::Ref<GameObject>(wood));  // the drop cleared it
  Tap(Screen(Open(4)), 2);                                             // 0.1875 s after the first press
  EXPECT_TRUE(mgr->multilObjectSelected.empty());
  EXPECT_EQ(hud->controlPanelsHidden, 1);
  EXPECT_EQ(hud->menuAndItemMenuHidden, 1);
  EXPECT_EQ(hud->itemMenuShown, 1);
  EXPECT_EQ(hud->menuHidden, 0);    // the built-in ShowNewMenuAction is -1
  EXPECT_EQ(Placed(), before + 2);  // both taps were short and still

  // Presses more than 0.4 s apart are two single taps.
  run->Frames(12);
  Tap(Screen(Open(6)), 1);
  run->Frames(7);
  Tap(Screen(Open(9)), 1);
  EXPECT_EQ(hud->itemMenuShown, 1);
}

// The double-tap clock is shared: an object press, then an empty press, is a double tap in space.
TEST_F(TouchInput, AnObjectPressThenAnEmptyPressIsADoubleTapInSpace) {
  GameObject* wood = Place(ObjectID::Wood, Open(3));
  ASSERT_NE(wood, nullptr);
  Tap(Screen(wood->transform().position()), 1);
  Tap(Screen(Open(7)), 1);
  EXPECT_EQ(hud->itemMenuShown, 1);
  EXPECT_FALSE(mgr->objectSelected);
}

TEST_F(TouchInput, APressOnAnObjectHoldsItOnTheDragJointAndASecondSelectsIt) {
  GameObject* wood = Place(ObjectID::Wood, Open(3));
  GameObject* knife = Place(ObjectID::Knife, Open(7));
  ASSERT_TRUE(wood && knife);
  engine::RigidBody* body = wood->getComponent<engine::RigidBody>();
  const Vec2 at = Screen(wood->transform().position());
  const Vec3 pressPoint = ArenaPoint(at);
  Down(at);
  EXPECT_TRUE(JointHolds(wood));
  EXPECT_EQ(JointBody().mass(), body->mass());
  EXPECT_NEAR(engine::distance(Joint().transform().position(), pressPoint), 0.0f, 1e-3f);
  EXPECT_EQ(mgr->resultPointerDown, P::Object);
  EXPECT_EQ(mgr->holdingObject.get(), wood);
  ASSERT_EQ(hud->miniShown.size(), 1u);  // HoldObject opens the mini-action bar
  EXPECT_EQ(hud->miniShown[0], CategoryItemType::Material);
  EXPECT_TRUE(hud->menusShown.empty());
  Up(at);
  EXPECT_TRUE(JointFree());

  // A press on another object within the window selects nothing.
  Tap(Screen(knife->transform().position()), 1);
  EXPECT_TRUE(hud->menusShown.empty());

  Tap(Screen(wood->transform().position()), 1);
  run->Frames(1);
  Down(Screen(wood->transform().position()));
  EXPECT_TRUE(JointHolds(wood));  // the second press holds it again
  EXPECT_EQ(mgr->objectSelected.get(), wood);
  ASSERT_EQ(mgr->multilObjectSelected.size(), 1u);
  EXPECT_EQ(mgr->multilObjectSelected[0].get(), wood);
  ASSERT_EQ(hud->menusShown.size(), 1u);
  EXPECT_EQ(hud->menusShown[0], CategoryItemType::Material);
  EXPECT_EQ(wood->getComponent<engine::Renderer>()->material().getColor("_Color"), GameConfig::ColorHighlightYellow);
  Up(Screen(wood->transform().position()));
}

// The drag as one operation: the joint's body goes 80 % of the way past a small gap, and
// stays put while the finger is over ground.
TEST_F(TouchInput, TheDragMovesTheJointBodyMostOfTheWayUnlessOverGround) {
  struct Case {
    const char* name;
    Vec3 finger;
    bool moves;
  };
  const Vec3 p = Open(5);
  const std::vector<Case> cases{
      {"a long way", p + Vec3(1.0f, 2.0f, 0.0f), true},
      {"just past the gap", p + Vec3(0.04f, 0.0f, 0.0f), true},
      {"within the gap", p + Vec3(0.02f, 0.0f, 0.0f), false},
      {"inside the floor", Vec3(p.x, floorY - 1.0f, 0.0f), false},
      {"inside the left wall", Vec3(mgr->minBoundMap.x - 1.0f, p.y, 0.0f), false},
  };
  for (const Case& c : cases) {
    JointBody().setPosition(p);
    run->scene().system<engine::PhysicsWorld>()->syncTransforms();
    mgr->resultPointerDown = P::Object;
    InputActionState state;
    state.worldTouchPos = c.finger;
    state.sphereCastCheckPos = c.finger + Vec3(0.0f, 0.0f, mgr->offSetSphereCastCheck);
    mgr->MoveSelectObject(state);
    const Vec3 expected = c.moves ? p + (c.finger - p) * 0.8f : p;
    EXPECT_NEAR(engine::distance(JointBody().position(), expected), 0.0f, 1e-4f) << c.name;
  }
}

TEST_F(TouchInput, ADraggedFixtureFollowsTheFingerRestsOnTheFloorAndFallsWhenReleased) {
  GameObject* wood = Place(ObjectID::Wood, Open(5));
  ASSERT_NE(wood, nullptr);
  const Vec3 start = wood->transform().position();
  Vec2 at = Screen(start);
  Down(at);
  ASSERT_TRUE(JointHolds(wood));
  const Vec2 up(0.0f, (Screen(start + Vec3(0.0f, 4.0f, 0.0f)) - at).y / 10.0f);
  for (int i = 0; i < 10; ++i) Move(at += up);
  run->Frames(10);
  const Vec3 lifted = wood->transform().position();
  EXPECT_GT(lifted.y, start.y + 3.0f);
  EXPECT_NEAR(lifted.x, start.x, 0.5f);

  // Down into the floor: the object stops on it.
  for (int i = 0; i < 16; ++i) Move(at -= up);
  run->Frames(20);
  const float resting = wood->transform().position().y;
  EXPECT_GE(resting, floorY);
  EXPECT_LT(resting, start.y + 0.5f);

  for (int i = 0; i < 8; ++i) Move(at += up);
  run->Frames(10);
  const float held = wood->transform().position().y;
  Up(at);
  EXPECT_TRUE(JointFree());
  run->Frames(6);
  EXPECT_LT(wood->transform().position().y, held - 0.5f);
}

// Releases the loop once left undone: a release whose ray meets nothing, and a cancelled touch.
// A release whose ray meets nothing falls back on the last hit under the finger; when that
// object is gone by then, nothing is asked of it, and the drag joint it hung on stays usable.
TEST_F(TouchInput, AReleaseMeetingNothingAfterTheHeldObjectIsGoneTouchesNothingOfIt) {
  GameObject* wood = Place(ObjectID::Wood, Open(2));
  ASSERT_NE(wood, nullptr);
  Choose(ObjectID::Knife);
  const Vec2 at = Screen(wood->transform().position());
  Down(at);
  ASSERT_TRUE(JointHolds(wood));
  run->scene().destroy(wood);
  run->Frames(1);
  mgr->goMap->setActive(false);  // no arena: the ray meets nothing
  Up(at);
  EXPECT_TRUE(JointFree());
  EXPECT_EQ(mgr->resultPointerDown, P::None);
  // The drag joint outlived the object and holds the next one.
  mgr->goMap->setActive(true);
  run->Frames(12);
  GameObject* next = Place(ObjectID::Wood, Open(4));
  ASSERT_NE(next, nullptr);
  Down(Screen(next->transform().position()));
  EXPECT_TRUE(JointHolds(next));
  Up(Screen(next->transform().position()));
}

TEST_F(TouchInput, TheJointLetsGoWhenTheReleaseRayMeetsNothingOrTheTouchIsCancelled) {
  struct Case {
    const char* name;
    std::function<void(TouchInput&, Vec2)> end;
    int cancelLines;
  };
  const std::vector<Case> cases{
      {"release meeting nothing",
       [](TouchInput& t, Vec2 at) {
         t.mgr->goMap->setActive(false);  // no arena: the ray meets nothing
         t.Up(at + Vec2(200.0f, 0.0f));
       },
       0},
      {"touch cancelled", [](TouchInput& t, Vec2) { t.Input().injectTouchCancel(0), t.run->Frames(1); }, 1},
      {"focus lost",
       [](TouchInput& t, Vec2) {
         t.Input().injectFocus(false);
         t.run->Frames(1);
         t.Input().injectFocus(true);
       },
       1},
  };
  int i = 0;
  for (const Case& c : cases) {
    mgr->goMap->setActive(true);
    GameObject* wood = Place(ObjectID::Wood, Open(2 + 3 * i++));
    ASSERT_NE(wood, nullptr) << c.name;
    Choose(ObjectID::Knife);
    const Vec2 at = Screen(wood->transform().position());
    Down(at);
    ASSERT_TRUE(JointHolds(wood)) << c.name;
    for (int k = 0; k < 4; ++k) Move(at + Vec2(0.0f, 40.0f * float(k + 1)));
    run->Frames(10);
    cap.clear();
    const size_t placed = Placed();
    const float y = wood->transform().position().y;
    c.end(*this, at);
    EXPECT_TRUE(JointFree()) << c.name;
    EXPECT_EQ(Lines(engine::log::Level::Info, "cancel 1 touch"), c.cancelLines) << c.name;
    EXPECT_EQ(Placed(), placed) << c.name;
    run->Frames(20);
    EXPECT_LT(wood->transform().position().y, y - 0.5f) << c.name;  // it falls
    EXPECT_EQ(mgr->resultPointerDown, P::None) << c.name;
  }
}

// Every release of the joint frees the dragged living thing and ends its drag exactly once;
// pause keeps the pointer state, ForceDropObject forgets it.
TEST_F(TouchInput, EveryReleaseOfTheJointEndsALivingThingsDragOnce) {
  struct Case {
    const char* name;
    std::function<void(TouchInput&, Vec2)> release;
    P stateAfter;
  };
  const std::vector<Case> cases{
      {"release", [](TouchInput& t, Vec2 at) { t.Up(at); }, P::None},
      {"pause", [](TouchInput& t, Vec2) { t.run->root().gameEvents->onPauseGame.raise(); }, P::Object},
      {"ForceDropObject", [](TouchInput& t, Vec2) { t.mgr->ForceDropObject(); }, P::None},
      {"cancel", [](TouchInput& t, Vec2) { t.Input().injectTouchCancel(0), t.run->Frames(1); }, P::Object},
  };
  int i = 0;
  for (const Case& c : cases) {
    run->root().gameEvents->onResumeGame.raise();
    GameObject* human = Place(ObjectID::TomatoMan, Open(2 + 3 * i++));
    ASSERT_NE(human, nullptr) << c.name;
    auto* live = human->getComponent<LivingFixture>();
    const Vec2 at = Screen(human->transform().position());
    Down(at);
    ASSERT_TRUE(JointHolds(human)) << c.name;
    const int before = live->endDrags;
    c.release(*this, at);
    EXPECT_TRUE(JointFree()) << c.name;
    EXPECT_EQ(mgr->resultPointerDown, c.stateAfter) << c.name;
    EXPECT_EQ(live->endDrags, before + 1) << c.name;
    // Whatever follows releases nothing more.
    Up(at);
    run->Frames(1);
    mgr->ForceDropObject();
    EXPECT_EQ(live->endDrags, before + 1) << c.name;
  }
  // A press while paused attaches no joint, so ends no drag.
  GameObject* human = mgr->livingObjects.back().get();
  const int before = human->getComponent<LivingFixture>()->endDrags;
  run->root().gameEvents->onPauseGame.raise();
  Tap(Screen(human->transform().position()), 1);
  EXPECT_TRUE(JointFree());
  EXPECT_EQ(human->getComponent<LivingFixture>()->endDrags, before);
}

// The pointer state after each event the one-finger loop handles.
TEST_F(TouchInput, ThePointerStateFollowsItsTransitionTable) {
  struct Case {
    const char* name;
    P from;
    std::function<void(TouchInput&)> event;
    P to;
  };
  auto ui = [](TouchInput& t) {
    GameObject* button = t.run->Find("bt_setting");
    ASSERT_NE(button, nullptr);
    const Vec2 at = button->getComponent<engine::RectTransform>()->screenRect().center();
    t.Input().injectTouchDown(0, at);
    t.run->Frames(1);
  };
  const std::vector<Case> cases{
      {"touch-down over a UI element", P::MultilSelect, ui, P::MultilSelect},
      {"object press", P::None,
       [](TouchInput& t) { t.Down(t.Screen(t.mgr->allObjects.front().first->transform().position())); }, P::Object},
      {"empty press, static ray meets the arena", P::None, [](TouchInput& t) { t.Down(t.Screen(t.Open(8))); }, P::Move},
      {"empty press, static ray meets nothing", P::Move,
       [](TouchInput& t) {
         t.mgr->goMap->setActive(false);
         t.Down(t.Screen(t.Open(8)));
         t.mgr->goMap->setActive(true);
       },
       P::None},
      {"release", P::Object,
       [](TouchInput& t) {
         t.Down(t.Screen(t.Open(8)));
         t.mgr->resultPointerDown = P::Object;
         t.Up(t.Screen(t.Open(8)));
       },
       P::None},
      {"a frame without touches", P::Move, [](TouchInput& t) { t.run->Frames(1); }, P::None},
      {"ForceDropObject", P::Move, [](TouchInput& t) { t.mgr->ForceDropObject(); }, P::None},
      {"pause", P::Move,
       [](TouchInput& t) {
         t.Down(t.Screen(t.Open(8)));
         t.run->root().gameEvents->onPauseGame.raise();
       },
       P::Move},
  };
  ASSERT_NE(Place(ObjectID::Wood, Open(2)), nullptr);
  for (const Case& c : cases) {
    run->root().gameEvents->onResumeGame.raise();
    run->Frames(12);
    mgr->resultPointerDown = c.from;
    c.event(*this);
    EXPECT_EQ(mgr->resultPointerDown, c.to) << c.name;
    Input().injectTouchUp(0, Vec2(0.0f));
    run->Frames(2);
  }
}

}  // namespace
