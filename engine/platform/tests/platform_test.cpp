/*
 * Tests the object that owns the platform services, from preferences and analytics to adverts, the
 * file picker and the URL opener. Each test runs it headless with a data folder inside a fresh
 * temporary folder. Calling update advances the clock and drives the services, endFrame saves
 * changed preferences, and default services can be swapped for scripted ones.
 */
#include "engine/platform/platform.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/platform/files.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

PlatformOptions headlessIn(const testing::TempFolder& tmp) {
  PlatformOptions o;
  // The data folder is named but not created, so tests can see when it first appears.
  o.dataDir = (tmp / "data").string();
  o.headless = true;
  return o;
}

TEST(Platform, PreferencesFlushAtEndOfFrameOnlyWhenChanged) {
  testing::TempFolder tmp;
  {
    Platform p(headlessIn(tmp));
    EXPECT_EQ(p.dataFolder().str(), (tmp / "data").string());
    p.prefs().setInt("sessionPlay", 1);
    p.endFrame();
    const auto file = tmp / "data/prefs.json";
    ASSERT_TRUE(files::exists(file));
    const auto stamp = std::filesystem::last_write_time(file);
    // Moving the stamp back an hour makes any rewrite visible, even one too quick for the file
    // clock to tell apart.
    std::filesystem::last_write_time(file, stamp - std::chrono::hours(1));
    p.endFrame();  // nothing changed: nothing written
    EXPECT_EQ(std::filesystem::last_write_time(file), stamp - std::chrono::hours(1));
    // No endFrame follows, so the destructor at the end of this block has to save the value.
    p.prefs().setFloat("totalTimePlay", 2.5f);
  }  // quitting flushes too
  Platform again(headlessIn(tmp));
  EXPECT_EQ(again.prefs().getInt("sessionPlay"), 1);
  EXPECT_EQ(again.prefs().getFloat("totalTimePlay"), 2.5f);
}

TEST(Platform, NothingIsCreatedUntilSomethingIsWritten) {
  testing::TempFolder tmp;
  Platform p(headlessIn(tmp));
  p.update(0.5);
  p.endFrame();
  EXPECT_FALSE(files::exists(tmp / "data"));
}

TEST(Platform, ServicesShareTheRealClockAndOptions) {
  testing::TempFolder tmp;
  PlatformOptions o = headlessIn(tmp);
  o.offline = true;
  Platform p(o);
  EXPECT_EQ(p.reachability().state(), Reach::None);
  // Both steps are exact in binary, so their sum can be compared with 0.75 exactly.
  p.update(0.25);
  p.update(0.5);
  EXPECT_DOUBLE_EQ(p.realTime(), 0.75);
  p.analytics().logEvent("ShowPopupRate");
  // The event is on disk without an endFrame, and a single event is a single line, so the whole
  // file parses as one JSON value.
  auto line = nlohmann::json::parse(files::readText(tmp / "data/analytics.jsonl").value());
  EXPECT_EQ(line["time"], 0.75);
  EXPECT_NE(p.localAdverts(), nullptr);
  EXPECT_NE(p.browserPicker(), nullptr);
}

TEST(Platform, FakesReplaceTheDefaultsAndAreDriven) {
  testing::TempFolder tmp;
  Platform p(headlessIn(tmp));
  auto picker = std::make_unique<ScriptedFilePicker>();
  picker->pushAnswer("/x.png");
  p.setFilePicker(std::move(picker));
  // The browser accessor returns null once another picker is installed, so callers must check it.
  EXPECT_EQ(p.browserPicker(), nullptr);
  std::string got = "unset";
  p.filePicker().request("image/*", [&](const std::string& path) { got = path; });
  p.update(0.01);
  EXPECT_EQ(got, "/x.png");

  p.setAdverts(std::make_unique<ScriptedAdverts>());
  EXPECT_EQ(p.localAdverts(), nullptr);
  p.adverts().initialise();
  p.update(0.01);
  EXPECT_TRUE(p.adverts().isInitialised());

  auto opener = std::make_unique<RecordingUrlOpener>();
  // Ownership moves into the platform on the next line; this pointer stays valid while the
  // platform keeps the opener.
  RecordingUrlOpener* rec = opener.get();
  p.setUrlOpener(std::move(opener));
  p.urlOpener().open("https://example.com");
  EXPECT_EQ(rec->opened().size(), 1u);
}

}  // namespace
}  // namespace engine
