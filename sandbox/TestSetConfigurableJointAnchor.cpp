/*
 * Finds the joint once at creation and writes the object's current world position into it as the
 * connected anchor, converted to the connected body's local frame when there is one. Later
 * movement of either object does not change the stored value.
 */
#include "sandbox/TestSetConfigurableJointAnchor.hpp"

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"

namespace VelmoFramework {

void TestSetConfigurableJointAnchor::reflect(engine::Reflector<TestSetConfigurableJointAnchor>& r) {
  r.field("configJoint", &TestSetConfigurableJointAnchor::configJoint);
}

void TestSetConfigurableJointAnchor::onCreate() {
  // A reference that is already set wins; the object is searched only when it is empty.
  if (!configJoint)
    configJoint = engine::Ref<engine::ConfigurableJoint>(gameObject().getComponent<engine::ConfigurableJoint>());
  engine::ConfigurableJoint* joint = configJoint.get();
  if (!joint) {
    engine::log::warn("TestSetConfigurableJointAnchor: " + gameObject().name() + " has no configurable joint");
    return;
  }
  // Switched off before the anchor is written, so that the joint keeps this value instead of
  // deriving its own.
  joint->setAutoConfigureConnectedAnchor(false);
  const engine::Vec3 here = transform().position();
  const engine::RigidBody* other = joint->connectedBody();
  // Without a connected body the joint holds the body to a world point.
  joint->setConnectedAnchor(other ? other->gameObject().transform().inverseTransformPoint(here) : here);
}

}  // namespace VelmoFramework
