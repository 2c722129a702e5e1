#pragma once
// A constant push on the rigid body of the same object, applied at its centre of mass on
// every step while enabled. Code rewrites the vectors; a body with a non-zero constant
// force never sleeps.
#include "engine/core/object.hpp"

namespace engine {

class RigidBody;
class PhysicsWorld;
namespace detail {
struct WorldImpl;
}

class ConstantForce : public Component {
 public:
  static void reflect(Reflector<ConstantForce>& r);

  // Newtons and newton metres.
  const Vec3& force() const { return force_; }
  void setForce(const Vec3& f) { force_ = f; }
  // Along the body's own axes.
  const Vec3& relativeForce() const { return relativeForce_; }
  void setRelativeForce(const Vec3& f) { relativeForce_ = f; }
  const Vec3& torque() const { return torque_; }
  void setTorque(const Vec3& t) { torque_ = t; }
  const Vec3& relativeTorque() const { return relativeTorque_; }
  void setRelativeTorque(const Vec3& t) { relativeTorque_ = t; }
  bool isZero() const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct detail::WorldImpl;
  Vec3 force_{0.0f};
  Vec3 relativeForce_{0.0f};
  Vec3 torque_{0.0f};
  Vec3 relativeTorque_{0.0f};
  PhysicsWorld* world_ = nullptr;
  Ref<RigidBody> body_;
  bool duplicate_ = false;
};

}  // namespace engine
