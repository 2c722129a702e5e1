/*
 * Implements the rotation, angle and rounding helpers on top of glm. Trigonometry on degrees
 * mostly runs in double and narrows to float at the end, which keeps common angles exact-looking.
 * Degenerate input is caught early: the quaternion builders pass through normalizeSafe or
 * normalizedOrIdentity and fall back to the identity, and the angle functions return 0. The angle
 * helpers build on each other, with lerpAngle using deltaAngle, which uses repeat; the integer
 * conversions round first and then saturate.
 */
#include "engine/core/math.hpp"

#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kDeg2RadD = kPiD / 180.0;
constexpr double kRad2DegD = 180.0 / kPiD;

// Half-angle rotation about one numeric axis, computed in double so that 90 and 180
// give the cleanest floats.
Quat axisQuat(double degrees, int axis) {
  const double half = degrees * kDeg2RadD * 0.5;
  const float c = static_cast<float>(std::cos(half));
  const float s = static_cast<float>(std::sin(half));
  switch (axis) {
    case 0:
      return Quat(c, s, 0.0f, 0.0f);
    case 1:
      return Quat(c, 0.0f, s, 0.0f);
    default:
      return Quat(c, 0.0f, 0.0f, s);
  }
}

// Read-back angle in [0, 360); a value within 1e-4 of 360 reads 0.
float to360(double degrees) {
  // One addition is enough, because asin and atan2 never return less than -180.
  if (degrees < 0.0) degrees += 360.0;
  float f = static_cast<float>(degrees);
  if (f >= 360.0f - 1e-4f || f <= 0.0f) f = 0.0f;  // also turns -0 into +0
  return f;
}

Quat normalizedOrIdentity(const Quat& q) {
  const float len = std::sqrt(glm::dot(q, q));
  // Written as a negated test so that a NaN length also gives the identity.
  if (!(len > 1e-12f)) return identityQuat();
  return q * (1.0f / len);
}

}  // namespace

Quat euler(const Vec3& degrees) {
  const Quat qx = axisQuat(degrees.x, 0);
  const Quat qy = axisQuat(degrees.y, 1);
  const Quat qz = axisQuat(degrees.z, 2);
  return qy * qx * qz;
}

Vec3 toEuler(const Quat& qIn) {
  // Decompose R = Ry * Rx * Rz in double, normalising in double too: that keeps the
  // float rounding of the components from showing (yaw 90 reads 90, not 90.00001).
  double w = qIn.w, x = qIn.x, y = qIn.y, z = qIn.z;
  const double len = std::sqrt(w * w + x * x + y * y + z * z);
  if (!(len > 1e-12)) return Vec3(0.0f);
  w /= len;
  x /= len;
  y /= len;
  z /= len;
  const double r00 = 1.0 - 2.0 * (y * y + z * z);
  const double r02 = 2.0 * (x * z + w * y);
  const double r10 = 2.0 * (x * y + w * z);
  const double r11 = 1.0 - 2.0 * (x * x + z * z);
  const double r12 = 2.0 * (y * z - w * x);
  const double r20 = 2.0 * (x * z - w * y);
  const double r22 = 1.0 - 2.0 * (x * x + y * y);

  // Rounding can push the value slightly past 1, where asin would return NaN.
  const double s = std::fmax(-1.0, std::fmin(1.0, -r12));
  const double ex = std::asin(s) * kRad2DegD;
  double ey;
  double ez;
  if (std::fabs(r12) > 0.9999) {
    // Gimbal lock: y and z turn about the same axis; put it all in y.
    ez = 0.0;
    // With z taken as 0, R is Ry * Rx, whose first column is (cos y, 0, -sin y), so y comes from
    // r00 and r20.
    ey = std::atan2(-r20, r00) * kRad2DegD;
  } else {
    // r02 and r22 are sin y and cos y, both scaled by cos x; r10 and r11 hold z the same way. Cos
    // x is positive here, so it cancels inside atan2.
    ey = std::atan2(r02, r22) * kRad2DegD;
    ez = std::atan2(r10, r11) * kRad2DegD;
  }
  return Vec3(to360(ex), to360(ey), to360(ez));
}

float wrapAngle(float degrees) {
  if (!std::isfinite(degrees)) return degrees;
  float a = degrees;
  if (a < 0.0f || a >= 360.0f) {
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    if (a >= 360.0f) a = 0.0f;  // a tiny negative rounds up to 360
  }
  // The upper half of the circle becomes negative: 270 gives -90, while 180 stays. An input of
  // -180 was first raised to 180, so it reads 180 too.
  return a > 180.0f ? a - 360.0f : a;
}

Quat angleAxis(float degrees, const Vec3& axis) {
  const Vec3 n = normalizeSafe(axis);
  // The exact comparison works because normalizeSafe returns a true zero vector for short input.
  if (n == Vec3(0.0f)) return identityQuat();
  const double half = static_cast<double>(degrees) * kDeg2RadD * 0.5;
  const float s = static_cast<float>(std::sin(half));
  return Quat(static_cast<float>(std::cos(half)), n.x * s, n.y * s, n.z * s);
}

float angleBetween(const Quat& a, const Quat& b) {
  // Near a dot of 1, acos magnifies rounding noise, so unit rotations less than about 0.16 degrees
  // apart read as 0.
  if (approxEqual(a, b)) return 0.0f;
  // The absolute value is needed because q and -q are the same rotation.
  const double d = std::fabs(static_cast<double>(glm::dot(normalizedOrIdentity(a), normalizedOrIdentity(b))));
  return static_cast<float>(2.0 * std::acos(std::fmin(d, 1.0)) * kRad2DegD);
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 f = normalizeSafe(forward);
  if (f == Vec3(0.0f)) return identityQuat();
  Vec3 u = normalizeSafe(up);
  Vec3 x = glm::cross(u, f);
  if (glm::length(x) < 1e-6f) {
    // Forward parallel to up (or no up): +z, or +x when forward lies along z.
    const bool alongZ = glm::length(glm::cross(Vec3(0, 0, 1), f)) < 1e-6f;
    u = alongZ ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    x = glm::cross(u, f);
  }
  x = glm::normalize(x);
  // Replaces the given up with one perpendicular to both axes. f and x are already unit length and
  // at right angles, so y needs no normalising.
  const Vec3 y = glm::cross(f, x);
  Mat3 m(x, y, f);  // columns
  return normalizedOrIdentity(glm::quat_cast(m));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
  const Vec3 a = normalizeSafe(from);
  const Vec3 b = normalizeSafe(to);
  if (a == Vec3(0.0f) || b == Vec3(0.0f)) return identityQuat();
  const float d = glm::dot(a, b);
  if (d >= 1.0f - 1e-6f) return identityQuat();
  if (d <= -1.0f + 1e-6f) {
    // Opposite: half turn about +z when it is perpendicular, so XY pointing stays in the
    // plane; otherwise about the perpendicular axis nearest +y (+y itself when possible).
    Vec3 axis;
    if (std::fabs(a.z) < 1e-6f) {
      axis = Vec3(0, 0, 1);
    } else {
      // Removes from +y its part along a. a.z is not zero here, so a does not lie along y and
      // something is left to normalise.
      axis = Vec3(0, 1, 0) - a * a.y;
      axis = glm::normalize(axis);
    }
    return Quat(0.0f, axis.x, axis.y, axis.z);
  }
  const Vec3 c = glm::cross(a, b);
  // (1 + cos, sin * axis) points the same way as the half-angle quaternion, so normalising it
  // avoids any trigonometry. From +x to +y, d is 0 and c is (0, 0, 1), giving (1, 0, 0, 1) and
  // then 90 degrees about z. Near d = -1 this sum vanishes, hence the separate branch above.
  return normalizedOrIdentity(Quat(1.0f + d, c.x, c.y, c.z));
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  Quat bb = b;
  // Negating b keeps its rotation but makes the blend take the shorter arc.
  if (glm::dot(a, b) < 0.0f) bb = -b;
  const Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
  return normalizedOrIdentity(r);
}

Quat slerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  const Quat an = normalizedOrIdentity(a);
  Quat bn = normalizedOrIdentity(b);
  float d = glm::dot(an, bn);
  if (d < 0.0f) {
    bn = -bn;
    d = -d;
  }
  // For nearly equal rotations sinTheta approaches 0 and the divisions below lose precision; over
  // so small an arc a normalised lerp is practically the same.
  if (d > 0.9995f) return nlerp(an, bn, t);
  const float theta = std::acos(std::fmin(d, 1.0f));
  const float sinTheta = std::sin(theta);
  const float wa = std::sin((1.0f - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return normalizedOrIdentity(
      Quat(an.w * wa + bn.w * wb, an.x * wa + bn.x * wb, an.y * wa + bn.y * wb, an.z * wa + bn.z * wb));
}

// The dot is not divided by the lengths, so both inputs are expected to be unit quaternions.
bool approxEqual(const Quat& a, const Quat& b) { return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f; }

Vec3 normalizeSafe(const Vec3& v) {
  const float len = glm::length(v);
  return len > kEpsilonNormalize ? v / len : Vec3(0.0f);
}

Vec2 normalizeSafe(const Vec2& v) {
  const float len = glm::length(v);
  return len > kEpsilonNormalize ? v / len : Vec2(0.0f);
}

float inverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  // Also works with a > b: for a = 10, b = 0, v = 2.5 it is -7.5 / -10 = 0.75.
  return clamp01((v - a) / (b - a));
}

float repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  // floor, unlike fmod, carries negatives upward: -30 with length 360 becomes -30 + 360 = 330.
  float r = t - std::floor(t / length) * length;
  // Rounding can land exactly on `length` for tiny negative t.
  if (r >= length) r = 0.0f;
  if (r < 0.0f) r = 0.0f;
  return r;
}

float deltaAngle(float a, float b) {
  // From 350 to 10 the raw difference -340 repeats to 20; from 10 to 350 it is 340, which the next
  // step turns into -20.
  float d = repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// Halfway from 350 to 10 gives 360, not 0.
float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float roundHalfEven(float v) {
  if (!std::isfinite(v)) return v;
  const float f = std::floor(v);
  const float diff = v - f;  // exact for floats
  float r;
  if (diff > 0.5f) {
    r = f + 1.0f;
  } else if (diff < 0.5f) {
    r = f;
  } else {
    // An exact half picks the even neighbour: 2.5 has floor 2 and stays there, -2.5 has floor -3
    // and moves up to -2.
    r = std::fmod(f, 2.0f) == 0.0f ? f : f + 1.0f;
  }
  // Keeps the sign of zero, so -0.3 rounds to -0.
  return r == 0.0f ? std::copysign(0.0f, v) : r;
}

double roundHalfEven(double v) {
  if (!std::isfinite(v)) return v;
  const double f = std::floor(v);
  const double diff = v - f;
  double r;
  if (diff > 0.5) {
    r = f + 1.0;
  } else if (diff < 0.5) {
    r = f;
  } else {
    r = std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
  }
  return r == 0.0 ? std::copysign(0.0, v) : r;
}

float roundHalfAway(float v) { return std::round(v); }

namespace {
template <class Int, class F>
Int saturate(F r) {
  // Casting NaN or an out-of-range value to an integer is undefined in C++, so those cases are
  // settled before the cast.
  if (std::isnan(r)) return 0;
  // 2^(digits) is exactly representable; compare against it rather than max().
  constexpr F upper = static_cast<F>(std::numeric_limits<Int>::max()) + F(1);
  constexpr F lower = static_cast<F>(std::numeric_limits<Int>::min());
  if (r >= upper) return std::numeric_limits<Int>::max();
  if (r <= lower) return std::numeric_limits<Int>::min();
  return static_cast<Int>(r);
}
}  // namespace

int roundToIntEven(float v) { return saturate<int>(roundHalfEven(static_cast<double>(v))); }
int roundToIntAway(float v) { return saturate<int>(std::round(static_cast<double>(v))); }
std::int64_t roundToInt64Even(double v) { return saturate<std::int64_t>(roundHalfEven(v)); }

float angleDeg(const Vec3& from, const Vec3& to) {
  const double denom = std::sqrt(static_cast<double>(glm::dot(from, from)) * glm::dot(to, to));
  if (denom < 1e-15) return 0.0f;
  // Rounding can take parallel vectors just past 1, which acos would turn into NaN.
  const double c = std::fmax(-1.0, std::fmin(1.0, glm::dot(from, to) / denom));
  return static_cast<float>(std::acos(c) * kRad2DegD);
}

float angleDeg(const Vec2& from, const Vec2& to) { return angleDeg(Vec3(from, 0.0f), Vec3(to, 0.0f)); }

float signedAngle(const Vec2& from, const Vec2& to) {
  if (glm::dot(from, from) == 0.0f || glm::dot(to, to) == 0.0f) return 0.0f;
  const double cross = static_cast<double>(from.x) * to.y - static_cast<double>(from.y) * to.x;
  const double dot = static_cast<double>(from.x) * to.x + static_cast<double>(from.y) * to.y;
  float a = static_cast<float>(std::atan2(cross, dot) * kRad2DegD);
  // A tiny negative cross with a negative dot rounds to -180; it is folded onto 180 to keep the
  // range half-open.
  if (a <= -180.0f) a = 180.0f;
  return a;
}

Vec2 rotate(const Vec2& v, float degrees) {
  const double r = static_cast<double>(degrees) * kDeg2RadD;
  const float c = static_cast<float>(std::cos(r));
  const float s = static_cast<float>(std::sin(r));
  return Vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

}  // namespace engine
