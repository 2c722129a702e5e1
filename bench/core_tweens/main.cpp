// Tween costs: one update of many running tweens, and a burst of short-lived calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"

using namespace engine;

namespace {
constexpr float kFrame = 1.0f / 90.0f;
}

// Endless yoyo value tweens writing into an array.
static void FloatTweensUpdate(benchmark::State& st) {
  Scene s;
  Tweens& tw = s.tweens();
  const int n = static_cast<int>(st.range(0));
  std::vector<float> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    float* slot = &out[static_cast<size_t>(i)];
    tw.value(0.0f, 1.0f, 0.5f + 0.001f * i, [slot](float v) { *slot = v; })
        .ease(Ease::InOutSine)
        .loops(-1, LoopType::Yoyo);
  }
  tw.update(TweenClock::Game, kFrame);
  for (auto _ : st) {
    tw.update(TweenClock::Game, kFrame);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(FloatTweensUpdate)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Endless local moves, one per object.
static void MoveTweensUpdate(benchmark::State& st) {
  Scene s;
  Tweens& tw = s.tweens();
  const int n = static_cast<int>(st.range(0));
  for (int i = 0; i < n; ++i) {
    Transform& t = s.createObject("o")->transform();
    t.setLocalPosition(Vec3(static_cast<float>(i), 0.0f, 0.0f));
    tw.moveLocal(t, Vec3(static_cast<float>(i), 2.0f, 0.0f), 0.4f + 0.001f * i).loops(-1, LoopType::Yoyo);
  }
  tw.update(TweenClock::Game, kFrame);
  for (auto _ : st) tw.update(TweenClock::Game, kFrame);
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(MoveTweensUpdate)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Speed-based closed Catmull-Rom paths, oriented top-down (the chain loop).
static void PathTweensUpdate(benchmark::State& st) {
  Scene s;
  Tweens& tw = s.tweens();
  const int n = static_cast<int>(st.range(0));
  PathOptions o;
  o.closed = true;
  o.local = true;
  o.orient = true;
  o.topDown2D = true;
  for (int i = 0; i < n; ++i) {
    Transform& t = s.createObject("link")->transform();
    tw.path(t, {Vec3(2, 0, 0), Vec3(2, 2, 0), Vec3(0, 2, 0)}, 3.0f, o).speedBased().loops(-1);
  }
  tw.update(TweenClock::Game, kFrame);
  for (auto _ : st) tw.update(TweenClock::Game, kFrame);
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(PathTweensUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Create n zero-delay calls and run them: slot reuse, no growth after the first round.
static void DelayedCallChurn(benchmark::State& st) {
  Scene s;
  Tweens& tw = s.tweens();
  const int n = static_cast<int>(st.range(0));
  int fired = 0;
  for (auto _ : st) {
    for (int i = 0; i < n; ++i) tw.delayedCall(0.0f, [&fired] { ++fired; });
    tw.update(TweenClock::Game, kFrame);
  }
  benchmark::DoNotOptimize(fired);
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(DelayedCallChurn)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
