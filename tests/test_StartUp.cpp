// Start-up of the game's scene, the loading wait, entering home, switching between home and
// play, the back key, quitting and coming back to the foreground.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/layers.hpp"
#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/FileUltil.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameContext.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/TimeMgr.hpp"
#include "framework/UIMgr.hpp"
#include "framework/UltilsFuntion.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "testing/temp_folder.hpp"
#include "tests/game_fixture.hpp"
#include "ui/UIHome.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

// Copies the matching lines in the order they were logged, so a test can compare the result with
// an ordered list and catch a missing, extra or swapped line in one check.
std::vector<std::string> LinesStartingWith(const engine::log::Capture& cap, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& t : cap.texts())
    if (t.starts_with(prefix)) out.push_back(t);
  return out;
}

// Counts lines equal to the whole text, not lines that merely contain it. Tests use it where an
// event must be logged exactly once, which a plain search of the capture can't tell.
size_t CountLines(const engine::log::Capture& cap, std::string_view text) {
  const auto texts = cap.texts();
  return static_cast<size_t>(std::count(texts.begin(), texts.end(), std::string(text)));
}

// A null pointer counts as inactive, so a root that isn't found reads as off. It looks at the
// object's own flag, not at whether its parents are active.
bool Active(engine::GameObject* o) { return o && o->activeSelf(); }

// GoogleTest builds a new fixture for each test, so tests share no saved data. Within one test,
// two runs on this folder see the same preferences and mod files, which is how a restart is played
// out. Tests that loop over independent cases make their own folder inside the loop instead.
class StartUpTest : public ::testing::Test {
 protected:
  TempDataDir data;
};

}  // namespace

TEST_F(StartUpTest, TheRootBuildsItsManagersInOrderInItsCreationStep) {
  // The capture has to exist before the run is started, because the lines it checks are logged
  // during start-up.
  engine::log::Capture cap;
  GameRun run(data.path());
  ASSERT_TRUE(run.Start());

  EXPECT_EQ(LinesStartingWith(cap, "GameMgr: built "),
            (std::vector<std::string>{
                "GameMgr: built GeneralVariables", "GameMgr: built PopupMgr", "GameMgr: built AudioMgr",
                "GameMgr: built PrefabsMgr", "GameMgr: built SceneMgr", "GameMgr: built GameEvents",
                "GameMgr: built AdsMgr", "GameMgr: built GameDataMgr", "GameMgr: built UIMgr",
                "GameMgr: built RemoteConfigMgr", "GameMgr: built SpriteMgr", "GameMgr: built SaveLoadMapMgr"}));
  // All eight steps ran before the first frame; the gameplay root came last.
  const auto texts = cap.texts();
  const auto lastManager = std::find(texts.begin(), texts.end(), "GameMgr: built SaveLoadMapMgr");
  // If the last manager's line were missing, its search would give the end of the list, which is
  // not before this position, so the order check below would fail as well.
  const auto gameplay = std::find(texts.begin(), texts.end(), "GameplayMgr: ready with 13 human layers");
  ASSERT_NE(gameplay, texts.end());
  EXPECT_LT(lastManager, gameplay);
  // Start() returns without having run a frame, so all that is checked here comes from the
  // creation step alone.
  EXPECT_EQ(run.scene().time().frameCount(), 0u);

  GameMgr& root = run.root();
  EXPECT_NE(root.generalVariables, nullptr);
  EXPECT_NE(root.popupMgr, nullptr);
  EXPECT_NE(root.sceneMgr, nullptr);
  EXPECT_NE(root.saveLoadMapMgr, nullptr);
  EXPECT_EQ(root.tutorialMgr, nullptr);
  // One load is still pending here: the wait behind the loading overlay. The count falls to 0 on
  // the frame that enters home.
  EXPECT_EQ(root.ReportLoadAsyncDone(), 1);
  ASSERT_TRUE(root.gameplayMgr);
  EXPECT_TRUE(root.gameplayObject->activeSelf());
  EXPECT_EQ(root.gameplayMgr->mainCam.get(), root.mainCamera.get());
  EXPECT_FLOAT_EQ(root.gameplayMgr->defMainCamFOVSize, 25.0f);
  const auto& layers = root.gameplayMgr->configLayerHuman;
  EXPECT_EQ(layers[0], engine::Layers::nameToLayer("Human"));
  for (int i = 1; i < GameplayMgr::kHumanLayerCount; ++i)
    EXPECT_EQ(layers[i], engine::Layers::nameToLayer("Human" + std::to_string(i))) << i;
  // The checks above compare two lookups of the same name, which would also agree if both gave -1.
  // This one makes sure that no slot holds -1.
  EXPECT_EQ(std::count(layers.begin(), layers.end(), -1), 0);
}

// The inner block ends the run, so the checks after it see what the root leaves behind. The
// globals must be cleared by then, or the next run in the same process would find pointers to a
// dead game.
TEST_F(StartUpTest, TheRootServesThePlatformThroughItsContextUntilItGoes) {
  {
    GameRun run(data.path());
    // Set to another rate before the start, so that the check of targetFps below shows the root
    // putting its own rate in place.
    run.app->setTargetFps(30.0f);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(GameConfig::PathSaveModFile, run.app->platform().dataFolder().str() + "/ModFiles/");
    ASSERT_NE(GameContext::current(), nullptr);
    const GameServices& services = GameContext::current()->services();
    EXPECT_EQ(services.root, &run.root());
    EXPECT_EQ(PrefsMgr::Store(), &run.app->platform().prefs());
    EXPECT_EQ(services.analytics, &run.app->platform().analytics());
    EXPECT_EQ(UltilsFuntion::GetScene(), &run.scene());
    EXPECT_EQ(services.gameEvents, run.root().gameEvents.get());
    EXPECT_EQ(run.app->config().targetFps, float(GameMgr::kTargetFrameRate));
  }
  EXPECT_EQ(GameMgr::instance(), nullptr);
  EXPECT_EQ(GameContext::current(), nullptr);
  EXPECT_FALSE(GameContext::OfferedHost().platform);
  // Nothing reaches the dead store: the write is dropped and the read gives the default.
  engine::log::Capture cap;
  PrefsMgr::SetValue<std::int32_t>(PrefKeyDeclare::SessionPlay, 5);
  EXPECT_EQ(PrefsMgr::GetValue<std::int32_t>(PrefKeyDeclare::SessionPlay), 0);
  EXPECT_TRUE(cap.contains("PrefsMgr.SetValue: no game is running"));
}

// The temporary asset folder holds no scene file. A failed start must leave no root instance and
// no extra scene objects, hence the count of roots taken before it.
TEST_F(StartUpTest, AMissingSceneFileStartsNothing) {
  engine::testing::TempAssets empty;
  engine::log::Capture cap;
  GameRun run(data.path(), true, empty.root());
  const size_t roots = run.scene().rootCount();
  EXPECT_FALSE(run.Start());
  EXPECT_EQ(GameMgr::instance(), nullptr);
  EXPECT_EQ(run.scene().rootCount(), roots);
  EXPECT_TRUE(cap.contains("the game's scene \"Scenes/Main\" is missing or broken"));
}

// The overlay shows from the first frame and hides on the first frame past 4 s of real
// time, whatever the clock of the game and the network do meanwhile.
TEST_F(StartUpTest, TheOverlayShowsForJustOverFourRealSeconds) {
  struct Case {
    const char* name;
    float timeScale;
    bool online;
  };
  for (const Case& c : {Case{"running, online", 1.0f, true}, Case{"paused", 0.0f, true},
                        Case{"slow motion", 0.2f, true}, Case{"no network", 1.0f, false}}) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    GameRun run(dir.path(), c.online);
    ASSERT_TRUE(run.Start());
    // The scale is changed only after the start, while the wait is already running. With scale 0
    // the game clock stands still, so only a wait that counts real time can end on the same frame
    // in all four cases.
    UltilsFuntion::ChangeTimeScale(run.scene(), c.timeScale);
    engine::GameObject* overlay = run.root().popupMgr->ObjectLoading.get();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->name(), "firstLoading");
    EXPECT_TRUE(overlay->activeInHierarchy());
    // Runs one frame fewer than reaching home takes. A frame is 1/16 s, so 64 frames bring real
    // time to exactly 4.0 s, and the sum is exact because 1/16 has an exact binary form.
    for (int f = 1; f < kFramesToHome; ++f) {
      run.Frames(1);
      ASSERT_TRUE(overlay->activeInHierarchy()) << "frame " << f;
    }
    EXPECT_DOUBLE_EQ(run.scene().time().realTime(), 4.0);
    EXPECT_EQ(run.root().ReportLoadAsyncDone(), 1);
    // At exactly 4.0 s the overlay is still up and home doesn't exist yet: the limit has to be
    // passed, not just met. The next frame, at 4.0625 s, hides the overlay and opens home
    // together.
    EXPECT_FALSE(run.root().uiMgr->uiHome);
    run.Frames(1);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(run.root().ReportLoadAsyncDone(), 0);
    ASSERT_TRUE(run.root().uiMgr->uiHome);
    EXPECT_TRUE(run.root().popupMgr->CheckPopupActive(UIName::UIHome));
    // Going home sets the time scale back to 1.
    EXPECT_FLOAT_EQ(run.scene().time().timeScale(), 1.0f);
  }
}

// Being offline doesn't hold up the way home; only the adverts wait. They start on the first frame
// that sees a network, and the count after 30 more frames online shows that they don't start
// again.
TEST_F(StartUpTest, TheAdvertsStartOnlyOnceANetworkIsThere) {
  engine::log::Capture cap;
  GameRun run(data.path(), false);
  ASSERT_TRUE(run.StartToHome());
  run.Frames(30);
  EXPECT_FALSE(cap.contains("GameMgr: the device has a network; starting the adverts"));
  run.SetOnline(true);
  run.Frames(1);
  EXPECT_EQ(CountLines(cap, "GameMgr: the device has a network; starting the adverts"), 1u);
  run.Frames(30);
  EXPECT_EQ(CountLines(cap, "GameMgr: the device has a network; starting the adverts"), 1u);
}

TEST_F(StartUpTest, SessionsAreCountedAndTheFirstPlayIsMarkedOnEnteringHome) {
  {
    GameRun run(data.path());
    ASSERT_TRUE(run.Start());
    engine::Preferences& prefs = run.app->platform().prefs();
    // The fallback of -1 can't be mistaken for a stored count, so a key that was never written
    // fails the check. The session is counted during Start(), before any frame.
    EXPECT_EQ(prefs.getInt("sessionPlay", -1), 1);
    EXPECT_FALSE(prefs.has("firstplay"));
    // Stops on the last frame of the loading wait, so the two checks around the next frame pin the
    // mark to entering home and not to the start.
    run.Frames(kFramesToHome - 1);
    EXPECT_FALSE(prefs.has("firstplay"));
    run.Frames(1);
    EXPECT_TRUE(prefs.has("firstplay"));
    EXPECT_EQ(prefs.getString("firstplay"), "False");  // written false, so it now reads true
  }
  // The first run has ended with its block, so this one reads what was saved in the shared folder.
  // It isn't taken home: the count of 2 and the mark are already readable after Start().
  GameRun second(data.path());
  ASSERT_TRUE(second.Start());
  EXPECT_TRUE(PrefsMgr::GetValue<bool>(PrefKeyDeclare::FirstPlay));
  EXPECT_EQ(second.app->platform().prefs().getInt("sessionPlay", -1), 2);
}

// Mod files are read during start-up, so files written while the first run is going show up only
// in the second. The file cut short must cost one warning and nothing else: the good file still
// loads.
TEST_F(StartUpTest, AModFileSavedInOneRunIsInDataMobInTheNext) {
  const std::string saved = "Tomato Boss." + std::string(GameConfig::ModExtension);
  const std::string broken = "Half." + std::string(GameConfig::ModExtension);
  {
    GameRun first(data.path());
    // The start comes before the writes below because it sets PathSaveModFile to the ModFiles
    // folder under this run's data folder.
    ASSERT_TRUE(first.Start());
    EXPECT_TRUE(first.root().gameDataMgr->dataMob.empty());
    // As the mod editor saves one, and a second one cut short.
    ASSERT_TRUE(FileUltil::WriteFile(GameConfig::PathSaveModFile + saved,
                                     std::string_view(R"({"idItem":27,"itemName":"Tomato Boss"})"), true));
    ASSERT_TRUE(FileUltil::WriteFile(GameConfig::PathSaveModFile + broken, std::string_view(R"({"idItem":2)"), true));
  }
  engine::log::Capture cap;
  GameRun second(data.path());
  ASSERT_TRUE(second.Start());
  const auto& mods = second.root().gameDataMgr->dataMob;
  ASSERT_EQ(mods.size(), 1u);
  EXPECT_EQ(mods[0]->itemName, "Tomato Boss");
  // The number 27 in the file comes back as the enum value TomatoMan, so renumbering ObjectID
  // would change what saved mods refer to.
  EXPECT_EQ(mods[0]->idItem, ObjectID::TomatoMan);
  // Collects the warnings that name the broken file, to show that it is reported once and not on
  // each pass over the folder.
  std::vector<std::string> warnings;
  for (const auto& line : cap.lines())
    if (line.level == engine::log::Level::Warn && line.text.find(broken) != std::string::npos)
      warnings.push_back(line.text);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(GameConfig::PathSaveModFile + broken)) << "a broken mod file is kept";
  EXPECT_TRUE(cap.contains("GameMgr: started; loading"));
}

TEST_F(StartUpTest, AClosedTutorialMarksItsFirstNineStepsDone) {
  const std::vector<TutorialType> steps(engine::enumValues<TutorialType>().begin(),
                                        engine::enumValues<TutorialType>().end());
  // Guards the 9 used below: a step added to or removed from the enum stops the test here, so that
  // the split between the first nine and the last three is looked at again.
  ASSERT_EQ(steps.size(), 12u);
  for (bool closedBefore : {true, false}) {
    SCOPED_TRACE(closedBefore ? "closed before" : "never closed");
    TempDataDir dir;
    GameRun run(dir.path());
    // Written before the start, because the steps are marked during it. Without this key none of
    // the twelve steps reads as done; with it, indexes 0 to 8 do and 9 to 11 don't.
    if (closedBefore) run.app->platform().prefs().setString("showtut", "True");
    ASSERT_TRUE(run.Start());
    for (size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(PrefsMgr::IsShowTutType(steps[i]), closedBefore && i < 9) << engine::enumName(steps[i]);
  }
}

// The factor p is applied before the width limit: 1600 at 0.5 gives 800, which is under 1080 and
// stays. 2400 at 0.5 gives 1200, which is cut to 1080, with the height 1080 * 1080 / 2400 = 486. A
// width of exactly 1080 comes out unchanged.
TEST(Resolution, ScreensFromTheMaximumWidthOnRenderAtItWithTheHeightInProportion) {
  struct Case {
    int w, h;
    float p;
    int ew, eh;
  };
  for (const Case& c :
       {Case{3200, 1440, 1.0f, 1080, 486}, Case{1000, 480, 1.0f, 1000, 480}, Case{1080, 608, 1.0f, 1080, 608},
        Case{1079, 2000, 1.0f, 1079, 2000}, Case{2160, 1215, 1.0f, 1080, 608},  // 607.5 rounds to even
        Case{1600, 901, 0.5f, 800, 450},                                        // 450.5 rounds to even
        Case{2400, 1080, 0.5f, 1080, 486}}) {
    EXPECT_EQ(GameMgr::ResolutionFor(c.w, c.h, c.p), engine::Vec2i(c.ew, c.eh)) << c.w << "x" << c.h << " p " << c.p;
  }
}

// The size is worked out from the window each time, not from the last render size. Otherwise going
// from a wide window to a small one and back would shrink the picture a little more on each call.
TEST_F(StartUpTest, TheRenderSizeFollowsTheRuleAndTheWindowKeepsItsSize) {
  GameRun run(data.path());
  ASSERT_TRUE(run.Start());
  for (engine::Vec2i window : {engine::Vec2i(3200, 1440), engine::Vec2i(1000, 480), engine::Vec2i(1080, 700)}) {
    engine::Screen::setWindowSize(window.x, window.y);
    run.root().Setresolution(1.0f);
    EXPECT_EQ(engine::Screen::windowSize(), window);
    EXPECT_EQ(engine::Vec2i(engine::Screen::width(), engine::Screen::height()),
              GameMgr::ResolutionFor(window.x, window.y, 1.0f));
  }
  // Checks the rule once more with plain numbers, since the loop only compares it with
  // ResolutionFor itself: 1440 * 1080 / 3200 = 486.
  engine::Screen::setWindowSize(3200, 1440);
  run.root().Setresolution(1.0f);
  EXPECT_EQ(engine::Screen::width(), 1080);
  EXPECT_EQ(engine::Screen::height(), 486);
}

TEST_F(StartUpTest, EnteringHomeMeasuresTheScreenInWorldUnits) {
  GameRun run(data.path());
  ASSERT_TRUE(run.StartToHome());
  const GeneralVariables& vars = *run.root().generalVariables;
  const float ortho = run.root().mainCamera->orthographicSize;
  // The orthographic size is half the height of the view, hence the factor 2. The width follows
  // from the render size's aspect: a size of 5 at 1080x486 gives a height of 10 and a width of
  // about 22.2.
  EXPECT_FLOAT_EQ(vars.screenHeight, 2.0f * ortho);
  EXPECT_FLOAT_EQ(vars.screenWidth,
                  vars.screenHeight * float(engine::Screen::width()) / float(engine::Screen::height()));
}

TEST_F(StartUpTest, HomeAndPlaySwapTheCanvasPairsAndTheScreens) {
  GameRun run(data.path());
  ASSERT_TRUE(run.StartToHome());
  GameMgr& root = run.root();
  PopupMgr& popups = *root.popupMgr;
  auto homePair = [&] { return Active(run.Root("CanvasHome")) && Active(run.Root("CanvasPopupHome")); };
  // Uses "or" where homePair uses "and", so that expecting false means both play canvases are off.
  // Negating an "and" would already pass with one of them still on, which is why each pair has a
  // separate check for the other state.
  auto playPair = [&] { return Active(run.Root("CanvasGameplay")) || Active(run.Root("CanvasPopupGameplay")); };
  auto playPairOn = [&] { return Active(run.Root("CanvasGameplay")) && Active(run.Root("CanvasPopupGameplay")); };
  auto homePairOff = [&] { return !Active(run.Root("CanvasHome")) && !Active(run.Root("CanvasPopupHome")); };
  EXPECT_TRUE(homePair());
  EXPECT_FALSE(playPair());
  EXPECT_TRUE(Active(run.Root("CanvasPopupGeneral")));
  EXPECT_FLOAT_EQ(root.mainCamera->fieldOfView, 25.0f);

  // The second trip shows that the first left nothing behind: the map comes out of its pool again
  // under the same name, and the canvases, zoom and time scale start from the same state.
  for (int trip = 0; trip < 2; ++trip) {
    SCOPED_TRACE(trip);
    root.mainCamera->fieldOfView = 40.0f;  // as a zoom in the arena would leave it
    // Enters play from a paused clock, to show that LoadGameplay sets the scale back to 1 itself.
    UltilsFuntion::ChangeTimeScale(run.scene(), 0.0f);
    root.sceneMgr->LoadGameplay();
    EXPECT_FLOAT_EQ(run.scene().time().timeScale(), 1.0f);
    // Entering play stamps the current game time as the time of the last interstitial, so the
    // interval is counted from here.
    EXPECT_FLOAT_EQ(TimeMgr::lastTimeShowInter, run.scene().time().time());
    EXPECT_TRUE(playPairOn());
    EXPECT_TRUE(homePairOff());
    EXPECT_FALSE(popups.CheckPopupActive(UIName::UIHome));
    EXPECT_TRUE(popups.CheckPopupActive(UIName::UIGameplay));
    ASSERT_TRUE(root.gameplayMgr->goMap);
    EXPECT_EQ(root.gameplayMgr->goMap->name(), "map1 (1)");  // the pooled copy is reused
    EXPECT_TRUE(root.gameplayMgr->goMap->activeInHierarchy());
    EXPECT_FLOAT_EQ(root.gameplayMgr->minBoundMap.x, -20.0f);
    EXPECT_FLOAT_EQ(root.gameplayMgr->maxBoundMap.y, 15.0f);
    EXPECT_EQ(root.gameplayMgr->layerHumanAvailables.size(), 13u);
    run.Frames(10);

    // Screens opened in play close on the way home.
    popups.ShowPopup(UIName::UITutorial, CanvasType::CanvasPopupGameplay);
    popups.ShowPopup(UIName::UISaveLoad, CanvasType::CanvasPopupGameplay);
    EXPECT_TRUE(popups.CheckPopupActive(UIName::UITutorial));
    // Kept before leaving, because LoadSceneHome clears goMap. The pointer stays usable since the
    // map is switched off and returned to its pool, not destroyed.
    engine::GameObject* map = root.gameplayMgr->goMap.get();
    root.sceneMgr->LoadSceneHome();
    EXPECT_TRUE(homePair());
    EXPECT_FALSE(playPair());
    EXPECT_TRUE(popups.CheckPopupActive(UIName::UIHome));
    EXPECT_FALSE(popups.CheckPopupActive(UIName::UIGameplay));
    EXPECT_FALSE(popups.CheckPopupActive(UIName::UITutorial));
    EXPECT_FALSE(popups.CheckPopupActive(UIName::UISaveLoad));
    EXPECT_FALSE(root.gameplayMgr->goMap);
    EXPECT_FALSE(map->activeSelf());  // back in its pool
    EXPECT_FLOAT_EQ(root.mainCamera->fieldOfView, 25.0f);
    run.Frames(10);
  }
}

// Dirties each piece of sandbox state by hand, then goes home. The reset is reached through
// LoadSceneHome, so the test also covers that going home triggers it, and does so once.
TEST_F(StartUpTest, ResetGameEmptiesTheSandboxAndFreesTheHumanLayers) {
  GameRun run(data.path());
  ASSERT_TRUE(run.StartToHome());
  GameMgr& root = run.root();
  GameplayMgr& gameplay = *root.gameplayMgr;
  root.sceneMgr->LoadGameplay();
  engine::GameObject* item = run.scene().createObject("item");
  gameplay.AddObjectToList(item, ResourceKey(ObjectID::Knife));
  // Takes three of the 13 layers out of the free list, as if humans in the arena were using them.
  gameplay.layerHumanAvailables.erase(gameplay.layerHumanAvailables.begin(), gameplay.layerHumanAvailables.begin() + 3);
  gameplay.itemSelected = ObjectID::Knife;
  root.generalVariables->isSlowMotion = true;
  int resets = 0;
  engine::GameObject* listener = run.scene().createObject("listener");
  // The subscription is tied to a live scene object, and the counter shows whether the event fires
  // once or more often.
  root.gameEvents->onResetGame.subscribe(listener, [&] { ++resets; });
  ASSERT_TRUE(gameplay.corouInputAction.running());

  root.sceneMgr->LoadSceneHome();
  EXPECT_EQ(resets, 1);
  // Read before another frame runs, so the item must be marked destroyed at once and not at some
  // later step.
  EXPECT_TRUE(item->destroyed());
  EXPECT_TRUE(gameplay.allObjects.empty());
  EXPECT_EQ(gameplay.itemSelected, ObjectID::None);
  EXPECT_FALSE(root.generalVariables->isSlowMotion);
  // The order counts as well: the list must be filled again from the configured layers. Putting
  // the three taken layers back at its end would give the right size but fail here.
  EXPECT_EQ(gameplay.layerHumanAvailables,
            std::vector<int>(gameplay.configLayerHuman.begin(), gameplay.configLayerHuman.end()));
  EXPECT_FALSE(gameplay.corouInputAction.running());
}

// The back key quits from home once the guard has passed, and never does anything in play.
TEST_F(StartUpTest, TheBackKeyQuitsFromHomeOnlyAfterItsGuard) {
  engine::log::Capture cap;
  GameRun run(data.path());
  ASSERT_TRUE(run.StartToHome());
  // Each key press takes two frames, one down and one up, so the presses land 0.125 s apart. The
  // guard therefore ends somewhere between 0.1875 s and 0.3125 s after home is reached.
  run.PressKey(engine::Key::Escape);  // down 0.0625 s after reaching home
  EXPECT_FALSE(run.app->quitting());
  run.PressKey(engine::Key::Escape);  // down at 0.1875 s, still within the guard
  EXPECT_FALSE(run.app->quitting());
  run.PressKey(engine::Key::Escape);  // down at 0.3125 s
  EXPECT_TRUE(run.app->quitting());
  EXPECT_EQ(CountLines(cap, "GameMgr: quit"), 1u);
}

TEST_F(StartUpTest, TheBackKeyDoesNothingInPlayAfterManyRoundTrips) {
  engine::log::Capture cap;
  GameRun run(data.path());
  ASSERT_TRUE(run.StartToHome());
  SceneMgr& scenes = *run.root().sceneMgr;
  for (int trip = 0; trip < 3; ++trip) {
    scenes.LoadGameplay();
    // Eight frames are 0.5 s, longer than the guard, so the key is ignored because the game is in
    // play and not because the guard is still running.
    run.Frames(8);
    run.PressKey(engine::Key::Escape);
    EXPECT_FALSE(run.app->quitting()) << trip;
    scenes.LoadSceneHome();
    // Leaves home again after 1/16 s, while that visit's watcher is still waiting out its guard. A
    // watcher that outlived its visit would wake up in play and quit on the presses there.
    run.Frames(1);  // home again, still inside the guard
  }
  scenes.LoadGameplay();
  // 1.25 s in play gives watchers left from any of the earlier visits ample time to pass their
  // guard before the key is pressed.
  run.Frames(20);
  run.PressKey(engine::Key::Escape);
  EXPECT_FALSE(run.app->quitting());
  EXPECT_FALSE(cap.contains("GameMgr: quit"));
  // Back home, exactly one watcher quits once.
  scenes.LoadSceneHome();
  run.Frames(8);
  run.PressKey(engine::Key::Escape);
  EXPECT_TRUE(run.app->quitting());
  EXPECT_EQ(CountLines(cap, "GameMgr: quit"), 1u);
}

// 100 s of real time of which 30 s at time scale 0 add 70 s to the stored total, whatever
// way the application is closed.
TEST_F(StartUpTest, EveryCleanQuitAddsTheSessionsGameTimeToTheTotal) {
  struct Case {
    const char* name;
    bool escape;
  };
  for (const Case& c : {Case{"escape on home", true}, Case{"window closed", false}}) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    {
      GameRun run(dir.path());
      // A total from earlier sessions, stored before the start, to show that the session is added
      // to it and doesn't replace it.
      run.app->platform().prefs().setFloat("totalTimePlay", 12.5f);
      ASSERT_TRUE(run.StartToHome());
      run.Frames(200);
      UltilsFuntion::ChangeTimeScale(run.scene(), 0.0f);
      run.Frames(480);
      UltilsFuntion::ChangeTimeScale(run.scene(), 1.0f);
      // Brings the frames at scale 1 to 1120, counting the way home, the 200 above and the one
      // below that delivers the input. That is 1120 / 16 = 70 s, and with the 480 paused frames
      // 1600 / 16 = 100 s of real time.
      run.Frames(1120 - kFramesToHome - 200 - 1);
      if (c.escape) run.app->input().injectKey(engine::Key::Escape, true);
      else run.app->input().injectQuit();
      run.Frames(1);
      EXPECT_TRUE(run.app->quitting());
      EXPECT_DOUBLE_EQ(run.scene().time().realTime(), 100.0);
      EXPECT_FLOAT_EQ(run.scene().time().time(), 70.0f);
      EXPECT_FLOAT_EQ(PrefsMgr::TotalTimePlay(), 12.5f);  // added only at quit
    }
    // Opens the same folder afresh once the run is gone, so the value comes from what was saved
    // and not from memory: 12.5 + 70 = 82.5.
    engine::Platform platform(engine::PlatformOptions{dir.path().string()});
    EXPECT_FLOAT_EQ(platform.prefs().getFloat("totalTimePlay", -1.0f), 82.5f);
  }
}

TEST_F(StartUpTest, TheForegroundAsksForAnAppOpenAdvertUnlessTheGameSentThePlayerAway) {
  GameRun run(data.path());
  ASSERT_TRUE(run.StartToHome());
  GameMgr& root = run.root();
  auto openAppRequests = [&] { return root.adsMgr->RequestCount(AdsType::OpenApp); };
  // Later counts are compared with this one, so the request made when the loading wait ends isn't
  // taken for one caused by coming back.
  const size_t atHome = openAppRequests();  // the loading wait asks for one as it ends
  EXPECT_EQ(atHome, 1u);
  // Each change of focus gets a frame of its own, so that the game handles leaving and returning
  // as two separate events.
  auto awayAndBack = [&] {
    run.app->input().injectFocus(false);
    run.Frames(1);
    run.app->input().injectFocus(true);
    run.Frames(1);
  };

  // The cause excuses one return only. Coming back uses it up and resets it to None, so the next
  // trip, with no cause set, asks for an advert.
  root.generalVariables->causeLeaveGame = CauseLeaveGame::RateGame;  // the store page
  awayAndBack();
  EXPECT_EQ(openAppRequests(), atHome);
  EXPECT_EQ(root.generalVariables->causeLeaveGame, CauseLeaveGame::None);
  awayAndBack();
  EXPECT_EQ(openAppRequests(), atHome + 1);
  root.generalVariables->causeLeaveGame = CauseLeaveGame::ShowAds;  // an advert
  awayAndBack();
  EXPECT_EQ(openAppRequests(), atHome + 1);
  EXPECT_EQ(root.generalVariables->causeLeaveGame, CauseLeaveGame::None);
  // Going to the background alone asks for nothing.
  run.app->input().injectFocus(false);
  run.Frames(1);
  EXPECT_EQ(openAppRequests(), atHome + 1);
}

// A sound or template that is missing is logged with its path and start-up goes on to home.
TEST_F(StartUpTest, AMissingSoundOrTemplateDoesNotStopStartUp) {
  engine::testing::TempAssets assets;
  // Works on a full copy, so files can be removed without touching the real assets.
  std::filesystem::copy(TUMBLE_ASSETS_DIR, assets.root(), std::filesystem::copy_options::recursive);
  // remove() gives false when there was nothing to delete, so a renamed asset stops the test here
  // and doesn't let it run with all its files in place.
  ASSERT_TRUE(std::filesystem::remove(assets.root() / "Sounds/WallBreak.json"));
  ASSERT_TRUE(std::filesystem::remove(assets.root() / "UI/PopupText.json"));
  ASSERT_TRUE(std::filesystem::remove(assets.root() / "UI/newItemPrefab.json"));
  engine::log::Capture cap;
  GameRun run(data.path(), true, assets.root());
  ASSERT_TRUE(run.StartToHome());
  // Looks for a line at warning level or above that names the path, so an ordinary message about
  // the same file doesn't count as a report.
  auto mentioned = [&](std::string_view path) {
    for (const auto& line : cap.lines())
      if (line.level >= engine::log::Level::Warn && line.text.find(path) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(mentioned("Sounds/WallBreak"));
  EXPECT_TRUE(mentioned("UI/PopupText"));
  EXPECT_TRUE(mentioned("UI/newItemPrefab"));
  // The pending count must reach 0 even with files missing; if a failed load kept it up, the
  // overlay would stay and home would never open.
  EXPECT_EQ(run.root().ReportLoadAsyncDone(), 0);
  EXPECT_TRUE(run.root().popupMgr->CheckPopupActive(UIName::UIHome));
  EXPECT_FALSE(run.root().popupMgr->ObjectLoading->activeSelf());
  // The rest still works: play and back.
  run.root().sceneMgr->LoadGameplay();
  EXPECT_TRUE(run.root().gameplayMgr->goMap);
  run.root().sceneMgr->LoadSceneHome();
  EXPECT_TRUE(run.root().popupMgr->CheckPopupActive(UIName::UIHome));
}
