// Tweens: clocks, delays, loops, eases, kills, moves, paths and sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ease.hpp"
#include "engine/core/log.hpp"
#include "engine/core/path.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"

using namespace engine;

namespace {

// A component with no behaviour, used as the target or owner whose destruction should end a tween.
struct Holder : Component {};

// Drives one clock of the tweens directly, without scene.frame. Time scale, fixed steps and the
// frame clamp play no part, so a test can count ticks exactly.
void run(Tweens& tw, int n, float dt, TweenClock c = TweenClock::Game) {
  for (int i = 0; i < n; ++i) tw.update(c, dt);
}

float dist(const Vec3& a, const Vec3& b) { return glm::length(a - b); }

// Counts every callback of one tween.
struct Calls {
  int start = 0, update = 0, step = 0, complete = 0;
  // The callbacks keep a pointer to this object, so a Calls must stay in place and outlive the
  // tween it is hooked to.
  void hook(TweenHandle& h) {
    h.onStart([this] { ++start; }).onUpdate([this] { ++update; }).onStepComplete([this] { ++step; }).onComplete([this] {
      ++complete;
    });
  }
  int total() const { return start + update + step + complete; }
};

}  // namespace

// ---- eases ----

TEST(Ease, CurvesHitTheirKnownValues) {
  // The sine of 45 degrees, about 0.7071: the sine eases at t = 0.5 come down to this number,
  // OutSine directly and InSine as 1 - 0.7071.
  const float s45 = std::sqrt(0.5f);
  struct Case {
    Ease e;
    float t, v;
  };
  // An InOut curve is the In curve at half size followed by its mirror image. InOutQuad at 0.25 is
  // 0.5 * 0.5^2 = 0.125, and at 0.75 it is 1 - 0.125 = 0.875.
  for (Case c :
       {Case{Ease::Linear, 0.3f, 0.3f}, Case{Ease::InSine, 0.5f, 1.0f - s45}, Case{Ease::OutSine, 0.5f, s45},
        Case{Ease::InOutSine, 0.25f, 0.5f * (1.0f - s45)}, Case{Ease::InOutSine, 0.5f, 0.5f},
        Case{Ease::InQuad, 0.5f, 0.25f}, Case{Ease::OutQuad, 0.5f, 0.75f}, Case{Ease::InOutQuad, 0.25f, 0.125f},
        Case{Ease::InOutQuad, 0.75f, 0.875f}, Case{Ease::InCubic, 0.5f, 0.125f}, Case{Ease::OutCubic, 0.5f, 0.875f}}) {
    EXPECT_NEAR(easeValue(c.e, c.t), c.v, 1e-5f) << enumName(c.e) << " at " << c.t;
  }
  for (Ease e : enumValues<Ease>()) {
    // The ends are compared exactly, not within a tolerance: a tween can land on its target value
    // only if the ease gives exactly 1 there. NaN is treated as the start.
    EXPECT_EQ(easeValue(e, 0.0f), 0.0f) << enumName(e);
    EXPECT_EQ(easeValue(e, 1.0f), 1.0f) << enumName(e);
    EXPECT_EQ(easeValue(e, -2.0f), 0.0f) << enumName(e) << " clamps below";
    EXPECT_EQ(easeValue(e, 3.0f), 1.0f) << enumName(e) << " clamps above";
    EXPECT_EQ(easeValue(e, std::nanf("")), 0.0f) << enumName(e);
  }
}

// Clamping applies to the time, not to the result: the Back eases must leave the 0 to 1 range on
// the way. OutBack peaks near 1.1 before it settles, and InBack first dips below 0.
TEST(Ease, OutBackOvershootsThenSettles) {
  float peak = 0.0f;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, easeValue(Ease::OutBack, i / 100.0f));
  EXPECT_GT(peak, 1.05f);
  EXPECT_LT(peak, 1.15f);
  EXPECT_LT(easeValue(Ease::InBack, 0.3f), 0.0f);
}

// ---- Catmull-Rom paths (pure) ----

TEST(CatmullRom, PassesThroughItsPointsWithTheClassicCurveBetween) {
  const std::vector<Vec3> pts{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  CatmullRomPath p(pts, false);
  ASSERT_EQ(p.segmentCount(), 3);
  // The path parameter counts segments, so a whole number i lands on point i and 1.5 is the middle
  // of the second segment.
  for (int i = 0; i < 4; ++i) EXPECT_LT(dist(p.point(static_cast<float>(i)), pts[i]), 1e-6f) << i;
  // Middle of the middle segment: 0.5 * (2p1 + (p2-p0)/2 + (2p0-5p1+4p2-p3)/4 + (3p1-p0-3p2+p3)/8).
  EXPECT_LT(dist(p.point(1.5f), Vec3(1.125f, 0.5f, 0.0f)), 1e-6f);
  // Tangent at an inner point is half the chord of its neighbours.
  EXPECT_LT(dist(p.tangent(1.0f), 0.5f * (pts[2] - pts[0])), 1e-6f);
  // Open ends continue straight: a two-point path is the segment itself.
  CatmullRomPath line({{0, 0, 0}, {4, 0, 0}}, false);
  EXPECT_NEAR(line.length(), 4.0f, 1e-5f);
  // With the ends continued straight, the control points in x are -4, 0, 4, 8. They are evenly
  // spaced, so the parameter moves at constant speed and 0.25 gives 1.
  EXPECT_LT(dist(line.point(0.25f), Vec3(1, 0, 0)), 1e-5f);
}

TEST(CatmullRom, ArcLengthTableFindsEveryPoint) {
  const std::vector<Vec3> pts{{0, 0, 0}, {3, 1, 0}, {4, 5, 2}, {-1, 2, 0}, {0, 0, 1}};
  for (bool closed : {false, true}) {
    CatmullRomPath p(pts, closed, 10);
    // Closing the path adds a segment from the last point back to the first, so five points give
    // five segments instead of four.
    EXPECT_EQ(p.segmentCount(), closed ? 5 : 4);
    for (size_t i = 0; i < pts.size(); ++i) {
      // Goes from point to distance and back to position; the two lookups must agree with each
      // other as well as with the curve.
      const float s = p.distanceAtPoint(i);
      EXPECT_LT(dist(p.pointAtDistance(s), pts[i]), 1e-4f) << "point " << i << " closed " << closed;
    }
    if (closed) {
      EXPECT_LT(dist(p.pointAtDistance(p.length()), pts[0]), 1e-5f) << "a closed path ends at its start";
      EXPECT_LT(dist(p.tangent(0.0f), p.tangent(static_cast<float>(p.segmentCount()))), 1e-5f)
          << "and leaves it the way it came in";
    }
    // Distance is monotonic and the length is at least the chord sum.
    float chords = 0.0f;
    // A curve through the points cannot be shorter than the straight lines between them. The
    // closing chord of a closed path is left out of the sum, which keeps it a valid lower bound in
    // both cases.
    for (size_t i = 1; i < pts.size(); ++i) chords += dist(pts[i], pts[i - 1]);
    EXPECT_GE(p.length(), chords * 0.999f);
    // Starts below any valid parameter, so the first comparison holds at parameter 0.
    float prev = -1.0f;
    for (int i = 0; i <= 200; ++i) {
      const float u = p.paramAtDistance(p.length() * i / 200.0f);
      EXPECT_GE(u, prev);
      prev = u;
    }
  }
}

// Repeated neighbours make segments of zero length, and on a closed path the last point may also
// repeat the first. Six points shrink to (0,0,0), (2,0,0) and (2,2,0), joined by three segments.
TEST(CatmullRom, DropsDuplicatePointsThatWouldLoop) {
  CatmullRomPath p({{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 0, 0}}, true);
  EXPECT_EQ(p.points().size(), 3u);
  EXPECT_EQ(p.segmentCount(), 3);
  CatmullRomPath single({{1, 2, 3}, {1, 2, 3}}, false);
  // One point is left, so there is no segment and no length. Any distance then gives that point
  // instead of dividing by a zero length.
  EXPECT_EQ(single.segmentCount(), 0);
  EXPECT_EQ(single.length(), 0.0f);
  EXPECT_LT(dist(single.pointAtDistance(5.0f), Vec3(1, 2, 3)), 1e-6f);
}

// orientAlong returns the rotation that carries the chosen forward axis onto the direction, with
// the up axis settling the roll. With no usable direction it returns the fallback.
TEST(CatmullRom, OrientationTurnsTheGivenForwardAlongTheDirection) {
  const Quat none = identityQuat();
  // Right axis forward with world up: the missile convention.
  struct Case {
    Vec3 dir, forward;
  };
  for (Case c : {Case{{0, 0, 1}, {1, 0, 0}}, Case{{1, 0, 1}, {1, 0, 0}}, Case{{0, 1, 1}, {0, 0, 1}},
                 Case{{-1, 0, 0}, {0, 0, 1}}}) {
    const Quat q = orientAlong(c.dir, c.forward, Vec3(0, 1, 0), false, none);
    EXPECT_LT(dist(q * c.forward, glm::normalize(c.dir)), 1e-5f);
    // Up can stay exactly up only while the direction is level; the case (0, 1, 1) climbs and has
    // to tilt it.
    if (std::fabs(c.dir.y) < 1e-6f) {
      EXPECT_LT(dist(q * Vec3(0, 1, 0), Vec3(0, 1, 0)), 1e-5f) << "up stays up on a level path";
    }
  }
  // Top-down: only a turn about z, whatever the direction's z.
  const Quat q = orientAlong(Vec3(0, 1, 5), Vec3(1, 0, 0), Vec3(0, 0, 1), true, none);
  // In top-down mode the z of the direction is dropped, so (0, 1, 5) counts as +y. The result is a
  // 90 degree turn about z that takes x onto y.
  EXPECT_LT(dist(q * Vec3(0, 0, 1), Vec3(0, 0, 1)), 1e-6f);
  EXPECT_LT(dist(q * Vec3(1, 0, 0), Vec3(0, 1, 0)), 1e-6f);
  // No direction keeps the fallback.
  const Quat fb = angleAxis(30.0f, Vec3(0, 0, 1));
  EXPECT_TRUE(approxEqual(orientAlong(Vec3(0.0f), Vec3(1, 0, 0), Vec3(0, 1, 0), false, fb), fb));
  // A direction purely along z is not zero, but flattening it leaves nothing, so the fallback
  // applies here too.
  EXPECT_TRUE(approxEqual(orientAlong(Vec3(0, 0, 3), Vec3(1, 0, 0), Vec3(0, 1, 0), true, fb), fb));
}

// ---- timing ----

TEST(Tween, RepeatingCallFiresOncePerElapsedPeriodAtAnyFrameRate) {
  // 0.02 s of game time per call: at 45 fps some frames span two periods.
  for (float fps : {45.0f, 90.0f, 60.0f, 30.0f}) {
    Scene s;
    int calls = 0;
    s.tweens().repeating(0.02f, [&] { ++calls; });
    const float dt = 1.0f / fps;
    int prev = 0;
    for (int f = 1; f <= 300; ++f) {
      s.frame(dt);
      // The small addend covers rounding at exact multiples: at 60 fps frame 6 is 0.1 s, five
      // periods, but may compute to just under 5 and floor to 4.
      const int expected = static_cast<int>(std::floor(f * dt / 0.02f + 1e-4f));
      ASSERT_EQ(calls, expected) << fps << " fps, frame " << f;
      // The longest frame, 1/30 s, spans 1.67 periods, so two calls are the most one frame can
      // owe.
      EXPECT_LE(calls - prev, 2);
      prev = calls;
    }
  }
}

TEST(Tween, LongTickFiresAtMostFiveStepsAndKeepsThePhase) {
  Scene s;
  int calls = 0;
  s.tweens().repeating(0.02f, [&] { ++calls; });
  // Six periods have passed but five calls are the limit, so the sixth is dropped, not saved for
  // later. The half period left over is kept.
  s.tweens().update(TweenClock::Game, 0.13f);  // 6.5 periods
  EXPECT_EQ(calls, 5);
  s.tweens().update(TweenClock::Game, 0.005f);  // the phase is 0.01 into a period
  EXPECT_EQ(calls, 5);
  // The phase runs 0.01, then 0.015, and now 0.0201, just past the next period. A dropped phase
  // would have needed a full 0.02 s from the long tick.
  s.tweens().update(TweenClock::Game, 0.0051f);
  EXPECT_EQ(calls, 6);
}

TEST(Tween, CountedRepeatsFireEveryStepThenComplete) {
  Scene s;
  Tweens& tw = s.tweens();
  int calls = 0;
  Calls c;
  TweenHandle h = tw.repeating(
      0.1f, [&] { ++calls; }, 3);
  c.hook(h);
  // 29 ticks make 0.29 s, so two periods are over and the third is due at 0.30 s.
  run(tw, 29, 0.01f);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(h.isRunning());
  // The third call is also the last. It counts as a step like the others, and completion follows
  // once in the same tick.
  run(tw, 2, 0.01f);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(c.step, 3);
  EXPECT_EQ(c.complete, 1);
  EXPECT_EQ(c.start, 1);
  EXPECT_FALSE(h.isRunning());
  run(tw, 50, 0.01f);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(c.complete, 1);
  // A finished tween leaves the list, so its later passes cost nothing and fire nothing.
  EXPECT_EQ(tw.count(), 0u);
}

TEST(Tween, NothingUpdatesDuringTheDelayAndStartFiresWhenItEnds) {
  Scene s;
  Tweens& tw = s.tweens();
  std::vector<std::string> log;
  std::vector<float> values;
  // Runs downwards from 1 to -1, so a value near 1 after the delay shows that the tween had only
  // just begun.
  tw.value(1.0f, -1.0f, 0.15f, [&](float v) { values.push_back(v); })
      .delay(0.4f)
      .onStart([&] { log.push_back("start"); })
      .onUpdate([&] { log.push_back("update"); })
      .onComplete([&] { log.push_back("complete"); });
  run(tw, 39, 0.01f);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(values.empty());
  run(tw, 1, 0.01f);  // the delay ends exactly here
  // The pass that ends the delay also starts the tween and reports a first value. No time is left
  // over from the delay, so that value is still the start value.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "start");
  EXPECT_EQ(log[1], "update");
  EXPECT_NEAR(values.back(), 1.0f, 1e-4f);
  run(tw, 15, 0.01f);
  EXPECT_EQ(log.back(), "complete");
  EXPECT_EQ(values.back(), -1.0f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "start"), 1);
}

// A delay of zero means the next pass, never the present one. If a call made inside a pass could
// run in that same pass, one that schedules itself again would never let the pass end.
TEST(Tween, ZeroDelayWaitsForTheNextPass) {
  Scene s;
  Tweens& tw = s.tweens();
  int outer = 0, inner = 0;
  tw.delayedCall(0.0f, [&] {
    ++outer;
    // Made inside a pass: it must not run in the same pass.
    tw.delayedCall(0.0f, [&] { ++inner; });
  });
  EXPECT_EQ(outer, 0) << "nothing runs at creation";
  tw.update(TweenClock::Game, 0.01f);
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, 0);
  tw.update(TweenClock::Game, 0.01f);
  EXPECT_EQ(inner, 1);
}

TEST(Tween, ClocksAdvanceOnlyOnTheirOwnPasses) {
  Scene s;
  s.time().setTimeScale(0.0f);
  int game = 0, real = 0, step = 0;
  s.tweens().delayedCall(0.5f, [&] { ++game; });
  s.tweens().delayedCall(0.5f, [&] { ++real; }).clock(TweenClock::Real);
  s.tweens().delayedCall(0.5f, [&] { ++step; }).clock(TweenClock::Step);
  // 60 frames are 0.67 s of real time, past the 0.5 s due time, while game time and fixed steps
  // stand still.
  for (int i = 0; i < 60; ++i) s.frame(1.0f / 90.0f);
  EXPECT_EQ(real, 1) << "real time runs through pause";
  EXPECT_EQ(game, 0);
  EXPECT_EQ(step, 0);
  s.time().setTimeScale(1.0f);
  // 46 frames add 0.511 s of game time, which holds 25 steps of 0.02 s. That is exactly the 0.5 s
  // the step clock needs, so a few frames fewer would leave it unfired.
  for (int i = 0; i < 46; ++i) s.frame(1.0f / 90.0f);
  EXPECT_EQ(game, 1);
  EXPECT_EQ(step, 1);
}

TEST(Tween, StepClockTweenMovesOnlyOnSteps) {
  Scene s;
  Transform& t = s.createObject("slider")->transform();
  Calls c;
  TweenHandle h = s.tweens().moveLocalAxis(t, 1, 2.0f, 0.4f).clock(TweenClock::Step);
  c.hook(h);
  uint64_t steps = s.time().stepCount();
  float y = t.localPosition().y;
  int moves = 0;
  // The frame limit ends the loop if the tween never completes; 0.4 s needs only about 36 frames.
  while (c.complete == 0 && s.time().frameCount() < 200) {
    s.frame(1.0f / 90.0f);
    const bool stepped = s.time().stepCount() != steps;
    const float ny = t.localPosition().y;
    // Checks both directions: the position changes on a frame with a fixed step and stays put on a
    // frame without one.
    EXPECT_EQ(stepped, ny != y) << "frame " << s.time().frameCount();
    if (ny != y) ++moves;
    steps = s.time().stepCount();
    y = ny;
  }
  EXPECT_EQ(moves, 20) << "0.4 s in steps of 0.02";
  EXPECT_EQ(t.localPosition().y, 2.0f);
  // moveLocalAxis drives axis 1, which is y, and leaves the other coordinates as they were.
  EXPECT_EQ(t.localPosition().x, 0.0f);
}

// A pass of zero seconds must not even start a tween whose delay is zero, so a clock that stands
// still holds back such calls too.
TEST(Tween, ZeroDeltaPassesChangeNothing) {
  Scene s;
  Tweens& tw = s.tweens();
  Calls c;
  TweenHandle h = tw.delayedCall(0.0f, [] {});
  c.hook(h);
  run(tw, 5, 0.0f);
  EXPECT_EQ(c.total(), 0);
  tw.update(TweenClock::Game, 0.01f);
  EXPECT_EQ(c.complete, 1);
}

// ---- values and loops ----

TEST(Tween, IntegerTweenReportsFromFirstAndToLastEveryTick) {
  Scene s;
  Tweens& tw = s.tweens();
  std::vector<int> seen;
  int completeAt = -1;
  tw.integer(0, 4, 3.0f, [&](int v) { seen.push_back(v); }).onComplete([&] {
    completeAt = static_cast<int>(seen.size());
  });
  // 300 ticks are run but 3 s at 90 per second is 270, so the last 30 passes must report nothing.
  run(tw, 300, 1.0f / 90.0f);
  ASSERT_EQ(seen.size(), 270u) << "one report per tick, repeats included";
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 4);
  // completeAt is the number of reports seen when onComplete ran; 270 means the final value was
  // reported first.
  EXPECT_EQ(completeAt, 270);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  for (int v = 0; v <= 4; ++v) EXPECT_NE(std::find(seen.begin(), seen.end(), v), seen.end()) << v;
  // Rounded to nearest: 2 is reported around the middle.
  EXPECT_EQ(seen[135], 2);
}

// 125 ticks put the tween a quarter into its second loop. Restart begins again at 0 and gives
// 0.25, Yoyo runs back from 1 and gives 0.75, Incremental continues from 1 and gives 1.25. A Yoyo
// with two loops therefore ends where it began.
TEST(Tween, LoopModesShapeEveryCycle) {
  struct Case {
    LoopType type;
    float atQuarter2, atEnd;  // value a quarter into the second loop, and the final value
  };
  for (Case c : {Case{LoopType::Restart, 0.25f, 1.0f}, Case{LoopType::Yoyo, 0.75f, 0.0f},
                 Case{LoopType::Incremental, 1.25f, 2.0f}}) {
    Scene s;
    Tweens& tw = s.tweens();
    // A value no loop mode can produce, so a setter that never runs is noticed.
    float v = -9.0f;
    Calls calls;
    TweenHandle h = tw.value(0.0f, 1.0f, 1.0f, [&](float x) { v = x; }).loops(2, c.type);
    calls.hook(h);
    run(tw, 25, 0.01f);
    EXPECT_NEAR(v, 0.25f, 1e-4f);
    run(tw, 100, 0.01f);
    EXPECT_NEAR(v, c.atQuarter2, 1e-4f) << static_cast<int>(c.type);
    EXPECT_EQ(calls.step, 1);
    run(tw, 100, 0.01f);
    EXPECT_FLOAT_EQ(v, c.atEnd) << static_cast<int>(c.type);
    EXPECT_EQ(calls.step, 2);
    EXPECT_EQ(calls.complete, 1);
  }
}

TEST(Tween, InfiniteYoyoNeverCompletes) {
  Scene s;
  Transform& t = s.createObject("arm")->transform();
  t.setLocalPosition(Vec3(0, 1, 0));
  Calls c;
  // A loop count of -1 repeats without end.
  TweenHandle h = s.tweens().moveLocal(t, Vec3(0, 2, 0), 0.15f).ease(Ease::InOutSine).loops(-1, LoopType::Yoyo);
  c.hook(h);
  float lo = 10, hi = -10;
  for (int i = 0; i < 310; ++i) {
    s.tweens().update(TweenClock::Game, 0.01f);
    lo = std::min(lo, t.localPosition().y);
    hi = std::max(hi, t.localPosition().y);
  }
  EXPECT_EQ(c.complete, 0);
  // 310 ticks are 3.1 s, or 20.67 loops of 0.15 s. Ending well inside a loop keeps rounding from
  // changing the count.
  EXPECT_EQ(c.step, 20);
  EXPECT_TRUE(h.isRunning());
  EXPECT_NEAR(lo, 1.0f, 1e-3f);
  EXPECT_NEAR(hi, 2.0f, 1e-3f);
}

TEST(Tween, CustomTweenReadsItsStartValueWhenItStarts) {
  Scene s;
  Tweens& tw = s.tweens();
  Vec4 colour(1, 0, 0, 1);
  // The getter is read when the delay ends, not when the tween is made, so changes made in between
  // become the starting point.
  tw.to<Vec4>([&] { return colour; }, [&](const Vec4& c) { colour = c; }, Vec4(0, 0, 1, 0), 0.5f).delay(0.2f);
  run(tw, 10, 0.01f);
  colour = Vec4(0, 1, 0, 1);  // changed during the delay: this is the from value
  run(tw, 10, 0.01f);
  // The tick that ends the delay already writes a value, and that value equals the one just read.
  EXPECT_EQ(colour, Vec4(0, 1, 0, 1));
  run(tw, 25, 0.01f);
  EXPECT_NEAR(colour.y, 0.5f, 1e-4f);
  EXPECT_NEAR(colour.z, 0.5f, 1e-4f);
  run(tw, 30, 0.01f);
  EXPECT_EQ(colour, Vec4(0, 0, 1, 0));

  float f = 0.0f;
  // Each incremental loop adds the full difference of 1 again, so three loops end at 3 although
  // the target is 1.
  tw.to<float>([&] { return f; }, [&](const float& x) { f = x; }, 1.0f, 0.1f).loops(3, LoopType::Incremental);
  run(tw, 40, 0.01f);
  EXPECT_FLOAT_EQ(f, 3.0f);
}

// ---- transforms ----

TEST(Tween, SpeedBasedMoveTakesDistanceOverSpeed) {
  Scene s;
  Transform& t = s.createObject("o")->transform();
  Calls c;
  // With speedBased the last argument of move is units per second instead of seconds: 10 units at
  // 5 per second take 2 s, or 200 ticks.
  TweenHandle h = s.tweens().move(t, Vec3(10, 0, 0), 5.0f).speedBased();
  c.hook(h);
  run(s.tweens(), 100, 0.01f);
  EXPECT_NEAR(t.position().x, 5.0f, 1e-3f);
  run(s.tweens(), 99, 0.01f);
  EXPECT_EQ(c.complete, 0);
  run(s.tweens(), 1, 0.01f);
  EXPECT_EQ(c.complete, 1);
  // Compared exactly: the last tick sets the target itself rather than a sum of small moves.
  EXPECT_EQ(t.position(), Vec3(10, 0, 0));
}

TEST(Tween, MovesInWorldAndLocalSpaceFromTheirStartPose) {
  Scene s;
  GameObject* parent = s.createObject("parent");
  parent->transform().setPosition(Vec3(10, 0, 0));
  parent->transform().setRotation(angleAxis(90.0f, Vec3(0, 0, 1)));
  parent->transform().setLocalScale(Vec3(2.0f));
  Transform& a = s.createObject("a", parent)->transform();
  Transform& b = s.createObject("b", parent)->transform();
  Tweens& tw = s.tweens();
  // The delay takes 50 of the first 100 ticks, so the move is half done at the check below:
  // halfway from (3, 3, 3) to (0, 5, 0) is (1.5, 4, 1.5).
  tw.move(a, Vec3(0, 5, 0), 1.0f).delay(0.5f);
  tw.moveLocal(b, Vec3(0, 5, 0), 1.0f);
  run(tw, 10, 0.01f);
  a.setPosition(Vec3(3, 3, 3));  // before the start: the move begins here
  run(tw, 90, 0.01f);
  EXPECT_LT(dist(a.position(), Vec3(1.5f, 4.0f, 1.5f)), 1e-3f) << "halfway from where it stood";
  EXPECT_LT(dist(b.localPosition(), Vec3(0, 5, 0)), 1e-5f);
  // Local (0, 5, 0) is doubled to (0, 10, 0), turned 90 degrees about z to (-10, 0, 0) and shifted
  // by the parent's (10, 0, 0), which gives the origin.
  EXPECT_LT(dist(b.position(), Vec3(0, 0, 0)), 1e-4f) << "local (0,5) under the turned, scaled parent";
  run(tw, 50, 0.01f);
  EXPECT_LT(dist(a.position(), Vec3(0, 5, 0)), 1e-4f);
}

TEST(Tween, ScaleUniformPerAxisAndSingleAxis) {
  Scene s;
  Tweens& tw = s.tweens();
  Transform& a = s.createObject("a")->transform();
  Transform& b = s.createObject("b")->transform();
  Transform& c = s.createObject("c")->transform();
  a.setLocalScale(Vec3(0.0f));
  c.setLocalScale(Vec3(1, 0, 1));
  // The second tween is made inside the completion callback of the first, on the same transform,
  // so it must pick up from the 2x just reached.
  tw.scale(a, 2.0f, 0.3f).ease(Ease::InOutSine).onComplete([&] {
    tw.scale(a, 1.0f, 0.2f).ease(Ease::InOutSine);  // 0 -> 2x, then back to 1x
  });
  tw.scale(b, Vec3(1, 2, 3), 0.2f);
  tw.scaleAxis(c, 1, 1.0f, 0.1f);
  run(tw, 15, 0.01f);
  EXPECT_NEAR(a.localScale().x, 1.0f, 1e-4f);
  // x and z were 1 from the start; scaleAxis raised y alone, from 0 to 1.
  EXPECT_EQ(c.localScale(), Vec3(1, 1, 1));
  run(tw, 15, 0.01f);
  EXPECT_EQ(a.localScale(), Vec3(2.0f));
  EXPECT_EQ(b.localScale(), Vec3(1, 2, 3));
  // 25 ticks cover the 20 that the second tween needs, plus a few spare for the pass in which it
  // was created.
  run(tw, 25, 0.01f);
  EXPECT_EQ(a.localScale(), Vec3(1.0f));
}

TEST(Tween, LocalRotationTakesTheShortestPath) {
  Scene s;
  Transform& t = s.createObject("o")->transform();
  t.setLocalRotation(euler(0, 0, 10));
  const Quat target = euler(0, 0, 280);  // -80: the short way is 90 degrees clockwise
  s.tweens().rotateLocal(t, target, 2.0f);
  float maxZ = 0.0f;
  for (int i = 0; i < 100; ++i) {
    s.tweens().update(TweenClock::Game, 0.01f);
    // Euler angles may be reported as 325 instead of -35; wrapping them stops a clockwise turn
    // from looking like a large positive angle.
    maxZ = std::max(maxZ, wrapAngle(t.localEulerAngles().z));
  }
  EXPECT_LE(maxZ, 10.0f + 1e-3f) << "never turns counter-clockwise";
  // After half the time 45 of the 90 degrees are done: 10 - 45 = -35.
  EXPECT_LT(angleBetween(t.localRotation(), euler(0, 0, -35)), 0.01f);
  s.tweens().update(TweenClock::Game, 1.0f);
  EXPECT_TRUE(approxEqual(t.localRotation(), target));
}

// ---- kills, pauses and dead targets ----

TEST(Tween, KilledTweenNeverCompletesAndDeadHandlesAreSafe) {
  Scene s;
  Tweens& tw = s.tweens();
  Calls c;
  TweenHandle h = tw.value(0, 1, 1.0f, [](float) {});
  c.hook(h);
  run(tw, 50, 0.01f);
  h.kill();
  EXPECT_FALSE(h.isRunning());
  run(tw, 100, 0.01f);
  EXPECT_EQ(c.complete, 0);
  // One update for each tick before the kill and none after it.
  EXPECT_EQ(c.update, 50);
  h.kill();  // again
  TweenHandle().kill();
  TweenHandle().pause();

  // A finished handle stays finished when its slot is reused.
  TweenHandle done = tw.delayedCall(0.0f, [] {});
  tw.update(TweenClock::Game, 0.01f);
  int fired = 0;
  TweenHandle next = tw.delayedCall(0.05f, [&] { ++fired; });
  // The finished tween's storage may by now belong to next. A handle that knew nothing but its
  // place would stop the wrong tween, and fired would stay 0.
  done.kill();
  done.pause();
  run(tw, 10, 0.01f);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(next.isRunning());

  // Handles outlive the scene.
  TweenHandle orphan;
  {
    // The inner scope destroys the scene while the handle lives on, so the handle must be able to
    // notice that its tweens are gone.
    Scene other;
    orphan = other.tweens().delayedCall(1.0f, [] {});
    EXPECT_TRUE(orphan.isRunning());
  }
  EXPECT_FALSE(orphan.isRunning());
  orphan.kill();
  // Setters on a dead handle do nothing but still return something to chain on.
  orphan.delay(1.0f).onComplete([] {});
}

TEST(Tween, KillInsideOwnCallbackFinishesThatCallbackOnly) {
  Scene s;
  Tweens& tw = s.tweens();
  TweenHandle self, other;
  Calls cs, co;
  bool finished = false;
  int actions = 0;
  // self is captured by reference because it receives its value only after this whole chain has
  // run.
  self = tw.repeating(
               0.01f, [&] { ++actions; }, 3)
             .onUpdate([&] {
               ++cs.update;
               self.kill();
               other.kill();
               finished = true;  // still runs after the kill
             });
  self.onStepComplete([&] { ++cs.step; }).onComplete([&] { ++cs.complete; });
  other = tw.value(0, 1, 0.01f, [](float) {});
  co.hook(other);
  // 0.05 s would allow several repeats, but the kill in the first update ends the tween at once.
  // No action and no step follow, because the update callback comes ahead of both.
  tw.update(TweenClock::Game, 0.05f);
  EXPECT_TRUE(finished);
  EXPECT_EQ(cs.update, 1);
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(cs.step, 0);
  EXPECT_EQ(cs.complete, 0);
  EXPECT_EQ(co.total(), 0) << "killed before its turn in the same pass";
  run(tw, 5, 0.01f);
  EXPECT_EQ(cs.update, 1);
  EXPECT_EQ(tw.count(), 0u);
}

TEST(Tween, DestroyingTheTargetStopsEveryCallback) {
  Scene s;
  GameObject* o = s.createObject("bomb");
  auto* fuse = s.createObject("fuse")->addComponent<Holder>();
  Tweens& tw = s.tweens();
  Calls move, tick, owned;
  TweenHandle m = tw.move(o->transform(), Vec3(5, 0, 0), 1.0f);
  move.hook(m);
  // A tween can be tied to an object through target or to a component through owner; the
  // destruction of either must stop it.
  TweenHandle t = tw.repeating(0.2f, [] {}).target(o);
  tick.hook(t);
  TweenHandle w = tw.value(0, 1, 1.0f, [](float) {}).owner(fuse);
  owned.hook(w);
  int fuseFired = 0;
  tw.delayedCall(0.3f, [&] { ++fuseFired; }).target(fuse);
  for (int i = 0; i < 10; ++i) s.frame(0.02f);
  // Counts before the destruction. The callbacks may have run up to here, and not one may be added
  // afterwards.
  const int before = move.total() + tick.total() + owned.total();
  const Vec3 where = o->transform().position();
  s.destroy(o);
  s.destroy(fuse);
  // The handles report the end right after destroy, with no frame in between.
  EXPECT_FALSE(m.isRunning());
  EXPECT_FALSE(t.isRunning());
  EXPECT_FALSE(w.isRunning());
  for (int i = 0; i < 60; ++i) s.frame(0.02f);
  EXPECT_EQ(move.total() + tick.total() + owned.total(), before);
  EXPECT_EQ(move.complete + owned.complete, 0);
  EXPECT_EQ(fuseFired, 0);
  EXPECT_EQ(tw.count(), 0u);
  // Shows that the move was really under way, so the unchanged counts above mean something.
  EXPECT_GT(where.x, 0.0f);
}

TEST(Tween, RetargetedTransformTweenStillHangsOnItsTransform) {
  Scene s;
  GameObject* link = s.createObject("link");
  auto* chain = s.createObject("chain")->addComponent<Holder>();
  Tweens& tw = s.tweens();
  // The call to target adds a link without cutting the one to the driven transform: countOf finds
  // the tween by the component, and kill still finds it by the transform.
  TweenHandle a = tw.moveLocal(link->transform(), Vec3(1, 0, 0), 1.0f).target(chain);
  TweenHandle b = tw.moveLocal(link->transform(), Vec3(0, 1, 0), 1.0f).target(chain);
  EXPECT_EQ(tw.countOf(chain), 2u);
  EXPECT_EQ(tw.kill(link->transform()), 1 + 1) << "found by the transform it drives";
  TweenHandle c = tw.moveLocal(link->transform(), Vec3(1, 0, 0), 1.0f).target(chain);
  int updates = 0;
  c.onUpdate([&] { ++updates; });
  run(tw, 5, 0.01f);
  s.destroy(link);
  run(tw, 5, 0.01f);
  EXPECT_EQ(updates, 5) << "dies with its transform although the target lives";
  EXPECT_FALSE(c.isRunning());
  EXPECT_FALSE(a.isRunning());
  EXPECT_FALSE(b.isRunning());
}

TEST(Tween, CallbackMayReplaceItselfOrRestartItsOwnWork) {
  Scene s;
  Tweens& tw = s.tweens();
  std::vector<int> seen;
  TweenHandle h;
  h = tw.repeating(0.01f, [] {}).onStepComplete([&] {
    seen.push_back(1);
    // The callback replaces itself while it is running. The old function has to stay alive until
    // it returns, and the new one applies from the next step on, which gives 1, 2, 2.
    h.onStepComplete([&] { seen.push_back(2); });  // replaces the running callback
  });
  run(tw, 3, 0.01f);
  const std::vector<int> want{1, 2, 2};
  EXPECT_EQ(seen, want);
}

TEST(Tween, TargetDyingInsideACallbackStopsTheRestOfTheTick) {
  Scene s;
  GameObject* o = s.createObject("o");
  Calls c;
  TweenHandle h = s.tweens().repeating(0.01f, [] {}).target(o).onUpdate([&] {
    ++c.update;
    s.destroy(o);
  });
  h.onStepComplete([&] { ++c.step; });
  // The tick spans two periods, but the target dies in the first update. Neither that period's
  // step callback nor the second period may run.
  s.tweens().update(TweenClock::Game, 0.02f);
  EXPECT_EQ(c.update, 1);
  EXPECT_EQ(c.step, 0);
}

TEST(Tween, KillAndPauseByTargetOrHandle) {
  Scene s;
  Tweens& tw = s.tweens();
  Transform& a = s.createObject("a")->transform();
  Transform& b = s.createObject("b")->transform();
  tw.move(a, Vec3(1, 0, 0), 1.0f);
  tw.scale(a, 2.0f, 1.0f);
  TweenHandle onB = tw.move(b, Vec3(1, 0, 0), 1.0f);
  EXPECT_EQ(tw.countOf(a), 2u);
  run(tw, 10, 0.01f);
  // kill returns how many tweens it stopped, so a second call on the same transform returns 0.
  EXPECT_EQ(tw.kill(a), 2);
  EXPECT_EQ(tw.kill(a), 0);
  EXPECT_EQ(tw.pause(b), 1);
  EXPECT_TRUE(onB.isPaused());
  // Paused is not finished: a paused tween still counts as running and can be resumed.
  EXPECT_TRUE(onB.isRunning());
  const Vec3 aAt = a.position();
  run(tw, 50, 0.01f);
  EXPECT_EQ(a.position(), aAt);
  EXPECT_NEAR(b.position().x, 0.1f, 1e-4f) << "paused tweens keep their time";
  tw.resume(b);
  // 10 ticks before the pause and 40 after it make 0.5 s, so the 50 paused ticks left no trace.
  run(tw, 40, 0.01f);
  EXPECT_NEAR(b.position().x, 0.5f, 1e-4f);
  onB.pause();
  run(tw, 40, 0.01f);
  EXPECT_NEAR(b.position().x, 0.5f, 1e-4f);
  onB.resume();
  run(tw, 50, 0.01f);
  EXPECT_EQ(b.position().x, 1.0f);

  // A paused delay does not count down either.
  int fired = 0;
  TweenHandle d = tw.delayedCall(0.1f, [&] { ++fired; });
  d.pause();
  // 20 ticks are twice the delay, so the call would have fired had the countdown gone on.
  run(tw, 20, 0.01f);
  EXPECT_EQ(fired, 0);
  d.resume();
  run(tw, 10, 0.01f);
  EXPECT_EQ(fired, 1);
}

TEST(Tween, ThrowingCallbackKillsOnlyItsTween) {
  log::Capture cap;
  Scene s;
  Tweens& tw = s.tweens();
  Calls c;
  // The exception must not escape from update. It ends this tween without completing it and is
  // logged, and the other tween in the same passes goes on to fire.
  TweenHandle bad = tw.value(0, 1, 0.1f, [](float) {}).onUpdate([] { throw std::runtime_error("boom"); });
  bad.onComplete([&] { ++c.complete; });
  int good = 0;
  tw.delayedCall(0.05f, [&] { ++good; });
  run(tw, 20, 0.01f);
  EXPECT_FALSE(bad.isRunning());
  EXPECT_EQ(c.complete, 0);
  EXPECT_EQ(good, 1);
  EXPECT_TRUE(cap.contains("tween callback failed: boom"));
}

TEST(Tween, ClockChangedAfterStartMovesTheTweenOnce) {
  Scene s;
  Tweens& tw = s.tweens();
  float v = 0;
  TweenHandle h = tw.value(0, 1, 1.0f, [&](float x) { v = x; });
  tw.update(TweenClock::Game, 0.1f);
  // Each change moves the tween to another clock's list, and here it ends on Real after visiting
  // that clock twice. A leftover entry would advance it twice in one real pass and give 0.3
  // instead of 0.2.
  h.clock(TweenClock::Real).clock(TweenClock::Game).clock(TweenClock::Real);
  tw.update(TweenClock::Game, 0.1f);
  EXPECT_NEAR(v, 0.1f, 1e-5f);
  tw.update(TweenClock::Real, 0.1f);
  EXPECT_NEAR(v, 0.2f, 1e-5f) << "ticked once, not once per re-listing";
  tw.update(TweenClock::Game, 0.1f);
  EXPECT_NEAR(v, 0.2f, 1e-5f);
}

// ---- paths ----

TEST(TweenPath, FollowsCatmullRomThroughItsPoints) {
  Scene s;
  Transform& t = s.createObject("missile")->transform();
  t.setPosition(Vec3(0, 0, 0));
  const std::vector<Vec3> pts{{2, 3, 0}, {6, 0, 0}};
  // The path begins where the transform stands, so the reference needs that position as its first
  // point, ahead of the two that are passed in.
  const CatmullRomPath ref({Vec3(0, 0, 0), pts[0], pts[1]}, false);
  s.tweens().path(t, pts, 1.0f);
  float nearMid = 1e9f;
  for (int i = 1; i <= 100; ++i) {
    s.tweens().update(TweenClock::Game, 0.01f);
    // Time maps to distance along the curve, not to its parameter: after tick i the object has
    // covered i / 100 of the length, even though the segments differ in length.
    const Vec3 expect = ref.pointAtDistance(ref.length() * i / 100.0f);
    ASSERT_LT(dist(t.position(), expect), 1e-4f) << "tick " << i;
    nearMid = std::min(nearMid, dist(t.position(), pts[0]));
  }
  // Positions lie a hundredth of the length apart, so the nearest one is at most half of that from
  // the middle point.
  EXPECT_LE(nearMid, ref.length() / 200.0f + 1e-4f) << "passes through the middle point";
  EXPECT_LT(dist(t.position(), pts[1]), 1e-5f);
}

TEST(TweenPath, SpeedBasedPathKeepsArcLengthSpeed) {
  Scene s;
  Transform& t = s.createObject("o")->transform();
  const std::vector<Vec3> pts{{1, 4, 0}, {5, 4, 2}, {6, 0, 0}};
  Calls c;
  TweenHandle h = s.tweens().path(t, pts, 3.0f).speedBased();
  c.hook(h);
  const CatmullRomPath ref({Vec3(0), pts[0], pts[1], pts[2]}, false);
  // The number of ticks needed, rounded up, so the tween is still running one tick earlier.
  const int ticks = static_cast<int>(std::ceil(ref.length() / 3.0f / 0.01f));
  Vec3 prev = t.position();
  for (int i = 0; i < ticks - 1; ++i) {
    s.tweens().update(TweenClock::Game, 0.01f);
    // 3 units per second for 0.01 s is 0.03. The 1 % margin is there because the straight distance
    // between two positions is slightly shorter than the curve.
    EXPECT_NEAR(dist(t.position(), prev), 0.03f, 0.0003f) << "tick " << i;
    prev = t.position();
  }
  EXPECT_EQ(c.complete, 0);
  s.tweens().update(TweenClock::Game, 0.01f);
  EXPECT_EQ(c.complete, 1);
}

TEST(TweenPath, ClosedLoopHasNoJumpAtTheWrap) {
  struct Case {
    bool closed;
    bool jumps;
  };
  // The same square is run closed and open. The open path shows that the jump check can detect a
  // jump at all.
  for (Case cs : {Case{true, false}, Case{false, true}}) {
    Scene s;
    GameObject* chain = s.createObject("chain");
    chain->transform().setPosition(Vec3(3, 1, 0));
    Transform& link = s.createObject("link", chain)->transform();
    link.setLocalPosition(Vec3(0, 0, 0));
    // The link's own position comes first, as a chain passes its links' positions.
    const std::vector<Vec3> pts{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    PathOptions o;
    o.closed = cs.closed;
    o.local = true;
    o.orient = true;
    o.topDown2D = true;
    o.forward = Vec3(1, 0, 0);
    o.up = Vec3(0, 0, -1);
    Calls c;
    TweenHandle h = s.tweens().path(link, pts, 4.0f, o).speedBased().loops(-1);
    c.hook(h);
    Vec3 prev = link.localPosition();
    Quat prevRot = link.localRotation();
    float maxStep = 0.0f, maxTurn = 0.0f;
    // 600 ticks at speed 4 cover 24 units, enough to cross the wrap at least twice with either
    // path.
    for (int i = 0; i < 600; ++i) {
      s.tweens().update(TweenClock::Game, 0.01f);
      const Vec3 p = link.localPosition();
      maxStep = std::max(maxStep, dist(p, prev));
      prev = p;
      const Quat q = link.localRotation();
      // The first tick turns the link from its resting rotation to the path's heading, which is no
      // turn along the path, so it is left out.
      if (i > 0) maxTurn = std::max(maxTurn, angleBetween(q, prevRot));
      prevRot = q;
      ASSERT_LT(dist(q * Vec3(0, 0, 1), Vec3(0, 0, 1)), 1e-5f) << "turns only about z";
      ASSERT_LT(std::fabs(p.z), 1e-6f);
    }
    EXPECT_GE(c.step, 2);
    EXPECT_EQ(c.complete, 0);
    if (cs.jumps) {
      // The open path ends at (0, 2, 0) and restarts at (0, 0, 0), a jump of 2 units against a
      // normal step of 0.04.
      EXPECT_GT(maxStep, 1.0f) << "an open path restarts with a jump";
    } else {
      EXPECT_LT(maxStep, 0.0401f) << "speed 4 at 0.01 s per tick";
      EXPECT_LT(maxTurn, 10.0f) << "the heading turns smoothly through the wrap too";
    }
    // The path is in local space, so the parent's offset must still show up in the world position.
    EXPECT_LT(dist(link.position(), chain->transform().transformPoint(link.localPosition())), 1e-5f);
  }
}

TEST(TweenPath, OrientsAlongTheTangentWithTheGivenAxes) {
  Scene s;
  Transform& t = s.createObject("missile")->transform();
  PathOptions o;
  o.orient = true;
  o.forward = Vec3(1, 0, 0);  // its right axis points where it flies
  // A single point is enough for a path, as the object's own position supplies the other end; here
  // that makes a straight line along +z.
  s.tweens().path(t, {Vec3(0, 0, 10)}, 1.0f, o);
  s.tweens().update(TweenClock::Game, 0.3f);
  EXPECT_LT(dist(t.right(), Vec3(0, 0, 1)), 1e-4f);
  EXPECT_LT(dist(t.up(), Vec3(0, 1, 0)), 1e-4f);
  // The tangent of a curve, not the chord: halfway round an arc it points sideways.
  Transform& u = s.createObject("arc")->transform();
  PathOptions o2;
  o2.orient = true;
  s.tweens().path(u, {Vec3(5, 5, 0), Vec3(10, 0, 0)}, 1.0f, o2);
  s.tweens().update(TweenClock::Game, 0.5f);
  EXPECT_LT(dist(u.position(), Vec3(5, 5, 0)), 0.05f);
  // Halfway round, the tangent follows the chord between the neighbours (0, 0, 0) and (10, 0, 0),
  // which is +x. The direction from the start to the middle point would slope at 45 degrees.
  EXPECT_LT(dist(u.forward(), Vec3(1, 0, 0)), 0.05f);
}

TEST(TweenPath, SetterTargetGetsEveryPoseUntilKilled) {
  Scene s;
  auto* body = s.createObject("bolt")->addComponent<Holder>();
  std::vector<PathPose> poses;
  PathOptions o;
  o.orient = true;
  // This form gets a start position and a setter instead of a transform. It drives no object, so
  // the call to target is what ties its life to one.
  TweenHandle h =
      s.tweens()
          .path(
              Vec3(0, 0, 0), {Vec3(0, 3, 0), Vec3(0, 6, 0)}, 0.75f, [&](const PathPose& p) { poses.push_back(p); }, o)
          .target(body);
  run(s.tweens(), 30, 0.01f);
  ASSERT_EQ(poses.size(), 30u);
  // 0.3 s of 0.75 s is 40 % of the 6 units, so y is 2.4.
  EXPECT_NEAR(poses.back().position.y, 6.0f * 0.3f / 0.75f, 1e-3f);
  EXPECT_TRUE(poses.back().oriented);
  EXPECT_LT(dist(poses.back().rotation * Vec3(0, 0, 1), Vec3(0, 1, 0)), 1e-4f);
  h.kill();
  run(s.tweens(), 100, 0.01f);
  EXPECT_EQ(poses.size(), 30u);
}

// ---- sequences ----

TEST(TweenSequence, AppendJoinIntervalAndCallbackRunInOrder) {
  Scene s;
  Tweens& tw = s.tweens();
  Transform& t = s.createObject("o")->transform();
  std::vector<std::string> log;
  float v = 0.0f;
  auto a = tw.moveLocal(t, Vec3(1, 0, 0), 1.0f).onComplete([&] { log.push_back("a"); });
  auto j = tw.value(0, 1, 0.5f, [&](float x) { v = x; }).onComplete([&] { log.push_back("j"); });
  auto b = tw.moveLocal(t, Vec3(1, 1, 0), 1.0f).onStart([&] { log.push_back("b start"); });
  b.onComplete([&] { log.push_back("b"); });
  Sequence seq =
      tw.sequence().append(a).join(j).interval(0.5f).callback([&] { log.push_back("call"); }).append(b).onComplete([&] {
        log.push_back("seq");
      });
  (void)seq;
  run(tw, 50, 0.01f);
  EXPECT_NEAR(t.localPosition().x, 0.5f, 1e-4f);
  EXPECT_EQ(v, 1.0f);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "j");
  run(tw, 50, 0.01f);
  EXPECT_EQ(log.back(), "a");
  run(tw, 49, 0.01f);
  EXPECT_EQ(log.back(), "a") << "the interval holds";
  run(tw, 1, 0.01f);
  EXPECT_EQ(log.back(), "b start");
  // The callback and the start of b fall in the same tick, and the order in which they were added
  // decides which goes first.
  EXPECT_EQ(log[log.size() - 2], "call");
  run(tw, 50, 0.01f);
  EXPECT_NEAR(t.localPosition().y, 0.5f, 1e-3f);
  // b takes its start position when its turn comes, when x is already 1, so x holds still while y
  // moves.
  EXPECT_NEAR(t.localPosition().x, 1.0f, 1e-6f);
  run(tw, 50, 0.01f);
  const std::vector<std::string> want{"j", "a", "call", "b start", "b", "seq"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(tw.count(), 0u);
  EXPECT_FALSE(a.isRunning());
}

TEST(TweenSequence, RestartLoopsReplayAndKillStopsMembers) {
  Scene s;
  Tweens& tw = s.tweens();
  int calls = 0;
  std::vector<float> values;
  auto v = tw.value(0, 1, 0.1f, [&](float x) { values.push_back(x); });
  Calls c;
  Sequence seq = tw.sequence().append(v).callback([&] { ++calls; }).loops(3);
  c.hook(seq);
  // Three loops of 0.1 s take 30 ticks; the spare five show that no fourth loop begins.
  run(tw, 35, 0.01f);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(c.step, 3);
  EXPECT_EQ(c.complete, 1);
  // Each loop must land on exactly 1.0 once, so the end value is neither skipped nor repeated when
  // the sequence starts over.
  EXPECT_EQ(std::count(values.begin(), values.end(), 1.0f), 3);

  Calls m;
  auto inner = tw.value(0, 1, 1.0f, [](float) {});
  m.hook(inner);
  Sequence s2 = tw.sequence().append(inner).loops(-1);
  run(tw, 10, 0.01f);
  // Members live and die with their sequence: killing it stops inner too, and both leave the list.
  s2.kill();
  const int seen = m.total();
  run(tw, 200, 0.01f);
  EXPECT_EQ(m.total(), seen);
  EXPECT_FALSE(inner.isRunning());
  EXPECT_EQ(tw.count(), 0u);
}

TEST(TweenSequence, RefusesMembersThatCannotJoin) {
  log::Capture cap;
  Scene s;
  Tweens& tw = s.tweens();
  Sequence outer = tw.sequence();
  Sequence inner = tw.sequence();
  outer.append(inner);
  // outer already holds inner, so this would close a ring in which neither could ever finish. It
  // is refused with a log line.
  inner.append(outer);  // would contain itself
  EXPECT_TRUE(cap.contains("a tween sequence cannot contain itself"));
  auto started = tw.value(0, 1, 1.0f, [](float) {});
  tw.update(TweenClock::Game, 0.1f);
  float v = -1;
  started.onUpdate([&] { v = 1; });
  Sequence third = tw.sequence();
  third.append(started);  // already running on its own: stays there
  EXPECT_TRUE(cap.contains("a tween can join one sequence, before it starts"));
  // The refused tween stays on its own clock, so this pass reaches its new update callback.
  tw.update(TweenClock::Game, 0.1f);
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(started.isRunning());
}
