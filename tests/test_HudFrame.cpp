// The HUD's frame: what every show resets, the slides of the catalogue, the tool column and
// the new-item strip, the tabs, and what the arena asks of it.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/scene.hpp"
#include "engine/render/animator.hpp"
#include "engine/ui/canvas.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/UltilsFuntion.hpp"
#include "tests/hud_fixture.hpp"

namespace VelmoFramework::testing {
namespace {

using C = CategoryItemType;

// Public: the slide table names the readers.
class HudFrame : public HudFixture {
 public:
  // Each test starts just after the HUD's first show, with the slides of that show possibly still
  // running; tests that read positions settle first.
  void SetUp() override { Enter(); }
  // -2 when the catalogue is open and 850 when it is shut.
  float MenuItemY() const { return hud->rectContainMenuItem->anchoredPosition().y; }
  // The column opens by growing: 0 is shut and 189 is open.
  float ToolColumnHeight() const { return hud->rectContainTabItemTool->sizeDelta().y; }
  // -180 when the strip is open and -32.5 when it is shut.
  float StripX() const { return hud->rectBottomRight->anchoredPosition().x; }
  bool Active(const engine::Ref<engine::GameObject>& o) const { return o && o->activeSelf(); }
};

TEST_F(HudFrame, EveryShowResetsTheHud) {
  // The same list is checked after both shows, so a value that is right only on a fresh HUD fails
  // the second time.
  auto check = [&](const char* when) {
    // The show starts slides, and the positions below are their end values.
    Settle();
    EXPECT_TRUE(Panel(C::Living)->activeSelf()) << when;
    EXPECT_TRUE(ChildOn(Tab(C::Living), "active")) << when;
    EXPECT_EQ(hud->categorySelected, C::Living) << when;
    EXPECT_FLOAT_EQ(MenuItemY(), -2.0f) << when;
    EXPECT_FLOAT_EQ(ToolColumnHeight(), 0.0f) << when;
    for (C c : hud->menuSideRight) EXPECT_FALSE(Panel(c)->activeSelf()) << when;
    EXPECT_TRUE(hud->isShowingMenuNewItem) << when;
    EXPECT_FLOAT_EQ(StripX(), -180.0f) << when;
    EXPECT_EQ(hud->lastWeaponSelected, (UIGameplay::ButtonKey{ObjectID::None, ""})) << when;
    for (const auto& [key, button] : hud->dictButtonWeapons) EXPECT_FALSE(ChildOn(button.get(), "active")) << when;
    EXPECT_FLOAT_EQ(run->scene().time().timeScale(), 1.0f) << when;
    EXPECT_FALSE(run->root().generalVariables->isPauseGame) << when;
    EXPECT_FALSE(run->root().generalVariables->isSlowMotion) << when;
    EXPECT_FALSE(hud->goToast->activeSelf()) << when;
    EXPECT_EQ(hud->animatorMiniAction->currentStateName(), "Hide") << when;
    // The level starts at 1 here, although choosing a liquid item moves the slider to 0.
    EXPECT_FLOAT_EQ(hud->currentLevelLiquid, 1.0f) << when;
    EXPECT_TRUE(mgr->corouInputAction.running()) << when;
    EXPECT_FALSE(hud->IsShowingMenuAction()) << when;
  };
  check("first show");

  // Choose an item, pause, slow down, open the tools, move the slider: the next show undoes it.
  hud->OnClickItem(C::Living, ObjectID::TomatoMan);
  hud->ShowMenuItemTool(true);
  hud->OnSliderLevelLiquidChange(3.0f);
  run->root().generalVariables->isPauseGame = true;
  run->root().generalVariables->isSlowMotion = true;
  // The two flags and the clock are separate state, so a show has to restore all three.
  UltilsFuntion::ChangeTimeScale(run->scene(), 0.0f);
  // Two frames leave the tool column part way open, so the next show also has to overrule a
  // running slide.
  run->Frames(2);
  // Hiding and showing the object is what runs the HUD's hooks; no reset is called by hand.
  hud->gameObject().setActive(false);
  EXPECT_FALSE(mgr->corouInputAction.running()) << "hiding stops the touch loop";
  hud->gameObject().setActive(true);
  check("second show");
}

// ResetUI alone (the clear-all button) also leaves nothing chosen and the game running.
TEST_F(HudFrame, ResetLeavesNoChoiceNoPauseAndNoSlowMotion) {
  hud->OnClickItem(C::Living, ObjectID::SnowMan);
  // Makes sure there is a highlight to lose.
  ASSERT_TRUE(ChildOn(Button(ObjectID::SnowMan), "active"));
  run->root().generalVariables->isPauseGame = true;
  run->root().generalVariables->isSlowMotion = true;
  UltilsFuntion::ChangeTimeScale(run->scene(), 0.0f);
  // Called directly and checked without running a frame, so everything below has to change within
  // the call.
  hud->ResetUI();
  EXPECT_FLOAT_EQ(run->scene().time().timeScale(), 1.0f);
  EXPECT_FALSE(run->root().generalVariables->isPauseGame);
  EXPECT_FALSE(run->root().generalVariables->isSlowMotion);
  EXPECT_FALSE(ChildOn(Button(ObjectID::SnowMan), "active"));
  EXPECT_EQ(hud->lastWeaponSelected, (UIGameplay::ButtonKey{ObjectID::None, ""}));
  // The pause icon means the game is running, and the hide icon means the menus are showing; each
  // button has exactly one of its two icons on.
  EXPECT_TRUE(ChildOn(hud->btPauseResume.get(), "icon_pause"));
  EXPECT_FALSE(ChildOn(hud->btPauseResume.get(), "icon_resume"));
  EXPECT_TRUE(ChildOn(hud->btShowHideAll.get(), "icon_hide"));
  EXPECT_FALSE(ChildOn(hud->btShowHideAll.get(), "icon_show"));
}

// Each slide ends at its value, on real time, so it moves while the game is paused.
TEST_F(HudFrame, SlidesEndAtTheirValuesWhileTheGameIsPaused) {
  struct Case {
    const char* name;
    std::function<void()> slide;
    std::function<float()> read;
    float end;
  };
  auto menuY = [this] { return MenuItemY(); };
  auto tools = [this] { return ToolColumnHeight(); };
  auto strip = [this] { return StripX(); };
  // The order matters. After a show the catalogue is open, the tools are shut and the strip is
  // open, so each slide starts at the other end from its target. Swapping a pair would leave a
  // slide with no way to go, and the check for movement would fail.
  const Case cases[] = {
      {"catalogue shut", [this] { hud->ShowMenuItem(false); }, menuY, 850.0f},
      {"catalogue open", [this] { hud->ShowMenuItem(true); }, menuY, -2.0f},
      {"tools open", [this] { hud->ShowMenuItemTool(true); }, tools, 189.0f},
      {"tools shut", [this] { hud->ShowMenuItemTool(false); }, tools, 0.0f},
      {"strip shut", [this] { hud->ShowMenuNewItem(false); }, strip, -32.5f},
      {"strip open", [this] { hud->ShowMenuNewItem(true); }, strip, -180.0f},
  };
  // Lets the show's own slides finish, so that each case starts from rest.
  Settle();
  UltilsFuntion::ChangeTimeScale(run->scene(), 0.0f);
  for (const Case& c : cases) {
    c.slide();
    // Read after the call but before any frame, so it is the point the slide sets out from.
    const float start = c.read();
    // Two frames are enough to see movement but too few to arrive, which tells a slide from a
    // jump.
    run->Frames(2);
    const float mid = c.read();
    EXPECT_NE(mid, start) << c.name << ": moves while paused";
    EXPECT_NE(mid, c.end) << c.name << ": not at once";
    Settle();
    EXPECT_FLOAT_EQ(c.read(), c.end) << c.name;
  }
}

// A second call while a slide runs starts from where the slide is, not from its start.
TEST_F(HudFrame, ASecondSlideRestartsFromWhereTheFirstIs) {
  Settle();
  hud->ShowMenuItem(false);
  // Stops part way, somewhere between -2 and 850.
  run->Frames(2);
  const float part = MenuItemY();
  ASSERT_GT(part, -2.0f);
  ASSERT_LT(part, 850.0f);
  hud->ShowMenuItem(true);
  // One frame is enough: a slide restarted from the shut end would now be above part, and a jump
  // to the target would already be at -2. The value has to lie between the two.
  run->Frames(1);
  EXPECT_LT(MenuItemY(), part) << "heads back at once";
  EXPECT_GT(MenuItemY(), -2.0f);
  Settle();
  EXPECT_FLOAT_EQ(MenuItemY(), -2.0f);
  // No slide may be left on the rectangle, or the first one could still pull it towards 850.
  EXPECT_EQ(run->scene().tweens().countOf(hud->rectContainMenuItem.get()), 0u);
}

TEST_F(HudFrame, TogglesTurnTheirIconsAtOnce) {
  // No frame runs between a call and its reading, so the icon has to turn within the call and not
  // along with the slide.
  auto angle = [](const engine::Ref<engine::GameObject>& button) {
    return button->findChild("icon")->transform().localEulerAngles().z;
  };
  hud->ShowMenuItem(false);
  EXPECT_NEAR(angle(hud->btShowHideMenuItem), 180.0f, 0.01f);
  hud->ShowMenuItem(true);
  EXPECT_NEAR(angle(hud->btShowHideMenuItem), 0.0f, 0.01f);
  hud->ShowMenuItemTool(false);
  EXPECT_NEAR(angle(hud->btShowHideMenuTool), 180.0f, 0.01f);
  hud->ShowMenuNewItem(true);
  EXPECT_NEAR(angle(hud->btShowHideMenuNewItem), 270.0f, 0.01f);  // -90 read back wrapped
  hud->ShowMenuNewItem(false);
  EXPECT_NEAR(angle(hud->btShowHideMenuNewItem), 90.0f, 0.01f);
}

TEST_F(HudFrame, ARightTabTogglesItsPanelAndLeavesTheCatalogue) {
  Settle();
  // Shut first, so that opening a right panel can be seen to bring the catalogue back.
  hud->ShowMenuItem(false);
  Settle();
  const std::size_t ads = Interstitials();
  Click(Tab(C::Power));
  EXPECT_EQ(Interstitials(), ads + 1);
  EXPECT_TRUE(Panel(C::Power)->activeSelf());
  EXPECT_TRUE(ChildOn(Tab(C::Power), "active"));
  EXPECT_TRUE(Panel(C::Living)->activeSelf()) << "the left panel stays";
  EXPECT_EQ(hud->categorySelected, C::Living);
  Settle();
  EXPECT_FLOAT_EQ(MenuItemY(), -2.0f) << "the catalogue slid open";

  // Tapped while Power is open, so that panel has to close without a tap of its own.
  Click(Tab(C::Weather));
  EXPECT_FALSE(Panel(C::Power)->activeSelf()) << "one right panel at a time";
  EXPECT_FALSE(ChildOn(Tab(C::Power), "active"));
  EXPECT_TRUE(Panel(C::Weather)->activeSelf());

  // The slide to 850 is still under way when the tap comes. A tap that closes a panel must not
  // turn it round, while one that opens a panel would.
  hud->ShowMenuItem(false);
  Click(Tab(C::Weather));
  EXPECT_FALSE(Panel(C::Weather)->activeSelf()) << "a second tap closes it";
  EXPECT_FALSE(ChildOn(Tab(C::Weather), "active"));
  Settle();
  EXPECT_FLOAT_EQ(MenuItemY(), 850.0f) << "and leaves the catalogue where it is";
}

TEST_F(HudFrame, ALeftTabOpensItsPanelAloneAndClosesTheRightOnesAndTheActionMenu) {
  const int categories = Events("ClickCategory");
  // Opens a right panel and, on the next line, the action menu, so that the left tab has both to
  // close.
  Click(Tab(C::Power));
  hud->rectContainMenuAction->gameObject().setActive(true);
  EXPECT_TRUE(hud->IsShowingMenuAction());
  Click(Tab(C::Material));
  EXPECT_EQ(hud->categorySelected, C::Material);
  EXPECT_FALSE(hud->rectContainMenuAction->gameObject().activeSelf());
  EXPECT_FALSE(hud->IsShowingMenuAction());
  // Goes through the panels of both sides: only Material's may be open. The highlight is compared
  // for left tabs only.
  for (const auto& [c, group] : hud->dictMenuGroupItems) {
    EXPECT_EQ(group.panel->activeSelf(), c == C::Material) << engine::enumName(c);
    if (hud->dictTabMenuLeft.contains(c)) {
      EXPECT_EQ(ChildOn(group.tab.get(), "active"), c == C::Material) << engine::enumName(c);
    }
  }
  // The right and the left tap each log one event.
  EXPECT_EQ(Events("ClickCategory"), categories + 2);
}

// Hide-all puts the whole HUD out of play: the arena then drops nothing on a tap.
TEST_F(HudFrame, TheArenaSeesAnOpenActionMenuOrAHiddenHud) {
  EXPECT_FALSE(hud->IsShowingMenuAction());
  // The action menu is shut here, so the answer can only come from this flag. It is set back below
  // so that the next answer comes from the menu.
  hud->isShowingAllMenu = false;
  EXPECT_TRUE(hud->IsShowingMenuAction());
  hud->isShowingAllMenu = true;
  hud->rectContainMenuAction->gameObject().setActive(true);
  EXPECT_TRUE(hud->IsShowingMenuAction());
}

TEST_F(HudFrame, HideAllShutsTheToolsTheStripAndEveryOptionPanel) {
  // The tool column is shut after a show and has to be opened first; the strip is open already.
  hud->ShowMenuItemTool(true);
  // Walks over pointers to the HUD's own references, so the same five panels are opened here and
  // checked below.
  for (engine::Ref<engine::GameObject>* p :
       {&hud->panelResizeObject, &hud->panelChangeGravity, &hud->panelChangeRangeAttack, &hud->panelChangeLevelLiquid,
        &hud->panelSetTeam})
    (*p)->setActive(true);
  hud->HideAllMenuControll();
  Settle();
  EXPECT_FALSE(hud->isShowingItemTool);
  EXPECT_FALSE(hud->isShowingMenuNewItem);
  EXPECT_FLOAT_EQ(ToolColumnHeight(), 0.0f);
  EXPECT_FLOAT_EQ(StripX(), -32.5f);
  for (C c : hud->menuSideRight) EXPECT_FALSE(Panel(c)->activeSelf());
  for (const engine::Ref<engine::GameObject>* p :
       {&hud->panelResizeObject, &hud->panelChangeGravity, &hud->panelChangeRangeAttack, &hud->panelChangeLevelLiquid,
        &hud->panelSetTeam})
    EXPECT_FALSE((*p)->activeSelf()) << (*p)->name();
  // Stays visible while the rest is put away.
  EXPECT_TRUE(hud->goTopRight->activeSelf());

  // Switched off by hand, not slid shut, so ForceShowMenuItem has to activate the object itself.
  hud->rectContainMenuItem->gameObject().setActive(false);
  hud->ForceShowMenuItem();
  EXPECT_TRUE(hud->rectContainMenuItem->gameObject().activeSelf());
}

TEST_F(HudFrame, TheToastShowsTheTextAndGoesAway) {
  hud->ShowToast("Snow Man");
  EXPECT_TRUE(hud->goToast->activeSelf());
  EXPECT_EQ(hud->txt_contentToast->text(), "Snow Man");
  // With the game's clock stopped, only real time can move the fade.
  UltilsFuntion::ChangeTimeScale(run->scene(), 0.0f);
  // It fades in, holds and fades out, on real time.
  auto* group = hud->goToast->getComponent<engine::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  // A frame is 1/16 s here: this first one is about 0.06 s in, early in the fade. Fifteen more
  // make 16 frames or 1 s, when the toast is fully shown, and 24 more make 40 frames or 2.5 s,
  // when it is gone.
  run->Frames(1);
  EXPECT_LT(group->alpha, 0.7f);
  run->Frames(15);  // 1 s in
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  run->Frames(24);  // 2.5 s of real time
  EXPECT_FALSE(hud->goToast->activeSelf());
}

// The HUD starts with every flip off and the action-menu box from the screen's shape.
TEST_F(HudFrame, CreationSetsTheFlipsAndTheActionMenuBox) {
  ASSERT_EQ(hud->categoryFlipStatusMap.size(), 12u);
  for (const auto& [c, on] : hud->categoryFlipStatusMap) EXPECT_FALSE(on);
  // Written to the HUD's map and read back through the arena's own link to the HUD, so both have
  // to reach the same map.
  hud->categoryFlipStatusMap[C::Material] = true;
  EXPECT_TRUE(mgr->hud->categoryFlipStatus(C::Material));
  // Half the height of an area 1100 wide with the screen's shape; 170 is then kept free at each
  // edge. Across, that is 550 - 170 = 380. On a screen of 2000 by 1000, halfH is 275 and the box
  // runs from -105 to 105.
  const float halfH = 550.0f * float(engine::Screen::height()) / float(engine::Screen::width());
  EXPECT_FLOAT_EQ(hud->minXMenuAction, -380.0f);
  EXPECT_FLOAT_EQ(hud->maxXMenuAction, 380.0f);
  EXPECT_NEAR(hud->minYMenuAction, 170.0f - halfH, 1e-3);
  EXPECT_NEAR(hud->maxYMenuAction, halfH - 170.0f, 1e-3);
}

// During shutdown the arena controller may go first: hiding the HUD then does nothing.
TEST_F(HudFrame, HidingAfterTheArenaControllerWentDoesNothing) {
  // Destroyed at once and not at the end of a frame, so the controller is already gone when the
  // HUD is hidden.
  run->scene().destroyImmediate(&mgr->gameObject());
  ASSERT_FALSE(run->root().gameplayMgr);
  // Hiding normally stops the controller's touch loop. With no controller left, the hook has to
  // skip that step and still let the object go inactive.
  hud->gameObject().setActive(false);
  EXPECT_FALSE(hud->gameObject().activeSelf());
}

}  // namespace
}  // namespace VelmoFramework::testing
