#pragma once
// Clocks of one scene. Game time is scaled and stands still at time scale 0; real time
// always runs. Inside the fixed-step phase, delta() and time() read the step's values.
#include <cstdint>

namespace engine {

class Time {
 public:
  // Game time in seconds (32-bit, like every timer in the game).
  float time() const { return inFixedStep_ ? fixedTime_ : time_; }
  float frameTime() const { return time_; }
  float fixedTime() const { return fixedTime_; }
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
  void setTimeScale(float s) { timeScale_ = s < 0.0f ? 0.0f : s; }
  float fixedDelta() const { return fixedDelta_; }
  void setFixedDelta(float dt) { fixedDelta_ = dt > 0.0f ? dt : 0.02f; }

  static constexpr float kMaxFrameDelta = 0.1f;
  static constexpr int kMaxStepsPerFrame = 8;

 private:
  friend class Scene;
  float time_ = 0.0f;
  float fixedTime_ = 0.0f;
  float delta_ = 0.0f;
  float unscaledDelta_ = 0.0f;
  double realTime_ = 0.0;
  double wallClock_ = 0.0;
  float timeScale_ = 1.0f;
  float fixedDelta_ = 0.02f;
  float accumulator_ = 0.0f;
  uint64_t frameCount_ = 0;
  uint64_t stepCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace engine
