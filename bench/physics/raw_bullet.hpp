#pragma once
// The raw-Bullet side of the physics comparisons: jointed bodies standing on their head and
// foot forces, and boxes, built in Bullet directly the way a careful direct Bullet program
// would (same shapes, masses, joints, forces and every world setting our layer uses: fixed
// contact threshold, no per-step update of every bounding box, no gyroscopic term, friction
// combined by average, sleep after 1 s). A body is described by a table of box parts so
// that each benchmark can hand it its own body.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace benchraw {

using engine::Quat;
using engine::Vec3;

inline constexpr float kG = 9.81f;

// One box part of a jointed body, placed relative to the body's root with the root's
// rotation. Its joint ties it to part `parent` (-1: the root body) at `anchor` (part-local)
// with the swing about its local x in [low, high] degrees; linear motion and the other two
// angles are locked.
struct Part {
  std::string name;
  int parent = -1;
  Vec3 pos{0.0f};
  Vec3 size{1.0f};
  float mass = 1.0f;
  Vec3 anchor{0.0f};
  float low = 0.0f, high = 0.0f;
  float friction = 0.6f;
  bool jointed = true;  // false: no joint of its own
};

// A jointed body: its parts, the tie of the root body and the balance targets.
struct Body {
  std::vector<Part> parts;
  float rootHeight = 0.0f;  // the root above the soles
  float rootMass = 1.0f;
  int tiedPart = 2;        // the part the root body is tied to
  bool tieOnRoot = false;  // the tie is a joint of the root, free about x (else the part's own joint)
  int head = 0;
  int feet[2] = {10, 13};
  Vec3 com{0.5f, 0.0f, 0.0f};  // each part's centre of mass, part-local
  float drag = 0.3f, angularDrag = 0.5f;
  float breakForce = 0.0f;  // 0: unbreakable
  Vec3 headTarget{0.0f};
  Vec3 footTarget{0.0f};
  float headBlend = 0.2f, footBlend = 0.3f;
};

// A box: static when its mass is 0.
struct Box {
  Vec3 pos{0.0f};
  Quat rot{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 size{1.0f};
  float mass = 0.0f;
  float friction = 0.6f;
};

class RawScene {
 public:
  struct Human {
    btRigidBody* head;
    btRigidBody* feet[2];
    btVector3 headForce, footForce;
    btVector3 headTarget, footTarget;
    float headBlend, footBlend;
  };

  RawScene() {
    dispatcher_.setDispatcherFlags(0);  // fixed contact breaking threshold (0.02)
    world.setForceUpdateAllAabbs(false);
    world.setGravity(btVector3(0, -kG, 0));
    world.getSolverInfo().m_numIterations = 30;
    world.getSolverInfo().m_splitImpulse = 1;
    world.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  }
  RawScene(const RawScene&) = delete;
  RawScene& operator=(const RawScene&) = delete;
  ~RawScene() {
    for (auto& j : joints_) world.removeConstraint(j.get());
    for (auto& b : bodies_) world.removeRigidBody(b.get());
  }

  void addBox(const Box& spec) {
    auto box = std::make_unique<btBoxShape>(bt(spec.size) * 0.5f);
    box->setMargin(0.01f);  // our layer's margin for every box
    btVector3 inertia(0, 0, 0);
    if (spec.mass > 0) box->calculateLocalInertia(spec.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(spec.mass, nullptr, box.get(), inertia);
    auto b = std::make_unique<btRigidBody>(ci);
    b->setWorldTransform(btTransform(bt(spec.rot), bt(spec.pos)));
    b->setFriction(spec.friction);
    if (spec.mass > 0) {
      b->setSleepingThresholds(0.1f, 0.1f);
      b->setFlags(0);  // no gyroscopic term
      // Continuous collision as our layer sets it: sweep past the smallest half extent.
      const float minHalf = 0.5f * std::min(spec.size.x, std::min(spec.size.y, spec.size.z));
      b->setCcdMotionThreshold(minHalf);
      b->setCcdSweptSphereRadius(minHalf * 0.8f);
      drags_.push_back({b.get(), 0.0f, 0.05f});
    }
    world.addRigidBody(b.get());
    shapes_.push_back(std::move(box));
    bodies_.push_back(std::move(b));
  }

  // The body's soles at `at`, its root yawed by `yaw` degrees; its parts collide with
  // everything but each other (`group` 0..24).
  void addBody(const Body& spec, const Vec3& at, float yaw, int group) {
    const btQuaternion turn(btVector3(0, 1, 0), btScalar(yaw * SIMD_PI / 180));
    const btTransform root(turn, btVector3(at.x, at.y + spec.rootHeight, at.z));
    btRigidBody::btRigidBodyConstructionInfo ri(spec.rootMass, nullptr, nullptr,
                                                btVector3(1, 1, 1) * spec.rootMass / 6);
    auto empty = std::make_unique<btEmptyShape>();
    ri.m_collisionShape = empty.get();
    auto rootBody = std::make_unique<btRigidBody>(ri);
    rootBody->setWorldTransform(root);
    rootBody->setLinearFactor(btVector3(1, 1, 0));
    rootBody->setAngularFactor(btVector3(0, 1, 0));
    rootBody->setSleepingThresholds(0.1f, 0.1f);
    rootBody->setFlags(0);
    world.addRigidBody(rootBody.get(), 0, 0);
    btRigidBody* rootPtr = rootBody.get();
    drags_.push_back({rootPtr, 0.0f, 0.05f});
    shapes_.push_back(std::move(empty));
    bodies_.push_back(std::move(rootBody));
    std::vector<btRigidBody*> parts;
    const btVector3 com = bt(spec.com);
    for (const Part& p : spec.parts) {
      auto box = std::make_unique<btBoxShape>(bt(p.size) * 0.5f);
      box->setMargin(0.01f);
      auto compound = std::make_unique<btCompoundShape>();
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), -com), box.get());
      btVector3 inertia;
      box->calculateLocalInertia(p.mass, inertia);
      inertia += btVector3(com.y() * com.y() + com.z() * com.z(), com.x() * com.x() + com.z() * com.z(),
                           com.x() * com.x() + com.y() * com.y()) *
                 p.mass;
      btRigidBody::btRigidBodyConstructionInfo ci(p.mass, nullptr, compound.get(), inertia);
      auto b = std::make_unique<btRigidBody>(ci);
      b->setWorldTransform(root * btTransform(btQuaternion::getIdentity(), bt(p.pos) + com));
      b->setDamping(0, 0);
      b->setFriction(p.friction);
      b->setSleepingThresholds(0.1f, 0.1f);
      b->setFlags(0);
      // Parts of one body never collide with each other.
      world.addRigidBody(b.get(), 1 << (group + 6), ~(1 << (group + 6)));
      drags_.push_back({b.get(), spec.drag, spec.angularDrag});
      parts.push_back(b.get());
      shapes_.push_back(std::move(box));
      shapes_.push_back(std::move(compound));
      bodies_.push_back(std::move(b));
    }
    for (size_t i = 0; i < spec.parts.size(); ++i) {
      const Part& p = spec.parts[i];
      if (!p.jointed) continue;
      btRigidBody* b = p.parent < 0 ? rootPtr : parts[static_cast<size_t>(p.parent)];
      join(*parts[i], *b, bt(p.anchor) - com, p.low, p.high, spec.breakForce);
    }
    if (spec.tieOnRoot) {
      // Free about x: Bullet frees an axis whose lower limit lies above its upper one.
      btRigidBody* tied = parts[static_cast<size_t>(spec.tiedPart)];
      btTransform pivot(btQuaternion::getIdentity(),
                        tied->getWorldTransform().getOrigin() - tied->getWorldTransform().getBasis() * com);
      join(*rootPtr, *tied, rootPtr->getWorldTransform().inverse() * pivot.getOrigin(), 1, -1, 0);
    }
    const size_t f0 = static_cast<size_t>(spec.feet[0]), f1 = static_cast<size_t>(spec.feet[1]);
    humans.push_back({parts[static_cast<size_t>(spec.head)],
                      {parts[f0], parts[f1]},
                      bt(spec.headTarget),
                      btVector3(0, 0, 0),
                      bt(spec.headTarget),
                      bt(spec.footTarget),
                      spec.headBlend,
                      spec.footBlend});
  }

  void step(float dt) {
    for (Human& m : humans) {
      m.headForce += (m.headTarget - m.headForce) * m.headBlend;
      m.footForce += (m.footTarget - m.footForce) * m.footBlend;
      m.head->applyCentralForce(m.headForce);
      m.head->activate();
      for (btRigidBody* foot : m.feet) {
        foot->applyCentralForce(m.footForce);
        foot->activate();
      }
    }
    for (const Drag& d : drags_) {
      // Drag as v *= 1 - k dt, as our layer does.
      if (!d.body->isActive()) continue;
      if (d.linear > 0) d.body->setLinearVelocity(d.body->getLinearVelocity() * (1 - d.linear * dt));
      d.body->setAngularVelocity(d.body->getAngularVelocity() * (1 - d.angular * dt));
    }
    // Process-wide Bullet settings, set for this world's step only (as our layer does).
    const btScalar sleep = gDeactivationTime;
    CalculateCombinedCallback friction = gCalculateCombinedFrictionCallback;
    CalculateCombinedCallback restitution = gCalculateCombinedRestitutionCallback;
    gDeactivationTime = 1.0f;
    gCalculateCombinedFrictionCallback = &averageFriction;
    gCalculateCombinedRestitutionCallback = &averageRestitution;
    world.stepSimulation(dt, 0, dt);
    gDeactivationTime = sleep;
    gCalculateCombinedFrictionCallback = friction;
    gCalculateCombinedRestitutionCallback = restitution;
  }

  int bodyCount() const { return world.getNumCollisionObjects(); }
  int jointCount() const { return world.getNumConstraints(); }

 private:
  struct Drag {
    btRigidBody* body;
    btScalar linear, angular;
  };

  static btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
  static btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
  // Our layer combines friction and bounciness by average; Bullet multiplies unless told.
  static btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
  }
  static btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
  }

  // A joint of `a` on `b` at `anchor` in a's body frame: linear locked, x in [low, high]
  // degrees, y and z locked.
  void join(btRigidBody& a, btRigidBody& b, const btVector3& anchor, float low, float high, float breakForce) {
    const btTransform worldAnchor = a.getWorldTransform() * btTransform(btQuaternion::getIdentity(), anchor);
    const btTransform fa = a.getWorldTransform().inverse() * worldAnchor;
    const btTransform fb = b.getWorldTransform().inverse() * worldAnchor;
    auto j = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, fa, fb);
    j->setLinearLowerLimit(btVector3(0, 0, 0));
    j->setLinearUpperLimit(btVector3(0, 0, 0));
    const btScalar d = SIMD_PI / 180;
    j->setAngularLowerLimit(btVector3(low * d, 0, 0));
    j->setAngularUpperLimit(btVector3(high * d, 0, 0));
    if (breakForce > 0) j->setBreakingImpulseThreshold(breakForce * 0.02f);
    world.addConstraint(j.get(), true);
    joints_.push_back(std::move(j));
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;

 public:
  btDiscreteDynamicsWorld world{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<Human> humans;

 private:
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<std::unique_ptr<btTypedConstraint>> joints_;
  std::vector<Drag> drags_;
};

}  // namespace benchraw
