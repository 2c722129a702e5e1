#pragma once
// Joints: configurable, fixed and spring. A joint sits on body A's object and connects to
// body B, or to the world when none is set. Limits and drive targets are relative to the
// rest pose captured at creation, enable and connected-body assignment, or given back with
// setRestRotation.
#include <limits>
#include <memory>
#include <string_view>

#include "engine/core/enums.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"

namespace engine {

class PhysicsWorld;
class RigidBody;
namespace detail {
struct JointState;
struct WorldImpl;
class JointConstraint;
}  // namespace detail
class Joint;

// Components on a joint's object that want to hear it break derive from this as well:
// `force` is the force that broke it; the joint is destroyed after the call unless a
// handler did it.
class JointBreakListener {
 public:
  virtual ~JointBreakListener() = default;
  virtual void onJointBreak(float /*force*/, Joint* /*joint*/) {}
};

ENGINE_ENUM(JointMotion, int, (Locked)(Limited)(Free))
inline bool enumFromName(std::string_view name, JointMotion& out) {
  auto v = enumFromName<JointMotion>(name);
  if (v) out = *v;
  return v.has_value();
}

inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

struct SoftJointLimit {
  float limit = 0.0f;            // degrees for angular limits, metres for the linear limit
  float bounciness = 0.0f;       // 0..1, no unit
  float contactDistance = 0.0f;  // same unit as limit
  bool operator==(const SoftJointLimit&) const = default;
};

// Softens the linear limit: it acts on the distance beyond the limit.
struct SoftJointLimitSpring {
  float spring = 0.0f;  // N/m
  float damper = 0.0f;  // N s/m
  bool operator==(const SoftJointLimitSpring&) const = default;
};

// Linear drives (x, y, z) work on metres, the slerp drive on radians of rotation.
struct JointDrive {
  float positionSpring = 0.0f;                             // N/m linear, N m/rad slerp
  float positionDamper = 0.0f;                             // N s/m linear, N m s/rad slerp
  float maximumForce = std::numeric_limits<float>::max();  // N linear, N m slerp
  bool operator==(const JointDrive&) const = default;
};

template <>
struct FieldCodec<SoftJointLimit> {
  static bool read(const Json& j, SoftJointLimit& out, LoadContext& ctx);
  static void copy(SoftJointLimit& d, const SoftJointLimit& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<SoftJointLimitSpring> {
  static bool read(const Json& j, SoftJointLimitSpring& out, LoadContext& ctx);
  static void copy(SoftJointLimitSpring& d, const SoftJointLimitSpring& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<JointDrive> {
  static bool read(const Json& j, JointDrive& out, LoadContext& ctx);
  static void copy(JointDrive& d, const JointDrive& s, const CloneMap&) { d = s; }
};

class Joint : public Component {
 public:
  Joint();
  ~Joint() override;

  static void reflect(Reflector<Joint>& r);

  uint64_t id() const { return id_; }
  // Body A: the rigid body on this joint's object.
  RigidBody* body() const;
  RigidBody* connectedBody() const { return connected_.get(); }
  // Re-captures the rest frame from the current poses (dropping a rest rotation given with
  // setRestRotation); with auto-configure on, the anchors coincide again.
  void setConnectedBody(RigidBody* b);

  // In A's local, scaled space.
  const Vec3& anchor() const { return anchor_; }
  void setAnchor(const Vec3& a);
  // In B's local space, or a world point without B.
  const Vec3& connectedAnchor() const { return connectedAnchor_; }
  void setConnectedAnchor(const Vec3& a);
  bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
  void setAutoConfigureConnectedAnchor(bool on);

  // Newtons and newton metres (the torque about the anchor).
  float breakForce() const { return breakForce_; }
  void setBreakForce(float f) { breakForce_ = f < 0.0f ? 0.0f : f; }
  float breakTorque() const { return breakTorque_; }
  void setBreakTorque(float t) { breakTorque_ = t < 0.0f ? 0.0f : t; }
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool on);
  // By default a joint whose connected body is destroyed is destroyed with it. Kept, it lets go
  // instead: its connected body becomes none and the joint disables itself (so it is never
  // held to a world point), ready to be given a body and enabled again.
  bool keepWhenConnectedBodyDestroyed() const { return keepWhenConnectedDestroyed_; }
  void setKeepWhenConnectedBodyDestroyed(bool on) { keepWhenConnectedDestroyed_ = on; }

  // |F| (N) and |torque about the anchor| (N m) of the last step.
  float currentForce() const { return lastForce_; }
  float currentTorque() const { return lastTorque_; }
  // Joint is in the simulation (both bodies present).
  bool simulated() const;

  // Rest frame: inverse(R_B) * R_A at capture (R_A alone for the world).
  Quat restRotation() const { return q0_; }
  // Gives the joint this rest rotation (as restRotation() reads it) and re-derives frame B
  // from it. Later enables keep it; the next connected-body assignment re-captures. So a
  // limb re-attached after a detach keeps the rest pose and limits it had, not its pose
  // at re-attachment: setConnectedBody(b), then setRestRotation(stored).
  void setRestRotation(const Quat& q);
  // World position of the anchor on A and of the connected anchor.
  Vec3 anchorWorld() const;
  Vec3 connectedAnchorWorld() const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void copyFrom(const Component& source) override;

 protected:
  // Joint frame in A's object axes (right = axis).
  virtual Quat frameRotation() const { return identityQuat(); }
  void capture();
  void markDirty();

 private:
  friend class PhysicsWorld;
  friend struct detail::WorldImpl;
  friend class detail::JointConstraint;
  PhysicsWorld* world() const;

  uint64_t id_;
  Ref<RigidBody> connected_;
  Vec3 anchor_{0.0f};
  Vec3 connectedAnchor_{0.0f};
  bool autoConfigure_ = true;
  float breakForce_ = kUnlimited;
  float breakTorque_ = kUnlimited;
  bool enableCollision_ = false;
  bool keepWhenConnectedDestroyed_ = false;

  // Captured rest state.
  bool captured_ = false;
  bool keepRest_ = false;  // q0_ was given, not captured
  Quat q0_{1.0f, 0.0f, 0.0f, 0.0f};
  Quat frameAInA_{1.0f, 0.0f, 0.0f, 0.0f};  // joint frame basis in A's object axes
  Quat frameBInB_{1.0f, 0.0f, 0.0f, 0.0f};  // joint frame basis in B's object axes (or world)
  float lastForce_ = 0.0f;
  float lastTorque_ = 0.0f;

  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<detail::JointState> state_;
};

class ConfigurableJoint : public Joint {
 public:
  friend struct detail::WorldImpl;
  static void reflect(Reflector<ConfigurableJoint>& r);

  const Vec3& axis() const { return axis_; }
  void setAxis(const Vec3& a);
  const Vec3& secondaryAxis() const { return secondaryAxis_; }
  void setSecondaryAxis(const Vec3& a);
  bool configuredInWorldSpace() const { return worldSpace_; }
  void setConfiguredInWorldSpace(bool on);

  JointMotion xMotion() const { return xMotion_; }
  JointMotion yMotion() const { return yMotion_; }
  JointMotion zMotion() const { return zMotion_; }
  JointMotion angularXMotion() const { return angularXMotion_; }
  JointMotion angularYMotion() const { return angularYMotion_; }
  JointMotion angularZMotion() const { return angularZMotion_; }
  void setXMotion(JointMotion m) { xMotion_ = m; }
  void setYMotion(JointMotion m) { yMotion_ = m; }
  void setZMotion(JointMotion m) { zMotion_ = m; }
  void setAngularXMotion(JointMotion m) { angularXMotion_ = m; }
  void setAngularYMotion(JointMotion m) { angularYMotion_ = m; }
  void setAngularZMotion(JointMotion m) { angularZMotion_ = m; }
  // Index 0..2 linear x, y, z; 3..5 angular x, y, z.
  JointMotion motion(int i) const;
  void setMotion(int i, JointMotion m);

  const SoftJointLimit& linearLimit() const { return linearLimit_; }
  void setLinearLimit(const SoftJointLimit& l);
  const SoftJointLimitSpring& linearLimitSpring() const { return linearLimitSpring_; }
  void setLinearLimitSpring(const SoftJointLimitSpring& s) { linearLimitSpring_ = s; }
  // Degrees, clamped to [-180, 180]. Kept as set, so the ends may be set in either order;
  // the simulated range runs from the smaller to the larger.
  const SoftJointLimit& lowAngularXLimit() const { return lowAngularX_; }
  void setLowAngularXLimit(const SoftJointLimit& l);
  const SoftJointLimit& highAngularXLimit() const { return highAngularX_; }
  void setHighAngularXLimit(const SoftJointLimit& l);
  // Degrees either side of the rest pose, |limit| clamped to 180.
  const SoftJointLimit& angularYLimit() const { return angularY_; }
  void setAngularYLimit(const SoftJointLimit& l);
  const SoftJointLimit& angularZLimit() const { return angularZ_; }
  void setAngularZLimit(const SoftJointLimit& l);

  const Vec3& targetPosition() const { return targetPosition_; }
  void setTargetPosition(const Vec3& p) { targetPosition_ = p; }
  const JointDrive& xDrive() const { return xDrive_; }
  const JointDrive& yDrive() const { return yDrive_; }
  const JointDrive& zDrive() const { return zDrive_; }
  void setXDrive(const JointDrive& d) { xDrive_ = d; }
  void setYDrive(const JointDrive& d) { yDrive_ = d; }
  void setZDrive(const JointDrive& d) { zDrive_ = d; }
  const JointDrive& drive(int i) const { return i == 0 ? xDrive_ : i == 1 ? yDrive_ : zDrive_; }

  const Quat& targetRotation() const { return targetRotation_; }
  void setTargetRotation(const Quat& q);
  const JointDrive& slerpDrive() const { return slerpDrive_; }
  void setSlerpDrive(const JointDrive& d) { slerpDrive_ = d; }

  // After a step, an anchor separation above the distance (metres) moves A by the excess.
  bool projection() const { return projection_; }
  void setProjection(bool on) { projection_ = on; }
  float projectionDistance() const { return projectionDistance_; }
  void setProjectionDistance(float d) { projectionDistance_ = d; }

  // The joint frame J in A's local axes: right = axis, forward = axis x secondary.
  Quat jointFrame() const;

 protected:
  Quat frameRotation() const override { return jointFrame(); }

 private:
  friend class detail::JointConstraint;
  Vec3 axis_{1.0f, 0.0f, 0.0f};
  Vec3 secondaryAxis_{0.0f, 1.0f, 0.0f};
  bool worldSpace_ = false;
  JointMotion xMotion_ = JointMotion::Free;
  JointMotion yMotion_ = JointMotion::Free;
  JointMotion zMotion_ = JointMotion::Free;
  JointMotion angularXMotion_ = JointMotion::Free;
  JointMotion angularYMotion_ = JointMotion::Free;
  JointMotion angularZMotion_ = JointMotion::Free;
  SoftJointLimit linearLimit_;
  SoftJointLimitSpring linearLimitSpring_;
  SoftJointLimit lowAngularX_;
  SoftJointLimit highAngularX_;
  SoftJointLimit angularY_;
  SoftJointLimit angularZ_;
  Vec3 targetPosition_{0.0f};
  JointDrive xDrive_;
  JointDrive yDrive_;
  JointDrive zDrive_;
  Quat targetRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  JointDrive slerpDrive_;
  bool projection_ = false;
  float projectionDistance_ = 0.1f;
};

// Everything locked: holds A at its rest pose relative to B, or pins it to the world.
class FixedJoint : public Joint {
 public:
  static void reflect(Reflector<FixedJoint>& r);
};

// A spring-damper on the anchor separation outside [minDistance, maxDistance].
class SpringJoint : public Joint {
 public:
  static void reflect(Reflector<SpringJoint>& r);
  float spring() const { return spring_; }  // N/m
  void setSpring(float k) { spring_ = k < 0.0f ? 0.0f : k; }
  float damper() const { return damper_; }  // N s/m
  void setDamper(float c) { damper_ = c < 0.0f ? 0.0f : c; }
  float minDistance() const { return minDistance_; }  // metres, as are maxDistance
  void setMinDistance(float d) { minDistance_ = d; }
  float maxDistance() const { return maxDistance_; }
  void setMaxDistance(float d) { maxDistance_ = d; }

 private:
  friend class detail::JointConstraint;
  float spring_ = 10.0f;
  float damper_ = 0.2f;
  float minDistance_ = 0.0f;
  float maxDistance_ = 0.0f;
};

}  // namespace engine
