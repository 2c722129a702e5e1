#pragma once
// Boxes, planes, rays and colours.
#include <cstdint>

#include "engine/core/math.hpp"

namespace engine {

struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length, or zero when built from a zero vector

  Ray() = default;
  Ray(const Vec3& o, const Vec3& dir) : origin(o), direction(normalizeSafe(dir)) {}
  Vec3 point(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box kept as centre and half size. The default is the zero box at the
// origin: encapsulating into it keeps the origin inside.
struct Bounds {
  Vec3 center{0.0f};
  Vec3 extents{0.0f};

  Bounds() = default;
  Bounds(const Vec3& c, const Vec3& size) : center(c), extents(size * 0.5f) {}
  static Bounds fromMinMax(const Vec3& mn, const Vec3& mx);

  Vec3 size() const { return extents * 2.0f; }
  void setSize(const Vec3& s) { extents = s * 0.5f; }
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  void setMinMax(const Vec3& mn, const Vec3& mx);

  // Grows the size (not the half size) by `amount` on every axis.
  void expand(float amount) { extents += Vec3(amount * 0.5f); }
  void expand(const Vec3& amount) { extents += amount * 0.5f; }
  void encapsulate(const Vec3& point);
  void encapsulate(const Bounds& other);

  // Inclusive of the faces.
  bool contains(const Vec3& point) const;
  bool intersects(const Bounds& other) const;
  Vec3 closestPoint(const Vec3& point) const;
  float sqrDistance(const Vec3& point) const;
  // Entry distance along the ray, 0 when the origin is inside.
  bool intersectRay(const Ray& ray, float& distance) const;

  bool operator==(const Bounds&) const = default;
};

// Points p with dot(normal, p) + distance == 0; the normal side is positive.
struct Plane {
  Vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;

  Plane() = default;
  Plane(const Vec3& n, float d) : normal(normalizeSafe(n)), distance(d) {}
  Plane(const Vec3& n, const Vec3& point);
  // Counter-clockwise a, b, c seen from the positive side.
  Plane(const Vec3& a, const Vec3& b, const Vec3& c);

  void setNormalAndPosition(const Vec3& n, const Vec3& point) { *this = Plane(n, point); }
  void set3Points(const Vec3& a, const Vec3& b, const Vec3& c) { *this = Plane(a, b, c); }

  float signedDistance(const Vec3& p) const { return glm::dot(normal, p) + distance; }
  // True on the side the normal points to; points on the plane are not.
  bool getSide(const Vec3& p) const { return signedDistance(p) > 0.0f; }
  bool sameSide(const Vec3& a, const Vec3& b) const;
  Vec3 closestPoint(const Vec3& p) const { return p - normal * signedDistance(p); }
  Plane flipped() const { return Plane(-normal, -distance); }

  // Distance along the ray to the plane in `enter`: negative when the plane is behind the
  // origin, 0 when the ray runs parallel. True only for a hit in front.
  bool raycast(const Ray& ray, float& enter) const;
};

struct Color32;

// Linear float RGBA; components are not clamped.
struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  // 8-bit channels as c / 255.
  static constexpr Color fromBytes(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8, std::uint8_t a8 = 255) {
    return Color(r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, a8 / 255.0f);
  }
  static Color fromVec4(const Vec4& v) { return Color(v.x, v.y, v.z, v.w); }
  Vec4 toVec4() const { return Vec4(r, g, b, a); }
  constexpr Color withAlpha(float alpha) const { return Color(r, g, b, alpha); }

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 1, 0, 1}; }
  static constexpr Color cyan() { return {0, 1, 1, 1}; }
  static constexpr Color magenta() { return {1, 0, 1, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  // Component-wise, as tints combine.
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  bool operator==(const Color&) const = default;
};

// 8-bit RGBA.
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
      : r(r_), g(g_), b(b_), a(a_) {}
  constexpr Color toColor() const { return Color::fromBytes(r, g, b, a); }
  // Each channel clamped to [0, 1], times 255, rounded to nearest (halves to even).
  static Color32 fromColor(const Color& c);
  bool operator==(const Color32&) const = default;
};

// t clamped to [0, 1].
Color lerp(const Color& a, const Color& b, float t);
Color lerpUnclamped(const Color& a, const Color& b, float t);

}  // namespace engine
