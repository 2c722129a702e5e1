/*
 * Runs a scene's bodies, colliders, joints and constant forces in a Bullet world. A step is
 * beforeStep, physicsStep, afterStep: transforms and forces go in, Bullet integrates, then poses
 * are written back, joints break and events are delivered. Bullet's pose sits at the centre of
 * mass and differs from the object's by comFrame. lastPos and lastRot keep the pose last
 * exchanged, so sync can tell an outside transform write from the world's own. The scan is skipped
 * while the scene's change counter equals syncedChanges. Collider changes mark a body dirty, and
 * rebuildBody then renews its mass and shape.
 */
#include "engine/physics/physics_world.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/world_impl.hpp"

namespace engine {

namespace detail {

namespace {

// Child pairs inside compounds: layer matrix, ignores and joint flags at child level.
bool childPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* c0 = static_cast<Collider*>(s0->getUserPointer());
  auto* c1 = static_cast<Collider*>(s1->getUserPointer());
  // Without two colliders that are both in a world there is nothing to filter by, so the pair is
  // let through.
  if (!c0 || !c1 || !c0->inWorld() || !c1->inWorld()) return true;
  PhysicsWorld* w = Access::world(c0);
  return !w || w->impl().shouldCollide(c0, c1);
}

constexpr float kMinHalfExtent = 1e-4f;

}  // namespace

WorldImpl::WorldImpl(PhysicsWorld& o, const PhysicsSettings& s)
    : owner(o),
      settings(s),
      config(),
      dispatcher(&config),
      broadphase(),
      solver(),
      world(*this, &dispatcher, &broadphase, &solver, &config),
      matrix(PhysicsLayers::matrix()),
      gravity(s.gravity) {
  filter.impl = this;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  // A fixed breaking threshold: the relative one grows with the size of the ground.
  dispatcher.setDispatcherFlags(0);
  world.setGravity(bt(gravity));
  // Bullet then leaves the bounds of resting objects alone, so code here that moves an object
  // calls updateSingleAabb itself.
  world.setForceUpdateAllAabbs(false);
  btContactSolverInfo& si = world.getSolverInfo();
  si.m_numIterations = s.solverIterations;
  // Penetration is corrected apart from the real velocities, so pushing overlapping bodies apart
  // adds no bounce.
  si.m_splitImpulse = 1;
  si.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
  // A fixed row order lets equal input give equal results.
  si.m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  world.getDispatchInfo().m_useContinuous = true;
  // These hooks are Bullet globals shared by every world, which is why childPairFilter looks the
  // world up from the collider.
  gCompoundCompoundChildShapePairCallback = &childPairFilter;
  gCompoundChildShapePairCallback = &childPairFilter;
}

WorldImpl::~WorldImpl() {
  // Everything leaves the Bullet world before its state is freed, because the states own the
  // constraints, shapes and bodies that the world points to. Joints go first, as they refer to
  // bodies.
  for (Joint* j : joints) {
    if (j->state_ && j->state_->constraint) world.removeConstraint(j->state_->constraint.get());
    j->state_.reset();
    j->world_ = nullptr;
  }
  for (Collider* c : colliders) {
    if (c->state_ && c->state_->own) world.removeCollisionObject(c->state_->own.get());
  }
  for (RigidBody* b : bodies) {
    if (b->state_ && b->state_->rb) world.removeRigidBody(b->state_->rb.get());
  }
  for (Collider* c : colliders) {
    if (c->state_) c->gameObject().addTracked(-1);
    c->state_.reset();
    c->world_ = nullptr;
  }
  for (RigidBody* b : bodies) {
    if (b->state_) b->gameObject().addTracked(-1);
    b->state_.reset();
    b->world_ = nullptr;
  }
  for (ConstantForce* f : forces) f->world_ = nullptr;
}

// ---------------------------------------------------------------------------------------
// Bodies

void WorldImpl::addBody(RigidBody& b) {
  if (b.state_) return;
  b.state_ = std::make_unique<BodyState>();
  b.gameObject().addTracked(1);
  BodyState& st = *b.state_;
  // Starts empty with a placeholder inertia; rebuildBody below replaces both once the colliders
  // are known.
  st.compound = std::make_unique<btCompoundShape>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo ci(b.mass_, nullptr, st.compound.get(), btVector3(1, 1, 1));
  ci.m_friction = 0.6f;
  st.rb = std::make_unique<btRigidBody>(ci);
  btRigidBody* rb = st.rb.get();
  rb->setUserPointer(&b);
  rb->setUserIndex(kBodyObject);
  // Bullet's damping stays off because beforeStep applies drag itself.
  rb->setDamping(0, 0);
  rb->setSleepingThresholds(settings.sleepLinear, settings.sleepAngular);
  // No world gravity (we set it per body) and no gyroscopic term.
  rb->setFlags(BT_DISABLE_WORLD_GRAVITY);
  const Transform& t = b.transform();
  st.lastPos = st.prevPos = t.position();
  st.lastRot = st.prevRot = t.rotation();
  st.lastScale = t.lossyScale();
  rb->setCenterOfMassTransform(bt(st.lastPos, st.lastRot));
  // A kinematic step travels from kinStart to kinTarget; equal poses mean no motion.
  st.kinStart = st.kinTarget = rb->getWorldTransform();
  b.velocity_ = Vec3(0.0f);
  b.angularVelocity_ = Vec3(0.0f);
  b.force_ = b.torque_ = b.accel_ = b.angularAccel_ = Vec3(0.0f);
  b.hasMovePosition_ = b.hasMoveRotation_ = false;
  bodies.push_back(&b);
  orderDirty = true;
  world.addRigidBody(rb, 1, -1);
  setBodyKinematic(b);
  applyGravity(b);
  // Colliders below now belonging to this body move over to it.
  for (Collider* c : b.gameObject().getComponentsInChildren<Collider>(false)) {
    if (!c->state_) continue;
    // A collider under a deeper body keeps that one as its nearest and stays put. The others leave
    // their old body, or their static object, and join this one.
    if (nearestBody(*c, nullptr) != c->state_->body) {
      detach(*c);
      attach(*c);
    }
  }
  // Needed even when no collider joined, since it also sets the inertia, the filter masks and the
  // collision shape.
  rebuildBody(b);
  st.frozenPos = st.lastPos;
  st.frozenRot = st.lastRot;
  applyFreeze(b);
  rb->activate(true);
}

void WorldImpl::removeBody(RigidBody& b) {
  if (!b.state_) return;
  BodyState& st = *b.state_;
  // Joints on or to this body are suspended until it returns.
  for (Joint* j : joints)
    if (j->state_ && (j->state_->a == &b || j->state_->b == &b)) suspendJoint(*j);
  // The velocities are copied to the component while the Bullet body still exists.
  b.velocity_ = vec(st.rb->getLinearVelocity());
  b.angularVelocity_ = vec(st.rb->getAngularVelocity());
  wakeTouching(st.rb.get());
  // Colliders pass to the next body up, or become static.
  std::vector<Collider*> owned = st.solids;
  owned.insert(owned.end(), st.triggers.begin(), st.triggers.end());
  for (Collider* c : colliders)
    if (c->state_ && c->state_->body == &b && std::find(owned.begin(), owned.end(), c) == owned.end())
      owned.push_back(c);
  // Detaching needs the body's state, as it rebuilds the compound, so it comes before the state is
  // given up.
  for (Collider* c : owned) detach(*c);
  world.removeRigidBody(st.rb.get());
  refresh.erase(std::remove(refresh.begin(), refresh.end(), st.rb.get()), refresh.end());
  bodies.erase(std::remove(bodies.begin(), bodies.end(), &b), bodies.end());
  writeOrder.erase(std::remove(writeOrder.begin(), writeOrder.end(), &b), writeOrder.end());
  orderDirty = true;
  // With state_ empty, nearestBody passes over this body, while the Bullet body lives on until the
  // function returns.
  std::unique_ptr<BodyState> gone = std::move(b.state_);
  b.gameObject().addTracked(-1);
  for (Collider* c : owned)
    if (c->state_ && !c->destroyed() && c->isActiveAndEnabled()) attach(*c, &b);
  // attach just marks a new owner dirty; its mass and compound are renewed here.
  for (RigidBody* o : bodies)
    if (o->state_->dirty) rebuildBody(*o);
}

void WorldImpl::bodyDestroyed(RigidBody& b) {
  // Joints that hang on a destroyed body go with it.
  std::vector<Joint*> doomed;
  // The joints are collected first, so that suspending and destroying them cannot disturb this
  // loop. Joints on the body's own object are destroyed with it; those on other objects follow
  // connectedBodyGone.
  for (Joint* j : joints)
    if (j->connected_.raw() == &b || &j->gameObject() == &b.gameObject()) doomed.push_back(j);
  for (Joint* j : doomed) {
    suspendJoint(*j);
    if (j->destroyed()) continue;
    if (&j->gameObject() == &b.gameObject()) b.scene().destroy(j);
    else connectedBodyGone(*j);
  }
}

void WorldImpl::connectedBodyGone(Joint& j) {
  // A kept joint is also disabled: with the link cleared it would otherwise count as a joint to
  // the world, and syncJoints would pin its body there.
  if (j.keepWhenConnectedDestroyed_) {
    j.connected_ = {};
    j.setEnabled(false);
  } else {
    j.scene().destroy(&j);
  }
}

void WorldImpl::setBodyKinematic(RigidBody& b) {
  BodyState& st = *b.state_;
  btRigidBody* rb = st.rb.get();
  int flags = rb->getCollisionFlags();
  // A switch of mode drops any kinematic move that was still pending.
  st.kinStart = st.kinTarget = rb->getWorldTransform();
  st.kinPending = false;
  if (b.kinematic_) {
    rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Zero mass makes Bullet treat the body as immovable by contacts and joints; its speed then
    // comes from beforeStep.
    rb->setMassProps(0, btVector3(0, 0, 0));
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
  } else {
    rb->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    // Inertia is stored per unit of mass, so a return to dynamic needs no new sum over the
    // colliders.
    rb->setMassProps(b.mass_, st.inertiaPerMass * b.mass_);
  }
  // setMassProps changes the local inertia; the world-space tensor that the solver reads has to be
  // refreshed from it.
  rb->updateInertiaTensor();
  applyGravity(b);
  rb->activate(true);
}

void WorldImpl::applyGravity(RigidBody& b) {
  if (!b.state_) return;
  btRigidBody* rb = b.state_->rb.get();
  // The value is an acceleration, which Bullet multiplies by the mass.
  rb->setGravity(b.useGravity_ && !b.kinematic_ ? bt(gravity) : btVector3(0, 0, 0));
}

void WorldImpl::applyFreeze(RigidBody& b) {
  if (!b.state_) return;
  BodyState& st = *b.state_;
  btRigidBody* rb = st.rb.get();
  int f = b.constraints_;
  // A factor of 0 blocks an axis. With PositionY frozen, lin is (1, 0, 1) and a velocity of (2,
  // -3, 0) becomes (2, 0, 0) at once.
  btVector3 lin(f & freeze::PositionX ? 0 : 1, f & freeze::PositionY ? 0 : 1, f & freeze::PositionZ ? 0 : 1);
  btVector3 ang(f & freeze::RotationX ? 0 : 1, f & freeze::RotationY ? 0 : 1, f & freeze::RotationZ ? 0 : 1);
  rb->setLinearFactor(lin);
  rb->setAngularFactor(ang);
  rb->setLinearVelocity(rb->getLinearVelocity() * lin);
  rb->setAngularVelocity(rb->getAngularVelocity() * ang);
  // The reference pose is taken when the flags change, so a repeated call with the same flags does
  // not move it.
  if (f != st.frozen) {
    readPose(b, st.frozenPos, st.frozenRot);
    st.frozen = f;
  }
}

void WorldImpl::readPose(const RigidBody& b, Vec3& pos, Quat& rot) const {
  const BodyState& st = *b.state_;
  // Takes the centre-of-mass offset back out: with an unrotated body whose centre of mass is 1
  // above its origin, a Bullet height of 5 reads as 4.
  btTransform t = st.rb->getWorldTransform() * st.comFrame.inverse();
  pos = vec(t.getOrigin());
  rot = glm::normalize(quat(t.getRotation()));
}

Vec3 WorldImpl::readVelocity(const RigidBody& b) const { return vec(b.state_->rb->getLinearVelocity()); }

void WorldImpl::capAngular(RigidBody& b) {
  btRigidBody* rb = b.state_->rb.get();
  btVector3 w = rb->getAngularVelocity();
  btScalar len = w.length();
  // Scaling the whole vector keeps the spin axis; 10 against a cap of 7 is multiplied by 0.7.
  if (len > b.maxAngularVelocity_ && len > 0) rb->setAngularVelocity(w * (b.maxAngularVelocity_ / len));
}

void WorldImpl::teleport(RigidBody& b, const Vec3& pos, const Quat& rot, bool keepVelocity, bool kinematicFollow) {
  BodyState& st = *b.state_;
  btRigidBody* rb = st.rb.get();
  btTransform t = bt(pos, glm::normalize(rot)) * st.comFrame;
  btVector3 v = rb->getLinearVelocity();
  btVector3 w = rb->getAngularVelocity();
  if (b.kinematic_ && kinematicFollow) {
    // Queries see the new pose now; the next step moves there from the step's start pose.
    rb->setWorldTransform(t);
    st.kinTarget = t;
    st.kinPending = true;
  } else {
    rb->setCenterOfMassTransform(t);
    // The interpolation pose moves along, so Bullet sees a jump and not motion between two poses.
    rb->setInterpolationWorldTransform(t);
    st.kinStart = st.kinTarget = t;
    st.kinPending = false;
  }
  if (!keepVelocity) {
    v.setZero();
    w.setZero();
  }
  // A kinematic body is left out because beforeStep derives its velocity from the pending move.
  if (!b.kinematic_) {
    rb->setLinearVelocity(v);
    rb->setAngularVelocity(w);
  }
  rb->activate(true);
  world.updateSingleAabb(rb);
  // sync moves many bodies in a row and wakes their neighbours in one pass afterwards.
  if (batchingWakes) wakeBatch.push_back(rb);
  else wakeTouching(rb);
  // This counts as the pose last exchanged, so a transform that equals it is no new write for the
  // next scan.
  st.lastPos = pos;
  st.lastRot = rot;
  st.frozenPos = pos;
  st.frozenRot = rot;
}

// Neighbours are found through the contact manifolds that exist now, so they are the pairs of the
// last collision pass. Static and kinematic ones have no sleep to end and are skipped.
void WorldImpl::wakeTouching(btCollisionObject* obj) {
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* other = nullptr;
    if (m->getBody0() == obj) other = m->getBody1();
    else if (m->getBody1() == obj) other = m->getBody0();
    if (other && !other->isStaticOrKinematicObject()) const_cast<btCollisionObject*>(other)->activate(true);
  }
}

void WorldImpl::wakeTouchingBatch() {
  if (wakeBatch.empty()) return;
  // Sorting allows a binary search per contact end, so one walk over the manifolds serves the
  // whole batch. Both ends are tested, since two moved bodies may touch each other.
  std::sort(wakeBatch.begin(), wakeBatch.end());
  auto in = [this](const btCollisionObject* o) { return std::binary_search(wakeBatch.begin(), wakeBatch.end(), o); };
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* b0 = m->getBody0();
    const btCollisionObject* b1 = m->getBody1();
    if (in(b0) && !b1->isStaticOrKinematicObject()) const_cast<btCollisionObject*>(b1)->activate(true);
    if (in(b1) && !b0->isStaticOrKinematicObject()) const_cast<btCollisionObject*>(b0)->activate(true);
  }
  wakeBatch.clear();
}

void WorldImpl::requestRefresh(btCollisionObject* obj) {
  // Moving the change counter makes the next step scan, and the scan's end is where applyRefreshes
  // runs. A null object moves the counter without queueing anything.
  owner.scene().noteTrackedChange();
  if (obj && std::find(refresh.begin(), refresh.end(), obj) == refresh.end()) refresh.push_back(obj);
}

void WorldImpl::applyRefreshes() {
  for (btCollisionObject* o : refresh)
    if (o->getBroadphaseHandle()) world.refreshBroadphaseProxy(o);
  refresh.clear();
}

// ---------------------------------------------------------------------------------------
// Colliders

RigidBody* WorldImpl::nearestBody(const Collider& c, const RigidBody* exclude) const {
  // The search starts on the collider's own object and climbs to the root. Bodies that are
  // destroyed or not in the world are passed over, so a collider can fall through to one further
  // up.
  for (GameObject* o = &c.gameObject(); o; o = o->parent()) {
    for (size_t i = 0; i < o->componentCount(); ++i) {
      auto* rb = dynamic_cast<RigidBody*>(o->component(i));
      if (rb && rb != exclude && rb->state_ && !rb->destroyed()) return rb;
    }
  }
  return nullptr;
}

void WorldImpl::buildShape(Collider& c) {
  ColliderState& cs = *c.state_;
  // The shape is built from the absolute scale, but the signed one is stored, because sync
  // compares it with the transform to notice a change.
  Vec3 scale = c.transform().lossyScale();
  Vec3 absScale = glm::abs(scale);
  cs.shape = c.makeShape(absScale);
  // childPairFilter and the pair code reach the collider through this pointer.
  if (cs.shape) cs.shape->setUserPointer(&c);
  cs.scale = scale;
  cs.shapeDirty = false;
}

namespace {

// Pose of the collider's shape in its body's unscaled object frame.
btTransform shapeLocal(const Collider& c, const RigidBody* body) {
  const Transform& ct = c.transform();
  Vec3 offset = c.center() * ct.lossyScale();
  // On the body's own object there is no relative rotation. A centre of (0, 0.5, 0) at scale 2
  // gives an offset of (0, 1, 0).
  if (!body || &body->gameObject() == &c.gameObject()) return btTransform(btQuaternion::getIdentity(), bt(offset));
  const Transform& bt_ = body->transform();
  Quat ib = glm::inverse(bt_.rotation());
  Quat rc = ct.rotation();
  // Offset and positions are world values; the inverse body rotation brings their difference into
  // the body's axes. Scale has already gone into the offset.
  Vec3 p = ib * (ct.position() + rc * offset - bt_.position());
  return btTransform(bt(glm::normalize(ib * rc)), bt(p));
}

// Records the objects from the collider up to its body, or to the root without one. chainValid
// walks the same way later, and a mismatch means that something on the path got a new parent.
void collectChain(const Collider& c, const RigidBody* body, std::vector<GameObject*>& chain) {
  chain.clear();
  for (GameObject* o = &c.gameObject(); o; o = o->parent()) {
    chain.push_back(o);
    if (body && o == &body->gameObject()) break;
  }
}

bool chainValid(const Collider& c, const std::vector<GameObject*>& chain) {
  GameObject* o = &c.gameObject();
  for (GameObject* expect : chain) {
    if (o != expect) return false;
    o = o->parent();
  }
  return true;
}

}  // namespace

void WorldImpl::attach(Collider& c, const RigidBody* exclude) {
  ColliderState& cs = *c.state_;
  RigidBody* b = nearestBody(c, exclude);
  cs.body = b;
  collectChain(c, b, cs.chain);
  cs.layer = c.gameObject().layer();
  // detach leaves the shape in place, so moving to another body reuses it unless the scale or the
  // collider changed.
  if (cs.shapeDirty || !cs.shape) buildShape(c);
  cs.local = shapeLocal(c, b);
  if (b && !c.trigger_) {
    cs.solid = true;
    auto& solids = b->state_->solids;
    // Ordering by id makes the compound's child order independent of the order in which colliders
    // were added.
    auto it = std::lower_bound(solids.begin(), solids.end(), &c,
                               [](const Collider* x, const Collider* y) { return x->id() < y->id(); });
    solids.insert(it, &c);
    // A solid gets no object of its own. The body is marked and the caller rebuilds it, so several
    // attachments can share one rebuild.
    b->state_->dirty = true;
    return;
  }
  cs.solid = false;
  if (b) b->state_->triggers.push_back(&c);
  if (!cs.shape) return;
  cs.own = std::make_unique<btCollisionObject>();
  btCollisionObject* o = cs.own.get();
  o->setCollisionShape(cs.shape.get());
  o->setUserPointer(&c);
  if (c.trigger_) {
    o->setUserIndex(kTriggerObject);
    // A trigger reports overlaps without pushing. It counts as kinematic because placeOwn moves
    // it, and it does not fall asleep, so overlaps keep being tested.
    o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
    o->setActivationState(DISABLE_DEACTIVATION);
  } else {
    o->setUserIndex(kStaticObject);
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    o->setActivationState(ISLAND_SLEEPING);
  }
  o->setFriction(c.friction_);
  o->setRestitution(c.bounciness_);
  // Placed before it joins the world, so the broadphase starts with the right bounds.
  placeOwn(c, true);
  world.addCollisionObject(o, 1, -1);
  if (!c.trigger_) wakeTouching(o);
}

void WorldImpl::detach(Collider& c) {
  ColliderState& cs = *c.state_;
  if (cs.own) {
    // A trigger holds nothing up, so its removal (also each reshape) wakes nothing. Its kind,
    // not the flag: setTrigger flips the flag before re-adding.
    if (cs.own->getUserIndex() != kTriggerObject) wakeTouching(cs.own.get());
    world.removeCollisionObject(cs.own.get());
    // A queued refresh would otherwise be left pointing at an object that is freed on the next
    // line.
    refresh.erase(std::remove(refresh.begin(), refresh.end(), cs.own.get()), refresh.end());
    cs.own.reset();
  }
  if (cs.body && cs.body->state_) {
    BodyState& bs = *cs.body->state_;
    if (cs.solid) {
      bs.solids.erase(std::remove(bs.solids.begin(), bs.solids.end(), &c), bs.solids.end());
      // The compound refers to the shape: take it out now.
      rebuildBody(*cs.body);
      wakeTouching(bs.rb.get());
    } else {
      bs.triggers.erase(std::remove(bs.triggers.begin(), bs.triggers.end(), &c), bs.triggers.end());
    }
  }
  cs.body = nullptr;
  cs.solid = false;
}

void WorldImpl::placeOwn(Collider& c, bool force) {
  ColliderState& cs = *c.state_;
  if (!cs.own) return;
  btTransform t;
  if (cs.body) {
    const BodyState& bs = *cs.body->state_;
    // local is relative to the object's frame, so the centre-of-mass shift is removed from the
    // body's pose first.
    t = bs.rb->getWorldTransform() * bs.comFrame.inverse() * cs.local;
  } else {
    const Transform& tr = c.transform();
    // The pose used here is remembered, and sync places the collider again when its transform
    // differs from it.
    cs.lastPos = tr.position();
    cs.lastRot = tr.rotation();
    Vec3 offset = c.center() * tr.lossyScale();
    t = btTransform(bt(cs.lastRot), bt(cs.lastPos + cs.lastRot * offset));
  }
  btCollisionObject* o = cs.own.get();
  // An unchanged pose costs no bounds update; force overrides this when the object is new or its
  // surroundings were rebuilt.
  if (!force && o->getWorldTransform() == t) return;
  o->setWorldTransform(t);
  o->setInterpolationWorldTransform(t);
  if (o->getBroadphaseHandle()) world.updateSingleAabb(o);
}

void WorldImpl::addCollider(Collider& c) {
  if (c.state_) return;
  c.state_ = std::make_unique<ColliderState>();
  c.gameObject().addTracked(1);
  colliders.push_back(&c);
  attach(c);
  // attach only marked the body; rebuilding now gives it the new mass and shape before this call
  // returns.
  if (c.state_->body && c.state_->body->state_->dirty) rebuildBody(*c.state_->body);
}

void WorldImpl::removeCollider(Collider& c) {
  if (!c.state_) return;
  // The pairs are ended while the collider still has its state and its body.
  endPairsOf(c);
  detach(c);
  colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
  c.state_.reset();
  c.gameObject().addTracked(-1);
}

void WorldImpl::colliderDestroyed(Collider& c) {
  // A pair whose begin nobody heard yet ends silently.
  std::vector<PairKey> unheard = unheardEnters(c);
  removeCollider(c);
  if (!unheard.empty())
    pendingExits.erase(std::remove_if(pendingExits.begin(), pendingExits.end(),
                                      [&](const PairEvent& e) {
                                        return std::find(unheard.begin(), unheard.end(), e.pair.key) != unheard.end();
                                      }),
                       pendingExits.end());
  forgetInEvents(c);
  flushPendingFor(c);
}

// Centre of mass, principal axes and inertia from the solid colliders; mass spread by volume.
void WorldImpl::rebuildBody(RigidBody& b) {
  BodyState& st = *b.state_;
  btRigidBody* rb = st.rb.get();
  // The object's frame is held fixed: the old centre-of-mass shift comes off here and the new one
  // goes on below, so the object does not jump when its mass distribution changes.
  btTransform objFrame = rb->getWorldTransform() * st.comFrame.inverse();
  const btTransform oldCom = st.comFrame;
  const float mass = b.mass_ > 0.0f ? b.mass_ : 1.0f;

  std::vector<btTransform> locals;
  std::vector<ShapeMass> props;
  btScalar totalVolume = 0;
  for (Collider* c : st.solids) {
    c->state_->local = shapeLocal(*c, &b);
    locals.push_back(c->state_->local);
    props.push_back(shapeMass(*c->state_->shape));
    totalVolume += props.back().volume;
  }
  const size_t n = st.solids.size();
  // Shares add up to 1. Volumes of 1 and 3 give 0.25 and 0.75; without any volume each shape
  // counts the same.
  std::vector<btScalar> share(n, n ? btScalar(1) / btScalar(n) : 0);
  if (totalVolume > 0)
    for (size_t i = 0; i < n; ++i) share[i] = props[i].volume / totalVolume;

  btVector3 centroid(0, 0, 0);
  for (size_t i = 0; i < n; ++i) centroid += locals[i].getOrigin() * share[i];
  btVector3 com = b.autoCom_ ? centroid : bt(b.com_);

  btMatrix3x3 principal = btMatrix3x3::getIdentity();
  // Inertia per unit of mass for a body that has no solid collider.
  btVector3 diag(btScalar(1) / 6, btScalar(1) / 6, btScalar(1) / 6);
  if (n) {
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < n; ++i) {
      const btMatrix3x3& r = locals[i].getBasis();
      // Turns the shape's own inertia into the body's axes as R * D * R^T, weighted by its share
      // of the mass.
      btMatrix3x3 j = r.scaled(props[i].inertia * share[i]) * r.transpose();
      btVector3 o = locals[i].getOrigin() - com;
      btScalar o2 = o.length2();
      // Parallel axis term for a unit mass at offset o. With o = (2, 0, 0) it adds 0 about x and 4
      // about y and z.
      btMatrix3x3 pm(o2 - o.x() * o.x(), -o.x() * o.y(), -o.x() * o.z(), -o.y() * o.x(), o2 - o.y() * o.y(),
                     -o.y() * o.z(), -o.z() * o.x(), -o.z() * o.y(), o2 - o.z() * o.z());
      for (int k = 0; k < 3; ++k) tensor[k] += j[k] + pm[k] * share[i];
    }
    // Bullet stores inertia as three numbers, so the tensor is turned to its principal axes, and
    // that rotation becomes part of comFrame.
    tensor.diagonalize(principal, btScalar(1e-7), 30);
    diag.setValue(tensor[0][0], tensor[1][1], tensor[2][2]);
    // Bullet turns a zero inertia into a zero inverse, which would stop rotation about that axis.
    // The floor of a ten-thousandth of the largest value avoids this and keeps the ratio bounded.
    btScalar floor = btMax(diag.maxAxis() >= 0 ? diag[diag.maxAxis()] * btScalar(1e-4) : 0, btScalar(1e-7));
    for (int k = 0; k < 3; ++k) diag[k] = btMax(diag[k], floor);
  }
  st.comFrame = btTransform(principal, com);
  st.inertiaPerMass = diag;

  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(n));
  btTransform inv = st.comFrame.inverse();
  btScalar minExtent = BT_LARGE_FLOAT;
  for (size_t i = 0; i < n; ++i) {
    // Children follow the order of solids, so an index into one list also fits the other; sync
    // relies on that.
    compound->addChildShape(inv * locals[i], st.solids[i]->state_->shape.get());
    minExtent = btMin(minExtent, shapeMinExtent(*st.solids[i]->state_->shape));
  }
  // One collider on the body's own object at its centre of mass: Bullet gets the shape
  // itself (cheaper pairs than a one-child compound); the compound is kept for the sums.
  bool direct = false;
  if (n == 1 && &st.solids[0]->gameObject() == &b.gameObject()) {
    const btTransform& child = compound->getChildTransform(0);
    // The bare shape has no child transform, so this shortcut holds only when the offset and
    // rotation are nil. The absolute value covers -q, which is the same rotation as q.
    direct = child.getOrigin().length2() < btScalar(1e-12) &&
             std::fabs(child.getRotation().w()) > btScalar(1) - btScalar(1e-7);
  }
  // Bullet is given the new shape before st.compound is replaced, because that assignment frees
  // the old compound.
  rb->setCollisionShape(direct ? st.solids[0]->state_->shape.get() : compound.get());
  st.compound = std::move(compound);
  if (b.kinematic_) rb->setMassProps(0, btVector3(0, 0, 0));
  else rb->setMassProps(mass, diag * mass);
  btVector3 v = rb->getLinearVelocity();
  btVector3 w = rb->getAngularVelocity();
  btTransform t = objFrame * st.comFrame;
  if (b.kinematic_) {
    rb->setWorldTransform(t);
    rb->setInterpolationWorldTransform(t);
    rb->updateInertiaTensor();
    // Keep the step's start and target poses for the new centre-of-mass frame.
    btTransform change = oldCom.inverse() * st.comFrame;
    st.kinStart = st.kinStart * change;
    st.kinTarget = st.kinTarget * change;
  } else {
    rb->setCenterOfMassTransform(t);
  }
  rb->setLinearVelocity(v);
  rb->setAngularVelocity(w);
  if (n && minExtent < BT_LARGE_FLOAT) {
    // Continuous collision starts once a step moves the body further than its thinnest extent. At
    // 0.1 that is 0.1 per step, swept with a sphere of radius 0.08.
    rb->setCcdMotionThreshold(minExtent);
    rb->setCcdSweptSphereRadius(minExtent * btScalar(0.8));
  } else {
    rb->setCcdMotionThreshold(0);
  }
  updateBodyFilter(b);
  if (rb->getBroadphaseHandle()) {
    // The cached pair algorithms were made for the old shape, so they are dropped and Bullet makes
    // new ones.
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(rb->getBroadphaseHandle(), &dispatcher);
    world.updateSingleAabb(rb);
  }
  for (Collider* c : st.triggers) placeOwn(*c, true);
  st.dirty = false;
}

void WorldImpl::updateBodyFilter(RigidBody& b) {
  BodyState& st = *b.state_;
  uint32_t group = 0, mask = 0;
  for (Collider* c : st.solids) {
    // A body collides as a whole in the broadphase, so its masks are the union over its solids:
    // layers 1 and 3 give group 10. childPairFilter then decides for each pair of children.
    group |= layer::bit(c->state_->layer);
    mask |= matrix.row(c->state_->layer);
  }
  if (group != st.group || mask != st.mask) {
    st.group = group;
    st.mask = mask;
    requestRefresh(st.rb.get());
  }
}

// ---------------------------------------------------------------------------------------
// Joints

void WorldImpl::addJoint(Joint& j) {
  // Adding a joint just lists it. The constraint is made by syncJoints before a step, once the
  // bodies it needs are in the world.
  if (std::find(joints.begin(), joints.end(), &j) != joints.end()) return;
  if (!j.state_) j.state_ = std::make_unique<JointState>();
  j.state_->needsRebuild = true;
  joints.push_back(&j);
}

void WorldImpl::suspendJoint(Joint& j) {
  // Takes the constraint out of the world but leaves the joint listed, so syncJoints can build it
  // again when its bodies are back.
  if (!j.state_) return;
  JointState& js = *j.state_;
  if (js.constraint) {
    world.removeConstraint(js.constraint.get());
    js.constraint.reset();
  }
  auto unlink = [&](RigidBody* x, RigidBody* y) {
    if (!x || !x->state_ || !y) return;
    auto& v = x->state_->noCollide;
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it->first == y->id()) {
        // The entries are counted: two joints between the same bodies hold 2, and the pair
        // collides again after both have let go.
        if (--it->second <= 0) v.erase(it);
        break;
      }
  };
  if (js.noCollideAdded) {
    unlink(js.a, js.b);
    unlink(js.b, js.a);
    js.noCollideAdded = false;
    // The pair may collide again: let the broadphase find it.
    if (js.a && js.a->state_) requestRefresh(js.a->state_->rb.get());
  }
  // The bodies may have been resting on this joint, so they are woken to react to its loss.
  if (js.a && js.a->state_) js.a->state_->rb->activate(true);
  if (js.b && js.b->state_) js.b->state_->rb->activate(true);
  js.a = js.b = nullptr;
}

void WorldImpl::removeJoint(Joint& j) {
  suspendJoint(j);
  joints.erase(std::remove(joints.begin(), joints.end(), &j), joints.end());
}

void WorldImpl::syncJoints() {
  for (size_t i = 0; i < joints.size(); ++i) {
    Joint& j = *joints[i];
    JointState& js = *j.state_;
    if (j.destroyed()) {
      suspendJoint(j);
      continue;
    }
    // A simulated joint keeps its body until the body leaves (which suspends the joint).
    RigidBody* a = js.constraint && js.a && !js.a->destroyed() ? js.a : j.body();
    RigidBody* b = j.connected_.get();
    // A token without a body tells a lost connection from a joint that was attached to the world
    // from the start.
    bool wantsB = j.connected_.token() != nullptr;
    if (wantsB && !b) {
      // Its connected body is gone: the joint goes with it, or lets go when kept.
      suspendJoint(j);
      connectedBodyGone(j);
      continue;
    }
    bool ok = j.isActiveAndEnabled() && a && a->state_ && (!b || b->state_) && a != b;
    if (!ok) {
      if (js.constraint) suspendJoint(j);
      continue;
    }
    if (js.constraint && (js.a != a || js.b != b || js.needsRebuild)) suspendJoint(j);
    // Captured once per joint, so a joint that is suspended and rebuilt keeps its original frames.
    if (!j.captured_) j.capture();
    if (!js.constraint) {
      if (b) js.constraint = std::make_unique<JointConstraint>(j, *a->state_->rb, *b->state_->rb);
      else js.constraint = std::make_unique<JointConstraint>(j, *a->state_->rb);
      js.constraint->setJointFeedback(&js.feedback);
      js.constraint->enableFeedback(true);
      // False leaves collision between the two bodies to the noCollide lists below, which count
      // several joints on the same pair.
      world.addConstraint(js.constraint.get(), false);
      js.a = a;
      js.b = b;
      js.needsRebuild = false;
      if (b && !j.enableCollision_) {
        auto link = [](RigidBody* x, RigidBody* y) {
          auto& v = x->state_->noCollide;
          for (auto& e : v)
            if (e.first == y->id()) {
              ++e.second;
              return;
            }
          v.emplace_back(y->id(), 1);
        };
        link(a, b);
        link(b, a);
        js.noCollideAdded = true;
      }
      a->state_->rb->activate(true);
      if (b) b->state_->rb->activate(true);
    }
    // Frames follow scale and centre-of-mass changes.
    JointConstraint& con = *js.constraint;
    // The scan keeps each body's scale (a scale change always triggers one).
    Vec3 sa = a->state_->lastScale;
    btTransform fa(bt(j.frameAInA_), bt(j.anchor_ * sa));
    // Anchors are given in the object's frame while the constraint works from the centre of mass,
    // so comFrame is divided out on every step.
    con.frameA = a->state_->comFrame.inverse() * fa;
    if (b) {
      Vec3 sb = b->state_->lastScale;
      btTransform fb(bt(j.frameBInB_), bt(j.connectedAnchor_ * sb));
      con.frameB = b->state_->comFrame.inverse() * fb;
    } else {
      // Without a second body the stored frame and anchor are world values, and no scale applies.
      con.frameB = btTransform(bt(j.frameBInB_), bt(j.connectedAnchor_));
    }
    // computeRows divides by this, so it has to be set before each step.
    con.dt = lastDt;
    // A changed drive target has to move bodies that are at rest, so a driven joint does not let
    // them sleep.
    if (con.driveActive()) {
      a->state_->rb->activate(true);
      if (b && !b->kinematic_) b->state_->rb->activate(true);
    }
  }
}

void WorldImpl::checkJointBreaks() {
  std::vector<Joint*> broken;
  for (Joint* j : joints) {
    JointState& js = *j->state_;
    if (!js.constraint || !js.a) continue;
    const btRigidBody& ra = *js.a->state_->rb;
    bool awake = ra.isActive() || (js.b && js.b->state_->rb->isActive());
    // While both bodies sleep the joint is not solved, and the feedback would be that of an
    // earlier step.
    if (!awake) continue;
    Vec3 f = vec(js.feedback.m_appliedForceBodyA);
    Vec3 ta = vec(js.feedback.m_appliedTorqueBodyA);
    btTransform wa = ra.getCenterOfMassTransform() * js.constraint->frameA;
    Vec3 arm = vec(wa.getOrigin() - ra.getCenterOfMassPosition());
    // Bullet gives torque about the centre of mass; this moves it to the anchor. With arm (1, 0,
    // 0) and force (0, 10, 0), a torque of (0, 0, 10) is purely leverage and leaves 0.
    Vec3 tau = ta - glm::cross(arm, f);
    j->lastForce_ = glm::length(f);
    j->lastTorque_ = glm::length(tau);
    if (j->lastForce_ > j->breakForce_ || j->lastTorque_ > j->breakTorque_) broken.push_back(j);
  }
  // Id order makes the callbacks come in the same order whatever the list order is.
  std::sort(broken.begin(), broken.end(), [](Joint* x, Joint* y) { return x->id() < y->id(); });
  // A listener may destroy any of these joints, so each is reached through a Ref that is tested
  // again before use.
  std::vector<Ref<Joint>> refs(broken.begin(), broken.end());
  // The whole group is suspended before the first callback, so listeners do not meet a joint that
  // is over its limit and still holding.
  for (Joint* j : broken) suspendJoint(*j);
  for (size_t i = 0; i < broken.size(); ++i) {
    if (!refs[i]) continue;
    Joint* j = broken[i];
    float force = j->lastForce_;
    notifyListeners<JointBreakListener>(j->gameObject(), [&](JointBreakListener& l) {
      l.onJointBreak(force, refs[i].get());
      return true;
    });
    if (refs[i]) refs[i]->scene().destroy(refs[i].get());
  }
}

void WorldImpl::projectJoints() {
  for (Joint* j : joints) {
    auto* cj = dynamic_cast<ConfigurableJoint*>(j);
    if (!cj || !cj->projection_ || !j->state_->constraint || !j->state_->a) continue;
    RigidBody& a = *j->state_->a;
    // Just body A is moved, so a kinematic A cannot be corrected.
    if (a.kinematic_) continue;
    const JointConstraint& con = *j->state_->constraint;
    btRigidBody& ra = *a.state_->rb;
    btTransform wa = ra.getCenterOfMassTransform() * con.frameA;
    btTransform wb = con.getRigidBodyB().getCenterOfMassTransform() * con.frameB;
    btVector3 d = wa.getOrigin() - wb.getOrigin();
    btVector3 locked(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
      if (cj->motion(i) != JointMotion::Locked) continue;
      btVector3 e = wa.getBasis().getColumn(i);
      locked += e * d.dot(e);
    }
    btScalar len = locked.length();
    btScalar limit = cj->projectionDistance_;
    if (len <= limit || len <= 0) continue;
    // Leaves the allowed distance standing: an error of 0.5 with a limit of 0.1 is shifted by a
    // factor of 0.8, and 0.1 remains.
    btVector3 shift = -locked * (1 - limit / len);
    btTransform t = ra.getCenterOfMassTransform();
    // The linear factor keeps the correction off frozen axes.
    t.setOrigin(t.getOrigin() + shift * ra.getLinearFactor());
    btVector3 v = ra.getLinearVelocity();
    btVector3 w = ra.getAngularVelocity();
    ra.setCenterOfMassTransform(t);
    ra.setLinearVelocity(v);
    ra.setAngularVelocity(w);
    world.updateSingleAabb(&ra);
  }
}

// ---------------------------------------------------------------------------------------
// The step

void WorldImpl::computeOrder() {
  // Chains only change with a parent change, which moves the tracked-change counter.
  const uint64_t now = owner.scene().trackedChanges();
  // Neither a new body nor a tracked change since the last look, so writeOrder still holds.
  if (!orderDirty && now == orderCheckedAt) return;
  orderCheckedAt = now;
  bool changed = orderDirty;
  for (RigidBody* b : bodies) {
    BodyState& st = *b->state_;
    bool valid = !orderDirty;
    if (valid) {
      GameObject* o = b->gameObject().parent();
      for (GameObject* expect : st.chain) {
        if (o != expect) {
          valid = false;
          break;
        }
        o = o->parent();
      }
      // The recorded chain matched but goes on further up: the former root has been given a
      // parent.
      if (valid && o != nullptr) valid = false;
    }
    if (valid) continue;
    changed = true;
    st.chain.clear();
    for (GameObject* o = b->gameObject().parent(); o; o = o->parent()) st.chain.push_back(o);
    st.depth = static_cast<int>(st.chain.size());
    // The nearest ancestor body that is in the world; writeBack asks it whether the parent was
    // just written.
    st.parentBody = nullptr;
    for (GameObject* o : st.chain) {
      RigidBody* p = o->getComponent<RigidBody>();
      if (p && p->state_) {
        st.parentBody = p;
        break;
      }
    }
  }
  if (!changed) return;
  orderDirty = false;
  writeOrder = bodies;
  // Fewer ancestors come first, so a parent is written before its children, and ids settle ties.
  std::sort(writeOrder.begin(), writeOrder.end(), [](RigidBody* x, RigidBody* y) {
    if (x->state_->depth != y->state_->depth) return x->state_->depth < y->state_->depth;
    return x->id() < y->id();
  });
}

void WorldImpl::sync() {
  ++scans;
  // Dead components leave the simulation at once; their hooks follow at the end of the frame.
  for (size_t i = colliders.size(); i-- > 0;)
    if (i < colliders.size() && colliders[i]->destroyed()) removeCollider(*colliders[i]);
  for (size_t i = bodies.size(); i-- > 0;)
    if (i < bodies.size() && bodies[i]->destroyed()) {
      RigidBody* b = bodies[i];
      // removeBody needs the state to hand the colliders on; bodyDestroyed then deals with the
      // joints that are left.
      removeBody(*b);
      bodyDestroyed(*b);
    }

  // Transform writes teleport the bodies under them.
  batchingWakes = true;
  for (RigidBody* b : bodies) {
    BodyState& st = *b->state_;
    const Transform& t = b->transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    if (p != st.lastPos || q != st.lastRot) {
      if (finite(p) && finite(q)) {
        // Velocity is kept, and a kinematic body treats the write as a move to carry out in the
        // next step.
        teleport(*b, p, q, true, true);
      } else {
        log::warn("physics: ignored a non-finite pose", &b->gameObject());
        st.lastPos = p;
        st.lastRot = q;
      }
    }
    Vec3 s = t.lossyScale();
    // Collider offsets include the scale, so the mass properties have to be summed again.
    if (s != st.lastScale) {
      st.lastScale = s;
      st.dirty = true;
    }
  }
  batchingWakes = false;
  // Held back until every body has its new pose.
  wakeTouchingBatch();

  for (size_t i = 0; i < colliders.size(); ++i) {
    Collider& c = *colliders[i];
    ColliderState& cs = *c.state_;
    bool reattach = !chainValid(c, cs.chain);
    // chainValid compares the recorded objects alone, so a static collider whose former root now
    // has a parent has to be caught here; a body may be above it.
    if (!reattach && !cs.body && !cs.chain.empty() && cs.chain.back()->parent() != nullptr) reattach = true;
    Vec3 scale = c.transform().lossyScale();
    if (scale != cs.scale) cs.shapeDirty = true;
    if (reattach || cs.shapeDirty) {
      RigidBody* before = cs.body;
      detach(c);
      attach(c);
      // When the collider stays with the same body, attach has marked it dirty again after detach
      // rebuilt it. A different new owner is handled by the loop near the end.
      if (before && before->state_ && before->state_->dirty) rebuildBody(*before);
      continue;
    }
    int l = c.gameObject().layer();
    if (l != cs.layer) {
      cs.layer = l;
      if (cs.body) {
        cs.body->state_->rb->activate(true);
        if (cs.solid) updateBodyFilter(*cs.body);
      }
      if (cs.own) requestRefresh(cs.own.get());
    }
    if (cs.solid && &cs.body->gameObject() != &c.gameObject()) {
      // Children that move inside their body (drills, wheels) update their compound slot.
      btTransform l2 = shapeLocal(c, cs.body);
      const btTransform& old = cs.local;
      // The tolerances, about 0.00001 in distance, keep rounding noise of world transforms from
      // updating the compound on every scan.
      if ((l2.getOrigin() - old.getOrigin()).length2() > 1e-10f ||
          std::fabs(l2.getRotation().dot(old.getRotation())) < 1.0f - 1e-7f) {
        cs.local = l2;
        BodyState& bs = *cs.body->state_;
        auto it = std::find(bs.solids.begin(), bs.solids.end(), &c);
        int idx = static_cast<int>(it - bs.solids.begin());
        // A collider attached during this scan may not be in the compound yet; the rebuild at the
        // end then adds it. An update here moves the shape but leaves centre of mass and inertia
        // as they are.
        if (idx < bs.compound->getNumChildShapes()) {
          bs.compound->updateChildTransform(idx, bs.comFrame.inverse() * l2, true);
          world.updateSingleAabb(bs.rb.get());
        }
      }
    }
    if (cs.own && !cs.body) {
      const Transform& tr = c.transform();
      if (tr.position() != cs.lastPos || tr.rotation() != cs.lastRot) {
        placeOwn(c, true);
        if (!c.trigger_) wakeTouching(cs.own.get());
      }
    } else if (cs.own && cs.body && &cs.body->gameObject() != &c.gameObject()) {
      cs.local = shapeLocal(c, cs.body);
    }
  }

  // Bodies are rebuilt before the triggers are placed, because a trigger's pose goes through
  // comFrame.
  for (RigidBody* b : bodies)
    if (b->state_->dirty) rebuildBody(*b);
  for (RigidBody* b : bodies)
    for (Collider* c : b->state_->triggers) placeOwn(*c, false);
  applyRefreshes();
  // Read last, so that counter moves made by this scan itself do not cause another.
  syncedChanges = owner.scene().trackedChanges();
}

void WorldImpl::beforeStep(float dt) {
  lastDt = dt;
  if (owner.scene().trackedChanges() != syncedChanges) sync();
  syncJoints();
  for (RigidBody* b : bodies) {
    BodyState& st = *b->state_;
    btRigidBody* rb = st.rb.get();
    st.prevPos = st.lastPos;
    st.prevRot = st.lastRot;
    if (b->hasMovePosition_ || b->hasMoveRotation_) {
      Vec3 p;
      Quat q;
      // Supplies the half that was not requested, so a move without a rotation keeps the current
      // one.
      readPose(*b, p, q);
      if (b->hasMovePosition_) p = b->movePosition_;
      if (b->hasMoveRotation_) q = b->moveRotation_;
      b->hasMovePosition_ = b->hasMoveRotation_ = false;
      if (b->kinematic_) {
        st.kinTarget = bt(p, q) * st.comFrame;
        st.kinPending = true;
        b->transform().setPose(p, q);
        // Read back from the transform, since the round trip through a parent can change the last
        // digits and sync compares exactly.
        st.lastPos = b->transform().position();
        st.lastRot = b->transform().rotation();
      } else {
        teleport(*b, p, q, true, false);
      }
    }
    if (b->kinematic_) {
      btVector3 lin(0, 0, 0), ang(0, 0, 0);
      if (st.kinPending && dt > 0) {
        // The velocity that covers the way in one step: 0.1 at dt 0.02 gives 5. Contacts feel this
        // speed, so a moving platform carries and pushes bodies.
        btTransformUtil::calculateVelocity(st.kinStart, st.kinTarget, dt, lin, ang);
        // teleport may already show the target to queries; the body goes back to its start so that
        // the step makes the move.
        rb->setWorldTransform(st.kinStart);
        rb->setInterpolationWorldTransform(st.kinStart);
        world.updateSingleAabb(rb);
        rb->activate(true);
      }
      rb->setLinearVelocity(lin);
      rb->setAngularVelocity(ang);
      rb->setInterpolationLinearVelocity(lin);
      rb->setInterpolationAngularVelocity(ang);
    }
    if (!b->kinematic_) {
      if (rb->isActive()) {
        // Drag 2 at dt 0.02 keeps 0.96 of the speed. The clamp at 0 lets a very large drag stop
        // the body instead of reversing it.
        float kv = std::max(0.0f, 1.0f - b->drag_ * dt);
        float kw = std::max(0.0f, 1.0f - b->angularDrag_ * dt);
        if (kv != 1.0f) rb->setLinearVelocity(rb->getLinearVelocity() * kv);
        if (kw != 1.0f) rb->setAngularVelocity(rb->getAngularVelocity() * kw);
      }
      // An acceleration becomes a force by the mass, so both kinds go through one call.
      Vec3 f = b->force_ + b->accel_ * b->mass_;
      Vec3 t = b->torque_;
      if (b->angularAccel_ != Vec3(0.0f)) {
        const btMatrix3x3& iw = rb->getInvInertiaTensorWorld();
        // Bullet keeps the inverse tensor, so it is inverted back to turn the angular acceleration
        // into a torque.
        btMatrix3x3 inertia = iw.inverse();
        t += vec(inertia * bt(b->angularAccel_));
      }
      if (f != Vec3(0.0f)) rb->applyCentralForce(bt(f));
      if (t != Vec3(0.0f)) rb->applyTorque(bt(t));
      if (f != Vec3(0.0f) || t != Vec3(0.0f)) rb->activate(true);
    }
    // Requests last for one step, and those made to a kinematic body are dropped.
    b->force_ = b->torque_ = b->accel_ = b->angularAccel_ = Vec3(0.0f);
    // Forces below change no velocity: this is the velocity the step starts with.
    st.preVelocity = vec(rb->getLinearVelocity());
  }
  for (ConstantForce* cf : forces) {
    if (!cf->isActiveAndEnabled() || cf->duplicate_) continue;
    RigidBody* b = cf->body_.get();
    // The cached body is looked up again when it is gone or belongs to another object.
    if (!b || b->gameObject().destroyed() || &b->gameObject() != &cf->gameObject()) {
      cf->body_ = Ref<RigidBody>(cf->gameObject().getComponent<RigidBody>());
      b = cf->body_.get();
    }
    if (!b || !b->state_ || b->kinematic_) continue;
    btRigidBody* rb = b->state_->rb.get();
    Vec3 f = cf->force_;
    Vec3 t = cf->torque_;
    if (cf->relativeForce_ != Vec3(0.0f) || cf->relativeTorque_ != Vec3(0.0f)) {
      Vec3 pos;
      Quat rot;
      readPose(*b, pos, rot);
      f += rot * cf->relativeForce_;
      t += rot * cf->relativeTorque_;
    }
    if (f != Vec3(0.0f)) rb->applyCentralForce(bt(f));
    if (t != Vec3(0.0f)) rb->applyTorque(bt(t));
    if (!cf->isZero()) rb->activate(true);
  }
}

void WorldImpl::afterStep(float /*dt*/) {
  for (RigidBody* b : bodies) {
    if (b->kinematic_) {
      BodyState& st = *b->state_;
      if (st.kinPending) {
        // The step moved it along its velocity: it ends on the target.
        btRigidBody* rb = st.rb.get();
        // Setting the target outright removes the rounding error of integrating a velocity.
        rb->setWorldTransform(st.kinTarget);
        rb->setInterpolationWorldTransform(st.kinTarget);
        world.updateSingleAabb(rb);
        st.kinStart = st.kinTarget;
        st.kinPending = false;
      }
      continue;
    }
    // The spin cap already held inside the step (BulletWorld::integrateTransforms).
    BodyState& st = *b->state_;
    // The factors are applied once more, so a frozen body leaves the step without speed on its
    // blocked axes.
    if (st.frozen) {
      btRigidBody* rb = st.rb.get();
      rb->setLinearVelocity(rb->getLinearVelocity() * rb->getLinearFactor());
      rb->setAngularVelocity(rb->getAngularVelocity() * rb->getAngularFactor());
    }
  }
  // Joints are projected first so that the corrected poses get written. Breaks and events come
  // after the write, so their listeners read transforms of this step.
  projectJoints();
  writeBack();
  checkJointBreaks();
  // The world's buffer, unless a handler is stepping inside a delivery (it then gets a fresh one).
  std::vector<PairEvent> events = std::move(scratch.events);
  gatherEvents(events);
  deliver(events);
  // Clearing keeps the capacity, which goes back to scratch for the next step.
  events.clear();
  scratch.events = std::move(events);
}

void WorldImpl::writeBack() {
  computeOrder();
  // Taken before the loop, because the writes below move the counter too.
  const bool wasSynced = owner.scene().trackedChanges() == syncedChanges;
  // These writes are the world's own: when every tracked thing they moved is a written body
  // (no unwritten body below a written one), placing the written bodies' triggers leaves
  // the world in sync and the next scan can be skipped. One pass: parents come first, so a
  // body's pose is final once written and its parents' flags are known.
  bool rider = false;
  std::vector<RigidBody*>& withTriggers = scratch.written;
  withTriggers.clear();
  for (RigidBody* b : writeOrder) {
    BodyState& st = *b->state_;
    st.written = false;
    // A sleeping body is written as well when its parent body was, since the parent's transform
    // has just carried it along and Bullet's pose still rules.
    if (!b->kinematic_ &&
        (st.rb->isActive() || (st.parentBody && st.parentBody->state_ && st.parentBody->state_->written))) {
      Vec3 p;
      Quat q;
      readPose(*b, p, q);
      Transform& t = b->transform();
      t.setPose(p, q);
      st.written = true;
      st.lastPos = t.position();
      st.lastRot = t.rotation();
      if (!st.triggers.empty()) withTriggers.push_back(b);
      continue;
    }
    if (!wasSynced || rider) continue;
    // A body left unwritten below a written one has been moved by the hierarchy without Bullet
    // knowing, so a real scan is needed.
    for (RigidBody* p = st.parentBody; p && p->state_; p = p->state_->parentBody)
      if (p->state_->written) {
        rider = true;
        break;
      }
  }
  // syncedChanges stays behind here, and the next step or query sync therefore scans.
  if (!wasSynced || rider) return;
  for (RigidBody* b : withTriggers)
    for (Collider* c : b->state_->triggers) placeOwn(*c, false);
  syncedChanges = owner.scene().trackedChanges();
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Scene& scene, const PhysicsSettings& settings)
    : scene_(scene), impl_(std::make_unique<detail::WorldImpl>(*this, settings)) {}

// Defined here because destroying impl_ needs the complete WorldImpl type.
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(const Vec3& g) {
  if (!detail::finite(g)) {
    log::warn("physics: ignored a non-finite gravity");
    return;
  }
  impl_->gravity = g;
  impl_->world.setGravity(detail::bt(g));
  // Each body carries its own gravity, and a sleeping one has to be woken to feel the new value.
  for (RigidBody* b : impl_->bodies) {
    impl_->applyGravity(*b);
    b->state_->rb->activate(true);
  }
}

const CollisionMatrix& PhysicsWorld::matrix() const { return impl_->matrix; }

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  // An unchanged pair returns early, which spares waking every body in setMatrix.
  if (impl_->matrix.collides(a, b) == collide) return;
  CollisionMatrix m = impl_->matrix;
  m.set(a, b, collide);
  setMatrix(m);
}

void PhysicsWorld::setMatrix(const CollisionMatrix& m) {
  if (impl_->matrix == m) return;
  // Only a pair that starts to collide needs its proxies re-inserted.
  bool gains = false;
  // Bits set in the new row and clear in the old one mean a gained pair. Going from 0b0110 to
  // 0b0011 gains bit 0; the loss of bit 2 alone would not count.
  for (int l = 0; l < layer::Count; ++l) gains = gains || (m.row(l) & ~impl_->matrix.row(l)) != 0;
  impl_->matrix = m;
  for (RigidBody* body : impl_->bodies) {
    impl_->updateBodyFilter(*body);
    // A body asleep on something it no longer collides with has to wake to fall.
    body->state_->rb->activate(true);
  }
  if (gains)
    for (Collider* c : impl_->colliders)
      if (c->state_->own) impl_->requestRefresh(c->state_->own.get());
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) { a.ignore(b, ignore); }

bool PhysicsWorld::queriesHitTriggers() const { return impl_->queriesHitTriggers; }
void PhysicsWorld::setQueriesHitTriggers(bool on) { impl_->queriesHitTriggers = on; }

void PhysicsWorld::syncTransforms() {
  // Bullet's data must not be moved in the middle of a step, and an equal counter means that
  // nothing changed since the last scan.
  if (impl_->inStep || scene_.trackedChanges() == impl_->syncedChanges) return;
  impl_->sync();
}

uint64_t PhysicsWorld::scanCount() const { return impl_->scans; }

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
// Counts joints that are simulated now; suspended ones stay listed but have no constraint.
size_t PhysicsWorld::jointCount() const {
  size_t n = 0;
  for (Joint* j : impl_->joints)
    if (j->state_ && j->state_->constraint) ++n;
  return n;
}
uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }

void PhysicsWorld::beforePhysicsStep(float dt) { impl_->beforeStep(dt); }

void PhysicsWorld::physicsStep(float dt) {
  // Written as a negation so that NaN is refused along with zero and negative steps.
  if (!(dt > 0.0f)) return;
  impl_->inStep = true;
  // Bullet's sleep time is one global: each world sets its own for its step only.
  const btScalar processSleepTime = gDeactivationTime;
  gDeactivationTime = impl_->settings.sleepTime;
  // Zero substeps makes Bullet take exactly one step of dt, without its own time accumulator.
  impl_->world.stepSimulation(dt, 0, dt);
  gDeactivationTime = processSleepTime;
  impl_->inStep = false;
  ++impl_->steps;
}

void PhysicsWorld::afterPhysicsStep(float dt) { impl_->afterStep(dt); }

}  // namespace engine
