#pragma once
// Internal state of the 2D world; shared by the module's sources only.
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <unordered_map>
#include <vector>

#include "engine/core/listeners.hpp"
#include "engine/physics2d/physics2d.hpp"

namespace engine::detail2d {

inline b2Vec2 b2(const Vec2& v) { return b2Vec2(v.x, v.y); }
inline Vec2 vec(const b2Vec2& v) { return Vec2(v.x, v.y); }
// The angle about z of a rotation, in radians.
float zAngle(const Quat& q);

struct BodyState2D {
  Vec3 lastPos{0.0f};
  Quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
  Vec2 preVelocity{0.0f};
  int depth = 0;
  Vec2 force{0.0f};
  float torque = 0.0f;
};

struct ColliderState2D {
  RigidBody2D* body = nullptr;
  b2Body* own = nullptr;  // static body when no rigid body holds the collider
  std::vector<b2Fixture*> fixtures;
  int layer = 0;
  Vec3 scale{1.0f};
  Vec3 lastPos{0.0f};
  Quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
  GameObject* parent = nullptr;
  bool dirty = false;
};

struct Pair2D {
  PairKey key;
  Collider2D* a = nullptr;  // id key.a
  Collider2D* b = nullptr;
  Ref<GameObject> aObj, bObj;
  int touching = 0;  // fixture contacts
  bool trigger = false;
};

enum class Event2DType { Exit, Enter, Stay };

struct Event2D {
  Event2DType type = Event2DType::Stay;
  PairKey key;
  Collider2D* a = nullptr;
  Collider2D* b = nullptr;
  Ref<GameObject> aObj, bObj;
  bool trigger = false;
  Vec2 normal{0.0f};  // toward a
  int count = 0;
  std::array<ContactPoint2D, 2> points{};  // normals toward a
  Vec2 relVel{0.0f};                       // b minus a
  bool skip = false;                       // a side died before delivery
};

using Delivery2D = engine::Delivery<Event2D>;

struct World2D : b2ContactListener, b2ContactFilter {
  explicit World2D(PhysicsWorld2D& owner);
  ~World2D() override;

  PhysicsWorld2D& owner;
  b2World world;
  b2Body* ground = nullptr;
  CollisionMatrix ownMatrix;
  bool hasOwnMatrix = false;
  mutable const CollisionMatrix* shared = nullptr;  // the 3D world's, looked up once per step
  std::function<int(const Collider2D&)> sortingOrder;
  float lastDt = 0.02f;
  bool inStep = false;

  std::vector<RigidBody2D*> bodies;
  std::vector<Collider2D*> colliders;
  std::vector<Joint2D*> joints;
  std::vector<Pair2D> pairs;  // sorted by key
  std::vector<Event2D> pending;
  std::vector<Event2D> solved;  // this step's contact data, in solver order
  std::vector<Delivery2D> delivering;

  const CollisionMatrix& matrix() const;

  void addBody(RigidBody2D& b);
  void removeBody(RigidBody2D& b);
  void addCollider(Collider2D& c);
  void removeCollider(Collider2D& c);
  void colliderDestroyed(Collider2D& c);
  void attach(Collider2D& c);
  void detach(Collider2D& c);
  void updateMass(RigidBody2D& b);
  RigidBody2D* nearestBody(const Collider2D& c) const;
  void teleport(RigidBody2D& b, const Vec3& pos, const Quat& rot);
  void sync();
  void syncJoints();
  void before(float dt);
  void after(float dt);
  void checkJointBreaks();
  void deliver(std::vector<Event2D>& events);
  Pair2D* findPair(const PairKey& k);
  void endPairsOf(const Collider2D& c);
  void fillPoints(b2Contact* contact, Event2D& e, bool flip);

  // b2ContactListener / b2ContactFilter; they only record, the game hears after the step.
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

  static Collider2D* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
  bool passes(const Collider2D* c, uint32_t mask) const;
};

}  // namespace engine::detail2d
