/*
 * Turns lines, trails and splines into camera-facing strips. In collect() a renderer skips itself
 * when it has too few points or its padded bounds are out of view, and otherwise queues one
 * batched item. emit() then builds a width and a colour per point and hands them to writePolyline,
 * which does the geometry for the three kinds. Lines and splines keep data between the two steps
 * (world_, samples_), so collect() has to run before emit(). Trails also need advance() to move
 * their clock and record points.
 */
#include "engine/render/line_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.hpp"
#include "engine/render/registry.hpp"
#include "engine/render/sorting.hpp"

namespace engine {

namespace {
// One instance, made on first use and returned by the three defaultMaterial() methods, so an edit
// to it reaches each renderer that draws with it.
MaterialPtr lineMaterial() {
  static MaterialPtr m = Material::create("Line");
  return m;
}

// Box around the points, grown by pad so the strip's width counts in culling. The box is seeded
// from the first point, not from zero, so the origin is not pulled in.
Bounds boundsOf(const std::vector<Vec3>& pts, float pad) {
  if (pts.empty()) return Bounds();
  Vec3 lo = pts[0], hi = pts[0];
  for (auto& p : pts) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  Bounds b = Bounds::fromMinMax(lo, hi);
  b.expand(pad);
  return b;
}

// Only Additive is passed through; a material with an opaque shader is queued as Alpha as well.
BlendMode blendOf(const Material& m) {
  return m.shader().blend == BlendMode::Additive ? BlendMode::Additive : BlendMode::Alpha;
}
}  // namespace

// Places a left and a right vertex at each kept point, offset along the miter: the averaged
// sideways normal of the two segments that meet there. Fewer than two distinct points write
// nothing. Widths and colours are looked up by the index in the input, so dropping repeated points
// does not shift them.
void writePolyline(GeometryWriter& w, const std::vector<Vec3>& in, const std::vector<float>& widths,
                   const std::vector<Color>& colors, bool loop) {
  // Drop repeated points; they have no direction.
  thread_local std::vector<size_t> idx;
  // The buffers are thread_local to reuse their memory between calls, so idx still holds the last
  // call's indices until cleared.
  idx.clear();
  for (size_t i = 0; i < in.size(); ++i)
    if (idx.empty() || distance(in[i], in[idx.back()]) > 1e-6f) idx.push_back(i);
  // A loop whose last point repeats the first would get a closing segment of no length. Four
  // points with the last equal to the first leave n = 3.
  if (loop && idx.size() > 2 && distance(in[idx.front()], in[idx.back()]) <= 1e-6f) idx.pop_back();
  size_t n = idx.size();
  if (n < 2) return;
  // A loop emits its first point again at the end to close the strip; at() wraps k = n back to
  // point 0.
  size_t count = loop ? n + 1 : n;
  thread_local std::vector<Vec3> left, right;
  thread_local std::vector<Vec2> uvl, uvr;
  thread_local std::vector<std::uint32_t> cols;
  left.resize(count);
  right.resize(count);
  uvl.resize(count);
  uvr.resize(count);
  cols.resize(count);
  const CameraView& view = w.view();
  auto at = [&](size_t k) -> const Vec3& { return in[idx[k % n]]; };
  float total = 0.0f;
  std::vector<float> along(count, 0.0f);
  for (size_t k = 1; k < count; ++k) {
    total += distance(at(k), at(k - 1));
    along[k] = total;
  }
  for (size_t k = 0; k < count; ++k) {
    const Vec3& p = at(k);
    Vec3 eye = view.toEye(p);
    bool hasPrev = loop || k > 0;
    bool hasNext = loop || k + 1 < count;
    // k + n - 1 is the previous index modulo n, written so the unsigned value never drops below
    // zero: with n = 4 and k = 0 it gives 3.
    Vec3 dPrev = hasPrev ? normalizeSafe(p - at(k + n - 1)) : Vec3(0.0f);
    Vec3 dNext = hasNext ? normalizeSafe(at(k + 1) - p) : Vec3(0.0f);
    // An open end has one segment only, so it borrows that direction and the strip ends square.
    if (!hasPrev) dPrev = dNext;
    if (!hasNext) dNext = dPrev;
    Vec3 nPrev = normalizeSafe(glm::cross(dPrev, eye));
    Vec3 nNext = normalizeSafe(glm::cross(dNext, eye));
    Vec3 miter = normalizeSafe(nPrev + nNext);
    // When the line doubles back on itself the two normals cancel and leave no miter, so the next
    // segment's normal is used.
    if (glm::dot(miter, miter) < 0.5f) miter = nNext;
    // Dividing by cosHalf keeps the strip's width constant through a bend: at a right angle it is
    // about 0.707, so the half width grows by 1.41. The floor of 0.35 caps that growth at about
    // 2.86 times, which stops sharp corners from shooting out in spikes.
    float cosHalf = std::max(glm::dot(miter, nNext), 0.35f);
    size_t src = idx[k % n];
    // Points beyond the end of widths take its last entry, or 0.1 if the list is empty. Missing
    // colours become white.
    float hw = 0.5f * (src < widths.size() ? widths[src] : (widths.empty() ? 0.1f : widths.back())) / cosHalf;
    left[k] = p - miter * hw;
    right[k] = p + miter * hw;
    // u runs by distance, not by index: points at 0, 1 and 4 units along get 0, 0.25 and 1.
    float u = total > 0.0f ? along[k] / total : 0.0f;
    uvl[k] = Vec2(u, 0.0f);
    uvr[k] = Vec2(u, 1.0f);
    cols[k] = packColor(src < colors.size() ? colors[src] : Color::white());
  }
  w.strip(left.data(), right.data(), uvl.data(), uvr.data(), cols.data(), count);
}

// ---- line ----

void LineRenderer::reflect(Reflector<LineRenderer>& r) {
  r.base<Renderer>()
      .field("useWorldSpace", &LineRenderer::useWorldSpace)
      .field("loop", &LineRenderer::loop)
      .field("startWidth", &LineRenderer::startWidth)
      .field("endWidth", &LineRenderer::endWidth)
      .field("startColor", &LineRenderer::startColor)
      .field("endColor", &LineRenderer::endColor)
      .field("positions", &LineRenderer::positions_);
}

MaterialPtr LineRenderer::defaultMaterial() const { return lineMaterial(); }

// A negative count empties the line. Growing keeps the existing points and puts the new ones at
// the origin.
void LineRenderer::setPositionCount(int n) { positions_.resize(size_t(std::max(n, 0)), Vec3(0.0f)); }

Vec3 LineRenderer::position(int i) const {
  return i >= 0 && size_t(i) < positions_.size() ? positions_[size_t(i)] : Vec3(0.0f);
}

void LineRenderer::setPosition(int i, const Vec3& p) {
  if (i >= 0 && size_t(i) < positions_.size()) positions_[size_t(i)] = p;
}

// With useWorldSpace the stored positions are returned as they are; otherwise w = 1 lets the
// object's translation apply along with rotation and scale.
std::vector<Vec3> LineRenderer::worldPoints() const {
  if (useWorldSpace) return positions_;
  std::vector<Vec3> out;
  out.reserve(positions_.size());
  const Mat4& m = transform().localToWorld();
  for (auto& p : positions_) out.push_back(Vec3(m * Vec4(p, 1.0f)));
  return out;
}

Bounds LineRenderer::bounds() const { return boundsOf(worldPoints(), std::max(startWidth, endWidth)); }

// Stores the world points in world_ for emit(), which does not recompute them. The depth for
// sorting is taken at the centre of the bounds.
void LineRenderer::collect(RenderQueue& q) {
  if (positions_.size() < 2 || !shouldDraw(q.view())) return;
  world_ = worldPoints();
  Bounds b = boundsOf(world_, std::max(startWidth, endWidth));
  if (!q.view().visible(b)) return;
  const Material& m = drawMaterial();
  q.addBatched(*this, 0, m.mainTexture().get(), blendOf(m), q.view().depthOf(b.center), sortingLayerIndex_,
               sortingOrder_);
}

void LineRenderer::emit(GeometryWriter& w, std::uint32_t) {
  size_t n = world_.size();
  std::vector<float> widths(n);
  std::vector<Color> colors(n);
  // Fractions by index, as authored lines expect.
  Color tint = drawMaterial().color();
  // With five points, i = 1 gives t = 0.25 however the points are spaced. Widths 1 to 3 then give
  // 1.5, and a curve value of 0.5 scales that to 0.75. A gradient, unlike the width curve,
  // replaces the start and end colours instead of multiplying them.
  for (size_t i = 0; i < n; ++i) {
    float t = n > 1 ? float(i) / float(n - 1) : 0.0f;
    float k = widthCurve.empty() ? 1.0f : widthCurve.evaluate(t);
    widths[i] = lerpUnclamped(startWidth, endWidth, t) * k;
    colors[i] = (colorGradient.empty() ? lerp(startColor, endColor, t) : colorGradient.evaluate(t)) * tint;
  }
  writePolyline(w, world_, widths, colors, loop);
}

// The curve and the gradient are not listed in reflect(), so they are copied by hand. The source
// must be a LineRenderer, as the cast is unchecked.
void LineRenderer::copyFrom(const Component& source) {
  Renderer::copyFrom(source);
  auto& s = static_cast<const LineRenderer&>(source);
  widthCurve = s.widthCurve;
  colorGradient = s.colorGradient;
}

// ---- trail ----

void TrailRenderer::reflect(Reflector<TrailRenderer>& r) {
  r.base<Renderer>()
      .field("time", &TrailRenderer::time)
      .field("startWidth", &TrailRenderer::startWidth)
      .field("endWidth", &TrailRenderer::endWidth)
      .field("minVertexDistance", &TrailRenderer::minVertexDistance)
      .field("emitting", &TrailRenderer::emitting)
      .field("autodestruct", &TrailRenderer::autodestruct);
}

MaterialPtr TrailRenderer::defaultMaterial() const { return lineMaterial(); }

void TrailRenderer::clear() { points_.clear(); }

// Drops points older than time, then records the current position if the object has moved far
// enough. Expiry comes before the emitting test, so a trail that stopped emitting still shrinks
// away.
void TrailRenderer::advance(double now) {
  now_ = now;
  // Expire from the tail.
  size_t drop = 0;
  while (drop < points_.size() && now - points_[drop].born > time) ++drop;
  // Points are stored oldest first, so the expired ones form a prefix that goes in one erase.
  if (drop) points_.erase(points_.begin(), points_.begin() + std::ptrdiff_t(drop));
  if (!emitting) return;
  Vec3 p = transform().position();
  // The first point is taken at once; later ones need a move of at least minVertexDistance from
  // the last stored point.
  if (points_.empty() || distance(points_.back().position, p) >= minVertexDistance) points_.push_back({p, now});
  if (points_.empty() && autodestruct) scene().destroy(&gameObject());
}

Bounds TrailRenderer::bounds() const {
  std::vector<Vec3> pts;
  for (auto& p : points_) pts.push_back(p.position);
  // The object's own position is included because emit() may draw the head there, ahead of the
  // last stored point.
  pts.push_back(transform().position());
  return boundsOf(pts, std::max(startWidth, endWidth));
}

void TrailRenderer::collect(RenderQueue& q) {
  if (points_.empty() || !shouldDraw(q.view())) return;
  Bounds b = bounds();
  if (!q.view().visible(b)) return;
  const Material& m = drawMaterial();
  q.addBatched(*this, 0, m.mainTexture().get(), blendOf(m), q.view().depthOf(b.center), sortingLayerIndex_,
               sortingOrder_);
}

void TrailRenderer::emit(GeometryWriter& w, std::uint32_t) {
  // Tail first, then the head at the object itself while emitting.
  std::vector<Vec3> pts;
  std::vector<float> ages;
  for (auto& p : points_) {
    pts.push_back(p.position);
    // The subtraction is done in double and only the small difference becomes a float, which keeps
    // ages exact late in a long session. With time = 2, a point 0.5 s old has age 0.25. A time of
    // zero or less gives age 0.
    ages.push_back(time > 0.0f ? clamp01(float(now_ - p.born) / time) : 0.0f);
  }
  if (emitting) {
    Vec3 head = transform().position();
    // Joins the strip to the object between recorded points, unless the last one already lies
    // there.
    if (pts.empty() || distance(pts.back(), head) > 1e-5f) {
      pts.push_back(head);
      ages.push_back(0.0f);
    }
  }
  std::vector<float> widths(pts.size());
  std::vector<Color> colors(pts.size());
  Color tint = drawMaterial().color();
  for (size_t i = 0; i < pts.size(); ++i) {
    float a = ages[i];
    widths[i] = widthCurve.empty() ? lerpUnclamped(startWidth, endWidth, a) : widthCurve.evaluate(a);
    colors[i] = colorGradient.evaluate(a) * tint;
  }
  writePolyline(w, pts, widths, colors, false);
}

void TrailRenderer::onEnable() {
  Renderer::onEnable();
  // The scene is remembered so that onDisable() and the destructor remove the trail from the same
  // registry it was added to.
  trailScene_ = &scene();
  RenderRegistry::of(*trailScene_).trails.add(this, trailSlot_);
}

void TrailRenderer::onDisable() {
  Renderer::onDisable();
  if (trailScene_) RenderRegistry::of(*trailScene_).trails.remove(trailSlot_);
}

TrailRenderer::~TrailRenderer() {
  // A slot of -1 means the trail was never registered, so there is nothing to remove.
  if (trailScene_ && trailSlot_ >= 0) RenderRegistry::of(*trailScene_).trails.remove(trailSlot_);
}

// Copies the settings but not points_, so the source's recorded path does not carry over.
void TrailRenderer::copyFrom(const Component& source) {
  Renderer::copyFrom(source);
  auto& s = static_cast<const TrailRenderer&>(source);
  widthCurve = s.widthCurve;
  colorGradient = s.colorGradient;
}

// ---- spline ----

void SplineRenderer::reflect(Reflector<SplineRenderer>& r) {
  r.base<Renderer>()
      .field("color", &SplineRenderer::color)
      .field("segmentsPerCurve", &SplineRenderer::segmentsPerCurve)
      .field("closed", &SplineRenderer::closed);
}

SplineRenderer::SplineRenderer() { sortingOrder_ = 30; }

MaterialPtr SplineRenderer::defaultMaterial() const { return lineMaterial(); }

void SplineRenderer::copyFrom(const Component& source) {
  Renderer::copyFrom(source);
  // Going through setPoints marks the samples dirty, so the copy builds its own.
  setPoints(static_cast<const SplineRenderer&>(source).points_);
}

void SplineRenderer::setPoint(int i, const SplinePoint& p) {
  // Writing an equal point returns early and so costs no rebuild.
  if (i < 0 || size_t(i) >= points_.size() || points_[size_t(i)] == p) return;
  points_[size_t(i)] = p;
  dirty_ = true;
}

void SplineRenderer::addPoint(const SplinePoint& p) {
  points_.push_back(p);
  dirty_ = true;
}

void SplineRenderer::removePoint(int i) {
  if (i < 0 || size_t(i) >= points_.size()) return;
  points_.erase(points_.begin() + i);
  dirty_ = true;
}

void SplineRenderer::setPoints(std::vector<SplinePoint> p) {
  points_ = std::move(p);
  dirty_ = true;
}

// Samples the curves into samples_ and sampleWidths_, which stay the same length. It is const
// because it only refreshes mutable caches, and it does nothing until an edit sets dirty_.
void SplineRenderer::rebuild() const {
  if (!dirty_) return;
  dirty_ = false;
  ++rebuilds_;
  samples_.clear();
  sampleWidths_.clear();
  size_t n = points_.size();
  if (n == 0) return;
  if (n == 1) {
    samples_.push_back(points_[0].position);
    sampleWidths_.push_back(points_[0].width);
    return;
  }
  int seg = std::max(segmentsPerCurve, 1);
  // A closed spline has one more curve, from the last point back to the first. With 3 points and
  // 16 segments, open gives 2 curves and 33 samples, closed gives 3 and 49.
  size_t curves = closed ? n : n - 1;
  for (size_t c = 0; c < curves; ++c) {
    const SplinePoint& a = points_[c];
    const SplinePoint& b = points_[(c + 1) % n];
    Vec3 p0 = a.position, p1 = a.position + a.next, p2 = b.position + b.previous, p3 = b.position;
    // Later curves start at s = 1, since their first sample is the end of the curve before.
    for (int s = (c == 0 ? 0 : 1); s <= seg; ++s) {
      float t = float(s) / float(seg);
      float u = 1.0f - t;
      // The cubic Bezier weights sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
      samples_.push_back(u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3);
      sampleWidths_.push_back(lerpUnclamped(a.width, b.width, t));
    }
  }
}

const std::vector<Vec3>& SplineRenderer::samples() const {
  rebuild();
  return samples_;
}

Bounds SplineRenderer::bounds() const {
  rebuild();
  std::vector<Vec3> w;
  const Mat4& m = transform().localToWorld();
  float pad = 0.0f;
  for (size_t i = 0; i < samples_.size(); ++i) {
    w.push_back(Vec3(m * Vec4(samples_[i], 1.0f)));
    pad = std::max(pad, sampleWidths_[i]);
  }
  return boundsOf(w, pad);
}

void SplineRenderer::collect(RenderQueue& q) {
  // Must come before the size test, which would otherwise look at samples from before the last
  // edit.
  rebuild();
  if (samples_.size() < 2 || !shouldDraw(q.view())) return;
  Bounds b = bounds();
  if (!q.view().visible(b)) return;
  const Material& m = drawMaterial();
  q.addBatched(*this, 0, m.mainTexture().get(), blendOf(m), q.view().depthOf(b.center), sortingLayerIndex_,
               sortingOrder_);
}

// Uses the samples that collect() brought up to date and does not rebuild. A closed spline's last
// sample repeats the first, and writePolyline drops it.
void SplineRenderer::emit(GeometryWriter& w, std::uint32_t) {
  const Mat4& m = transform().localToWorld();
  std::vector<Vec3> pts;
  pts.reserve(samples_.size());
  for (auto& s : samples_) pts.push_back(Vec3(m * Vec4(s, 1.0f)));
  std::vector<Color> colors(pts.size(), color * drawMaterial().color());
  writePolyline(w, pts, sampleWidths_, colors, closed);
}

}  // namespace engine
