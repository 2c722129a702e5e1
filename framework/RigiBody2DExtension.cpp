#include "framework/RigiBody2DExtension.hpp"

#include <cmath>

namespace VelmoFramework {

engine::Vec2 RigiBody2DExtension::ExplosionForce(const engine::Vec2& bodyPosition, float maxForce, float radius,
                                                 const engine::Vec2& posExplosion, float upWardModifier) {
  const engine::Vec2 offset = bodyPosition - posExplosion;
  const engine::Vec2 direction = engine::normalizeSafe(offset);
  const float t = radius > 0.0f ? glm::length(offset) / radius : 1.0f;
  const float strength = engine::lerp(maxForce, 0.0f, t);
  return engine::Vec2(0.0f, upWardModifier) + direction * strength;
}

engine::Vec2 RigiBody2DExtension::KeepPosition(const engine::Vec2& current, float newX, float newY) {
  return {std::isnan(newX) ? current.x : newX, std::isnan(newY) ? current.y : newY};
}

}  // namespace VelmoFramework
