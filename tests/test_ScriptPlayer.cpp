// The `--script` player: bad scripts stop with one message naming the step, and a good one
// plays in the running game from the frame the home screen is shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/UIMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/ToolVisual.hpp"
#include "sandbox/WeatherMgr.hpp"
#include "src/ScriptObjectSteps.hpp"
#include "src/ScriptPlayer.hpp"
#include "testing/temp_folder.hpp"
#include "tests/arena_fixture.hpp"
#include "tests/game_fixture.hpp"
#include "ui/UIGameplay.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

struct BadScript {
  const char* text;
  const char* message;  // after "script s.json: "
};

// Each script stops before it plays, with one line that begins with the case's message.
void ExpectEachRefusedWithOneMessage(std::span<const BadScript> cases) {
  for (const BadScript& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, "s.json", &error)) << c.text;
    EXPECT_TRUE(error.starts_with(std::string("script s.json: ") + c.message)) << c.text << "\n" << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(ScriptFiles, ABadScriptGivesOneMessageNamingTheStep) {
  const BadScript cases[] = {
      {"[{\"play\": ", "parse error"},
      {"{\"play\": \"Map1\"}", "expected a list of steps such as [{\"play\": \"Map1\"}, {\"wait\": 30}]"},
      {"[{\"wait\": 3}, 5]", "step 2: expected one kind of step and its value, such as {\"wait\": 30}"},
      {"[{\"wait\": 3, \"play\": \"Map1\"}]", "step 1: expected one kind of step and its value"},
      {"[{}]", "step 1: expected one kind of step and its value"},
      {"[{\"wait\": 1}, {\"jump\": 3}]", "step 2 (jump): unknown step; the steps are play, choose, spawn, wait"},
      {"[{\"Play\": \"Map1\"}]", "step 1 (Play): unknown step"},
      {"[{\"play\": \"Map9\"}]", "step 1 (play): expected a map name such as \"Map2\", not \"Map9\""},
      {"[{\"play\": 1}]", "step 1 (play): expected a map name such as \"Map2\", not 1"},
      {"[{\"choose\": \"Pistol\"}]", "step 1 (choose): expected [category, item] such as [\"FireArm\", \"Pistol\"]"},
      {"[{\"choose\": [\"FireArm\"]}]", "step 1 (choose): expected [category, item]"},
      {"[{\"choose\": [\"Guns\", \"Pistol\"]}]", "step 1 (choose): no category \"Guns\""},
      {"[{\"choose\": [\"FireArm\", \"Pistole\"]}]", "step 1 (choose): no item \"Pistole\""},
      {"[{\"spawn\": [1]}]", "step 1 (spawn): expected a world point [x, y], not [1]"},
      {"[{\"spawn\": [1, \"2\"]}]", "step 1 (spawn): expected a world point [x, y]"},
      {"[{\"spawn\": [1e39, 0]}]", "step 1 (spawn): expected a world point [x, y]"},
      {"[{\"wait\": -1}]", "step 1 (wait): expected a whole number of frames, 0 or more, not -1"},
      {"[{\"wait\": 1.5}]", "step 1 (wait): expected a whole number of frames, 0 or more, not 1.5"},
      {"[{\"wait\": \"30\"}]", "step 1 (wait): expected a whole number of frames"},
      {"[{\"wait\": 3000000000}]", "step 1 (wait): expected a whole number of frames"},
      {"[{\"spawnTemplate\": \"Tests/ShatterCube\"}]",
       "step 1 (spawnTemplate): expected [template, x, y] such as [\"Tests/ShatterCube\", 0, 2], not "
       "\"Tests/ShatterCube\""},
      {"[{\"spawnTemplate\": [\"Tests/ShatterCube\", 1]}]", "step 1 (spawnTemplate): expected [template, x, y]"},
      {"[{\"spawnTemplate\": [3, 1, 2]}]", "step 1 (spawnTemplate): expected [template, x, y]"},
      {"[{\"spawnTemplate\": [\"Tests/ShatterCube\", 0, 1e39]}]", "step 1 (spawnTemplate): expected [template, x, y]"},
      {"[{\"shatter\": -1}]", "step 1 (shatter): expected the index of a registered object, from 0, not -1"},
      {"[{\"shatter\": 0.5}]", "step 1 (shatter): expected the index of a registered object, from 0, not 0.5"},
      {"[{\"shatter\": \"0\"}]", "step 1 (shatter): expected the index of a registered object"},
      {"[{\"tap\": [0.5]}]",
       "step 1 (tap): expected a screen point [fx, fy], fractions of the screen from its bottom left, not [0.5]"},
      {"[{\"press\": [1.5, 0.5]}]", "step 1 (press): expected a screen point [fx, fy]"},
      {"[{\"press\": [0.5, -0.01]}]", "step 1 (press): expected a screen point [fx, fy]"},
      {"[{\"move\": [0.5, 0.5], \"frames\": 0}]",
       "step 1 (move): expected \"frames\": a whole number of frames from 1, not 0"},
      {"[{\"move\": [0.5, 0.5], \"speed\": 2}]", "step 1 (move): no option \"speed\"; move takes frames"},
      {"[{\"move\": 0.5, \"frames\": 2}]", "step 1 (move): expected a screen point [fx, fy]"},
      {"[{\"tap\": [0.5, 0.5], \"frames\": 2}]", "step 1 (tap): no option \"frames\"; tap takes none"},
      {"[{\"frames\": 2, \"jump\": 1}]", "step 1: expected one kind of step and its value"},
      {"[{\"release\": false}]", "step 1 (release): expected true, not false"},
      {"[{\"drag\": [[0.7, 0.6], [0.35, 0.6]]}]", "step 1 (drag): expected [from, to, frames]"},
      {"[{\"drag\": [[0.7, 0.6], [0.35, 1.2], 40]}]", "step 1 (drag): expected [from, to, frames]"},
      {"[{\"drag\": [[0.7, 0.6], [0.35, 0.6], 0]}]", "step 1 (drag): expected [from, to, frames]"},
      {"[{\"wheel\": 0}]", "step 1 (wheel): expected a whole number of notches but 0"},
      {"[{\"wheel\": 1.5}]", "step 1 (wheel): expected a whole number of notches"},
      {"[{\"select\": [-1]}]", "step 1 (select): expected a placed object n or [n, \"descendant\"]"},
      {"[{\"select\": [0, 3]}]", "step 1 (select): expected a placed object n"},
      {"[{\"select\": [0, \"\"]}]", "step 1 (select): expected a placed object n"},
      {"[{\"select\": [0, \"Head\", 1]}]", "step 1 (select): expected a placed object n"},
      {"[{\"select\": \"Head\"}]", "step 1 (select): expected a placed object n"},
      {"[{\"click\": \"Rainy\"}]", "step 1 (click): no item \"Rainy\""},
      {"[{\"click\": 214}]", "step 1 (click): expected an item name such as \"LevelWater\", not 214"},
      {"[{\"connect\": [0]}]", "step 1 (connect): expected [from, to], two placed objects"},
      {"[{\"connect\": [0, [1, \"Head\"], 2]}]", "step 1 (connect): expected [from, to], two placed objects"},
      {"[{\"connect\": [[0, \"\"], 1]}]", "step 1 (connect): expected [from, to], two placed objects"},
      {"[{\"connect\": [-1, 1]}]", "step 1 (connect): expected [from, to], two placed objects"},
  };
  ExpectEachRefusedWithOneMessage(cases);
}

TEST(ScriptFiles, AnUnreadableScriptSaysSo) {
  engine::testing::TempFolder folder;
  for (const std::filesystem::path& file : {folder / "missing.json", folder.path()}) {
    std::string error;
    EXPECT_FALSE(LoadScript(file.string(), &error));
    EXPECT_TRUE(error.starts_with("script " + file.string() + ": cannot read it: ")) << error;
  }
}

TEST(ScriptFiles, EveryKindOfStepReadsInOrder) {
  engine::testing::TempFolder folder;
  folder.write("all.json", R"([{"play": "Map1"}, {"choose": ["FireArm", "Pistol"]}, {"spawn": [1.5, -2]},
                               {"wait": 0}, {"tap": [0.5, 0.5]}, {"press": [0, 1]}, {"frames": 3, "move": [1, 0]},
                               {"move": [0.2, 0.2]}, {"release": true}, {"drag": [[0.7, 0.6], [0.35, 0.6], 40]},
                               {"wheel": -8}, {"select": 2}, {"select": [0, "Head"]},
                               {"spawnTemplate": ["Tests/ShatterCube", 0, 2]}, {"shatter": 0},
                               {"connect": [0, [1, "Head"]]}])");
  std::string error;
  auto script = LoadScript((folder / "all.json").string(), &error);
  ASSERT_TRUE(script) << error;
  std::vector<std::string> labels;
  for (const auto& e : script->steps) labels.push_back(e.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"step 1 (play)", "step 2 (choose)", "step 3 (spawn)", "step 4 (wait)",
                                              "step 5 (tap)", "step 6 (press)", "step 7 (move)", "step 8 (move)",
                                              "step 9 (release)", "step 10 (drag)", "step 11 (wheel)",
                                              "step 12 (select)", "step 13 (select)", "step 14 (spawnTemplate)",
                                              "step 15 (shatter)", "step 16 (connect)"}));
  EXPECT_TRUE(ParseScript("[]", "empty.json", &error));
}

Script Parsed(const char* text) {
  std::string error;
  auto s = ParseScript(text, "s.json", &error);
  EXPECT_TRUE(s) << error;
  return s ? std::move(*s) : Script{};
}

bool InPlayOn(GameRun& run, const char* mapName) {
  GameplayMgr* gameplay = run.root().gameplayMgr.get();
  return gameplay && gameplay->goMap && gameplay->goMap->activeInHierarchy() &&
         gameplay->goMap->name().starts_with(mapName);
}

TEST(ScriptPlayer, PlaysFromTheHomeScreenWithTheBudgetRestartedThere) {
  TempDataDir data;
  GameRun run(data.path());
  auto* player = run.scene().addSystem<ScriptPlayer>(*run.app, Parsed(R"([{"play": "Map1"}, {"wait": 5}])"));
  ASSERT_TRUE(run.Start());
  // Nothing plays during the loading wait.
  run.Frames(kFramesToHome - 1);
  EXPECT_FALSE(player->started());
  EXPECT_EQ(run.app->framesInBudget(), kFramesToHome - 1);
  int toStart = 0;
  while (!player->started() && toStart < 10) run.Frames(1), ++toStart;
  ASSERT_TRUE(player->started());
  // Play was entered in that same frame and the wait began: the budget counts from here.
  EXPECT_EQ(run.app->framesInBudget(), 0);
  EXPECT_TRUE(InPlayOn(run, "map1"));
  EXPECT_TRUE(run.root().popupMgr->CheckPopupActive(UIName::UIGameplay));
  EXPECT_EQ(player->current(), "step 2 (wait)");
  run.Frames(4);
  EXPECT_FALSE(player->finished());
  run.Frames(1);
  EXPECT_TRUE(player->finished());
  EXPECT_FALSE(player->failed());
  EXPECT_EQ(player->exitCode(), 0);
  EXPECT_EQ(run.app->framesInBudget(), 5);
  EXPECT_FALSE(run.app->quitting());
}

// The game's assets with the sandbox's test items as the item table.
class TestItemAssets {
 public:
  TestItemAssets() {
    namespace fs = std::filesystem;
    const fs::path game = TUMBLE_ASSETS_DIR;
    for (const auto& entry : fs::directory_iterator(game))
      if (entry.path().filename() != "dataItems.csv")
        fs::create_symlink(entry.path(), root() / entry.path().filename());
    fs::create_symlink(game / "Tests" / "Sandbox" / "dataItems.csv", root() / "dataItems.csv");
  }
  std::filesystem::path root() const { return folder_.path(); }

 private:
  engine::testing::TempFolder folder_;
};

// The game on the test items, with a script to play from the home screen.
struct ScriptedRun {
  explicit ScriptedRun(const char* script)
      : run(data.path(), true, assets.root()), player(run.scene().addSystem<ScriptPlayer>(*run.app, Parsed(script))) {}
  TempDataDir data;
  TestItemAssets assets;
  GameRun run;
  ScriptPlayer* player;
};

TEST(ScriptPlayer, ChoosesAnItemAsTheCatalogueDoesAndDropsItWhereAsked) {
  ScriptedRun scripted(R"([{"play": "Map1"}, {"choose": ["FireArm", "Pistol"]}, {"spawn": [0.5, 2]}])");
  GameRun& run = scripted.run;
  ScriptPlayer* player = scripted.player;
  ASSERT_TRUE(run.Start());
  // The event comes first, while the choice is still the one before.
  engine::GameObject* listener = run.scene().createObject("listener");
  std::vector<std::pair<ObjectID, ObjectID>> clicks;  // (event's id, chosen item then)
  run.root().gameEvents->onClickItem.subscribe(
      listener, [&](ObjectID id) { clicks.emplace_back(id, run.root().gameplayMgr->itemSelected); });
  for (int i = 0; i < kFramesToHome + 10 && !player->finished(); ++i) run.Frames(1);
  ASSERT_TRUE(player->finished());
  GameplayMgr& gameplay = *run.root().gameplayMgr;
  EXPECT_EQ(clicks, (std::vector<std::pair<ObjectID, ObjectID>>{{ObjectID::Pistol, ObjectID::None}}));
  EXPECT_EQ(gameplay.categorySelected, CategoryItemType::FireArm);
  EXPECT_EQ(gameplay.itemSelected, ObjectID::Pistol);
  ASSERT_EQ(gameplay.allObjects.size(), 1u);
  engine::GameObject* pistol = gameplay.allObjects[0].first.get();
  ASSERT_TRUE(pistol);
  EXPECT_NEAR(pistol->transform().position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(pistol->transform().position().y, 2.0f, 1e-4f);
}

// A click is the catalogue button's event alone: the scene's weather answers it, and nothing
// is chosen to drop.
TEST(ScriptPlayer, AClickRaisesTheItemEventAndChoosesNothing) {
  ScriptedRun scripted(R"([{"play": "Map1"}, {"choose": ["FireArm", "Pistol"]}, {"click": "Rain"},
                            {"click": "Knife"}])");
  GameRun& run = scripted.run;
  ScriptPlayer* player = scripted.player;
  ASSERT_TRUE(run.Start());
  engine::GameObject* listener = run.scene().createObject("listener");
  std::vector<ObjectID> clicks;
  run.root().gameEvents->onClickItem.subscribe(listener, [&](ObjectID id) { clicks.push_back(id); });
  for (int i = 0; i < kFramesToHome + 10 && !player->finished(); ++i) run.Frames(1);
  ASSERT_TRUE(player->finished());
  EXPECT_EQ(clicks, (std::vector<ObjectID>{ObjectID::Pistol, ObjectID::Rain, ObjectID::Knife}));
  GameplayMgr& gameplay = *run.root().gameplayMgr;
  EXPECT_EQ(gameplay.categorySelected, CategoryItemType::FireArm);
  EXPECT_EQ(gameplay.itemSelected, ObjectID::Pistol);
  ASSERT_TRUE(gameplay.weatherMgr);
  EXPECT_TRUE(gameplay.weatherMgr->IsWeatherActive(ObjectID::Rain));
  // Going home resets the arena, and the weather with it.
  run.root().sceneMgr->LoadSceneHome();
  run.Frames(1);
  EXPECT_TRUE(gameplay.weatherMgr->IsWeatherActive(ObjectID::Sunny));
}

// The template is placed in the arena at the point and registered with no id; shattering it
// replaces its breakable body by pieces under the template's own "Pieces".
TEST(ScriptPlayer, PlacesATemplateAndShattersTheRegisteredObject) {
  TempDataDir data;
  GameRun run(data.path());
  auto* player = run.scene().addSystem<ScriptPlayer>(
      *run.app, Parsed(R"([{"play": "Map1"}, {"spawnTemplate": ["Tests/ShatterCube", 1.5, 3]}, {"wait": 2},
                           {"shatter": 0}, {"wait": 1}])"));
  ASSERT_TRUE(run.Start());
  GameplayMgr* gameplay = nullptr;
  for (int i = 0; i < kFramesToHome + 10 && !player->finished(); ++i) {
    run.Frames(1);
    gameplay = run.root().gameplayMgr.get();
    if (player->current() == "step 3 (wait)") {
      ASSERT_EQ(gameplay->allObjects.size(), 1u);
      engine::GameObject* cube = gameplay->allObjects[0].first.get();
      ASSERT_TRUE(cube);
      EXPECT_FALSE(gameplay->allObjects[0].second) << "registered with no id";
      EXPECT_EQ(cube->parent(), gameplay->goMap.get()) << "placed in the arena";
      EXPECT_NEAR(cube->transform().position().x, 1.5f, 1e-4f);
      EXPECT_NEAR(cube->transform().position().y, 3.0f, 1e-4f);
      EXPECT_TRUE(cube->findChild("Body"));
    }
  }
  ASSERT_TRUE(player->finished());
  ASSERT_EQ(gameplay->allObjects.size(), 1u);
  engine::GameObject* cube = gameplay->allObjects[0].first.get();
  ASSERT_TRUE(cube);
  EXPECT_FALSE(cube->findChild("Body")) << "the breakable body is gone";
  const engine::GameObject* pieces = cube->findChild("Pieces");
  ASSERT_TRUE(pieces);
  EXPECT_GE(pieces->childCount(), 1u);
  EXPECT_LE(pieces->childCount(), 8u);
}

// A template that is not there, an index past the registry, or a path that names nothing on
// screen stops the run with exit code 2; an object with nothing to break stops it as any
// refused step does.
TEST(ScriptPlayer, AStepItCannotDoEndsTheRunWithOneMessage) {
  struct Case {
    const char* script;
    const char* message;
    int code;
  };
  const Case cases[] = {
      {R"([{"play": "Map1"}, {"spawnTemplate": ["Tests/NoSuchThing", 0, 2]}])",
       "script s.json: step 2 (spawnTemplate): no template \"Tests/NoSuchThing\"", 2},
      {R"([{"play": "Map1"}, {"shatter": 0}])", "script s.json: step 2 (shatter): no placed object 0: none is placed",
       2},
      {R"([{"play": "Map1"}, {"spawnTemplate": ["Tests/ChainLoop", 0, 2]}, {"shatter": 0}])",
       "script s.json: step 3 (shatter): registered object 0 has no MeshDestroy", 1},
      // A path that names nothing on screen stops the run when its step comes.
      {R"([{"tap": "NoSuchThing*"}])", "script s.json: step 1 (tap): nothing on screen is \"NoSuchThing*\"", 2},
      {R"([{"tap": "bt_playModeSandBox/label_none"}])",
       "script s.json: step 1 (tap): nothing on screen is \"bt_playModeSandBox/label_none\"", 2},
      // The home screen is hidden in play.
      {R"([{"play": "Map1"}, {"hold": ["UIHome*/bt_playModeSandBox", 3]}])",
       "script s.json: step 2 (hold): nothing on screen is \"UIHome*/bt_playModeSandBox\"", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDataDir data;
    engine::log::Capture cap;
    GameRun run(data.path());
    auto* player = run.scene().addSystem<ScriptPlayer>(*run.app, Parsed(c.script));
    ASSERT_TRUE(run.StartToHome());
    run.Frames(5);
    EXPECT_TRUE(player->failed());
    EXPECT_EQ(player->exitCode(), c.code);
    EXPECT_TRUE(run.app->quitting());
    size_t said = 0, errors = 0, naming = 0;
    for (const auto& line : cap.lines()) {
      said += line.text == c.message;
      errors += line.level == engine::log::Level::Error;
      naming += line.text.find("NoSuchThing") != std::string::npos;
    }
    EXPECT_EQ(said, 1u);
    EXPECT_EQ(errors, 1u) << "one message";
    EXPECT_LE(naming, 1u) << "the missing template is told once";
  }
}

// A step the game refuses at run time.
class Refused : public ScriptStep {
 public:
  bool Begin(GameMgr&, std::string* why) override { return *why = "no such thing here", false; }
};

// One that never finishes and allows two frames.
class Stuck : public ScriptStep {
 public:
  bool Begin(GameMgr&, std::string*) override { return true; }
  bool Finished(GameMgr&) override { return false; }
  int Patience() const override { return 2; }
  std::string Stalled() const override { return "still stuck"; }
};

TEST(ScriptPlayer, AStepTheGameCannotDoEndsTheRunWithOneMessage) {
  struct Case {
    std::unique_ptr<ScriptStep> step;
    const char* message;
    int exitCode;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<Refused>(), "script s.json: step 2 (x): no such thing here", 1});
  cases.push_back({std::make_unique<Stuck>(), "script s.json: step 2 (x): still stuck", 1});
  // An address naming no placed object: the script's fault, as a bad script is.
  cases.push_back({std::move(Parsed(R"([{"select": [0, "Head"]}])").steps[0].step),
                   "script s.json: step 2 (x): no placed object 0: none is placed", 2});
  for (Case& c : cases) {
    TempDataDir data;
    engine::log::Capture cap;
    GameRun run(data.path());
    Script script = Parsed(R"([{"wait": 0}])");
    script.steps.push_back({"step 2 (x)", std::move(c.step)});
    auto* player = run.scene().addSystem<ScriptPlayer>(*run.app, std::move(script));
    ASSERT_TRUE(run.StartToHome());
    run.Frames(5);
    EXPECT_TRUE(player->failed()) << c.message;
    EXPECT_FALSE(player->finished());
    EXPECT_TRUE(run.app->quitting());
    EXPECT_EQ(player->exitCode(), c.exitCode) << c.message;
    size_t said = 0;
    for (const std::string& t : cap.texts()) said += t == c.message;
    EXPECT_EQ(said, 1u) << c.message;
  }
}

TEST(ScriptPlayer, ItsInputStepsPlayAsAMouseInTheRunningGame) {
  ScriptedRun scripted(R"([{"play": "Map1"}, {"choose": ["Stabbing", "Knife"]}, {"tap": [0.5, 0.55]}])");
  GameRun& run = scripted.run;
  ScriptPlayer* player = scripted.player;
  ASSERT_TRUE(run.Start());
  PrefsMgr::ShowTutDone(TutorialType::DropItem);  // no first tutorial page over the arena
  for (int i = 0; i < kFramesToHome + 20 && !player->finished(); ++i) run.Frames(1);
  ASSERT_TRUE(player->finished());
  run.Frames(1);
  EXPECT_EQ(run.root().gameplayMgr->allObjects.size(), 1u);  // the tap dropped the chosen knife
}

// The steps that name an object or a key: a bad value stops the script before it plays.
TEST(ScriptFiles, AnObjectOrKeyStepWithABadValueGivesOneMessage) {
  const BadScript cases[] = {
      {"[{\"tap\": \"\"}]", "step 1 (tap): expected an object path such as \"UITutorial*/bt_close\""},
      {"[{\"tap\": \"a//b\"}]",
       "step 1 (tap): expected an object path such as \"UITutorial*/bt_close\": names "
       "joined by '/', a '*' only at the end of the first, not \"a//b\""},
      {"[{\"tap\": \"UITutorial*/\"}]", "step 1 (tap): expected an object path"},
      {"[{\"tap\": \"*\"}]", "step 1 (tap): expected an object path"},
      {"[{\"tap\": \"UI*Tutorial\"}]", "step 1 (tap): expected an object path"},
      {"[{\"tap\": \"UITutorial/bt_*\"}]", "step 1 (tap): expected an object path"},
      {"[{\"tap\": 3}]", "step 1 (tap): expected a screen point [fx, fy]"},
      {"[{\"hold\": \"bt_next\"}]",
       "step 1 (hold): expected [path, frames] such as [\"bt_next\", 30]: an object path and a whole number of "
       "frames from 1, not \"bt_next\""},
      {"[{\"hold\": [\"bt_next\", 0]}]", "step 1 (hold): expected [path, frames]"},
      {"[{\"hold\": [\"bt_next\", 2.5]}]", "step 1 (hold): expected [path, frames]"},
      {"[{\"hold\": [\"bt_next\"]}]", "step 1 (hold): expected [path, frames]"},
      {"[{\"hold\": [7, 2]}]", "step 1 (hold): expected [path, frames]"},
      {"[{\"hold\": [\"a/*\", 2]}]", "step 1 (hold): expected an object path"},
      {"[{\"key\": \"hh\"}]",
       "step 1 (key): expected a key name such as \"h\", \"5\", \"space\" or \"escape\", not \"hh\""},
      {"[{\"key\": \"H\"}]", "step 1 (key): expected a key name"},
      {"[{\"key\": \"\"}]", "step 1 (key): expected a key name"},
      {"[{\"key\": 72}]", "step 1 (key): expected a key name"},
      {"[{\"key\": \"h\", \"frames\": 2}]", "step 1 (key): no option \"frames\"; key takes none"},
  };
  ExpectEachRefusedWithOneMessage(cases);
  std::string error;
  EXPECT_TRUE(ParseScript(R"([{"tap": "UITutorial*/bt_close"}, {"hold": ["TomatoMan*/UpperBody", 30]},
                              {"key": "h"}, {"key": "7"}, {"key": "escape"}, {"tap": "a b/c"}])",
                          "s.json", &error))
      << error;
}

// From the home screen a tap by name on its play button enters play, as a player's would.
TEST(ScriptPlayer, ATapByNameReachesTheHomeScreensPlayButton) {
  TempDataDir data;
  GameRun run(data.path());
  auto* player = run.scene().addSystem<ScriptPlayer>(*run.app, Parsed(R"([{"tap": "bt_playModeSandBox"}])"));
  ASSERT_TRUE(run.StartToHome());
  for (int i = 0; i < 20 && !player->finished(); ++i) run.Frames(1);
  ASSERT_TRUE(player->finished());
  run.Frames(3);
  EXPECT_TRUE(InPlayOn(run, "map1"));
}

// The input steps on Map1 with the sandbox's fixture items, played as the script player
// plays them; points are given as the fractions of the screen a script would name.
class ScriptInputSteps : public ArenaFixture {
 public:
  engine::InputSystem& Input() { return run->app->input(); }
  engine::ConfigurableJoint& Joint() { return *mgr->configJointObj; }
  engine::Vec2 Pixels(const engine::Vec3& world) {
    const engine::Vec3 p = mgr->mainCam->worldToScreenPoint(world);
    return engine::Vec2(p.x, p.y);
  }
  // The JSON screen point of a world point.
  std::string At(const engine::Vec3& world) {
    const engine::Vec2 p = Pixels(world);
    const engine::Vec2i screen = Input().screenSize();
    char text[64];
    std::snprintf(text, sizeof text, "[%.6f, %.6f]", p.x / float(screen.x), p.y / float(screen.y));
    return text;
  }
  engine::Vec3 Open(int i, float aboveFloor = 3.0f) const {
    return engine::Vec3(-6.0f + 1.5f * float(i), floorY + aboveFloor, 0.0f);
  }
  engine::GameObject* Place(ObjectID id, const engine::Vec3& at) {
    engine::GameObject* obj = Drop(id, at);
    if (obj) run->Frames(30);
    return obj;
  }
  // Plays the steps of a JSON list's body as the script player does, each beginning in the
  // frame the one before finished; `each` runs after every frame. The frames they took.
  int Play(const std::string& steps, const std::function<void()>& each = {}) {
    std::string error;
    auto script = ParseScript("[" + steps + "]", "t.json", &error);
    EXPECT_TRUE(script) << error;
    if (!script) return -1;
    int frames = 0;
    for (auto& e : script->steps) {
      std::string why;
      EXPECT_TRUE(e.step->Begin(run->root(), &why)) << e.label << ": " << why;
      while (!e.step->Finished(run->root())) {
        run->Frames(1);
        if (each) each();
        if (++frames > 2000) return ADD_FAILURE() << e.label << " never finished", frames;
      }
    }
    return frames;
  }
  size_t Placed() const { return mgr->allObjects.size(); }
};

// What reaches the touch loop: a tap, or a press and a release, drops the chosen item; a
// press that moves away first drops nothing.
TEST_F(ScriptInputSteps, ATapOrAStillPressAndReleaseDropsTheChosenItem) {
  struct Case {
    const char* name;
    std::function<std::string(ScriptInputSteps&, const engine::Vec3&)> steps;
    bool drops;
  };
  const std::vector<Case> cases{
      {"tap", [](ScriptInputSteps& t, const engine::Vec3& p) { return "{\"tap\": " + t.At(p) + "}"; }, true},
      {"press, release",
       [](ScriptInputSteps& t, const engine::Vec3& p) { return "{\"press\": " + t.At(p) + "}, {\"release\": true}"; },
       true},
      {"press, move away, release",
       [](ScriptInputSteps& t, const engine::Vec3& p) {
         return "{\"press\": " + t.At(p) + "}, {\"move\": " + t.At(p + engine::Vec3(1.0f, 0.0f, 0.0f)) +
                ", \"frames\": 2}, {\"release\": true}";
       },
       false},
  };
  int i = 0;
  for (const Case& c : cases) {
    Choose(ObjectID::Knife);
    const engine::Vec3 p = Open(2 + 3 * i++);
    const size_t before = Placed();
    Play(c.steps(*this, p));
    ASSERT_EQ(Placed() > before, c.drops) << c.name;
    if (c.drops) {
      EXPECT_NEAR(mgr->allObjects.back().first->transform().position().x, p.x, 0.1f) << c.name;
    }
    run->Frames(12);  // no double tap with the next
  }
}

// A drag is a real mouse drag: the first finger begins at its start, moves there in equal
// steps, one a frame, and ends at its end; on empty arena it is the pan's gesture.
TEST_F(ScriptInputSteps, ADragOnEmptyArenaIsOneFingerGoingThereFrameByFrame) {
  Choose(ObjectID::Knife);
  const engine::Vec2i screen = Input().screenSize();
  const engine::Vec2 from(0.7f * float(screen.x), 0.6f * float(screen.y));
  const engine::Vec2 to(0.35f * float(screen.x), 0.6f * float(screen.y));
  std::vector<engine::Touch> seen;
  std::vector<HandPointerDownResult> states;
  const int frames = Play(R"({"drag": [[0.7, 0.6], [0.35, 0.6], 40]})", [&] {
    for (const engine::Touch& t : Input().touches()) seen.push_back(t);
    states.push_back(mgr->resultPointerDown);
  });
  EXPECT_EQ(frames, 42);  // the press, 40 moves, the release
  ASSERT_EQ(seen.size(), 42u);
  EXPECT_EQ(seen.front().phase, engine::TouchPhase::Began);
  EXPECT_EQ(seen.front().position, from);
  for (size_t k = 1; k <= 40; ++k) {
    EXPECT_EQ(seen[k].phase, engine::TouchPhase::Moved) << k;
    EXPECT_EQ(seen[k].fingerId, 0) << k;
    EXPECT_NEAR(seen[k].delta.x, (to.x - from.x) / 40.0f, 0.01f) << k;
  }
  EXPECT_EQ(seen.back().phase, engine::TouchPhase::Ended);
  EXPECT_NEAR(seen.back().position.x, to.x, 0.01f);
  EXPECT_EQ(states[20], HandPointerDownResult::Move);  // the loop took it for a pan
  EXPECT_EQ(Placed(), 0u);                             // it moved, so it dropped nothing
}

TEST_F(ScriptInputSteps, ADragStartingOnAPlacedFixtureDragsItAndLetsGo) {
  engine::GameObject* wood = Place(ObjectID::Wood, Open(3));
  ASSERT_NE(wood, nullptr);
  const engine::Vec3 start = wood->transform().position();
  const engine::Vec3 goal = start + engine::Vec3(3.0f, 3.0f, 0.0f);
  bool held = false;
  Play("{\"drag\": [" + At(start) + ", " + At(goal) + ", 20]}",
       [&] { held |= Joint().connectedBody() && &Joint().connectedBody()->gameObject() == wood; });
  EXPECT_TRUE(held);
  EXPECT_FALSE(Joint().connectedBody());
  const engine::Vec3 let = wood->transform().position();
  EXPECT_LT(engine::distance(let, goal), 0.6f);
  run->Frames(20);
  EXPECT_LT(wood->transform().position().y, let.y - 0.5f);  // let go, it falls
}

// Each notch is one pinch of the engine's wheel mapping, fingers apart for a positive turn;
// the step ends once the last has ended.
TEST_F(ScriptInputSteps, TheWheelTurnsOnePinchPerNotch) {
  for (const int notches : {3, -2}) {
    int pinches = 0, apart = 0;
    const int frames = Play("{\"wheel\": " + std::to_string(notches) + "}", [&] {
      const auto& touches = Input().touches();
      if (touches.size() == 2 && touches[0].phase == engine::TouchPhase::Began) ++pinches;
      if (touches.size() == 2 && touches[1].phase == engine::TouchPhase::Moved)
        apart += touches[1].delta.x > 0.0f ? 1 : -1;
    });
    EXPECT_EQ(pinches, std::abs(notches)) << notches;
    EXPECT_EQ(apart, notches) << notches;
    EXPECT_EQ(Input().touchCount(), 0) << notches;
    EXPECT_LE(frames, 6 * std::abs(notches)) << notches;
  }
}

// A held button keeps the engine from turning the wheel into pinches: the step says so.
TEST_F(ScriptInputSteps, AWheelThatMakesNoPinchStallsTheStep) {
  Play(R"({"press": [0.5, 0.6]})");
  std::string error;
  auto script = ParseScript(R"([{"wheel": 1}])", "t.json", &error);
  ASSERT_TRUE(script) << error;
  ScriptStep& step = *script->steps[0].step;
  std::string why;
  ASSERT_TRUE(step.Begin(run->root(), &why));
  int waited = 0;
  while (!step.Finished(run->root()) && waited <= step.Patience()) run->Frames(1), ++waited;
  EXPECT_GT(waited, step.Patience());
  EXPECT_EQ(step.Stalled(), "the wheel made no pinch (is the button held?)");
}

// `select` does what a double tap on the object does: the old selection loses its tint,
// the object becomes the only one selected, tinted yellow, and its menu opens.
TEST_F(ScriptInputSteps, SelectPicksAPlacedObjectOrADescendantAsADoubleTapDoes) {
  engine::GameObject* wood = Place(ObjectID::Wood, Open(2));
  engine::GameObject* knife = Place(ObjectID::Knife, Open(5));
  engine::GameObject* blade = Place(ObjectID::Knife, Open(8));
  ASSERT_TRUE(wood && knife && blade);
  blade->setParent(wood);  // a descendant with an item of its own
  blade->setName("Blade");
  auto tint = [](engine::GameObject* o) { return o->getComponent<engine::Renderer>()->material().getColor("_Color"); };
  struct Case {
    const char* address;
    engine::GameObject* selected;
    CategoryItemType menu;
  };
  const std::vector<Case> cases{
      {"0", wood, CategoryItemType::Material},
      {"[1]", knife, CategoryItemType::Stabbing},
      {"[0, \"Blade\"]", blade, CategoryItemType::Stabbing},
  };
  engine::GameObject* before = nullptr;
  for (const Case& c : cases) {
    hud->menusShown.clear();
    Play(std::string("{\"select\": ") + c.address + "}");
    EXPECT_EQ(mgr->objectSelected.get(), c.selected) << c.address;
    ASSERT_EQ(mgr->multilObjectSelected.size(), 1u) << c.address;
    EXPECT_EQ(mgr->multilObjectSelected[0].get(), c.selected) << c.address;
    EXPECT_EQ(tint(c.selected), GameConfig::ColorHighlightYellow) << c.address;
    EXPECT_EQ(hud->menusShown, std::vector<CategoryItemType>{c.menu}) << c.address;
    if (before) {
      EXPECT_NE(tint(before), GameConfig::ColorHighlightYellow) << c.address;
    }
    before = c.selected;
  }
}

// `connect` is a player's drag with the chosen tool from the first object to the second: the
// press holds the first, and the release joins the two with the tool.
TEST_F(ScriptInputSteps, ConnectDragsTheChosenToolFromOnePlacedObjectToAnother) {
  engine::GameObject* wood = Place(ObjectID::Wood, Open(2));
  engine::GameObject* other = Place(ObjectID::Wood, Open(6));
  ASSERT_TRUE(wood && other);
  Choose(ObjectID::SteelBar);
  bool held = false;
  const int frames = Play(R"({"connect": [0, [1]]})",
                          [&] { held |= Joint().connectedBody() && &Joint().connectedBody()->gameObject() == wood; });
  EXPECT_EQ(frames, 22);  // the press, 20 moves, the release
  EXPECT_TRUE(held);
  ASSERT_EQ(Placed(), 3u);
  engine::GameObject* visual = mgr->allObjects.back().first.get();
  auto* bar = visual ? visual->getComponent<ToolVisualBase>() : nullptr;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->idTool, ObjectID::SteelBar);
  EXPECT_EQ(bar->trPoint1.get(), wood);
  EXPECT_EQ(bar->trPoint2.get(), other);
}

// An address that names no existing object is refused with exit code 2 and a message naming it.
TEST_F(ScriptInputSteps, AnAddressNamingNoObjectIsRefused) {
  engine::GameObject* wood = Place(ObjectID::Wood, Open(2));
  engine::GameObject* knife = Place(ObjectID::Knife, Open(5));
  ASSERT_TRUE(wood && knife);
  run->scene().destroy(knife);
  run->Frames(1);
  struct Case {
    int index;
    const char* descendant;
    std::string message;
  };
  const std::vector<Case> cases{
      {2, "", "no placed object 2: 2 placed, from 0"},
      {1, "", "placed object 1 is gone"},
      {0, "Head", "placed object 0 (" + wood->name() + ") has no descendant \"Head\""},
  };
  for (const Case& c : cases) {
    try {
      FindPlaced(run->root(), PlacedAddress{c.index, c.descendant});
      ADD_FAILURE() << c.message;
    } catch (const ScriptRefusal& refusal) {
      EXPECT_EQ(refusal.what(), c.message);
      EXPECT_EQ(refusal.exitCode(), 2);
    }
  }
  EXPECT_EQ(&FindPlaced(run->root(), {0, ""}), wood);
}

// Records the frames whose frame hook sees a key go down and come up.
class KeyProbe : public engine::Component {
 public:
  void onUpdate() override {
    const engine::InputSystem* in = scene().system<engine::InputSystem>();
    downs += in->keyDown(engine::Key::H);
    ups += in->keyUp(engine::Key::H);
  }
  int downs = 0;
  int ups = 0;
};

// The script-target screen: a scroll view of six buttons, two in sight, beside two panels
// of which only the second holds "holder/bt".
class ScriptObjectSteps : public ScriptInputSteps {
 public:
  engine::GameObject* Targets(int sortOrder) {
    engine::GameObject* t = engine::TemplateLibrary::of(run->scene()).instantiate("Tests/ScriptTargets");
    EXPECT_NE(t, nullptr);
    if (!t) return nullptr;
    t->getComponent<engine::Canvas>()->setSortOrder(sortOrder);
    run->Frames(1);
    return t;
  }
  // Counts the clicks of every button under `o`, by name.
  void Listen(engine::GameObject& o, const std::string& tag) {
    if (auto* b = o.getComponent<engine::Button>())
      b->addListener([this, tag, n = o.name()] { clicks.push_back(tag + ":" + n); });
    for (size_t i = 0; i < o.childCount(); ++i) Listen(*o.child(i), tag);
  }
  // The refusal a step's start gives, or empty.
  std::string Refusal(const std::string& step) {
    std::string error;
    auto script = ParseScript("[" + step + "]", "t.json", &error);
    EXPECT_TRUE(script) << error;
    if (!script) return {};
    try {
      std::string why;
      script->steps[0].step->Begin(run->root(), &why);
    } catch (const ScriptRefusal& r) {
      EXPECT_EQ(r.exitCode(), 2);
      return r.what();
    }
    return {};
  }
  engine::GameObject* Path(const char* text) {
    std::string why;
    auto path = ParseObjectPath(engine::Json(text), &why);
    EXPECT_TRUE(path) << why;
    return path ? FindOnScreen(run->scene(), *path) : nullptr;
  }
  std::vector<std::string> clicks;
};

// The topmost canvas is searched first; a button scrolled out of the view is not on screen
// until the view scrolls to it.
TEST_F(ScriptObjectSteps, ATapByNameReachesAButtonInsideAScrollView) {
  engine::GameObject* low = Targets(5);
  engine::GameObject* top = Targets(50);
  ASSERT_TRUE(low && top);
  Listen(*low, "low");
  Listen(*top, "top");
  Play(R"({"tap": "row1"})");
  run->Frames(1);
  EXPECT_EQ(clicks, std::vector<std::string>{"top:row1"});
  EXPECT_EQ(Refusal(R"({"tap": "row4"})"), "\"row4\" (row4) is clipped out of sight by view");
  top->findRecursive("view")->getComponent<engine::ScrollView>()->setVerticalNormalizedPosition(0.0f);
  clicks.clear();
  Play(R"({"tap": "row4"})");
  run->Frames(1);
  EXPECT_EQ(clicks, std::vector<std::string>{"top:row4"});
}

// A trailing '*' takes any rest of the first name, and the first object under which the whole
// path resolves wins; inactive objects are not on screen.
TEST_F(ScriptObjectSteps, AWildcardPathTakesTheFirstObjectUnderWhichItResolves) {
  engine::GameObject* t = Targets(50);
  ASSERT_TRUE(t);
  Listen(*t, "t");
  engine::GameObject* second = t->findRecursive("Panel(2)");
  ASSERT_TRUE(second);
  EXPECT_EQ(Path("Panel*"), t->findRecursive("Panel(1)"));
  EXPECT_EQ(Path("Panel*/bt"), second->findRecursive("bt"));
  EXPECT_EQ(Path("Panel(2)/bt"), second->findRecursive("bt"));
  EXPECT_EQ(Path("CanvasScript*/holder/bt"), second->findRecursive("bt"));
  EXPECT_EQ(Path("Panel*/holder/bt/x"), nullptr);
  Play(R"({"tap": "Panel*/bt"})");
  run->Frames(1);
  EXPECT_EQ(clicks, std::vector<std::string>{"t:bt"});
  second->findRecursive("holder")->setActive(false);
  EXPECT_EQ(Path("Panel*/bt"), nullptr);
  EXPECT_EQ(Refusal(R"({"tap": "Panel*/bt"})"), "nothing on screen is \"Panel*/bt\"");
}

// An object without a rectangle is pressed where the main camera sees it: the press holds it
// (so the chosen item is not dropped), and a hold keeps the finger down for its k frames.
TEST_F(ScriptObjectSteps, ATapOrAHoldOnAWorldObjectPressesItWhereTheCameraSeesIt) {
  engine::GameObject* wood = Place(ObjectID::Wood, Open(3));
  ASSERT_TRUE(wood);
  wood->setName("WoodTarget__1");
  Choose(ObjectID::Knife);
  const size_t before = Placed();
  Play(R"({"tap": "WoodTarget__*"})");
  EXPECT_EQ(mgr->holdingObject.get(), wood);
  EXPECT_EQ(Placed(), before) << "a tap on an object drops nothing";
  run->Frames(12);
  for (const int k : {1, 12, 40}) {
    int down = 0;
    bool held = false;
    const int frames = Play("{\"hold\": [\"WoodTarget__*\", " + std::to_string(k) + "]}", [&] {
      for (const engine::Touch& touch : Input().touches()) down += touch.phase != engine::TouchPhase::Ended;
      held |= Joint().connectedBody() && &Joint().connectedBody()->gameObject() == wood;
    });
    EXPECT_EQ(down, k) << k;
    EXPECT_EQ(frames, k + 1) << k;  // the press, k - 1 frames held, the release
    EXPECT_TRUE(held) << k;
    EXPECT_FALSE(Joint().connectedBody()) << k;
    run->Frames(12);
  }
  wood->transform().setPosition(engine::Vec3(0.0f, 500.0f, 0.0f));
  EXPECT_EQ(Refusal(R"({"tap": "WoodTarget__1"})"), "\"WoodTarget__1\" (WoodTarget__1) is off the screen");
}

// A key step is a press and, a frame later, a release, seen by the HUD's frame hook.
TEST_F(ScriptObjectSteps, AKeyStepReachesTheHudsFrameHook) {
  UIGameplay* screen = run->root().uiMgr->uiGameplay.get();
  ASSERT_NE(screen, nullptr);
  auto* probe = screen->gameObject().addComponent<KeyProbe>();
  run->Frames(1);
  const int frames = Play(R"({"key": "h"})");
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(probe->downs, 1);
  EXPECT_EQ(probe->ups, 1);
  EXPECT_FALSE(Input().keyHeld(engine::Key::H));
}

}  // namespace
