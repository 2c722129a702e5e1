// 2D queries. A collider that contains the origin is reported at fraction 0 with the point
// at the origin; a length-0 ray is a point query. Results sort by fraction, then creation id.
#include <algorithm>
#include <cmath>

#include "engine/physics2d/world2d.hpp"

namespace engine {

using detail2d::b2;
using detail2d::vec;

namespace {

// Gathers what Box2D's broad phase reports for a box. That phase compares padded boxes, so a
// fixture here may not touch the query area; callers test each one exactly.
struct AabbCollector : b2QueryCallback {
  std::vector<b2Fixture*> found;
  bool ReportFixture(b2Fixture* f) override {
    found.push_back(f);
    return true;
  }
};

// Takes each crossing as Box2D reports it, in no set order. A collider with several fixtures can
// appear more than once; finish removes the repeats.
struct RayCollector : b2RayCastCallback {
  std::vector<RaycastHit2D> hits;
  float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    RaycastHit2D h;
    h.collider = detail2d::World2D::colliderOf(f);
    h.point = vec(point);
    h.normal = vec(normal);
    h.fraction = fraction;
    hits.push_back(h);
    return 1.0f;  // keep going: we want them all
  }
};

// Keeps the nearest hit per collider, fills in distance and body, and orders by fraction. With a
// length of 8, fraction 0.25 becomes distance 2.
void finish(std::vector<RaycastHit2D>& hits, float length) {
  // Grouping by id with the smallest fraction first decides which hit unique keeps: fractions 0.6
  // and 0.2 on one collider leave 0.2.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) {
    if (a.collider->id() != b.collider->id()) return a.collider->id() < b.collider->id();
    return a.fraction < b.fraction;
  });
  hits.erase(std::unique(hits.begin(), hits.end(),
                         [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.collider == b.collider; }),
             hits.end());
  for (RaycastHit2D& h : hits) {
    h.distance = h.fraction * length;
    h.body = h.collider->attachedBody();
  }
  std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.collider->id() < b.collider->id();
  });
}

std::vector<b2Fixture*> fixturesIn(b2World& w, const b2AABB& box) {
  AabbCollector cb;
  w.QueryAABB(&cb, box);
  return cb.found;
}

}  // namespace

// The circle's bounding box picks candidates, then each child shape is tested until one touches. A
// negative radius counts as 0.
std::vector<Collider2D*> PhysicsWorld2D::overlapCircleAll(const Vec2& center, float radius, uint32_t mask) {
  syncTransforms();
  std::vector<Collider2D*> out;
  b2CircleShape circle;
  circle.m_radius = std::max(radius, 0.0f);
  b2Transform at(b2(center), b2Rot(0.0f));
  b2AABB box;
  circle.ComputeAABB(&box, at, 0);
  for (b2Fixture* f : fixturesIn(impl_->world, box)) {
    Collider2D* c = detail2d::World2D::colliderOf(f);
    if (!impl_->passes(c, mask)) continue;
    for (int i = 0; i < f->GetShape()->GetChildCount(); ++i)
      if (b2TestOverlap(&circle, 0, f->GetShape(), i, at, f->GetBody()->GetTransform())) {
        out.push_back(c);
        break;
      }
  }
  // Several fixtures of one collider add it several times; sorting by id puts the copies side by
  // side for unique.
  std::sort(out.begin(), out.end(), [](Collider2D* a, Collider2D* b) { return a->id() < b->id(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<Collider2D*> PhysicsWorld2D::overlapPointAll(const Vec2& p, uint32_t mask) {
  syncTransforms();
  std::vector<Collider2D*> out;
  b2AABB box;
  // The point is widened by 1e-4 each way to give the query an area; TestPoint then decides on the
  // exact point.
  box.lowerBound = b2(p) - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = b2(p) + b2Vec2(1e-4f, 1e-4f);
  for (b2Fixture* f : fixturesIn(impl_->world, box)) {
    Collider2D* c = detail2d::World2D::colliderOf(f);
    if (impl_->passes(c, mask) && f->TestPoint(b2(p))) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](Collider2D* a, Collider2D* b) { return a->id() < b->id(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (impl_->sortingOrder) {
    // Topmost first; equal orders keep the creation order.
    std::stable_sort(out.begin(), out.end(),
                     [&](Collider2D* a, Collider2D* b) { return impl_->sortingOrder(*a) > impl_->sortingOrder(*b); });
  }
  return out;
}

// Joins colliders that contain the origin with the crossings of Box2D's ray cast, which ignores
// shapes containing its start. An infinite distance is accepted and cut to 1e6; NaN or negative
// gives an empty result.
std::vector<RaycastHit2D> PhysicsWorld2D::raycastAll(const Vec2& origin, const Vec2& direction, float distance,
                                                     uint32_t mask) {
  std::vector<RaycastHit2D> out;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || std::isnan(distance) || distance < 0.0f) return out;
  Vec2 dir = normalizeSafe(direction);
  // Colliders containing the origin: fraction 0, point at the origin.
  for (Collider2D* c : overlapPointAll(origin, mask)) {
    RaycastHit2D h;
    h.collider = c;
    h.point = origin;
    h.normal = -dir;
    out.push_back(h);
  }
  // finish is skipped here because it would replace the sorting order with id order, so body is
  // filled by hand.
  if (distance == 0.0f || dir == Vec2(0.0f)) {
    for (RaycastHit2D& h : out) h.body = h.collider->attachedBody();
    return out;  // a point query, in sorting order
  }
  float length = std::min(distance, 1e6f);
  RayCollector cb;
  // Transforms are already current, since overlapPointAll synced them.
  impl_->world.RayCast(&cb, b2(origin), b2(origin + dir * length));
  for (RaycastHit2D& h : cb.hits)
    if (impl_->passes(h.collider, mask)) out.push_back(h);
  finish(out, length);
  return out;
}

// The front is the nearest hit, or the topmost collider for a zero-length ray. hit may be null and
// stays untouched on a miss.
bool PhysicsWorld2D::raycast(const Vec2& origin, const Vec2& direction, RaycastHit2D* hit, float distance,
                             uint32_t mask) {
  auto all = raycastAll(origin, direction, distance, mask);
  if (all.empty()) return false;
  if (hit) *hit = all.front();
  return true;
}

bool PhysicsWorld2D::boxCast(const Vec2& origin, const Vec2& size, float angle, const Vec2& direction,
                             RaycastHit2D* hit, float distance, uint32_t mask) {
  syncTransforms();
  Vec2 dir = normalizeSafe(direction);
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || std::isnan(distance) || distance < 0.0f) return false;
  float length = dir == Vec2(0.0f) ? 0.0f : std::min(distance, 1e6f);
  b2PolygonShape box;
  // SetAsBox takes half extents; the minimum of 1e-3 keeps a zero size from giving a degenerate
  // polygon.
  box.SetAsBox(std::max(std::fabs(size.x) * 0.5f, 1e-3f), std::max(std::fabs(size.y) * 0.5f, 1e-3f));
  b2Transform start(b2(origin), b2Rot(angle * 3.14159265358979323846f / 180.0f));
  b2Vec2 travel = b2(dir * length);
  b2AABB a, b;
  box.ComputeAABB(&a, start, 0);
  b2Transform end(start.p + travel, start.q);
  box.ComputeAABB(&b, end, 0);
  // The box moves straight without turning, so the union of its start and end bounds covers the
  // whole path.
  a.Combine(b);
  std::vector<RaycastHit2D> hits;
  for (b2Fixture* f : fixturesIn(impl_->world, a)) {
    Collider2D* c = detail2d::World2D::colliderOf(f);
    if (!impl_->passes(c, mask)) continue;
    const b2Transform& xf = f->GetBody()->GetTransform();
    for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
      RaycastHit2D h;
      h.collider = c;
      // Overlap is settled first because b2ShapeCast reports an initial overlap as no hit.
      if (f->TestPoint(b2(origin)) || b2TestOverlap(&box, 0, f->GetShape(), i, start, xf)) {
        h.point = origin;  // already overlapping at the start
        h.normal = -dir;
        h.fraction = 0.0f;
        hits.push_back(h);
        continue;
      }
      if (length <= 0.0f) continue;
      // The fixture stays still and the box moves by travel, so lambda is the fraction of travel
      // covered.
      b2ShapeCastInput in;
      in.proxyA.Set(f->GetShape(), i);
      in.proxyB.Set(&box, 0);
      in.transformA = xf;
      in.transformB = start;
      in.translationB = travel;
      b2ShapeCastOutput outc;
      if (b2ShapeCast(&outc, &in) && outc.lambda <= 1.0f) {
        h.point = vec(outc.point);
        h.normal = vec(outc.normal);
        h.fraction = outc.lambda;
        hits.push_back(h);
      }
    }
  }
  finish(hits, length);
  if (hits.empty()) return false;
  if (hit) *hit = hits.front();
  return true;
}

}  // namespace engine
