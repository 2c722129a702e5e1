// The action menus' costs inside the running game (headless, Map1, the sandbox's fixture
// items with the game's TomatoMan): building the nine menus and their bars in each layout,
// showing the menu for one human and for 100 selected items, a Freeze click on 100 items
// (no physics step), and one frame step of the ring's follow.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/UIMgr.hpp"
#include "humans/tests/HeldItemFixtures.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "tests/game_fixture.hpp"
#include "ui/UIGameplay.hpp"

namespace {

using namespace VelmoFramework;
using C = CategoryItemType;
using A = ActionObjectType;

// All benchmarks share one running game, built on the first call of TheGame() and kept until the
// program ends. They write the selection or follow target straight into the manager and HUD, then
// time the HUD call that reads it. What one benchmark selects or shows stays in place for the
// next, so each sets the state it needs before its loop.
constexpr int kItems = 100;

struct Game {
  Game() {
    testing::RegisterSandboxFixtures();
    run = std::make_unique<testing::GameRun>(data.path(), true, assets.root());
    run->StartToHome();
    // Marks every tutorial as shown before gameplay loads, so that none is still pending in the
    // measured HUD.
    for (TutorialType t : engine::enumValues<TutorialType>()) PrefsMgr::ShowTutDone(t);
    run->root().sceneMgr->LoadGameplay();
    run->Frames(2);
    mgr = run->root().gameplayMgr.get();
    hud = run->root().uiMgr->uiGameplay.get();
    const float floor = mgr->minBoundMap.y;
    mgr->ClickItem(C::Living, ObjectID::TomatoMan);
    mgr->SpawnItemAtPos(engine::Vec3(-6.0f, floor + 3.0f, 0.0f));
    // The spawned human is the newest entry in allObjects, so it must be read before anything else
    // is registered. The pointer kept is to its UpperBody part, not its root.
    human = mgr->allObjects.back().first->findChild("UpperBody");
    const engine::GameObject* wood = engine::TemplateLibrary::of(run->scene()).load(testing::fixture::kWood);
    for (int i = 0; i < kItems; ++i) {
      // Four rows of 25, 0.6 apart: item 26 has column 1 and row 1, so it lies at x = -7.4 and 1.6
      // above the floor.
      const engine::Vec3 at(-8.0f + 0.6f * float(i % 25), floor + 1.0f + 0.6f * float(i / 25), 0.0f);
      items.emplace_back(run->scene().instantiate(*wood, at, engine::identityQuat()));
    }
    // Lets the new objects pass through two frames before anything is timed.
    run->Frames(2);
  }
  // Sets both the list and the single selection, so the two agree; SelectItems does the same with
  // the first item as the single one.
  void SelectHuman() {
    mgr->multilObjectSelected = {engine::Ref<engine::GameObject>(human)};
    mgr->objectSelected = engine::Ref<engine::GameObject>(human);
  }
  void SelectItems() {
    mgr->multilObjectSelected = items;
    mgr->objectSelected = items.front();
  }
  // data and assets are declared before run because the game uses their directories: members are
  // destroyed in reverse order, so the game goes first.
  testing::TempDataDir data;
  testing::SandboxFixtureAssets assets{testing::FixtureHumans::TomatoMan};
  std::unique_ptr<testing::GameRun> run;
  GameplayMgr* mgr = nullptr;
  UIGameplay* hud = nullptr;
  engine::GameObject* human = nullptr;
  std::vector<engine::Ref<engine::GameObject>> items;
};

Game& TheGame() {
  // Built on first use. Each benchmark calls this before its loop, so the start-up is never timed.
  static Game game;
  return game;
}

// 0: the list, 1: the ring. The menus and bars made are taken away untimed.
void BM_BuildNineMenusAndBars(benchmark::State& state) {
  Game& g = TheGame();
  // Keeps log messages below Error from adding console output to the timings.
  engine::log::setConsoleLevel(engine::log::Level::Error);
  GameDataMgr& data = *g.run->root().gameDataMgr;
  engine::GameObject& container = g.hud->rectContainMenuAction->gameObject();
  engine::GameObject& mini = *g.hud->containMiniAction;
  // Children beyond these counts were made by the benchmark and are removed after each pass.
  const std::size_t menusBefore = container.childCount();
  const std::size_t barsBefore = mini.child(0)->childCount();
  for (auto _ : state) {
    for (const auto& [category, actions] : data.dictActionOfCategoryItem) {
      const std::vector<DataAction> rows = data.GetActionsCategoryItem(category);
      benchmark::DoNotOptimize(state.range(0) == 0 ? g.hud->BuildMenuActionList(category, rows)
                                                   : g.hud->BuildMenuActionCircle(category, rows));
    }
    for (const auto& [category, actions] : data.dictMiniActionOfCategoryItem) {
      std::vector<DataAction> rows;
      // Looking up the row of each action is part of the timed work.
      for (A a : actions) rows.push_back(data.GetDataActionItem(a));
      g.hud->BuildMiniActions(category, rows);
    }
    state.PauseTiming();
    // Removes from the end until the old count is reached. The removal must be immediate, because
    // the loop ends only when childCount() drops.
    while (container.childCount() > menusBefore)
      g.run->scene().destroyImmediate(container.child(container.childCount() - 1));
    // The count taken from the first bar is used for both, so the two must start with equally many
    // children.
    for (engine::GameObject* bar : {mini.child(0), mini.child(1)})
      while (bar->childCount() > barsBefore) g.run->scene().destroyImmediate(bar->child(bar->childCount() - 1));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildNineMenusAndBars)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9);

void BM_ShowMenuActionOneHuman(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.SelectHuman();
  for (auto _ : state) g.hud->ShowMenuAction(C::Living);
}
BENCHMARK(BM_ShowMenuActionOneHuman)->Unit(benchmark::kMicrosecond)->Repetitions(9);

void BM_ShowMenuAction100Items(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.SelectItems();
  for (auto _ : state) g.hud->ShowMenuAction(C::Material);
}
BENCHMARK(BM_ShowMenuAction100Items)->Unit(benchmark::kMicrosecond)->Repetitions(9);

// Pins and unpins the 100 items in turn; no physics step runs between clicks.
void BM_FreezeClick100Items(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.SelectItems();
  // Shown once outside the loop, so only the clicks are timed.
  g.hud->ShowMenuAction(C::Material);
  for (auto _ : state) g.hud->OnClickAction(C::Material, A::Freeze, nullptr);
}
BENCHMARK(BM_FreezeClick100Items)->Unit(benchmark::kMicrosecond)->Repetitions(9);

void BM_FollowFrameStep(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  // FollowStep needs a target; the human's UpperBody serves, and no frame runs between steps, so
  // it stays still.
  g.hud->actionFollowTarget = engine::Ref<engine::GameObject>(g.human);
  for (auto _ : state) benchmark::DoNotOptimize(g.hud->FollowStep());
}
BENCHMARK(BM_FollowFrameStep)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

BENCHMARK_MAIN();
