/*
 * Evaluates a smooth curve through a list of points and converts distance along it to a curve
 * parameter. The constructor removes duplicates, counts segments and fills a running length table,
 * which paramAtDistance searches and then refines. Every evaluation gets its four control points
 * from controls, which hides the difference between open and closed paths. A separate function
 * turns a travel direction into a follower's rotation.
 */
#include "engine/core/path.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The curve runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape it. For evenly spaced
// values 0, 1, 2, 3 the higher terms cancel and t = 0.5 gives 1.5.
Vec3 crPoint(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

// Derivative of crPoint by t. It is (p2 - p0) / 2 at the start and (p3 - p1) / 2 at the end, so
// neighbouring segments meet with the same tangent.
Vec3 crTangent(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  return 0.5f * ((p2 - p0) + 2.0f * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t +
                 3.0f * (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t);
}

// Five-point Gauss-Legendre on [0, 1] for the length of a subdivision.
constexpr float kGaussX[5] = {0.04691008f, 0.23076534f, 0.5f, 0.76923466f, 0.95308992f};
constexpr float kGaussW[5] = {0.11846344f, 0.23931434f, 0.28444444f, 0.23931434f, 0.11846344f};

// Integrates speed over [a, b]. The weights sum to 1, so the weighted mean speed is multiplied by
// the interval width.
float arcLength(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float a, float b) {
  float sum = 0.0f;
  for (int i = 0; i < 5; ++i) sum += kGaussW[i] * glm::length(crTangent(p0, p1, p2, p3, a + (b - a) * kGaussX[i]));
  return sum * (b - a);
}

bool samePoint(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  // Compares squared lengths, so points closer than 1e-6 units count as equal.
  return glm::dot(d, d) < 1e-12f;
}

}  // namespace

CatmullRomPath::CatmullRomPath(std::vector<Vec3> points, bool closed, int resolution)
    : closed_(closed), resolution_(std::max(1, resolution)) {
  for (const Vec3& p : points)
    if (points_.empty() || !samePoint(points_.back(), p)) points_.push_back(p);
  if (closed_ && points_.size() > 1 && samePoint(points_.back(), points_.front())) points_.pop_back();
  const int n = static_cast<int>(points_.size());
  // Four points give three segments when open and four when closed. Fewer than two points give
  // none, and the evaluators handle that case first.
  segments_ = n < 2 ? 0 : (closed_ ? n : n - 1);

  // Entry 0 stays zero, and entry s * resolution_ + i is the length up to step i of segment s.
  // Three segments at resolution 10 need 31 entries.
  table_.assign(static_cast<size_t>(segments_) * resolution_ + 1, 0.0f);
  float total = 0.0f;
  size_t k = 1;
  for (int s = 0; s < segments_; ++s) {
    Vec3 p0, p1, p2, p3;
    controls(s, p0, p1, p2, p3);
    for (int i = 0; i < resolution_; ++i) {
      const float a = static_cast<float>(i) / resolution_;
      const float b = static_cast<float>(i + 1) / resolution_;
      total += arcLength(p0, p1, p2, p3, a, b);
      table_[k++] = total;
    }
  }
  length_ = total;
}

void CatmullRomPath::controls(int seg, Vec3& p0, Vec3& p1, Vec3& p2, Vec3& p3) const {
  const int n = static_cast<int>(points_.size());
  if (closed_) {
    // The second modulo handles negative indices, as % keeps the sign: with n = 4, -1 becomes 3.
    auto at = [&](int i) { return points_[static_cast<size_t>(((i % n) + n) % n)]; };
    p0 = at(seg - 1);
    p1 = at(seg);
    p2 = at(seg + 1);
    p3 = at(seg + 2);
    return;
  }
  // Open ends continue straight: the missing neighbour is the reflection of the next one.
  p1 = points_[static_cast<size_t>(seg)];
  p2 = points_[static_cast<size_t>(seg + 1)];
  // With p1 = 0 and p2 = 2 the reflected p0 is -2. An open path of two points reflects both ends
  // and becomes a straight line at constant speed.
  p0 = seg > 0 ? points_[static_cast<size_t>(seg - 1)] : 2.0f * p1 - p2;
  p3 = seg + 2 < n ? points_[static_cast<size_t>(seg + 2)] : 2.0f * p2 - p1;
}

Vec3 CatmullRomPath::point(float u) const {
  if (segments_ == 0) return points_.empty() ? Vec3(0.0f) : points_.front();
  u = std::clamp(u, 0.0f, static_cast<float>(segments_));
  // At the far end u equals segments_, which is no valid segment. With three segments, u = 3
  // becomes segment 2 at t = 1, the last point.
  const int seg = std::min(static_cast<int>(u), segments_ - 1);
  Vec3 p0, p1, p2, p3;
  controls(seg, p0, p1, p2, p3);
  return crPoint(p0, p1, p2, p3, u - static_cast<float>(seg));
}

Vec3 CatmullRomPath::tangent(float u) const {
  if (segments_ == 0) return Vec3(0.0f);
  u = std::clamp(u, 0.0f, static_cast<float>(segments_));
  const int seg = std::min(static_cast<int>(u), segments_ - 1);
  Vec3 p0, p1, p2, p3;
  controls(seg, p0, p1, p2, p3);
  return crTangent(p0, p1, p2, p3, u - static_cast<float>(seg));
}

float CatmullRomPath::paramAtDistance(float s) const {
  if (segments_ == 0) return 0.0f;
  if (!(length_ > 0.0f)) return 0.0f;
  // The negated test also sends NaN to the start.
  if (!(s > 0.0f)) return 0.0f;
  if (s >= length_) return static_cast<float>(segments_);
  // First table entry past s; the sample before it starts the subdivision holding s.
  const auto it = std::upper_bound(table_.begin(), table_.end(), s);
  // Since table_[0] is 0 and s is positive here, hi is at least 1 and lo cannot wrap.
  const size_t hi = std::min(static_cast<size_t>(it - table_.begin()), table_.size() - 1);
  const size_t lo = hi - 1;
  const float want = s - table_[lo];
  const float span = table_[hi] - table_[lo];
  // At resolution 10, lo = 23 means segment 2 with a = 0.3 and b = 0.4.
  const int seg = static_cast<int>(lo / static_cast<size_t>(resolution_));
  const float a = static_cast<float>(lo % static_cast<size_t>(resolution_)) / resolution_;
  const float b = a + 1.0f / resolution_;
  // First guess: assumes constant speed within the subdivision.
  float t = span > 0.0f ? a + (b - a) * (want / span) : a;
  // Newton on the arc length inside the subdivision keeps the speed constant.
  Vec3 p0, p1, p2, p3;
  controls(seg, p0, p1, p2, p3);
  const float tolerance = 1e-5f * span;
  for (int i = 0; i < 3; ++i) {
    const float err = arcLength(p0, p1, p2, p3, a, t) - want;
    if (std::fabs(err) <= tolerance) break;
    const float speed = glm::length(crTangent(p0, p1, p2, p3, t));
    // Dividing by a speed near zero would throw t far off, so the current estimate is kept.
    if (speed < 1e-6f) break;
    t = std::clamp(t - err / speed, a, b);
  }
  return static_cast<float>(seg) + t;
}

float CatmullRomPath::distanceAtPoint(size_t i) const {
  // Point i starts at entry i * resolution_; larger indices are clamped to the full length.
  const size_t k = std::min(i * static_cast<size_t>(resolution_), table_.size() - 1);
  return table_[k];
}

Quat orientAlong(const Vec3& direction, const Vec3& forward, const Vec3& up, bool topDown2D, const Quat& fallback) {
  if (topDown2D) {
    const Vec2 d(direction.x, direction.y);
    if (glm::dot(d, d) < 1e-12f) return fallback;
    Vec2 f(forward.x, forward.y);
    if (glm::dot(f, f) < 1e-12f) f = Vec2(1.0f, 0.0f);
    // Direction (0, 1) with forward (1, 0) gives a quarter turn about z. A forward axis with no xy
    // part is replaced by +x above.
    const float angle = std::atan2(d.y, d.x) - std::atan2(f.y, f.x);
    return glm::angleAxis(angle, Vec3(0.0f, 0.0f, 1.0f));
  }
  if (glm::dot(direction, direction) < 1e-12f) return fallback;
  // The follower's own frame: its forward axis with its +y as up.
  const Quat own = lookRotation(forward, Vec3(0.0f, 1.0f, 0.0f));
  // The inverse first undoes the follower's own frame, then the result is aimed along the
  // direction. If direction equals forward and up is +y, the two cancel to no rotation.
  return glm::normalize(lookRotation(direction, up) * glm::inverse(own));
}

}  // namespace engine
