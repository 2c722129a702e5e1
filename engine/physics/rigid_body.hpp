#pragma once
// Rigid bodies. Each body is simulated on its own in world space; a body on a child object
// follows its parent's body only through joints. After each step dynamic poses are written
// back to the transforms; writing a transform teleports the bodies under it.
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/core/object.hpp"

namespace engine {

class PhysicsWorld;
namespace detail {
struct BodyState;
struct WorldImpl;
struct OverlapFilter;
struct Access;
}  // namespace detail

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Freeze flags, per world axis.
namespace freeze {
inline constexpr int None = 0;
inline constexpr int PositionX = 2;
inline constexpr int PositionY = 4;
inline constexpr int PositionZ = 8;
inline constexpr int RotationX = 16;
inline constexpr int RotationY = 32;
inline constexpr int RotationZ = 64;
inline constexpr int Position = PositionX | PositionY | PositionZ;
inline constexpr int Rotation = RotationX | RotationY | RotationZ;
inline constexpr int All = Position | Rotation;
}  // namespace freeze

class RigidBody : public Component {
 public:
  RigidBody();
  ~RigidBody() override;

  static void reflect(Reflector<RigidBody>& r);

  uint64_t id() const { return id_; }
  bool inWorld() const { return state_ != nullptr; }

  float mass() const { return mass_; }  // kg
  void setMass(float m);
  // Per second: each step v *= max(0, 1 - drag dt), and w likewise with angular drag.
  float drag() const { return drag_; }
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool on);
  int constraints() const { return constraints_; }
  void setConstraints(int flags);
  float maxAngularVelocity() const { return maxAngularVelocity_; }  // rad/s
  void setMaxAngularVelocity(float w);
  // Visual only: the renderer may draw between the last two poses.
  bool interpolate() const { return interpolate_; }
  void setInterpolate(bool on) { interpolate_ = on; }
  // Pose between the previous and the current step, t in [0, 1].
  void interpolatedPose(float t, Vec3& position, Quat& rotation) const;

  // Centre of mass in the object's local axes, in unscaled world units.
  Vec3 centerOfMass() const;
  void setCenterOfMass(const Vec3& local);
  void resetCenterOfMass();
  bool automaticCenterOfMass() const { return autoCom_; }
  Vec3 worldCenterOfMass() const;
  // Principal moments and their axes in the object's local frame.
  Vec3 inertiaTensor() const;
  Quat inertiaTensorRotation() const;

  Vec3 velocity() const;  // m/s
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // rad/s
  void setAngularVelocity(const Vec3& w);
  Vec3 pointVelocity(const Vec3& worldPoint) const;

  // The body's pose (its object's pose as simulated).
  Vec3 position() const;
  Quat rotation() const;
  // Teleports: the body wakes, keeps its velocity, and its transform follows at once.
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  // Kinematic: moves in the next step with the implied velocity. Dynamic: placed at the
  // next step, keeping its velocity.
  void movePosition(const Vec3& p);
  void moveRotation(const Quat& q);

  // Force N, acceleration m/s^2, impulse N s, velocity change m/s; torques likewise in N m,
  // rad/s^2, N m s and rad/s.
  void addForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void addRelativeForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // Strength F at centre C, radius R (0: no fall-off), upward modifier u.
  void addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  bool isSleeping() const;
  void sleep();
  void wakeUp();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void copyFrom(const Component& source) override;

 private:
  friend class PhysicsWorld;
  friend struct detail::WorldImpl;
  friend struct detail::OverlapFilter;
  friend struct detail::Access;
  PhysicsWorld* world() const;
  bool finite(const Vec3& v, const char* what) const;
  void applyForce(const Vec3& worldForce, const Vec3& worldTorque, ForceMode mode);

  uint64_t id_;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool kinematic_ = false;
  int constraints_ = 0;
  float maxAngularVelocity_ = 50.0f;
  bool interpolate_ = false;
  bool autoCom_ = true;
  Vec3 com_{0.0f};

  // Used while the body is not simulated.
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  // Force and acceleration modes accumulate into the next step.
  Vec3 force_{0.0f};
  Vec3 torque_{0.0f};
  Vec3 accel_{0.0f};
  Vec3 angularAccel_{0.0f};
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  Vec3 movePosition_{0.0f};
  Quat moveRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable bool warnedNaN_ = false;

  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<detail::BodyState> state_;
};

}  // namespace engine
