// The `--script` player: bad scripts stop with one message naming the step, and a good one
// plays in the running game from the frame the home screen is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PopupMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "src/ScriptPlayer.hpp"
#include "testing/temp_folder.hpp"
#include "tests/game_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

struct BadScript {
  const char* text;
  const char* message;  // after "script s.json: "
};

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
  };
  for (const BadScript& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, "s.json", &error)) << c.text;
    EXPECT_TRUE(error.starts_with(std::string("script s.json: ") + c.message)) << c.text << "\n" << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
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
                               {"wait": 0}, {"spawnTemplate": ["Tests/ShatterCube", 0, 2]}, {"shatter": 0}])");
  std::string error;
  auto script = LoadScript((folder / "all.json").string(), &error);
  ASSERT_TRUE(script) << error;
  std::vector<std::string> labels;
  for (const auto& e : script->steps) labels.push_back(e.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"step 1 (play)", "step 2 (choose)", "step 3 (spawn)", "step 4 (wait)",
                                              "step 5 (spawnTemplate)", "step 6 (shatter)"}));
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

TEST(ScriptPlayer, ChoosesAnItemAsTheCatalogueDoesAndDropsItWhereAsked) {
  TempDataDir data;
  TestItemAssets assets;
  GameRun run(data.path(), true, assets.root());
  auto* player = run.scene().addSystem<ScriptPlayer>(
      *run.app, Parsed(R"([{"play": "Map1"}, {"choose": ["FireArm", "Pistol"]}, {"spawn": [0.5, 2]}])"));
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

// A template that is not there stops the run with exit code 2; an index past the registry, or
// an object with nothing to break, stops it as any refused step does.
TEST(ScriptPlayer, ASpawnOrShatterItCannotDoEndsTheRunWithOneMessage) {
  struct Case {
    const char* script;
    const char* message;
    int code;
  };
  const Case cases[] = {
      {R"([{"play": "Map1"}, {"spawnTemplate": ["Tests/NoSuchThing", 0, 2]}])",
       "script s.json: step 2 (spawnTemplate): no template \"Tests/NoSuchThing\"", 2},
      {R"([{"play": "Map1"}, {"shatter": 0}])", "script s.json: step 2 (shatter): no registered object 0", 1},
      {R"([{"play": "Map1"}, {"spawnTemplate": ["Tests/ChainLoop", 0, 2]}, {"shatter": 0}])",
       "script s.json: step 3 (shatter): registered object 0 has no MeshDestroy", 1},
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
    EXPECT_EQ(player->failCode(), c.code);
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
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<Refused>(), "script s.json: step 2 (x): no such thing here"});
  cases.push_back({std::make_unique<Stuck>(), "script s.json: step 2 (x): still stuck"});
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
    size_t said = 0;
    for (const std::string& t : cap.texts()) said += t == c.message;
    EXPECT_EQ(said, 1u) << c.message;
  }
}

}  // namespace
