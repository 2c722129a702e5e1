/*
 * Turns a joint's settings and the current poses of its two bodies into rest data: a relative
 * rotation, a joint frame in each body's axes and, with auto-configure on, the connected anchor.
 * Everything funnels through capture(), which runs on enable and again from setters that
 * invalidate the rest data while the joint is active. Enabling captures first and then hands the
 * joint to the physics world, which shares its state_. Setters either just store a value or set
 * needsRebuild in that state.
 */
#include "engine/physics/joint.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/world_impl.hpp"

namespace engine {

namespace {

uint64_t nextJointId = 1;

// Missing keys leave their floats untouched, so defaults survive. An unknown key or a non-number
// is reported and skipped rather than ending the loop, so one load reports all bad entries; good
// values are still written even when the result is false.
bool readFloatObject(const Json& j, LoadContext& ctx, std::initializer_list<std::pair<const char*, float*>> keys) {
  if (!j.is_object()) return ctx.fail("expected an object"), false;
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    float* dst = nullptr;
    for (auto& [name, ptr] : keys)
      if (it.key() == name) dst = ptr;
    if (!dst) {
      ctx.fail("unknown key \"" + it.key() + "\"");
      ok = false;
      continue;
    }
    if (!it.value().is_number()) {
      ctx.fail("\"" + it.key() + "\" expects a number");
      ok = false;
      continue;
    }
    *dst = it.value().get<float>();
  }
  return ok;
}

// Clamps rather than wraps: 270 becomes 180, not -90. NaN and infinity become 0.
float clampAngle(float a) { return std::isfinite(a) ? std::clamp(a, -180.0f, 180.0f) : 0.0f; }

}  // namespace

bool FieldCodec<SoftJointLimit>::read(const Json& j, SoftJointLimit& out, LoadContext& ctx) {
  return readFloatObject(
      j, ctx, {{"limit", &out.limit}, {"bounciness", &out.bounciness}, {"contactDistance", &out.contactDistance}});
}

bool FieldCodec<SoftJointLimitSpring>::read(const Json& j, SoftJointLimitSpring& out, LoadContext& ctx) {
  return readFloatObject(j, ctx, {{"spring", &out.spring}, {"damper", &out.damper}});
}

bool FieldCodec<JointDrive>::read(const Json& j, JointDrive& out, LoadContext& ctx) {
  return readFloatObject(j, ctx,
                         {{"positionSpring", &out.positionSpring},
                          {"positionDamper", &out.positionDamper},
                          {"maximumForce", &out.maximumForce}});
}

Joint::Joint() : id_(nextJointId++) {}
// Defined here because unique_ptr needs the complete JointState to delete it, and the header only
// forward declares it.
Joint::~Joint() = default;

// Binds the members themselves, so values stored through these bindings don't pass through the
// setters.
void Joint::reflect(Reflector<Joint>& r) {
  r.field("connectedBody", &Joint::connected_)
      .field("anchor", &Joint::anchor_)
      .field("connectedAnchor", &Joint::connectedAnchor_)
      .field("autoConfigureConnectedAnchor", &Joint::autoConfigure_)
      .field("breakForce", &Joint::breakForce_)
      .field("breakTorque", &Joint::breakTorque_)
      .field("enableCollision", &Joint::enableCollision_)
      .field("keepWhenConnectedBodyDestroyed", &Joint::keepWhenConnectedDestroyed_);
}

PhysicsWorld* Joint::world() const {
  // Caches the lookup on first use. A null result is not remembered, so a later call tries again.
  if (!world_) const_cast<Joint*>(this)->world_ = scene().system<PhysicsWorld>();
  return world_;
}

RigidBody* Joint::body() const { return gameObject().getComponent<RigidBody>(); }

void Joint::markDirty() {
  // Without a state there is nothing to rebuild.
  if (state_) state_->needsRebuild = true;
}

// With no connected body, the world stands in for B with identity rotation. Works on an inactive
// joint's data too, but the setters wait for onEnable() to call it.
void Joint::capture() {
  const Transform& ta = transform();
  RigidBody* b = connected_.get();
  Quat ra = ta.rotation();
  Quat rb = b ? b->transform().rotation() : identityQuat();
  // A's rotation as seen from B: with A at 90 degrees and B at 30 about the same axis, this is 60.
  // A rest rotation given by setRestRotation() is kept instead.
  if (!keepRest_) q0_ = glm::normalize(glm::inverse(rb) * ra);
  Quat frame = frameRotation();
  // Axes configured in world space are brought into A's axes, so the stored frame turns with A
  // from here on.
  if (auto* cj = dynamic_cast<ConfigurableJoint*>(this); cj && cj->configuredInWorldSpace())
    frame = glm::inverse(ra) * frame;
  frameAInA_ = glm::normalize(frame);
  // The same joint frame seen from B. When q0_ was just captured, both frames coincide in world
  // space; with a given q0_ they differ by how far A is from its rest pose.
  frameBInB_ = glm::normalize(q0_ * frameAInA_);
  // Makes both anchors meet at the current pose. With unrotated, unscaled bodies, A at the origin,
  // anchor (0, 0.5, 0) and B at (0, 1, 0), the connected anchor becomes (0, -0.5, 0).
  if (autoConfigure_) {
    Vec3 world = ta.transformPoint(anchor_);
    connectedAnchor_ = b ? b->transform().inverseTransformPoint(world) : world;
  }
  captured_ = true;
  markDirty();
}

void Joint::setConnectedBody(RigidBody* b) {
  connected_ = Ref<RigidBody>(b);
  // Must be cleared before capture(), which would otherwise keep the rotation given for the
  // previous body.
  keepRest_ = false;
  if (isActiveAndEnabled()) capture();
  else captured_ = false;
  markDirty();
}

void Joint::setRestRotation(const Quat& q) {
  // A near-zero quaternion holds no usable rotation, so the current rest pose stays.
  if (!detail::finite(q) || glm::length(q) < 1e-6f) return;
  q0_ = glm::normalize(q);
  keepRest_ = true;
  if (isActiveAndEnabled()) capture();
  markDirty();
}

void Joint::setAnchor(const Vec3& a) {
  if (!detail::finite(a)) return;
  anchor_ = a;
  // Updates only the connected anchor instead of calling capture(), so moving the anchor doesn't
  // turn the current pose into the rest pose.
  if (autoConfigure_ && isActiveAndEnabled()) {
    Vec3 world = transform().transformPoint(anchor_);
    RigidBody* b = connected_.get();
    connectedAnchor_ = b ? b->transform().inverseTransformPoint(world) : world;
  }
}

void Joint::setConnectedAnchor(const Vec3& a) {
  // With auto-configure on, this value lasts only until the next capture or setAnchor() on an
  // active joint.
  if (detail::finite(a)) connectedAnchor_ = a;
}

// Turning this on moves nothing by itself; the connected anchor follows at the next capture or
// anchor change.
void Joint::setAutoConfigureConnectedAnchor(bool on) { autoConfigure_ = on; }

void Joint::setEnableCollision(bool on) {
  if (enableCollision_ == on) return;
  enableCollision_ = on;
  markDirty();
}

bool Joint::simulated() const { return state_ && state_->constraint; }

Vec3 Joint::anchorWorld() const { return transform().transformPoint(anchor_); }

Vec3 Joint::connectedAnchorWorld() const {
  RigidBody* b = connected_.get();
  return b ? b->transform().transformPoint(connectedAnchor_) : connectedAnchor_;
}

void Joint::onEnable() {
  PhysicsWorld* w = world();
  // Captured before addJoint() so the world receives a joint with its frames filled in.
  capture();
  if (w) w->impl().addJoint(*this);
}

void Joint::onDisable() {
  // Uses the cached pointer, not world(): null means no lookup has succeeded, so there is nothing
  // to leave.
  if (world_) world_->impl().removeJoint(*this);
}

void Joint::onDestroy() {
  // Leaves the world before state_ is released, so removeJoint() still sees the state.
  if (world_) world_->impl().removeJoint(*this);
  state_.reset();
}

void Joint::copyFrom(const Component&) {}

// ---------------------------------------------------------------------------------------

void ConfigurableJoint::reflect(Reflector<ConfigurableJoint>& r) {
  r.base<Joint>()
      .field("axis", &ConfigurableJoint::axis_)
      .field("secondaryAxis", &ConfigurableJoint::secondaryAxis_)
      .field("configuredInWorldSpace", &ConfigurableJoint::worldSpace_)
      .field("xMotion", &ConfigurableJoint::xMotion_)
      .field("yMotion", &ConfigurableJoint::yMotion_)
      .field("zMotion", &ConfigurableJoint::zMotion_)
      .field("angularXMotion", &ConfigurableJoint::angularXMotion_)
      .field("angularYMotion", &ConfigurableJoint::angularYMotion_)
      .field("angularZMotion", &ConfigurableJoint::angularZMotion_)
      .field("linearLimit", &ConfigurableJoint::linearLimit_)
      .field("linearLimitSpring", &ConfigurableJoint::linearLimitSpring_)
      .field("lowAngularXLimit", &ConfigurableJoint::lowAngularX_)
      .field("highAngularXLimit", &ConfigurableJoint::highAngularX_)
      .field("angularYLimit", &ConfigurableJoint::angularY_)
      .field("angularZLimit", &ConfigurableJoint::angularZ_)
      .field("targetPosition", &ConfigurableJoint::targetPosition_)
      .field("xDrive", &ConfigurableJoint::xDrive_)
      .field("yDrive", &ConfigurableJoint::yDrive_)
      .field("zDrive", &ConfigurableJoint::zDrive_)
      .field("targetRotation", &ConfigurableJoint::targetRotation_)
      .field("slerpDrive", &ConfigurableJoint::slerpDrive_)
      .field("projection", &ConfigurableJoint::projection_)
      .field("projectionDistance", &ConfigurableJoint::projectionDistance_);
}

JointMotion ConfigurableJoint::motion(int i) const {
  switch (i) {
    case 0:
      return xMotion_;
    case 1:
      return yMotion_;
    case 2:
      return zMotion_;
    case 3:
      return angularXMotion_;
    case 4:
      return angularYMotion_;
    // Any index outside 0 to 4, negative ones included, means angular z; setMotion() does the
    // same.
    default:
      return angularZMotion_;
  }
}

void ConfigurableJoint::setMotion(int i, JointMotion m) {
  switch (i) {
    case 0:
      xMotion_ = m;
      break;
    case 1:
      yMotion_ = m;
      break;
    case 2:
      zMotion_ = m;
      break;
    case 3:
      angularXMotion_ = m;
      break;
    case 4:
      angularYMotion_ = m;
      break;
    default:
      angularZMotion_ = m;
      break;
  }
}

void ConfigurableJoint::setAxis(const Vec3& a) {
  if (!detail::finite(a)) return;
  axis_ = a;
  // Recaptures the rest rotation as well unless one was given, so changing the axis mid-swing
  // makes the current pose the new rest pose.
  if (isActiveAndEnabled()) capture();
}

void ConfigurableJoint::setSecondaryAxis(const Vec3& a) {
  if (!detail::finite(a)) return;
  secondaryAxis_ = a;
  if (isActiveAndEnabled()) capture();
}

void ConfigurableJoint::setConfiguredInWorldSpace(bool on) {
  worldSpace_ = on;
  if (isActiveAndEnabled()) capture();
}

void ConfigurableJoint::setLinearLimit(const SoftJointLimit& l) {
  linearLimit_ = l;
  // Negative and non-finite limits become 0, so infinity gives the tightest limit rather than
  // none.
  linearLimit_.limit = std::isfinite(l.limit) ? std::max(0.0f, l.limit) : 0.0f;
}

void ConfigurableJoint::setLowAngularXLimit(const SoftJointLimit& l) {
  lowAngularX_ = l;
  lowAngularX_.limit = clampAngle(l.limit);
}

void ConfigurableJoint::setHighAngularXLimit(const SoftJointLimit& l) {
  highAngularX_ = l;
  highAngularX_.limit = clampAngle(l.limit);
}

void ConfigurableJoint::setAngularYLimit(const SoftJointLimit& l) {
  angularY_ = l;
  // One number serves both directions, so the sign is dropped after clamping: -200 becomes -180,
  // then 180.
  angularY_.limit = std::fabs(clampAngle(l.limit));
}

void ConfigurableJoint::setAngularZLimit(const SoftJointLimit& l) {
  angularZ_ = l;
  angularZ_.limit = std::fabs(clampAngle(l.limit));
}

void ConfigurableJoint::setTargetRotation(const Quat& q) {
  if (detail::finite(q)) targetRotation_ = glm::normalize(q);
}

// Builds a right-angled frame in which the axis is exact and the secondary axis only picks the
// plane. Axis (1, 0, 0) with secondary (1, 1, 0) gives forward (0, 0, 1) and up (0, 1, 0). A zero
// axis falls back to x.
Quat ConfigurableJoint::jointFrame() const {
  Vec3 right = normalizeSafe(axis_);
  if (right == Vec3(0.0f)) right = Vec3(1, 0, 0);
  Vec3 forward = normalizeSafe(glm::cross(right, secondaryAxis_));
  if (forward == Vec3(0.0f)) {
    // Secondary parallel to the axis: any perpendicular will do.
    Vec3 other = std::fabs(right.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
    // The helper is y unless the axis is itself close to y, which keeps the cross product well
    // away from zero. An axis of (0, 1, 0) takes z and gives forward (1, 0, 0).
    forward = glm::normalize(glm::cross(right, other));
  }
  Vec3 up = glm::normalize(glm::cross(forward, right));
  return lookRotation(forward, up);
}

// Adds no settings and keeps the identity joint frame, so after a capture frameBInB_ equals q0_.
void FixedJoint::reflect(Reflector<FixedJoint>& r) { r.base<Joint>(); }

void SpringJoint::reflect(Reflector<SpringJoint>& r) {
  r.base<Joint>()
      .field("spring", &SpringJoint::spring_)
      .field("damper", &SpringJoint::damper_)
      .field("minDistance", &SpringJoint::minDistance_)
      .field("maxDistance", &SpringJoint::maxDistance_);
}

}  // namespace engine
