/*
 * Treats the local pose as the source and derives the world pose on demand. Local setters mark the
 * node and its descendants stale; world getters call refresh, which updates the parent chain first
 * and caches the result. World setters convert their input through the parent's world pose and end
 * in the local setters, so both kinds of write share one path for change notes and marking.
 */
#include "engine/core/transform.hpp"

#include <cmath>

#include "engine/core/object.hpp"

namespace engine {

Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

void Transform::markDirty() {
  if (dirty_) return;  // a stale node's subtree is stale already
  dirty_ = true;
  for (size_t i = 0; i < owner_->childCount(); ++i) owner_->child(i)->transform().markDirty();
}

void Transform::refresh() const {
  if (!dirty_) return;
  // Parents of scene roots are the hidden scene root, which never moves.
  const GameObject* p = owner_->parent_;
  // Applied right to left: scale, rotate, then move. With scale 2, no rotation and position
  // (5,0,0), the local point (1,0,0) lands at (7,0,0).
  Mat4 local = glm::translate(Mat4(1.0f), localPos_) * glm::mat4_cast(localRot_) * glm::scale(Mat4(1.0f), localScale_);
  if (p) {
    const Transform& pt = p->transform();
    // The parent must be current before its matrix is used. A clean node below a stale parent
    // would also be missed by markDirty, which stops at stale nodes.
    pt.refresh();
    worldPos_ = Vec3(pt.localToWorld_ * Vec4(localPos_, 1.0f));
    // Rotation and scale are carried down the chain on their own, because a matrix that mixes
    // uneven scale with rotation can hold shear.
    worldRot_ = glm::normalize(pt.worldRot_ * localRot_);
    worldScale_ = pt.worldScale_ * localScale_;
    localToWorld_ = pt.localToWorld_ * local;
  } else {
    worldPos_ = localPos_;
    worldRot_ = localRot_;
    worldScale_ = localScale_;
    localToWorld_ = local;
  }
  dirty_ = false;
}

void Transform::setLocalPosition(const Vec3& p) {
  owner_->noteTrackedChange();
  localPos_ = p;
  dirty_ = false;  // force the walk so children are marked
  markDirty();
}

void Transform::setLocalRotation(const Quat& q) {
  owner_->noteTrackedChange();
  localRot_ = glm::normalize(q);
  dirty_ = false;
  markDirty();
}

void Transform::setLocalScale(const Vec3& s) {
  owner_->noteTrackedChange();
  localScale_ = s;
  dirty_ = false;
  markDirty();
}

void Transform::setLocalPose(const Vec3& p, const Quat& q) {
  owner_->noteTrackedChange();
  localPos_ = p;
  localRot_ = glm::normalize(q);
  dirty_ = false;
  markDirty();
}

Vec3 Transform::position() const {
  refresh();
  return worldPos_;
}

Quat Transform::rotation() const {
  refresh();
  return worldRot_;
}

Vec3 Transform::lossyScale() const {
  refresh();
  return worldScale_;
}

const Mat4& Transform::localToWorld() const {
  refresh();
  return localToWorld_;
}

void Transform::setPosition(const Vec3& p) {
  Transform* par = parent();
  // The inverse matrix undoes the parent's scale too: under a parent at x = 10 with scale 2, world
  // x = 14 becomes local x = 2.
  setLocalPosition(par ? Vec3(par->worldToLocal() * Vec4(p, 1.0f)) : p);
}

void Transform::setRotation(const Quat& q) {
  Transform* par = parent();
  setLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}

void Transform::setPose(const Vec3& p, const Quat& q) {
  Transform* par = parent();
  if (par) {
    setLocalPose(Vec3(par->worldToLocal() * Vec4(p, 1.0f)), glm::inverse(par->rotation()) * q);
  } else {
    setLocalPose(p, q);
  }
}

static float keep(float v, float old) { return std::isnan(v) ? old : v; }

void Transform::setPositionKeep(float x, float y, float z) {
  Vec3 p = position();
  setPosition(Vec3(keep(x, p.x), keep(y, p.y), keep(z, p.z)));
}
void Transform::setLocalPositionKeep(float x, float y, float z) {
  Vec3 p = localPos_;
  setLocalPosition(Vec3(keep(x, p.x), keep(y, p.y), keep(z, p.z)));
}
void Transform::setLocalScaleKeep(float x, float y, float z) {
  Vec3 s = localScale_;
  setLocalScale(Vec3(keep(x, s.x), keep(y, s.y), keep(z, s.z)));
}
void Transform::setEulerAnglesKeep(float x, float y, float z) {
  // No Euler angles are stored, so the kept ones are read back from the rotation.
  Vec3 e = eulerAngles();
  setEulerAngles(Vec3(keep(x, e.x), keep(y, e.y), keep(z, e.z)));
}
void Transform::setLocalEulerAnglesKeep(float x, float y, float z) {
  Vec3 e = localEulerAngles();
  setLocalEulerAngles(Vec3(keep(x, e.x), keep(y, e.y), keep(z, e.z)));
}

// A w of 1 lets the matrix add its translation; the vector versions pass 0 to leave it out.
Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1.0f)); }
Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1.0f)); }
Vec3 Transform::transformVector(const Vec3& v) const { return Vec3(localToWorld() * Vec4(v, 0.0f)); }
Vec3 Transform::inverseTransformVector(const Vec3& v) const { return Vec3(worldToLocal() * Vec4(v, 0.0f)); }

void Transform::translate(const Vec3& d, Space space) {
  // Self turns the offset by the world rotation but does not scale it.
  setPosition(position() + (space == Space::Self ? rotation() * d : d));
}

void Transform::rotate(const Vec3& e, Space space) {
  Quat q = euler(e);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self) setLocalRotation(localRot_ * q);
  else setRotation(q * rotation());
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
  Quat q = angleAxis(degrees, axis);
  if (space == Space::Self) setLocalRotation(localRot_ * q);
  else setRotation(q * rotation());
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  Quat q = angleAxis(degrees, axis);
  // The arm from the point and the orientation take the same turn. Half a turn about y around the
  // origin moves (1,0,0) to (-1,0,0).
  setPose(point + q * (position() - point), q * rotation());
}

void Transform::lookAt(const Vec3& worldPoint, const Vec3& worldUp) {
  setRotation(lookRotation(worldPoint - position(), worldUp));
}

}  // namespace engine
