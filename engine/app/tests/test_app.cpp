#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "engine/platform/platform.hpp"

using namespace engine;

TEST(CommandLine, ParsesFlagsAndRejectsBadValues) {
  auto ok = parseCommandLine(std::vector<std::string>{"--headless", "--frames", "600", "--data-dir", "/tmp/x",
                                                      "--seed", "7", "--screenshot", "a.png"});
  EXPECT_TRUE(ok.error.empty()) << ok.error;
  EXPECT_TRUE(ok.config.headless);
  EXPECT_EQ(ok.config.frames, 600);
  EXPECT_EQ(ok.config.dataDir, "/tmp/x");
  EXPECT_EQ(ok.config.seed.value_or(0), 7u);
  EXPECT_EQ(ok.config.screenshot, "a.png");
  for (auto bad : std::vector<std::vector<std::string>>{
           {"--frames"}, {"--frames", "abc"}, {"--frames", "-3"}, {"--bogus"}, {"--frame-time", "0"},
           {"--data-dir", ""}, {"--assets", ""}, {"--screenshot", ""}}) {
    EXPECT_FALSE(parseCommandLine(bad).error.empty()) << bad[0];
  }
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"--data-dir", ""}).error, "--data-dir takes a path, not an empty text");
}

TEST(App, HeadlessRunStopsAfterFrameBudgetOnVirtualClock) {
  AppConfig c;
  c.headless = true;
  c.frames = 180;
  App app(c);
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(app.framesRun(), 180);
  EXPECT_NEAR(app.scene().time().realTime(), 2.0, 1e-3);
  EXPECT_GE(app.scene().time().stepCount(), 99u);
}

TEST(App, OfflineReportsNoNetworkWhateverTheInterfacesSay) {
  AppConfig c = parseCommandLine(std::vector<std::string>{"--headless", "--offline"}).config;
  App app(c);
  Reachability& reach = app.platform().reachability();
  EXPECT_TRUE(reach.offline());
  reach.setOverride(Reach::LocalNetwork);  // as if an interface were up
  EXPECT_EQ(reach.state(), Reach::None);
  EXPECT_FALSE(reach.online());
}
