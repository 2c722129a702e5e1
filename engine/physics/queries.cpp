// Rays, shape casts and overlaps. First-hit forms ignore colliders that already overlap at
// the start; all-hit forms report them at distance 0. Results sort by distance, then by
// collider creation id; overlaps by creation id.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/world_impl.hpp"

namespace engine {

namespace detail {

namespace {

// The needsCollision overrides of all three collectors use this, so objects whose user index is
// none of these three kinds are dropped before Bullet runs its exact test on them.
bool ours(const btCollisionObject* o) {
  int k = o->getUserIndex();
  return k == kBodyObject || k == kStaticObject || k == kTriggerObject;
}

// One raw hit as Bullet reports it. The collectors store a fraction of the cast segment in
// distance, and cast multiplies it by the segment length before anything sorts on it or hands it
// out.
struct Candidate {
  Collider* collider = nullptr;
  const btCollisionObject* object = nullptr;  // the Bullet object holding it
  float distance = 0.0f;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
};

// Collects every hit along the segment instead of the closest one. Layers, triggers and start
// overlaps are sorted out later in cast, so a nearer hit that gets rejected there must not have
// hidden a farther one.
struct RayCollector : btCollisionWorld::RayResultCallback {
  std::vector<Candidate> hits;
  btVector3 from, to;
  RayCollector(const btVector3& f, const btVector3& t) : from(f), to(t) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
    // Bullet's default (sub-simplex) ray test misses a large box when the ray starts within
    // its margin of the face; the GJK cast does not.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* p) const override {
    return ours(static_cast<btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Hits without shape info count as child 0; otherwise the reported index selects which
    // collider of the object was struck.
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    Collider* c = WorldImpl::childCollider(r.m_collisionObject, child);
    if (!c) return m_closestHitFraction;
    // A local normal is turned by the basis alone. Applying the full transform would add the
    // object's position to a direction.
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Candidate h;
    h.collider = c;
    h.object = r.m_collisionObject;
    h.distance = float(r.m_hitFraction);  // fraction for now
    // The fraction is linear along the segment: from x = 0 to x = 40, a fraction of 0.25 gives the
    // point x = 10.
    h.point = vec(from.lerp(to, r.m_hitFraction));
    h.normal = vec(n.normalized());
    hits.push_back(h);
    // Bullet shortens the ray to whatever fraction is returned here. Returning the untouched
    // starting value keeps the full length, so colliders behind this one are still reported.
    return m_closestHitFraction;
  }
};

// The counterpart of RayCollector for moving convex shapes, with the same rule of never shortening
// the sweep. It needs no end points because Bullet supplies the contact point itself.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  std::vector<Candidate> hits;
  SweepCollector() {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* p) const override {
    return ours(static_cast<btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    Collider* c = WorldImpl::childCollider(r.m_hitCollisionObject, child);
    if (!c) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Candidate h;
    h.collider = c;
    h.object = r.m_hitCollisionObject;
    h.distance = float(r.m_hitFraction);
    // Despite its name this point is already in world space, so it is stored without a transform.
    h.point = vec(r.m_hitPointLocal);
    h.normal = vec(n.normalized());
    hits.push_back(h);
    return m_closestHitFraction;
  }
};

// Gathers the colliders touching the query object. One collider can be pushed several times, once
// per contact point, so callers must run sortAndUnique on found.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  std::vector<Collider*> found;
  explicit OverlapCollector(const btCollisionObject* s) : self(s) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* p) const override {
    return ours(static_cast<btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet also reports near misses, with a positive distance for the gap. A gap of 0.005 is
    // dropped, while exact touching (0) and penetration (-0.01) count as overlap.
    if (cp.getDistance() > 0) return 0;
    bool first = w0->getCollisionObject() == self;
    const btCollisionObject* other = first ? w1->getCollisionObject() : w0->getCollisionObject();
    // The query object can arrive on either side of the pair, so the child index has to come from
    // the same side as the other object. A negative index means no child was named and falls back
    // to 0.
    int index = first ? i1 : i0;
    if (Collider* c = WorldImpl::childCollider(other, index < 0 ? 0 : index)) found.push_back(c);
    return 0;
  }
};

// Ordering by id rather than by address makes results repeatable, and it puts duplicates side by
// side, as std::unique needs. The binary search in cast relies on this same order.
void sortAndUnique(std::vector<Collider*>& v) {
  std::sort(v.begin(), v.end(), [](Collider* a, Collider* b) { return a->id() < b->id(); });
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Nearest distance per collider, sorted by distance, then creation id.
void finish(std::vector<Candidate>& hits) {
  // Groups hits by collider with the nearest first, so that the unique step keeps the nearest.
  // Hits A(id 1) at 5, B(id 2) at 4 and A at 3 become A3, A5, B4, and then A3, B4.
  std::sort(hits.begin(), hits.end(), [](const Candidate& a, const Candidate& b) {
    if (a.collider->id() != b.collider->id()) return a.collider->id() < b.collider->id();
    return a.distance < b.distance;
  });
  hits.erase(std::unique(hits.begin(), hits.end(),
                         [](const Candidate& a, const Candidate& b) { return a.collider == b.collider; }),
             hits.end());
  // The first sort left the hits in id order, so a second one is needed to put the nearest
  // collider in front.
  std::sort(hits.begin(), hits.end(), [](const Candidate& a, const Candidate& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->id() < b.collider->id();
  });
}

// Expects a distance already scaled from a fraction, and a non-null collider, which the collectors
// ensure by dropping hits that have none.
RaycastHit toHit(const Candidate& c) {
  RaycastHit h;
  h.point = c.point;
  h.normal = c.normal;
  h.distance = c.distance;
  h.collider = c.collider;
  h.body = c.collider->attachedBody();
  h.object = &c.collider->hitObject();
  return h;
}

}  // namespace

// The one filter for layers, triggers and enabled state, applied after Bullet has found its hits.
// It accepts null and returns false for it, so the null test must stay first.
bool WorldImpl::passesQuery(const Collider* c, uint32_t mask, TriggerPolicy policy) const {
  if (!c || !c->state_ || c->destroyed() || !c->isActiveAndEnabled()) return false;
  if (!(mask & layer::bit(c->gameObject().layer()))) return false;
  if (c->isTrigger()) {
    // Collide accepts triggers whatever the global setting is, UseGlobal follows
    // queriesHitTriggers, and any other policy rejects them.
    bool hit = policy == TriggerPolicy::Collide || (policy == TriggerPolicy::UseGlobal && queriesHitTriggers);
    if (!hit) return false;
  }
  return true;
}

}  // namespace detail

using detail::bt;
using detail::vec;

namespace {

enum class CastKind { Ray, Sphere, Box, Capsule };

// Describes any query shape in one struct, so that a single cast and a single overlap routine
// serve all of them. Only the fields that belong to kind are read; the rest keep their defaults.
struct CastShape {
  CastKind kind = CastKind::Ray;
  Vec3 center{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  Vec3 halfExtents{0.0f};
  float height = 0.0f;  // capsule cylinder length
  float reach = 0.0f;   // bounding radius
};

// Returns null for a ray, which has no convex shape. Callers branch on CastKind::Ray before they
// come here.
std::unique_ptr<btConvexShape> makeQueryShape(const CastShape& s) {
  switch (s.kind) {
    case CastKind::Sphere:
      return std::make_unique<btSphereShape>(s.radius);
    case CastKind::Box: {
      auto box = std::make_unique<btBoxShape>(bt(s.halfExtents));
      // The margin may not exceed the thinnest half extent, or it would be larger than the box
      // itself. Half extents of (0.5, 0.005, 0.5) give a margin of 0.005 instead of 0.01.
      float m = std::min({0.01f, s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
      box->setMargin(std::max(m, 0.0f));
      return box;
    }
    case CastKind::Capsule:
      // Bullet's capsule stands along Y and takes the distance between its cap centres as height,
      // which is why capsuleShape computes a rotation from the Y axis.
      return std::make_unique<btCapsuleShape>(s.radius, s.height);
    case CastKind::Ray:
      break;
  }
  return nullptr;
}

// The query shape as a collision object at its start, for overlap tests.
struct QueryProbe {
  // The collision object holds only a bare pointer to this shape, so the probe must own it for as
  // long as the object is in use.
  std::unique_ptr<btConvexShape> shape;
  btCollisionObject object;
  explicit QueryProbe(const CastShape& s) : shape(makeQueryShape(s)) {
    object.setCollisionShape(shape.get());
    object.setWorldTransform(bt(s.center, s.rotation));
  }
};

// Distance range [0, maxDistance] clipped to the world's bounds grown by `reach`.
bool clipToWorld(detail::WorldImpl& w, const Vec3& origin, const Vec3& dir, float reach, float& maxDistance) {
  // A finite length is kept even if it runs past the world. Only an infinite one is replaced,
  // because the cast needs a finite end point.
  if (std::isfinite(maxDistance)) return true;
  btVector3 mn, mx;
  w.broadphase.getBroadphaseAabb(mn, mx);
  // The bounds are grown by the shape's radius because its centre can lie outside them while its
  // surface still touches something inside.
  Vec3 lo = vec(mn) - Vec3(reach + 1.0f);
  Vec3 hi = vec(mx) + Vec3(reach + 1.0f);
  // Intersects the line with the three pairs of bounding planes; t0 to t1 is the stretch inside
  // all of them so far. With x bounds -10 to 10, origin x = -20 and direction +x, the x axis gives
  // 10 to 30.
  float t0 = 0.0f, t1 = std::numeric_limits<float>::max();
  for (int i = 0; i < 3; ++i) {
    // A direction parallel to these planes would divide by almost zero. Such an axis cannot
    // shorten the stretch; it can only rule out a hit when the origin lies outside its range.
    if (std::fabs(dir[i]) < 1e-12f) {
      if (origin[i] < lo[i] || origin[i] > hi[i]) return false;
      continue;
    }
    float a = (lo[i] - origin[i]) / dir[i];
    float b = (hi[i] - origin[i]) / dir[i];
    // When moving in the negative direction the far plane is met first, so the two distances are
    // swapped into order.
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    // As t0 starts at 0, this also rejects bounds that lie wholly behind the origin, where t1 is
    // negative.
    if (t0 > t1) return false;
  }
  // Only the far end is clipped. The cast still begins at the origin, so distances keep their
  // meaning. dir must have unit length for t1 to be a distance.
  maxDistance = t1;
  return true;
}

}  // namespace

namespace detail {

// Colliders overlapping the shape at `s` (for rays: containing the point).
std::vector<Collider*> overlapping(WorldImpl& w, const CastShape& s, uint32_t mask, TriggerPolicy policy) {
  std::vector<Collider*> out;
  if (s.kind == CastKind::Ray) {
    btVector3 p = bt(s.center);
    // A point has no shape for a contact test, so the broadphase first lists objects near it and
    // contains then decides for each collider. Returning true from process keeps the search going
    // through all objects.
    struct Box : btBroadphaseAabbCallback {
      std::vector<btCollisionObject*> objs;
      bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (ours(o)) objs.push_back(o);
        return true;
      }
    } cb;
    w.broadphase.aabbTest(p - btVector3(1e-4f, 1e-4f, 1e-4f), p + btVector3(1e-4f, 1e-4f, 1e-4f), cb);
    for (btCollisionObject* o : cb.objs) {
      const btCollisionShape* shape = o->getCollisionShape();
      if (!shape) continue;
      // Each child of a compound shape may belong to a different collider, so every child is
      // asked. Any other shape counts as the single child 0.
      int children = shape->isCompound() ? static_cast<const btCompoundShape*>(shape)->getNumChildShapes() : 1;
      for (int i = 0; i < children; ++i) {
        Collider* c = WorldImpl::childCollider(o, i);
        if (c && w.passesQuery(c, mask, policy) && c->contains(s.center)) out.push_back(c);
      }
    }
  } else {
    // The contact test knows nothing of layers or trigger policy, so passesQuery is applied to
    // what it found.
    QueryProbe probe(s);
    OverlapCollector cb(&probe.object);
    w.world.contactTest(&probe.object, cb);
    for (Collider* c : cb.found)
      if (w.passesQuery(c, mask, policy)) out.push_back(c);
  }
  sortAndUnique(out);
  return out;
}

// Of the candidates, the colliders the shape overlaps where it starts. Only the candidates'
// objects are tested, so a first-hit cast pays nothing for what it starts near but never
// reaches (a large backdrop, a crowd around the launcher).
std::vector<Collider*> overlappingCandidates(WorldImpl& w, const CastShape& s,
                                             const std::vector<Candidate>& candidates) {
  // Leaves out passesQuery because cast has already filtered the candidates. The result may also
  // name other colliders of the same compound object, which does not matter since cast only looks
  // its own candidates up in it.
  std::vector<Collider*> out;
  if (candidates.empty()) return out;
  if (s.kind == CastKind::Ray) {
    for (const Candidate& h : candidates)
      if (h.collider->contains(s.center)) out.push_back(h.collider);
  } else {
    QueryProbe probe(s);
    OverlapCollector cb(&probe.object);
    std::vector<const btCollisionObject*> tested;
    for (const Candidate& h : candidates) {
      // Several candidates can share one compound object, and a single pair test covers all of its
      // children, so each object is tested once.
      if (!h.object || std::find(tested.begin(), tested.end(), h.object) != tested.end()) continue;
      tested.push_back(h.object);
      w.world.contactPairTest(&probe.object, const_cast<btCollisionObject*>(h.object), cb);
    }
    out = std::move(cb.found);
  }
  sortAndUnique(out);
  return out;
}

// Shared by all the ray, sphere, box and capsule casts. It finds start overlaps, sweeps the full
// length, filters, turns fractions into distances and sorts. With all false, at most one hit is
// returned.
std::vector<RaycastHit> cast(WorldImpl& w, const CastShape& shape, const Vec3& direction, float maxDistance,
                             uint32_t mask, TriggerPolicy policy, bool all) {
  std::vector<RaycastHit> out;
  // Comes before the argument checks, so even a cast that is then rejected has synced the
  // transforms.
  w.owner.syncTransforms();
  Vec3 dir = normalizeSafe(direction);
  // An infinite distance is allowed and clipped later. Zero is also let through, so that a cast
  // for all still reports what it overlaps at its start.
  if (dir == Vec3(0.0f) || !finite(shape.center) || std::isnan(maxDistance) || maxDistance < 0.0f) return out;
  // Every overlap at the start is a hit of a cast for all; a first hit needs only to know
  // which of its candidates it started inside (found after the sweep).
  std::vector<Collider*> start;
  if (all) start = overlapping(w, shape, mask, policy);
  if (all) {
    for (Collider* c : start) {
      RaycastHit h;
      // There is no impact to describe for a shape that starts inside, so the hit gets the
      // collider's closest point to the shape's centre and a normal facing back along the cast.
      h.point = c->closestPoint(shape.center);
      h.normal = -dir;
      h.distance = 0.0f;
      h.collider = c;
      h.body = c->attachedBody();
      h.object = &c->hitObject();
      out.push_back(h);
    }
  }
  float reach = shape.reach;
  float dist = maxDistance;
  // Returns out rather than an empty list, because a cast for all may already hold its start
  // overlaps here.
  if (!clipToWorld(w, shape.center, dir, reach, dist) || dist <= 0.0f) return out;
  btVector3 from = bt(shape.center);
  btVector3 to = bt(shape.center + dir * dist);
  std::vector<Candidate> hits;
  if (shape.kind == CastKind::Ray) {
    RayCollector cb(from, to);
    w.world.rayTest(from, to, cb);
    hits = std::move(cb.hits);
  } else {
    std::unique_ptr<btConvexShape> qs = makeQueryShape(shape);
    SweepCollector cb;
    btQuaternion r = bt(shape.rotation);
    // Both transforms share one rotation, so the shape slides without turning.
    w.world.convexSweepTest(qs.get(), btTransform(r, from), btTransform(r, to), cb, 0);
    hits = std::move(cb.hits);
  }
  std::vector<Candidate> kept;
  if (!all) {
    // Filtering before the start test keeps rejected colliders from costing a pair test.
    hits.erase(std::remove_if(hits.begin(), hits.end(),
                              [&](const Candidate& h) { return !w.passesQuery(h.collider, mask, policy); }),
               hits.end());
    start = overlappingCandidates(w, shape, hits);
  }
  for (Candidate& h : hits) {
    if (!w.passesQuery(h.collider, mask, policy)) continue;
    // Depends on start being sorted by id. In a cast for all these colliders are already listed at
    // distance 0, so keeping them would report them twice; in a first-hit cast they are to be
    // ignored.
    if (std::binary_search(start.begin(), start.end(), h.collider,
                           [](Collider* a, Collider* b) { return a->id() < b->id(); }))
      continue;
    // Turns the fraction into a distance: 0.25 of a 40 unit cast is 10.
    h.distance *= dist;
    kept.push_back(h);
  }
  finish(kept);
  if (!all) {
    if (!kept.empty()) out.push_back(toHit(kept.front()));
    return out;
  }
  for (const Candidate& h : kept) out.push_back(toHit(h));
  // Merges start overlaps with swept hits. A swept hit can also have distance 0, so appending
  // alone would not guarantee id order among equals.
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->id() < b.collider->id();
  });
  return out;
}

}  // namespace detail

namespace {

CastShape rayShape(const Vec3& origin) {
  CastShape s;
  s.kind = CastKind::Ray;
  s.center = origin;
  return s;
}

// A negative radius becomes 0, which leaves a point-sized sphere.
CastShape sphereShape(const Vec3& origin, float radius) {
  CastShape s;
  s.kind = CastKind::Sphere;
  s.center = origin;
  s.radius = std::max(radius, 0.0f);
  s.reach = s.radius;
  return s;
}

CastShape boxShape(const Vec3& center, const Vec3& half, const Quat& q) {
  CastShape s;
  s.kind = CastKind::Box;
  s.center = center;
  // Negative extents are mirrored and flat ones get a minimum thickness: (-1, 0, 2) becomes (1,
  // 0.0001, 2).
  s.halfExtents = glm::max(glm::abs(half), Vec3(1e-4f));
  s.rotation = glm::normalize(q);
  // The half diagonal bounds the box in any orientation; half extents (3, 4, 12) give 13.
  s.reach = glm::length(s.halfExtents);
  return s;
}

// The two points are the centres of the round caps, not the tips. Points (0,0,0) and (0,2,0) with
// radius 0.5 give centre (0,1,0), height 2 and reach 1.5.
CastShape capsuleShape(const Vec3& p0, const Vec3& p1, float radius) {
  CastShape s;
  s.kind = CastKind::Capsule;
  s.center = (p0 + p1) * 0.5f;
  s.radius = std::max(radius, 1e-4f);
  Vec3 axis = p1 - p0;
  s.height = glm::length(axis);
  // Points that nearly coincide give no usable axis, so the rotation stays at identity; the shape
  // is then practically a sphere.
  s.rotation = s.height > 1e-6f ? fromToRotation(Vec3(0, 1, 0), axis) : identityQuat();
  s.reach = s.height * 0.5f + s.radius;
  return s;
}

}  // namespace

// The hit pointer may be null when only the yes or no answer matters, and it is left untouched on
// a miss. The other first-hit casts behave the same way.
bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance, uint32_t mask,
                           TriggerPolicy triggers) {
  auto r = detail::cast(*impl_, rayShape(origin), direction, maxDistance, mask, triggers, false);
  if (r.empty()) return false;
  if (hit) *hit = r.front();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t mask, TriggerPolicy triggers) {
  return detail::cast(*impl_, rayShape(origin), direction, maxDistance, mask, triggers, true);
}

bool PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit,
                              float maxDistance, uint32_t mask, TriggerPolicy triggers) {
  auto r = detail::cast(*impl_, sphereShape(origin, radius), direction, maxDistance, mask, triggers, false);
  if (r.empty()) return false;
  if (hit) *hit = r.front();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::sphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                                    float maxDistance, uint32_t mask, TriggerPolicy triggers) {
  return detail::cast(*impl_, sphereShape(origin, radius), direction, maxDistance, mask, triggers, true);
}

bool PhysicsWorld::boxCast(const Vec3& center, const Vec3& halfExtents, const Vec3& direction, RaycastHit* hit,
                           const Quat& orientation, float maxDistance, uint32_t mask, TriggerPolicy triggers) {
  auto r =
      detail::cast(*impl_, boxShape(center, halfExtents, orientation), direction, maxDistance, mask, triggers, false);
  if (r.empty()) return false;
  if (hit) *hit = r.front();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::boxCastAll(const Vec3& center, const Vec3& halfExtents, const Vec3& direction,
                                                 const Quat& orientation, float maxDistance, uint32_t mask,
                                                 TriggerPolicy triggers) {
  return detail::cast(*impl_, boxShape(center, halfExtents, orientation), direction, maxDistance, mask, triggers, true);
}

bool PhysicsWorld::capsuleCast(const Vec3& point0, const Vec3& point1, float radius, const Vec3& direction,
                               RaycastHit* hit, float maxDistance, uint32_t mask, TriggerPolicy triggers) {
  auto r = detail::cast(*impl_, capsuleShape(point0, point1, radius), direction, maxDistance, mask, triggers, false);
  if (r.empty()) return false;
  if (hit) *hit = r.front();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::capsuleCastAll(const Vec3& point0, const Vec3& point1, float radius,
                                                     const Vec3& direction, float maxDistance, uint32_t mask,
                                                     TriggerPolicy triggers) {
  return detail::cast(*impl_, capsuleShape(point0, point1, radius), direction, maxDistance, mask, triggers, true);
}

// Syncs transforms itself because overlapping, unlike cast, does not.
std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, uint32_t mask,
                                                   TriggerPolicy triggers) {
  syncTransforms();
  if (!detail::finite(center)) return {};
  return detail::overlapping(*impl_, sphereShape(center, radius), mask, triggers);
}

std::vector<Collider*> PhysicsWorld::overlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                                                uint32_t mask, TriggerPolicy triggers) {
  syncTransforms();
  if (!detail::finite(center)) return {};
  return detail::overlapping(*impl_, boxShape(center, halfExtents, orientation), mask, triggers);
}

std::vector<Collider*> PhysicsWorld::overlapCapsule(const Vec3& point0, const Vec3& point1, float radius, uint32_t mask,
                                                    TriggerPolicy triggers) {
  syncTransforms();
  // Both ends are checked because the centre, length and rotation are all derived from them.
  if (!detail::finite(point0) || !detail::finite(point1)) return {};
  return detail::overlapping(*impl_, capsuleShape(point0, point1, radius), mask, triggers);
}

// Returns 0 for an unknown pair and also for a stored one that has lost the collider reference on
// either side.
int PhysicsWorld::pairPointCount(const PairKey& key) const {
  const detail::LivePair* p = impl_->findPair(key);
  if (!p || !p->side[0].colliderRef || !p->side[1].colliderRef) return 0;
  return p->count;
}

// Passing null for out just asks whether a point exists. On false, out is not written.
bool PhysicsWorld::pairFirstPoint(const PairKey& key, ContactPoint* out) const {
  const detail::LivePair* p = impl_->findPair(key);
  if (!p || p->count == 0 || !p->side[0].colliderRef || !p->side[1].colliderRef) return false;
  if (out) {
    out->point = p->points[0].point;
    out->normal = p->points[0].normal;
    out->separation = p->points[0].separation;
    out->thisCollider = p->side[0].collider;
    out->otherCollider = p->side[1].collider;
  }
  return true;
}

// Counts every stored pair, including those for which pairPointCount answers 0.
size_t PhysicsWorld::activePairCount() const { return impl_->pairs.size(); }

}  // namespace engine
