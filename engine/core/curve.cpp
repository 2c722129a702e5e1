/*
 * Samples a value from a list of time-stamped keys. The list must stay sorted by time, because
 * every lookup is a binary search: the constructor sorts it and addKey inserts in place. evaluate
 * first folds the requested time into the keys' range through wrapTime, then finds the surrounding
 * pair of keys and blends them by the interpolation mode.
 */
#include "engine/core/curve.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/math.hpp"

namespace engine {

Curve::Curve(std::vector<CurveKey> keys, CurveInterp interp, CurveWrap wrap)
    : keys_(std::move(keys)), interp_(interp), wrap_(wrap) {
  // Stable, so keys that share a time keep the order they were given in; that order decides which
  // side of a step each value is on.
  std::stable_sort(keys_.begin(), keys_.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

Curve Curve::constant(float value) { return Curve({CurveKey{0.0f, value, 0.0f, 0.0f}}, CurveInterp::Linear); }

Curve Curve::linear(float t0, float v0, float t1, float v1) {
  // The line's slope is also stored as tangents, so switching the curve to Hermite leaves it
  // straight. Equal times give 0 instead of a division by zero.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return Curve({CurveKey{t0, v0, slope, slope}, CurveKey{t1, v1, slope, slope}}, CurveInterp::Linear);
}

Curve Curve::easeInOut(float t0, float v0, float t1, float v1) {
  return Curve({CurveKey{t0, v0, 0.0f, 0.0f}, CurveKey{t1, v1, 0.0f, 0.0f}}, CurveInterp::Hermite);
}

std::size_t Curve::addKey(const CurveKey& key) {
  const auto it =
      std::upper_bound(keys_.begin(), keys_.end(), key.time, [](float t, const CurveKey& k) { return t < k.time; });
  const auto index = static_cast<std::size_t>(it - keys_.begin());
  keys_.insert(it, key);
  return index;
}

void Curve::removeKey(std::size_t index) {
  if (index < keys_.size()) keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Curve::smoothTangents() {
  const std::size_t n = keys_.size();
  if (n < 2) {
    for (auto& k : keys_) k.inTangent = k.outTangent = 0.0f;
    return;
  }
  const auto slope = [&](std::size_t a, std::size_t b) {
    const float dt = keys_[b].time - keys_[a].time;
    return dt > 0.0f ? (keys_[b].value - keys_[a].value) / dt : 0.0f;
  };
  for (std::size_t i = 0; i < n; ++i) {
    // End keys use themselves as the missing neighbour, which leaves the slope of their single
    // segment.
    const std::size_t a = i == 0 ? 0 : i - 1;
    const std::size_t b = i + 1 == n ? n - 1 : i + 1;
    const float s = slope(a, b);
    keys_[i].inTangent = keys_[i].outTangent = s;
  }
}

// Needs at least one key; evaluate handles the empty curve before calling this.
float Curve::wrapTime(float t) const {
  const float start = keys_.front().time;
  const float end = keys_.back().time;
  const float len = end - start;
  // Keys that all share one time have no length to repeat over, so they clamp in every mode.
  if (wrap_ == CurveWrap::Clamp || !(len > 0.0f)) return std::clamp(t, start, end);
  if (wrap_ == CurveWrap::Loop) {
    if (t >= start && t <= end) return t;  // the last key's own time keeps its value
    return start + repeat(t - start, len);
  }
  const float r = repeat(t - start, 2.0f * len);
  // The second half of the double-length period runs backwards: with len 2, r = 3 gives 2 * 2 - 3
  // = 1.
  return start + (r <= len ? r : 2.0f * len - r);
}

float Curve::evaluate(float tIn) const {
  if (keys_.empty()) return 0.0f;
  if (keys_.size() == 1 || std::isnan(tIn)) return keys_.front().value;
  const float t = wrapTime(tIn);
  // First key strictly after t; the segment runs from the key before it.
  const auto it =
      std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const CurveKey& k) { return x < k.time; });
  if (it == keys_.begin()) return keys_.front().value;
  // Reached when t is the last key's time, which has no key strictly after it.
  if (it == keys_.end()) return keys_.back().value;
  // Where keys share a time, k0 is the last of them, so a step has already happened at its own
  // time.
  const CurveKey& k0 = *(it - 1);
  const CurveKey& k1 = *it;
  const float dt = k1.time - k0.time;
  const float s = (t - k0.time) / dt;  // dt > 0: k1 is strictly after t >= k0.time
  switch (interp_) {
    case CurveInterp::Constant:
      return k0.value;
    case CurveInterp::Linear:
      return k0.value + (k1.value - k0.value) * s;
    case CurveInterp::Hermite:
      break;
  }
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  // Tangents are per unit time but s covers the segment in 0 to 1, hence the factor dt: slope 3
  // over dt = 2 counts as 6.
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace engine
