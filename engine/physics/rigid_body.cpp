/*
 * Holds a body's settings and passes them on to a Bullet rigid body while there is one. The state_
 * pointer decides the path: when it is set, velocities and poses are read from and written to
 * Bullet through the world's impl, and when it is null, the component's own fields and the
 * transform stand in. Enabling asks the world to add the body; disabling or destroying asks it to
 * remove it. Forces and accelerations are only summed up here, while impulses and velocity changes
 * act at once. Vector arguments pass through finite, which refuses NaN and infinity.
 */
#include "engine/physics/rigid_body.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/world_impl.hpp"

namespace engine {

using detail::bt;
using detail::vec;

namespace {
// A plain counter without locking, so bodies must not be constructed on several threads at once.
// Ids start at 1 and are not handed out again.
uint64_t nextBodyId = 1;
}

RigidBody::RigidBody() : id_(nextBodyId++) {}
RigidBody::~RigidBody() = default;

// Velocities are not among these fields; copyFrom carries them over instead.
void RigidBody::reflect(Reflector<RigidBody>& r) {
  r.field("mass", &RigidBody::mass_)
      .field("drag", &RigidBody::drag_)
      .field("angularDrag", &RigidBody::angularDrag_)
      .field("useGravity", &RigidBody::useGravity_)
      .field("isKinematic", &RigidBody::kinematic_)
      .field("constraints", &RigidBody::constraints_)
      .field("maxAngularVelocity", &RigidBody::maxAngularVelocity_)
      .field("interpolate", &RigidBody::interpolate_)
      .field("automaticCenterOfMass", &RigidBody::autoCom_)
      .field("centerOfMass", &RigidBody::com_);
}

// Reads through the getters, so a source that is live in Bullet gives its current motion rather
// than its stale fields. The cast is unchecked: source must be a RigidBody.
void RigidBody::copyFrom(const Component& source) {
  auto& s = static_cast<const RigidBody&>(source);
  velocity_ = s.velocity();
  angularVelocity_ = s.angularVelocity();
}

// Looks the world up on first use and caches it. The result can be null, which onEnable checks.
PhysicsWorld* RigidBody::world() const {
  if (!world_) const_cast<RigidBody*>(this)->world_ = scene().system<PhysicsWorld>();
  return world_;
}

// One flag covers every kind of value, so after a refused force a refused position is no longer
// logged, though it is still refused.
bool RigidBody::finite(const Vec3& v, const char* what) const {
  if (detail::finite(v)) return true;
  if (!warnedNaN_) {
    log::warn(std::string("physics: refused a non-finite ") + what, &gameObject());
    warnedNaN_ = true;
  }
  return false;
}

void RigidBody::onCreate() { world(); }

void RigidBody::onEnable() {
  if (PhysicsWorld* w = world()) w->impl().addBody(*this);
}

void RigidBody::onDisable() {
  // Uses the cached pointer, as a body that never found a world has nothing to remove.
  if (world_ && state_) world_->impl().removeBody(*this);
}

void RigidBody::onDestroy() {
  if (!world_) return;
  // The body has to leave the simulation before bodyDestroyed is told. The state_ test skips
  // removal for a body that has no Bullet counterpart.
  if (state_) world_->impl().removeBody(*this);
  world_->impl().bodyDestroyed(*this);
}

void RigidBody::setMass(float m) {
  if (!std::isfinite(m) || m <= 0.0f) {
    log::warn("physics: mass must be positive and finite", &gameObject());
    return;
  }
  mass_ = m;
  if (state_ && !kinematic_) {
    btRigidBody* rb = state_->rb.get();
    // Inertia grows in proportion to mass, so the stored value per unit of mass is just scaled:
    // 0.4 per unit at mass 5 gives 2. A kinematic body only remembers the mass.
    rb->setMassProps(m, state_->inertiaPerMass * m);
    // setMassProps changes only the local inertia; this call carries it into the world-space
    // tensor that impulses use.
    rb->updateInertiaTensor();
    rb->activate(true);
  }
}

// Negative drag becomes 0, and a non-finite value leaves the old drag in place.
void RigidBody::setDrag(float d) { drag_ = std::isfinite(d) ? std::max(0.0f, d) : drag_; }
void RigidBody::setAngularDrag(float d) { angularDrag_ = std::isfinite(d) ? std::max(0.0f, d) : angularDrag_; }

void RigidBody::setUseGravity(bool on) {
  useGravity_ = on;
  if (state_) {
    world_->impl().applyGravity(*this);
    // A sleeping body would otherwise hang where it is after gravity is switched on.
    state_->rb->activate(true);
  }
}

void RigidBody::setKinematic(bool on) {
  if (kinematic_ == on) return;
  kinematic_ = on;
  if (state_) {
    world_->impl().setBodyKinematic(*this);
    world_->impl().requestRefresh(state_->rb.get());
  }
}

void RigidBody::setConstraints(int flags) {
  constraints_ = flags & freeze::All;
  if (state_) world_->impl().applyFreeze(*this);
}

void RigidBody::setMaxAngularVelocity(float w) {
  if (!std::isfinite(w) || w < 0.0f) return;
  maxAngularVelocity_ = w;
  // Applies the new limit to the present spin at once instead of waiting for the next change.
  if (state_) world_->impl().capAngular(*this);
}

// Blends the two stored poses, with t = 0 the previous and t = 1 the last. From x = 2 to x = 6, t
// = 0.25 gives 3.
void RigidBody::interpolatedPose(float t, Vec3& position, Quat& rotation) const {
  if (!state_) {
    position = transform().position();
    rotation = transform().rotation();
    return;
  }
  t = clamp01(t);
  position = glm::mix(state_->prevPos, state_->lastPos, t);
  rotation = slerp(state_->prevRot, state_->lastRot, t);
}

Vec3 RigidBody::centerOfMass() const {
  if (state_) return vec(state_->comFrame.getOrigin());
  return com_;
}

void RigidBody::setCenterOfMass(const Vec3& local) {
  if (!finite(local, "centre of mass")) return;
  com_ = local;
  // An explicit centre ends automatic placement until resetCenterOfMass is called. Both fields are
  // set before the rebuild.
  autoCom_ = false;
  if (state_) world_->impl().rebuildBody(*this);
}

void RigidBody::resetCenterOfMass() {
  autoCom_ = true;
  if (state_) world_->impl().rebuildBody(*this);
}

Vec3 RigidBody::worldCenterOfMass() const {
  if (state_) return vec(state_->rb->getCenterOfMassPosition());
  return transform().position() + transform().rotation() * com_;
}

Vec3 RigidBody::inertiaTensor() const {
  if (state_) return vec(state_->inertiaPerMass) * mass_;
  // With no Bullet body to ask, a solid cube of side 1 is assumed, whose inertia is mass / 6 about
  // each axis: mass 3 gives 0.5.
  return Vec3(mass_ / 6.0f);
}

Quat RigidBody::inertiaTensorRotation() const {
  if (state_) return glm::normalize(detail::quat(state_->comFrame.getRotation()));
  return identityQuat();
}

Vec3 RigidBody::velocity() const {
  if (state_) return vec(state_->rb->getLinearVelocity());
  return velocity_;
}

void RigidBody::setVelocity(const Vec3& v) {
  if (!finite(v, "velocity")) return;
  if (!state_) {
    velocity_ = v;
    return;
  }
  if (kinematic_) return;
  btRigidBody* rb = state_->rb.get();
  // The linear factor scales each axis, so an axis whose factor is 0 cannot gain speed this way.
  rb->setLinearVelocity(bt(v) * rb->getLinearFactor());
  rb->activate(true);
}

Vec3 RigidBody::angularVelocity() const {
  if (state_) return vec(state_->rb->getAngularVelocity());
  return angularVelocity_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
  if (!finite(w, "angular velocity")) return;
  Vec3 capped = w;
  float len = glm::length(w);
  // Scaling the whole vector keeps the spin axis: with a limit of 7, (0, 14, 0) is halved to (0,
  // 7, 0).
  if (len > maxAngularVelocity_ && len > 0.0f) capped = w * (maxAngularVelocity_ / len);
  if (!state_) {
    angularVelocity_ = capped;
    return;
  }
  if (kinematic_) return;
  btRigidBody* rb = state_->rb.get();
  rb->setAngularVelocity(bt(capped) * rb->getAngularFactor());
  rb->activate(true);
}

Vec3 RigidBody::pointVelocity(const Vec3& worldPoint) const {
  if (!state_) return velocity_ + glm::cross(angularVelocity_, worldPoint - worldCenterOfMass());
  const btRigidBody* rb = state_->rb.get();
  // Bullet expects the offset from the centre of mass here, in world axes, not the point itself.
  return vec(rb->getVelocityInLocalPoint(bt(worldPoint) - rb->getCenterOfMassPosition()));
}

// The comparison with the last pose is exact, so any write to the transform, however small, makes
// the transform win over Bullet's pose.
Vec3 RigidBody::position() const {
  // A transform written since the last step is the pose the next step starts from.
  if (!state_ || transform().position() != state_->lastPos || transform().rotation() != state_->lastRot)
    return transform().position();
  Vec3 p;
  Quat q;
  world_->impl().readPose(*this, p, q);
  return p;
}

Quat RigidBody::rotation() const {
  if (!state_ || transform().position() != state_->lastPos || transform().rotation() != state_->lastRot)
    return transform().rotation();
  Vec3 p;
  Quat q;
  world_->impl().readPose(*this, p, q);
  return q;
}

void RigidBody::setPosition(const Vec3& p) {
  if (!finite(p, "position")) return;
  if (!state_) {
    transform().setPosition(p);
    return;
  }
  // Fetched before the teleport so that a rotation just written to the transform is kept.
  Quat q = rotation();
  world_->impl().teleport(*this, p, q, true, false);
  transform().setPose(p, q);
  // Read back from the transform instead of copied from p, because a rounding difference would
  // make position() take it for a new outside write.
  state_->lastPos = transform().position();
  state_->lastRot = transform().rotation();
}

void RigidBody::setRotation(const Quat& q) {
  if (!detail::finite(q)) {
    // Passes a NaN vector on purpose, to reuse the warning and its once-only flag for a
    // quaternion.
    finite(Vec3(NAN), "rotation");
    return;
  }
  if (!state_) {
    transform().setRotation(q);
    return;
  }
  Vec3 p = position();
  world_->impl().teleport(*this, p, glm::normalize(q), true, false);
  transform().setPose(p, glm::normalize(q));
  state_->lastPos = transform().position();
  state_->lastRot = transform().rotation();
}

// Only records the target; the body does not move here, and a later call replaces an earlier one.
void RigidBody::movePosition(const Vec3& p) {
  if (!finite(p, "position")) return;
  movePosition_ = p;
  hasMovePosition_ = true;
}

void RigidBody::moveRotation(const Quat& q) {
  if (!detail::finite(q)) {
    finite(Vec3(NAN), "rotation");
    return;
  }
  moveRotation_ = glm::normalize(q);
  hasMoveRotation_ = true;
}

void RigidBody::applyForce(const Vec3& f, const Vec3& t, ForceMode mode) {
  if (kinematic_) return;
  if (!state_) {
    switch (mode) {
      case ForceMode::Force:
        force_ += f;
        torque_ += t;
        break;
      case ForceMode::Acceleration:
        accel_ += f;
        angularAccel_ += t;
        break;
      case ForceMode::Impulse:
        velocity_ += f / mass_;
        // Uses the fallback inertia: at mass 3 it is 0.5, so a torque impulse of 1 adds 2 to the
        // spin.
        angularVelocity_ += t / inertiaTensor();
        break;
      case ForceMode::VelocityChange:
        velocity_ += f;
        angularVelocity_ += t;
        break;
    }
    return;
  }
  btRigidBody* rb = state_->rb.get();
  switch (mode) {
    case ForceMode::Force:
      force_ += f;
      torque_ += t;
      break;
    case ForceMode::Acceleration:
      accel_ += f;
      angularAccel_ += t;
      break;
    case ForceMode::Impulse:
      // Bullet applies the axis factors to impulses itself, whereas the velocity change below has
      // to multiply by them by hand.
      if (f != Vec3(0.0f)) rb->applyCentralImpulse(bt(f));
      if (t != Vec3(0.0f)) rb->applyTorqueImpulse(bt(t));
      break;
    case ForceMode::VelocityChange:
      if (f != Vec3(0.0f)) rb->setLinearVelocity(rb->getLinearVelocity() + bt(f) * rb->getLinearFactor());
      if (t != Vec3(0.0f)) rb->setAngularVelocity(rb->getAngularVelocity() + bt(t) * rb->getAngularFactor());
      break;
  }
  // Only these two modes alter the spin immediately, so only they need the limit enforced now.
  if (mode == ForceMode::Impulse || mode == ForceMode::VelocityChange) world_->impl().capAngular(*this);
  rb->activate(true);
}

void RigidBody::addForce(const Vec3& f, ForceMode mode) {
  if (!finite(f, "force")) return;
  applyForce(f, Vec3(0.0f), mode);
}

void RigidBody::addRelativeForce(const Vec3& f, ForceMode mode) {
  if (!finite(f, "force")) return;
  applyForce(rotation() * f, Vec3(0.0f), mode);
}

void RigidBody::addTorque(const Vec3& t, ForceMode mode) {
  if (!finite(t, "torque")) return;
  applyForce(Vec3(0.0f), t, mode);
}

void RigidBody::addRelativeTorque(const Vec3& t, ForceMode mode) {
  if (!finite(t, "torque")) return;
  applyForce(Vec3(0.0f), rotation() * t, mode);
}

void RigidBody::addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
  if (!finite(f, "force") || !finite(worldPoint, "force position")) return;
  // Mass-independent modes become their mass-scaled forms so the torque arm means the same.
  Vec3 force = f;
  if (mode == ForceMode::Acceleration) {
    // With mass 2, an acceleration of 3 becomes a force of 6, and the torque is then computed from
    // that force.
    force *= mass_;
    mode = ForceMode::Force;
  } else if (mode == ForceMode::VelocityChange) {
    force *= mass_;
    mode = ForceMode::Impulse;
  }
  Vec3 torque = glm::cross(worldPoint - worldCenterOfMass(), force);
  applyForce(force, torque, mode);
}

void RigidBody::addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!std::isfinite(force) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
      !finite(center, "explosion centre"))
    return;
  Vec3 com = worldCenterOfMass();
  // Negative means no distance found yet. If the body has no solid collider of its own, the
  // distance to its centre of mass is used.
  float d = -1.0f;
  for (Collider* c : gameObject().getComponentsInChildren<Collider>(false)) {
    if (c->isTrigger() || c->attachedBody() != this) continue;
    float dc = glm::length(c->closestPoint(center) - center);
    d = d < 0.0f ? dc : std::min(d, dc);
  }
  if (d < 0.0f) d = glm::length(com - center);
  float k = 1.0f;
  if (radius > 0.0f) {
    if (d > radius) return;
    // The strength falls off linearly: at distance 4 with radius 10 the factor is 0.6. A radius of
    // 0 or less means full strength at any distance.
    k = 1.0f - d / radius;
  }
  // The modifier lowers the centre for the direction only, which tilts the push upwards without
  // changing the falloff.
  Vec3 dir = com - (center - Vec3(0.0f, upwardsModifier, 0.0f));
  Vec3 n = glm::length(dir) > 0.0f ? glm::normalize(dir) : Vec3(0.0f, 1.0f, 0.0f);
  applyForce(n * (force * k), Vec3(0.0f), mode);
}

bool RigidBody::isSleeping() const { return state_ && !state_->rb->isActive(); }

void RigidBody::sleep() {
  if (!state_) return;
  btRigidBody* rb = state_->rb.get();
  // Clears the motion first, so the body does not carry on with its old velocity when it is woken.
  rb->setLinearVelocity(btVector3(0, 0, 0));
  rb->setAngularVelocity(btVector3(0, 0, 0));
  rb->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
  if (state_) state_->rb->activate(true);
}

}  // namespace engine
