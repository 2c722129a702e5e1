#pragma once
// A keyed float curve over time: size over a particle's life, animation tracks, easing
// shapes. Keys carry a value and in/out slopes (value per unit time). Outside the keys'
// time range the curve holds the first or last value, or repeats with Loop / PingPong.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/enums.hpp"

namespace engine {

ENGINE_ENUM(CurveInterp, std::uint8_t, (Linear)(Hermite)(Constant))
ENGINE_ENUM(CurveWrap, std::uint8_t, (Clamp)(Loop)(PingPong))

struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;   // slope arriving at the key
  float outTangent = 0.0f;  // slope leaving the key
  bool operator==(const CurveKey&) const = default;
};

class Curve {
 public:
  Curve() = default;
  explicit Curve(std::vector<CurveKey> keys, CurveInterp interp = CurveInterp::Hermite,
                 CurveWrap wrap = CurveWrap::Clamp);

  static Curve constant(float value);
  // Straight line from (t0, v0) to (t1, v1).
  static Curve linear(float t0, float v0, float t1, float v1);
  // Hermite with flat ends: eases in and out.
  static Curve easeInOut(float t0, float v0, float t1, float v1);

  // Value at time t. An empty curve gives 0, a single key its value.
  float evaluate(float t) const;
  float operator()(float t) const { return evaluate(t); }

  // Keeps keys sorted by time; a key at an existing time is inserted after it, which
  // makes a step at that time. Returns the key's index.
  std::size_t addKey(const CurveKey& key);
  std::size_t addKey(float time, float value, float inTangent = 0.0f, float outTangent = 0.0f) {
    return addKey(CurveKey{time, value, inTangent, outTangent});
  }
  void removeKey(std::size_t index);
  void clear() { keys_.clear(); }
  const std::vector<CurveKey>& keys() const { return keys_; }
  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }

  // Sets every tangent to the slope towards the neighbours (Catmull-Rom style); the end
  // keys take the slope of their one segment.
  void smoothTangents();

  CurveInterp interp() const { return interp_; }
  void setInterp(CurveInterp i) { interp_ = i; }
  CurveWrap wrap() const { return wrap_; }
  void setWrap(CurveWrap w) { wrap_ = w; }

  float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
  float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

  bool operator==(const Curve&) const = default;

 private:
  float wrapTime(float t) const;
  std::vector<CurveKey> keys_;
  CurveInterp interp_ = CurveInterp::Hermite;
  CurveWrap wrap_ = CurveWrap::Clamp;
};

}  // namespace engine
