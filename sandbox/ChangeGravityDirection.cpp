/*
 * Starts from the world's gravity at scale 1 and keeps direction and scale in step through each
 * ChangeGravity call.
 */
#include "sandbox/ChangeGravityDirection.hpp"

#include <cmath>

#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace VelmoFramework {

void ChangeGravityDirection::reflect(engine::Reflector<ChangeGravityDirection>& r) {
  r.field("gravityChange", &ChangeGravityDirection::gravityChange);
}

void ChangeGravityDirection::onCreate() {
  rb = engine::Ref<engine::RigidBody>(getComponent<engine::RigidBody>());
  constantForce = engine::Ref<engine::ConstantForce>(gameObject().addComponent<engine::ConstantForce>());
  const auto* world = scene().system<engine::PhysicsWorld>();
  forceDirection = world ? world->gravity() : engine::Vec3(0.0f, -9.81f, 0.0f);
  gravityScale = 1.0f;
}

void ChangeGravityDirection::ChangeGravity(float s) {
  if (!std::isfinite(s)) return;
  // Divides the old scale out first, so calls replace one another: from -9.81, a scale of 2 gives
  // -19.62 and then 3 gives -29.43. After a scale of 0 the direction is already unscaled.
  const engine::Vec3 base = gravityScale != 0.0f ? forceDirection / gravityScale : forceDirection;
  forceDirection = s != 0.0f ? base * s : base;
  gravityScale = s;
}

void ChangeGravityDirection::onDestroy() {
  // onCreate added this force, so it goes with the component.
  if (engine::ConstantForce* force = constantForce.get()) scene().destroy(force);
}

}  // namespace VelmoFramework
