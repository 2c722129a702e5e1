// One exploding projectile's blast reaching 100 bodies (a 10 x 10 grid of floating boxes on a
// selectable layer, all within the radius, each with a damage receiver): the blast itself
// (the sphere overlap, 100 damage calls and 100 explosion forces), and the physics step that
// follows it against an idle step of the same bodies at rest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/LayermaskConfig.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "weapons/BulletBlast.hpp"

namespace {

using namespace VelmoFramework;
using engine::Vec3;

constexpr float kDt = 0.02f;
constexpr int kSide = 10;
constexpr float kSpacing = 0.55f;
const Vec3 kCentre(0.0f, 5.0f, 0.0f);
// The rocket's blast: every body of the grid lies within it.
constexpr BulletBlastValues kRocket{60.0f, 4.0f, 800.0f, 1.0f};

class CountDamage : public engine::Component, public IDamage {
 public:
  void TakeDamage(float amount, const Vec3& /*point*/, SourceTakeDamage /*source*/) override {
    ++hits;
    total += amount;
  }
  int hits = 0;
  float total = 0.0f;
};

struct BlastScene {
  BlastScene() {
    engine::log::setConsoleLevel(engine::log::Level::Error);
    LayermaskConfig::InstallLayers();
    scene.addSystem<engine::PhysicsWorld>(scene);
    engine::GameObject* p = scene.createObject("Rocket", kCentre, engine::identityQuat());
    p->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
    auto* trigger = p->addComponent<engine::SphereCollider>();
    trigger->setRadius(0.2f);
    trigger->setTrigger(true);
    p->addComponent<engine::RigidBody>()->setKinematic(true);
    rocket = p->addComponent<CountDamage>();
    for (int i = 0; i < kSide * kSide; ++i) {
      engine::GameObject* o = scene.createObject("Prop", Home(i), engine::identityQuat());
      o->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
      o->addComponent<engine::BoxCollider>()->setSize(Vec3(0.4f));
      auto* body = o->addComponent<engine::RigidBody>();
      body->setUseGravity(false);
      bodies.push_back(body);
      receivers.push_back(o->addComponent<CountDamage>());
    }
    Reset();
  }
  static Vec3 Home(int i) {
    const float half = 0.5f * kSpacing * float(kSide - 1);
    return kCentre + Vec3(kSpacing * float(i % kSide) - half, kSpacing * float(i / kSide) - half, 0.0f);
  }
  // Every body back home at rest, then one step so the next one pays no teleport. The first
  // step spends the forces that repeated blasts left waiting.
  void Reset() {
    scene.frame(kDt);
    for (size_t i = 0; i < bodies.size(); ++i) {
      bodies[i]->transform().setPose(Home(int(i)), engine::identityQuat());
      bodies[i]->setVelocity(Vec3(0.0f));
      bodies[i]->setAngularVelocity(Vec3(0.0f));
    }
    scene.frame(kDt);
  }
  int Hits() const {
    int n = 0;
    for (const CountDamage* r : receivers) n += r->hits;
    return n;
  }

  engine::Scene scene;
  CountDamage* rocket = nullptr;
  std::vector<engine::RigidBody*> bodies;
  std::vector<CountDamage*> receivers;
};

BlastScene& TheScene() {
  static BlastScene s;
  return s;
}

// The blast alone, repeated between steps: nothing physical changes, so no query rescans.
void BM_BlastReaching100Bodies(benchmark::State& state) {
  BlastScene& s = TheScene();
  s.Reset();
  const int before = s.Hits();
  int64_t blasts = 0;
  for (auto _ : state) {
    BulletBlast(*s.rocket, kRocket);
    ++blasts;
  }
  state.counters["bodiesHit"] = double(s.Hits() - before) / double(blasts);
}
BENCHMARK(BM_BlastReaching100Bodies)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The argument is the blast's force: at 800 the 1 kg boxes leave at up to 16 m/s, fast enough
// that the world sweeps each of them in the step; at 200 none is swept.
void BM_StepAfterBlast100Bodies(benchmark::State& state) {
  BlastScene& s = TheScene();
  BulletBlastValues blast = kRocket;
  blast.force = float(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    s.Reset();
    BulletBlast(*s.rocket, blast);
    state.ResumeTiming();
    s.scene.frame(kDt);
  }
  state.counters["movingAfter"] = double(std::count_if(
      s.bodies.begin(), s.bodies.end(), [](engine::RigidBody* b) { return glm::length(b->velocity()) > 0.1f; }));
}
BENCHMARK(BM_StepAfterBlast100Bodies)
    ->Arg(800)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_IdleStep100Bodies(benchmark::State& state) {
  BlastScene& s = TheScene();
  for (auto _ : state) {
    state.PauseTiming();
    s.Reset();
    state.ResumeTiming();
    s.scene.frame(kDt);
  }
}
BENCHMARK(BM_IdleStep100Bodies)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
