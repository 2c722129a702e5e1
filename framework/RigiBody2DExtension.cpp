/*
 * Computes a push away from an explosion that weakens linearly with distance, and applies it to a
 * 2D body.
 */
#include "framework/RigiBody2DExtension.hpp"

namespace VelmoFramework {

engine::Vec2 RigiBody2DExtension::ExplosionForce(const engine::Vec2& bodyPosition, float maxForce, float radius,
                                                 const engine::Vec2& posExplosion, float upWardModifier) {
  const engine::Vec2 offset = bodyPosition - posExplosion;
  const engine::Vec2 direction = engine::normalizeSafe(offset);
  // With radius 10 and distance 5, t is 0.5 and the strength is half of maxForce. A radius of zero
  // or less skips the division and gives strength 0.
  const float t = radius > 0.0f ? glm::length(offset) / radius : 1.0f;
  const float strength = engine::lerp(maxForce, 0.0f, t);
  // The upward part is added whole, unscaled by distance.
  return engine::Vec2(0.0f, upWardModifier) + direction * strength;
}

void RigiBody2DExtension::AddExplosionForce(engine::RigidBody2D& origin, float maxForce, float radius,
                                            const engine::Vec2& posExplosion, float upWardModifier,
                                            engine::ForceMode2D forceMode) {
  origin.addForce(ExplosionForce(origin.position(), maxForce, radius, posExplosion, upWardModifier), forceMode);
}

void RigiBody2DExtension::ChangePosition(engine::RigidBody2D& origin, float newX, float newY) {
  origin.setPositionKeep(newX, newY);
}

}  // namespace VelmoFramework
