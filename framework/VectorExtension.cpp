/*
 * Builds a changed copy of a vector, taking NaN as "leave this component alone" and scaling
 * vectors that are too short.
 */
#include "framework/VectorExtension.hpp"

#include <cmath>

namespace VelmoFramework {

namespace {
// Zero and negative values count as real replacements: keep(0, 3) gives 0, while keep(NaN, 3)
// gives 3.
float keep(float value, float current) { return std::isnan(value) ? current : value; }
}  // namespace

engine::Vec2 VectorExtension::ChangeMember(const engine::Vec2& origin, float newX, float newY) {
  return {keep(newX, origin.x), keep(newY, origin.y)};
}

engine::Vec3 VectorExtension::ChangeMember(const engine::Vec3& origin, float newX, float newY, float newZ) {
  return {keep(newX, origin.x), keep(newY, origin.y), keep(newZ, origin.z)};
}

engine::Vec2 VectorExtension::ClaimMinMagnitude(const engine::Vec2& origin, float minMagnitude) {
  if (glm::length(origin) >= minMagnitude) return origin;
  // (3, 4) has length 5, so a minimum of 10 gives (6, 8).
  return engine::normalizeSafe(origin) * minMagnitude;
}

engine::Vec3 VectorExtension::ClaimMinMagnitude(const engine::Vec3& origin, float minMagnitude) {
  if (glm::length(origin) >= minMagnitude) return origin;
  return engine::normalizeSafe(origin) * minMagnitude;
}

}  // namespace VelmoFramework
