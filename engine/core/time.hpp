#pragma once
// Clocks of one scene. Game time is scaled and stands still at time scale 0; real time
// always runs. Inside the fixed-step phase, delta() and time() read the step's values.
//
// The clocks add up in double precision: a 32-bit float stops moving by a 1/90 s frame
// after about three days of game time. The float readers are the game's view of them.
#include <cstdint>

namespace engine {

class Time {
 public:
  // Game time in seconds (32-bit, like every timer in the game).
  float time() const { return static_cast<float>(preciseTime()); }
  float frameTime() const { return static_cast<float>(time_); }
  float fixedTime() const { return static_cast<float>(fixedTime_); }
  // The same clocks at full precision, for engine timers that compare against them.
  double preciseTime() const { return inFixedStep_ ? fixedTime_ : time_; }
  double preciseFrameTime() const { return time_; }
  double preciseFixedTime() const { return fixedTime_; }
  float delta() const { return inFixedStep_ ? fixedDelta_ : delta_; }
  float frameDelta() const { return delta_; }
  float unscaledDelta() const { return unscaledDelta_; }
  // Real seconds since start; advances by the unclamped frame delta.
  double realTime() const { return realTime_; }
  // Wall clock: also runs while the game is in the background.
  double wallClock() const { return wallClock_; }
  uint64_t frameCount() const { return frameCount_; }
  uint64_t stepCount() const { return stepCount_; }
  bool inFixedStep() const { return inFixedStep_; }

  float timeScale() const { return timeScale_; }
  // A negative scale is a pause (0). NaN and the infinities are refused with a log line and
  // the scale stays as it was, since one of them would spoil game time for good.
  void setTimeScale(float s);
  float fixedDelta() const { return fixedDelta_; }
  void setFixedDelta(float dt) { fixedDelta_ = dt > 0.0f ? dt : 0.02f; }

  // Sets every clock to `seconds`, as if the scene had run that long.
  void startAt(double seconds) { time_ = fixedTime_ = realTime_ = wallClock_ = seconds; }

  static constexpr float kMaxFrameDelta = 0.1f;
  static constexpr int kMaxStepsPerFrame = 8;

 private:
  friend class Scene;
  double time_ = 0.0;
  double fixedTime_ = 0.0;
  float delta_ = 0.0f;
  float unscaledDelta_ = 0.0f;
  double realTime_ = 0.0;
  double wallClock_ = 0.0;
  float timeScale_ = 1.0f;
  float fixedDelta_ = 0.02f;
  double accumulator_ = 0.0;
  uint64_t frameCount_ = 0;
  uint64_t stepCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace engine
