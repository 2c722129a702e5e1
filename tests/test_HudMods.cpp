// The mod items' buttons: one per listed record, refreshed on every show, gone with the mod.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/image.hpp"
#include "engine/core/log.hpp"
#include "engine/render/sprites.hpp"
#include "engine/ui/graphic.hpp"
#include "framework/GameEvents.hpp"
#include "tests/hud_fixture.hpp"

namespace VelmoFramework::testing {
namespace {

using C = CategoryItemType;
using O = ObjectID;

// The default id and category match a built-in item, so such a record differs from that item's
// button only by its name. The icon is a real encoded PNG, so decoding it succeeds, and isUsing
// stays at its default, which the tests that expect a visible button rely on.
std::shared_ptr<DataMobFile> Mod(std::string name, O id = O::TomatoMan, C category = C::Living) {
  auto mob = std::make_shared<DataMobFile>();
  mob->itemName = std::move(name);
  mob->idItem = id;
  mob->category = category;
  mob->iconData = engine::Image(32, 32, engine::Color32(200, 40, 40, 255)).encodePng();
  return mob;
}

class HudMods : public HudFixture {
 protected:
  void SetUp() override { Enter(); }
  // Switching off first makes the second call a real change of state even when the HUD is already
  // up. Changes to Mods() or isUsing are followed by this call before the buttons are checked.
  void Show() {
    hud->gameObject().setActive(false);
    hud->gameObject().setActive(true);
  }
  std::vector<std::shared_ptr<DataMobFile>>& Mods() { return run->root().gameDataMgr->dataMob; }
  // The button must be non-null and have an "icon" descendant, because the search result is
  // dereferenced unchecked.
  engine::UiImage* Icon(engine::GameObject* button) {
    return TransformExtension::FindTransformRecursive(button->transform(), "icon")
        ->gameObject()
        .getComponent<engine::UiImage>();
  }
  // Matches by substring, so a name contained in another record's name would be counted for both.
  int Warnings(const engine::log::Capture& log, std::string_view name) {
    int n = 0;
    for (const engine::log::Line& l : log.lines())
      n += l.level == engine::log::Level::Warn && l.text.find(name) != std::string::npos;
    return n;
  }
};

TEST_F(HudMods, AModButtonIsShownOnlyWhileTheModIsUsed) {
  auto mob = Mod("Red Tomato");
  mob->isUsing = false;
  Mods().push_back(mob);
  Show();
  engine::GameObject* button = Button(O::TomatoMan, "Red Tomato");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->name(), "ItemPrefab") << "mod buttons keep the template's name";
  EXPECT_EQ(button->parent(), &hud->dictMenuGroupItems.at(C::Living).groupItem->gameObject());
  EXPECT_FALSE(button->activeSelf());
  EXPECT_FALSE(DescendantOn(button, "tagnew"));
  ASSERT_NE(Icon(button)->sprite(), nullptr);
  EXPECT_NE(Icon(button)->sprite(), engine::loadSprite("UI/hud,placeholder")) << "the mod's own icon";
  mob->isUsing = true;
  Show();
  EXPECT_EQ(Button(O::TomatoMan, "Red Tomato"), button) << "made once per record";
  EXPECT_TRUE(button->activeSelf());
}

// A mod made from a built-in item's template is a key of its own: choosing it after the
// built-in item is a new choice with a toast, and the arena gets the record.
TEST_F(HudMods, ABuiltInItemAndAModOfItsTemplateAreDifferentChoices) {
  auto mob = Mod("Red Tomato");
  Mods().push_back(mob);
  Show();
  Click(Button(O::TomatoMan));
  // The first click may have raised the toast, so it is hidden here; finding it active below then
  // proves the second click showed it.
  hud->goToast->setActive(false);
  const std::size_t ads = Interstitials();
  Click(Button(O::TomatoMan, "Red Tomato"));
  EXPECT_TRUE(hud->goToast->activeSelf());
  EXPECT_EQ(hud->txt_contentToast->text(), "Red Tomato");
  EXPECT_FALSE(ChildOn(Button(O::TomatoMan), "active"));
  EXPECT_TRUE(ChildOn(Button(O::TomatoMan, "Red Tomato"), "active"));
  EXPECT_EQ(mgr->mobFileSelected, mob);
  EXPECT_EQ(mgr->itemSelected, O::TomatoMan);
  EXPECT_EQ(Interstitials(), ads + 1);
  EXPECT_EQ(Events("ClickItemMob"), 1);
  // A second click on the chosen button undoes the choice, clearing both the item and the record.
  Click(Button(O::TomatoMan, "Red Tomato"));
  EXPECT_EQ(mgr->itemSelected, O::None);
  EXPECT_EQ(mgr->mobFileSelected, nullptr);
}

TEST_F(HudMods, ADeletedModIsNeverTouchedOrDroppedAndARecreatedOneWorks) {
  auto mob = Mod("Red Tomato");
  Mods().push_back(mob);
  Show();
  Click(Button(O::TomatoMan, "Red Tomato"));
  ASSERT_EQ(mgr->mobFileSelected, mob);
  // The event is raised while the list still holds the record; clearing the list afterwards keeps
  // the next Show() from making the button again.
  run->root().gameEvents->onDeleteMobFile.raise(mob);
  Mods().clear();
  EXPECT_EQ(mgr->itemSelected, O::None) << "a tap drops nothing";
  EXPECT_EQ(mgr->mobFileSelected, nullptr);
  EXPECT_EQ(Button(O::TomatoMan, "Red Tomato"), nullptr);
  run->Frames(1);
  Show();  // the reset must not reach the destroyed button
  EXPECT_EQ(hud->lastWeaponSelected, (UIGameplay::ButtonKey{O::None, ""}));

  // Same id and name as the deleted record but a new object, so the pointer comparison below fails
  // if the old record is still remembered under that key.
  auto again = Mod("Red Tomato");
  Mods().push_back(again);
  Show();
  engine::GameObject* button = Button(O::TomatoMan, "Red Tomato");
  ASSERT_NE(button, nullptr);
  Click(button);
  EXPECT_EQ(mgr->mobFileSelected, again);
  EXPECT_TRUE(ChildOn(button, "active"));
}

TEST_F(HudMods, ABrokenIconKeepsTheTemplateIconWithOneWarning) {
  auto mob = Mod("Broken");
  // Starts like a PNG but breaks off after seven bytes, so it cannot be decoded.
  mob->iconData = {0x89, 'P', 'N', 'G', 1, 2, 3};
  engine::log::Capture log;
  Mods().push_back(mob);
  Show();
  // The second show tries the same record again; the count of 1 below proves the warning is not
  // repeated.
  Show();
  engine::GameObject* button = Button(O::TomatoMan, "Broken");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->activeSelf()) << "the HUD still lists it";
  EXPECT_EQ(Icon(button)->sprite(), engine::loadSprite("UI/hud,placeholder")) << "the template's icon";
  EXPECT_EQ(Warnings(log, "Broken"), 1);
}

TEST_F(HudMods, ARecordOutsideTheModCategoriesOrTemplatesGetsNoButton) {
  struct Case {
    const char* name;
    O id;
    C category;
  };
  // The first two rows keep an id that works elsewhere in these tests and change only the
  // category, 99 being a value cast into the enum; the third changes both.
  const Case cases[] = {{"Ninety Nine", O::TomatoMan, static_cast<C>(99)},
                        {"Rainy", O::TomatoMan, C::Weather},
                        {"Blade", O::Knife, C::Stabbing}};
  engine::log::Capture log;
  for (const Case& c : cases) Mods().push_back(Mod(c.name, c.id, c.category));
  Show();
  Show();
  for (const Case& c : cases) {
    EXPECT_EQ(Button(c.id, c.name), nullptr) << c.name;
    EXPECT_EQ(Warnings(log, c.name), 1) << c.name;
  }
  EXPECT_TRUE(hud->dictMobItems.empty());
}

// A mod saved after the first frame grows its panel by the same rule.
TEST_F(HudMods, AModAddedAfterTheFirstFrameGrowsItsPanel) {
  const std::size_t before = hud->dictMenuGroupItems.at(C::Living).groupItem->gameObject().childCount();
  ASSERT_EQ(PanelContentHeight(C::Living), UIGameplay::PanelHeight(int(before)));
  // Buttons are keyed by id and name, so the four records need different names to add four
  // children: with 6 before, the height must be that for 10.
  for (int i = 0; i < 4; ++i) Mods().push_back(Mod("Mod " + std::to_string(i)));
  Show();
  EXPECT_FLOAT_EQ(PanelContentHeight(C::Living), UIGameplay::PanelHeight(int(before) + 4));
}

// The player's name is only shown: any bytes, cut with an ellipsis in the toast.
TEST_F(HudMods, AModNameOfAnyBytesOnlyReachesTheToast) {
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is "(" and cannot continue it, so the text is
  // invalid UTF-8. The 300 letters make it far too long for one line.
  const std::string name = std::string("Bad \xC3\x28 name ") + std::string(300, 'x');
  Mods().push_back(Mod(name));
  Show();
  Click(Button(O::TomatoMan, name));
  // The label keeps the whole string; shortening is left to the overflow mode, with wrapping off.
  EXPECT_EQ(hud->txt_contentToast->text(), name);
  EXPECT_EQ(hud->txt_contentToast->overflow(), engine::TextOverflow::Ellipsis);
  EXPECT_FALSE(hud->txt_contentToast->wrap());
  // Nothing is asserted after this: the game just has to get through two frames with that text in
  // the toast.
  run->Frames(2);
}

}  // namespace
}  // namespace VelmoFramework::testing
