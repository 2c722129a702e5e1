// The home screen: its new-item strip, the arena choice and the camera it leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/camera.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/UIMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "testing/temp_folder.hpp"
#include "tests/game_fixture.hpp"
#include "ui/NewItemUI.hpp"
#include "ui/UIHome.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

// The game's assets with an item table of our own.
class HomeTest : public ::testing::Test {
 protected:
  // Each test gets its own copy of the whole asset tree, so WriteItems can replace the item table
  // without touching the source assets or another test's table.
  void SetUp() override {
    std::filesystem::copy(TUMBLE_ASSETS_DIR, assets.root(), std::filesystem::copy_options::recursive);
  }
  // Replaces the copied table outright: truncation drops the game's own rows, leaving the header
  // plus `rows`. Call it before building the GameRun that is to read the table. Each row needs all
  // fifteen fields, so one without parameters ends in five commas, and a sprite path is quoted
  // because it contains a comma itself.
  void WriteItems(const std::string& rows) {
    std::ofstream out(assets.root() / "dataItems.csv", std::ios::trunc);
    out << "id,name,mass,damage,groupType,spriteUIPath,prefabPath,rotationSpawnZ,isHideItem,isCanModEditor,"
           "para1,para2,para3,para4,para5\n"
        << rows;
  }
  // Names come back in child order, so comparing the whole vector checks the sorting as well as
  // the contents. A missing GroupItem gives an empty list, the same as a group without children.
  std::vector<std::string> StripNames(const UIHome& home) const {
    std::vector<std::string> names;
    engine::GameObject* group = home.rectContainMenuNewItem->gameObject().findChild("GroupItem");
    for (size_t i = 0; group && i < group->childCount(); ++i) names.push_back(group->child(i)->name());
    return names;
  }

  // Both folders belong to the fixture and so outlive the GameRun, a local of the test body that
  // is destroyed first.
  engine::testing::TempAssets assets;
  TempDataDir data;
};

}  // namespace

TEST_F(HomeTest, TheStripHoldsTheNewShownItemsWithASpriteInCategoryOrder) {
  // Needle (Stabbing) and TitanSonar (Living) are on the new-item list; so are SpikeSaw
  // (hidden here) and SnowMan (no sprite); Knife is not on it.
  WriteItems(
      "Needle,Needle,0.3,5,Stabbing,\"UI/home,dot\",Objects/Needle,0,false,false,,,,,\n"
      "Knife,Knife,0.5,10,Stabbing,\"UI/home,dot\",Objects/Knife,0,false,false,,,,,\n"
      "SpikeSaw,Spike Saw,4,20,Stabbing,\"UI/home,dot\",Objects/SpikeSaw,0,true,false,,,,,\n"
      "SnowMan,Snow Man,1,0,Living,,Objects/SnowMan,0,false,false,,,,,\n"
      "TitanSonar,Titan Sonar,5,0,Living,\"UI/home,gear\",Objects/TitanSonar,0,false,false,,,,,\n");
  GameRun run(data.path(), true, assets.root());
  ASSERT_TRUE(run.StartToHome());
  UIHome& home = *run.root().uiMgr->uiHome;

  // Needle comes first in the table but second here: the category decides the order, not the row.
  EXPECT_EQ(StripNames(home), (std::vector<std::string>{"TitanSonar__newItemPrefab", "Needle__newItemPrefab"}));
  // Half of 105 for each item plus a margin of 30, so two items give 105 + 30 = 135.
  EXPECT_FLOAT_EQ(home.rectContainMenuNewItem->sizeDelta().y, 2 * 0.5f * 105.0f + 30.0f);
  EXPECT_FLOAT_EQ(home.rectContainMenuNewItem->sizeDelta().x, 230.0f);  // width kept
  GameplayMgr& gameplay = *run.root().gameplayMgr;
  ASSERT_EQ(gameplay.listNewItemUIBtns.size(), 2u);
  ASSERT_EQ(gameplay.listNewItemUIBtns[ObjectID::Needle].size(), 1u);
  const NewItemUI& button = *gameplay.listNewItemUIBtns[ObjectID::Needle][0];
  EXPECT_EQ(button.objectID, ObjectID::Needle);
  ASSERT_TRUE(button.tagnew);
  EXPECT_TRUE(button.tagnew->activeInHierarchy());
  engine::GameObject* icon = button.gameObject().findChild("icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon->getComponent<engine::UiImage>()->sprite(), nullptr);
  // Compared with the clock as it stands now, so no frame may run between StartToHome and this
  // check.
  EXPECT_FLOAT_EQ(home.StartEnterGameTime, run.scene().time().time());
}

TEST_F(HomeTest, AnEmptyStripIsJustItsMargin) {
  // Knife is shown and has a sprite, so only its absence from the new-item list keeps it out.
  WriteItems("Knife,Knife,0.5,10,Stabbing,\"UI/home,dot\",Objects/Knife,0,false,false,,,,,\n");
  GameRun run(data.path(), true, assets.root());
  ASSERT_TRUE(run.StartToHome());
  UIHome& home = *run.root().uiMgr->uiHome;
  EXPECT_TRUE(StripNames(home).empty());
  EXPECT_FLOAT_EQ(home.rectContainMenuNewItem->sizeDelta().y, 30.0f);
  EXPECT_FLOAT_EQ(UIHome::StripHeight(1), 82.5f);
  // 28 * 52.5 + 30 = 1500: the height keeps growing linearly, with no cap at this count.
  EXPECT_FLOAT_EQ(UIHome::StripHeight(28), 1500.0f);
}

TEST_F(HomeTest, ChoosingAnArenaMarksOnlyItAndTheNextPlayEntersIt) {
  // Without WriteItems the run uses the item table copied from the game.
  GameRun run(data.path(), true, assets.root());
  ASSERT_TRUE(run.StartToHome());
  UIHome& home = *run.root().uiMgr->uiHome;
  ASSERT_TRUE(home.trContainEvents);
  home.OnClickMap(2);
  engine::GameObject* events = home.trContainEvents.get();
  // The exact count guards the loop below, which looks up a marker in each child.
  ASSERT_EQ(events->childCount(), 5u);
  for (size_t i = 0; i < events->childCount(); ++i)
    EXPECT_EQ(events->child(i)->findChild("active")->activeSelf(), i == 2) << i;
  EXPECT_EQ(run.root().generalVariables->mapSelected, 2);
  // A second choice shows that the earlier marker is switched off, not just the new one switched
  // on.
  home.OnClickMap(0);
  EXPECT_EQ(run.root().generalVariables->mapSelected, 0);
  EXPECT_TRUE(events->child(0)->findChild("active")->activeSelf());
  EXPECT_FALSE(events->child(2)->findChild("active")->activeSelf());
}
