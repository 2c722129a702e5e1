#pragma once
// Pure helpers on 2D and 3D vectors.
#include "engine/core/math.hpp"

namespace VelmoFramework {

class VectorExtension {
 public:
  VectorExtension() = delete;

  // The vector with each non-NaN argument replacing its component.
  static engine::Vec2 ChangeMember(const engine::Vec2& origin, float newX, float newY);
  static engine::Vec3 ChangeMember(const engine::Vec3& origin, float newX, float newY, float newZ);

  // A vector shorter than minMagnitude is stretched to it along its own direction; a
  // longer one, and the zero vector, come back unchanged.
  static engine::Vec2 ClaimMinMagnitude(const engine::Vec2& origin, float minMagnitude);
  static engine::Vec3 ClaimMinMagnitude(const engine::Vec3& origin, float minMagnitude);
};

}  // namespace VelmoFramework
