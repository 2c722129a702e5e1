#pragma once
// Helpers on 2D rigid bodies: a radial blast and a position setter that keeps NaN
// components.
#include "engine/core/math.hpp"
#include "engine/physics2d/physics2d.hpp"

namespace VelmoFramework {

class RigiBody2DExtension {
 public:
  RigiBody2DExtension() = delete;

  // Pushes the body away from a blast (see ExplosionForce) in the given force mode.
  static void AddExplosionForce(engine::RigidBody2D& origin, float maxForce, float radius,
                                const engine::Vec2& posExplosion, float upWardModifier,
                                engine::ForceMode2D forceMode = engine::ForceMode2D::Force);
  // Moves the body, keeping a component passed as NaN.
  static void ChangePosition(engine::RigidBody2D& origin, float newX, float newY);

  // The force a blast at `posExplosion` puts on a body at `bodyPosition`: (0, upWardModifier)
  // plus the direction away from the blast times a strength falling linearly from
  // maxForce at the centre to 0 at `radius` and beyond. A body at the centre gets no
  // direction; a radius of 0 or less gives no push.
  static engine::Vec2 ExplosionForce(const engine::Vec2& bodyPosition, float maxForce, float radius,
                                     const engine::Vec2& posExplosion, float upWardModifier);
};

}  // namespace VelmoFramework
