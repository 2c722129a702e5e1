// The HUD's costs inside the running game (headless, Map1, the game's assets with an item
// table of 230 rows, every one with a sprite): creating the HUD (its creation step and the
// first-frame sizing) with warm and with cold sprite caches; a show (the reset and the mod
// buttons' refresh) with 20 mod records; and the frame of the shown HUD (layout, routing and
// the draw list) with the catalogue and the new-item strip open, with its draw calls.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/image.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/ui/ui_system.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/UIMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "tests/game_fixture.hpp"
#include "ui/UIGameplay.hpp"

namespace {

using namespace VelmoFramework;

constexpr int kRows = 230;
constexpr int kMods = 20;

// The item sprites the table cycles through.
const char* const kSprites[] = {"Sprites/tomatoman,Icon", "Sprites/snowman,Icon", "Sprites/liquids,LevelWater",
                                "Sprites/tools,IconRope", "UI/hud,tab_firearm",   "UI/hud,tab_explosive"};

struct Game {
  Game() {
    run = std::make_unique<testing::GameRun>(data.path());
    run->StartToHome();
    GameDataMgr& table = *run->root().gameDataMgr;
    table.dataItems.clear();
    table.dictDataItems.clear();
    for (int i = 0; i < kRows; ++i) {
      DataWeapon row;
      row.id = static_cast<ObjectID>(i);
      row.name = std::string(engine::enumName(row.id));
      row.groupType = static_cast<CategoryItemType>(i % 12);
      row.spriteUIPath = kSprites[i % std::size(kSprites)];
      table.dataItems.push_back(row);
      table.dictDataItems[row.id] = row;
    }
    PrefsMgr::ShowTutDone(TutorialType::DropItem);  // no tutorial page over the HUD
    run->root().sceneMgr->LoadGameplay();
    run->Frames(2);
    hud = run->root().uiMgr->uiGameplay.get();
    proto = engine::TemplateLibrary::of(run->scene()).load("UI/UIGameplay");
  }
  // A fresh HUD beside the shown one, made and sized as at its first frame; the shown one
  // is the arena's again afterwards.
  UIGameplay* Create() {
    engine::GameObject* copy = run->scene().instantiateLocal(*proto, hud->gameObject().parent());
    auto* made = copy->getComponent<UIGameplay>();
    made->OnScreenStart();
    return made;
  }
  void Discard(UIGameplay* made) {
    run->scene().destroyImmediate(&made->gameObject());
    run->root().uiMgr->uiGameplay = engine::Ref<UIGameplay>(hud);
    run->root().gameplayMgr->hud = hud;
  }
  testing::TempDataDir data;
  std::unique_ptr<testing::GameRun> run;
  UIGameplay* hud = nullptr;
  const engine::GameObject* proto = nullptr;
};

Game& TheGame() {
  static Game game;
  return game;
}

void BM_CreateHud230RowsWarm(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  for (auto _ : state) {
    UIGameplay* made = g.Create();
    state.PauseTiming();
    g.Discard(made);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateHud230RowsWarm)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(9);

// Every sheet rasterised again: the first HUD of a run.
void BM_CreateHud230RowsCold(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  for (auto _ : state) {
    state.PauseTiming();
    engine::Resources::clearCaches();
    g.proto = engine::TemplateLibrary::of(g.run->scene()).load("UI/UIGameplay");
    state.ResumeTiming();
    UIGameplay* made = g.Create();
    state.PauseTiming();
    g.Discard(made);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateHud230RowsCold)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

void BM_ShowWith20Mods(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  std::vector<std::shared_ptr<DataMobFile>>& mods = g.run->root().gameDataMgr->dataMob;
  mods.clear();
  for (int i = 0; i < kMods; ++i) {
    auto mob = std::make_shared<DataMobFile>();
    mob->idItem = ObjectID::TomatoMan;
    mob->itemName = "Mod " + std::to_string(i);
    mob->iconData = engine::Image(128, 128, engine::Color32(40, 120, uint8_t(i * 10), 255)).encodePng();
    mods.push_back(mob);
  }
  g.hud->LoadMobItems();  // the buttons are made once; a show refreshes them
  for (auto _ : state) {
    g.hud->ResetUI();
    g.hud->LoadMobItems();
  }
}
BENCHMARK(BM_ShowWith20Mods)->Unit(benchmark::kMicrosecond)->Repetitions(9);

void BM_ShownHudFrame(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.hud->ResetUI();
  g.hud->ShowMenuNewItem(true);
  g.run->Frames(8);
  engine::UiSystem* ui = engine::UiSystem::of(g.run->scene());
  engine::FrameGeometry geometry;
  for (auto _ : state) {
    ui->layoutNow();
    ui->uiEvents();
    ui->buildGeometry(geometry);
    benchmark::DoNotOptimize(geometry.vertices.data());
  }
  state.counters["draw_calls"] = double(geometry.transparent.size());
  state.counters["quads"] = double(geometry.vertices.size() / 4);
}
BENCHMARK(BM_ShownHudFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9);

// The frame's three parts apart: 0 layout, 1 routing, 2 the draw list.
void BM_ShownHudFramePart(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  engine::UiSystem* ui = engine::UiSystem::of(g.run->scene());
  engine::FrameGeometry geometry;
  for (auto _ : state) {
    if (state.range(0) == 0) ui->layoutNow();
    if (state.range(0) == 1) ui->uiEvents();
    if (state.range(0) == 2) ui->buildGeometry(geometry);
    benchmark::DoNotOptimize(geometry.vertices.data());
  }
}
BENCHMARK(BM_ShownHudFramePart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
