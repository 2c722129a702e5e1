// Costs of the platform services the frame loop touches: the preference flush at the end of
// a changed frame, the file browser's listing of a large folder, and event lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/file_picker.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/preferences.hpp"

namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "tumble-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// One changed key, then the atomic rewrite of a 100-key store (temp file, fsync, rename).
void BM_PreferencesFlush100Keys(benchmark::State& state) {
  Scratch dir;
  engine::Preferences prefs(dir.path() / "prefs.json");
  for (int i = 0; i < 100; ++i) {
    const std::string key = "key" + std::to_string(i);
    if (i % 3 == 0) prefs.setInt(key, i);
    else if (i % 3 == 1) prefs.setFloat(key, static_cast<float>(i) * 1.25f);
    else prefs.setString(key, "value number " + std::to_string(i));
  }
  int n = 0;
  for (auto _ : state) {
    prefs.setInt("sessionPlay", ++n);
    if (!prefs.flush()) state.SkipWithError("flush failed");
  }
}
BENCHMARK(BM_PreferencesFlush100Keys)->Unit(benchmark::kMicrosecond);

// The clean-frame case: nothing changed, nothing written.
void BM_PreferencesFlushClean(benchmark::State& state) {
  Scratch dir;
  engine::Preferences prefs(dir.path() / "prefs.json");
  prefs.setInt("a", 1);
  prefs.flush();
  for (auto _ : state) benchmark::DoNotOptimize(prefs.flush());
}
BENCHMARK(BM_PreferencesFlushClean);

// Listing and sorting a folder of 1000 files (half match the filter) and 20 folders.
void BM_PickerList1000Files(benchmark::State& state) {
  Scratch dir;
  for (int i = 0; i < 1000; ++i)
    engine::files::writeText(dir.path() / ("File_" + std::to_string(i * 7919 % 1000) + (i % 2 ? ".png" : ".txt")), "");
  for (int i = 0; i < 20; ++i) engine::files::createFolders(dir.path() / ("dir" + std::to_string(i)));
  engine::FileBrowser browser(engine::FileFilter::parse("image/*"), {});
  for (auto _ : state) {
    browser.open(dir.path());
    benchmark::DoNotOptimize(browser.entries().size());
  }
  state.counters["entries"] = static_cast<double>(browser.entries().size());
}
BENCHMARK(BM_PickerList1000Files)->Unit(benchmark::kMicrosecond);

void BM_AnalyticsEvent(benchmark::State& state) {
  Scratch dir;
  engine::log::setConsoleLevel(engine::log::Level::Warn);
  engine::Analytics analytics(dir.path(), [] { return 1.0; });
  for (auto _ : state) analytics.logEvent("ClickItem", {{"ItemId", "Sword"}});
}
BENCHMARK(BM_AnalyticsEvent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
