// Frame-loop costs: frame hooks on many objects, and many waiting routines.
#include <benchmark/benchmark.h>

#include "engine/core/routine.hpp"
#include "engine/core/scene.hpp"

using namespace engine;

namespace {

// Every benchmark fills a scene and then times frames of 1/90 s. One puts an update hook on each
// object; the other two hang all their routines on a single host component, either resuming on
// each frame or sleeping, which separates the cost of resuming from that of waiting.
struct Ticker : Component {
  float acc = 0;
  void onUpdate() override { acc += scene().time().delta(); }
};

struct Host : Component {};

// The routine keeps a reference to n, so the counter must outlive every frame that resumes it.
Routine tickForever(int& n) {
  for (;;) {
    ++n;
    co_await wait::nextFrame();
  }
}

Routine sleepForever() {
  // At 1/90 s a frame, one sleep lasts 90,000 frames, so wake-ups are rare.
  for (;;) co_await wait::seconds(1000.0);
}

}  // namespace

static void FrameHooks(benchmark::State& st) {
  Scene s;
  for (int i = 0; i < st.range(0); ++i) s.createObject("o")->addComponent<Ticker>();
  // Runs once untimed, so first-frame work is not measured.
  s.frame(1.0f / 90.0f);
  for (auto _ : st) s.frame(1.0f / 90.0f);
}
BENCHMARK(FrameHooks)->Arg(2000)->Unit(benchmark::kMicrosecond);

static void RoutinesResumingEveryFrame(benchmark::State& st) {
  Scene s;
  int n = 0;
  auto* host = s.createObject("host")->addComponent<Host>();
  for (int i = 0; i < st.range(0); ++i) host->startRoutine(tickForever(n));
  for (auto _ : st) s.frame(1.0f / 90.0f);
  benchmark::DoNotOptimize(n);
}
BENCHMARK(RoutinesResumingEveryFrame)->Arg(5000)->Unit(benchmark::kMicrosecond);

static void RoutinesWaiting(benchmark::State& st) {
  Scene s;
  auto* host = s.createObject("host")->addComponent<Host>();
  for (int i = 0; i < st.range(0); ++i) host->startRoutine(sleepForever());
  for (auto _ : st) s.frame(1.0f / 90.0f);
}
BENCHMARK(RoutinesWaiting)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
