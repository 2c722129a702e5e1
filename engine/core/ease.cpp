/*
 * Maps linear progress to eased progress with one closed formula per curve. Both ends are settled
 * before the switch, so the formulas only see t strictly between 0 and 1 and rounding in them
 * cannot disturb the exact 0 and 1 results.
 */
#include "engine/core/ease.hpp"

#include <cmath>

namespace engine {

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kPiF = 3.14159265358979323846f;
// Overshoot of the back curves (about 10%).
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

}  // namespace

float easeValue(Ease e, float t) {
  if (!(t > 0.0f)) return 0.0f;  // NaN reads as the start
  if (t >= 1.0f) return 1.0f;
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.0f - std::cos(t * kHalfPi);
    case Ease::OutSine:
      return std::sin(t * kHalfPi);
    case Ease::InOutSine:
      return 0.5f * (1.0f - std::cos(kPiF * t));
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      // Two parabolas that meet at t = 0.5, where both give 0.5.
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1.0f - t;
      // InCubic mirrored through the centre: t = 0.5 gives 1 - 0.125 = 0.875.
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float u = 1.0f - t;
      return 1.0f - 4.0f * u * u * u;
    }
    case Ease::InBack:
      // Negative early on, which is the pull back: t = 0.5 gives about -0.088.
      return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return 1.0f + u * u * ((kBack + 1.0f) * u + kBack);
    }
    case Ease::InOutBack: {
      if (t < 0.5f) {
        const float u = 2.0f * t;
        return 0.5f * u * u * ((kBackInOut + 1.0f) * u - kBackInOut);
      }
      // Shifts the second half to u in [-1, 0); at t = 0.5 the bracket is -1 + 2, so it joins the
      // first half at 0.5.
      const float u = 2.0f * t - 2.0f;
      return 0.5f * (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f);
    }
  }
  // Only reached by a value that is not a declared enumerator; it eases linearly.
  return t;
}

}  // namespace engine
