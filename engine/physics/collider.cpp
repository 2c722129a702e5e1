/*
 * Holds the collider components' settings, turns them into Bullet shapes and answers bounds and
 * point queries. A setter that alters geometry marks the built shape dirty through shapeChanged;
 * until it is rebuilt, queries make a temporary one with the subclass's makeShape. shapeWorld
 * supplies the pose, from the simulation where it can and from the transform otherwise. Enabling
 * and disabling add the collider to the PhysicsWorld and take it out again. Ignored pairs are
 * stored as ids in both colliders' sorted lists, and a registry shared by all colliders lets a
 * destructor reach its partners.
 */
#include "engine/physics/collider.hpp"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/world_impl.hpp"

namespace engine {

using detail::bt;
using detail::vec;

namespace {

// Starts at 1, so 0 is no collider's id and a default PairKey matches no real pair.
uint64_t nextColliderId = 1;
constexpr float kMargin = 0.01f;
// Lower bound for box half extents and for sphere and capsule radii, and the least full extent a
// mesh hull may have on any axis.
constexpr float kMinSize = 1e-4f;

// World transform of the collider's shape, from the simulation when it is in the world.
btTransform shapeWorld(const Collider& c, const detail::ColliderState* cs) {
  if (cs && cs->shape) {
    // An own object's transform already is the shape's pose. For a solid on a body, the body's
    // pose sits at its centre-of-mass frame, so comFrame is undone before the shape's local offset
    // is applied.
    if (cs->own) return cs->own->getWorldTransform();
    if (cs->solid && cs->body && cs->body->inWorld()) {
      const detail::BodyState& bs = *detail::Access::state(cs->body);
      return bs.rb->getWorldTransform() * bs.comFrame.inverse() * cs->local;
    }
  }
  const Transform& t = c.transform();
  // The offset takes the signed scale, so mirroring moves the shape to the other side: center x 1
  // at scale x -2 gives -2. Shape sizes take the absolute scale.
  Vec3 offset = c.center() * t.lossyScale();
  return btTransform(bt(t.rotation()), bt(t.position() + t.rotation() * offset));
}

// Closest point on a convex shape (shape space) to q; `inside` when q lies within.
btVector3 closestOnShape(const btCollisionShape& s, const btVector3& q, bool& inside) {
  inside = false;
  switch (s.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin();
      btVector3 c(btClamped(q.x(), -h.x(), h.x()), btClamped(q.y(), -h.y(), h.y()), btClamped(q.z(), -h.z(), h.z()));
      // Clamping leaves q unchanged when it is inside or on the surface. With half extents of 1,
      // (3, 0.5, 0) clamps to (1, 0.5, 0) and so is outside.
      inside = c == q;
      return c;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar r = static_cast<const btSphereShape&>(s).getRadius();
      btScalar len = q.length();
      if (len <= r) {
        inside = true;
        return q;
      }
      return q * (r / len);
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto& cap = static_cast<const btCapsuleShape&>(s);
      int up = cap.getUpAxis();
      btScalar hh = cap.getHalfHeight();
      btScalar r = cap.getRadius();
      btVector3 seg(0, 0, 0);
      // Nearest point on the capsule's core segment. With hh 0.5, r 0.5 and up axis y, q (0, 2, 0)
      // gives seg (0, 0.5, 0), d (0, 1.5, 0) and the surface point (0, 1, 0).
      seg[up] = btClamped(q[up], -hh, hh);
      btVector3 d = q - seg;
      btScalar len = d.length();
      if (len <= r) {
        inside = true;
        return q;
      }
      return seg + d * (r / len);
    }
    default: {
      if (!s.isConvex()) return q;
      // A sphere of radius 0 stands in for q. Both transforms stay in shape space, so the point
      // GJK reports on the second shape needs no conversion.
      btSphereShape point(0);
      btVoronoiSimplexSolver simplex;
      btGjkEpaPenetrationDepthSolver epa;
      btGjkPairDetector gjk(static_cast<const btConvexShape*>(&point), static_cast<const btConvexShape*>(&s), &simplex,
                            &epa);
      btGjkPairDetector::ClosestPointInput in;
      in.m_transformA.setIdentity();
      in.m_transformA.setOrigin(q);
      in.m_transformB.setIdentity();
      btPointCollector out;
      gjk.getClosestPoints(in, out, nullptr);
      // No result is read as inside, just like contact or overlap, so the caller gets its own
      // point back.
      if (!out.m_hasResult || out.m_distance <= 0) {
        inside = true;
        return q;
      }
      return out.m_pointInWorld;
    }
  }
}

// Reduces a hull to at most `limit` points by farthest-point sampling.
std::vector<btVector3> reduce(const std::vector<btVector3>& pts, size_t limit) {
  if (pts.size() <= limit) return pts;
  std::vector<btVector3> out;
  // Squared distance from each point to the nearest one chosen so far. It can be updated from the
  // newest choice alone, which keeps a round linear in the number of points.
  std::vector<btScalar> best(pts.size(), BT_LARGE_FLOAT);
  size_t first = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    if (pts[i].x() < pts[first].x()) first = i;
  size_t cur = first;
  while (out.size() < limit) {
    out.push_back(pts[cur]);
    size_t far = cur;
    btScalar farD = -1;
    for (size_t i = 0; i < pts.size(); ++i) {
      best[i] = std::min(best[i], (pts[i] - pts[cur]).length2());
      if (best[i] > farD) {
        farD = best[i];
        far = i;
      }
    }
    // Every remaining point coincides with a chosen one, so more rounds would only add duplicates.
    if (farD <= 0) break;
    cur = far;
  }
  return out;
}

}  // namespace

namespace detail {

// The inertia is the diagonal for a mass of 1, so it has to be multiplied by the real mass. A box
// with half extents (1, 2, 3) gives volume 48 and x inertia (4 + 9) / 3.
ShapeMass shapeMass(const btCollisionShape& s) {
  ShapeMass m;
  switch (s.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin();
      m.volume = 8 * h.x() * h.y() * h.z();
      m.inertia =
          btVector3(h.y() * h.y() + h.z() * h.z(), h.x() * h.x() + h.z() * h.z(), h.x() * h.x() + h.y() * h.y()) / 3;
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar r = static_cast<const btSphereShape&>(s).getRadius();
      m.volume = btScalar(4.0 / 3.0 * SIMD_PI) * r * r * r;
      m.inertia = btVector3(1, 1, 1) * (btScalar(0.4) * r * r);
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto& cap = static_cast<const btCapsuleShape&>(s);
      btScalar r = cap.getRadius();
      btScalar a = cap.getHalfHeight();
      btScalar vc = SIMD_PI * r * r * 2 * a;
      btScalar vh = btScalar(4.0 / 3.0 * SIMD_PI) * r * r * r;
      m.volume = vc + vh;
      // Shares of the mass in the cylinder and in the two caps, which together form one sphere.
      // They add up to 1, and with a of 0 the result is that of a plain sphere.
      btScalar mc = vc / m.volume, mh = vh / m.volume;
      btScalar axial = mc * r * r / 2 + mh * btScalar(0.4) * r * r;
      btScalar h = 2 * a;
      // The cap term moves each half sphere out along the axis: its centroid lies 3r/8 beyond the
      // cylinder's end, which is where the 0.75 * a * r comes from.
      btScalar perp = mc * (h * h / 12 + r * r / 4) + mh * (btScalar(0.4) * r * r + a * a + btScalar(0.75) * a * r);
      m.inertia = btVector3(perp, perp, perp);
      m.inertia[cap.getUpAxis()] = axial;
      break;
    }
    default: {
      // Other shapes, such as mesh hulls, count as a solid box filling their bounding box, so a
      // hull that does not fill it gets the box's larger volume.
      btVector3 mn, mx;
      s.getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = (mx - mn) * btScalar(0.5);
      m.volume = 8 * e.x() * e.y() * e.z();
      m.inertia =
          btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(), e.x() * e.x() + e.y() * e.y()) / 3;
      break;
    }
  }
  return m;
}

// Returns a half size, not a full one: a 2 x 4 x 6 box gives 1. For a capsule the radius is the
// smallest, as its half length is never less.
btScalar shapeMinExtent(const btCollisionShape& s) {
  switch (s.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin();
      return h[h.minAxis()];
    }
    case SPHERE_SHAPE_PROXYTYPE:
      return static_cast<const btSphereShape&>(s).getRadius();
    case CAPSULE_SHAPE_PROXYTYPE:
      return static_cast<const btCapsuleShape&>(s).getRadius();
    default: {
      btVector3 mn, mx;
      s.getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = (mx - mn) * btScalar(0.5);
      return e[e.minAxis()];
    }
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------------------

namespace {
// Live colliders by id, so a dying collider can leave its partners' ignore lists.
std::unordered_map<uint64_t, Collider*>& registry() {
  static std::unordered_map<uint64_t, Collider*> r;
  return r;
}
}  // namespace

Collider::Collider() : id_(nextColliderId++) { registry()[id_] = this; }

Collider::~Collider() {
  // The ignore relation is kept on both sides, so this id must also leave each partner's list.
  // Partners that died first are no longer in the registry and are skipped.
  registry().erase(id_);
  for (uint64_t partner : ignores_) {
    auto it = registry().find(partner);
    if (it == registry().end()) continue;
    auto& v = it->second->ignores_;
    auto at = std::lower_bound(v.begin(), v.end(), id_);
    if (at != v.end() && *at == id_) v.erase(at);
  }
}

void Collider::reflect(Reflector<Collider>& r) {
  r.field("isTrigger", &Collider::trigger_)
      .field("center", &Collider::center_)
      .field("friction", &Collider::friction_)
      .field("bounciness", &Collider::bounciness_);
}

PhysicsWorld* Collider::world() const {
  // A null result is not kept as final: the lookup runs again on the next call until the scene has
  // a physics world.
  if (!world_) const_cast<Collider*>(this)->world_ = scene().system<PhysicsWorld>();
  return world_;
}

void Collider::onCreate() { world(); }

void Collider::onEnable() {
  if (PhysicsWorld* w = world()) w->impl().addCollider(*this);
}

void Collider::onDisable() {
  // Uses the cached world_ and does no lookup. Without state_ the collider is not registered and
  // there is nothing to remove.
  if (world_ && state_) world_->impl().removeCollider(*this);
}

void Collider::onDestroy() {
  // Does not ask for state_, so a collider that was disabled earlier is reported as well.
  if (world_) world_->impl().colliderDestroyed(*this);
}

void Collider::copyFrom(const Component&) {}

void Collider::shapeChanged() {
  // With no state there is no built shape to go stale.
  if (!state_) return;
  state_->shapeDirty = true;
  scene().noteTrackedChange();
}

void Collider::setTrigger(bool trigger) {
  if (trigger_ == trigger) return;
  // Must be set before addCollider registers the collider again. Pairs already open hold their own
  // trigger flag, so their exits go out as the old kind.
  trigger_ = trigger;
  if (state_ && world_) {
    // Contacts and trigger overlaps are different pairs: end one kind, begin the other.
    world_->impl().removeCollider(*this);
    world_->impl().addCollider(*this);
  }
}

void Collider::setCenter(const Vec3& c) {
  if (!detail::finite(c)) return;
  center_ = c;
  shapeChanged();
}

void Collider::setFriction(float f) {
  // No shapeChanged here: filterManifolds reads friction and bounciness from the colliders at each
  // pass.
  if (std::isfinite(f)) friction_ = std::max(0.0f, f);
}

void Collider::setBounciness(float b) {
  if (std::isfinite(b)) bounciness_ = std::clamp(b, 0.0f, 1.0f);
}

RigidBody* Collider::attachedBody() const { return state_ ? state_->body : nullptr; }

GameObject& Collider::hitObject() const {
  RigidBody* b = attachedBody();
  return b ? b->gameObject() : gameObject();
}

Bounds Collider::bounds() const {
  std::unique_ptr<btCollisionShape> temp;
  const btCollisionShape* s = state_ && !state_->shapeDirty ? state_->shape.get() : nullptr;
  if (!s) {
    // Not in the world, or the built shape is out of date: build one for this call from the
    // current fields and scale.
    temp = makeShape(glm::abs(transform().lossyScale()));
    s = temp.get();
  }
  btTransform t = shapeWorld(*this, state_.get());
  // A degenerate mesh has no shape, so the bounds shrink to a point at the place the shape would
  // have.
  if (!s) return Bounds(vec(t.getOrigin()), Vec3(0.0f));
  btVector3 mn, mx;
  s->getAabb(t, mn, mx);
  return Bounds::fromMinMax(vec(mn), vec(mx));
}

Vec3 Collider::closestPoint(const Vec3& p) const {
  std::unique_ptr<btCollisionShape> temp;
  const btCollisionShape* s = state_ && !state_->shapeDirty ? state_->shape.get() : nullptr;
  if (!s) {
    temp = makeShape(glm::abs(transform().lossyScale()));
    s = temp.get();
  }
  if (!s) return p;
  btTransform t = shapeWorld(*this, state_.get());
  bool inside = false;
  btVector3 q = closestOnShape(*s, t.invXform(bt(p)), inside);
  // Returning p itself when inside spares it the rounding of a trip through shape space and back.
  return inside ? p : vec(t * q);
}

bool Collider::contains(const Vec3& p) const {
  std::unique_ptr<btCollisionShape> temp;
  const btCollisionShape* s = state_ && !state_->shapeDirty ? state_->shape.get() : nullptr;
  if (!s) {
    temp = makeShape(glm::abs(transform().lossyScale()));
    s = temp.get();
  }
  // Without a shape there is no inside, while closestPoint answers with the point itself in the
  // same case.
  if (!s) return false;
  btTransform t = shapeWorld(*this, state_.get());
  bool inside = false;
  closestOnShape(*s, t.invXform(bt(p)), inside);
  return inside;
}

void Collider::ignore(Collider& other, bool ig) {
  if (&other == this) return;
  // Keeps the list sorted and free of duplicates, which the binary searches rely on, and returns
  // whether it changed: adding an id already present gives false.
  auto set = [](std::vector<uint64_t>& v, uint64_t id, bool on) {
    auto it = std::lower_bound(v.begin(), v.end(), id);
    bool has = it != v.end() && *it == id;
    if (on && !has) v.insert(it, id);
    if (!on && has) v.erase(it);
    return on != has;
  };
  bool changed = set(ignores_, other.id_, ig);
  set(other.ignores_, id_, ig);
  if (!changed) return;
  if (!ig) {
    // The pair may collide again: let the broadphase look for it.
    PhysicsWorld* w = world_ ? world_ : other.world_;
    if (!w) return;
    for (Collider* c : {this, &other}) {
      if (!c->state_) continue;
      // A trigger or static collider has its own collision object; a solid is refreshed through
      // the body that carries it.
      if (c->state_->own) w->impl().requestRefresh(c->state_->own.get());
      else if (c->state_->body) w->impl().requestRefresh(detail::Access::state(c->state_->body)->rb.get());
    }
  } else {
    // A sleeping body would stay at rest on a partner it now ignores, so both bodies are woken.
    for (Collider* c : {this, &other})
      if (c->state_ && c->state_->body) detail::Access::state(c->state_->body)->rb->activate(true);
  }
}

bool Collider::ignores(const Collider& other) const {
  // Both lists record the pair, so the shorter is searched: with 2 and 500 entries, the 2 are
  // searched for the other side's id.
  const std::vector<uint64_t>& v = ignores_.size() <= other.ignores_.size() ? ignores_ : other.ignores_;
  uint64_t id = &v == &ignores_ ? other.id_ : id_;
  return std::binary_search(v.begin(), v.end(), id);
}

// ---------------------------------------------------------------------------------------

void BoxCollider::reflect(Reflector<BoxCollider>& r) { r.base<Collider>().field("size", &BoxCollider::size_); }

void BoxCollider::setSize(const Vec3& s) {
  if (!detail::finite(s)) return;
  size_ = s;
  shapeChanged();
}

// Applies no minimum, so a flat box reports 0 on that axis although makeShape uses kMinSize there.
Vec3 BoxCollider::worldExtents() const { return glm::abs(size_ * transform().lossyScale()) * 0.5f; }

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const Vec3& absScale) const {
  Vec3 h = glm::max(glm::abs(size_) * absScale * 0.5f, Vec3(kMinSize));
  auto box = std::make_unique<btBoxShape>(bt(h));
  // Bullet keeps the outer size when a box margin changes. The cap at half the thinnest half
  // extent leaves a core inside: for 0.0001 the margin is 0.00005.
  box->setMargin(std::min(kMargin, std::min({h.x, h.y, h.z}) * 0.5f));
  return box;
}

void SphereCollider::reflect(Reflector<SphereCollider>& r) {
  r.base<Collider>().field("radius", &SphereCollider::radius_);
}

void SphereCollider::setRadius(float r) {
  if (!std::isfinite(r)) return;
  radius_ = std::max(0.0f, r);
  shapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const Vec3& absScale) const {
  // A sphere must stay round, so the largest axis scale wins: radius 0.5 at scale (1, 2, 1)
  // becomes 1.
  float s = std::max({absScale.x, absScale.y, absScale.z});
  return std::make_unique<btSphereShape>(std::max(radius_ * s, kMinSize));
}

void CapsuleCollider::reflect(Reflector<CapsuleCollider>& r) {
  r.base<Collider>()
      .field("radius", &CapsuleCollider::radius_)
      .field("height", &CapsuleCollider::height_)
      .field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::setRadius(float r) {
  if (!std::isfinite(r)) return;
  radius_ = std::max(0.0f, r);
  shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
  if (!std::isfinite(h)) return;
  height_ = std::max(0.0f, h);
  shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
  direction_ = std::clamp(axis, 0, 2);
  shapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const Vec3& absScale) const {
  // reflect exposes direction_ directly, past the clamp in setDirection, so the index is limited
  // again before use.
  int axis = std::clamp(direction_, 0, 2);
  float cross = 0.0f;
  for (int i = 0; i < 3; ++i)
    if (i != axis) cross = std::max(cross, absScale[i]);
  float r = std::max(radius_ * cross, kMinSize);
  float h = height_ * absScale[axis];
  // Bullet wants the length between the cap centres. Radius 0.5 and height 2 along y at scale (1,
  // 3, 1) give r 0.5, h 6 and cylinder 5. A height below 2r leaves a sphere.
  float cylinder = std::max(0.0f, h - 2.0f * r);
  switch (axis) {
    case 0:
      return std::make_unique<btCapsuleShapeX>(r, cylinder);
    case 2:
      return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    default:
      return std::make_unique<btCapsuleShape>(r, cylinder);
  }
}

void MeshCollider::reflect(Reflector<MeshCollider>& r) { r.base<Collider>().field("points", &MeshCollider::points_); }

void MeshCollider::setPoints(std::vector<Vec3> points) {
  points_ = std::move(points);
  shapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(const Vec3& absScale) const {
  std::vector<btScalar> raw;
  raw.reserve(points_.size() * 3);
  for (const Vec3& p : points_) {
    if (!detail::finite(p)) continue;
    Vec3 q = p * absScale;
    raw.insert(raw.end(), {q.x, q.y, q.z});
  }
  const int n = static_cast<int>(raw.size() / 3);
  // Fewer than four points cannot enclose a volume. Non-finite points were dropped above and do
  // not count.
  if (n < 4) {
    log::warn("physics: mesh collider skipped: empty hull", &gameObject());
    return nullptr;
  }
  btConvexHullComputer hull;
  btScalar ok = hull.compute(raw.data(), 3 * sizeof(btScalar), n, 0, 0);
  std::vector<btVector3> verts;
  for (int i = 0; i < hull.vertices.size(); ++i) verts.push_back(hull.vertices[i]);
  if (ok < 0 || verts.size() < 4) {
    log::warn("physics: mesh collider skipped: degenerate hull", &gameObject());
    return nullptr;
  }
  btVector3 mn = verts[0], mx = verts[0];
  for (const btVector3& v : verts) {
    mn.setMin(v);
    mx.setMax(v);
  }
  btVector3 e = mx - mn;
  if (e[e.minAxis()] < kMinSize) {
    log::warn("physics: mesh collider skipped: degenerate hull", &gameObject());
    return nullptr;
  }
  verts = reduce(verts, kMaxHullPoints);
  auto shape = std::make_unique<btConvexHullShape>();
  // Passing false puts off the bounding box update for each point; recalcLocalAabb then does it
  // once and must follow the loop.
  for (const btVector3& v : verts) shape->addPoint(v, false);
  shape->recalcLocalAabb();
  shape->setMargin(kMargin);
  return shape;
}

}  // namespace engine
