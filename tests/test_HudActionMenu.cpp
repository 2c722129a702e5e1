// The HUD's action menus: both layouts as built from the action table and from fixture
// tables, what showing a menu lights for one object or several, the ring's follow, the mini
// bars of a held object, and the option panels of teams, gravity, attack range and scale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/animator.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/PivotScaleEventController.hpp"
#include "tests/action_menu_fixture.hpp"

namespace VelmoFramework::testing {
namespace {

using C = CategoryItemType;
using A = ActionObjectType;
using K = CategoryAction;
using engine::Vec2;

using ActionMenuList = ActionMenuArena;

// Makes a table row by hand for the builders. The kind decides where the list layout starts a new
// row; outer and angle matter to the ring, and their defaults put the action on the inner one.
DataAction Row(A action, K kind, bool outer = false, float angle = 0.0f) {
  DataAction r;
  r.actionId = action;
  r.name = std::string(engine::enumName(action));
  r.category = kind;
  r.isOfRound2 = outer;
  r.angleOfCircle = angle;
  return r;
}

// Returns null for a null menu as well as for a menu without such a child, so callers assert on
// the result before they use it.
engine::GameObject* Content(engine::GameObject* menu) {
  engine::Transform* t = menu ? TransformExtension::FindTransformRecursive(menu->transform(), "Content") : nullptr;
  return t ? &t->gameObject() : nullptr;
}
float Height(const engine::GameObject* o) { return o->getComponent<engine::RectTransform>()->sizeDelta().y; }
Vec2 Position(const engine::GameObject* o) { return o->getComponent<engine::RectTransform>()->anchoredPosition(); }
// Read from the layout itself, so the height checks hold for whatever gap is set there.
float Spacing(engine::GameObject* content) { return content->getComponent<engine::VerticalLayout>()->spacing; }

// --- Building ---------------------------------------------------------------------------

TEST_F(ActionMenuList, TheLivingMenuIsARowOfTenToolsOverARowOfThreeAnimations) {
  engine::GameObject* content = Content(hud->dictMenuActionBars.at(C::Living).get());
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->childCount(), 2u);
  EXPECT_EQ(content->child(0)->childCount(), 10u);
  EXPECT_EQ(content->child(1)->childCount(), 3u);
  EXPECT_FLOAT_EQ(Height(content->child(0)), 504.0f);
  EXPECT_FLOAT_EQ(Height(content->child(1)), 156.0f);
  EXPECT_GT(Spacing(content), 0.0f);
  // 504 + 156 = 660, plus the single gap between the two rows.
  EXPECT_FLOAT_EQ(Height(content), 660.0f + Spacing(content));
  // Named like catalogue buttons, labelled from the table, all dark.
  engine::GameObject* autoAttack = Button(C::Living, A::AutoAttack);
  ASSERT_NE(autoAttack, nullptr);
  EXPECT_TRUE(autoAttack->name().starts_with("AutoAttack__"));
  auto* label = autoAttack->findRecursive("txt_item")->getComponent<engine::UiText>();
  EXPECT_EQ(label->text(), "Auto Attack");
  for (const auto& [key, button] : hud->dictButtonsActionUI) EXPECT_FALSE(Lit(key.first, key.second));
  // Nine menus; no Crawl or Record button anywhere.
  EXPECT_EQ(hud->dictMenuActionBars.size(), 9u);
  // Goes through the buttons of all menus, since either action could turn up in any category.
  for (const auto& [key, button] : hud->dictButtonsActionUI) {
    EXPECT_NE(key.second, A::Crawl);
    EXPECT_NE(key.second, A::Record);
  }
}

TEST_F(ActionMenuList, ListRowsOpenWheneverTheKindChanges) {
  struct Case {
    const char* name;
    std::vector<DataAction> rows;
    // The expected split, top row first; its length is also the expected number of rows.
    std::vector<int> buttonsPerRow;
  };
  // Rows follow the order of the table and are not grouped by kind: Tool, Anim, Tool gives three
  // rows, not two. None counts as a kind like the others, so None followed by two Tools gives 1
  // and 2, while two Nones share one row.
  const Case cases[] = {
      {"three one-action runs", {Row(A::Active, K::Tool), Row(A::Walk, K::Anim), Row(A::Freeze, K::Tool)}, {1, 1, 1}},
      {"four of one kind",
       {Row(A::Active, K::Tool), Row(A::Freeze, K::Tool), Row(A::Flip, K::Tool), Row(A::Clean, K::Tool)},
       {4}},
      {"a first action of kind None",
       {Row(A::Active, K::None), Row(A::Freeze, K::Tool), Row(A::Flip, K::Tool)},
       {1, 2}},
      {"every action of kind None", {Row(A::Active, K::None), Row(A::Freeze, K::None)}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that Button below can only find buttons this build has registered.
    hud->dictButtonsActionUI.clear();
    engine::GameObject* content = Content(hud->BuildMenuActionList(C::Material, c.rows));
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->childCount(), c.buttonsPerRow.size());
    float total = 0.0f;
    for (std::size_t i = 0; i < c.buttonsPerRow.size(); ++i) {
      EXPECT_EQ(content->child(i)->childCount(), std::size_t(c.buttonsPerRow[i]));
      EXPECT_FLOAT_EQ(Height(content->child(i)), UIGameplay::ActionRowHeight(c.buttonsPerRow[i]));
      total += Height(content->child(i));
    }
    // Gaps lie only between rows: three rows have two gaps, a single row has none.
    EXPECT_FLOAT_EQ(Height(content), total + Spacing(content) * float(c.buttonsPerRow.size() - 1));
    for (const DataAction& r : c.rows) EXPECT_NE(Button(C::Material, r.actionId), nullptr);
  }
  // Four buttons are one more than a line holds, so a second line opens: 156 + 116 = 272.
  EXPECT_FLOAT_EQ(UIGameplay::ActionRowHeight(4), 272.0f);
}

TEST_F(ActionMenuList, ThePanelHolderSitsAt350AndDrawsAboveTheMenus) {
  EXPECT_FLOAT_EQ(hud->rectContainPanelController->anchoredPosition().x, 350.0f);
  engine::GameObject& container = hud->rectContainMenuAction->gameObject();
  // Children are drawn in order, so the last one lies over the menus before it. A menu added after
  // the holder would cover the panels.
  EXPECT_EQ(container.child(container.childCount() - 1), &hud->rectContainPanelController->gameObject());
}

TEST_F(ActionMenuList, EachMiniListGetsALeftAndARightBarOfLabelFreeButtons) {
  const auto& lists = run->root().gameDataMgr->dictMiniActionOfCategoryItem;
  // One pair of bars for each list in the data, no more and no fewer.
  ASSERT_EQ(hud->dictMenuMiniActions.size(), lists.size());
  for (const auto& [category, actions] : lists) {
    SCOPED_TRACE(std::string(engine::enumName(category)));
    const auto& [left, right] = hud->dictMenuMiniActions.at(category);
    // The first child of the container takes the left bars and the second the right ones; both
    // carry the same actions.
    EXPECT_EQ(left->parent(), hud->containMiniAction->child(0));
    EXPECT_EQ(right->parent(), hud->containMiniAction->child(1));
    EXPECT_EQ(left->childCount(), actions.size());
    for (A a : actions) {
      const auto& [l, r] = hud->dictButtonMiniActions.at({category, a});
      for (engine::GameObject* b : {l.get(), r.get()}) {
        ASSERT_NE(b, nullptr);
        // Checked in both directions: the quick hold button has this name, and no other button may
        // have it.
        EXPECT_EQ(b->name() == "ActionQuickHold", a == A::QuickHoldWeapon) << b->name();
        // The label object is still there but switched off, so it can be found by name in the mini
        // bars too.
        EXPECT_FALSE(b->findRecursive("txt_item")->activeSelf());
      }
    }
  }
}

TEST_F(ActionMenuCircle, TheContainerIsACentred350SquareAndThePanelHolderSitsAt450Last) {
  const engine::RectTransform& rt = *hud->rectContainMenuAction;
  // With anchors and pivot in the middle, anchoredPosition is an offset from the parent's centre,
  // which is what the follow routine writes.
  EXPECT_EQ(rt.anchorMin(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(rt.anchorMax(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(rt.pivot(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(rt.sizeDelta(), Vec2(350.0f, 350.0f));
  EXPECT_FLOAT_EQ(hud->rectContainPanelController->anchoredPosition().x, 450.0f);
  engine::GameObject& container = hud->rectContainMenuAction->gameObject();
  EXPECT_EQ(container.child(container.childCount() - 1), &hud->rectContainPanelController->gameObject());
}

TEST_F(ActionMenuCircle, FourInnerActionsSitTopRightBottomLeftOnRadius130) {
  const A actions[] = {A::Active, A::Freeze, A::Flip, A::Clean};
  std::vector<DataAction> rows;
  for (A a : actions) rows.push_back(Row(a, K::Tool));
  // The rows leave their angle at 0, so the inner ring has to space its buttons by their number
  // and not by the table's angle.
  ASSERT_NE(hud->BuildMenuActionCircle(C::Material, rows), nullptr);
  // Four actions are 360 / 4 = 90 degrees apart, clockwise from the top: action i sits at (130
  // sin, 130 cos) of i * 90, so the second is at (130, 0).
  const Vec2 expected[] = {{0, 130}, {130, 0}, {0, -130}, {-130, 0}};
  for (int i = 0; i < 4; ++i) {
    const Vec2 at = Position(Button(C::Material, actions[i]));
    EXPECT_NEAR(at.x, expected[i].x, 1e-3f) << engine::enumName(actions[i]);
    EXPECT_NEAR(at.y, expected[i].y, 1e-3f) << engine::enumName(actions[i]);
  }
}

TEST_F(ActionMenuCircle, LivingsInnerRingRuns36DegreesApartAndWalkSitsOnTheOuterRingAt30) {
  // Listed in the order they take around the ring, so the index gives the angle.
  const A inner[] = {A::Active, A::AutoAttack,   A::Controll, A::ChangeGravity, A::Flip,
                     A::Resize, A::CameraFollow, A::SetTeam,  A::Freeze,        A::Clean};
  for (int k = 0; k < 10; ++k) {
    const Vec2 at = Position(Button(C::Living, inner[k]));
    // The angle is measured clockwise from the top, hence sine for x and cosine for y. For k = 1
    // it is 36 degrees, which gives about (76.4, 105.2).
    const float b = float(k) * 36.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(at.x, 130.0f * std::sin(b), 1e-3f) << engine::enumName(inner[k]);
    EXPECT_NEAR(at.y, 130.0f * std::cos(b), 1e-3f) << engine::enumName(inner[k]);
  }
  const Vec2 walk = Position(Button(C::Living, A::Walk));
  // These numbers put the outer ring at a radius of 213: 213 * sin 30 = 106.5 and 213 * cos 30 is
  // about 184.5.
  EXPECT_NEAR(walk.x, 106.5f, 0.05f);
  EXPECT_NEAR(walk.y, 184.5f, 0.05f);
  // The three segments (Walk, Sit, CleanAnim) come first, behind every button; Walk's is turned -120 degrees.
  engine::GameObject* menu = hud->dictMenuActionBars.at(C::Living).get();
  // Three segments and thirteen buttons, ten on the inner ring and three on the outer.
  ASSERT_EQ(menu->childCount(), 16u);
  bool found = false;
  for (std::size_t i = 0; i < 3; ++i) {
    engine::GameObject* segment = menu->child(i);
    EXPECT_EQ(segment->getComponent<engine::Button>(), nullptr);
    // Walk's segment is recognised by its place, as it shares its centre with the button; the
    // other two are passed over.
    if (std::hypot(Position(segment).x - walk.x, Position(segment).y - walk.y) > 1e-3f) continue;
    found = true;
    const float z = segment->transform().localEulerAngles().z;
    // The remainder removes full turns, so an angle read back as 240 passes just like -120: 240 +
    // 120 = 360, which leaves 0.
    EXPECT_NEAR(std::remainder(z + 120.0f, 360.0f), 0.0f, 1e-2f) << z;
  }
  // Without this the test would pass when no segment lies under Walk, since the angle would never
  // be checked.
  EXPECT_TRUE(found);
  for (std::size_t i = 3; i < menu->childCount(); ++i)
    EXPECT_NE(menu->child(i)->getComponent<engine::Button>(), nullptr);
}

// --- Showing ----------------------------------------------------------------------------

TEST_F(ActionMenuList, OneHumanLightsItsStatesAndTheRangePanelFollowsAutoAttack) {
  HumanController* human = DropHuman(0);
  engine::GameObject* gun = Drop(ObjectID::Pistol, 4);
  ASSERT_TRUE(human && gun);
  IBaseActionObject* part = ActionOf(Part(human));
  // Pinned before the menu is shown, so the Freeze highlight has to come from the object's state
  // and not from a click.
  part->Pin(true);
  Select({Part(human)});
  hud->ShowMenuAction(C::Living);
  EXPECT_TRUE(MenuShown());
  EXPECT_FALSE(hud->rectContainMenuItem->gameObject().activeSelf()) << "the list takes the catalogue's place";
  EXPECT_TRUE(Shown(hud->dictMenuActionBars.at(C::Living)));
  EXPECT_FALSE(Shown(hud->dictMenuActionBars.at(C::FireArm)));
  EXPECT_TRUE(Lit(C::Living, A::Freeze));
  EXPECT_FALSE(Lit(C::Living, A::AutoAttack));
  EXPECT_FALSE(Shown(hud->panelChangeRangeAttack));

  // Set on the part itself, past the HUD. Nothing on the screen is expected to change until the
  // menu is shown again and reads the states.
  part->AutoAttack(true);
  part->ShowChangeGravity(true);
  part->ShowResize(true);
  hud->ShowMenuAction(C::Living);
  EXPECT_TRUE(Lit(C::Living, A::AutoAttack));
  EXPECT_TRUE(Shown(hud->panelChangeRangeAttack));
  EXPECT_TRUE(Shown(hud->panelChangeGravity));
  EXPECT_TRUE(Shown(hud->panelResizeObject));

  // A gun selected right after the human: no range panel left over.
  Select({gun});
  // The human still has its auto attack on. The panel must go because the selection has changed,
  // not because the state has.
  hud->ShowMenuAction(C::FireArm);
  EXPECT_FALSE(Shown(hud->panelChangeRangeAttack));
  EXPECT_TRUE(Shown(hud->dictMenuActionBars.at(C::FireArm)));
  EXPECT_FALSE(Shown(hud->dictMenuActionBars.at(C::Living)));
}

TEST_F(ActionMenuList, SeveralObjectsLightNothingInAnyCategoryAndHideTheValuePanels) {
  engine::GameObject* a = Drop(ObjectID::Wood, 0);
  engine::GameObject* b = Drop(ObjectID::Wood, 3);
  ASSERT_TRUE(a && b);
  for (C c : {C::Living, C::Stabbing, C::FireArm, C::Material, C::Chemical, C::Vehicle, C::Clothes, C::Mechanics}) {
    SCOPED_TRACE(std::string(engine::enumName(c)));
    // Highlights and panels are switched on by hand first; otherwise they would be dark already
    // and the checks below would prove nothing.
    for (const auto& [key, button] : hud->dictButtonsActionUI)
      if (key.first == c) button->gameObject().findChild("active")->setActive(true);
    for (auto* panel : {&hud->panelChangeGravity, &hud->panelChangeRangeAttack, &hud->panelResizeObject})
      (*panel)->setActive(true);
    Select({a, b});
    hud->ShowMenuAction(c);
    for (const auto& [key, button] : hud->dictButtonsActionUI) {
      // Buttons of other categories are left out, because showing one menu answers only for its
      // own buttons.
      if (key.first != c) continue;
      EXPECT_FALSE(Lit(c, key.second)) << engine::enumName(key.second);
    }
    EXPECT_FALSE(Shown(hud->panelChangeGravity));
    EXPECT_FALSE(Shown(hud->panelChangeRangeAttack));
    EXPECT_FALSE(Shown(hud->panelResizeObject));
  }
}

TEST_F(ActionMenuList, ControlShowsForSeveralExactlyWhenAnExistingSelectedObjectIsABodyPart) {
  HumanController* human = DropHuman(0);
  engine::GameObject* a = Drop(ObjectID::Wood, 3);
  engine::GameObject* b = Drop(ObjectID::Wood, 5);
  ASSERT_TRUE(human && a && b);
  engine::GameObject* control = Button(C::Living, A::Controll);
  // A human is in the arena but not selected, so the button stays hidden: what counts is the
  // selection.
  Select({a, b});
  hud->ShowMenuAction(C::Living);
  EXPECT_FALSE(control->activeSelf());
  // One body part among the selected objects is enough, and it need not be the first.
  Select({a, Part(human)});
  hud->ShowMenuAction(C::Living);
  EXPECT_TRUE(control->activeSelf());
  run->scene().destroy(&human->gameObject());
  // The frame lets the destruction take effect. Select is not called again, so the selection still
  // has the entry of the human that is gone.
  run->Frames(1);
  hud->ShowMenuAction(C::Living);
  EXPECT_FALSE(control->activeSelf()) << "a deleted human counts for nothing";
  // One object keeps what the last several gave.
  Select({a});
  // A single object does not work the button out anew. It stays hidden because the last selection
  // of several hid it.
  hud->ShowMenuAction(C::Living);
  EXPECT_FALSE(control->activeSelf());
}

TEST_F(ActionMenuList, ACategoryWithoutAMenuIsLoggedAndShowsNothing) {
  // Cleared so that the one error counted below comes from this call.
  cap.clear();
  hud->ShowMenuAction(C::Power);
  EXPECT_EQ(Lines(engine::log::Level::Error, "Power"), 1);
  EXPECT_FALSE(MenuShown());
}

TEST_F(ActionMenuList, NoItemDropsWhileTheMenuShowsOrTheHudIsHidden) {
  engine::GameObject* wood = Drop(ObjectID::Wood, 0);
  ASSERT_NE(wood, nullptr);
  // Makes wood the item to be dropped, so that each SpawnItemAtPos below has something to place.
  mgr->ClickItem(C::Material, ObjectID::Wood);
  const std::size_t placed = mgr->allObjects.size();
  Select({wood});
  hud->ShowMenuAction(C::Material);
  mgr->SpawnItemAtPos(Open(5));
  EXPECT_EQ(mgr->allObjects.size(), placed) << "menu open";
  // With the menu closed, the hidden HUD is the only thing left to refuse the next drop.
  hud->HideMenuActionAndMenuItem();
  hud->isShowingAllMenu = false;
  mgr->SpawnItemAtPos(Open(5));
  EXPECT_EQ(mgr->allObjects.size(), placed) << "HUD hidden";
  hud->isShowingAllMenu = true;
  mgr->SpawnItemAtPos(Open(5));
  // The same item at the same spot now lands, so the two refusals came from the menu and the HUD
  // and not from the place.
  EXPECT_EQ(mgr->allObjects.size(), placed + 1);
}

// --- The ring's follow ------------------------------------------------------------------

class ActionMenuFollow : public ActionMenuCircle {
 public:
  // Where the routine should put the container for a target at `world`.
  Vec2 Expected(const engine::Vec3& world) {
    // Goes from the world to the screen and from there into the parent's own coordinates, the
    // space in which the container is positioned and the limits are given.
    const engine::Vec3 s = engine::Camera::main(run->scene())->worldToScreenPoint(world);
    Vec2 local;
    // An expectation, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(hud->rectContainMenuAction->parentRect()->screenToLocal(Vec2(s.x, s.y), local));
    return {std::clamp(local.x, hud->minXMenuAction, hud->maxXMenuAction),
            std::clamp(local.y, hud->minYMenuAction, hud->maxYMenuAction)};
  }
  Vec2 At() const { return hud->rectContainMenuAction->anchoredPosition(); }
};

TEST_F(ActionMenuFollow, TheMenuTakesItsTargetsClampedPlaceEveryFrameAndGoesWithIt) {
  // A bare object without a body: it stays exactly where it is put, so the expected place does not
  // drift between frames.
  engine::GameObject* target = run->scene().createObject("target", Open(2), engine::identityQuat());
  Select({target});
  hud->ShowMenuAction(C::Material);
  EXPECT_TRUE(MenuShown());
  EXPECT_TRUE(hud->corouActionFollow.running());
  // No frame has run since the menu was shown, so the first placing happens within that call. The
  // ring does not appear at its old place first.
  EXPECT_NEAR(At().x, Expected(target->transform().position()).x, 0.01f);
  EXPECT_NEAR(At().y, Expected(target->transform().position()).y, 0.01f);
  target->transform().setPosition(Open(3));
  run->Frames(1);
  EXPECT_NEAR(At().x, Expected(target->transform().position()).x, 0.01f);
  EXPECT_NEAR(At().y, Expected(target->transform().position()).y, 0.01f);
  // Far beyond both sides of the view, so the place is cut to the limits: 380 on the right and
  // -380 on the left.
  for (float x : {1000.0f, -1000.0f}) {
    target->transform().setPosition(engine::Vec3(x, floorY + 3.0f, 0.0f));
    run->Frames(1);
    EXPECT_FLOAT_EQ(At().x, x > 0 ? 380.0f : -380.0f);
  }
  run->scene().destroy(target);
  run->Frames(2);
  // The routine itself puts the menu away once its target is gone; no one calls HideMenuAction
  // here.
  EXPECT_FALSE(MenuShown());
  EXPECT_FALSE(hud->corouActionFollow.running());
}

TEST_F(ActionMenuFollow, ARectangleWithoutObjectSelectedShowsTheMenuWhereItWasWithoutAnError) {
  engine::GameObject* a = Drop(ObjectID::Wood, 0);
  engine::GameObject* b = Drop(ObjectID::Wood, 3);
  ASSERT_TRUE(a && b);
  const Vec2 before = At();
  cap.clear();
  // The false leaves the single selected object unset while the list holds two, as after a
  // rectangle drawn over them. The ring then has nothing to follow.
  Select({a, b}, false);
  hud->ShowMenuAction(C::Material);
  run->Frames(2);
  EXPECT_TRUE(MenuShown());
  EXPECT_EQ(At(), before);
  EXPECT_EQ(Lines(engine::log::Level::Error, ""), 0);
}

TEST_F(ActionMenuFollow, HidingTheHudOrTheMenuEndsTheFollow) {
  engine::GameObject* target = run->scene().createObject("target", Open(2), engine::identityQuat());
  Select({target});
  hud->ShowMenuAction(C::Material);
  // Switching off the HUD's object ends the routine at once, without a call to hide the menu.
  hud->gameObject().setActive(false);
  EXPECT_FALSE(hud->corouActionFollow.running());
  hud->StopMenuActionFollow();  // an ended routine: nothing
  hud->gameObject().setActive(true);
  // Shown again to have a running follow for the second half, which ends it through
  // HideMenuAction.
  hud->ShowMenuAction(C::Material);
  ASSERT_TRUE(hud->corouActionFollow.running());
  cap.clear();
  hud->HideMenuAction();
  EXPECT_FALSE(hud->corouActionFollow.running());
  EXPECT_FALSE(MenuShown());
  // The log was cleared just before, so this is the one warning of that single call.
  EXPECT_EQ(Lines(engine::log::Level::Warn, "HideMenuAction"), 1);
}

// --- Mini bars --------------------------------------------------------------------------

TEST_F(ActionMenuList, HoldingShowsTheCategorysBarsWithQuickHoldExactlyWhenAHandCanHoldIt) {
  for (bool canHold : {true, false}) {
    SCOPED_TRACE(canHold ? "holdable" : "refused");
    HeldItemFixture* knife = MakeHeld(0, canHold);
    ASSERT_NE(knife, nullptr);
    // Pinned first, so that Freeze has a state to show on both bars while Active stays dark.
    knife->Pin(true);
    // The held item is passed twice, once for its action states and once as the item to be held; a
    // body part passes null for the second.
    hud->ShowMenuMiniAction(C::Stabbing, knife, knife);
    // Looks at the bars of every category, so bars left over from another one would fail here.
    for (const auto& [c, bars] : hud->dictMenuMiniActions) {
      EXPECT_EQ(bars.first->activeSelf(), c == C::Stabbing) << engine::enumName(c);
      EXPECT_EQ(bars.second->activeSelf(), c == C::Stabbing) << engine::enumName(c);
    }
    const auto& quick = hud->dictButtonMiniActions.at({C::Stabbing, A::QuickHoldWeapon});
    // The button is hidden on both sides when a hand cannot take the item; the rest of the bar is
    // shown either way.
    EXPECT_EQ(quick.first->activeSelf(), canHold);
    EXPECT_EQ(quick.second->activeSelf(), canHold);
    const auto& freeze = hud->dictButtonMiniActions.at({C::Stabbing, A::Freeze});
    EXPECT_TRUE(freeze.first->findChild("active")->activeSelf());
    EXPECT_TRUE(freeze.second->findChild("active")->activeSelf());
    EXPECT_FALSE(hud->dictButtonMiniActions.at({C::Stabbing, A::Active}).first->findChild("active")->activeSelf());
    EXPECT_EQ(hud->objectHolding.get(), &knife->gameObject());
    EXPECT_EQ(hud->animatorMiniAction->currentStateName(), "Show");
    // Removed before the second pass, which puts its own item in the same place.
    run->scene().destroy(&knife->gameObject());
    run->Frames(1);
  }
}

TEST_F(ActionMenuList, ABodyPartShowsTheLivingBarsAndReleaseOrAPowerPutsThemAway) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  hud->ShowMenuMiniAction(C::Living, ActionOf(Part(human)), nullptr);
  EXPECT_TRUE(hud->dictMenuMiniActions.at(C::Living).first->activeSelf());
  EXPECT_FALSE(hud->dictMenuMiniActions.at(C::Stabbing).first->activeSelf());
  hud->HideMenuMiniAction();
  // Putting the bars away is a matter of the animation: they slide out but stay active, and only
  // the reference to the held object is dropped.
  EXPECT_EQ(hud->animatorMiniAction->currentStateName(), "Hide");
  EXPECT_FALSE(hud->objectHolding);
  EXPECT_TRUE(hud->dictMenuMiniActions.at(C::Living).first->activeSelf()) << "the bars stay active";
  // This category has no bars of its own, so showing it switches off those of all the others,
  // including the Living ones left active above.
  hud->ShowMenuMiniAction(C::Power, ActionOf(Part(human)), nullptr);
  for (const auto& [c, bars] : hud->dictMenuMiniActions) {
    EXPECT_FALSE(bars.first->activeSelf()) << engine::enumName(c);
    EXPECT_FALSE(bars.second->activeSelf()) << engine::enumName(c);
  }
}

// --- Option panels ----------------------------------------------------------------------

TEST_F(ActionMenuList, TheTeamPanelBindsItsFourButtonsInTeamOrder) {
  ASSERT_EQ(hud->dictButtonSetTeams.size(), 4u);
  // A team's number is the index of its button in the panel, so moving a button in the layout
  // would bind it to another team.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(hud->dictButtonSetTeams.at(TeamLivingType(i)).get(), hud->panelSetTeam->child(std::size_t(i)));
}

TEST_F(ActionMenuList, OneHumansTeamTogglesAndIsNeverLit) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  Select({Part(human)});
  hud->ShowPanelSetTeam();
  hud->OnClickSetTeam(TeamLivingType::Red);
  EXPECT_EQ(PartOf(human)->HumanTeam(), TeamLivingType::Red);
  for (const auto& [team, button] : hud->dictButtonSetTeams) EXPECT_FALSE(button->findChild("active")->activeSelf());
  // The same team once more takes the human out of it again, back to None.
  hud->OnClickSetTeam(TeamLivingType::Red);
  EXPECT_EQ(PartOf(human)->HumanTeam(), TeamLivingType::None);
  for (const auto& [team, button] : hud->dictButtonSetTeams) EXPECT_FALSE(button->findChild("active")->activeSelf());
}

TEST_F(ActionMenuList, SeveralHumansTakeTheTeamTheLastListedDecides) {
  HumanController* red = DropHuman(0);
  HumanController* green = DropHuman(4);
  ASSERT_TRUE(red && green);
  struct Case {
    const char* name;
    // Which human is listed second is all that differs between the cases; the teams at the start
    // are the same.
    HumanController* last;  // listed second
    TeamLivingType both;
    bool redLit;
  };
  // The click is on Red both times. If green is last, it is not yet red, so both become Red and
  // the button lights. If red is last, it already has the team, so both go to None and the button
  // is dark.
  const Case cases[] = {{"the last is green", green, TeamLivingType::Red, true},
                        {"the last is red", red, TeamLivingType::None, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, because the click in the case before has changed both humans.
    PartOf(red)->SetHumanTeam(TeamLivingType::Red);
    PartOf(green)->SetHumanTeam(TeamLivingType::Green);
    HumanController* first = c.last == red ? green : red;
    Select({Part(first), Part(c.last)});
    hud->OnClickSetTeam(TeamLivingType::Red);
    EXPECT_EQ(PartOf(red)->HumanTeam(), c.both);
    EXPECT_EQ(PartOf(green)->HumanTeam(), c.both);
    EXPECT_EQ(hud->dictButtonSetTeams.at(TeamLivingType::Red)->findChild("active")->activeSelf(), c.redLit);
  }
}

TEST_F(ActionMenuList, ADeadHumanAndAnAlienBugNeverJoinATeam) {
  HumanController* live = DropHuman(0);
  HumanController* dead = DropHuman(3);
  HumanController* bug = DropHuman(6);
  ASSERT_TRUE(live && dead && bug);
  // Only the flag is set; the body stays whole, so its parts can still be selected.
  dead->isDied = true;
  // The bug reports its id only around each click (its parts have no table of their own).
  auto click = [&] {
    // Changed just for the click and put back at once, so that everything else treats the bug as
    // an ordinary human.
    bug->characterType = ObjectID::AlienBug;
    hud->OnClickSetTeam(TeamLivingType::Yellow);
    bug->characterType = ObjectID::TomatoMan;
  };
  // Each is tried alone first, then in a group where a living human does take the team.
  for (HumanController* alone : {dead, bug}) {
    Select({Part(alone)});
    click();
    EXPECT_EQ(PartOf(alone)->HumanTeam(), TeamLivingType::None);
  }
  Select({Part(live), Part(dead), Part(bug)});
  click();
  // The two that are refused do not hold up the click for the one that can join.
  EXPECT_EQ(PartOf(live)->HumanTeam(), TeamLivingType::Yellow);
  EXPECT_EQ(PartOf(dead)->HumanTeam(), TeamLivingType::None);
  EXPECT_EQ(PartOf(bug)->HumanTeam(), TeamLivingType::None);
}

TEST_F(ActionMenuList, TheGravityPanelOpensAtTheScaleAndSetsEverySelectedObject) {
  HumanController* one = DropHuman(0);
  HumanController* two = DropHuman(4);
  ASSERT_TRUE(one && two);
  auto* label = hud->txt_Gravity.get();
  ASSERT_NE(label, nullptr);
  auto gravity = [](HumanController* h) { return Part(h)->getComponent<IGeneralObject>()->GetCurrentGravity(); };
  Select({Part(one)});
  hud->ShowPanelChangeGravity();
  EXPECT_TRUE(Shown(hud->panelChangeGravity));
  EXPECT_FLOAT_EQ(hud->sliderGravity->value(), gravity(one));
  // A step to 0.5 first makes setting 1 a real change of value, wherever the panel opened.
  hud->sliderGravity->setValue(0.5f);
  hud->sliderGravity->setValue(1.0f);
  EXPECT_EQ(label->text(), "100%");
  // The selection grows while the panel is open, and the slider then acts on both humans without
  // the panel being shown again.
  Select({Part(one), Part(two)});
  // A body part's gravity is on or off: any scale above 0 keeps it on.
  hud->sliderGravity->setValue(0.25f);
  EXPECT_EQ(label->text(), "25%");
  hud->sliderGravity->setValue(0.125f);  // 12.5 rounds away from zero
  // Rounding halves to the even number would give 12% here.
  EXPECT_EQ(label->text(), "13%");
  hud->sliderGravity->setValue(0.0f);
  EXPECT_EQ(label->text(), "0%");
  EXPECT_FLOAT_EQ(gravity(one), 0.0f);
  EXPECT_FLOAT_EQ(gravity(two), 0.0f);
  // Several objects open at 1 and are set to it.
  hud->ShowPanelChangeGravity();
  // Opening the panel on several objects also writes to them: both stood at 0 and are back at 1
  // before the slider is touched.
  EXPECT_FLOAT_EQ(hud->sliderGravity->value(), 1.0f);
  EXPECT_FLOAT_EQ(gravity(one), 1.0f);
  EXPECT_FLOAT_EQ(gravity(two), 1.0f);
}

TEST_F(ActionMenuList, TheRangePanelOpensAtTheHumansRadiusOrSixAndSetsEverySelectedObject) {
  HumanController* one = DropHuman(0);
  HumanController* two = DropHuman(4);
  ASSERT_TRUE(one && two);
  auto radius = [&](HumanController* h) { return Part(h)->getComponent<IGeneralObject>()->GetCurrentRadiusAttack(); };
  // The lower end of the slider is also the radius that several humans are given when the panel
  // opens.
  EXPECT_FLOAT_EQ(hud->sliderRangeAttack->minValue(), 6.0f);
  EXPECT_FLOAT_EQ(hud->sliderRangeAttack->maxValue(), 16.0f);
  Select({Part(one)});
  // Moved off its lower end first, so that a panel opening at 6 whatever the human's radius would
  // stand out.
  hud->sliderRangeAttack->setValue(9.0f);
  hud->ShowPanelChangeRangeAttack();
  EXPECT_FLOAT_EQ(hud->sliderRangeAttack->value(), radius(one));
  Select({Part(one), Part(two)});
  hud->ShowPanelChangeRangeAttack();
  // With several selected, no one's own radius is shown: the panel starts at 6 and sets both
  // humans to it, whatever they had.
  EXPECT_FLOAT_EQ(hud->sliderRangeAttack->value(), 6.0f);
  EXPECT_EQ(hud->txt_radiusAttack->text(), "6");
  EXPECT_FLOAT_EQ(radius(one), 6.0f);
  EXPECT_FLOAT_EQ(radius(two), 6.0f);
  hud->sliderRangeAttack->setValue(7.0f);
  EXPECT_EQ(hud->txt_radiusAttack->text(), "7");
  // The second human follows the slider as well, not just the first in the list.
  EXPECT_FLOAT_EQ(radius(two), 7.0f);
}

TEST_F(ActionMenuList, TheScalePanelFollowsTheSelectionListItself) {
  engine::GameObject* a = Drop(ObjectID::Wood, 0);
  engine::GameObject* b = Drop(ObjectID::Wood, 3);
  ASSERT_TRUE(a && b);
  Select({a});
  hud->ShowPanelScale();
  EXPECT_TRUE(Shown(hud->panelResizeObject));
  auto* handles = hud->panelResizeObject->getComponent<PivotScaleEventController>();
  ASSERT_NE(handles, nullptr);
  // Added straight to the manager's list, past the HUD and after the panel has opened.
  mgr->multilObjectSelected.emplace_back(b);
  // Two targets mean that the handles look at the list itself. A copy made on opening would still
  // hold just the first object.
  EXPECT_EQ(handles->targetsScale().size(), 2u) << "an object selected afterwards is followed too";
}

}  // namespace
}  // namespace VelmoFramework::testing
