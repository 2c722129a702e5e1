#pragma once
// Internal state of the 3D world, shared by the module's sources. Not part of the API.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/listeners.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace engine::detail {

inline btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 vec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform bt(const Vec3& p, const Quat& q) { return btTransform(bt(q), bt(p)); }
inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// What a Bullet collision object stands for (its user index).
enum ObjKind : int { kBodyObject = 1, kStaticObject = 2, kTriggerObject = 3 };

struct BodyState {
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;          // Bullet's shape unless a lone collider is used directly
  btTransform comFrame = btTransform::getIdentity();  // COM frame in the object's unscaled frame
  btVector3 inertiaPerMass{1.0f, 1.0f, 1.0f};
  Vec3 lastPos{0.0f};
  Quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 lastScale{1.0f};
  Vec3 prevPos{0.0f};
  Quat prevRot{1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<Collider*> solids;    // compound children, in creation order
  std::vector<Collider*> triggers;  // trigger colliders that follow this body
  std::vector<GameObject*> chain;   // ancestors, for depth and parent-body validation
  int depth = 0;
  RigidBody* parentBody = nullptr;
  bool written = false;
  bool dirty = true;  // compound and mass properties need a rebuild
  uint32_t group = 0;
  uint32_t mask = 0;
  Vec3 preVelocity{0.0f};
  std::vector<std::pair<uint64_t, int>> noCollide;  // joint partners with collision off
  // Kinematic motion: the step starts at kinStart and ends at kinTarget.
  btTransform kinStart = btTransform::getIdentity();
  btTransform kinTarget = btTransform::getIdentity();
  bool kinPending = false;
  int frozen = 0;
  Vec3 frozenPos{0.0f};
  Quat frozenRot{1.0f, 0.0f, 0.0f, 0.0f};
};

struct ColliderState {
  std::unique_ptr<btCollisionShape> shape;  // null when degenerate
  RigidBody* body = nullptr;                // nearest body in the world
  bool solid = false;                       // a child of the body's compound
  std::unique_ptr<btCollisionObject> own;   // static or trigger object; its shape is `shape`
  std::vector<GameObject*> chain;           // own object up to the body's object, or up to the root
  int layer = 0;
  Vec3 scale{1.0f};
  btTransform local = btTransform::getIdentity();  // shape pose in the body's object frame
  Vec3 lastPos{0.0f};
  Quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
  bool shapeDirty = true;
};

class JointConstraint;

struct JointState {
  std::unique_ptr<JointConstraint> constraint;
  btJointFeedback feedback;
  RigidBody* a = nullptr;
  RigidBody* b = nullptr;
  bool needsRebuild = true;
  bool noCollideAdded = false;
};

// One side of a pair. Raw pointers stay valid while the pair is tracked: a collider leaves
// every table in its destroy hook, before its memory goes. Bodies are read through the Ref.
struct PairSide {
  Collider* collider = nullptr;
  RigidBody* body = nullptr;
  GameObject* colliderObject = nullptr;
  GameObject* bodyObject = nullptr;
  Ref<Collider> colliderRef;
  Ref<RigidBody> bodyRef;
  Ref<GameObject> colliderObjectRef;
  Ref<GameObject> bodyObjectRef;
};

struct PairPoint {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};  // toward side 0
  float separation = 0.0f;
};

struct LivePair {
  PairKey key;
  bool trigger = false;
  PairSide side[2];  // side 0 holds collider key.a
  int count = 0;
  std::array<PairPoint, Collision::kMaxPoints> points{};
};

enum class EventType { Exit, Enter, Stay };

struct PairEvent {
  EventType type = EventType::Stay;
  LivePair pair;
  Vec3 impulse0{0.0f};  // on side 0
  Vec3 relVel0{0.0f};   // side 1 velocity minus side 0 velocity
  bool skip = false;    // a side died for good before this event was delivered
};

using Delivery = engine::Delivery<PairEvent>;  // `next`: first event not yet started

// One run of manifold points of a collider pair, while the step's contacts are gathered.
struct FramePair {
  PairKey key;
  Collider* collider[2] = {nullptr, nullptr};  // side 0 holds key.a
  bool trigger = false;
  bool touch = false;
  int count = 0;
  Vec3 impulse0{0.0f};
  std::array<PairPoint, Collision::kMaxPoints> points{};
};

// Buffers of the event phase, kept between steps so a step allocates nothing for them.
struct EventScratch {
  std::vector<FramePair> frame;
  std::vector<uint32_t> order;
  std::vector<LivePair> next;
  std::vector<PairEvent> exits, enters, stays, events;
  std::vector<RigidBody*> written;  // written bodies with triggers, in write order
};

class JointSolver : public btSequentialImpulseConstraintSolver {
 protected:
  void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) override;
};

class BulletWorld : public btDiscreteDynamicsWorld {
 public:
  BulletWorld(WorldImpl& impl, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
              btCollisionConfiguration* c)
      : btDiscreteDynamicsWorld(d, b, s, c), impl_(impl) {}
  void performDiscreteCollisionDetection() override;
  void integrateTransforms(btScalar timeStep) override;
  // Kinematic velocities are set by the world before the step.
  void saveKinematicState(btScalar) override {}
  void createPredictiveContacts(btScalar) override { releasePredictiveContacts(); }

 private:
  WorldImpl& impl_;
};

struct OverlapFilter : btOverlapFilterCallback {
  WorldImpl* impl = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct WorldImpl {
  explicit WorldImpl(PhysicsWorld& owner, const PhysicsSettings& settings);
  ~WorldImpl();

  PhysicsWorld& owner;
  PhysicsSettings settings;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  JointSolver solver;
  BulletWorld world;
  OverlapFilter filter;
  CollisionMatrix matrix;
  Vec3 gravity;
  bool queriesHitTriggers = true;
  uint64_t steps = 0;
  float lastDt = 0.02f;
  bool inStep = false;
  // Scene::trackedChanges() at the end of the last sync; queries skip the sync while equal.
  uint64_t syncedChanges = ~uint64_t(0);
  uint64_t scans = 0;

  std::vector<RigidBody*> bodies;  // in add order
  std::vector<Collider*> colliders;
  std::vector<Joint*> joints;
  std::vector<ConstantForce*> forces;
  std::vector<RigidBody*> writeOrder;
  bool orderDirty = true;
  uint64_t orderCheckedAt = ~uint64_t(0);   // trackedChanges() when the chains were last checked
  std::vector<btCollisionObject*> refresh;  // proxies to re-insert so new pairs are found

  // Bodies teleported during a scan's pose pass, woken together at its end.
  std::vector<const btCollisionObject*> wakeBatch;
  bool batchingWakes = false;

  std::vector<LivePair> pairs;  // sorted by key
  std::vector<PairEvent> pendingExits;
  std::vector<Delivery> delivering;  // lists being delivered (nested)
  EventScratch scratch;

  // --- lifecycle (world.cpp) ---
  void addBody(RigidBody& b);
  void removeBody(RigidBody& b);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void colliderDestroyed(Collider& c);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  void suspendJoint(Joint& j);
  void bodyDestroyed(RigidBody& b);
  // A joint whose connected body went: destroyed with it, or let go when it is kept.
  void connectedBodyGone(Joint& j);

  RigidBody* nearestBody(const Collider& c, const RigidBody* exclude) const;
  void attach(Collider& c, const RigidBody* exclude = nullptr);
  void detach(Collider& c);
  void buildShape(Collider& c);
  void rebuildBody(RigidBody& b);
  void updateBodyFilter(RigidBody& b);
  void placeOwn(Collider& c, bool force);
  void teleport(RigidBody& b, const Vec3& pos, const Quat& rot, bool keepVelocity, bool kinematicFollow);
  void wakeTouching(btCollisionObject* obj);
  // Wakes what touches any object of `wakeBatch` in one pass over the contacts, then empties
  // it: a scan that teleports many bodies (a whole human turned by its root) would otherwise
  // pass over every contact once per body.
  void wakeTouchingBatch();
  void requestRefresh(btCollisionObject* obj);
  void applyRefreshes();
  void setBodyKinematic(RigidBody& b);
  void applyFreeze(RigidBody& b);
  void applyGravity(RigidBody& b);
  void readPose(const RigidBody& b, Vec3& pos, Quat& rot) const;
  Vec3 readVelocity(const RigidBody& b) const;
  void capAngular(RigidBody& b);
  void sync();
  void syncJoints();
  void beforeStep(float dt);
  void afterStep(float dt);
  void writeBack();
  void checkJointBreaks();
  void projectJoints();
  void computeOrder();

  // --- filtering and contacts (contacts.cpp) ---
  bool shouldCollide(const Collider* a, const Collider* b) const;
  bool bodiesCollide(const RigidBody* a, const RigidBody* b) const;
  static Collider* childCollider(const btCollisionObject* obj, int index);
  void filterManifolds();
  void gatherEvents(std::vector<PairEvent>& out);
  void deliver(std::vector<PairEvent>& events);
  void endPairsOf(const Collider& c);
  void flushPendingFor(const Collider& c);
  void forgetInEvents(const Collider& c);
  std::vector<PairKey> unheardEnters(const Collider& c) const;
  void fillSide(PairSide& s, Collider* c);
  LivePair* findPair(const PairKey& k);
  const LivePair* findPair(const PairKey& k) const;

  // --- queries (queries.cpp) ---
  bool passesQuery(const Collider* c, uint32_t mask, TriggerPolicy policy) const;
};

// Custom joint rows: locks, one-sided limits, soft drives (implicit spring-damper).
class JointConstraint : public btTypedConstraint {
 public:
  JointConstraint(Joint& joint, btRigidBody& a, btRigidBody& b);
  JointConstraint(Joint& joint, btRigidBody& a);

  // Joint frames in the bodies' centre-of-mass frames.
  btTransform frameA;
  btTransform frameB;
  // Step length used for the soft rows.
  btScalar dt = 0.02f;

  void buildJacobian() override {}
  void getInfo1(btConstraintInfo1* info) override;
  void getInfo2(btConstraintInfo2* info) override;
  void setParam(int, btScalar, int) override {}
  btScalar getParam(int, int) const override { return 0; }

  struct Row {
    btVector3 linA{0, 0, 0}, angA{0, 0, 0}, linB{0, 0, 0}, angB{0, 0, 0};
    btScalar rhs = 0;  // target velocity along the row (Bullet's constraint error)
    btScalar cfm = 0;
    btScalar gamma = 0;  // softness of drive rows (velocity per impulse)
    btScalar lo = -SIMD_INFINITY;
    btScalar hi = SIMD_INFINITY;
  };
  // Whether a drive is on: keeps the bodies awake.
  bool driveActive() const;
  static constexpr int kUserType = 0x7e5701;
  btScalar rowGamma(int i) const { return i < count_ ? rows_[static_cast<size_t>(i)].gamma : 0; }

 private:
  void computeRows();
  void addLinear(const btVector3& axis, const btVector3& rA, const btVector3& rB, btScalar rhs, btScalar cfm,
                 btScalar lo, btScalar hi);
  void addAngular(const btVector3& axis, btScalar rhs, btScalar cfm, btScalar lo, btScalar hi);
  btScalar effectiveMass(const Row& r) const;
  bool soften(Row& r, btScalar k, btScalar c, btScalar error, btScalar maxForce);
  Row& last() { return rows_[static_cast<size_t>(count_ - 1)]; }

  // The joint's kind, resolved once (a component never changes type).
  const SpringJoint* spring_;
  const ConfigurableJoint* config_;
  std::array<Row, 16> rows_;
  int count_ = 0;
};

// Reach into component internals from helpers that are not friends themselves.
struct Access {
  static BodyState* state(const RigidBody* b) { return b ? b->state_.get() : nullptr; }
  static ColliderState* state(const Collider* c) { return c ? c->state_.get() : nullptr; }
  static PhysicsWorld* world(const Collider* c) { return c->world_; }
};

// Mass properties of one shape at unit density.
struct ShapeMass {
  btScalar volume = 0;
  btVector3 inertia{0, 0, 0};  // per unit mass, about the shape centre, in shape axes
};
ShapeMass shapeMass(const btCollisionShape& s);
// Smallest half extent, for continuous collision thresholds.
btScalar shapeMinExtent(const btCollisionShape& s);

}  // namespace engine::detail
