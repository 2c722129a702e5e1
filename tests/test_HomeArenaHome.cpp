// A player's first trip, by taps on the screens: home, play, the settings popup, home.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "testing/temp_folder.hpp"
#include "tests/game_fixture.hpp"
#include "ui/PopupSettingGameplay.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

bool Active(engine::GameObject* o) { return o && o->activeSelf(); }

// The lines of the trace that mark the switches, in order.
std::vector<std::string> Switches(const engine::log::Capture& cap) {
  std::vector<std::string> out;
  for (const std::string& t : cap.texts())
    if (t.starts_with("SceneMgr: ") || t.starts_with("GameplayMgr: entering") || t == "GameMgr: entering home")
      out.push_back(t);
  return out;
}

}  // namespace

TEST(HomeArenaHome, TapsTakeThePlayerIntoTheArenaAndBackHome) {
  TempDataDir data;
  engine::log::Capture cap;
  GameRun run(data.path());
  ASSERT_TRUE(run.StartToHome());
  // A player who has seen the first tutorial page: the HUD opens none over the arena.
  PrefsMgr::ShowTutDone(TutorialType::DropItem);
  GameMgr& root = run.root();
  PopupMgr& popups = *root.popupMgr;
  auto atHome = [&] {
    return Active(run.Root("CanvasHome")) && Active(run.Root("CanvasPopupHome")) &&
           !Active(run.Root("CanvasGameplay")) && !Active(run.Root("CanvasPopupGameplay")) &&
           popups.CheckPopupActive(UIName::UIHome) && !popups.CheckPopupActive(UIName::UIGameplay) &&
           !root.gameplayMgr->goMap;
  };
  auto inArena = [&] {
    return !Active(run.Root("CanvasHome")) && !Active(run.Root("CanvasPopupHome")) &&
           Active(run.Root("CanvasGameplay")) && Active(run.Root("CanvasPopupGameplay")) &&
           !popups.CheckPopupActive(UIName::UIHome) && popups.CheckPopupActive(UIName::UIGameplay) &&
           root.gameplayMgr->goMap && root.gameplayMgr->goMap->activeInHierarchy();
  };
  EXPECT_TRUE(atHome());

  ASSERT_TRUE(run.Tap("bt_playModeSandBox"));
  run.Frames(30);
  EXPECT_TRUE(inArena());
  EXPECT_EQ(root.gameplayMgr->goMap->name(), "map1 (1)");
  EXPECT_TRUE(root.gameplayMgr->corouInputAction.running());

  ASSERT_TRUE(run.Tap("bt_setting"));
  EXPECT_TRUE(popups.CheckPopupActive(UIName::PopupSettingGameplay));
  EXPECT_FLOAT_EQ(run.scene().time().timeScale(), 0.0f);  // time stands still behind it
  run.Frames(10);

  ASSERT_TRUE(run.Tap("bt_quit"));
  EXPECT_TRUE(atHome());
  EXPECT_FALSE(popups.CheckPopupActive(UIName::PopupSettingGameplay));
  EXPECT_FLOAT_EQ(run.scene().time().timeScale(), 1.0f);
  EXPECT_FALSE(root.gameplayMgr->corouInputAction.running());
  EXPECT_EQ(Switches(cap),
            (std::vector<std::string>{"GameMgr: entering home", "SceneMgr: home", "SceneMgr: play on map 0",
                                      "GameplayMgr: entering MapName.Map1", "SceneMgr: home"}));

  // And again: the screens come back from their pools.
  ASSERT_TRUE(run.Tap("bt_playModeSandBox"));
  EXPECT_TRUE(inArena());
  ASSERT_TRUE(run.Tap("bt_setting"));
  ASSERT_TRUE(run.Tap("bt_continue"));
  EXPECT_TRUE(inArena());
  EXPECT_FLOAT_EQ(run.scene().time().timeScale(), 1.0f);
  ASSERT_TRUE(run.Tap("bt_setting"));
  ASSERT_TRUE(run.Tap("bt_quit"));
  EXPECT_TRUE(atHome());
}

TEST(RatePrompt, IsDueOnlyWhenEveryConditionHolds) {
  using State = PopupSettingGameplay::RateState;
  // Settings: fewer than 30 shows, more than 60 s this session, more than 30 s in all.
  const State due{false, false, 0, 61.0f, 0.0f};
  EXPECT_TRUE(PopupSettingGameplay::IsRateDue(due));
  struct Case {
    const char* name;
    State state;
    bool expected;
  };
  for (const Case& c : {Case{"rated", {true, false, 0, 61.0f, 0.0f}, false},
                        Case{"shown this session", {false, true, 0, 61.0f, 0.0f}, false},
                        Case{"limit reached", {false, false, 30, 61.0f, 0.0f}, false},
                        Case{"one below the limit", {false, false, 29, 61.0f, 0.0f}, true},
                        Case{"50 s this session", {false, false, 0, 50.0f, 900.0f}, false},
                        Case{"exactly 60 s", {false, false, 0, 60.0f, 900.0f}, false}}) {
    EXPECT_EQ(PopupSettingGameplay::IsRateDue(c.state), c.expected) << c.name;
  }
}

// The home button offers the rate popup when it is due and counts it only when it shows.
TEST(RatePrompt, TheHomeButtonCountsTheRatePopupOnlyWhenItShows) {
  for (bool withRatePopup : {false, true}) {
    SCOPED_TRACE(withRatePopup ? "rate popup present" : "no rate popup template");
    engine::testing::TempAssets assets;
    std::filesystem::copy(TUMBLE_ASSETS_DIR, assets.root(), std::filesystem::copy_options::recursive);
    if (withRatePopup)
      assets.write("UI/PopupRate.json",
                   R"({"components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},)"
                   R"( {"type": "BaseUI"}]})");
    TempDataDir data;
    GameRun run(data.path(), true, assets.root());
    ASSERT_TRUE(run.StartToHome());
    PrefsMgr::ShowTutDone(TutorialType::DropItem);  // no first page over the HUD's settings button
    GameMgr& root = run.root();
    for (int quit = 0; quit < 2; ++quit) {
      root.sceneMgr->LoadGameplay();
      run.Frames(16 * 62);  // past the 60 s of session play the prompt needs
      ASSERT_TRUE(run.Tap("bt_setting"));
      ASSERT_TRUE(run.Tap("bt_quit"));
      EXPECT_EQ(root.popupMgr->CheckPopupActive(UIName::PopupRate), withRatePopup && quit == 0) << quit;
      EXPECT_EQ(PrefsMgr::TotalShowRate(), withRatePopup ? 1 : 0) << quit;
      EXPECT_EQ(root.generalVariables->isShowRateInSession, withRatePopup) << quit;
      root.popupMgr->HidePopUp(UIName::PopupRate);
    }
  }
}
