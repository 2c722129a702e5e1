/*
 * Deals the blast in one pass over the colliders that a sphere query returns: falling damage
 * first, then a push on the body.
 */
#include "weapons/BulletBlast.hpp"

#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/LayermaskConfig.hpp"
#include "sandbox/BasePowerItemController.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

void BulletBlast(engine::Component& projectile, const BulletBlastValues& v) {
  auto* world = projectile.scene().system<engine::PhysicsWorld>();
  // The negated comparison also turns away a NaN radius, and it keeps zero out of the distance
  // ratio below.
  if (!world || !(v.radius > 0.0f)) return;
  const engine::Vec3 p = projectile.transform().position();
  const engine::GameObject* self = &projectile.gameObject();
  for (engine::Collider* col : world->overlapSphere(p, v.radius, LayermaskConfig::maskCanSelect)) {
    engine::RigidBody* body = col->attachedBody();
    engine::GameObject& obj = col->gameObject();
    if (!body || &obj == self) continue;
    if (IDamage* dmg = obj.getComponent<IDamage>()) {
      const float d = glm::length(obj.transform().position() - p);
      // The share falls off linearly: damage 100 and radius 4 give 75 at distance 1 and nothing at
      // distance 4.
      dmg->TakeDamage(power::LerpByDistance(v.damage, 0.0f, d, v.radius), p, SourceTakeDamage::Explosion);
    }
    body->addExplosionForce(v.force, p, v.radius, v.upward, engine::ForceMode::Force);
  }
}

}  // namespace VelmoFramework
