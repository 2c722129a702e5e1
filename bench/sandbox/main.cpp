// The arena registry's costs inside the running game (headless, Map1, the sandbox's fixture
// items as the item table): a tap spawn with 200 items registered, clearing 200 items through
// the end-of-frame teardown, and entering play then leaving it with the arena from its pool;
// the touch loop's frame during a drag and during a pan with 200 items registered; each
// nearest-living query with 13 humans and 200 items registered; the frame of a selection
// rectangle growing over 200 items; deleting a selection of 13 jointed TomatoMen (the table's
// TomatoMan is the game's own) and 50 items; saving and loading a map of 500 items, and of
// 13 TomatoMen and 60 items, with and without 20 connections; Map1's physics steps per
// second with 13 TomatoMen floating in water against the same on dry ground.
// Physics steps of a chain hung by 30 ropes and bars.
// Also, on a bare scene, the per-frame cost of running chains round their loops and the cost
// of shattering a mesh of 1,000 triangles, and one black-hole pull step over 200 bodies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/GameEvents.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/BlackholeController.hpp"
#include "sandbox/ChainRotate3DController.hpp"
#include "sandbox/Floater.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/MeshDestroy.hpp"
#include "sandbox/RectMultilSelectController.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "tests/game_fixture.hpp"

namespace {

using namespace VelmoFramework;
using engine::Vec3;

constexpr int kRegistered = 200;

// One game for the whole program, in play on Map1.
struct Game {
  Game() {
    testing::RegisterSandboxFixtures();
    run = std::make_unique<testing::GameRun>(data.path(), true, assets.root());
    run->StartToHome();
    run->root().sceneMgr->LoadGameplay();
    run->Frames(2);
    mgr = run->root().gameplayMgr.get();
  }
  // Fills the registry with saved-record pieces of wood spread over the arena's back rows.
  void Register(int n) {
    for (int i = 0; i < n; ++i) {
      const Vec3 at(mgr->minBoundMap.x + 1.0f + 0.5f * float(i % 60), mgr->minBoundMap.y + 6.0f + 0.6f * float(i / 60),
                    0.0f);
      mgr->SpawnItemAtPos(ModelObjectData{"Wood", "Wood", at, Vec3(0.0f), Vec3(0.3f)});
    }
  }
  testing::SandboxFixtureAssets assets{testing::FixtureHumans::TomatoMan};
  testing::TempDataDir data;
  std::unique_ptr<testing::GameRun> run;
  GameplayMgr* mgr = nullptr;
};

Game& TheGame() {
  static Game game;
  return game;
}

void BM_TapSpawnWith200Registered(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  g.Register(kRegistered);
  const Vec3 tap(0.0f, g.mgr->minBoundMap.y + 2.0f, 0.0f);
  for (auto _ : state) {
    g.mgr->ClickItem(CategoryItemType::Material, ObjectID::Wood);
    g.mgr->SpawnItemAtPos(tap);
    state.PauseTiming();
    engine::GameObject* spawned = g.mgr->allObjects.back().first.get();
    g.mgr->RemoveObjectToList(spawned);
    g.run->scene().destroyImmediate(spawned);
    state.ResumeTiming();
  }
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
// Fixed counts: the paused set-up of each iteration would otherwise stretch the run.
BENCHMARK(BM_TapSpawnWith200Registered)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(9);

void BM_ClearEverything200(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  for (auto _ : state) {
    state.PauseTiming();
    g.Register(kRegistered);
    state.ResumeTiming();
    g.mgr->ClearEverything();
    g.run->scene().flushDestroyed();
  }
  g.mgr->ResetGame();
}
BENCHMARK(BM_ClearEverything200)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(9);

void BM_EnterGameResetGameOnMap1(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));  // the arena's first copy is built here
  g.mgr->ResetGame();
  for (auto _ : state) {
    g.mgr->EnterGame(static_cast<int>(MapName::Map1));
    g.mgr->ResetGame();
  }
}
BENCHMARK(BM_EnterGameResetGameOnMap1)->Unit(benchmark::kMillisecond)->Repetitions(9);

// One frame of the touch loop with 200 items registered, the finger going back and forth
// between two points: on a piece of wood (the drag) or on empty arena (the pan). The routine
// is stopped so that only the timed step reads the touches; each step includes the input
// poll that hands it the move.
void LoopFrames(benchmark::State& state, bool onObject) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  g.Register(kRegistered);
  g.mgr->StopCheckInputAction();
  engine::InputSystem& input = g.run->app->input();
  Vec3 wood = g.mgr->allObjects.front().first->transform().position();
  for (const auto& [obj, id] : g.mgr->allObjects)  // the piece nearest the middle of the view
    if (std::abs(obj->transform().position().x) < std::abs(wood.x)) wood = obj->transform().position();
  const Vec3 p = g.mgr->mainCam->worldToScreenPoint(wood);
  // Open air above the rows of wood, clear of the HUD.
  const engine::Vec2 press = onObject ? engine::Vec2(p.x, p.y) : engine::Vec2(640.0f, 600.0f);
  const engine::Vec2 step = onObject ? engine::Vec2(0.0f, 40.0f) : engine::Vec2(100.0f, 0.0f);
  InputActionState gesture;
  input.injectTouchDown(0, press);
  input.pollEvents();
  g.mgr->InputActionFrame(gesture);
  const HandPointerDownResult expected = onObject ? HandPointerDownResult::Object : HandPointerDownResult::Move;
  if (g.mgr->resultPointerDown != expected) state.SkipWithError("the press did not start the gesture");
  int i = 0;
  for (auto _ : state) {
    input.injectTouchMove(0, press + step * float(1 + (++i & 1)));
    input.pollEvents();
    g.mgr->InputActionFrame(gesture);
  }
  input.injectTouchUp(0, press);
  input.pollEvents();
  g.mgr->InputActionFrame(gesture);
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
void BM_TouchLoopFrameDuringDragWith200Registered(benchmark::State& state) { LoopFrames(state, true); }
void BM_TouchLoopFrameDuringPanWith200Registered(benchmark::State& state) { LoopFrames(state, false); }
BENCHMARK(BM_TouchLoopFrameDuringDragWith200Registered)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_TouchLoopFrameDuringPanWith200Registered)->Unit(benchmark::kMicrosecond)->Repetitions(9);

// Each nearest-living query with 13 humans and 200 items registered: a seeker at the arena's
// left edge facing right, a radius reaching every human, so each nearer one shrinks it.
void NearestLivingQuery(benchmark::State& state, int query) {
  constexpr int kHumans = GameplayMgr::kHumanLayerCount;
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  g.Register(kRegistered);
  for (int i = 0; i < kHumans; ++i) {
    const Vec3 at(g.mgr->maxBoundMap.x - 1.0f - 1.2f * float(i), g.mgr->minBoundMap.y + 2.0f, 0.0f);
    engine::GameObject* human =
        g.mgr->SpawnItemAtPos(ModelObjectData{"TomatoMan", "TomatoMan", at, Vec3(0.0f), Vec3(0.5f, 1.0f, 0.5f)});
    if (!human) return state.SkipWithError("no human");
  }
  if (g.mgr->livingObjects.size() != std::size_t(kHumans)) return state.SkipWithError("not 13 living things");
  engine::GameObject* seeker = g.run->scene().createObject(
      "Seeker", Vec3(g.mgr->minBoundMap.x, g.mgr->minBoundMap.y + 2.0f, 0.0f), engine::identityQuat());
  engine::Transform* from = &seeker->transform();
  const float radius = 100.0f;
  engine::Transform* found = nullptr;
  for (auto _ : state) {
    switch (query) {
      case 0:
        found = g.mgr->FindNearestLiveObject(from, radius, seeker, true, true);
        break;
      case 1:
        found = g.mgr->FindNearestLiveObject(from, radius, seeker, TeamLivingType::Red, true);
        break;
      case 2:
        found = g.mgr->FindNearestHuman(from, radius);
        break;
      default:
        found = g.mgr->FindNearestHumanLive(from, radius, seeker, TeamLivingType::Red);
        break;
    }
    benchmark::DoNotOptimize(found);
  }
  if (!found) state.SkipWithError("the query found no human");
  g.run->scene().destroyImmediate(seeker);
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
[[maybe_unused]] const bool kNearestLivingQueriesRegistered = [] {
  const std::pair<const char*, int> queries[] = {{"NearestLivingQuery/FacingForm13Humans200Items", 0},
                                                 {"NearestLivingQuery/TeamForm13Humans200Items", 1},
                                                 {"NearestLivingQuery/FindNearestHuman13Humans200Items", 2},
                                                 {"NearestLivingQuery/FindNearestHumanLive13Humans200Items", 3}};
  for (const auto& [name, query] : queries)
    benchmark::RegisterBenchmark(name, NearestLivingQuery, query)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
  return true;
}();

// One frame of one physics step with 200 pieces of wood asleep on the floor, while the
// selection rectangle grows over them from the left in 60 frames (their trigger enters and
// the selection they make), against the same frame with the rectangle hidden.
void RectangleFrames(benchmark::State& state, bool shown) {
  constexpr int kGrowFrames = 60;
  constexpr float kStep = 0.02f;  // one physics step per frame
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  g.Register(kRegistered);
  g.mgr->StopCheckInputAction();
  g.run->Frames(200);  // settled and asleep
  engine::SpriteRenderer* sprite = g.mgr->rectangeMultilSelect.get();
  auto* rect = sprite->gameObject().getComponent<RectMultilSelectController>();
  const Vec3 from(g.mgr->minBoundMap.x, g.mgr->minBoundMap.y + 5.0f, 0.0f);
  const float width = g.mgr->maxBoundMap.x - g.mgr->minBoundMap.x;
  auto restart = [&] {
    rect->isIgnoreTrigger = true;
    rect->gameObject().setActive(false);
    g.mgr->ClearMultilSelected();
    if (!shown) return;
    sprite->setSize(engine::Vec2(0.0f));
    rect->gameObject().setActive(true);
    rect->transform().setPosition(from);
  };
  restart();
  int frame = 0;
  size_t selected = 0;
  int cycles = 0;
  for (auto _ : state) {
    sprite->setSize(engine::Vec2(width * float(++frame) / float(kGrowFrames), -5.5f));
    g.run->app->frame(kStep);
    if (frame == kGrowFrames) {
      state.PauseTiming();
      selected += g.mgr->multilObjectSelected.size();
      ++cycles;
      frame = 0;
      restart();
      state.ResumeTiming();
    }
  }
  if (cycles) state.counters["selected"] = double(selected) / double(cycles);
  if (shown && !cycles) state.SkipWithError("the rectangle never grew over the arena");
  restart();
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
void BM_RectangleGrowingOver200ItemsFrame(benchmark::State& state) { RectangleFrames(state, true); }
void BM_FrameWith200ItemsAndNoRectangle(benchmark::State& state) { RectangleFrames(state, false); }
BENCHMARK(BM_RectangleGrowingOver200ItemsFrame)->Unit(benchmark::kMicrosecond)->Iterations(600)->Repetitions(9);
BENCHMARK(BM_FrameWith200ItemsAndNoRectangle)->Unit(benchmark::kMicrosecond)->Iterations(600)->Repetitions(9);

// The delete button on a selection of two parts of each of 13 TomatoMen and 50 pieces of
// wood: each human found through its part, its layer given back, everything destroyed and
// torn down at the end of the frame.
void BM_DeleteSelectionOf13HumansAnd50Items(benchmark::State& state) {
  constexpr int kItems = 50;
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  for (auto _ : state) {
    state.PauseTiming();
    g.Register(kItems);
    for (int i = 0; i < GameplayMgr::kHumanLayerCount; ++i) {
      const Vec3 at(g.mgr->minBoundMap.x + 2.0f + 1.5f * float(i), g.mgr->minBoundMap.y + 2.0f, 0.0f);
      g.mgr->SpawnItemAtPos(ModelObjectData{"TomatoMan", "TomatoMan", at, Vec3(0.0f), Vec3(1.0f)});
    }
    for (const auto& [obj, id] : g.mgr->allObjects) {
      if (!obj->getComponent<IHuman>()) {
        g.mgr->multilObjectSelected.push_back(obj);
        continue;
      }
      for (const char* part : {"Head", "FootLeft"})
        g.mgr->multilObjectSelected.emplace_back(
            &TransformExtension::FindTransformRecursive(obj->transform(), part)->gameObject());
    }
    if (g.mgr->livingObjects.size() != size_t(GameplayMgr::kHumanLayerCount))
      state.SkipWithError("the humans were not placed");
    state.ResumeTiming();
    g.mgr->DestroyObjectSelected();
    g.run->scene().flushDestroyed();
  }
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
BENCHMARK(BM_DeleteSelectionOf13HumansAnd50Items)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(9);

// One frame of a scene holding 10 rotating chains of 40 links on ovals: the link tweens'
// updates and the transform writes they make.
void BM_FrameWith10ChainsOf40Links(benchmark::State& state) {
  constexpr int kChains = 10;
  constexpr int kLinks = 40;
  engine::log::setConsoleLevel(engine::log::Level::Error);
  engine::Scene scene;
  for (int c = 0; c < kChains; ++c) {
    engine::GameObject* owner =
        scene.createObject("Chain" + std::to_string(c), Vec3(3.0f * float(c), 0.0f, 0.0f), engine::identityQuat());
    engine::GameObject* holder = scene.createObject("Links", owner);
    auto* chain = owner->addComponent<ChainRotate3DController>();
    for (int i = 0; i < kLinks; ++i) {
      const float a = 6.2831853f * float(i) / float(kLinks);
      engine::GameObject* link = scene.createObject("Link", Vec3(1.2f * std::cos(a), 0.6f * std::sin(a), 0.0f),
                                                    engine::identityQuat(), holder);
      chain->trChains.emplace_back(link);
    }
    chain->autoStart = true;
  }
  const float dt = 1.0f / 90.0f;
  scene.frame(dt);  // starts the chains
  scene.frame(dt);
  for (auto _ : state) scene.frame(dt);
}
BENCHMARK(BM_FrameWith10ChainsOf40Links)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Shattering the 1,000-triangle ball at 3 cutting rounds on a bare physics scene: the cuts,
// the pieces' meshes and objects, and their hulls and bodies entering the world. Each
// iteration starts from the same seed, so it cuts by the same planes (this one gives 7 pieces,
// the most among the first dozen seeds: the box grown by 0.5 lets many planes miss a ball).
void BM_ShatterBall1kAt3Cascades(benchmark::State& state) {
  TheGame();  // the game's component types and its asset root
  engine::log::setConsoleLevel(engine::log::Level::Error);
  engine::Scene scene;
  auto* physics = scene.addSystem<engine::PhysicsWorld>(scene);
  auto& library = engine::TemplateLibrary::of(scene);
  size_t pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::setSeed(2);
    engine::GameObject* ball = library.instantiate("Tests/Shatter/ball1k", Vec3(0, 5, 0), engine::identityQuat());
    auto* breaker = ball->getComponentInChildren<MeshDestroy>();
    physics->syncTransforms();
    state.ResumeTiming();
    breaker->DestroyMesh();
    physics->syncTransforms();
    state.PauseTiming();
    pieces += breaker->pieces().size();
    scene.destroyImmediate(ball);
    scene.flushDestroyed();
    state.ResumeTiming();
  }
  state.counters["pieces"] = double(pieces) / double(state.iterations());
}
BENCHMARK(BM_ShatterBall1kAt3Cascades)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Saving the arena to a slot (records, JSON text and the atomic file write) and loading it
// back (read, check and both passes, every object spawned and every connection rebuilt), for
// 500 registered pieces of wood, for 13 jointed TomatoMen with 60 pieces of wood, and for
// those with 20 ropes and bars joining pairs of the pieces. Each load is cleared away,
// untimed, before the next.
void SaveLoadArena(benchmark::State& state, int humans, int items, int connections, bool load) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  for (int i = 0; i < humans; ++i) {
    const Vec3 at(g.mgr->maxBoundMap.x - 1.0f - 1.2f * float(i), g.mgr->minBoundMap.y + 2.0f, 0.0f);
    if (!g.mgr->SpawnItemAtPos(ModelObjectData{"TomatoMan", "TomatoMan", at, Vec3(0.0f), Vec3(1.0f)}))
      return state.SkipWithError("no human");
  }
  const size_t firstItem = g.mgr->allObjects.size();
  g.Register(items);
  for (int i = 0; i < connections; ++i) {
    engine::GameObject* a = g.mgr->allObjects[firstItem + size_t(2 * i)].first.get();
    engine::GameObject* b = g.mgr->allObjects[firstItem + size_t(2 * i + 1)].first.get();
    g.mgr->itemSelected = i % 2 ? ObjectID::Rope : ObjectID::SteelBar;
    const Vec3 to = b->transform().position();
    g.mgr->MakeConnection2Object(testing::HitOn(a, a->transform().position()), testing::HitOn(b, to), to);
  }
  const size_t placed = g.mgr->allObjects.size();
  if (placed != firstItem + size_t(items + connections)) return state.SkipWithError("a connection was not made");
  g.mgr->SavecurrentMap(1);
  if (load) g.mgr->ClearEverything();
  g.run->scene().flushDestroyed();
  for (auto _ : state) {
    if (!load) {
      g.mgr->SavecurrentMap(1);
      continue;
    }
    g.mgr->LoadMap(1);
    state.PauseTiming();
    if (g.mgr->allObjects.size() != placed) state.SkipWithError("the load did not bring every object back");
    g.mgr->ClearEverything();
    g.run->scene().flushDestroyed();
    state.ResumeTiming();
  }
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
void BM_SaveMap500Items(benchmark::State& state) { SaveLoadArena(state, 0, 500, 0, false); }
void BM_LoadMap500Items(benchmark::State& state) { SaveLoadArena(state, 0, 500, 0, true); }
void BM_SaveMap13HumansAnd60Items(benchmark::State& state) { SaveLoadArena(state, 13, 60, 0, false); }
void BM_LoadMap13HumansAnd60Items(benchmark::State& state) { SaveLoadArena(state, 13, 60, 0, true); }
void BM_SaveMap13Humans60ItemsAnd20Connections(benchmark::State& state) { SaveLoadArena(state, 13, 60, 20, false); }
void BM_LoadMap13Humans60ItemsAnd20Connections(benchmark::State& state) { SaveLoadArena(state, 13, 60, 20, true); }
BENCHMARK(BM_SaveMap500Items)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(9);
BENCHMARK(BM_LoadMap500Items)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9);
BENCHMARK(BM_SaveMap13HumansAnd60Items)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(9);
BENCHMARK(BM_LoadMap13HumansAnd60Items)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9);
BENCHMARK(BM_SaveMap13Humans60ItemsAnd20Connections)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(9);
BENCHMARK(BM_LoadMap13Humans60ItemsAnd20Connections)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9);

// Map1 with 13 TomatoMen, on dry ground (argument 0) or in water at that level with the wave
// rolling (at level 1 the parts below the surface float, at 2 every part): the frames' physics
// steps per second, the game's whole frame included.
void BM_StepsWith13HumansDryOrFloating(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  g.run->Frames(2);
  const bool water = state.range(0) > 0;
  if (water) {
    g.run->root().gameEvents->onClickItem.raise(ObjectID::LevelWater);
    g.run->root().gameEvents->onChangeLevelLiquid.raise(float(state.range(0)));
    g.run->Frames(2);
  }
  for (int i = 0; i < GameplayMgr::kHumanLayerCount; ++i) {
    const Vec3 at(g.mgr->minBoundMap.x + 3.0f + 2.7f * float(i), g.mgr->minBoundMap.y + 2.5f, 0.0f);
    g.mgr->SpawnItemAtPos(ModelObjectData{"TomatoMan", "TomatoMan", at, Vec3(0.0f), Vec3(1.0f)});
  }
  g.run->Frames(48);  // 3 s to settle
  int floaters = 0;
  for (const auto& [obj, id] : g.mgr->allObjects)
    if (obj) floaters += int(obj->getComponentsInChildren<Floater>().size());
  // At level 1 a human's parts above the surface have none.
  if (water == (floaters == 0)) state.SkipWithError(water ? "nothing floats" : "a part floats on dry ground");
  const std::uint64_t before = g.run->scene().time().stepCount();
  for (auto _ : state) g.run->Frames(1);
  state.counters["floaters"] = double(floaters);
  state.counters["steps/s"] =
      benchmark::Counter(double(g.run->scene().time().stepCount() - before), benchmark::Counter::kIsRate);
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
BENCHMARK(BM_StepsWith13HumansDryOrFloating)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(160)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Physics steps per second of Map1 holding a chain of 30 wood pieces hung from a point above
// it by 30 connections, steel bars and ropes in turn, each drawn by its visual: whole frames
// of the game at one step a frame, after 2 s of settling, at rest or swinging. A
// rope's joint ends at the press point on both pieces, so each rope hangs its piece up to
// twice its length below.
void BM_StepsWith30RopesAndBarsHoldingAChain(benchmark::State& state) {
  constexpr int kConnections = 30;
  constexpr float kDt = 0.02f;
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  auto* world = g.run->scene().system<engine::PhysicsWorld>();
  // Pieces 0.2 across, 0.3 apart: bars hold that, ropes let a piece hang up to twice as far,
  // so the chain (13.5 long at most) hangs clear of the floor.
  constexpr float kSpacing = 0.3f;
  const Vec3 top(0.0f, g.mgr->maxBoundMap.y - 0.5f, 0.0f);
  auto hit = [](engine::GameObject* o, const Vec3& point) { return testing::HitOn(o, point); };
  std::vector<engine::GameObject*> links;
  for (int i = 0; i < kConnections; ++i)
    links.push_back(g.mgr->SpawnItemAtPos(ModelObjectData{
        "Wood", "Link" + std::to_string(i), top - Vec3(0.0f, kSpacing * float(i + 1), 0.0f), Vec3(0.0f), Vec3(0.2f)}));
  // Light pieces: the fixture bar (2000 N) takes the jerks of the slack ropes catching.
  for (engine::GameObject* link : links) link->getComponent<engine::RigidBody>()->setMass(0.2f);
  // The top piece hangs from the point above it; each later one from the piece above.
  g.mgr->itemSelected = ObjectID::SteelBar;
  g.mgr->MakeConnection2Object(hit(links[0], links[0]->transform().position()), {}, top);
  for (int i = 1; i < kConnections; ++i) {
    g.mgr->itemSelected = i % 2 ? ObjectID::Rope : ObjectID::SteelBar;
    const Vec3 from = links[size_t(i - 1)]->transform().position();
    const Vec3 to = links[size_t(i)]->transform().position();
    g.mgr->MakeConnection2Object(hit(links[size_t(i - 1)], from), hit(links[size_t(i)], to), to);
  }
  for (int i = 0; i < 100; ++i) g.run->app->frame(kDt);
  // Argument 1: swinging, the last piece sent sideways (the bars' position projection, which
  // moves a joint's own, upper piece, then lets the chain creep down to the floor).
  if (state.range(0) == 1) links.back()->getComponent<engine::RigidBody>()->setVelocity(Vec3(2.0f, 0.0f, 0.0f));
  const uint64_t before = world->stepCount();
  for (auto _ : state) g.run->app->frame(kDt);
  state.counters["steps_per_s"] = benchmark::Counter(double(world->stepCount() - before), benchmark::Counter::kIsRate);
  // The chain as it hangs: the joints still holding and how far below the point its last piece is.
  int holding = 0;
  for (engine::GameObject* link : links)
    if (link) holding += int(link->getComponents<engine::ConfigurableJoint>().size());
  state.counters["joints_holding"] = holding;
  state.counters["chain_drop"] = top.y - links.back()->transform().position().y;
  state.counters["arena_height"] = g.mgr->maxBoundMap.y - g.mgr->minBoundMap.y;
  g.mgr->ClearEverything();
  g.run->Frames(2);
}
BENCHMARK(BM_StepsWith30RopesAndBarsHoldingAChain)
    ->ArgName("swinging")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// One pull step of the black hole (the fixture row's radius 8) with 200 floating balls in
// range on a bare physics scene: the sphere query, the turret test, the mass-weighted force
// and the damage lookup on each.
void BM_BlackholePullStepWith200Bodies(benchmark::State& state) {
  TheGame();  // the game's component types, its asset root and the BlackholeBomb row
  engine::log::setConsoleLevel(engine::log::Level::Error);
  engine::Scene scene;
  auto* physics = scene.addSystem<engine::PhysicsWorld>(scene);
  const Vec3 c(0.0f, 20.0f, 0.0f);
  for (int i = 0; i < 200; ++i) {
    const Vec3 at = c + Vec3(-5.0f + 0.7f * float(i % 15), -5.0f + 0.7f * float(i / 15 % 15), 0.7f * float(i / 225));
    engine::GameObject* o = scene.createObject("Ball", at, engine::identityQuat());
    o->setActive(false);
    o->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
    o->addComponent<engine::SphereCollider>()->setRadius(0.25f);
    auto* body = o->addComponent<engine::RigidBody>();
    body->setUseGravity(false);
    body->setMass(i % 2 ? 150.0f : 5.0f);
    o->setActive(true);
  }
  engine::GameObject* prefab = engine::TemplateLibrary::of(scene).load("Effects/ExplosionEffects/BlackHole");
  auto* hole = SimplePool::Spawn(prefab, c, engine::identityQuat())->getComponent<BlackholeController>();
  hole->StopAttrack();
  hole->getComponent<engine::Collider>()->setEnabled(false);
  physics->syncTransforms();
  if (physics->overlapSphere(c, hole->radiusEffect, LayermaskConfig::maskCanSelect).size() != 200u)
    state.SkipWithError("not every ball is in range");
  for (auto _ : state) hole->AttractStep();
}
BENCHMARK(BM_BlackholePullStepWith200Bodies)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
