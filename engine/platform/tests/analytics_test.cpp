/*
 * Checks the JSON-lines files written by Analytics, Attribution and the JsonLinesFile class. Tests
 * log into a temporary folder and parse the file back, so they cover what reaches the disk. Time
 * comes from a field of the fixture, which lets timestamps be compared exactly. Rotation and an
 * unusable folder are tested as well.
 */
#include "engine/platform/analytics.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

using nlohmann::ordered_json;

// Parses the file line by line, keeping keys in file order. A missing file gives no lines, so the
// caller's size check fails. An unfinished last line is reported and left unparsed.
std::vector<ordered_json> readLines(const std::filesystem::path& file) {
  std::vector<ordered_json> out;
  const std::string text = files::readText(file).value_or("");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "every line ends with a line break";
    if (end == std::string::npos) break;
    out.push_back(ordered_json::parse(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  testing::TempFolder tmp;
  double clock = 12.5;
  RealClock fixedClock() {
    // Reads the field at each call, so changing clock during a test affects the events logged
    // afterwards. The lambda holds this and must not outlive the fixture.
    return [this] { return clock; };
  }
};

TEST_F(AnalyticsTest, EventsAreJsonLinesWithParametersInOrder) {
  Analytics a(tmp / "data", fixedClock());
  log::Capture cap;
  a.logEvent("FlipItemInMenu");
  clock = 13.0;
  a.logEvent("ClickItem", {{"ItemId", "Sword"}, {"Zed", "last"}, {"Alpha", "after"}});
  // The line break inside the value has to be written escaped; a raw one would split the record
  // and break the one-object-per-line format.
  a.logEvent("ClickCategory", {{"Category", "Ünïcode \"q\"\n"}});

  EXPECT_EQ(a.file(), tmp / "data/analytics.jsonl");
  auto lines = readLines(a.file());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["name"], "FlipItemInMenu");
  EXPECT_EQ(lines[0]["time"], 12.5);
  EXPECT_TRUE(lines[0]["params"].is_object());
  EXPECT_TRUE(lines[0]["params"].empty());
  std::vector<std::string> keys;
  for (auto& [k, v] : lines[1]["params"].items()) keys.push_back(k);
  // Sorted keys would start with Alpha, so this order shows that the caller's order is kept.
  EXPECT_EQ(keys, (std::vector<std::string>{"ItemId", "Zed", "Alpha"}));
  EXPECT_EQ(lines[1]["params"]["ItemId"], "Sword");
  EXPECT_EQ(lines[1]["time"], 13.0);
  EXPECT_EQ(lines[2]["params"]["Category"], "Ünïcode \"q\"\n");
  EXPECT_TRUE(
      cap.contains("analytics: ClickItem {\"ItemId\":\"Sword\",\"Zed\":\"last\","
                   "\"Alpha\":\"after\"}"));
}

TEST_F(AnalyticsTest, AdImpressionCarriesANumericValue) {
  Analytics a(tmp.path(), fixedClock());
  AdInfo info{"inter-unit", "Local", "General", "INTER", 0.0125};
  a.trackAdRevenue(info);
  auto lines = readLines(a.file());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["name"], "ad_impression");
  const auto& p = lines[0]["params"];
  std::vector<std::string> keys;
  for (auto& [k, v] : p.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name", "ad_format", "value", "currency"}));
  // A quoted number would read back as a string and fail here.
  ASSERT_TRUE(p["value"].is_number_float());
  EXPECT_EQ(p["value"].get<double>(), 0.0125);
  EXPECT_EQ(p["ad_source"], "Local");
  EXPECT_EQ(p["ad_unit_name"], "inter-unit");
  EXPECT_EQ(p["currency"], "USD");
}

TEST_F(AnalyticsTest, AttributionRecordsRevenue) {
  Attribution a(tmp.path(), fixedClock());
  a.trackAdRevenue(AdInfo{"rv", "Local", "General", "REWARDED", 2.5});
  auto lines = readLines(tmp / "attribution.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  // Comparing the whole text fixes the key order and the compact form as well as the values.
  EXPECT_EQ(lines[0].dump(), R"({"time":12.5,"source":"local_mediation","revenue":2.5,)"
                             R"("currency":"USD","network":"Local","unit":"rv",)"
                             R"("placement":"General"})");
}

TEST_F(AnalyticsTest, RotatesPastTheLimitKeepingOneOldCopy) {
  const auto file = tmp / "events.jsonl";
  JsonLinesFile out(file, 100);
  const std::string line(40, 'x');  // each line: 44 bytes with quotes and line break
  auto quoted = [&](int i) {
    std::string s(1, '"');
    s += std::to_string(i);
    s += line;
    s += '"';
    return s;
  };
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(out.append(quoted(i)));
  // 2 lines fit in 100 bytes; lines 0-1, 2-3, 4-5 and 6 make three rotations.
  const std::string now = files::readText(file).value();
  const std::string old = files::readText(tmp / "events.jsonl.1").value();
  EXPECT_EQ(now, quoted(6) + "\n");
  EXPECT_EQ(old, quoted(4) + "\n" + quoted(5) + "\n");
  EXPECT_FALSE(files::exists(tmp / "events.jsonl.2"));
}

TEST_F(AnalyticsTest, UnwritableFolderWarnsOnceAndLosesNothingElse) {
  // A plain file at the folder's path makes creating the folder fail even for root, which
  // permission bits would not.
  ASSERT_TRUE(files::writeText(tmp / "blocker", "a file where the folder should be"));
  Analytics a(tmp / "blocker", fixedClock());
  log::Capture cap;
  a.logEvent("one");
  a.logEvent("two");
  int warnings = 0;
  for (const auto& l : cap.lines()) warnings += l.level == log::Level::Warn;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(files::readText(tmp / "blocker").value(), "a file where the folder should be");
}

}  // namespace
}  // namespace engine
