// The projectiles' costs inside the running game (headless, Map1, the sandbox's fixture items
// as the item table with the game's own TomatoMan and CrossbowArrow rows): one game-clock update
// of 500 pistol projectiles in flight over 13 standing TomatoMen and 100 props, none hitting,
// with the world's queries rescanning only after a change and, for comparison, with a change
// before every cast (each projectile carrying a tracked trigger, as a moved body would); and
// the update in which 500 projectiles strike the crowd's body parts (damage, bleeding, spark,
// smoke, push, return), counting the objects the scene holds before and after once warm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/SimplePool.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "tests/game_fixture.hpp"
#include "tests/human_arena.hpp"
#include "weapons/BaseBulletController.hpp"

namespace {

using namespace VelmoFramework;
using engine::GameObject;
using engine::Vec3;

constexpr int kHumans = 13;
constexpr int kProps = 100;
constexpr int kShots = 500;
constexpr float kDt = 0.02f;

// Appends the game's CrossbowArrow row, the projectiles' row, to the fixture table at `root`.
bool AddProjectileRow(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::ifstream game(fs::path(TUMBLE_ASSETS_DIR) / "dataItems.csv");
  std::string line, row;
  while (std::getline(game, line))
    if (line.starts_with("CrossbowArrow,")) row = line;
  if (row.empty()) return false;
  std::ifstream fixture(root / "dataItems.csv");
  std::stringstream text;
  text << fixture.rdbuf() << row << '\n';
  fixture.close();
  fs::remove(root / "dataItems.csv");
  std::ofstream(root / "dataItems.csv") << text.str();
  engine::Resources::clearCaches();
  return true;
}

size_t CountObjects(const GameObject* o) {
  size_t n = 1;
  for (size_t i = 0; i < o->childCount(); ++i) n += CountObjects(o->child(i));
  return n;
}

// One game for the whole program, in play on Map1 with the crowd and the props.
struct Game {
  Game() {
    testing::RegisterSandboxFixtures();
    if (!testing::UseGameTomatoMan(assets.root())) engine::log::error("no TomatoMan row in the game's item table");
    if (!AddProjectileRow(assets.root())) engine::log::error("no CrossbowArrow row in the game's item table");
    run = std::make_unique<testing::GameRun>(data.path(), true, assets.root());
    run->StartToHome();
    run->root().sceneMgr->LoadGameplay();
    run->Frames(2);
    mgr = run->root().gameplayMgr.get();
    world = run->scene().system<engine::PhysicsWorld>();
    const float floor = mgr->minBoundMap.y;
    for (int i = 0; i < kHumans; ++i) {
      mgr->ClickItem(CategoryItemType::Living, ObjectID::TomatoMan);
      mgr->SpawnItemAtPos(Vec3(HumanX(i), floor + 1.6f, 0.0f));
      if (auto* h = mgr->allObjects.back().first->getComponent<HumanController>()) humans.push_back(h);
    }
    for (int i = 0; i < kProps; ++i) {
      const Vec3 at(2.0f + 0.7f * float(i % 24), floor + 0.2f + 0.35f * float(i / 24), 0.0f);
      mgr->SpawnItemAtPos(ModelObjectData{"Wood", "Wood", at, Vec3(0.0f), Vec3(0.3f)});
    }
    for (int i = 0; i < 100; ++i) run->app->frame(kDt);  // the crowd stands, the props settle
    pistol = run->root().prefabMgr->GetPrefab(PrefabName::BulletPistol);
  }
  float HumanX(int i) const { return mgr->minBoundMap.x + 2.0f + 1.2f * float(i); }
  size_t Objects() {
    engine::Scene& scene = run->scene();
    return CountObjects(&scene.sceneRoot()) + CountObjects(&scene.storage());
  }
  BaseBulletController* Fire(const Vec3& at, float damage) {
    GameObject* o = SimplePool::Spawn(pistol, at, engine::identityQuat());
    auto* b = o->getComponent<BaseBulletController>();
    b->StartMove(damage, 1.0f, -1, {});
    return b;
  }
  // The game clock's tweens, which are the projectiles' moves and hit tests here.
  void Update() { run->scene().tweens().update(engine::TweenClock::Game, kDt); }

  testing::SandboxFixtureAssets assets{testing::FixtureHumans::TomatoMan};
  testing::TempDataDir data;
  std::unique_ptr<testing::GameRun> run;
  GameplayMgr* mgr = nullptr;
  engine::PhysicsWorld* world = nullptr;
  std::vector<HumanController*> humans;
  GameObject* pistol = nullptr;
};

Game& TheGame() {
  static Game game;
  return game;
}

// 500 shots over the crowd and the props, in the air between the walls, flying right: none
// reaches the right wall within `kFrames` updates.
void InFlight(benchmark::State& state, bool rescanEveryCast) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  constexpr int kFrames = 20;
  std::vector<BaseBulletController*> shots;
  for (auto _ : state) {
    for (BaseBulletController* b : shots) SimplePool::Despawn(&b->gameObject());
    shots.clear();
    const float floor = g.mgr->minBoundMap.y;
    for (int i = 0; i < kShots; ++i) {
      BaseBulletController* b = g.Fire(
          Vec3(g.mgr->minBoundMap.x + 1.0f + 0.02f * float(i % 50), floor + 4.0f + 0.02f * float(i), 0.0f), 1.0f);
      if (rescanEveryCast && !b->getComponent<engine::SphereCollider>()) {
        // A tracked trigger the casts cannot see: every projectile move is then a change.
        b->gameObject().setLayer(LayermaskConfig::LayerOf("IgnoreRaycast"));
        auto* c = b->gameObject().addComponent<engine::SphereCollider>();
        c->setTrigger(true);
        c->setRadius(0.01f);
      }
      shots.push_back(b);
    }
    g.Update();  // the moves start
    const auto scansBefore = g.world->scanCount();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) g.Update();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kFrames);
    state.counters["rescans per update"] = double(g.world->scanCount() - scansBefore) / kFrames;
    size_t flying = 0;
    for (BaseBulletController* b : shots) flying += b->gameObject().activeSelf();
    state.counters["in flight"] = double(flying);
  }
  for (BaseBulletController* b : shots) SimplePool::Despawn(&b->gameObject());
}

void BM_500InFlightQueriesRescanOnChange(benchmark::State& state) { InFlight(state, false); }
void BM_500InFlightRescanEveryCast(benchmark::State& state) { InFlight(state, true); }
// The time of one update, measured around the updates alone.
BENCHMARK(BM_500InFlightQueriesRescanOnChange)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5);
BENCHMARK(BM_500InFlightRescanEveryCast)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

// 500 shots placed just left of the crowd's parts, each striking on the first update.
void BM_500StrikingOneUpdate(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  std::vector<BaseBodyPartController*> parts;
  for (HumanController* h : g.humans)
    for (BaseBodyPartController* p : h->gameObject().getComponentsInChildren<BaseBodyPartController>())
      parts.push_back(p);
  for (auto _ : state) {
    for (int f = 0; f < 40; ++f) g.run->app->frame(kDt);  // effects return, the crowd settles
    for (int i = 0; i < kShots; ++i) {
      const Vec3 at = parts[size_t(i) % parts.size()]->transform().position();
      g.Fire(Vec3(at.x - 1.2f, at.y, 0.0f), 0.001f);
    }
    const size_t before = g.Objects();
    const auto start = std::chrono::steady_clock::now();
    g.Update();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["still flying"] =
        double(SimplePool::GetPool(g.pistol)->nextId - 1 - SimplePool::GetPool(g.pistol)->inactive.size());
    // The last iteration's count: the earlier ones warmed the pools.
    state.counters["objects made once warm"] = double(g.Objects()) - double(before);
  }
}
BENCHMARK(BM_500StrikingOneUpdate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
