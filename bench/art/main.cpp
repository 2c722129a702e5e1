// Cost of procedural art: rasterising the authored sheets at load, and the shape primitives.
#include <benchmark/benchmark.h>

#include "engine/assets/raster.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/sheet.hpp"

namespace {

// Each benchmark prepares its inputs before the timed loop, so only the repeated work is measured.
// The sheet benchmark first reads every listed sheet into memory, which leaves parsing in the loop
// and file access out of it. The circle and polyline benchmarks build one canvas and one path,
// then draw over the same pixels on each pass.
void BM_RasteriseAllSheets(benchmark::State& state) {
  const auto paths = engine::Resources::list(engine::AssetKind::Sheet);
  std::vector<std::string> texts;
  for (const auto& p : paths)
    texts.push_back(*engine::readFileBytes(engine::Resources::find(p, engine::AssetKind::Sheet)));
  size_t sprites = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter reports the sprites of one pass and not a sum that grows
    // with the iteration count.
    sprites = 0;
    for (const auto& t : texts) {
      auto sheet = engine::SpriteSheet::parse(t, "bench");
      sprites += sheet ? sheet->sprites().size() : 0;
      benchmark::DoNotOptimize(sheet);
    }
  }
  state.counters["sheets"] = double(texts.size());
  state.counters["sprites"] = double(sprites);
}
BENCHMARK(BM_RasteriseAllSheets)->Unit(benchmark::kMillisecond);

void BM_FillCircle(benchmark::State& state) {
  const float r = float(state.range(0));
  // Leaves two pixels around the circle: r = 16 gives n = 36, and a circle centred on 18 spans 2
  // to 34.
  const int n = int(2 * r) + 4;
  engine::RasterCanvas canvas(n, n);
  engine::Path p;
  p.addCircle({n * 0.5f, n * 0.5f}, r);
  const engine::Paint paint = engine::Paint::radial({n * 0.4f, n * 0.4f}, engine::Vec2(r),
                                                    {{0, engine::Color::white()}, {1, engine::Color::black()}});
  for (auto _ : state) canvas.fill(p, paint);
  // Counts the whole canvas, not the circle's area: r = 16 gives 36 * 36 = 1296 pixels per fill.
  state.counters["px/s"] = benchmark::Counter(double(n) * n * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillCircle)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_StrokeRoundPolyline(benchmark::State& state) {
  engine::RasterCanvas canvas(256, 256);
  engine::Path p;
  // 65 points from x = 8 to x = 248, with y between 28 and 228, so the stroke's half width of 3
  // stays inside the canvas.
  for (int i = 0; i <= 64; ++i) p.lineTo({8.0f + i * 3.75f, 128.0f + 100.0f * std::sin(i * 0.3f)});
  const engine::StrokeStyle style{6.0f, engine::LineCap::Round, engine::LineJoin::Round, 4.0f};
  for (auto _ : state) canvas.stroke(p, engine::Paint::solid(engine::Color::red()), style);
}
BENCHMARK(BM_StrokeRoundPolyline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
