#pragma once
// The real HUD over Map1, entered from the home screen of a fresh data folder. A test may
// give the item table its own rows and its own new-item list before the HUD is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/UIMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "tests/game_fixture.hpp"
#include "ui/UIGameplay.hpp"

namespace VelmoFramework::testing {

// A row of a fixture item table: every button shows the same recognisable sprite.
inline DataWeapon HudRow(ObjectID id, CategoryItemType category, bool hidden = false,
                         std::string sprite = "UI/hud,tab_living") {
  DataWeapon row;
  row.id = id;
  row.name = std::string(engine::enumName(id));
  row.groupType = category;
  row.spriteUIPath = std::move(sprite);
  row.isHideItem = hidden;
  return row;
}

// Analytics events of this name logged so far in the data folder `dir`.
inline int AnalyticsEvents(const std::filesystem::path& dir, std::string_view name) {
  std::ifstream in(dir / "analytics.jsonl");
  const std::string key = "\"name\":\"" + std::string(name) + "\"";
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(key) != std::string::npos;
  return n;
}

class HudFixture : public ::testing::Test {
 public:
  // Starts the game; `rows` replace the item table and `newItems` the new-item list (the
  // game's own when not given), then play is entered and the HUD made and shown.
  void Enter(std::optional<std::vector<DataWeapon>> rows = std::nullopt,
             std::optional<std::vector<ObjectID>> newItems = std::nullopt) {
    run = std::make_unique<GameRun>(data.path());
    ASSERT_TRUE(run->StartToHome());
    GameDataMgr& table = *run->root().gameDataMgr;
    if (rows) {
      table.dataItems = *rows;
      table.dictDataItems.clear();
      for (const DataWeapon& r : *rows) table.dictDataItems[r.id] = r;
    }
    if (newItems) table.newItems = *newItems;
    run->root().sceneMgr->LoadGameplay();
    run->Frames(2);
    mgr = run->root().gameplayMgr.get();
    ASSERT_NE(mgr, nullptr);
    hud = run->root().uiMgr->uiGameplay.get();
    ASSERT_NE(hud, nullptr);
  }
  void TearDown() override { run.reset(); }

  // Frames enough for a 0.3 s slide to end.
  void Settle() { run->Frames(6); }
  engine::GameObject* Button(ObjectID id, std::string name = "") const {
    const auto it = hud->dictButtonWeapons.find({id, std::move(name)});
    return it == hud->dictButtonWeapons.end() ? nullptr : it->second.get();
  }
  static bool ChildOn(const engine::GameObject* o, std::string_view child) {
    const engine::GameObject* c = o ? o->findChild(child) : nullptr;
    return c && c->activeSelf();
  }
  static bool DescendantOn(engine::GameObject* o, std::string_view name) {
    engine::Transform* t = o ? TransformExtension::FindTransformRecursive(o->transform(), name) : nullptr;
    return t && t->gameObject().activeSelf();
  }
  static void Click(engine::GameObject* o) {
    ASSERT_NE(o, nullptr);
    auto* b = o->getComponent<engine::Button>();
    ASSERT_NE(b, nullptr) << o->name();
    b->click();
  }
  engine::GameObject* Panel(CategoryItemType c) const { return hud->dictMenuGroupItems.at(c).panel.get(); }
  engine::GameObject* Tab(CategoryItemType c) const { return hud->dictMenuGroupItems.at(c).tab.get(); }
  // The height of the rectangle that holds a panel's "GroupItem".
  float PanelContentHeight(CategoryItemType c) const {
    return hud->dictMenuGroupItems.at(c).groupItem->parentRect()->sizeDelta().y;
  }
  std::size_t Interstitials() const { return run->root().adsMgr->RequestCount(AdsType::Interstitial); }
  // Analytics events of this name so far.
  int Events(std::string_view name) const { return AnalyticsEvents(data.path(), name); }

  TempDataDir data;
  std::unique_ptr<GameRun> run;
  GameplayMgr* mgr = nullptr;
  UIGameplay* hud = nullptr;
};

}  // namespace VelmoFramework::testing
