#include <gtest/gtest.h>

#include <algorithm>

#include "engine/app/app.hpp"
#include "engine/platform/platform.hpp"

using namespace engine;

TEST(CommandLine, ParsesFlagsAndRejectsBadValues) {
  auto ok = parseCommandLine(std::vector<std::string>{"--headless", "--frames", "600", "--data-dir", "/tmp/x", "--seed",
                                                      "7", "--screenshot", "a.png"});
  EXPECT_TRUE(ok.error.empty()) << ok.error;
  EXPECT_TRUE(ok.config.headless);
  EXPECT_EQ(ok.config.frames, 600);
  EXPECT_EQ(ok.config.dataDir, "/tmp/x");
  EXPECT_EQ(ok.config.seed.value_or(0), 7u);
  EXPECT_EQ(ok.config.screenshot, "a.png");
  for (auto bad : std::vector<std::vector<std::string>>{{"--frames"},
                                                        {"--frames", "abc"},
                                                        {"--frames", "-3"},
                                                        {"--bogus"},
                                                        {"--frame-time", "0"},
                                                        {"--data-dir", ""},
                                                        {"--assets", ""},
                                                        {"--screenshot", ""}}) {
    EXPECT_FALSE(parseCommandLine(bad).error.empty()) << bad[0];
  }
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"--data-dir", ""}).error,
            "--data-dir takes a path, not an empty text");
}

TEST(CommandLine, ScriptTakesAFileTheEngineOnlyHandsOn) {
  auto ok = parseCommandLine(std::vector<std::string>{"--script", "tests/eye/map1.json", "--frames", "40"});
  EXPECT_TRUE(ok.error.empty()) << ok.error;
  EXPECT_EQ(ok.config.script, "tests/eye/map1.json");
  EXPECT_EQ(ok.config.frames, 40);
  EXPECT_TRUE(parseCommandLine(std::vector<std::string>{}).config.script.empty());
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"--script"}).error, "--script needs a value");
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{"--script", ""}).error,
            "--script takes a path, not an empty text");
  EXPECT_NE(std::string(commandLineHelp()).find("--script FILE"), std::string::npos);
}

// Calls restartFrameBudget in the frame numbered `at` (1 is the first), from a system's phase
// as game code would.
class RestartAt : public System {
 public:
  RestartAt(App& app, int64_t at) : app_(app), at_(at) {}
  void uiEvents() override {
    if (++seen_ == at_) app_.restartFrameBudget();
  }

 private:
  App& app_;
  int64_t at_;
  int64_t seen_ = 0;
};

TEST(App, ARestartedBudgetRunsExactlyItsFramesAfterTheRestart) {
  struct Case {
    bool hold;               // held from the start until the restart
    int64_t restartInFrame;  // 0: never
    int64_t framesBefore;    // run by hand, then a restart between frames
    int64_t budget;
    int64_t expectTotal;
  } cases[] = {
      {false, 0, 0, 12, 12},   // no restart: the budget counts from the start
      {false, 5, 0, 12, 17},   // restarted in frame 5: frames 6 to 17
      {false, 1, 0, 1, 2},     // restarted in the first frame: one more
      {false, 0, 7, 12, 19},   // restarted after 7 frames run by hand
      {false, 30, 0, 12, 12},  // the budget ends before the restart would come
      {true, 30, 0, 12, 42},   // held, it waits for the restart
      {true, 0, 7, 12, 19},    // a restart between frames ends the hold too
  };
  for (const Case& c : cases) {
    AppConfig cfg;
    cfg.headless = true;
    cfg.frames = c.budget;
    App app(cfg);
    if (c.hold) app.holdFrameBudget();
    if (c.restartInFrame) app.scene().addSystem<RestartAt>(app, c.restartInFrame);
    for (int64_t i = 0; i < c.framesBefore; ++i) app.frame(cfg.frameTime);
    if (c.framesBefore) app.restartFrameBudget();
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.framesRun(), c.expectTotal)
        << (c.hold ? "held, " : "") << "restart in frame " << c.restartInFrame << ", " << c.framesBefore << " before";
    EXPECT_EQ(app.framesInBudget(), std::min(c.budget, c.expectTotal));
  }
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
