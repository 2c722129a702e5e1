/*
 * Keeps a constant push registered with the physics world while its component is enabled. onCreate
 * finds the world and flags a second component on the same object, onEnable joins the world's
 * force list and looks up the body, and onDisable leaves the list.
 */
#include "engine/physics/constant_force.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/physics/world_impl.hpp"

namespace engine {

void ConstantForce::reflect(Reflector<ConstantForce>& r) {
  r.field("force", &ConstantForce::force_)
      .field("relativeForce", &ConstantForce::relativeForce_)
      .field("torque", &ConstantForce::torque_)
      .field("relativeTorque", &ConstantForce::relativeTorque_);
}

bool ConstantForce::isZero() const {
  const Vec3 z(0.0f);
  return force_ == z && relativeForce_ == z && torque_ == z && relativeTorque_ == z;
}

void ConstantForce::onCreate() {
  world_ = scene().system<PhysicsWorld>();
  for (ConstantForce* other : gameObject().getComponents<ConstantForce>())
    if (other != this && !other->duplicate_) {
      log::warn("physics: a second constant force on one object is ignored", &gameObject());
      duplicate_ = true;
      break;
    }
}

void ConstantForce::onEnable() {
  // Covers a world that was not there at onCreate.
  if (!world_) world_ = scene().system<PhysicsWorld>();
  if (!world_) return;
  auto& list = world_->impl().forces;
  // Enabling twice must not list the same push two times.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  body_ = Ref<RigidBody>(gameObject().getComponent<RigidBody>());
}

void ConstantForce::onDisable() {
  if (!world_) return;
  auto& list = world_->impl().forces;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

}  // namespace engine
