/*
 * Scrolls a content rect inside a viewport, with dragging, wheel steps and a glide after release.
 * Measurements are taken in viewport units through bounds(), and movement goes through
 * moveContentBy(), which shifts the content's anchored position. BeginDrag stores the starting
 * points, Drag places the content from them and gathers velocity_, and after EndDrag tick() spends
 * that velocity. Drags, wheel steps and ticks finish with clampContent(), which pulls the content
 * back within its limits.
 */
#include <cmath>

#include "engine/core/scene.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/ui_cast.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

namespace {
LayoutGroup* contentLayout(const GameObject& o) {
  for (size_t i = 0; i < o.componentCount(); ++i) {
    Component* c = o.component(i);
    if (c->destroyed()) continue;
    if (auto* g = ui_detail::cachedCast<LayoutGroup>(c)) return g;
  }
  return nullptr;
}
}  // namespace

void ScrollView::reflect(Reflector<ScrollView>& r) {
  r.field("content", &ScrollView::content_)
      .field("viewport", &ScrollView::viewport_)
      .field("horizontal", &ScrollView::horizontal)
      .field("vertical", &ScrollView::vertical)
      .field("inertia", &ScrollView::inertia)
      .field("decelerationRate", &ScrollView::decelerationRate)
      .field("scrollSensitivity", &ScrollView::scrollSensitivity)
      .field("fitContentToLayout", &ScrollView::fitContentToLayout);
}

// Without a viewport of its own the view scrolls inside the rect of the object it sits on.
RectTransform* ScrollView::viewport() const {
  if (RectTransform* v = viewport_.get()) return v;
  return ui_detail::exactComponent<RectTransform>(gameObject());
}

// Takes the box around the content's four corners, so scale and rotation between the two rects are
// included. On false the outputs may be partly written and must not be used.
bool ScrollView::bounds(RectF& view, RectF& content) const {
  RectTransform* vp = viewport();
  RectTransform* c = content_.get();
  if (!vp || !c) return false;
  view = vp->rect();
  Vec2 lo(1e30f), hi(-1e30f);
  for (const Vec3& p : c->worldCorners()) {
    Vec2 l;
    if (!vp->screenToLocal(Vec2(p), l)) return false;
    lo = glm::min(lo, l);
    hi = glm::max(hi, l);
  }
  content = RectF(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
  return true;
}

// Returns the move that brings the content back, zero when it is in range or the axis does not
// scroll. With a view from -50 to 50 and taller content whose top is at 30, the y offset is 20,
// which closes the gap at the top.
Vec2 ScrollView::clampOffset() const {
  RectF v, c;
  if (!bounds(v, c)) return Vec2(0.0f);
  Vec2 off(0.0f);
  if (horizontal) {
    if (c.width <= v.width) off.x = v.x - c.x;  // smaller content sits at the left
    else if (c.x > v.x) off.x = v.x - c.x;
    else if (c.x + c.width < v.x + v.width) off.x = v.x + v.width - (c.x + c.width);
  }
  if (vertical) {
    float ctop = c.y + c.height, vtop = v.y + v.height;
    if (c.height <= v.height) off.y = vtop - ctop;  // and at the top
    else if (ctop < vtop) off.y = vtop - ctop;
    else if (c.y > v.y) off.y = v.y - c.y;
  }
  return off;
}

void ScrollView::moveContentBy(Vec2 d) {
  RectTransform* c = content_.get();
  RectTransform* vp = viewport();
  if (!c || !vp || (d.x == 0.0f && d.y == 0.0f)) return;
  // Viewport units -> the content's parent units.
  Vec3 world = vp->transform().transformVector(Vec3(d, 0.0f));
  GameObject* parent = c->gameObject().parent();
  Vec3 local = parent ? parent->transform().inverseTransformVector(world) : world;
  // With anchors and pivot unchanged, a shift of the anchored position is the same shift of the
  // local position.
  c->setAnchoredPosition(c->anchoredPosition() + Vec2(local));
}

void ScrollView::clampContent() {
  Vec2 off = clampOffset();
  // An axis that had to be corrected has reached its end, so its glide stops there while the other
  // axis runs on.
  if (off.x != 0.0f) velocity_.x = 0.0f;
  if (off.y != 0.0f) velocity_.y = 0.0f;
  moveContentBy(off);
}

float ScrollView::horizontalNormalizedPosition() const {
  RectF v, c;
  if (!bounds(v, c) || c.width <= v.width) return 0.0f;
  return clamp01((v.x - c.x) / (c.width - v.width));
}

// 1 is the top and 0 the bottom, as y points up; content that fits counts as being at the top.
// With a view 100 high, content 300 high and 50 units hidden below, the result is 50 / 200 = 0.25.
float ScrollView::verticalNormalizedPosition() const {
  RectF v, c;
  if (!bounds(v, c) || c.height <= v.height) return 1.0f;
  return clamp01((v.y - c.y) / (c.height - v.height));
}

void ScrollView::setHorizontalNormalizedPosition(float n) {
  RectF v, c;
  if (!bounds(v, c) || c.width <= v.width) return;
  float x = v.x - clamp01(n) * (c.width - v.width);
  moveContentBy(Vec2(x - c.x, 0.0f));
  velocity_.x = 0.0f;
}

void ScrollView::setVerticalNormalizedPosition(float n) {
  RectF v, c;
  if (!bounds(v, c) || c.height <= v.height) return;
  // The inverse of the getter: for 0.25 and 200 spare units the content's bottom goes 50 below the
  // view's.
  float y = v.y - clamp01(n) * (c.height - v.height);
  moveContentBy(Vec2(0.0f, y - c.y));
  velocity_.y = 0.0f;
}

void ScrollView::tick(float dt) {
  RectTransform* c = content_.get();
  if (!c) return;
  // Sizing comes first, so the glide and the clamp below work with the current extent. Only
  // scrolling axes follow the layout; the other keeps its size.
  if (fitContentToLayout)
    if (auto* g = contentLayout(c->gameObject())) {
      Vec2 want = g->preferredSize(), have = c->size();
      Vec2 size(horizontal ? want.x : have.x, vertical ? want.y : have.y);
      if (size != have) c->setSize(size);
    }
  if (!inertia) velocity_ = Vec2(0.0f);
  if (!dragging_ && dt > 0.0f && (velocity_.x != 0.0f || velocity_.y != 0.0f)) {
    moveContentBy(velocity_ * dt);
    // The rate is the share of speed left after one second, whatever the frame rate: at 0.25, half
    // a second leaves half. Below one unit per second the glide ends.
    velocity_ *= std::pow(decelerationRate, dt);
    if (glm::length(velocity_) < 1.0f) velocity_ = Vec2(0.0f);
  }
  // Runs even without a glide, because the content or the viewport may have changed size since the
  // last tick.
  clampContent();
}

// Presses and clicks are not claimed, so they are left to other handlers.
bool ScrollView::handlesPointer(PointerKind k) const {
  return k == PointerKind::InitDrag || k == PointerKind::BeginDrag || k == PointerKind::Drag ||
         k == PointerKind::EndDrag || k == PointerKind::Scroll;
}

void ScrollView::onPointer(PointerKind k, const PointerEvent& e) {
  RectTransform* vp = viewport();
  RectTransform* c = content_.get();
  if (!vp || !c) return;
  switch (k) {
    case PointerKind::InitDrag:
      stopMovement();
      break;
    case PointerKind::BeginDrag: {
      // From the press, so the content stays under the finger across the threshold.
      Vec2 at, pivot;
      if (!vp->screenToLocal(e.pressPosition, at) || !vp->screenToLocal(Vec2(c->worldPosition()), pivot)) break;
      // Set only once both points are known; if either conversion fails, the Drag events that
      // follow are ignored.
      dragging_ = true;
      velocity_ = Vec2(0.0f);
      dragStartLocal_ = at;
      dragStartContent_ = lastContent_ = pivot;
      break;
    }
    case PointerKind::Drag: {
      if (!dragging_) break;
      Vec2 at, pivot;
      if (!vp->screenToLocal(e.position, at) || !vp->screenToLocal(Vec2(c->worldPosition()), pivot)) break;
      // Measured from the start of the drag, not added up from steps, so movement lost to clamping
      // does not shift the content against the finger later. From content at 10, a finger moved by
      // 30 wants 40 wherever the content is now.
      Vec2 want = dragStartContent_ + (at - dragStartLocal_);
      if (!horizontal) want.x = pivot.x;
      if (!vertical) want.y = pivot.y;
      moveContentBy(want - pivot);
      clampContent();
      Vec2 now;
      if (vp->screenToLocal(Vec2(c->worldPosition()), now)) {
        float dt = scene().time().unscaledDelta();
        // Uses the movement left after clamping, so pushing against an end builds no speed. The
        // blend evens out jerky input: a frame of 0.02 s weighs 0.2, and one of 0.1 s or more
        // replaces the old value.
        if (dt > 0.0f) velocity_ = lerp(velocity_, (now - lastContent_) / dt, clamp01(dt * 10.0f));
        lastContent_ = now;
      }
      break;
    }
    case PointerKind::EndDrag:
      dragging_ = false;
      // A cancelled drag was not released by the user, so it must not start a glide.
      if (!inertia || e.cancelled) velocity_ = Vec2(0.0f);
      break;
    case PointerKind::Scroll: {
      float amount = float(e.scrollNotches) * scrollSensitivity;
      // Wheel up shows what is above (or to the left).
      Vec2 d = vertical ? Vec2(0.0f, -amount) : horizontal ? Vec2(amount, 0.0f) : Vec2(0.0f);
      velocity_ = Vec2(0.0f);
      moveContentBy(d);
      clampContent();
      break;
    }
    default:
      break;
  }
}

}  // namespace engine
