// Handing out and returning pooled copies against building and destroying them each time.
#include <benchmark/benchmark.h>

#include "engine/core/scene.hpp"
#include "framework/AutoDeSpawn.hpp"
#include "framework/SimplePool.hpp"

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

// An effect-sized template: a root with a self-return timer and a few children.
GameObject* MakeTemplate(engine::Scene& scene) {
  GameObject* t = scene.createObject("Spark", &scene.storage());
  auto* a = t->addComponent<VelmoFramework::AutoDeSpawn>();
  a->timeDelay = 5.0f;
  for (int i = 0; i < 4; ++i) scene.createObject("part", t);
  return t;
}

void BM_PoolSpawnAndReturn(benchmark::State& state) {
  engine::Scene scene;
  GameObject* t = MakeTemplate(scene);
  VelmoFramework::SimplePool::Preload(t, 1);
  const Quat none(1.0f, 0.0f, 0.0f, 0.0f);
  for (auto _ : state) {
    GameObject* c = VelmoFramework::SimplePool::Spawn(t, Vec3(1, 2, 0), none);
    VelmoFramework::SimplePool::Despawn(c);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_PoolSpawnAndReturn);

void BM_InstantiateAndDestroy(benchmark::State& state) {
  engine::Scene scene;
  GameObject* t = MakeTemplate(scene);
  const Quat none(1.0f, 0.0f, 0.0f, 0.0f);
  for (auto _ : state) {
    GameObject* c = scene.instantiate(*t, Vec3(1, 2, 0), none);
    scene.destroy(c);
    scene.flushDestroyed();
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_InstantiateAndDestroy);

}  // namespace

BENCHMARK_MAIN();
