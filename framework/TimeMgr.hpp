#pragma once
// Start-up and advert timestamps, in seconds. The start-up marks are set by the root; the
// advert marks are game time, so the interstitial interval stands still while paused.
#include <limits>

namespace VelmoFramework {

class TimeMgr {
 public:
  TimeMgr() = delete;

  static constexpr float kNever = std::numeric_limits<float>::lowest();

  static inline float markTimeEnterGame = 0.0f;            // game time at start-up
  static inline float markUnscaledTimeEnterGame = 0.0f;    // real time at start-up
  static inline float markUnscaledTimePlayGameMap = 0.0f;  // real time at start-up
  // Game time of the last interstitial; entering play sets it to the current game time.
  static inline float lastTimeShowInter = kNever;
  static inline float lastTimeShowReward = kNever;

  // Start-up marks from the scene's clocks.
  static void MarkStartUp(float gameTime, float realTime);
  // Back to the values of a fresh start (tests, a second root).
  static void Reset();
};

}  // namespace VelmoFramework
