#pragma once
// The 2D world (Box2D) for the few 2D bodies and the 2D casts. It is separate from the 3D
// world and shares its layer matrix. Poses live in the x-y plane with the angle about z;
// transforms keep their z. Events are queued during the step and delivered after it, to
// components that also derive from ContactListener2D or JointBreakListener2D.
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/contact.hpp"
#include "engine/physics/physics_layers.hpp"

class b2Body;
class b2Fixture;
class b2Joint;
class b2Shape;

namespace engine {

class PhysicsWorld2D;
class Collider2D;
class RigidBody2D;
class Joint2D;
namespace detail2d {
struct World2D;
struct BodyState2D;
struct ColliderState2D;
}  // namespace detail2d

ENGINE_ENUM(BodyType2D, int, (Dynamic)(Kinematic)(Static))
inline bool enumFromName(std::string_view name, BodyType2D& out) {
  auto v = enumFromName<BodyType2D>(name);
  if (v) out = *v;
  return v.has_value();
}

enum class ForceMode2D { Force, Impulse };

struct ContactPoint2D {
  Vec2 point{0.0f};
  Vec2 normal{0.0f};  // from the other collider toward this one
  float separation = 0.0f;
  float normalImpulse = 0.0f;
  float tangentImpulse = 0.0f;
};

struct Collision2D {
  Collider2D* collider = nullptr;  // the receiving side
  RigidBody2D* body = nullptr;
  Collider2D* otherCollider = nullptr;
  RigidBody2D* otherBody = nullptr;
  GameObject* otherObject = nullptr;
  PairKey pair;
  // The world manifold normal, from the other collider toward this one.
  Vec2 normal{0.0f};
  int contactCount = 0;
  std::array<ContactPoint2D, 2> contacts{};
  Vec2 relativeVelocity{0.0f};  // other body's velocity minus this body's, before the step
  // Sum of n * normalImpulse + (n.y, -n.x) * tangentImpulse over the points.
  Vec2 totalImpulse() const;
};

// Components that want 2D events derive from this as well.
class ContactListener2D {
 public:
  virtual ~ContactListener2D() = default;
  virtual void onCollisionEnter2D(const Collision2D&) {}
  virtual void onCollisionStay2D(const Collision2D&) {}
  virtual void onCollisionExit2D(const Collision2D&) {}
  virtual void onTriggerEnter2D(Collider2D&) {}
  virtual void onTriggerStay2D(Collider2D&) {}
  virtual void onTriggerExit2D(Collider2D&) {}
};

class JointBreakListener2D {
 public:
  virtual ~JointBreakListener2D() = default;
  virtual void onJointBreak2D(float /*force*/, Joint2D* /*joint*/) {}
};

class RigidBody2D : public Component {
 public:
  RigidBody2D();
  ~RigidBody2D() override;
  static void reflect(Reflector<RigidBody2D>& r);

  uint64_t id() const { return id_; }
  bool inWorld() const { return body_ != nullptr; }
  BodyType2D bodyType() const { return bodyType_; }
  void setBodyType(BodyType2D t);
  float mass() const { return mass_; }
  void setMass(float m);
  float gravityScale() const { return gravityScale_; }
  void setGravityScale(float g);
  float drag() const { return drag_; }
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);
  bool freezeRotation() const { return freezeRotation_; }
  void setFreezeRotation(bool on);

  Vec2 position() const;
  float rotation() const;  // degrees about z
  void setPosition(const Vec2& p);
  // Keeps a component passed as NaN.
  void setPositionKeep(float x, float y);
  void setRotation(float degrees);
  Vec2 velocity() const;
  void setVelocity(const Vec2& v);
  float angularVelocity() const;  // degrees per second
  void setAngularVelocity(float w);
  void addForce(const Vec2& f, ForceMode2D mode = ForceMode2D::Force);
  void addRelativeForce(const Vec2& f, ForceMode2D mode = ForceMode2D::Force);
  void addForceAtPosition(const Vec2& f, const Vec2& worldPoint, ForceMode2D mode = ForceMode2D::Force);
  void addTorque(float t, ForceMode2D mode = ForceMode2D::Force);
  bool isSleeping() const;
  void wakeUp();

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend struct detail2d::World2D;
  uint64_t id_;
  BodyType2D bodyType_ = BodyType2D::Dynamic;
  float mass_ = 1.0f;
  float gravityScale_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool freezeRotation_ = false;
  Vec2 velocity_{0.0f};
  float angularVelocity_ = 0.0f;
  PhysicsWorld2D* world_ = nullptr;
  b2Body* body_ = nullptr;
  std::unique_ptr<detail2d::BodyState2D> state_;
};

class Collider2D : public Component {
 public:
  Collider2D();
  ~Collider2D() override;
  static void reflect(Reflector<Collider2D>& r);

  uint64_t id() const { return id_; }
  bool isTrigger() const { return trigger_; }
  void setTrigger(bool on);
  const Vec2& offset() const { return offset_; }
  void setOffset(const Vec2& o);
  float friction() const { return friction_; }
  void setFriction(float f);
  float bounciness() const { return bounciness_; }
  void setBounciness(float b);
  bool inWorld() const { return state_ != nullptr; }
  RigidBody2D* attachedBody() const;
  // World bounds of the shape (z from the transform, zero depth).
  Bounds bounds() const;
  bool overlapPoint(const Vec2& p) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 protected:
  // Shapes in the collider object's frame at the given absolute scale; the offset applied.
  virtual void makeShapes(const Vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const = 0;
  void shapeChanged();

 private:
  friend struct detail2d::World2D;
  friend class PhysicsWorld2D;
  uint64_t id_;
  bool trigger_ = false;
  Vec2 offset_{0.0f};
  float friction_ = 0.4f;
  float bounciness_ = 0.0f;
  PhysicsWorld2D* world_ = nullptr;
  std::unique_ptr<detail2d::ColliderState2D> state_;
};

class BoxCollider2D : public Collider2D {
 public:
  static void reflect(Reflector<BoxCollider2D>& r);
  const Vec2& size() const { return size_; }
  void setSize(const Vec2& s);

 protected:
  void makeShapes(const Vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const override;

 private:
  Vec2 size_{1.0f};
};

class CircleCollider2D : public Collider2D {
 public:
  static void reflect(Reflector<CircleCollider2D>& r);
  float radius() const { return radius_; }
  void setRadius(float r);

 protected:
  void makeShapes(const Vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const override;

 private:
  float radius_ = 0.5f;
};

// A stadium: a box with two round ends, along y (vertical) or x.
class CapsuleCollider2D : public Collider2D {
 public:
  static void reflect(Reflector<CapsuleCollider2D>& r);
  const Vec2& size() const { return size_; }
  void setSize(const Vec2& s);
  bool vertical() const { return vertical_; }
  void setVertical(bool v);

 protected:
  void makeShapes(const Vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const override;

 private:
  Vec2 size_{0.5f, 1.0f};
  bool vertical_ = true;
};

// A polygon outline; more than 8 points are split into a fan (convex or star-shaped).
class PolygonCollider2D : public Collider2D {
 public:
  static void reflect(Reflector<PolygonCollider2D>& r);
  const std::vector<Vec2>& points() const { return points_; }
  void setPoints(std::vector<Vec2> p);

 protected:
  void makeShapes(const Vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const override;

 private:
  std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// Applied to the body of the same object on every step.
class ConstantForce2D : public Component {
 public:
  static void reflect(Reflector<ConstantForce2D>& r);
  const Vec2& force() const { return force_; }
  void setForce(const Vec2& f) { force_ = f; }
  const Vec2& relativeForce() const { return relativeForce_; }
  void setRelativeForce(const Vec2& f) { relativeForce_ = f; }
  float torque() const { return torque_; }
  void setTorque(float t) { torque_ = t; }

 private:
  friend struct detail2d::World2D;
  Vec2 force_{0.0f};
  Vec2 relativeForce_{0.0f};
  float torque_ = 0.0f;
};

class Joint2D : public Component {
 public:
  Joint2D();
  ~Joint2D() override;
  static void reflect(Reflector<Joint2D>& r);

  RigidBody2D* connectedBody() const { return connected_.get(); }
  void setConnectedBody(RigidBody2D* b);
  const Vec2& anchor() const { return anchor_; }
  void setAnchor(const Vec2& a);
  const Vec2& connectedAnchor() const { return connectedAnchor_; }
  void setConnectedAnchor(const Vec2& a);
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool on);
  float breakForce() const { return breakForce_; }
  void setBreakForce(float f) { breakForce_ = f; }
  float breakTorque() const { return breakTorque_; }
  void setBreakTorque(float t) { breakTorque_ = t; }
  Vec2 reactionForce() const;
  float reactionTorque() const;
  bool simulated() const { return joint_ != nullptr; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 protected:
  friend struct detail2d::World2D;
  // Creates the Box2D joint between the connected body (or the ground) and the own body.
  virtual b2Joint* create(detail2d::World2D& w, b2Body* other, b2Body* own) = 0;
  void rebuild();

  Ref<RigidBody2D> connected_;
  Vec2 anchor_{0.0f};
  Vec2 connectedAnchor_{0.0f};
  bool autoConfigure_ = true;
  bool enableCollision_ = false;
  float breakForce_ = std::numeric_limits<float>::infinity();
  float breakTorque_ = std::numeric_limits<float>::infinity();
  PhysicsWorld2D* world_ = nullptr;
  b2Joint* joint_ = nullptr;
  bool dirty_ = true;
};

struct JointMotor2D {
  float motorSpeed = 0.0f;  // degrees per second
  float maxMotorTorque = 10000.0f;
};

template <>
struct FieldCodec<JointMotor2D> {
  static bool read(const Json& j, JointMotor2D& out, LoadContext& ctx);
  static void copy(JointMotor2D& d, const JointMotor2D& s, const CloneMap&) { d = s; }
};

class HingeJoint2D : public Joint2D {
 public:
  static void reflect(Reflector<HingeJoint2D>& r);
  bool useLimits() const { return useLimits_; }
  void setUseLimits(bool on);
  float lowerAngle() const { return lower_; }
  float upperAngle() const { return upper_; }
  // Degrees, of this body relative to the connected one, from their angle at creation.
  void setLimits(float lower, float upper);
  bool useMotor() const { return useMotor_; }
  void setUseMotor(bool on);
  const JointMotor2D& motor() const { return motor_; }
  void setMotor(const JointMotor2D& m);
  float jointAngle() const;

 protected:
  b2Joint* create(detail2d::World2D& w, b2Body* other, b2Body* own) override;

 private:
  bool useLimits_ = false;
  float lower_ = 0.0f;
  float upper_ = 0.0f;
  bool useMotor_ = false;
  JointMotor2D motor_;
};

class SliderJoint2D : public Joint2D {
 public:
  static void reflect(Reflector<SliderJoint2D>& r);
  float angle() const { return angle_; }
  float lowerTranslation() const { return lower_; }
  float upperTranslation() const { return upper_; }
  // Metres along the slide axis from the start; switches the limits on.
  void setLimits(float lower, float upper);

 protected:
  b2Joint* create(detail2d::World2D& w, b2Body* other, b2Body* own) override;

 private:
  float angle_ = 0.0f;  // slide direction, degrees
  bool useLimits_ = false;
  float lower_ = 0.0f;
  float upper_ = 0.0f;
};

class FrictionJoint2D : public Joint2D {
 public:
  static void reflect(Reflector<FrictionJoint2D>& r);

 protected:
  b2Joint* create(detail2d::World2D& w, b2Body* other, b2Body* own) override;

 private:
  float maxForce_ = 1.0f;
  float maxTorque_ = 1.0f;
};

class FixedJoint2D : public Joint2D {
 public:
  static void reflect(Reflector<FixedJoint2D>& r);

 protected:
  b2Joint* create(detail2d::World2D& w, b2Body* other, b2Body* own) override;
};

struct RaycastHit2D {
  Vec2 point{0.0f};
  Vec2 normal{0.0f};
  float distance = 0.0f;
  float fraction = 0.0f;
  Collider2D* collider = nullptr;
  RigidBody2D* body = nullptr;
  bool operator==(const RaycastHit2D&) const = default;
};

class PhysicsWorld2D : public System {
 public:
  explicit PhysicsWorld2D(Scene& scene);
  ~PhysicsWorld2D() override;
  Scene& scene() const { return scene_; }

  Vec2 gravity() const;
  void setGravity(const Vec2& g);
  // The layer matrix: the 3D world's when there is one, else this world's own table.
  const CollisionMatrix& matrix() const;
  void setMatrix(const CollisionMatrix& m);
  // Orders point-query results before creation id (the caller can prefer the selected part).
  void setSortingOrder(std::function<int(const Collider2D&)> f);

  std::vector<Collider2D*> overlapCircleAll(const Vec2& center, float radius, uint32_t mask = kAllLayers);
  // Every collider containing the point, by sorting order then creation id.
  std::vector<Collider2D*> overlapPointAll(const Vec2& p, uint32_t mask = kAllLayers);
  // A collider containing the origin is hit at fraction 0 with the point at the origin.
  // Length 0 is a point query.
  bool raycast(const Vec2& origin, const Vec2& direction, RaycastHit2D* hit, float distance = kInfinity2D,
               uint32_t mask = PhysicsLayers::queryMask());
  std::vector<RaycastHit2D> raycastAll(const Vec2& origin, const Vec2& direction, float distance = kInfinity2D,
                                       uint32_t mask = PhysicsLayers::queryMask());
  // A box of `size` turned by `angle` degrees, swept along the direction.
  bool boxCast(const Vec2& origin, const Vec2& size, float angle, const Vec2& direction, RaycastHit2D* hit,
               float distance = kInfinity2D, uint32_t mask = PhysicsLayers::queryMask());

  // Copies the static 3D boxes of a subtree on the given layers into static 2D boxes at
  // their z = 0 section, under one new root object which it returns.
  GameObject* mirrorStaticBoxes(GameObject& root, uint32_t layers);

  void syncTransforms();
  size_t bodyCount() const;

  void beforePhysicsStep(float dt) override;
  void physicsStep(float dt) override;
  void afterPhysicsStep(float dt) override;

  detail2d::World2D& impl() { return *impl_; }
  static constexpr float kInfinity2D = 1e30f;

 private:
  Scene& scene_;
  std::unique_ptr<detail2d::World2D> impl_;
};

// Dynamic, kinematic or static on every active 2D body of the subtree.
void setBodyType2D(GameObject& root, BodyType2D type);
// The first 2D collider on the object or below it.
Collider2D* firstCollider2D(GameObject& o);

void registerPhysics2DTypes();

}  // namespace engine
