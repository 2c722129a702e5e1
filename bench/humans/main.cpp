// The humans' costs inside the running game (headless, Map1, the sandbox's fixture items as
// the item table with the game's own TomatoMan): physics steps of Map1 with 13 standing
// TomatoMen and 200 props, against raw Bullet on the same bodies, joints and forces; the same
// crowd fighting in three teams against it idle, and one re-targeting; the crowd walking back
// and forth against it standing; spawning one TomatoMan through the registry and destroying
// it; frames while fire runs through the crowd, and steps of the crowd frozen; Map1 with 13
// humans of the six kinds (the zombies hunting) against 13 idle TomatoMen; the 13 TomatoMen
// dressed head to foot against them undressed, and one full outfit put on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "bench/physics/raw_bullet.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/particles.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/BaseClothes.hpp"
#include "humans/BodyPartKey.hpp"
#include "humans/HumanController.hpp"
#include "humans/tests/HeldItemFixtures.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "tests/game_fixture.hpp"
#include "tests/human_arena.hpp"

namespace {

using namespace VelmoFramework;
using engine::GameObject;
using engine::Vec3;

constexpr int kHumans = 13;
constexpr int kProps = 200;
constexpr float kDt = 0.02f;

// The other five humans, whose game rows go in beside TomatoMan's.
constexpr ObjectID kOtherHumans[] = {ObjectID::PlasticMan, ObjectID::MetalMan, ObjectID::WoodMan, ObjectID::SnowMan,
                                     ObjectID::ZombieMan};

// Puts the game's rows of kOtherHumans into the fixture item table at `root`, right after its
// TomatoMan row; false when one is missing from the game's table.
bool AddGameHumans(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::ifstream game(fs::path(TUMBLE_ASSETS_DIR) / "dataItems.csv");
  std::string line, rows;
  int found = 0;
  while (std::getline(game, line))
    for (ObjectID id : kOtherHumans)
      if (line.starts_with(std::string(engine::enumName(id)) + ",")) rows += line + '\n', ++found;
  std::ifstream fixture(root / "dataItems.csv");
  std::ostringstream out;
  while (std::getline(fixture, line)) {
    out << line << '\n';
    if (line.starts_with("TomatoMan,")) out << rows;
  }
  fixture.close();
  fs::remove(root / "dataItems.csv");
  std::ofstream(root / "dataItems.csv") << out.str();
  engine::Resources::clearCaches();
  return found == static_cast<int>(std::size(kOtherHumans));
}

// One game for the whole program, on Map1.
struct Game {
  Game() {
    testing::RegisterSandboxFixtures();
    testing::RegisterHeldItemFixtures();
    if (!testing::UseGameTomatoMan(assets.root())) engine::log::error("no TomatoMan row in the game's item table");
    if (!AddGameHumans(assets.root())) engine::log::error("a human's row is missing from the game's item table");
    // The outfits' pieces read their rows (the fixture's own MilitaryVest row stays a stand-in).
    if (testing::AddGameRowsOf(assets.root(), "Clothes") == 0) engine::log::error("no outfit rows in the game's table");
    run = std::make_unique<testing::GameRun>(data.path(), true, assets.root());
    run->StartToHome();
    run->root().sceneMgr->LoadGameplay();
    run->Frames(2);
    mgr = run->root().gameplayMgr.get();
    world = run->scene().system<engine::PhysicsWorld>();
  }
  // The registry's tap spawn of a human (a TomatoMan unless told) at `at`; the human or null.
  HumanController* SpawnHuman(const Vec3& at, ObjectID kind = ObjectID::TomatoMan) {
    mgr->ClickItem(CategoryItemType::Living, kind);
    const size_t before = mgr->allObjects.size();
    mgr->SpawnItemAtPos(at);
    if (mgr->allObjects.size() == before) return nullptr;
    return mgr->allObjects.back().first->getComponent<HumanController>();
  }
  void Destroy(GameObject* obj) {
    mgr->RemoveObjectToList(obj);
    run->scene().destroyImmediate(obj);
    run->scene().flushDestroyed();
  }
  // One frame of one physics step.
  void Step() { run->app->frame(kDt); }

  testing::SandboxFixtureAssets assets;
  testing::TempDataDir data;
  std::unique_ptr<testing::GameRun> run;
  GameplayMgr* mgr = nullptr;
  engine::PhysicsWorld* world = nullptr;
};

Game& TheGame() {
  static Game game;
  return game;
}

float HumanX(const Game& g, int i) { return g.mgr->minBoundMap.x + 3.0f + 1.5f * float(i); }

// Map1 with 13 TomatoMen dropped a little above the floor and 200 pieces of wood in rows on
// the floor beside them, as saved records; the human controllers in spawn order.
std::vector<HumanController*> FillArena(Game& g) {
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  const float floor = g.mgr->minBoundMap.y;
  std::vector<HumanController*> humans;
  for (int i = 0; i < kHumans; ++i)
    if (HumanController* h = g.SpawnHuman(Vec3(HumanX(g, i), floor + 1.6f, 0.0f))) humans.push_back(h);
  const float from = HumanX(g, kHumans) + 1.0f;
  const int perRow = std::max(1, int((g.mgr->maxBoundMap.x - 1.0f - from) / 0.7f));
  for (int i = 0; i < kProps; ++i) {
    const Vec3 at(from + 0.7f * float(i % perRow), floor + 0.2f + 0.35f * float(i / perRow), 0.0f);
    g.mgr->SpawnItemAtPos(ModelObjectData{"Wood", "Wood", at, Vec3(0.0f), Vec3(0.3f)});
  }
  return humans;
}

// TomatoMan's parts as the live human has them: poses relative to its root, boxes, masses,
// joints, the root's tie and its balance targets.
benchraw::Body TomatoManBody(HumanController* h) {
  benchraw::Body b;
  const engine::Transform& root = h->transform();
  auto index = [](const GameObject* o) {
    for (size_t i = 0; i < std::size(kHumanParts); ++i)
      if (o && o->name() == kHumanParts[i].name) return int(i);
    return -1;
  };
  for (size_t i = 0; i < std::size(kHumanParts); ++i) {
    GameObject* o = h->gameObject().findChild(std::string(kHumanParts[i].name));
    benchraw::Part p;
    p.name = std::string(o->name());
    p.pos = root.inverseTransformPoint(o->transform().position());
    auto* box = o->getComponent<engine::BoxCollider>();
    p.size = box->size();
    p.friction = box->friction();
    p.mass = o->getComponent<engine::RigidBody>()->mass();
    if (auto* j = o->getComponent<engine::ConfigurableJoint>()) {
      p.parent = j->connectedBody() ? index(&j->connectedBody()->gameObject()) : -1;
      p.anchor = j->anchor();
      p.low = j->lowAngularXLimit().limit;
      p.high = j->highAngularXLimit().limit;
    } else {
      p.jointed = false;
    }
    b.parts.push_back(p);
  }
  b.rootHeight = 0.5f * b.parts[10].size.y - b.parts[10].pos.y;  // the soles below the root
  b.rootMass = h->getComponent<engine::RigidBody>()->mass();
  b.tiedPart = 2;
  b.tieOnRoot = true;
  b.head = 0;
  b.feet[0] = 10;
  b.feet[1] = 13;
  b.breakForce = 440.0f * h->TableMass();
  const Vec3 lean(h->dirAnim.z, h->dirAnim.y, h->dirAnim.x);
  b.headTarget = Vec3(0.0f, h->dictDefaultForceParts.get(BodyType::Head), 0.0f) + lean * h->currentHeadForce;
  b.footTarget = Vec3(0.0f, h->dictDefaultForceParts.get(BodyType::Foot), 0.0f);
  return b;
}

// The same scene in raw Bullet: the arena's static boxes, the humans at their spawn poses
// and the props where they were placed.
struct RawArena : benchraw::RawScene {
  RawArena(Game& g, const std::vector<HumanController*>& crowd) {
    engine::Scene& s = g.run->scene();
    std::vector<GameObject*> stack;
    for (size_t i = 0; i < s.rootCount(); ++i) stack.push_back(s.root(i));
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (!o->activeInHierarchy()) continue;
      for (size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
      auto* c = o->getComponent<engine::BoxCollider>();
      if (!c || !c->enabled() || !c->inWorld() || c->isTrigger()) continue;
      const GameObject* owner = c->attachedBody() ? c->attachedBody()->gameObject().parent() : nullptr;
      if (owner && owner->getComponent<HumanController>()) continue;  // a human's part
      const engine::Transform& t = o->transform();
      const Vec3 scale = t.lossyScale();
      const Vec3 size(std::fabs(c->size().x * scale.x), std::fabs(c->size().y * scale.y),
                      std::fabs(c->size().z * scale.z));
      const float mass = c->attachedBody() ? c->attachedBody()->mass() : 0.0f;
      addBox({t.transformPoint(c->center()), t.rotation(), size, mass, c->friction()});
    }
    for (size_t i = 0; i < crowd.size(); ++i) {
      const benchraw::Body body = TomatoManBody(crowd[i]);
      const Vec3 root = crowd[i]->transform().position();
      // Facing the side the game's yaw blend turns it to.
      addBody(body, root - Vec3(0.0f, body.rootHeight, 0.0f), crowd[i]->isRightSide ? -90.0f : 90.0f, int(i));
    }
  }
};

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Both from the same start and settled for 5 s (the crowd up, turned to its side, the props
// at rest), then 1,000 steps interleaved every 50 so that a noisy machine slows both alike:
// our steps (whole frames of the game at one step a frame) per second, raw Bullet's, and
// the ratio of their times. The humans' mean head height tells that both crowds still stand.
void BM_Map1With13TomatoMenAnd200Props(benchmark::State& state) {
  constexpr int kSteps = 1000;
  constexpr int kSettle = 250;
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  double ours = 0, raw = 0, ourHead = 0, rawHead = 0, floorY = 0;
  int64_t ourSteps = 0;
  size_t bodies = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<HumanController*> humans = FillArena(g);
    if (humans.size() != size_t(kHumans)) state.SkipWithError("the arena refused a human");
    g.Step();  // the parts' creation settles (masses, centres of mass) before they are copied
    auto r = std::make_unique<RawArena>(g, humans);
    bodies = g.world->bodyCount();
    floorY = g.mgr->minBoundMap.y;
    for (int i = 0; i < kSettle; ++i) r->step(kDt), g.Step();  // up, turned and at rest
    state.ResumeTiming();
    const uint64_t before = g.world->stepCount();
    for (int done = 0; done < kSteps; done += 50) {
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < 50; ++i) r->step(kDt);
      raw += Seconds(t0);
      t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < 50; ++i) g.Step();
      ours += Seconds(t0);
    }
    ourSteps += int64_t(g.world->stepCount() - before);
    state.PauseTiming();
    for (auto& m : r->humans) rawHead += (m.head->getCenterOfMassPosition().y() - floorY) / kHumans;
    for (HumanController* h : humans)
      ourHead += (h->gameObject().findChild("Head")->transform().position().y - floorY) / kHumans;
    r.reset();
    g.mgr->ResetGame();
    g.run->scene().flushDestroyed();
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  state.counters["ours_steps_per_s"] = double(ourSteps) / ours;
  state.counters["raw_steps_per_s"] = double(kSteps) * n / raw;
  state.counters["ratio"] = (ours / double(ourSteps)) / (raw / (double(kSteps) * n));
  state.counters["our_head_above_floor"] = ourHead / n;
  state.counters["raw_head_above_floor"] = rawHead / n;
  state.counters["bodies"] = double(bodies);
}
BENCHMARK(BM_Map1With13TomatoMenAnd200Props)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The same arena with the crowd walking back and forth against it standing: after the same
// 5 s settle, blocks of 500 steps standing and 500 walking, twice, the walkers turned round
// through the stick's call every 2.5 s and stopped by CleanAnim before the next standing block.
// Steps per second of each and the ratio of their times; the walkers' mean head height and
// the distance they covered tell that they walked upright.
void BM_Map1With13TomatoMenWalkingAgainstStanding(benchmark::State& state) {
  constexpr int kBlock = 500;
  constexpr int kTurn = 125;
  constexpr int kSettle = 250;
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  double stand = 0, walk = 0, walkHead = 0, covered = 0;
  int64_t standSteps = 0, walkSteps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<HumanController*> humans = FillArena(g);
    if (humans.size() != size_t(kHumans)) state.SkipWithError("the arena refused a human");
    for (int i = 0; i < kSettle; ++i) g.Step();
    state.ResumeTiming();
    for (int round = 0; round < 2; ++round) {
      uint64_t before = g.world->stepCount();
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kBlock; ++i) g.Step();
      stand += Seconds(t0);
      standSteps += int64_t(g.world->stepCount() - before);
      for (HumanController* h : humans) h->OnJoystickHold(engine::Vec2(1.0f, 0.0f), 1.0f);
      std::vector<float> x0;
      for (HumanController* h : humans) x0.push_back(h->transform().position().x);
      before = g.world->stepCount();
      t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kBlock; ++i) {
        if (i > 0 && i % kTurn == 0) {
          const float side = (i / kTurn) % 2 == 0 ? 1.0f : -1.0f;
          for (HumanController* h : humans) h->OnJoystickHold(engine::Vec2(side, 0.0f), 1.0f);
        }
        if (i == kTurn) {
          state.PauseTiming();
          for (size_t k = 0; k < humans.size(); ++k)
            covered += std::fabs(humans[k]->transform().position().x - x0[k]) / kHumans / 2.0;
          state.ResumeTiming();
        }
        g.Step();
      }
      walk += Seconds(t0);
      walkSteps += int64_t(g.world->stepCount() - before);
      state.PauseTiming();
      for (HumanController* h : humans)
        walkHead +=
            (h->gameObject().findChild("Head")->transform().position().y - g.mgr->minBoundMap.y) / kHumans / 2.0;
      state.ResumeTiming();
      for (HumanController* h : humans) h->CleanAnim();
    }
    state.PauseTiming();
    g.mgr->ResetGame();
    g.run->scene().flushDestroyed();
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  state.counters["standing_steps_per_s"] = double(standSteps) / stand;
  state.counters["walking_steps_per_s"] = double(walkSteps) / walk;
  state.counters["walking_over_standing"] = (walk / double(walkSteps)) / (stand / double(standSteps));
  state.counters["walking_head_above_floor"] = walkHead / n;
  state.counters["covered_in_first_2_5_s"] = covered / n;
}
BENCHMARK(BM_Map1With13TomatoMenWalkingAgainstStanding)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// One side alone for range(1) steps after the same set-up (range(0): 0 ours, 1 raw Bullet),
// for counting each side's work, which a loaded machine does not skew: under
//   valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no
// only the steps are counted (instructions, with their split by function).
void BM_Map1OneSide(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  const bool raw = state.range(0) == 1;
  for (auto _ : state) {
    const std::vector<HumanController*> humans = FillArena(g);
    g.Step();
    auto r = std::make_unique<RawArena>(g, humans);
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    for (int64_t i = 0; i < state.range(1); ++i) raw ? r->step(kDt) : g.Step();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
    r.reset();
    g.mgr->ResetGame();
    g.run->scene().flushDestroyed();
  }
}
BENCHMARK(BM_Map1OneSide)->Args({0, 200})->Args({1, 200})->Unit(benchmark::kMillisecond)->Iterations(1);

// One step of the settled arena alone (the figure above includes the crowd's first seconds).
void BM_Map1SettledStep(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  FillArena(g);
  for (int i = 0; i < 250; ++i) g.Step();
  for (auto _ : state) g.Step();
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
BENCHMARK(BM_Map1SettledStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The 13 TomatoMen of FillArena in three teams (Red, Green, Yellow in turn), each given the
// humans' fixture firearm (assets/Tests/Humans/gun) in hand and put on auto-attack through its
// head, as the action menu does; the number that hold it.
int ArmAndAttack(Game& g, const std::vector<HumanController*>& humans) {
  const TeamLivingType teams[] = {TeamLivingType::Red, TeamLivingType::Green, TeamLivingType::Yellow};
  int armed = 0;
  for (size_t i = 0; i < humans.size(); ++i) {
    HumanController* h = humans[i];
    h->ChangeTeam(teams[i % 3]);
    // Placed and registered as a tool places an item: a tap drop would meet the per-item limit.
    GameObject* gun = engine::TemplateLibrary::of(g.run->scene())
                          .instantiate(testing::held::kGun, h->transform().position(), engine::identityQuat());
    if (!gun) continue;
    g.mgr->AddObjectToList(gun);
    h->HoldWeapon(gun);
    armed += h->isHoldWeapon;
    if (BaseBodyPartController* head = h->Part({BodyType::Head, true})) head->AutoAttack(true);
  }
  return armed;
}

// 5 s of steps (the crowd up, turned and at rest), then the seconds that `steps` more take.
double SettleThenTime(Game& g, int steps) {
  for (int i = 0; i < 250; ++i) g.Step();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) g.Step();
  return Seconds(t0);
}

// Both sides of a comparison in each repetition, in turns that swap each time, so that a
// noisy machine slows both alike: `timed(true)` adds to `measured`, `timed(false)` to `baseline`.
template <class Timed>
void TakeTurns(benchmark::State& state, Timed timed, double& measured, double& baseline) {
  for (auto _ : state) {
    const bool measuredFirst = state.iterations() % 2 == 1;
    if (measuredFirst) measured += timed(true);
    baseline += timed(false);
    if (!measuredFirst) measured += timed(true);
  }
}

// The two sides' steps per second over TakeTurns' repetitions of `steps` each, and the ratio
// `name` over idle.
void ReportTurns(benchmark::State& state, int steps, double measured, double idle, const std::string& name) {
  const double n = double(state.iterations());
  state.counters["idle_steps_per_s"] = double(steps) * n / idle;
  state.counters[name + "_steps_per_s"] = double(steps) * n / measured;
  state.counters[name + "_over_idle"] = idle / measured;
}

// Physics steps per second of Map1 with the 13 TomatoMen and 200 props standing idle, and the
// same with the crowd fighting in three teams (ArmAndAttack): each side settled for 5 s, then
// 1,000 steps; the sides take turns within each repetition so a noisy machine slows both
// alike. The ratio is fighting over idle (steps per second); the target is 0.85 or more.
void BM_Map1FightingVsIdle(benchmark::State& state) {
  constexpr int kSteps = 1000;
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  double idle = 0, fighting = 0;
  int armed = 0, attacking = 0;
  auto timed = [&](bool fight) {
    const std::vector<HumanController*> humans = FillArena(g);
    if (humans.size() != size_t(kHumans)) state.SkipWithError("the arena refused a human");
    if (fight) armed = ArmAndAttack(g, humans);
    const double t = SettleThenTime(g, kSteps);
    if (fight) {
      attacking = 0;
      for (HumanController* h : humans) attacking += h->corouAutoAttack.running();
    }
    g.mgr->ResetGame();
    g.run->scene().flushDestroyed();
    return t;
  };
  TakeTurns(state, timed, fighting, idle);
  ReportTurns(state, kSteps, fighting, idle, "fighting");
  state.counters["armed"] = armed;
  state.counters["attacking"] = attacking;
}
BENCHMARK(BM_Map1FightingVsIdle)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

// One re-targeting of a fighter in that crowd: the registry's team query it makes (the
// living, not itself, not its team, within its attack radius).
void BM_Retarget(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  const std::vector<HumanController*> humans = FillArena(g);
  ArmAndAttack(g, humans);
  for (int i = 0; i < 50; ++i) g.Step();
  HumanController* h = humans[kHumans / 2];
  engine::Transform* found = nullptr;
  for (auto _ : state) {
    found =
        g.mgr->FindNearestLiveObject(&h->transform(), h->currentRadiusAttack, &h->gameObject(), h->currentTeam, true);
    benchmark::DoNotOptimize(found);
  }
  if (!found) state.SkipWithError("no target in range");
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
BENCHMARK(BM_Retarget)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The registry's spawn of one TomatoMan (instantiate, BuildBody, ignore pairs, registration)
// into Map1, and its removal (unregistering, the destroy and the end-of-frame teardown).
void SpawnOrDestroy(benchmark::State& state, bool timeSpawn) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  const Vec3 at(0.0f, g.mgr->minBoundMap.y + 2.0f, 0.0f);
  double parts = 0;
  for (auto _ : state) {
    if (!timeSpawn) state.PauseTiming();
    HumanController* h = g.SpawnHuman(at);
    if (!timeSpawn) state.ResumeTiming();
    if (!h) {
      state.SkipWithError("the arena refused the human");
      break;
    }
    if (timeSpawn) state.PauseTiming();
    parts = double(h->baseBodyParts.size());
    g.Destroy(&h->gameObject());
    if (timeSpawn) state.ResumeTiming();
  }
  state.counters["parts"] = parts;  // the last human's registered parts
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
void BM_SpawnTomatoMan(benchmark::State& state) { SpawnOrDestroy(state, true); }
void BM_DestroyTomatoMan(benchmark::State& state) { SpawnOrDestroy(state, false); }
BENCHMARK(BM_SpawnTomatoMan)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(9);
BENCHMARK(BM_DestroyTomatoMan)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(9);

// Fire and ice through the crowd: whole frames (one step each) of the settled arena idle,
// then while fire set to every human's right upper arm at once runs through all 13 (60
// frames: the longest chain of links, arm to foot, takes 1.2 s); and steps of the 13 standing
// unfrozen, then fully frozen (a second, locked joint on every jointed part).
std::vector<HumanController*> SettledCrowd(Game& g) {
  const std::vector<HumanController*> humans = FillArena(g);
  for (int i = 0; i < 250; ++i) g.Step();  // up, turned and at rest
  return humans;
}
void ClearArena(Game& g) {
  g.mgr->ResetGame();
  g.run->scene().flushDestroyed();
}
// Seconds that `n` steps take, after `before` (untimed work of the same turn) runs.
template <class F>
double TimedSteps(Game& g, int n, F before) {
  const auto t0 = std::chrono::steady_clock::now();
  before();
  for (int i = 0; i < n; ++i) g.Step();
  return Seconds(t0);
}
// The crowd's parts for which `count` holds.
template <class F>
int CountParts(const std::vector<HumanController*>& humans, F count) {
  int n = 0;
  for (HumanController* h : humans)
    for (const auto& p : h->baseBodyParts) n += p && count(*p);
  return n;
}

void BM_FireThrough13TomatoMen(benchmark::State& state) {
  constexpr int kFrames = 60;
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  double idle = 0, burning = 0;
  int burnt = 0, particles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<HumanController*> humans = SettledCrowd(g);
    state.ResumeTiming();
    idle += TimedSteps(g, kFrames, [] {});
    burning += TimedSteps(g, kFrames, [&] {
      for (HumanController* h : humans)
        if (BaseBodyPartController* arm = h->Part({BodyType::Arm, true})) arm->StartBurn(nullptr);
    });
    state.PauseTiming();
    burnt = CountParts(humans, [](const BaseBodyPartController& p) { return p.isBurning; });
    particles = 0;
    for (HumanController* h : humans)
      for (const engine::ParticleSystem* ps : h->gameObject().getComponentsInChildren<engine::ParticleSystem>())
        particles += ps->particleCount();
    ClearArena(g);
    state.ResumeTiming();
  }
  const double frames = double(kFrames) * double(state.iterations());
  state.counters["idle_ms_per_frame"] = 1e3 * idle / frames;
  state.counters["burning_ms_per_frame"] = 1e3 * burning / frames;
  state.counters["extra_ms_per_frame"] = 1e3 * (burning - idle) / frames;
  state.counters["parts_burning_at_end"] = burnt;  // all 182 when the fire went everywhere
  state.counters["flame_particles_at_end"] = particles;
}
BENCHMARK(BM_FireThrough13TomatoMen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Plain steps on either side of the frozen ones (the crowd thawed again), so that a load
// that changes during the run weighs on both sides alike.
void BM_Steps13FrozenTomatoMen(benchmark::State& state) {
  constexpr int kSteps = 250;
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  double plain = 0, frozen = 0;
  int locks = 0;
  auto eachPart = [](const std::vector<HumanController*>& humans, auto fn) {
    for (HumanController* h : humans)
      for (const auto& p : h->baseBodyParts)
        if (p) fn(*p);
  };
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<HumanController*> humans = SettledCrowd(g);
    state.ResumeTiming();
    plain += TimedSteps(g, kSteps, [] {});
    state.PauseTiming();
    for (HumanController* h : humans)
      if (BaseBodyPartController* hand = h->Part({BodyType::Hand, true})) hand->Freeze(nullptr);
    for (int i = 0; i < 60; ++i) g.Step();  // the ice reaches every part within 0.6 s
    locks = CountParts(humans, [](const BaseBodyPartController& p) { return bool(p.configJointFreeze); });
    state.ResumeTiming();
    frozen += TimedSteps(g, kSteps, [] {});
    state.PauseTiming();
    eachPart(humans, [](BaseBodyPartController& p) { p.UnFreeze(); });
    for (int i = 0; i < 60; ++i) g.Step();
    state.ResumeTiming();
    plain += TimedSteps(g, kSteps, [] {});
    state.PauseTiming();
    ClearArena(g);
    state.ResumeTiming();
  }
  const double steps = double(kSteps) * double(state.iterations());
  state.counters["plain_steps_per_s"] = 2.0 * steps / plain;
  state.counters["frozen_steps_per_s"] = steps / frozen;
  state.counters["frozen_share_of_plain"] = 0.5 * plain / frozen;
  state.counters["freeze_joints"] = locks;  // 13 a human: every part but MiddleBody
}
BENCHMARK(BM_Steps13FrozenTomatoMen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Map1 with 13 humans at FillArena's places and no props: idle TomatoMen, or the six kinds
// mixed (two of each in turn along the floor and one more zombie, the zombies hunting their
// neighbours from their first frame); the human controllers in spawn order.
std::vector<HumanController*> FillMixedOrIdle(Game& g, bool mixed) {
  constexpr ObjectID kKinds[] = {ObjectID::TomatoMan, ObjectID::PlasticMan, ObjectID::MetalMan,
                                 ObjectID::WoodMan,   ObjectID::SnowMan,    ObjectID::ZombieMan};
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  std::vector<HumanController*> humans;
  for (int i = 0; i < kHumans; ++i) {
    const ObjectID kind = !mixed ? ObjectID::TomatoMan : i < 12 ? kKinds[i % 6] : ObjectID::ZombieMan;
    if (HumanController* h = g.SpawnHuman(Vec3(HumanX(g, i), g.mgr->minBoundMap.y + 1.6f, 0.0f), kind))
      humans.push_back(h);
  }
  return humans;
}

// Physics steps per second of those two crowds: each side settled for 5 s, then 1,000 steps;
// the sides take turns within each repetition so a noisy machine slows both alike. The ratio
// is mixed over idle (steps per second); the target is 0.9 or more. How many zombies still
// hunt and how many mixed humans still stand at the end tell what was measured.
void BM_Map1ThirteenMixedHumansAgainstIdleTomatoMen(benchmark::State& state) {
  constexpr int kSteps = 1000;
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  double idle = 0, mixed = 0;
  int hunting = 0, standing = 0, spawned = 0;
  auto timed = [&](bool mix) {
    const std::vector<HumanController*> humans = FillMixedOrIdle(g, mix);
    if (humans.size() != size_t(kHumans)) state.SkipWithError("the arena refused a human");
    const double t = SettleThenTime(g, kSteps);
    if (mix) {
      spawned = int(humans.size());
      hunting = standing = 0;
      for (HumanController* h : humans) {
        hunting += h->corouAutoAttack.running();
        const float head = h->gameObject().findChild("Head")->transform().position().y;
        standing += !h->isDied && head > h->gameObject().findChild("LowerBody")->transform().position().y + 0.6f;
      }
    }
    ClearArena(g);
    return t;
  };
  TakeTurns(state, timed, mixed, idle);
  ReportTurns(state, kSteps, mixed, idle, "mixed");
  state.counters["mixed_humans"] = spawned;
  state.counters["zombies_hunting_at_end"] = hunting;
  state.counters["mixed_standing_at_end"] = standing;
}
BENCHMARK(BM_Map1ThirteenMixedHumansAgainstIdleTomatoMen)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

// One crowd alone for range(1) steps after the same 5 s settle (range(0): 0 idle TomatoMen,
// 1 mixed), for counting each side's work under callgrind as BM_Map1OneSide does.
void BM_Map1MixedOrIdleOneSide(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  for (auto _ : state) {
    FillMixedOrIdle(g, state.range(0) == 1);
    for (int i = 0; i < 250; ++i) g.Step();
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    for (int64_t i = 0; i < state.range(1); ++i) g.Step();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
    ClearArena(g);
  }
}
BENCHMARK(BM_Map1MixedOrIdleOneSide)->Args({0, 1000})->Args({1, 1000})->Unit(benchmark::kMillisecond)->Iterations(1);

// An outfit placed from its template at `at` and registered, as a load places one; its root.
BaseClothes* PlaceOutfit(Game& g, const std::string& path, const Vec3& at) {
  GameObject* o = engine::TemplateLibrary::of(g.run->scene()).instantiate(path, at, engine::identityQuat());
  if (!o) return nullptr;
  g.mgr->AddObjectToList(o);
  return o->getComponent<BaseClothes>();
}

// Physics steps per second of Map1 with 13 TomatoMen at FillArena's places (no props), each
// wearing the Tarrowin helmet, vest, trousers and boots, against the same 13 undressed: each
// side settled for 5 s, then 1,000 steps, the sides taking turns within each repetition. The
// ratio is dressed over undressed; the target is 0.9 or more. How many pieces are worn and
// how many dressed humans stand at the end tell what was measured.
void BM_Map1ThirteenDressedAgainstUndressedTomatoMen(benchmark::State& state) {
  constexpr int kSteps = 1000;
  constexpr const char* kOutfit[] = {"Objects/Clothes/TarrowinHelmet", "Objects/Clothes/TarrowinVest",
                                     "Objects/Clothes/TarrowinTrousers", "Objects/Clothes/TarrowinBoots"};
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  double undressed = 0, dressed = 0;
  int worn = 0, standing = 0;
  auto timed = [&](bool dress) {
    const std::vector<HumanController*> humans = FillMixedOrIdle(g, false);
    if (humans.size() != size_t(kHumans)) state.SkipWithError("the arena refused a human");
    if (dress) {
      worn = 0;
      for (HumanController* h : humans)
        for (const char* path : kOutfit)
          if (BaseClothes* outfit = PlaceOutfit(g, path, h->transform().position() + Vec3(0.0f, 3.0f, 0.0f))) {
            outfit->ApplyToHuman(h);
            worn += outfit->isApplyToHuman ? int(outfit->dictPartClothes.size()) : 0;
          }
    }
    const double t = SettleThenTime(g, kSteps);
    if (dress) {
      standing = 0;
      for (HumanController* h : humans)
        standing += h->gameObject().findChild("Head")->transform().position().y >
                    h->gameObject().findChild("LowerBody")->transform().position().y + 0.6f;
    }
    ClearArena(g);
    return t;
  };
  TakeTurns(state, timed, dressed, undressed);
  ReportTurns(state, kSteps, dressed, undressed, "dressed");
  state.counters["pieces_worn"] = worn;  // 10 a human
  state.counters["dressed_standing_at_end"] = standing;
}
BENCHMARK(BM_Map1ThirteenDressedAgainstUndressedTomatoMen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(5);

// One ApplyToHuman of the Musketeer's full suit (torso, sleeves and breeches: nine pieces)
// on a TomatoMan standing on Map1; the human and the suit are made and removed untimed.
void BM_ApplyFullOutfit(benchmark::State& state) {
  Game& g = TheGame();
  engine::log::setConsoleLevel(engine::log::Level::Error);
  g.mgr->EnterGame(static_cast<int>(MapName::Map1));
  const Vec3 at(HumanX(g, 4), g.mgr->minBoundMap.y + 1.6f, 0.0f);
  int pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HumanController* h = g.SpawnHuman(at);
    BaseClothes* suit = PlaceOutfit(g, "Objects/Clothes/MusketeerSuit", at + Vec3(0.0f, 3.0f, 0.0f));
    if (!h || !suit) {
      state.SkipWithError("no human or no suit");
      break;
    }
    for (int i = 0; i < 5; ++i) g.Step();
    state.ResumeTiming();
    suit->ApplyToHuman(h);
    state.PauseTiming();
    pieces = suit->isApplyToHuman ? int(suit->dictPartClothes.size()) : 0;
    ClearArena(g);
    state.ResumeTiming();
  }
  state.counters["pieces"] = pieces;
}
BENCHMARK(BM_ApplyFullOutfit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
