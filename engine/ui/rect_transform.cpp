/*
 * Turns anchors, pivot, anchored position and size delta into the Transform's local position, and
 * converts between local units and screen pixels. Sizes are not stored: size() works them out up
 * the parent chain on each call, while the tree walks carry the parent's size down. A plain move
 * ends in sync(); setters such as setPivot() and setSizeDelta() go through changedShape(), which
 * places the subtree again. A local position that differs from written_ was set from outside and
 * is folded into the anchored position before the next write.
 */
#include "engine/ui/rect_transform.hpp"

#include <cmath>

#include "engine/ui/canvas.hpp"
#include "engine/ui/ui_cast.hpp"

namespace engine {

bool FieldCodec<PlanarPosition>::read(const Json& j, PlanarPosition& out, LoadContext& ctx) {
  if (!j.is_array() || (j.size() != 2 && j.size() != 3)) {
    ctx.fail("expected [x, y] or [x, y, z]");
    return false;
  }
  // Filled aside so that a bad element leaves `out` untouched; with two numbers z stays 0.
  Vec3 v(0.0f);
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) {
      ctx.fail("expected [x, y] or [x, y, z]");
      return false;
    }
    v[static_cast<int>(i)] = j[i].get<float>();
  }
  out.v = v;
  return true;
}

void RectTransform::reflect(Reflector<RectTransform>& r) {
  r.field("anchorMin", &RectTransform::anchorMin_)
      .field("anchorMax", &RectTransform::anchorMax_)
      .field("pivot", &RectTransform::pivot_)
      .field("anchoredPosition", &RectTransform::anchoredPos_)
      .field("sizeDelta", &RectTransform::sizeDelta_);
}

// Carries over the record that reflect() does not list. Without it the copy would count as never
// synced, and its first sync would overwrite a move made directly on its Transform.
void RectTransform::copyFrom(const Component& source) {
  auto& s = static_cast<const RectTransform&>(source);
  hasWritten_ = s.hasWritten_;
  written_ = s.written_;
}

// ---- setters ----

void RectTransform::setAnchorMin(Vec2 v) {
  anchorMin_ = v;
  changedShape();
}
void RectTransform::setAnchorMax(Vec2 v) {
  anchorMax_ = v;
  changedShape();
}
void RectTransform::setAnchors(Vec2 min, Vec2 max) {
  anchorMin_ = min;
  anchorMax_ = max;
  changedShape();
}
void RectTransform::setPivot(Vec2 v) {
  pivot_ = v;
  changedShape();
}
void RectTransform::setAnchoredPosition(Vec2 v) {
  // Adopting first also brings written_ up to date. Otherwise sync() would take the earlier
  // outside move for a new one and replace the value set here.
  adoptOutsideWrite();
  anchoredPos_.v.x = v.x;
  anchoredPos_.v.y = v.y;
  sync();
}
void RectTransform::setAnchoredPosition3D(Vec3 v) {
  adoptOutsideWrite();
  anchoredPos_.v = v;
  sync();
}
void RectTransform::setSizeDelta(Vec2 v) {
  sizeDelta_ = v;
  changedShape();
}
void RectTransform::setOffsetMin(Vec2 v) {
  adoptOutsideWrite();
  // Read before the size delta changes, since offsetMax() depends on it. With pivot 0.5, position
  // 0 and delta 100 the offsets are -50 and 50; setting the minimum to -30 gives delta 80 and
  // position 10, so the maximum is still 50.
  Vec2 max = offsetMax();
  sizeDelta_ = max - v;
  Vec2 ap = v + sizeDelta_ * pivot_;
  anchoredPos_.v.x = ap.x;
  anchoredPos_.v.y = ap.y;
  changedShape();
}
void RectTransform::setOffsetMax(Vec2 v) {
  adoptOutsideWrite();
  Vec2 min = offsetMin();
  sizeDelta_ = v - min;
  Vec2 ap = min + sizeDelta_ * pivot_;
  anchoredPos_.v.x = ap.x;
  anchoredPos_.v.y = ap.y;
  changedShape();
}
void RectTransform::setAnchoredPositionKeep(float x, float y, float z) {
  // The components kept by NaN must be the ones an outside move left behind, so that move is
  // adopted before they are read.
  adoptOutsideWrite();
  if (!std::isnan(x)) anchoredPos_.v.x = x;
  if (!std::isnan(y)) anchoredPos_.v.y = y;
  if (!std::isnan(z)) anchoredPos_.v.z = z;
  sync();
}
void RectTransform::setSizeDeltaKeep(float x, float y) {
  if (!std::isnan(x)) sizeDelta_.x = x;
  if (!std::isnan(y)) sizeDelta_.y = y;
  changedShape();
}
void RectTransform::stretchToParent() {
  adoptOutsideWrite();
  anchorMin_ = Vec2(0.0f);
  anchorMax_ = Vec2(1.0f);
  sizeDelta_ = Vec2(0.0f);
  // Only x and y are reset; the depth in z is kept.
  anchoredPos_.v.x = 0.0f;
  anchoredPos_.v.y = 0.0f;
  changedShape();
}
void RectTransform::setSize(Vec2 size) {
  // Takes off what the anchor box already supplies. Anchors 0 to 1 in a parent 800 wide need a
  // delta of -200 for a width of 600.
  sizeDelta_ = size - (anchorMax_ - anchorMin_) * parentSize();
  changedShape();
}
void RectTransform::setWidth(float w) { setSize(Vec2(w, size().y)); }
void RectTransform::setHeight(float h) { setSize(Vec2(size().x, h)); }

// ---- geometry ----

RectTransform* RectTransform::parentRect() const {
  GameObject* p = gameObject().parent();
  return p ? ui_detail::exactComponent<RectTransform>(*p) : nullptr;
}

// Zero makes the anchor share vanish, so a canvas root or a rect without a parent rect is exactly
// its size delta.
Vec2 RectTransform::parentSize() const {
  if (drivenByCanvas_) return Vec2(0.0f);
  RectTransform* p = parentRect();
  return p ? p->size() : Vec2(0.0f);
}

Vec2 RectTransform::size() const { return (anchorMax_ - anchorMin_) * parentSize() + sizeDelta_; }

RectF RectTransform::rect() const {
  Vec2 s = size();
  return RectF(-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y);
}

Vec3 RectTransform::computeLocalPosition(const RectTransform* p, Vec2 ps) const {
  if (!p || drivenByCanvas_) return anchoredPos_.v;
  // The pivot-weighted anchor point, measured from the parent's pivot. In a parent 800 wide with
  // pivot 0.5, anchors at 1 give (1 - 0.5) * 800 = 400, and an anchored x of -20 puts the local x
  // at 380.
  Vec2 ref = (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_ - p->pivot_) * ps;
  return Vec3(ref.x + anchoredPos_.v.x, ref.y + anchoredPos_.v.y, anchoredPos_.v.z);
}

Vec3 RectTransform::computeLocalPosition() const {
  RectTransform* p = drivenByCanvas_ ? nullptr : parentRect();
  return computeLocalPosition(p, p ? p->size() : Vec2(0.0f));
}

void RectTransform::adoptOutsideWrite(const RectTransform* parent, Vec2 parentSize) {
  // Before the first sync there is nothing to compare with, so the anchored position wins over
  // whatever the Transform holds.
  if (drivenByCanvas_ || !hasWritten_) return;
  Vec3 now = transform().localPosition();
  if (now == written_) return;
  // Taken against the current parent, so a re-parent that kept the world pose is right too.
  Vec3 anchorRef = computeLocalPosition(parent, parentSize) - anchoredPos_.v;
  // If the anchor point is at 400 and the Transform was moved from 380 to 350, the anchored x
  // becomes -50, and computing the position again gives 350.
  anchoredPos_.v = now - anchorRef;
  written_ = now;
}

void RectTransform::adoptOutsideWrite() {
  if (drivenByCanvas_ || !hasWritten_ || transform().localPosition() == written_) return;
  RectTransform* p = parentRect();
  adoptOutsideWrite(p, p ? p->size() : Vec2(0.0f));
}

// Adoption must come before the computation, or an outside move would be overwritten by the old
// layout. The Transform is written only when the value differs.
void RectTransform::syncWith(const RectTransform* parent, Vec2 parentSize) {
  if (drivenByCanvas_) return;
  adoptOutsideWrite(parent, parentSize);
  Vec3 p = computeLocalPosition(parent, parentSize);
  hasWritten_ = true;
  written_ = p;
  if (transform().localPosition() != p) transform().setLocalPosition(p);
}

void RectTransform::sync() {
  if (drivenByCanvas_) return;
  RectTransform* p = parentRect();
  syncWith(p, p ? p->size() : Vec2(0.0f));
}

void RectTransform::syncTreeWith(const RectTransform* parent, Vec2 parentSize) {
  syncWith(parent, parentSize);
  // Same result as size(), but from the size handed down, so a deep tree does not climb to its
  // root again at each element.
  Vec2 own = (anchorMax_ - anchorMin_) * (drivenByCanvas_ || !parent ? Vec2(0.0f) : parentSize) + sizeDelta_;
  GameObject& o = gameObject();
  // Inactive children wait: each element syncs its subtree when it is enabled again.
  for (size_t i = 0; i < o.childCount(); ++i) {
    GameObject* c = o.child(i);
    if (c->destroyed() || !c->activeInHierarchy()) continue;
    // A child without a RectTransform ends the walk on its branch.
    if (auto* r = ui_detail::exactComponent<RectTransform>(*c)) r->syncTreeWith(this, own);
  }
}

void RectTransform::syncTree() {
  RectTransform* p = drivenByCanvas_ ? nullptr : parentRect();
  syncTreeWith(p, p ? p->size() : Vec2(0.0f));
}

// For a canvas-driven rect both steps leave its own position alone, yet syncTree() still goes on
// to the children, which depend on its size.
void RectTransform::changedShape() {
  adoptOutsideWrite();
  syncTree();
}

// Catches up on the changes that syncTreeWith() passed over while this element was inactive.
void RectTransform::onEnable() { syncTree(); }

// With both anchors equal, size() is the size delta, here `size`. Nothing is written to the
// Transform, and later syncs skip this rect's own position.
void RectTransform::setRootRect(Vec2 size) {
  drivenByCanvas_ = true;
  anchorMin_ = anchorMax_ = pivot_ = Vec2(0.5f);
  anchoredPos_.v = Vec3(0.0f);
  sizeDelta_ = size;
}

Vec3 RectTransform::worldPosition() const { return transform().position(); }

void RectTransform::setWorldPosition(Vec3 screenPixel) {
  adoptOutsideWrite();
  GameObject* parent = gameObject().parent();
  Vec3 local = parent ? parent->transform().inverseTransformPoint(screenPixel) : screenPixel;
  // What the anchors alone contribute. Taking it from the wanted local position leaves the
  // anchored position that makes sync() land on that pixel.
  Vec3 base = computeLocalPosition() - anchoredPos_.v;
  anchoredPos_.v = local - base;
  sync();
}

std::array<Vec3, 4> RectTransform::worldCorners() const {
  RectF r = rect();
  const Mat4& m = transform().localToWorld();
  auto at = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0.0f, 1.0f)); };
  return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

RectF RectTransform::screenRect() const {
  auto c = worldCorners();
  // Starts from a real corner and grows over all four, so a rotated or mirrored rect still gets a
  // non-negative width and height.
  Vec2 lo(c[0]), hi(c[0]);
  for (auto& p : c) {
    lo = glm::min(lo, Vec2(p));
    hi = glm::max(hi, Vec2(p));
  }
  return RectF(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

bool RectTransform::screenToLocal(Vec2 screen, Vec2& local) const {
  // Solve origin + u * X + v * Y = screen in the screen plane, ignoring depth.
  const Mat4& m = transform().localToWorld();
  Vec2 x(m[0]), y(m[1]), o(m[3]);
  // Cramer's rule on the two axis columns. With scale 2 and origin (100, 50), the pixel (120, 60)
  // gives d = (20, 10), det = 4 and local (10, 5). A determinant near zero means the axes have
  // collapsed, and `local` is then left unset.
  float det = x.x * y.y - y.x * x.y;
  if (std::fabs(det) < 1e-12f) return false;
  Vec2 d = screen - o;
  local = Vec2((d.x * y.y - y.x * d.y) / det, (x.x * d.y - d.x * x.y) / det);
  return true;
}

bool RectTransform::containsScreenPoint(Vec2 screen) const {
  Vec2 l;
  if (!screenToLocal(screen, l)) return false;
  RectF r = rect();
  // Edges count as inside, so two rects that touch both contain a point on their shared edge.
  return l.x >= r.x && l.y >= r.y && l.x <= r.x + r.width && l.y <= r.y + r.height;
}

// Starts from the nearest Canvas and goes on to its root, so elements under a nested canvas report
// the outermost one.
Canvas* RectTransform::canvas() const {
  Canvas* c = gameObject().getComponentInParent<Canvas>();
  return c ? c->rootCanvas() : nullptr;
}

float RectTransform::scaleFactor() const {
  Canvas* c = canvas();
  return c ? c->scaleFactor() : 1.0f;
}

}  // namespace engine
