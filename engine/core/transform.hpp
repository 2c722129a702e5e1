#pragma once
// Local pose with a cached world pose. Writing any pose marks the subtree's world poses
// stale, so moving a parent moves its children (bodies teleport with it).
#include "engine/core/math.hpp"

namespace engine {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const;

  // Local pose, relative to the parent.
  const Vec3& localPosition() const { return localPos_; }
  const Quat& localRotation() const { return localRot_; }
  const Vec3& localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return toEuler(localRot_); }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  void setLocalEulerAngles(const Vec3& e) { setLocalRotation(euler(e)); }
  void setLocalPose(const Vec3& p, const Quat& q);

  // World pose.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return toEuler(rotation()); }
  // Product of the signed local scales up the chain.
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setEulerAngles(const Vec3& e) { setRotation(euler(e)); }
  void setPose(const Vec3& p, const Quat& q);

  // Setters that keep any component passed as NaN.
  void setPositionKeep(float x, float y, float z);
  void setLocalPositionKeep(float x, float y, float z);
  void setLocalScaleKeep(float x, float y, float z);
  void setEulerAnglesKeep(float x, float y, float z);
  void setLocalEulerAnglesKeep(float x, float y, float z);

  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }

  // Points carry scale, directions only rotation, vectors rotation and scale.
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 inverseTransformPoint(const Vec3& p) const;
  Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
  Vec3 transformVector(const Vec3& v) const;
  Vec3 inverseTransformVector(const Vec3& v) const;

  void translate(const Vec3& delta, Space space = Space::Self);
  void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
  void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
  void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
  void lookAt(const Vec3& worldPoint, const Vec3& worldUp = Vec3(0, 1, 0));

  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

  // Bumped on every pose write to this transform or an ancestor.
  bool worldDirty() const { return dirty_; }

 private:
  friend class GameObject;
  friend class Scene;
  void markDirty();
  void refresh() const;

  GameObject* owner_;
  Vec3 localPos_{0.0f};
  Quat localRot_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};

  mutable bool dirty_ = true;
  mutable Vec3 worldPos_{0.0f};
  mutable Quat worldRot_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable Vec3 worldScale_{1.0f};
  mutable Mat4 localToWorld_{1.0f};
};

}  // namespace engine
