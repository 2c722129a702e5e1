// Clocks, fixed steps, routines and multicast events.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/event.hpp"
#include "engine/core/log.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"

using namespace engine;

namespace {

// Counts fixed steps and keeps the delta seen inside the latest one. During a step, delta() must
// report the fixed length rather than the length of the frame.
struct StepCounter : Component {
  int steps = 0;
  float seenDelta = 0;
  void onFixedUpdate() override {
    ++steps;
    seenDelta = scene().time().delta();
  }
};

// Routines and event subscriptions hang on a component; this one adds no behaviour of its own, so
// what a test sees comes from the scene.
struct Owner : Component {};

void runFrames(Scene& s, int n, float dt = 1.0f / 90.0f) {
  for (int i = 0; i < n; ++i) s.frame(dt);
}

}  // namespace

// The scale slows game time, and fixed steps follow game time. Scale 1 gives 1 s / 0.02 = 50
// steps, scale 0.2 gives 0.2 s / 0.004 = 50 again, and scale 0 gives none. One step either way is
// allowed because the sum of 90 rounded frame lengths may fall just short of a step boundary or
// just past it.
TEST(Time, FixedStepsFollowTheTimeScale) {
  struct Case {
    float scale, fixed;
    int minSteps, maxSteps;
  };
  for (Case c : {Case{1.0f, 0.02f, 49, 51}, Case{0.2f, 0.004f, 49, 51}, Case{0.0f, 0.02f, 0, 0}}) {
    Scene s;
    auto* counter = s.createObject("o")->addComponent<StepCounter>();
    s.time().setTimeScale(c.scale);
    s.time().setFixedDelta(c.fixed);
    runFrames(s, 90);  // one real second
    EXPECT_GE(counter->steps, c.minSteps) << "scale " << c.scale;
    EXPECT_LE(counter->steps, c.maxSteps) << "scale " << c.scale;
    // At scale 0 no step ran and seenDelta still holds its initial 0, so there is nothing to
    // compare.
    if (counter->steps) {
      EXPECT_FLOAT_EQ(counter->seenDelta, c.fixed) << "delta inside a step";
    }
    if (c.scale == 0.0f) {
      EXPECT_FLOAT_EQ(s.time().time(), 0.0f) << "game time is frozen";
    }
    EXPECT_NEAR(s.time().realTime(), 1.0, 1e-3);
  }
}

// Both calls are due at 0.5 s, and the one registered first throws; the second must still run. 44
// frames make 0.489 s, just too early, and 46 make 0.511 s.
TEST(Time, RealTimeCallsFireWhilePausedAndSurviveExceptions) {
  Scene s;
  s.time().setTimeScale(0);
  int fired = 0;
  s.afterRealSeconds(0.5, [] { throw std::runtime_error("boom"); });
  s.afterRealSeconds(0.5, [&] { ++fired; });
  runFrames(s, 44);
  EXPECT_EQ(fired, 0);
  runFrames(s, 2);
  EXPECT_EQ(fired, 1);
}

TEST(Time, LongFramesAreClampedAndBacklogCapped) {
  Scene s;
  auto* counter = s.createObject("o")->addComponent<StepCounter>();
  // The 5 s frame counts as 0.1 s of game time, and 0.1 / 0.02 gives the five steps. Unclamped, it
  // would owe 250 steps at once.
  s.frame(5.0f);
  EXPECT_FLOAT_EQ(s.time().time(), 0.1f);
  EXPECT_EQ(counter->steps, 5);
}

// Floats just above 2^20 lie 0.125 apart, so adding 0.011 rounds back to the same value. Doubles
// there are about 2e-10 apart, which leaves plenty of room for a frame.
TEST(Time, AClockStartedNearTwoToTheTwentySecondsStillFiresShortTimersOnTime) {
  // There a float clock no longer moves by a 1/90 s frame, so a 0.02 s wait never ended.
  constexpr double kStart = 1048576.0;  // 2^20 s
  // A case's start function sets one timer that copies the current frame number into firedAt. Both
  // are passed by reference because the timer fires long after start has returned.
  struct Case {
    const char* name;
    std::function<void(Scene&, Owner&, int& firedAt, const int& frame)> start;
  };
  const Case cases[] = {
      {"routine wait",
       [](Scene&, Owner& o, int& firedAt, const int& frame) {
         // The coroutine lambda captures nothing and takes its references as parameters.
         // Parameters are kept in the coroutine's own state, but captures would live in r, which
         // is gone by the time the routine resumes.
         auto r = [](int& at, const int& f) -> Routine {
           co_await wait::seconds(0.02);
           at = f;
         };
         o.startRoutine(r(firedAt, frame));
       }},
      {"tween delayed call",
       [](Scene& s, Owner&, int& firedAt, const int& frame) {
         s.tweens().delayedCall(0.02f, [&firedAt, &frame] { firedAt = frame; });
       }},
      {"real-time call", [](Scene& s, Owner&, int& firedAt,
                            const int& frame) { s.afterRealSeconds(0.02, [&firedAt, &frame] { firedAt = frame; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.time().startAt(kStart);
    GameObject* obj = s.createObject("o");
    auto* owner = obj->addComponent<Owner>();
    auto* steps = obj->addComponent<StepCounter>();
    int frame = 0, firedAt = -1;
    c.start(s, *owner, firedAt, frame);
    // frame is declared outside the loop so the timers can read it while it runs. Five frames make
    // 0.0556 s, which holds two whole steps of 0.02 s, hence the fixed time of 0.04 below.
    for (frame = 1; frame <= 5; ++frame) s.frame(1.0f / 90.0f);
    EXPECT_EQ(firedAt, 2) << "two frames make 0.022 s, the first one to pass 0.02 s";
    EXPECT_EQ(steps->steps, 2) << "fixed steps of 0.02 s keep coming";
    EXPECT_NEAR(s.time().preciseTime() - kStart, 5.0 / 90.0, 1e-6);
    EXPECT_NEAR(s.time().preciseFixedTime() - kStart, 0.04, 1e-6);
  }
}

// One NaN or infinity accepted as a scale would spread into the game clock for good, since any
// later sum stays non-finite. Such values are therefore refused with a log line, while a negative
// scale is clamped to 0.
TEST(Time, ScalesThatAreNotFiniteAreRefusedAndNegativesPause) {
  Scene s;
  s.time().setTimeScale(0.5f);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    // Made anew for each value, so the count of one line covers this call alone.
    log::Capture cap;
    s.time().setTimeScale(bad);
    EXPECT_FLOAT_EQ(s.time().timeScale(), 0.5f) << "the scale stays as it was";
    const auto lines = cap.texts();
    ASSERT_EQ(lines.size(), 1u) << "one line says so";
    EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
  }
  // 9 frames of 1/90 s at the kept scale of 0.5 make 0.05 s of game time.
  runFrames(s, 9);
  EXPECT_TRUE(std::isfinite(s.time().time()));
  EXPECT_NEAR(s.time().time(), 0.05f, 1e-5f);
  s.time().setTimeScale(-1.0f);
  EXPECT_FLOAT_EQ(s.time().timeScale(), 0.0f) << "a negative scale pauses";
}

TEST(Routines, FirstStepRunsInsideStart) {
  Scene s;
  auto* o = s.createObject("o")->addComponent<Owner>();
  int stage = 0;
  auto r = [](int& st) -> Routine {
    st = 1;
    co_await wait::nextFrame();
    st = 2;
  };
  // startRoutine runs the body up to its first co_await before it returns, so stage is already 1
  // here.
  RoutineHandle h = o->startRoutine(r(stage));
  EXPECT_EQ(stage, 1);
  EXPECT_TRUE(h.running());
  s.frame(0.01f);
  EXPECT_EQ(stage, 2);
  EXPECT_FALSE(h.running());
  o->stopRoutine(h);  // a finished handle: nothing happens
}

TEST(Routines, GameWaitsHoldDuringPauseRealWaitsGoOn) {
  Scene s;
  auto* o = s.createObject("o")->addComponent<Owner>();
  bool gameDone = false, realDone = false;
  auto game = [](bool& d) -> Routine {
    co_await wait::seconds(1.0);
    d = true;
  };
  auto real = [](bool& d) -> Routine {
    co_await wait::realSeconds(1.0);
    d = true;
  };
  o->startRoutine(game(gameDone));
  o->startRoutine(real(realDone));
  s.time().setTimeScale(0);
  // 100 frames are 1.11 s of real time, enough for the real wait, while the game clock stands
  // still. The 95 frames after resuming add 1.06 s of game time, enough for the other.
  runFrames(s, 100);
  EXPECT_TRUE(realDone);
  EXPECT_FALSE(gameDone);
  s.time().setTimeScale(1);
  runFrames(s, 95);
  EXPECT_TRUE(gameDone);
}

TEST(Routines, DeactivatingTheOwnerStopsThem) {
  Scene s;
  GameObject* obj = s.createObject("o");
  auto* o = obj->addComponent<Owner>();
  int ticks = 0;
  auto loop = [](int& t) -> Routine {
    for (;;) {
      ++t;
      co_await wait::nextFrame();
    }
  };
  RoutineHandle h = o->startRoutine(loop(ticks));
  runFrames(s, 3);
  // One tick inside startRoutine plus one for each of the three frames.
  EXPECT_EQ(ticks, 4);
  // Deactivation ends the routine rather than suspending it: switching the object back on does not
  // bring it back, and ticks stays at 4.
  obj->setActive(false);
  EXPECT_FALSE(h.running());
  obj->setActive(true);
  runFrames(s, 3);
  EXPECT_EQ(ticks, 4);
  o->stopRoutine(h);
  RoutineHandle dead = o->startRoutine(loop(ticks));
  s.destroy(obj);
  runFrames(s, 2);
  EXPECT_FALSE(dead.running());
  // Stopping a handle that never held a routine, or one whose owner is destroyed, does nothing.
  RoutineHandle none;
  s.routines().stop(none);
  s.routines().stop(dead);
}

// Frames and steps do not line up: 90 frames hold about 50 steps, so some frames have none. The
// resume count must follow the steps, not the frames.
TEST(Routines, AfterStepWaitResumesOncePerStep) {
  Scene s;
  auto* o = s.createObject("o")->addComponent<Owner>();
  int resumes = 0;
  auto r = [](int& n) -> Routine {
    for (;;) {
      co_await wait::afterStep();
      ++n;
    }
  };
  o->startRoutine(r(resumes));
  runFrames(s, 90);
  EXPECT_EQ(static_cast<uint64_t>(resumes), s.time().stepCount());
}

TEST(Routines, StopFromInsideAndAwaitAnother) {
  Scene s;
  auto* o = s.createObject("o")->addComponent<Owner>();
  int order = 0, childAt = 0, parentAt = 0;
  auto child = [](int& ord, int& at) -> Routine {
    co_await wait::seconds(0.1);
    at = ++ord;
  };
  // The parent starts a child and waits on its handle. Both draw from the shared counter ord as
  // they finish, so childAt 1 and parentAt 2 prove the parent resumed after the child was done.
  auto parent = [](Owner* ow, int& ord, int& cat, int& pat) -> Routine {
    RoutineHandle c = ow->startRoutine([](int& o2, int& a) -> Routine {
      co_await wait::seconds(0.1);
      a = ++o2;
    }(ord, cat));
    co_await wait::routine(c);
    pat = ++ord;
  };
  (void)child;
  o->startRoutine(parent(o, order, childAt, parentAt));
  runFrames(s, 20);
  EXPECT_EQ(childAt, 1);
  EXPECT_EQ(parentAt, 2);

  int after = 0;
  RoutineHandle self;
  auto selfStop = [](Owner* ow, RoutineHandle& me, int& a) -> Routine {
    // This wait has to come first. The body runs up to it inside startRoutine, before the returned
    // handle is assigned to self, so me refers to an empty handle until the next frame.
    co_await wait::nextFrame();
    ow->stopRoutine(me);
    // The routine has stopped itself, so it is never resumed past this wait and a stays 0.
    co_await wait::nextFrame();
    a = 1;
  };
  self = o->startRoutine(selfStop(o, self, after));
  runFrames(s, 4);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(self.running());
}

// A raise works on the subscriber list as it stood when the raise began. "second" is unsubscribed
// midway yet still gets this call, and "late" is added midway but does not. The default handler
// runs ahead of the subscribers.
TEST(Events, SnapshotDispatchDefaultsFirstDeadSkipped) {
  Scene s;
  GameObject* obj = s.createObject("o");
  auto* owner = obj->addComponent<Owner>();
  Event<int> ev;
  std::vector<std::string> calls;
  ev.setDefault([&](int) { calls.push_back("default"); });
  // Declared before the first handler, which captures it by reference; the token is filled in
  // later, but before the event is raised.
  EventToken second;
  ev.subscribe([&](int) {
    calls.push_back("first");
    ev.unsubscribe(second);
    ev.subscribe([&](int) { calls.push_back("late"); });
  });
  second = ev.subscribe([&](int) { calls.push_back("second"); });
  ev.subscribe(owner, [&](int) { calls.push_back("owned"); });
  ev(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"default", "first", "second", "owned"}));
  calls.clear();
  s.destroy(obj);
  // clear() drops the subscribers but leaves the default handler, which still answers the next
  // raise.
  ev.clear();
  ev.subscribe(owner, [&](int) { calls.push_back("owned"); });
  // A subscription made with an owner that is already destroyed does not count, and neither does
  // the default handler.
  EXPECT_FALSE(ev.hasSubscribers());
  ev(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"default"}));
  Event<> empty;
  empty.raise();
}
