// Analytics events through the one door: parameters in order, the revenue records, and
// nothing written while the service context has no such service or there is no context.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/analytics.hpp"
#include "framework/AnalyticsLogMgr.hpp"
#include "framework/GameContext.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;

namespace {

class AnalyticsTest : public ::testing::Test {
 protected:
  // Clears the folder so that a test can tell "nothing was written" from the files being absent.
  void SetUp() override {
    std::filesystem::remove_all(folder);
    Serve(&analytics, &attribution);
  }
  void TearDown() override {
    context.reset();
    std::filesystem::remove_all(folder);
  }
  // Installs a context with the given services; a null pointer means that the service is missing.
  // The old context is dropped first, since assigning the new one directly would have both alive
  // for a moment.
  void Serve(engine::Analytics* a, engine::Attribution* b) {
    context.reset();
    GameServices services;
    services.analytics = a;
    services.attribution = b;
    services.clock = [] { return 3.25; };
    context = std::make_unique<GameContext>(std::move(services));
  }

  // Parses one JSON object per line. A file that does not exist gives an empty list, so callers
  // check the size before they index.
  static std::vector<engine::Json> Lines(const std::filesystem::path& file) {
    std::vector<engine::Json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(engine::Json::parse(line));
    return out;
  }
  // Returns the names in the order the object holds them, which is what the order checks depend
  // on.
  static std::vector<std::string> Keys(const engine::Json& j) {
    std::vector<std::string> out;
    for (const auto& [k, v] : j.items()) out.push_back(k);
    return out;
  }

  // Declaration order matters here: the folder comes from temp, both services are built from the
  // folder, and the context, which points to the services, comes last and so is destroyed first.
  engine::testing::TempFolder temp;
  const std::filesystem::path folder = temp.path();
  engine::Analytics analytics{folder, [] { return 3.25; }};
  engine::Attribution attribution{folder, [] { return 3.25; }};
  std::unique_ptr<GameContext> context;
};

}  // namespace

TEST_F(AnalyticsTest, EventsCarryTheirTextParametersInTheGivenOrder) {
  AnalyticsLogMgr::LogAnalyticsEvent("ClickItem", {{"ItemId", "Knife"}});
  // The names are given out of alphabetical order, so any sorting on the way to the file would
  // show.
  AnalyticsLogMgr::LogAnalyticsEvent("Ordered", {{"zeta", "1"}, {"alpha", "2"}, {"mid", "3"}});
  AnalyticsLogMgr::LogAnalyticsEvent("FlipItemInMenu");
  AnalyticsLogMgr::LogAnalyticsEvent("ShowPopupRate", {});

  const auto lines = Lines(analytics.file());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["name"], "ClickItem");
  EXPECT_EQ(lines[0]["params"]["ItemId"], "Knife");
  EXPECT_EQ(Keys(lines[1]["params"]), (std::vector<std::string>{"zeta", "alpha", "mid"}));
  // Leaving the list out and passing an empty one must both write an empty object, not null.
  for (int i : {2, 3}) {
    EXPECT_TRUE(lines[i]["params"].is_object());
    EXPECT_TRUE(lines[i]["params"].empty()) << "an event with no pairs has no parameters";
  }
  EXPECT_EQ(lines[3]["name"], "ShowPopupRate");
}

TEST_F(AnalyticsTest, CustomEventsGoToTheSameService) {
  AnalyticsLogMgr::LogCustomEvent("custom");
  // Custom events differ from the ones above: b is given before a, but the names are written in
  // sorted order.
  AnalyticsLogMgr::LogCustomEvent("withValues", {{"b", "2"}, {"a", "1"}});
  const auto lines = Lines(analytics.file());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "custom");
  EXPECT_EQ(Keys(lines[1]["params"]), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AnalyticsTest, RevenueRecordsAndTheirTraceLine) {
  engine::AdInfo info;
  info.unit = "unit-x";
  info.network = "NetA";
  info.placement = "menu";
  info.format = "REWARDED";
  // One third has no exact decimal or binary form, so the exact comparisons below fail if the
  // amount is rounded or shortened when it is written.
  info.revenue = 1.0 / 3.0;
  engine::log::Capture log;
  AnalyticsLogMgr::TrackAdRevenue(info);
  AnalyticsLogMgr::TrackAttributionRevenue(info);

  const auto events = Lines(analytics.file());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["time"], 3.25);
  EXPECT_EQ(events[0]["name"], "ad_impression");
  const engine::Json& p = events[0]["params"];
  EXPECT_EQ(Keys(p),
            (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name", "ad_format", "value", "currency"}));
  EXPECT_EQ(p["ad_source"], "NetA");
  EXPECT_EQ(p["ad_unit_name"], "unit-x");
  EXPECT_EQ(p["ad_format"], "REWARDED");
  EXPECT_EQ(p["value"].get<double>(), 1.0 / 3.0) << "revenue keeps its full precision";
  EXPECT_EQ(p["currency"], "USD");

  const auto records = Lines(attribution.file());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Keys(records[0]),
            (std::vector<std::string>{"time", "source", "revenue", "currency", "network", "unit", "placement"}));
  EXPECT_EQ(records[0]["placement"], "menu");
  EXPECT_EQ(records[0]["revenue"].get<double>(), 1.0 / 3.0);

  const auto texts = log.texts();
  // One trace line for each of the two tracking calls.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(AnalyticsLogMgr::kRevenueTrace)), 2);
  // The unit id goes into the records but must stay out of the log.
  for (const std::string& line : texts) EXPECT_EQ(line.find("unit-x"), std::string::npos) << line;
}

TEST_F(AnalyticsTest, MissingServicesWriteNothing) {
  // Drops the context that SetUp installed, leaving the services alive but out of reach.
  context.reset();
  engine::AdInfo info;
  info.unit = "u";
  {
    engine::log::Capture log;
    AnalyticsLogMgr::LogAnalyticsEvent("DropItem", {{"ItemId", "Axe"}});
    AnalyticsLogMgr::TrackAdRevenue(info);
    AnalyticsLogMgr::TrackAttributionRevenue(info);
    EXPECT_TRUE(log.contains("AnalyticsLogMgr.LogAnalyticsEvent: no game is running"));
    EXPECT_TRUE(log.contains("AnalyticsLogMgr.TrackAdRevenue: no game is running"));
  }
  EXPECT_FALSE(std::filesystem::exists(analytics.file()));
  EXPECT_FALSE(std::filesystem::exists(attribution.file()));

  // A context with only the analytics side: attribution stays quiet.
  Serve(&analytics, nullptr);
  AnalyticsLogMgr::TrackAttributionRevenue(info);
  AnalyticsLogMgr::LogAnalyticsEvent("DropItem", {{"ItemId", "Axe"}});
  // Only the event sent after the context came back is there, so the earlier one was dropped and
  // not kept for later.
  EXPECT_EQ(Lines(analytics.file()).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(attribution.file()));
}
