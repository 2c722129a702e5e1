#pragma once
// Configurable-joint helpers: the anchor gap, and driving a joint's slerp target so that
// its body turns to a chosen rotation.
#include "engine/core/math.hpp"
#include "engine/physics/joint.hpp"

namespace VelmoFramework {

class ConfigurableJointExtension {
 public:
  ConfigurableJointExtension() = delete;

  // Distance from the anchor to the connected anchor, both read as points in the space of
  // the joint's own object (the connected anchor is not converted from the other body).
  static float GetTranslation(const engine::ConfigurableJoint& config);
};

class ConfigurableJointExtensions {
 public:
  ConfigurableJointExtensions() = delete;

  // For joints configured in local space: with `startLocalRotation` the body's local
  // rotation when the joint was set up, the drive turns the body to `targetLocalRotation`.
  // A world-space joint is logged as an error and written anyway.
  static void SetTargetRotationLocal(engine::ConfigurableJoint& joint, const engine::Quat& targetLocalRotation,
                                     const engine::Quat& startLocalRotation);
  // The same for joints configured in world space, with world rotations.
  static void SetTargetRotation(engine::ConfigurableJoint& joint, const engine::Quat& targetWorldRotation,
                                const engine::Quat& startWorldRotation);

  // The joint frame: right = axis, forward = axis x secondary, up = forward x right.
  static engine::Quat JointFrame(const engine::Vec3& axis, const engine::Vec3& secondaryAxis);
  // The target rotation both setters write: inverse(J) * M * J, with M =
  // inverse(target) * start in local space and start * inverse(target) in world space.
  static engine::Quat TargetRotationFor(const engine::Vec3& axis, const engine::Vec3& secondaryAxis,
                                        const engine::Quat& target, const engine::Quat& start, bool worldSpace);
};

}  // namespace VelmoFramework
