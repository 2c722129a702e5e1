// Cost of sound: mixing a full set of voices (the audio thread's work) and synthesising the
// authored recipes at load.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/assets/resources.hpp"
#include "engine/audio/clip.hpp"
#include "engine/audio/mixer.hpp"

namespace {

// The mixing benchmark starts one looping voice for each slot of the mixer, then renders blocks of
// a fixed length from them, so the load does not fall as the clip runs out. The synthesis
// benchmark collects its recipe paths first and times only loading them into clips.
void BM_Mix32Voices(benchmark::State& state) {
  auto clip = std::make_shared<engine::AudioClip>();
  clip->samples.resize(44100);
  // One second of sine at 44100 Hz, which every voice shares. The peak of 12000 fits in 16 bits.
  for (size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = std::int16_t(12000 * std::sin(double(i) * 0.05));
  engine::Mixer mixer;
  for (int v = 0; v < engine::Mixer::kVoices; ++v) {
    engine::PlayParams p;
    p.loop = true;
    p.pitch = 0.5f + 0.05f * float(v);  // resampling on every voice
    // Spreads the voices over five positions: v % 5 from 0 to 4 gives -1, -0.5, 0, 0.5 and 1.
    p.pan = float(v % 5) * 0.5f - 1.0f;
    p.group = v % 2 ? "Sound" : "Music";
    mixer.play(clip, p);
  }
  const int frames = int(state.range(0));
  // Two samples per frame, so 1024 frames need 2048 values.
  std::vector<std::int16_t> out(size_t(frames) * 2);
  for (auto _ : state) {
    mixer.renderS16(out.data(), frames);
    benchmark::DoNotOptimize(out.data());
  }
  // Share of one core the audio thread needs at 44100 Hz.
  state.counters["realtime_x"] =
      benchmark::Counter(double(frames) * double(state.iterations()) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix32Voices)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_SynthesiseAuthoredSounds(benchmark::State& state) {
  std::vector<std::filesystem::path> files;
  for (const auto& p : engine::Resources::list(engine::AssetKind::Sound)) {
    auto f = engine::Resources::find(p, engine::AssetKind::Sound);
    // Sounds stored in other formats are left out, since only the JSON recipes are synthesised.
    if (f.extension() == ".json") files.push_back(f);
  }
  double seconds = 0;
  for (auto _ : state) {
    seconds = 0;
    for (const auto& f : files) {
      auto clip = engine::loadClipFile(f);
      // A recipe that fails to load adds nothing, so a drop in audio_s can reveal it.
      seconds += clip ? clip->length() : 0.0;
      benchmark::DoNotOptimize(clip);
    }
  }
  state.counters["recipes"] = double(files.size());
  state.counters["audio_s"] = seconds;
}
BENCHMARK(BM_SynthesiseAuthoredSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
