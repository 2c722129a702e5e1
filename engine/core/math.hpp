#pragma once
// Math conventions: x right, y up, z away from the viewer; right-handed rotations about
// the numeric axes. Euler angles are degrees applied about z, then x, then y (q = qy*qx*qz).
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Vec2i = glm::ivec2;
using Quat = glm::quat;  // glm::quat(w, x, y, z)
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilonNormalize = 1e-5f;

inline Quat identityQuat() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Euler degrees -> rotation (z, then x, then y about the parent's axes).
Quat euler(const Vec3& degrees);
inline Quat euler(float x, float y, float z) { return euler(Vec3(x, y, z)); }
// Rotation -> Euler degrees, each in [0, 360); always decomposed from the quaternion:
// x = asin(-R12), y = atan2(R02, R22), z = atan2(R10, R11); a value within 1e-4 of 360
// reads 0. When |R12| > 0.9999 (x within about 0.81 of +-90) the rotation is taken as
// gimbal-locked: z = 0 and y = atan2(-R20, R00), which is only approximately the input.
Vec3 toEuler(const Quat& q);

// Angle in degrees mapped from [0, 360) to (-180, 180]; other inputs are reduced first.
float wrapAngle(float degrees);

Quat angleAxis(float degrees, const Vec3& axis);
// Angle in degrees between two rotations; 0 when they are approxEqual.
float angleBetween(const Quat& a, const Quat& b);
// Rotation whose z axis is `forward` and whose y axis is as close to `up` as possible.
// A zero forward gives the identity; a forward parallel to up (or a zero up) uses +z as
// up, or +x when forward lies along z.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Shortest-arc rotation from a to b; opposite vectors turn 180 about +z when +z is
// perpendicular to them, else about the perpendicular axis nearest +y (+y itself when
// possible). A zero vector gives the identity.
Quat fromToRotation(const Vec3& from, const Vec3& to);
// t clamped to [0, 1]; b is negated when dot(a, b) < 0; the result is normalised.
Quat nlerp(const Quat& a, const Quat& b, float t);
// t clamped to [0, 1], shortest path, constant angular speed.
Quat slerp(const Quat& a, const Quat& b, float t);
// |dot| > 1 - 1e-6.
bool approxEqual(const Quat& a, const Quat& b);

// Normalised vector, or zero below a length of 1e-5.
Vec3 normalizeSafe(const Vec3& v);
Vec2 normalizeSafe(const Vec2& v);

// --- Quaternions -------------------------------------------------------------------
// Multiply, inverse and dot are glm's: a * b, glm::inverse(q), glm::dot(a, b).

inline Vec3 rotate(const Quat& q, const Vec3& v) { return q * v; }
// Rotation's axes in the parent frame.
inline Vec3 rightOf(const Quat& q) { return q * Vec3(1, 0, 0); }
inline Vec3 upOf(const Quat& q) { return q * Vec3(0, 1, 0); }
inline Vec3 forwardOf(const Quat& q) { return q * Vec3(0, 0, 1); }

// --- Scalars -----------------------------------------------------------------------

// Tests the lower bound first, so with lo > hi anything below lo gives lo and the rest hi.
inline float clamp(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
inline int clamp(int v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

// t is clamped to [0, 1].
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 lerp(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * clamp01(t); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
inline Vec4 lerp(const Vec4& a, const Vec4& b, float t) { return a + (b - a) * clamp01(t); }
inline Vec2 lerpUnclamped(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * t; }
inline Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
float inverseLerp(float a, float b, float v);

// t mapped into [0, length).
float repeat(float t, float length);
// Shortest signed difference from a to b in degrees, in (-180, 180].
float deltaAngle(float a, float b);
// Lerp of angles in degrees the short way round; t clamped. The result is not wrapped.
float lerpAngle(float a, float b, float t);

inline float atan2Deg(float y, float x) { return std::atan2(y, x) * kRad2Deg; }

// Round to nearest with halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
float roundHalfEven(float v);
double roundHalfEven(double v);
// Round to nearest with halves away from zero (2.5 -> 3, -2.5 -> -3).
float roundHalfAway(float v);
// Integer forms saturate at the type's range; NaN gives 0.
int roundToIntEven(float v);
int roundToIntAway(float v);
std::int64_t roundToInt64Even(double v);

// --- Vectors -----------------------------------------------------------------------

inline float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
inline float distance(const Vec2& a, const Vec2& b) { return glm::length(a - b); }
// Distance over x and y only.
inline float distanceXY(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.y - b.y)); }
inline Vec2 xy(const Vec3& v) { return Vec2(v.x, v.y); }
inline Vec3 toVec3(const Vec2& v, float z = 0.0f) { return Vec3(v.x, v.y, z); }

// Unsigned angle in degrees between two directions, 0 when either is zero.
float angleDeg(const Vec3& from, const Vec3& to);
float angleDeg(const Vec2& from, const Vec2& to);
// Signed angle in degrees from `from` to `to`, positive counter-clockwise, in (-180, 180].
float signedAngle(const Vec2& from, const Vec2& to);
// 2D vector turned counter-clockwise by `degrees`.
Vec2 rotate(const Vec2& v, float degrees);

}  // namespace engine
