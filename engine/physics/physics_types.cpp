/*
 * Enters the rigid body, collider, joint and constant force components in TypeRegistry under their
 * string names, so registerPhysicsTypes has to run before those names can be looked up.
 */
#include "engine/core/reflect.hpp"
#include "engine/physics/physics.hpp"

namespace engine {

void registerPhysicsTypes() {
  TypeRegistry::add<RigidBody>("RigidBody");
  TypeRegistry::add<BoxCollider>("BoxCollider");
  TypeRegistry::add<SphereCollider>("SphereCollider");
  TypeRegistry::add<CapsuleCollider>("CapsuleCollider");
  TypeRegistry::add<MeshCollider>("MeshCollider");
  TypeRegistry::add<ConfigurableJoint>("ConfigurableJoint");
  TypeRegistry::add<FixedJoint>("FixedJoint");
  TypeRegistry::add<SpringJoint>("SpringJoint");
  TypeRegistry::add<ConstantForce>("ConstantForce");
}

}  // namespace engine
