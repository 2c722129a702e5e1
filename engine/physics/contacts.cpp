// Pair filtering (broadphase, child pairs, manifold points), continuous collision, and the
// contact and trigger events built from the manifolds after each step.
#include <algorithm>

#include "engine/physics/world_impl.hpp"

namespace engine::detail {

namespace {

// Bullet keeps contact points for shapes that are near but still apart. A gap of 0.0008 counts as
// touching in gatherEvents, while 0.005 does so only if the solver applied an impulse.
constexpr float kBeginDistance = 0.001f;

// The user index tells which objects the engine made. The others carry no RigidBody or Collider in
// their user pointer and must not reach the casts below.
bool ours(const btCollisionObject* o) {
  int k = o->getUserIndex();
  return k == kBodyObject || k == kStaticObject || k == kTriggerObject;
}

RigidBody* bodyOf(const btCollisionObject* o) {
  // The index decides the type behind the user pointer: a RigidBody here, a Collider for static
  // and trigger objects. The check must come before the cast.
  return o->getUserIndex() == kBodyObject ? static_cast<RigidBody*>(o->getUserPointer()) : nullptr;
}

Collider* colliderOf(const btCollisionObject* o) {
  int k = o->getUserIndex();
  return k == kStaticObject || k == kTriggerObject ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}

}  // namespace

// Maps a child index from a contact point or sweep to its collider. Each shape's user pointer must
// therefore hold its Collider. A lone shape ignores the index, and an index outside the compound
// gives null.
Collider* WorldImpl::childCollider(const btCollisionObject* obj, int index) {
  const btCollisionShape* s = obj->getCollisionShape();
  if (!s) return nullptr;
  if (!s->isCompound()) return static_cast<Collider*>(s->getUserPointer());  // a lone shape
  auto* cs = static_cast<const btCompoundShape*>(s);
  if (index < 0 || index >= cs->getNumChildShapes()) return nullptr;
  return static_cast<Collider*>(cs->getChildShape(index)->getUserPointer());
}

bool WorldImpl::bodiesCollide(const RigidBody* a, const RigidBody* b) const {
  // Only a's list is read, so a pair has to be listed on both bodies for the answer not to depend
  // on argument order. Both bodies must be non-null and a must have state.
  for (const auto& e : a->state_->noCollide)
    if (e.first == b->id()) return false;
  return true;
}

// The full test for one collider pair, used by the broadphase filter, the manifold filter and the
// sweep. Trigger flags play no part: triggers need their pairs too, to raise events.
bool WorldImpl::shouldCollide(const Collider* a, const Collider* b) const {
  if (a == b || !a->state_ || !b->state_) return false;
  if (a->destroyed() || b->destroyed()) return false;
  const ColliderState& sa = *a->state_;
  const ColliderState& sb = *b->state_;
  RigidBody* ba = sa.body;
  RigidBody* bb = sb.body;
  if (!ba && !bb) return false;  // static with static: never
  // Both can't be null here, so equality means two colliders of one body.
  if (ba == bb) return false;
  if (!matrix.collides(sa.layer, sb.layer)) return false;
  if (a->ignores(*b)) return false;
  if (ba && bb && !bodiesCollide(ba, bb)) return false;
  return true;
}

// Decides whether two objects can have any colliding pair of colliders. It may answer yes too
// often, because filterManifolds later drops single points, but a wrong no would lose contacts
// altogether.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
  // Objects from elsewhere follow Bullet's usual group and mask rule, which has to hold both ways.
  if (!ours(o0) || !ours(o1))
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
  RigidBody* b0 = bodyOf(o0);
  RigidBody* b1 = bodyOf(o1);
  Collider* c0 = colliderOf(o0);
  Collider* c1 = colliderOf(o1);
  constexpr size_t kSmall = 4;
  if (b0 && b1) {
    if (b0 == b1 || !b0->state_ || !b1->state_) return false;
    const BodyState& s0 = *b0->state_;
    const BodyState& s1 = *b1->state_;
    if (!(s0.group & s1.mask) || !(s1.group & s0.mask)) return false;
    if (!impl->bodiesCollide(b0, b1)) return false;
    // With at most 4 solids on each side this costs up to 16 pair tests. Larger bodies are let
    // through, and their points are sorted out after the narrowphase.
    if (s0.solids.size() <= kSmall && s1.solids.size() <= kSmall) {
      for (Collider* x : s0.solids)
        for (Collider* y : s1.solids)
          if (impl->shouldCollide(x, y)) return true;
      return false;
    }
    return true;
  }
  if (b0 || b1) {
    RigidBody* b = b0 ? b0 : b1;
    Collider* c = c0 ? c0 : c1;
    // A trigger that belongs to this body must not pair with the body itself.
    if (!b->state_ || !c || !c->state_ || c->state_->body == b) return false;
    const BodyState& s = *b->state_;
    if (!(s.mask & layer::bit(c->state_->layer))) return false;
    if (s.solids.size() <= kSmall) {
      for (Collider* x : s.solids)
        if (impl->shouldCollide(x, c)) return true;
      return false;
    }
    return true;
  }
  // Neither object is a body, so at least one collider must be attached to one for shouldCollide
  // to agree, as with a trigger carried by a body.
  return c0 && c1 && impl->shouldCollide(c0, c1);
}

// Runs inside the step, after the narrowphase and before the solver.
void WorldImpl::filterManifolds() {
  const btScalar erp2 = world.getSolverInfo().m_erp2 > 0 ? world.getSolverInfo().m_erp2 : btScalar(0.8);
  // The solver corrects about depth * erp2 / dt per second, so this is the depth that yields the
  // speed limit: 10 m/s with dt 0.02 and erp2 0.8 gives 0.25. The 0.8 fallback above avoids
  // dividing by zero.
  const btScalar maxDepth = settings.maxDepenetrationSpeed * lastDt / erp2;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!ours(o0) || !ours(o1)) continue;
    // Points of one manifold mostly share their colliders: the pair's answers are reused.
    Collider* last0 = nullptr;
    Collider* last1 = nullptr;
    bool collide = false;
    btScalar friction = 0, restitution = 0;
    // Runs backwards because removeContactPoint moves the last point into the freed slot. Going
    // down, that point has already been handled, so none is skipped.
    for (int k = m->getNumContacts(); k-- > 0;) {
      btManifoldPoint& pt = m->getContactPoint(k);
      Collider* c0 = childCollider(o0, pt.m_index0);
      Collider* c1 = childCollider(o1, pt.m_index1);
      if (c0 != last0 || c1 != last1 || !c0 || !c1) {
        last0 = c0;
        last1 = c1;
        collide = c0 && c1 && shouldCollide(c0, c1);
        if (collide) {
          // The average replaces Bullet's own combination: 0.6 and 0.2 give 0.4.
          friction = (c0->friction() + c1->friction()) * btScalar(0.5);
          restitution = (c0->bounciness() + c1->bounciness()) * btScalar(0.5);
        }
      }
      if (!collide) {
        m->removeContactPoint(k);
        continue;
      }
      pt.m_combinedFriction = friction;
      pt.m_combinedRestitution = restitution;
      // Limits how deep an overlap looks to the solver, so deeply sunk bodies ease apart and are
      // not thrown out. With a limit of 0.25, a distance of -0.4 becomes -0.25.
      if (pt.m_distance1 < -maxDepth) pt.m_distance1 = -maxDepth;
    }
  }
}

void BulletWorld::performDiscreteCollisionDetection() {
  // The base call must come first, since it fills the manifolds that the filter walks.
  btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
  impl_.filterManifolds();
}

namespace {

// Sweep of the body's inner sphere, for fast bodies.
struct CcdCallback : btCollisionWorld::ClosestConvexResultCallback {
  // The user pointer is cast to RigidBody without a check, so a sweep may only be made for a body
  // tagged kBodyObject. integrateTransforms tests that before creating one.
  CcdCallback(WorldImpl& w, btRigidBody* me, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), impl(w), self(me), body(static_cast<RigidBody*>(me->getUserPointer())) {}
  WorldImpl& impl;
  btRigidBody* self;
  RigidBody* body;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // Objects without contact response, such as triggers, must not stop a fast body.
    if (o == self || !o->hasContactResponse()) return false;
    return ours(o);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btCollisionObject* o = r.m_hitCollisionObject;
    // For a compound, Bullet passes the child's index in m_triangleIndex. A lone shape may bring
    // no info, and childCollider ignores the index for it.
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    Collider* c = WorldImpl::childCollider(o, child);
    // Returning without the base call leaves m_closestHitFraction as it was, so this hit does not
    // shorten the move.
    if (!c || c->isTrigger()) return 1;
    bool any = false;
    // One sphere stands for the whole body, so a hit counts as soon as any of its solids may
    // collide with the collider.
    for (Collider* s : Access::state(body)->solids)
      if (impl.shouldCollide(s, c)) {
        any = true;
        break;
      }
    if (!any) return 1;
    btVector3 motion = m_convexToWorld - m_convexFromWorld;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Drops surfaces the body slides along or leaves. A motion of (0, -1, 0) against normal (0, 1,
    // 0) gives -1 and counts, but moving sideways gives 0 and does not.
    if (n.dot(motion) >= -impl.world.getDispatchInfo().m_allowedCcdPenetration) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

void BulletWorld::integrateTransforms(btScalar timeStep) {
  btTransform predicted;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    body->setHitFraction(1);
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    // The spin cap holds within the step, before the pose moves, not only from the next step on.
    if (body->getUserIndex() == kBodyObject) impl_.capAngular(*static_cast<RigidBody*>(body->getUserPointer()));
    body->predictIntegratedTransform(timeStep, predicted);
    btScalar motion2 = (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
    btScalar threshold2 = body->getCcdSquareMotionThreshold();
    // The sweep is paid for only when this step's travel exceeds the body's threshold. Both sides
    // are squared, and a threshold of 0 turns it off for that body.
    if (getDispatchInfo().m_useContinuous && threshold2 > 0 && threshold2 < motion2 &&
        body->getUserIndex() == kBodyObject) {
      btSphereShape sphere(body->getCcdSweptSphereRadius());
      CcdCallback cb(impl_, body, body->getWorldTransform().getOrigin(), predicted.getOrigin());
      btTransform to = predicted;
      // The start orientation is kept so that the sweep is a pure translation; turning makes no
      // difference to a sphere.
      to.setBasis(body->getWorldTransform().getBasis());
      convexSweepTest(&sphere, body->getWorldTransform(), to, cb);
      if (cb.hasHit() && cb.m_closestHitFraction < 1) {
        body->setHitFraction(cb.m_closestHitFraction);
        // Predicts again for just the part of the step before the hit. With a step of 0.02 and a
        // fraction of 0.25, the body moves as far as it would in 0.005 s.
        body->predictIntegratedTransform(timeStep * body->getHitFraction(), predicted);
        body->setHitFraction(0);
      }
    }
    body->proceedToTransform(predicted);
  }
}

// ---------------------------------------------------------------------------------------
// Pair table and events

void WorldImpl::fillSide(PairSide& s, Collider* c) {
  // Stores raw pointers next to Refs: the pointers serve for identity checks, and the Refs are
  // what delivery goes through to reach objects that may have gone. c must not be null.
  s.collider = c;
  s.colliderRef = Ref<Collider>(c);
  s.colliderObject = &c->gameObject();
  s.colliderObjectRef = Ref<GameObject>(s.colliderObject);
  RigidBody* b = c->state_ ? c->state_->body : nullptr;
  s.body = b;
  s.bodyRef = Ref<RigidBody>(b);
  s.bodyObject = b ? &b->gameObject() : nullptr;
  s.bodyObjectRef = Ref<GameObject>(s.bodyObject);
}

// Relies on pairs being sorted by key. The returned pointer lasts only until the table next
// changes.
LivePair* WorldImpl::findPair(const PairKey& k) {
  auto it =
      std::lower_bound(pairs.begin(), pairs.end(), k, [](const LivePair& p, const PairKey& x) { return p.key < x; });
  return it != pairs.end() && it->key == k ? &*it : nullptr;
}

const LivePair* WorldImpl::findPair(const PairKey& k) const { return const_cast<WorldImpl*>(this)->findPair(k); }

// Turns every live pair of the collider into a pending exit. The remaining pairs are moved up
// within the same vector, which keeps the key order findPair needs.
void WorldImpl::endPairsOf(const Collider& c) {
  const uint64_t id = c.id();
  auto keep = pairs.begin();
  for (auto it = pairs.begin(); it != pairs.end(); ++it) {
    if (it->key.a == id || it->key.b == id) {
      PairEvent e;
      e.type = EventType::Exit;
      e.pair = std::move(*it);
      pendingExits.push_back(std::move(e));
    } else {
      // Skips moving an entry onto itself, as happens until the first removal.
      if (keep != it) *keep = std::move(*it);
      ++keep;
    }
  }
  pairs.erase(keep, pairs.end());
}

void WorldImpl::flushPendingFor(const Collider& c) {
  std::vector<PairEvent> now;
  for (auto it = pendingExits.begin(); it != pendingExits.end();) {
    if (it->pair.side[0].collider == &c || it->pair.side[1].collider == &c) {
      // Events leave the queue before any handler runs, because a handler may end more pairs and
      // so change pendingExits.
      now.push_back(std::move(*it));
      it = pendingExits.erase(it);
    } else {
      ++it;
    }
  }
  if (!now.empty()) deliver(now);
}

namespace {

bool awake(const PairSide& s) {
  BodyState* st = Access::state(s.body);
  return st && st->rb->isActive();
}

// Last step's side still names the collider's present body: keep it (and its handles).
bool sideCurrent(const PairSide& s, const Collider* c) {
  const ColliderState* cs = Access::state(c);
  return s.collider == c && s.body == (cs ? cs->body : nullptr);
}

}  // namespace

// Builds the events of one step by comparing the pairs found in the manifolds with the pairs
// table, both sorted by key. It also updates the table, so it must run once per step.
void WorldImpl::gatherEvents(std::vector<PairEvent>& out) {
  out.clear();
  std::vector<PairEvent>& exits = scratch.exits;
  exits.clear();
  // Takes the exits queued since the last call and leaves an empty queue for those that come up
  // during delivery.
  exits.swap(pendingExits);

  // One entry per run of points of one collider pair, in manifold order; runs of the same
  // pair are merged after a stable sort, so points keep their manifold order. The buffers
  // are the world's, kept between steps: no allocation per step.
  std::vector<FramePair>& frame = scratch.frame;
  frame.clear();
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int count = m->getNumContacts();
    if (!count) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!ours(o0) || !ours(o1)) continue;
    for (int k = 0; k < count; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      Collider* c0 = childCollider(o0, pt.m_index0);
      Collider* c1 = childCollider(o1, pt.m_index1);
      if (!c0 || !c1 || c0->destroyed() || c1->destroyed() || !c0->state_ || !c1->state_) continue;
      PairKey key(c0->id(), c1->id());
      // Side 0 is the collider with the lower id. With ids 9 and 4 the key is (4, 9) and flip is
      // true, so normal and impulse change sign to describe the 4.
      bool flip = c0->id() > c1->id();
      if (frame.empty() || !(frame.back().key == key)) {
        frame.emplace_back();
        FramePair& f = frame.back();
        f.key = key;
        f.trigger = c0->isTrigger() || c1->isTrigger();
        f.collider[0] = flip ? c1 : c0;
        f.collider[1] = flip ? c0 : c1;
      }
      FramePair& f = frame.back();
      btScalar dist = pt.getDistance();
      // Triggers get no push, so for them the distance alone decides whether they touch.
      btScalar imp = f.trigger ? 0 : pt.m_appliedImpulse;
      if (dist <= kBeginDistance || imp > 0) f.touch = true;
      Vec3 normal = vec(pt.m_normalWorldOnB);  // toward o0
      if (!f.trigger) {
        // Bullet's normal points from the second object to the first, so this sum is the impulse
        // on o0: the normal part plus both friction directions.
        Vec3 j = normal * float(pt.m_appliedImpulse) +
                 vec(pt.m_lateralFrictionDir1) * float(pt.m_appliedImpulseLateral1) +
                 vec(pt.m_lateralFrictionDir2) * float(pt.m_appliedImpulseLateral2);
        f.impulse0 += flip ? -j : j;
      }
      // Only the first four points are stored for the event, but the touch flag and the impulse
      // above take in all of them.
      if (f.count < Collision::kMaxPoints) {
        PairPoint& p = f.points[static_cast<size_t>(f.count++)];
        p.point = vec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
        p.normal = flip ? -normal : normal;
        p.separation = float(dist);
      }
    }
  }
  // Sorted through an index; runs of one pair are folded into their first entry.
  std::vector<uint32_t>& order = scratch.order;
  order.resize(frame.size());
  for (uint32_t r = 0; r < order.size(); ++r) order[r] = r;
  bool sorted = true;
  // Often the runs are already in order, and one pass finds that out and saves the sort.
  for (size_t r = 1; r < frame.size() && sorted; ++r) sorted = !(frame[r].key < frame[r - 1].key);
  if (!sorted)
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
      // Ties by position: the order a stable sort gives, without its buffer.
      if (frame[x].key == frame[y].key) return x < y;
      return frame[x].key < frame[y].key;
    });
  size_t kept = 0;
  for (size_t r = 0; r < order.size(); ++r) {
    FramePair& from = frame[order[r]];
    if (kept > 0) {
      // order is compacted in place: kept never passes r, so entries still to be read are not
      // overwritten.
      FramePair& into = frame[order[kept - 1]];
      if (into.key == from.key) {
        into.touch = into.touch || from.touch;
        into.impulse0 += from.impulse0;
        for (int p = 0; p < from.count && into.count < Collision::kMaxPoints; ++p)
          into.points[static_cast<size_t>(into.count++)] = from.points[static_cast<size_t>(p)];
        continue;
      }
    }
    order[kept++] = order[r];
  }
  order.resize(kept);

  // Steady state: every live pair goes on and nothing new begins. The table is updated in
  // place and the stays go straight out (the usual step: no entry moves).
  bool steady = exits.empty();
  // Walks both lists in step. With live pairs 1-2 and 3-4, a near pair 2-5 that doesn't touch
  // keeps the step steady; if it touches, or 3-4 has no points, the full merge runs. The extra
  // round at the end checks that no live pair is left over.
  for (size_t r = 0, a = 0; steady && r <= order.size(); ++r) {
    if (r == order.size()) {
      steady = a == pairs.size();
      break;
    }
    const FramePair& f = frame[order[r]];
    if (a < pairs.size() && pairs[a].key == f.key) ++a;
    else if ((a < pairs.size() && pairs[a].key < f.key) || f.touch) steady = false;
  }
  if (steady) {
    size_t a = 0;
    for (uint32_t r : order) {
      const FramePair& f = frame[r];
      if (a >= pairs.size() || !(pairs[a].key == f.key)) continue;  // near, not touching yet
      LivePair& live = pairs[a++];
      live.trigger = f.trigger;
      live.count = f.count;
      for (int p = 0; p < f.count; ++p) live.points[static_cast<size_t>(p)] = f.points[static_cast<size_t>(p)];
      // The handles are renewed only if the collider now belongs to a different body.
      for (int side = 0; side < 2; ++side)
        if (!sideCurrent(live.side[side], f.collider[side])) fillSide(live.side[side], f.collider[side]);
      // The table entry is already up to date here; only the event is left out while neither side
      // has an awake body.
      if (!awake(live.side[0]) && !awake(live.side[1])) continue;
      out.emplace_back();
      PairEvent& e = out.back();
      e.type = EventType::Stay;
      e.pair = live;
      e.impulse0 = f.impulse0;
    }
    return;
  }

  std::vector<LivePair>& next = scratch.next;
  next.clear();
  std::vector<PairEvent>& enters = scratch.enters;
  std::vector<PairEvent>& stays = scratch.stays;
  enters.clear();
  stays.clear();
  size_t i = 0, k = 0;
  auto exit = [&](LivePair&& p) {
    exits.emplace_back();
    PairEvent& e = exits.back();
    e.type = EventType::Exit;
    e.pair = std::move(p);
  };
  // Merges the two sorted lists. With live pairs 1-2 and 3-4 and frame pairs 3-4 and 5-6, where
  // 5-6 touches, 1-2 exits, 3-4 stays and 5-6 enters.
  while (i < pairs.size() || k < order.size()) {
    if (k >= order.size() || (i < pairs.size() && pairs[i].key < frame[order[k]].key)) {
      exit(std::move(pairs[i++]));
      continue;
    }
    const FramePair& f = frame[order[k++]];
    LivePair* last = i < pairs.size() && pairs[i].key == f.key ? &pairs[i] : nullptr;
    if (last) ++i;
    const bool known = last != nullptr;
    // touch is needed only to begin. A known pair goes on while it has any contact point, so a
    // small gap does not end and restart it.
    if (!known && !f.touch) continue;  // near, not touching yet
    next.emplace_back();
    LivePair& live = next.back();
    live.key = f.key;
    live.trigger = f.trigger;
    live.count = f.count;
    for (int p = 0; p < f.count; ++p) live.points[static_cast<size_t>(p)] = f.points[static_cast<size_t>(p)];
    for (int s = 0; s < 2; ++s) {
      if (last && sideCurrent(last->side[s], f.collider[s])) live.side[s] = std::move(last->side[s]);
      else fillSide(live.side[s], f.collider[s]);
    }
    // Stays are skipped while no side has an awake body: no event to build.
    if (known && !awake(live.side[0]) && !awake(live.side[1])) continue;
    std::vector<PairEvent>& list = known ? stays : enters;
    list.emplace_back();
    PairEvent& e = list.back();
    e.type = known ? EventType::Stay : EventType::Enter;
    // Copied, not moved, because live remains in the table for the next step.
    e.pair = live;
    e.impulse0 = f.impulse0;
    if (!known) {
      // Takes the velocities saved before the step, as the solver has already changed the present
      // ones. A side without a body counts as still: v0 (0, -5, 0) against a static gives (0, 5,
      // 0).
      Vec3 v0 = live.side[0].body ? live.side[0].body->state_->preVelocity : Vec3(0.0f);
      Vec3 v1 = live.side[1].body ? live.side[1].body->state_->preVelocity : Vec3(0.0f);
      e.relVel0 = v1 - v0;
    }
  }
  // The merge appended entries in key order, so the new table is sorted. The old buffer is kept
  // for the next step.
  pairs.swap(next);
  next.clear();
  // Pending exits were queued in no key order, so the joined list needs sorting. A stable sort
  // keeps the older exit first when a pair has two.
  std::stable_sort(exits.begin(), exits.end(),
                   [](const PairEvent& x, const PairEvent& y) { return x.pair.key < y.pair.key; });
  out.reserve(exits.size() + enters.size() + stays.size());
  // Fixes the order handlers see: exits, then enters, then stays, each by pair key.
  for (auto* list : {&exits, &enters, &stays}) {
    for (auto& e : *list) out.push_back(std::move(e));
    list->clear();
  }
}

namespace {

void callCollision(ContactListener& l, EventType t, const Collision& col) {
  switch (t) {
    case EventType::Exit:
      l.onCollisionExit(col);
      break;
    case EventType::Enter:
      l.onCollisionEnter(col);
      break;
    case EventType::Stay:
      l.onCollisionStay(col);
      break;
  }
}

void callTrigger(ContactListener& l, EventType t, Collider& other) {
  switch (t) {
    case EventType::Exit:
      l.onTriggerExit(other);
      break;
    case EventType::Enter:
      l.onTriggerEnter(other);
      break;
    case EventType::Stay:
      l.onTriggerStay(other);
      break;
  }
}

}  // namespace

// Shows each event to both sides, with normal, impulse and relative velocity turned to the
// receiver's view. Handlers may destroy objects on the way, so receivers are reached through Refs.
void WorldImpl::deliver(std::vector<PairEvent>& events) {
  deliverPairEvents(delivering, events, [&](PairEvent& e, int s) {
    const PairSide& self = e.pair.side[s];
    const PairSide& other = e.pair.side[1 - s];
    // Built when the first listener is found: most receivers have none.
    Collision col;
    bool built = false;
    auto build = [&] {
      built = true;
      col.collider = self.collider;
      col.body = self.bodyRef.get();
      col.pair = e.pair.key;
      // The points stored with an ended pair are from an earlier step, so an exit reports none.
      col.contactCount = e.type == EventType::Exit ? 0 : e.pair.count;
      for (int p = 0; p < col.contactCount; ++p) {
        const PairPoint& src = e.pair.points[static_cast<size_t>(p)];
        ContactPoint& dst = col.contacts[static_cast<size_t>(p)];
        dst.point = src.point;
        // Stored normals point toward side 0, so side 1 gets them negated, as it does the impulse
        // and velocity below.
        dst.normal = s == 0 ? src.normal : -src.normal;
        dst.separation = src.separation;
        dst.thisCollider = self.collider;
      }
      col.impulse = s == 0 ? e.impulse0 : -e.impulse0;
      col.relativeVelocity = s == 0 ? e.relVel0 : -e.relVel0;
    };
    const Ref<GameObject>* receivers[2] = {&self.colliderObjectRef, nullptr};
    // The body's object is told as well, unless the collider sits on that same object, which would
    // then hear the event twice.
    if (self.bodyObject && self.bodyObject != self.colliderObject) receivers[1] = &self.bodyObjectRef;
    for (const Ref<GameObject>* r : receivers) {
      if (!r || !*r) continue;
      notifyListeners<ContactListener>(*r, [&](ContactListener& l) {
        // Re-read: a handler may have destroyed the other side for good.
        if (e.pair.trigger) {
          if (!other.collider) return false;
          callTrigger(l, e.type, *other.collider);
        } else {
          if (!built) build();
          // Set again for each listener, not once in build, because the handler called before may
          // have cleared these pointers.
          col.otherCollider = other.collider;
          col.otherObject = other.bodyObject ? other.bodyObject : other.colliderObject;
          col.otherBody = other.bodyRef.get();
          for (int p = 0; p < col.contactCount; ++p)
            col.contacts[static_cast<size_t>(p)].otherCollider = other.collider;
          callCollision(l, e.type, col);
        }
        return true;
      });
    }
  });
}

// A collider is about to be freed: events still to deliver must not point at it. Events
// not yet started are dropped; the one in progress forgets the pointers.
void WorldImpl::forgetInEvents(const Collider& c) {
  // Deliveries can nest, since a handler may cause flushPendingFor to deliver more, so each
  // running list is searched.
  for (Delivery& d : delivering)
    for (size_t i = 0; i < d.list->size(); ++i) {
      PairEvent& e = (*d.list)[i];
      for (PairSide& s : e.pair.side)
        if (s.collider == &c) {
          s.collider = nullptr;
          s.colliderObject = nullptr;
          s.bodyObject = nullptr;
          // d.next is the first event not yet started. The one in progress lies before it and is
          // not skipped; its cleared pointers are what deliver reads again.
          if (i >= d.next) e.skip = true;
        }
    }
}

// Enters involving the collider that nobody has heard yet.
std::vector<PairKey> WorldImpl::unheardEnters(const Collider& c) const {
  std::vector<PairKey> keys;
  for (const Delivery& d : delivering)
    for (size_t i = d.next; i < d.list->size(); ++i) {
      const PairEvent& e = (*d.list)[i];
      if (e.type == EventType::Enter && !e.skip && (e.pair.side[0].collider == &c || e.pair.side[1].collider == &c))
        keys.push_back(e.pair.key);
    }
  return keys;
}

}  // namespace engine::detail
