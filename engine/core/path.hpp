#pragma once
// Catmull-Rom curves through a list of points, with an arc-length table for constant-speed
// travel, and the orientation of a follower along the curve.
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

class CatmullRomPath {
 public:
  static constexpr int kDefaultResolution = 10;

  CatmullRomPath() = default;
  // Consecutive duplicate points are dropped (a zero-length segment would make a loop), and
  // so is a last point equal to the first on a closed path. `resolution` subdivisions per
  // segment make the arc-length table.
  CatmullRomPath(std::vector<Vec3> points, bool closed, int resolution = kDefaultResolution);

  const std::vector<Vec3>& points() const { return points_; }
  bool closed() const { return closed_; }
  int resolution() const { return resolution_; }
  // Open: points - 1; closed: one more, from the last point back to the first.
  int segmentCount() const { return segments_; }
  // Arc length, integrated over each subdivision.
  float length() const { return length_; }

  // u runs over [0, segmentCount()]: the integer part picks the segment. Clamped.
  Vec3 point(float u) const;
  // dP/du; zero on a single-point path.
  Vec3 tangent(float u) const;

  // Curve parameter at arc length s (clamped to [0, length()]).
  float paramAtDistance(float s) const;
  Vec3 pointAtDistance(float s) const { return point(paramAtDistance(s)); }
  // Arc length at the start of point i (i in [0, points().size()]; the last is the wrap
  // point of a closed path).
  float distanceAtPoint(size_t i) const;

 private:
  void controls(int seg, Vec3& p0, Vec3& p1, Vec3& p2, Vec3& p3) const;

  std::vector<Vec3> points_;
  std::vector<float> table_;  // cumulative length at each subdivision, size segments*res+1
  bool closed_ = false;
  int resolution_ = kDefaultResolution;
  int segments_ = 0;
  float length_ = 0.0f;
};

// Rotation that turns the follower's `forward` axis along `direction`, keeping its +y axis
// as close to `up` as possible. In top-down 2D mode only the turn about z is used: the
// xy part of `forward` is turned onto the xy part of `direction`. Returns `fallback` when
// the direction has no usable length.
Quat orientAlong(const Vec3& direction, const Vec3& forward, const Vec3& up, bool topDown2D, const Quat& fallback);

}  // namespace engine
