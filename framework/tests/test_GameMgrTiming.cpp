// The root's timing services: real-time and game-time delayed calls, countdowns,
// end-of-frame calls and asynchronous template loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "framework/GameMgr.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;

namespace {

// 1/16 s frames add up exactly in binary, so waits end on the frame their deadline names.
constexpr float kFrame = 0.0625f;

// Puts a GameMgr into a scene that moves only when a test calls frame(), so every wait is counted
// in frames of known length. The scene owns the root, so the pointer is stale once a test destroys
// it.
class GameMgrTimingTest : public ::testing::Test {
 protected:
  void SetUp() override { root = scene.createObject("GameMgr")->addComponent<GameMgr>(); }

  void Run(float seconds, float dt = kFrame) {
    // Adding 0.5 rounds to the nearest whole frame instead of cutting off: 2.9375 / 0.0625 gives
    // 47 frames and 3.0 gives 48.
    const int frames = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < frames; ++i) scene.frame(dt);
  }

  engine::Scene scene;
  GameMgr* root = nullptr;
};

}  // namespace

// The instance is checked after the flush, when the root is really gone, and must be null, not a
// stale pointer.
TEST_F(GameMgrTimingTest, TheRootIsTheInstanceUntilItGoes) {
  EXPECT_EQ(GameMgr::instance(), root);
  scene.destroy(&root->gameObject());
  scene.flushDestroyed();
  EXPECT_EQ(GameMgr::instance(), nullptr);
}

TEST_F(GameMgrTimingTest, DelayActionRunsOnRealTimeWhilePaused) {
  scene.time().setTimeScale(0.0f);
  int fired = 0;
  root->DelayAction(3.0f, [&] { ++fired; });
  // 47 frames stop one short of the 3 s deadline; the 48th reaches it.
  Run(2.9375f);
  EXPECT_EQ(fired, 0);
  Run(kFrame);
  EXPECT_EQ(fired, 1);
  EXPECT_FLOAT_EQ(scene.time().time(), 0.0f);  // no game time passed meanwhile
  // Another full delay passes to show that the call does not repeat.
  Run(3.0f);
  EXPECT_EQ(fired, 1);
}

// All the calls fall due in the same 1 s run. One throws a standard exception, whose text is added
// to the log line, and one throws an int, which has no text to add. Neither may stop the calls
// queued behind it.
TEST_F(GameMgrTimingTest, AThrowingDelayActionIsLoggedAndTheOthersStillRun) {
  engine::log::Capture capture;
  std::vector<int> ran;
  root->DelayAction(1.0f, [&] { ran.push_back(1); });
  root->DelayAction(1.0f, [&] {
    ran.push_back(2);
    throw std::runtime_error("boom");
  });
  root->DelayAction(1.0f, [&] {
    ran.push_back(3);
    throw 7;
  });
  root->DelayAction(1.0f, [&] { ran.push_back(4); });
  root->DelayAction(1.0f, {});  // no callback: nothing to run
  Run(1.0f);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(capture.contains("GameMgr.DelayAction: the callback failed: boom"));
  EXPECT_TRUE(capture.contains("GameMgr.DelayAction: the callback failed"));
}

TEST_F(GameMgrTimingTest, DelayActionsPendingWhenTheRootGoesAreDropped) {
  bool fired = false;
  root->DelayAction(1.0f, [&] { fired = true; });
  Run(0.5f);
  // Half the delay is over when the root goes. The frames after it reach 1.5 s in total, well past
  // the deadline, so a surviving call would have fired.
  scene.destroy(&root->gameObject());
  Run(1.0f);
  EXPECT_FALSE(fired);
}

TEST_F(GameMgrTimingTest, AGameTimeDelayStandsStillWhilePausedAndRunsAfterResume) {
  scene.time().setTimeScale(0.0f);
  int fired = 0;
  engine::RoutineHandle h = root->DelayActionUseCoroutine(1.0f, [&] { ++fired; });
  // Five real seconds at scale 0 add no game time, so the whole second is still to run after the
  // resume: 15 frames are too few and the 16th fires.
  Run(5.0f);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(h.running());
  scene.time().setTimeScale(1.0f);
  Run(0.9375f);
  EXPECT_EQ(fired, 0);
  Run(kFrame);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(h.running());
}

TEST_F(GameMgrTimingTest, AGameTimeDelayCanBeStopped) {
  int fired = 0;
  engine::RoutineHandle h = root->DelayActionUseCoroutine(1.0f, [&] { ++fired; });
  Run(0.5f);
  root->GameStopCoroutine(h);
  EXPECT_FALSE(h.running());
  // Callers need not track whether a handle has ended or was ever filled.
  root->GameStopCoroutine(h);  // stopping again does nothing
  root->GameStopCoroutine({});
  Run(2.0f);
  EXPECT_EQ(fired, 0);
}

TEST_F(GameMgrTimingTest, StoppingAllEndsEveryRoutineOfTheRoot) {
  int fired = 0;
  engine::RoutineHandle a = root->DelayActionUseCoroutine(1.0f, [&] { ++fired; });
  engine::RoutineHandle b = root->StartCountDownt(
      5.0f, 1.0f, [&](float) { ++fired; }, [&] { ++fired; });
  // Only one handle is passed, yet the countdown behind the other ends too. The run afterwards
  // goes beyond the 5 s countdown to show that neither callback comes.
  root->GameStopAllCoroutine(a);
  EXPECT_FALSE(a.running());
  EXPECT_FALSE(b.running());
  Run(6.0f);
  EXPECT_EQ(fired, 0);
}

namespace {

// One row of the countdown table. The two lists run in parallel, one entry per step, and doneAt is
// the interval rounded up to whole steps: 10 s in steps of 3 s ends at 12 s.
struct CountdownCase {
  float interval, step;
  std::vector<float> remains;  // what each step reports
  std::vector<float> at;       // game time of each step
  float doneAt;                // game time of the done call
};

class GameMgrCountdownTest : public GameMgrTimingTest, public ::testing::WithParamInterface<CountdownCase> {};

}  // namespace

// For 10 s by 3 s the reports are 10 - 3 = 7, then 4, 1 and -2. The remainder is not clamped at 0,
// and the first one at or below 0 ends the countdown.
TEST_P(GameMgrCountdownTest, StepsReportTheRemainderAndDoneFollowsTheLastInTheSameFrame) {
  const CountdownCase& c = GetParam();
  struct Call {
    float value, time;
    uint64_t frame;
  };
  std::vector<Call> steps;
  std::vector<Call> done;
  root->StartCountDownt(
      c.interval, c.step,
      [&](float remain) {
        steps.push_back({remain, scene.time().time(), scene.time().frameCount()});
      },
      [&] {
        done.push_back({0.0f, scene.time().time(), scene.time().frameCount()});
      });
  // The extra 2 s give a repeated done call the chance to show up in the count.
  Run(c.doneAt + 2.0f);

  // Stops the test here when the counts differ, since the loop below indexes both lists together.
  ASSERT_EQ(steps.size(), c.remains.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_FLOAT_EQ(steps[i].value, c.remains[i]) << "step " << i;
    EXPECT_FLOAT_EQ(steps[i].time, c.at[i]) << "step " << i;
  }
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FLOAT_EQ(done[0].time, c.doneAt);
  // Comparing frame numbers shows that done comes in the frame of the last step and not one later.
  EXPECT_EQ(done[0].frame, steps.back().frame);
}

// The rows cover a step that does not divide the interval, one that divides it exactly and ends on
// 0, and one longer than the interval, which still waits its full 2 s.
INSTANTIATE_TEST_SUITE_P(
    Table, GameMgrCountdownTest,
    ::testing::Values(CountdownCase{10.0f, 3.0f, {7.0f, 4.0f, 1.0f, -2.0f}, {3.0f, 6.0f, 9.0f, 12.0f}, 12.0f},
                      CountdownCase{6.0f, 3.0f, {3.0f, 0.0f}, {3.0f, 6.0f}, 6.0f},
                      CountdownCase{0.5f, 2.0f, {-1.5f}, {2.0f}, 2.0f}),
    // Named by interval and step, e.g. "Every3sFor10s" ('.' written as '_').
    [](const ::testing::TestParamInfo<CountdownCase>& c) {
      // Test names may not contain dots. std::to_string(0.5f) gives "0.500000", which becomes
      // "0.5" and then "0_5"; "10.000000" is cut to "10." and then "10", the dot keeping the zero
      // of the ten from being erased.
      auto seconds = [](float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        std::replace(s.begin(), s.end(), '.', '_');
        return s;
      };
      return "Every" + seconds(c.param.step) + "sFor" + seconds(c.param.interval) + "s";
    });

// No frame is run here: done must already have been called when StartCountDownt returns, and no
// step is reported.
TEST_F(GameMgrTimingTest, ACountdownWithNothingLeftIsDoneAtOnce) {
  for (float interval : {0.0f, -1.0f}) {
    int steps = 0, done = 0;
    engine::RoutineHandle h = root->StartCountDownt(
        interval, 3.0f, [&](float) { ++steps; }, [&] { ++done; });
    EXPECT_EQ(done, 1) << interval;  // in its first run, inside the call
    EXPECT_EQ(steps, 0) << interval;
    EXPECT_FALSE(h.running());
  }
  // Without callbacks it just ends.
  EXPECT_FALSE(root->StartCountDownt(0.0f, 1.0f, {}, {}).running());
}

// With a step of 0 the remainder would stay at 5 for good, so the countdown is ended through its
// done call inside the call itself.
TEST_F(GameMgrTimingTest, ACountdownWhoseStepCannotEndItStopsAtOnceWithAWarning) {
  engine::log::Capture capture;
  int steps = 0, done = 0;
  root->StartCountDownt(
      5.0f, 0.0f, [&](float) { ++steps; }, [&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_EQ(steps, 0);
  EXPECT_TRUE(capture.contains("GameMgr.StartCountDownt: a step of 0 s never ends the countdown; it ends now"));
}

TEST_F(GameMgrTimingTest, ACountdownStandsStillWhilePaused) {
  std::vector<float> steps;
  root->StartCountDownt(2.0f, 1.0f, [&](float r) { steps.push_back(r); }, {});
  Run(0.5f);
  scene.time().setTimeScale(0.0f);
  Run(5.0f);
  EXPECT_TRUE(steps.empty());
  scene.time().setTimeScale(1.0f);
  // The half second before the pause still counts, so another half completes the first step, which
  // reports 2 - 1 = 1.
  Run(0.5f);
  EXPECT_EQ(steps, (std::vector<float>{1.0f}));
}

TEST_F(GameMgrTimingTest, EndOfFrameCallsWaitForTheFrameToEnd) {
  struct Probe : engine::Component {
    std::vector<std::string>* log = nullptr;
    void onUpdate() override { log->push_back("update"); }
  };
  std::vector<std::string> log;
  scene.createObject("probe")->addComponent<Probe>()->log = &log;
  root->WaitEndOfFrame([&] { log.push_back("end"); });
  root->DelayActionFixedUpdate([&] { log.push_back("fixed"); });
  EXPECT_TRUE(log.empty());
  scene.frame(kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"update", "end", "fixed"}));
  scene.frame(kFrame);
  // The second frame adds only one more "update", so both end-of-frame calls ran just once: 3 + 1
  // = 4 entries.
  EXPECT_EQ(log.size(), 4u);
}

// The callback never comes from inside the call, and a missing template calls back as well, with a
// finished request and no result. Callers must therefore test the result and not only done().
TEST_F(GameMgrTimingTest, LoadObjectAsyncCallsBackOnceTheTemplateHasArrived) {
  engine::testing::TempAssets assets;
  assets.write("Things/box.json", R"({"name": "box"})");
  assets.use();

  std::vector<TemplateRequest> got;
  root->LoadObjectAsync("Things/box", [&](const TemplateRequest& r) { got.push_back(r); });
  root->LoadObjectAsync("Things/none", [&](const TemplateRequest& r) { got.push_back(r); });
  root->LoadObjectAsync("Things/box", {});  // no callback: loads all the same
  EXPECT_TRUE(got.empty());
  scene.frame(kFrame);
  scene.frame(kFrame);
  ASSERT_EQ(got.size(), 2u);
  ASSERT_TRUE(got[0]->done());
  ASSERT_TRUE(got[0]->result());
  EXPECT_EQ(got[0]->result()->name(), "box");
  EXPECT_TRUE(scene.isInStorage(*got[0]->result()));
  EXPECT_TRUE(got[1]->done());
  EXPECT_FALSE(got[1]->result());

  // The resource root and caches are static and would otherwise still refer to this test's
  // temporary folder.
  engine::Resources::setRoot({});
  engine::Resources::clearCaches();
}
