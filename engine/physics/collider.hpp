#pragma once
// Colliders: box, sphere, capsule and convex mesh. A collider belongs to the nearest
// rigid body on its object or above it; without one it is static. Triggers raise trigger
// events instead of contacts and never push.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"

class btCollisionShape;

namespace engine {

class PhysicsWorld;
class RigidBody;
namespace detail {
struct ColliderState;
struct WorldImpl;
struct OverlapFilter;
struct Access;
}  // namespace detail

enum class ShapeKind { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  static void reflect(Reflector<Collider>& r);

  // Creation id: orders events and query results.
  uint64_t id() const { return id_; }
  virtual ShapeKind kind() const = 0;

  bool isTrigger() const { return trigger_; }
  void setTrigger(bool trigger);
  // Shape offset in the object's local (scaled) space.
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& c);
  // Surface material; pairs combine by average.
  float friction() const { return friction_; }
  void setFriction(float f);
  float bounciness() const { return bounciness_; }
  void setBounciness(float b);

  // Registered with the world and simulated.
  bool inWorld() const { return state_ != nullptr; }
  // The nearest body on this object or above it (null when static or not in the world).
  RigidBody* attachedBody() const;
  // The body's object, else this collider's own object.
  GameObject& hitObject() const;

  // World-space bounding box (from the transform when not in the world).
  Bounds bounds() const;
  // The point itself when it lies inside, else the nearest surface point.
  Vec3 closestPoint(const Vec3& p) const;
  bool contains(const Vec3& p) const;

  // Per-pair ignores; they last while both colliders live. Self pairs are a no-op.
  void ignore(Collider& other, bool ignore = true);
  bool ignores(const Collider& other) const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void copyFrom(const Component& source) override;

 protected:
  // Shape at the given absolute world scale, or null when degenerate (with a warning).
  virtual std::unique_ptr<btCollisionShape> makeShape(const Vec3& absScale) const = 0;
  // Shape data changed: rebuild before the next step or query.
  void shapeChanged();

 private:
  friend class PhysicsWorld;
  friend struct detail::WorldImpl;
  friend struct detail::OverlapFilter;
  friend struct detail::Access;
  PhysicsWorld* world() const;

  uint64_t id_;
  bool trigger_ = false;
  Vec3 center_{0.0f};
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;
  std::vector<uint64_t> ignores_;  // sorted partner ids
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<detail::ColliderState> state_;
};

class BoxCollider : public Collider {
 public:
  static void reflect(Reflector<BoxCollider>& r);
  ShapeKind kind() const override { return ShapeKind::Box; }
  const Vec3& size() const { return size_; }
  void setSize(const Vec3& s);
  // Half size in world units (absolute scale applied).
  Vec3 worldExtents() const;

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& absScale) const override;

 private:
  Vec3 size_{1.0f};
};

class SphereCollider : public Collider {
 public:
  static void reflect(Reflector<SphereCollider>& r);
  ShapeKind kind() const override { return ShapeKind::Sphere; }
  float radius() const { return radius_; }
  void setRadius(float r);

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& absScale) const override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  static void reflect(Reflector<CapsuleCollider>& r);
  ShapeKind kind() const override { return ShapeKind::Capsule; }
  float radius() const { return radius_; }
  void setRadius(float r);
  // Total height, caps included.
  float height() const { return height_; }
  void setHeight(float h);
  // 0 = x, 1 = y, 2 = z.
  int direction() const { return direction_; }
  void setDirection(int axis);

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& absScale) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// Convex hull of a run-time point set, at most 255 hull points.
class MeshCollider : public Collider {
 public:
  static constexpr int kMaxHullPoints = 255;
  static void reflect(Reflector<MeshCollider>& r);
  ShapeKind kind() const override { return ShapeKind::Mesh; }
  const std::vector<Vec3>& points() const { return points_; }
  // Vertices in the object's local space.
  void setPoints(std::vector<Vec3> points);

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& absScale) const override;

 private:
  std::vector<Vec3> points_;
};

}  // namespace engine
