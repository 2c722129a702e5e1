// The HUD's catalogue: tabs and panels from the item table, their sizes, the new-item strip
// and tags, and what a tap on an item, a strip button or a mod button chooses.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/GameEvents.hpp"
#include "sandbox/WeatherMgr.hpp"
#include "tests/hud_fixture.hpp"
#include "ui/NewItemUI.hpp"

namespace VelmoFramework::testing {
namespace {

using C = CategoryItemType;
using O = ObjectID;

class HudCatalogue : public HudFixture {};

// Any ObjectIDs will do for a fixture table: only the rows' categories, sprites and flags count.
std::vector<DataWeapon> Rows(C category, int count, int hiddenFrom = 1000, int first = 1) {
  // Ids run up from first, while hiddenFrom is an index into the rows and not an id:
  // Rows(C::Living, 5, 4, 1) gives ids 1 to 5 and hides index 4, which is id 5. The default of
  // 1000 hides nothing at the counts used here.
  std::vector<DataWeapon> rows;
  for (int i = 0; i < count; ++i) rows.push_back(HudRow(static_cast<O>(first + i), category, i >= hiddenFrom));
  return rows;
}

TEST_F(HudCatalogue, TabsAreBoundInOrderAndColumns) {
  Enter();
  const std::pair<C, const char*> left[] = {
      {C::Living, "tabLive"},         {C::Stabbing, "tabStabbing"}, {C::FireArm, "tabGun"},
      {C::Explosive, "tabExplosive"}, {C::Material, "tabMaterial"}, {C::Chemical, "tabChemical"},
      {C::Vehicle, "tabVehicle"},     {C::Clothes, "tabClothes"},   {C::Mechanics, "tabMechanics"}};
  // Kept apart from the left tabs because their panels hang under the tool rectangle and because a
  // tap on one has a different effect on categorySelected.
  const std::pair<C, const char*> right[] = {{C::Power, "bt_power"}, {C::Tool, "bt_tool"}, {C::Weather, "bt_weather"}};
  ASSERT_EQ(hud->dictTabMenuLeft.size(), 9u);
  ASSERT_EQ(hud->dictTabMenuRight.size(), 3u);
  ASSERT_EQ(hud->dictMenuGroupItems.size(), 12u);
  for (const auto& [c, name] : left) {
    EXPECT_EQ(hud->dictTabMenuLeft.at(c)->name(), name);
    EXPECT_EQ(Panel(c)->parent(), &hud->rectContainMenuItem->gameObject()) << name;
    // The group's name is not on the tab; it is read further down from the panel.
    EXPECT_EQ(Tab(c)->findRecursive("txt_group"), nullptr);
    Click(Tab(c));
    EXPECT_EQ(hud->categorySelected, c) << name;
    EXPECT_TRUE(Panel(c)->activeSelf()) << name;
  }
  // Must run after the left loop: that loop ends on Mechanics, so categorySelected still being
  // Mechanics shows that the right taps left it alone.
  for (const auto& [c, name] : right) {
    EXPECT_EQ(hud->dictTabMenuRight.at(c)->name(), name);
    EXPECT_EQ(Panel(c)->parent(), &hud->rectContainMenuTool->gameObject()) << name;
    Click(Tab(c));
    EXPECT_TRUE(Panel(c)->activeSelf()) << name;
    EXPECT_EQ(hud->categorySelected, C::Mechanics) << "a right tab never sets it";
  }
  // Searches from the panel's root at any depth, so the text can move inside the panel as long as
  // its object keeps the name txt_group.
  auto header = [&](C c) {
    return TransformExtension::FindTransformRecursive(Panel(c)->transform(), "txt_group")
        ->gameObject()
        .getComponent<engine::UiText>()
        ->text();
  };
  EXPECT_EQ(header(C::FireArm), "FireArm");
  EXPECT_EQ(header(C::Weather), "Weather");
}

// Rows of three, 83 high each, plus 150; hidden buttons count, rows without a sprite do not.
TEST_F(HudCatalogue, PanelsAreSizedByTheirButtonCountAtTheFirstFrame) {
  std::vector<DataWeapon> rows;
  auto add = [&rows](std::vector<DataWeapon> more) { rows.insert(rows.end(), more.begin(), more.end()); };
  // Ids 1 to 7; indexes 5 and 6 are hidden, so item 6 below is one of the hidden ones.
  add(Rows(C::Living, 7, 5, 1));  // two hidden
  add(Rows(C::Stabbing, 1, 9, 20));
  // Ids 30 to 32, of which 32 is hidden. If hidden rows were left out the count would be 2 and not
  // 3.
  add(Rows(C::FireArm, 3, 2, 30));  // one hidden
  add(Rows(C::Explosive, 4, 9, 40));
  rows.push_back(HudRow(static_cast<O>(50), C::Explosive, false, ""));  // no sprite: no button
  Enter(rows, std::vector<O>{});
  struct Case {
    C category;
    int buttons;
    float height;
  };
  // The height is 83 times the button count divided by three and rounded up, plus 150. Four
  // buttons need two rows: 2 * 83 + 150 = 316. Seven need three: 3 * 83 + 150 = 399. One and three
  // both fit one row and give 233, and an empty panel keeps the bare 150.
  const Case cases[] = {{C::Material, 0, 150.0f},
                        {C::Stabbing, 1, 233.0f},
                        {C::FireArm, 3, 233.0f},
                        {C::Explosive, 4, 316.0f},
                        {C::Living, 7, 399.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(hud->dictMenuGroupItems.at(c.category).groupItem->gameObject().childCount(), size_t(c.buttons))
        << engine::enumName(c.category);
    EXPECT_FLOAT_EQ(PanelContentHeight(c.category), c.height) << engine::enumName(c.category);
  }
  // The lookup gives null for a row without a button, while a hidden row gives a button that is
  // switched off. Callers have to tell the two apart.
  EXPECT_EQ(Button(static_cast<O>(50)), nullptr);
  ASSERT_NE(Button(static_cast<O>(6)), nullptr);
  EXPECT_FALSE(Button(static_cast<O>(6))->activeSelf()) << "a hidden item keeps an inactive button";
  EXPECT_EQ(Button(static_cast<O>(1))->name(), std::string(engine::enumName(static_cast<O>(1))) + "__ItemPrefab");
  // The flip button has to stay the last child of its parent once the catalogue is built.
  EXPECT_EQ(hud->btFlip->parent()->child(hud->btFlip->parent()->childCount() - 1), hud->btFlip.get());
}

// New items lead their panel in reverse table order, tagged, and light their tab; hidden new
// items are tagged but stay out of the strip.
TEST_F(HudCatalogue, NewItemsLeadTheirPanelAndLightTheirTab) {
  std::vector<DataWeapon> rows = Rows(C::Living, 5, 4, 1);          // 1..5, 5 hidden
  rows.push_back(HudRow(static_cast<O>(9), C::Living, false, ""));  // new but without a sprite
  rows.push_back(HudRow(static_cast<O>(20), C::Stabbing));
  rows.push_back(HudRow(static_cast<O>(30), C::FireArm, true));  // hidden and new
  // One new item for each case: 2 and 4 are plain, 5 is hidden, 9 has no sprite and 30 is hidden
  // and alone in its category. Stabbing gets none, so its tab has to stay dark.
  Enter(rows,
        std::vector<O>{static_cast<O>(2), static_cast<O>(4), static_cast<O>(5), static_cast<O>(9), static_cast<O>(30)});
  engine::GameObject& living = hud->dictMenuGroupItems.at(C::Living).groupItem->gameObject();
  // Ids 1 to 5 have buttons, hidden 5 included; 9 has none.
  ASSERT_EQ(living.childCount(), 5u);
  // The table order 1, 2, 3, 4 becomes 4, 2, 1: the later new item comes first and the old ones
  // follow. Hidden 5 is new and tagged but does not take the lead.
  EXPECT_EQ(living.child(0), Button(static_cast<O>(4)));
  EXPECT_EQ(living.child(1), Button(static_cast<O>(2)));
  EXPECT_EQ(living.child(2), Button(static_cast<O>(1)));
  for (int id : {2, 4, 5}) EXPECT_TRUE(DescendantOn(Button(static_cast<O>(id)), "tagnew")) << id;
  for (int id : {1, 3}) EXPECT_FALSE(DescendantOn(Button(static_cast<O>(id)), "tagnew")) << id;
  EXPECT_TRUE(DescendantOn(Tab(C::Living), "tagnew"));
  EXPECT_FALSE(DescendantOn(Tab(C::Stabbing), "tagnew"));
  EXPECT_TRUE(DescendantOn(Tab(C::FireArm), "tagnew")) << "a hidden new item lights its tab";
  engine::GameObject& strip = *hud->containMenuNewItemGroup;
  // Only 2 and 4 qualify. They stand here in table order, the reverse of their order in the panel.
  ASSERT_EQ(strip.childCount(), 2u) << "no hidden or sprite-less item in the strip";
  EXPECT_EQ(strip.child(0)->name(), std::string(engine::enumName(static_cast<O>(2))) + "__newItemPrefab");
  EXPECT_EQ(strip.child(1)->getComponent<NewItemUI>()->objectID, static_cast<O>(4));
  EXPECT_TRUE(DescendantOn(strip.child(0), "tagnew"));

  // The tag handler clears a button's tag and the tab's once none of the category shows one.
  hud->OnClickNewItem(static_cast<O>(2));
  EXPECT_FALSE(DescendantOn(Button(static_cast<O>(2)), "tagnew"));
  // Items 4 and 5 still show their tags, so the tab has to keep its own.
  EXPECT_TRUE(DescendantOn(Tab(C::Living), "tagnew"));
  // Hidden 5 counts towards the tab's tag although it has no strip button to tap, so its handler
  // is called directly. Without that call the tab would stay lit.
  hud->OnClickNewItem(static_cast<O>(4));
  hud->OnClickNewItem(static_cast<O>(5));
  EXPECT_FALSE(DescendantOn(Tab(C::Living), "tagnew"));
}

TEST_F(HudCatalogue, TheStripIsOneRowPerTwoNewItems) {
  struct Case {
    int newItems;
    float height;
  };
  // The height is 120 plus 75 for each full pair, so one item adds nothing: 0 and 1 give 120, 2
  // gives 120 + 75 = 195, and 28 gives 120 + 14 * 75 = 1170.
  for (const Case& c : {Case{0, 120.0f}, Case{1, 120.0f}, Case{2, 195.0f}, Case{4, 270.0f}, Case{28, 1170.0f}}) {
    std::vector<O> fresh;
    for (int i = 0; i < c.newItems; ++i) fresh.push_back(static_cast<O>(1 + i));
    // Thirty rows cover the largest case, so each new id has a visible row and the strip's count
    // equals newItems.
    Enter(Rows(C::Living, 30), fresh);
    // The height is set on the group's parent, while the buttons are children of the group itself.
    engine::RectTransform* holder = hud->containMenuNewItemGroup->parent()->getComponent<engine::RectTransform>();
    EXPECT_FLOAT_EQ(holder->sizeDelta().y, c.height) << c.newItems;
    EXPECT_EQ(hud->containMenuNewItemGroup->childCount(), size_t(c.newItems));
    // Ends this game before the next case enters a new one. The holder and the other pointers
    // taken from it are dead from here on.
    run.reset();
  }
}

TEST_F(HudCatalogue, ChooseRetapAndRetapAgain) {
  Enter();
  engine::GameObject* snow = Button(O::SnowMan);
  ASSERT_NE(snow, nullptr);
  // A baseline, so that requests made while entering the arena do not count.
  const std::size_t ads = Interstitials();
  Click(snow);
  EXPECT_EQ(mgr->itemSelected, O::SnowMan);
  EXPECT_EQ(mgr->categorySelected, C::Living);
  EXPECT_TRUE(ChildOn(snow, "active"));
  EXPECT_TRUE(hud->goToast->activeSelf());
  EXPECT_EQ(hud->txt_contentToast->text(), "Snow Man");
  // Put away by hand because the first tap's toast is still up; the checks after the next taps
  // would otherwise see the old one.
  hud->goToast->setActive(false);

  Click(snow);
  EXPECT_EQ(mgr->itemSelected, O::None);
  EXPECT_FALSE(ChildOn(snow, "active"));
  EXPECT_FALSE(hud->goToast->activeSelf()) << "no toast on a re-tap";
  // The third tap chooses the item again but stays silent, because the button is the same one as
  // before. A toast needs a tap on a different item.
  Click(snow);
  EXPECT_EQ(mgr->itemSelected, O::SnowMan);
  EXPECT_TRUE(ChildOn(snow, "active"));
  EXPECT_FALSE(hud->goToast->activeSelf());
  // Three taps, three requests and three events: the tap that deselects counts like the others.
  EXPECT_EQ(Interstitials(), ads + 3);
  EXPECT_EQ(Events("ClickItem"), 3);

  // The item differs from the last one tapped, so the toast comes back and only one button stays
  // lit.
  Click(Button(O::MetalMan));
  EXPECT_FALSE(ChildOn(snow, "active")) << "the highlight moves";
  EXPECT_TRUE(ChildOn(Button(O::MetalMan), "active"));
  EXPECT_EQ(mgr->itemSelected, O::MetalMan);
  EXPECT_TRUE(hud->goToast->activeSelf());
}

TEST_F(HudCatalogue, TheLiquidPanelFollowsTheLevelItemsAndItsSlider) {
  Enter();
  // A value the slider is not given in this test, so a reading of 0 proves that the event was
  // raised.
  float raised = -1.0f;
  run->root().gameEvents->onChangeLevelLiquid.subscribe(&hud->gameObject(), [&raised](float v) { raised = v; });
  // Moves the slider off 0 without raising the event. The tap's move to 0 is then a real change,
  // and raised is still -1 until it happens.
  hud->sliderChangeLevelLiquid->setValueWithoutNotify(4.0f);
  Click(Tab(C::Power));  // a button in a shut panel cannot be tapped
  Click(Button(O::LevelWater));
  EXPECT_TRUE(hud->panelChangeLevelLiquid->activeSelf());
  EXPECT_FLOAT_EQ(hud->sliderChangeLevelLiquid->value(), 0.0f);
  EXPECT_FLOAT_EQ(raised, 0.0f) << "the slider moved to 0";
  // Unlike the silent setter above, this one runs the change handler, which has to store the level
  // and pass it on through the event.
  hud->sliderChangeLevelLiquid->setValue(2.5f);
  EXPECT_FLOAT_EQ(raised, 2.5f);
  EXPECT_FLOAT_EQ(hud->currentLevelLiquid, 2.5f);
  Click(Button(O::LevelWater));
  EXPECT_FALSE(hud->panelChangeLevelLiquid->activeSelf()) << "deselecting hides it";
  Click(Button(O::LevelAcid));
  EXPECT_TRUE(hud->panelChangeLevelLiquid->activeSelf());
  // Picked while the acid level's panel is open, so the panel has to close without a deselecting
  // tap.
  Click(Button(O::Blast));
  EXPECT_FALSE(hud->panelChangeLevelLiquid->activeSelf()) << "any power hides it";
}

TEST_F(HudCatalogue, AWeatherButtonStaysLitOnlyWhileItsWeatherShows) {
  Enter();
  ASSERT_TRUE(mgr->weatherMgr);
  engine::GameObject* rain = Button(O::Rain);
  Click(Tab(C::Weather));
  Click(rain);
  // The first check ties the highlight to the weather's state and the next one pins that state to
  // on. Alone, the first would also pass if the tap had done nothing.
  EXPECT_EQ(ChildOn(rain, "active"), mgr->weatherMgr->IsWeatherActive(O::Rain));
  EXPECT_TRUE(ChildOn(rain, "active"));
  Click(rain);  // a re-tap
  EXPECT_FALSE(mgr->weatherMgr->IsWeatherActive(O::Rain));
  EXPECT_FALSE(ChildOn(rain, "active"));
}

// A strip button acts only once the HUD exists; then it opens the item's tab and chooses it.
TEST_F(HudCatalogue, StripButtonsOpenTheTabAndChooseTheItem) {
  Enter();
  // Looked up by objectID and not by position, because the strip's order depends on the item
  // table.
  engine::GameObject* stripSnow = nullptr;
  for (size_t i = 0; i < hud->containMenuNewItemGroup->childCount(); ++i)
    if (auto* ui = hud->containMenuNewItemGroup->child(i)->getComponent<NewItemUI>(); ui->objectID == O::SnowMan)
      stripSnow = &ui->gameObject();
  ASSERT_NE(stripSnow, nullptr) << "SnowMan is a new item with a row";
  // Leaves Living, so that its return below can only come from the strip button. The baselines are
  // taken after this tap, which makes its own request and event.
  Click(Tab(C::Material));
  const int categories = Events("ClickCategory");
  const std::size_t ads = Interstitials();
  Click(stripSnow);
  EXPECT_EQ(hud->categorySelected, C::Living);
  EXPECT_TRUE(Panel(C::Living)->activeSelf());
  EXPECT_EQ(mgr->itemSelected, O::SnowMan);
  EXPECT_TRUE(ChildOn(Button(O::SnowMan), "active"));
  EXPECT_EQ(Events("ClickCategory"), categories + 1);
  EXPECT_EQ(Interstitials(), ads + 2) << "the tab's and the item's";
  // The tap runs the tab and the item again. A left tab leaves its open panel open, while the
  // item's re-tap clears the choice.
  Click(stripSnow);
  EXPECT_EQ(mgr->itemSelected, O::None) << "a second tap deselects";
  EXPECT_TRUE(Panel(C::Living)->activeSelf());
}

TEST_F(HudCatalogue, ASecondTapOnARightSideStripButtonClosesItsPanel) {
  std::vector<DataWeapon> rows{HudRow(O::TomatoMan, C::Living), HudRow(O::Rope, C::Tool)};
  // Rope is the only new item, so child 0 of the strip is certain to be its button.
  Enter(rows, std::vector<O>{O::Rope});
  ASSERT_EQ(hud->containMenuNewItemGroup->childCount(), 1u);
  engine::GameObject* strip = hud->containMenuNewItemGroup->child(0);
  Click(strip);
  EXPECT_TRUE(Panel(C::Tool)->activeSelf());
  EXPECT_EQ(mgr->itemSelected, O::Rope);
  // A right tab toggles, so the same path that opened the Tool panel now shuts it, unlike a left
  // item's panel, which stays open.
  Click(strip);
  EXPECT_FALSE(Panel(C::Tool)->activeSelf());
}

TEST(HudStripButton, DoesNothingBeforeTheHudExists) {
  // Declared before the run so that it is destroyed after it; the game's data folder has to
  // outlive the game.
  TempDataDir data;
  GameRun run(data.path());
  ASSERT_TRUE(run.StartToHome());
  // The condition under test: the game is at home and the HUD has not been made yet.
  ASSERT_FALSE(run.root().uiMgr->uiGameplay);
  engine::GameObject* group = run.Find("GroupItem");
  ASSERT_NE(group, nullptr);
  ASSERT_GT(group->childCount(), 0u) << "the home strip";
  const std::size_t ads = run.root().adsMgr->RequestCount(AdsType::Interstitial);
  auto* button = group->child(0)->getComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  // The click goes straight to the widget, since there is no HUD here. An unchanged request count
  // shows that the handler stopped before the tab's and the item's steps, both of which ask for an
  // advert.
  button->click();
  EXPECT_EQ(run.root().adsMgr->RequestCount(AdsType::Interstitial), ads);
  EXPECT_FALSE(run.root().uiMgr->uiGameplay);
}

}  // namespace
}  // namespace VelmoFramework::testing
