/*
 * Implements the box, plane and colour operations that are too long for the header. Boxes are
 * stored as centre and half size, so the box tests first derive the min and max corners, and
 * growing a box goes back through setMinMax. Plane queries rest on the signed distance to a
 * normalised normal.
 */
#include "engine/core/geometry.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace engine {

Bounds Bounds::fromMinMax(const Vec3& mn, const Vec3& mx) {
  Bounds b;
  b.setMinMax(mn, mx);
  return b;
}

void Bounds::setMinMax(const Vec3& mn, const Vec3& mx) {
  extents = (mx - mn) * 0.5f;
  // Uses the half size computed just above: corners 1 and 5 give extents 2 and centre 3.
  center = mn + extents;
}

void Bounds::encapsulate(const Vec3& point) { setMinMax(glm::min(min(), point), glm::max(max(), point)); }

void Bounds::encapsulate(const Bounds& other) {
  // Adding two opposite corners is enough, since the box is axis-aligned.
  encapsulate(other.center - other.extents);
  encapsulate(other.center + other.extents);
}

bool Bounds::contains(const Vec3& p) const {
  const Vec3 mn = min();
  const Vec3 mx = max();
  return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::intersects(const Bounds& o) const {
  const Vec3 amn = min(), amx = max(), bmn = o.min(), bmx = o.max();
  // Boxes overlap only if their ranges overlap on all three axes; touching faces count.
  return amn.x <= bmx.x && amx.x >= bmn.x && amn.y <= bmx.y && amx.y >= bmn.y && amn.z <= bmx.z && amx.z >= bmn.z;
}

Vec3 Bounds::closestPoint(const Vec3& p) const { return glm::clamp(p, min(), max()); }

float Bounds::sqrDistance(const Vec3& p) const {
  // A point inside is its own closest point, so the result is 0.
  const Vec3 d = p - closestPoint(p);
  return glm::dot(d, d);
}

bool Bounds::intersectRay(const Ray& ray, float& distance) const {
  // Slab test; a zero direction component means that slab must already hold the origin.
  const Vec3 mn = min();
  const Vec3 mx = max();
  // Starting at 0 rejects boxes behind the origin: their exit distance is negative, so tmin >
  // tmax.
  float tmin = 0.0f;
  float tmax = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    const float o = ray.origin[i];
    const float d = ray.direction[i];
    if (d == 0.0f) {
      if (o < mn[i] || o > mx[i]) return false;
      continue;
    }
    float t1 = (mn[i] - o) / d;
    float t2 = (mx[i] - o) / d;
    // A negative direction meets the max face first; the swap keeps t1 as entry and t2 as exit.
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tmin) tmin = t1;
    if (t2 < tmax) tmax = t2;
    if (tmin > tmax) return false;
  }
  // Written only on a hit. Along +x from 0, a box spanning 2 to 4 gives 2.
  distance = tmin;
  return true;
}

// distance is computed from the already normalised normal, which relies on normal being declared
// first: n = (0, 2, 0) through (0, 3, 0) gives distance -3.
Plane::Plane(const Vec3& n, const Vec3& point) : normal(normalizeSafe(n)), distance(-glm::dot(normal, point)) {}

Plane::Plane(const Vec3& a, const Vec3& b, const Vec3& c)
    : normal(normalizeSafe(glm::cross(b - a, c - a))), distance(-glm::dot(normal, a)) {}

bool Plane::sameSide(const Vec3& a, const Vec3& b) const {
  const float da = signedDistance(a);
  const float db = signedDistance(b);
  // Points on the plane count with the negative side, matching getSide.
  return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
}

bool Plane::raycast(const Ray& ray, float& enter) const {
  const float along = glm::dot(ray.direction, normal);
  const float toPlane = -glm::dot(ray.origin, normal) - distance;
  if (std::fabs(along) < 1e-7f) {
    enter = 0.0f;
    return false;
  }
  // From height 5 straight down onto the plane y = 0 with its normal up, this is -5 / -1 = 5.
  enter = toPlane / along;
  return enter > 0.0f;
}

Color32 Color32::fromColor(const Color& c) {
  // Clamping first keeps the result within a byte; 0.5 becomes 127.5 and rounds to 128.
  const auto ch = [](float v) { return static_cast<std::uint8_t>(roundToIntEven(clamp01(v) * 255.0f)); };
  return Color32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

Color lerp(const Color& a, const Color& b, float t) { return lerpUnclamped(a, b, clamp01(t)); }

Color lerpUnclamped(const Color& a, const Color& b, float t) {
  return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

}  // namespace engine
