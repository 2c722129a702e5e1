#pragma once
// Helpers on 2D rigid bodies: a radial blast and a position setter that keeps NaN
// components.
#include "engine/core/math.hpp"

namespace VelmoFramework {

class RigiBody2DExtension {
 public:
  RigiBody2DExtension() = delete;

  // The force a blast at `posExplosion` puts on a body at `bodyPosition`: (0, upWardModifier)
  // plus the direction away from the blast times a strength falling linearly from
  // maxForce at the centre to 0 at `radius` and beyond. A body at the centre gets no
  // direction; a radius of 0 or less gives no push.
  static engine::Vec2 ExplosionForce(const engine::Vec2& bodyPosition, float maxForce, float radius,
                                     const engine::Vec2& posExplosion, float upWardModifier);
  // A position with each non-NaN argument replacing its component.
  static engine::Vec2 KeepPosition(const engine::Vec2& current, float newX, float newY);
};

}  // namespace VelmoFramework
