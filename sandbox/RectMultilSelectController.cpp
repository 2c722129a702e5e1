#include "sandbox/RectMultilSelectController.hpp"

#include <cmath>

#include "engine/core/reflect.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace VelmoFramework {

void RectMultilSelectController::reflect(engine::Reflector<RectMultilSelectController>& r) {
  r.field("z_size", &RectMultilSelectController::z_size);
}

void RectMultilSelectController::onCreate() {
  boxCollider = engine::Ref<engine::BoxCollider>(gameObject().getComponent<engine::BoxCollider>());
  spriteRenderer = engine::Ref<engine::SpriteRenderer>(gameObject().getComponent<engine::SpriteRenderer>());
}

void RectMultilSelectController::onEnable() {
  isIgnoreTrigger = false;
  totalObjectSelected = 0;
}

void RectMultilSelectController::onDisable() { totalObjectSelected = 0; }

void RectMultilSelectController::onLateUpdate() { FollowSprite(); }

void RectMultilSelectController::FollowSprite() {
  engine::BoxCollider* box = boxCollider.get();
  engine::SpriteRenderer* sprite = spriteRenderer.get();
  if (!box || !sprite) return;
  const engine::Vec2 s = sprite->size();
  const engine::Vec3 size(std::abs(s.x), std::abs(s.y), z_size);
  const engine::Vec3 center(s.x * 0.5f, s.y * 0.5f, 0.0f);
  // Unchanged shapes are left alone: every change makes the physics queries rescan.
  if (box->size() != size) box->setSize(size);
  if (box->center() != center) box->setCenter(center);
}

}  // namespace VelmoFramework
