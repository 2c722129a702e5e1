// The dispatch of the action buttons: each action on one object or on several, the ring
// closing after the actions that close it, the press and release of Active on a held item
// (cancelled releases included), Freeze, Flip and the quick hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "framework/AdsMgr.hpp"
#include "tests/action_menu_fixture.hpp"
#include "tests/hud_fixture.hpp"

namespace VelmoFramework::testing {
namespace {

using C = CategoryItemType;
using A = ActionObjectType;

// Adds readings of side effects to the arena fixture: interstitial requests, analytics events and
// an object's own action state. The tests pick objects with Select, call the HUD's handlers
// directly instead of tapping, and then compare two separate records: State, kept by the object,
// and Lit, the highlight on the button. Both have to agree after a toggle.
class ActionDispatch : public ActionMenuArena {
 public:
  // A running total, so a test reads it before the click and compares the difference.
  std::size_t Interstitials() const { return run->root().adsMgr->RequestCount(AdsType::Interstitial); }
  int Events(std::string_view name) const { return AnalyticsEvents(data.path(), name); }
  static bool State(engine::GameObject* o, A a) { return ActionOf(o)->GetStateAction(a); }
  // Without a target the click works on the selection alone. Tests of a held item pass that item.
  void Click(C c, A a, IBaseActionObject* target = nullptr) { hud->OnClickAction(c, a, target); }
};

// The same probes with the ring layout in place of the list.
class ActionDispatchCircle : public ActionDispatch {
 public:
  void SetUp() override {
    // The value has to be in place before the base SetUp runs, because the HUD's menus are already
    // built when a test body starts.
    layout.emplace(RemoteKey::ShowNewMenuAction, std::int32_t{1});
    ActionDispatch::SetUp();
  }
};

TEST_F(ActionDispatch, WithNothingSelectedAClickDoesNothingButActiveStillHoldsTheHeldItem) {
  HeldItemFixture* gun = MakeHeld(0);
  ASSERT_NE(gun, nullptr);
  Select({});
  const std::size_t ads = Interstitials();
  const int events = Events("ClickActionSingleObject");
  // A target alone is not enough for a click: with an empty selection there is no advert, no event
  // and no call on the gun.
  Click(C::FireArm, A::Active, gun);
  Click(C::FireArm, A::Freeze, gun);
  EXPECT_EQ(Interstitials(), ads);
  EXPECT_EQ(Events("ClickActionSingleObject"), events);
  EXPECT_FALSE(gun->record.Heard("Active"));
  // Press and release go to the target itself and need no selection. The exact list below also
  // fixes their order and shows that the two clicks above left no call behind.
  hud->OnPointerDownAction(C::FireArm, A::Active, gun);
  hud->OnPointerUpAction(C::FireArm, A::Active, gun);
  EXPECT_EQ(gun->record.calls, (std::vector<std::string>{"HoldActive", "StopHoldActive"}));
  hud->OnPointerDownAction(C::FireArm, A::Active, nullptr);  // no target, no selection
  // Still the one hold from the press above, so the press without a target reached nobody.
  EXPECT_EQ(gun->record.Count("HoldActive"), 1);
}

TEST_F(ActionDispatch, AClickOnASelectionAsksForAnInterstitialAndLogsTheAction) {
  engine::GameObject* wood = Drop(ObjectID::Wood, 0);
  ASSERT_NE(wood, nullptr);
  Select({wood});
  const std::size_t ads = Interstitials();
  const int events = Events("ClickActionSingleObject");
  Click(C::Material, A::Freeze);
  EXPECT_EQ(Interstitials(), ads + 1);
  EXPECT_EQ(Events("ClickActionSingleObject"), events + 1);
  // The line ends in False for a single object; a click on several logs True.
  EXPECT_EQ(Lines(engine::log::Level::Info, "freeze multil False"), 1);
}

// The mini bar's Active button pressed by a finger: the release stops the hold, and so do the
// cancelled releases of an advert card and of a focus loss.
TEST_F(ActionDispatch, APressOnTheMiniActiveButtonEndsInAStopHoweverItIsReleased) {
  HeldItemFixture* gun = MakeHeld(0);
  ASSERT_NE(gun, nullptr);
  // Buttons come in pairs, one for each bar; the first of the pair is enough here.
  engine::GameObject* button = hud->dictButtonMiniActions.at({C::FireArm, A::Active}).first.get();
  hud->ShowMenuMiniAction(C::FireArm, gun, gun);
  // The button's centre is read only after the slide, since a point taken earlier would miss the
  // button where it comes to rest.
  run->Frames(12);
  const engine::Vec2 at = button->getComponent<engine::RectTransform>()->screenRect().center();
  engine::InputSystem& input = run->app->input();
  struct Case {
    const char* name;
    // The one step in which the cases differ; the press before it is the same for all three.
    std::function<void()> release;
  };
  const Case cases[] = {
      {"finger lifted", [&] { input.injectTouchUp(0, at); }},
      {"advert card", [&] { run->scene().system<engine::UiSystem>()->cancelAllPresses(); }},
      {"focus lost", [&] { input.injectFocus(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hud->ShowMenuMiniAction(C::FireArm, gun, gun);  // a lifted finger puts the bars away
    run->Frames(12);                                // they slide in
    // Cleared for each case, so the counts below belong to this press alone.
    gun->record.calls.clear();
    input.injectTouchDown(0, at);
    run->Frames(1);
    EXPECT_EQ(gun->record.calls, std::vector<std::string>{"HoldActive"});
    c.release();
    run->Frames(1);
    // Exactly one stop: a missing one would leave the gun firing, and a second one would fail here
    // too.
    EXPECT_EQ(gun->record.Count("StopHoldActive"), 1);
    // The finger comes off (a cancelled touch is gone already) before the next press.
    input.injectFocus(true);
    run->Frames(1);
    // In the advert case only the UI's press was cancelled and touch 0 is still down, so it has to
    // be lifted before the next case puts it down again.
    if (input.touchCount() > 0) input.injectTouchUp(0, at);
    run->Frames(3);
  }
}

TEST_F(ActionDispatch, FreezePinsOneObjectAndTogglesSeveralTogetherWhateverTheirStates) {
  engine::GameObject* a = Drop(ObjectID::Wood, 0);
  engine::GameObject* b = Drop(ObjectID::Wood, 3);
  ASSERT_TRUE(a && b);
  Select({a});
  hud->ShowMenuAction(C::Material);
  Click(C::Material, A::Freeze);
  EXPECT_TRUE(State(a, A::Freeze));
  EXPECT_TRUE(Lit(C::Material, A::Freeze));
  Click(C::Material, A::Freeze);
  EXPECT_FALSE(State(a, A::Freeze));
  EXPECT_FALSE(Lit(C::Material, A::Freeze));

  // With a free and b pinned, the first click pins both and the second frees both. If each object
  // toggled by its own state, they would only swap: a pinned, b free.
  ActionOf(b)->Pin(true);  // one of the two already pinned
  Select({a, b});
  hud->ShowMenuAction(C::Material);
  Click(C::Material, A::Freeze);
  EXPECT_TRUE(State(a, A::Freeze));
  EXPECT_TRUE(State(b, A::Freeze));
  EXPECT_TRUE(Lit(C::Material, A::Freeze));
  Click(C::Material, A::Freeze);
  EXPECT_FALSE(State(a, A::Freeze));
  EXPECT_FALSE(State(b, A::Freeze));
  // One line for each of the two clicks on the pair; the clicks on a alone logged False.
  EXPECT_EQ(Lines(engine::log::Level::Info, "freeze multil True"), 2);
}

TEST_F(ActionDispatch, FlipTurnsAHumanOnceHoweverManyOfItsPartsAreSelected) {
  HumanController* human = DropHuman(0);
  engine::GameObject* wood = Drop(ObjectID::Wood, 5);
  ASSERT_TRUE(human && wood);
  const bool facing = human->isRightSide;
  const float woodTurn = wood->transform().localEulerAngles().y;
  // Four parts: flipped once per part, the human would face where it did.
  Select({Part(human, "Head"), Part(human, "UpperBody"), Part(human, "MiddleBody"), Part(human, "LowerBody"), wood});
  // The menu's category does not limit the flip: the wood turns too, although the click comes from
  // the Living menu. An even number of parts matters here, as three flips would end facing the
  // other way and look like one.
  Click(C::Living, A::Flip);
  EXPECT_NE(human->isRightSide, facing);
  EXPECT_NE(wood->transform().localEulerAngles().y, woodTurn) << "the wood flips on its own";
}

TEST_F(ActionDispatch, AutoAttackWithAHumanAndAGunTogglesTheHumanByItsOwnState) {
  HumanController* human = DropHuman(0);
  engine::GameObject* gun = Drop(ObjectID::Pistol, 5);
  ASSERT_TRUE(human && gun);
  // The gun is listed first, yet the clicks follow the human's state: off to on, then on to off.
  // The range panel opens and closes with it.
  Select({gun, Part(human)});
  hud->ShowMenuAction(C::Living);
  Click(C::Living, A::AutoAttack);
  EXPECT_TRUE(State(Part(human), A::AutoAttack));
  EXPECT_TRUE(Lit(C::Living, A::AutoAttack));
  EXPECT_TRUE(Shown(hud->panelChangeRangeAttack));
  Click(C::Living, A::AutoAttack);
  EXPECT_FALSE(State(Part(human), A::AutoAttack));
  EXPECT_FALSE(Shown(hud->panelChangeRangeAttack));
}

TEST_F(ActionDispatch, WalkAndSitExcludeEachOtherAndCleanAnimStopsBoth) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  Select({Part(human)});
  hud->ShowMenuAction(C::Living);
  Click(C::Living, A::Walk);
  EXPECT_TRUE(Lit(C::Living, A::Walk));
  EXPECT_FALSE(Lit(C::Living, A::Sit));
  Click(C::Living, A::Sit);
  EXPECT_TRUE(Lit(C::Living, A::Sit));
  EXPECT_FALSE(Lit(C::Living, A::Walk));
  // The highlight alone would not prove the walk has stopped, so the part's own state is read as
  // well.
  EXPECT_FALSE(State(Part(human), A::Walk));
  // By now Sit is on and Walk already off, so CleanAnim has to end the sitting and darken its
  // button.
  Click(C::Living, A::CleanAnim);
  EXPECT_FALSE(Lit(C::Living, A::Sit));
  EXPECT_FALSE(State(Part(human), A::Sit));
}

TEST_F(ActionDispatch, SeveralObjectsOnlyOpenTheGravityAndScalePanels) {
  engine::GameObject* a = Drop(ObjectID::Wood, 0);
  engine::GameObject* b = Drop(ObjectID::Wood, 3);
  ASSERT_TRUE(a && b);
  Select({a, b});
  hud->ShowMenuAction(C::Material);
  // The panels are held by address, so each row reads the HUD's own reference.
  const std::pair<A, engine::Ref<engine::GameObject>*> rows[] = {{A::ChangeGravity, &hud->panelChangeGravity},
                                                                 {A::Resize, &hud->panelResizeObject}};
  for (const auto& [action, panel] : rows) {
    SCOPED_TRACE(std::string(engine::enumName(action)));
    Click(C::Material, action);
    EXPECT_TRUE(Shown(*panel));
    EXPECT_TRUE(Lit(C::Material, action));
    // With several objects the click opens or closes the panel and its highlight but leaves each
    // object's state off. The second click therefore cannot take its direction from the objects.
    EXPECT_FALSE(State(a, action));
    EXPECT_FALSE(State(b, action));
    Click(C::Material, action);
    EXPECT_FALSE(Shown(*panel));
  }
}

TEST_F(ActionDispatch, CleanClearsEveryHighlightAndEveryPanel) {
  engine::GameObject* wood = Drop(ObjectID::Wood, 0);
  ASSERT_NE(wood, nullptr);
  Select({wood});
  hud->ShowMenuAction(C::Material);
  Click(C::Material, A::Freeze);
  Click(C::Material, A::ChangeGravity);
  // Lights the buttons of all categories by hand, so that Clean has to darken the whole table and
  // not just the Material menu it was clicked in.
  for (const auto& [key, button] : hud->dictButtonsActionUI) button->gameObject().findChild("active")->setActive(true);
  Click(C::Material, A::Clean);
  for (const auto& [key, button] : hud->dictButtonsActionUI) EXPECT_FALSE(Lit(key.first, key.second));
  EXPECT_FALSE(Shown(hud->panelChangeGravity));
  EXPECT_FALSE(State(wood, A::Freeze));
}

TEST_F(ActionDispatchCircle, TheRingClosesAfterExactlyTheActionsThatCloseIt) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  // The flag tells whether the ring closes. The four actions that keep it open are those with a
  // setting still to be made in a panel, or a toggle tied to one.
  const std::pair<A, bool> rows[] = {
      {A::Active, true},    {A::AutoAim, true},     {A::Freeze, true},         {A::CameraFollow, true},
      {A::Clean, true},     {A::Flip, true},        {A::Walk, true},           {A::Sit, true},
      {A::CleanAnim, true}, {A::AutoAttack, false}, {A::ChangeGravity, false}, {A::Resize, false},
      {A::SetTeam, false},
  };
  for (const auto& [action, closes] : rows) {
    SCOPED_TRACE(std::string(engine::enumName(action)));
    // Selected and shown afresh for each row, because a closing action in the row before has put
    // the ring away.
    Select({Part(human)});
    hud->ShowMenuAction(C::Living);
    ASSERT_TRUE(MenuShown());
    Click(C::Living, action);
    EXPECT_EQ(MenuShown(), !closes);
    // The follow routine lives as long as the ring: it ends when the ring closes and runs on when
    // it stays open.
    EXPECT_EQ(hud->corouActionFollow.running(), !closes);
  }
}

TEST_F(ActionDispatch, QuickHoldHandsTheLastPressedItemToAnUnarmedHumanWithinOne) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  engine::GameObject* hand = Part(human, "HandRight");
  ASSERT_NE(hand, nullptr);
  auto next = [&](HeldItemFixture* item) {
    // Places the item 0.3 from the right hand, well within the limit of 1, so distance cannot be
    // what refuses it.
    item->gameObject().transform().setPosition(hand->transform().position() + engine::Vec3(0.3f, 0.0f, 0.0f));
  };
  Select({Part(human)});
  // Nobody within 1.
  HeldItemFixture* far = MakeHeld(9);
  // Set by hand in place of a real press; quick hold takes its item from here and its human from
  // the selection.
  mgr->holdingObject = engine::Ref<engine::GameObject>(&far->gameObject());
  Click(C::Stabbing, A::QuickHoldWeapon);
  EXPECT_FALSE(human->IsHoldingWeapon());
  // A wall beside the human: no hand takes it.
  HeldItemFixture* wall = MakeHeld(1, false);
  next(wall);
  mgr->holdingObject = engine::Ref<engine::GameObject>(&wall->gameObject());
  Click(C::Stabbing, A::QuickHoldWeapon);
  EXPECT_FALSE(human->IsHoldingWeapon());
  // A knife released a moment ago beside the unarmed human goes into its hand.
  HeldItemFixture* knife = MakeHeld(2);
  next(knife);
  mgr->holdingObject = engine::Ref<engine::GameObject>(&knife->gameObject());
  Click(C::Stabbing, A::QuickHoldWeapon);
  // An assertion, because the last step needs a human that is already armed.
  ASSERT_TRUE(human->IsHoldingWeapon());
  EXPECT_TRUE(knife->record.Heard("HumanPickup"));
  // An armed human keeps its weapon.
  HeldItemFixture* other = MakeHeld(3);
  next(other);
  mgr->holdingObject = engine::Ref<engine::GameObject>(&other->gameObject());
  Click(C::Stabbing, A::QuickHoldWeapon);
  // This item is as near as the knife was and can be held, so only the full hand keeps it out.
  EXPECT_FALSE(other->record.Heard("HumanPickup"));
}

}  // namespace
}  // namespace VelmoFramework::testing
