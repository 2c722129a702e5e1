/*
 * Turns a wanted body rotation into the target rotation that a configurable joint's drive expects,
 * and measures the gap between a joint's anchors. Both setters pass the joint's axes and the two
 * rotations to TargetRotationFor, which takes the difference between target and start and
 * re-expresses it in the frame that JointFrame builds. The setters differ in the space they expect
 * and in the multiplication order that follows from it.
 */
#include "framework/ConfigurableJointExtension.hpp"

#include "engine/core/log.hpp"

namespace VelmoFramework {

float ConfigurableJointExtension::GetTranslation(const engine::ConfigurableJoint& config) {
  return glm::distance(config.anchor(), config.connectedAnchor());
}

engine::Quat ConfigurableJointExtensions::JointFrame(const engine::Vec3& axis, const engine::Vec3& secondaryAxis) {
  const engine::Vec3 right = axis;
  // Two cross products square up the frame, so the secondary axis need not be perpendicular, but
  // it must not be parallel: axis (1,0,0) with secondary (1,1,0) gives forward (0,0,1) and up
  // (0,1,0).
  const engine::Vec3 forward = engine::normalizeSafe(glm::cross(axis, secondaryAxis));
  const engine::Vec3 up = engine::normalizeSafe(glm::cross(forward, right));
  return engine::lookRotation(forward, up);
}

engine::Quat ConfigurableJointExtensions::TargetRotationFor(const engine::Vec3& axis, const engine::Vec3& secondaryAxis,
                                                            const engine::Quat& target, const engine::Quat& start,
                                                            bool worldSpace) {
  const engine::Quat j = JointFrame(axis, secondaryAxis);
  // The difference runs from target back to start, and equal rotations give identity. With both
  // about one axis, a start of 30 degrees and a target of 90 leave a turn of -60.
  const engine::Quat middle = worldSpace ? start * glm::inverse(target) : glm::inverse(target) * start;
  return glm::normalize(glm::inverse(j) * middle * j);
}

void ConfigurableJointExtensions::SetTargetRotationLocal(engine::ConfigurableJoint& joint,
                                                         const engine::Quat& targetLocalRotation,
                                                         const engine::Quat& startLocalRotation) {
  if (joint.configuredInWorldSpace()) {
    engine::log::error(
        "SetTargetRotationLocal should not be used with joints that are configured in world space. For world "
        "space joints, use SetTargetRotation.");
  }
  joint.setTargetRotation(
      TargetRotationFor(joint.axis(), joint.secondaryAxis(), targetLocalRotation, startLocalRotation, false));
}

void ConfigurableJointExtensions::SetTargetRotation(engine::ConfigurableJoint& joint,
                                                    const engine::Quat& targetWorldRotation,
                                                    const engine::Quat& startWorldRotation) {
  if (!joint.configuredInWorldSpace()) {
    engine::log::error(
        "SetTargetRotation must be used with joints that are configured in world space. For local space joints, "
        "use SetTargetRotationLocal.");
  }
  joint.setTargetRotation(
      TargetRotationFor(joint.axis(), joint.secondaryAxis(), targetWorldRotation, startWorldRotation, true));
}

}  // namespace VelmoFramework
