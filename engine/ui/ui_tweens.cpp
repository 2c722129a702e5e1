/*
 * Starts tweens that carry one value of a UI widget from what it is when the tween begins to a
 * given end. The public tween functions differ in the getter and setter that reach widgetTween,
 * which registers a custom tween with the widget's scene. It records the widget's address as
 * target and owner, and killTweens passes that same address to end the tween early.
 */
#include "engine/ui/ui_tweens.hpp"

#include <limits>
#include <memory>

#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

namespace {

// Fills the axis that a one-axis tween does not drive, such as y in tweenAnchoredX. NaN is unequal
// even to itself, so no real coordinate can be mistaken for it and an == test would not find it.
constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();

// A value of widget `w` read at the tween's start and driven to `end`. The getter and
// setter receive the widget only while it lives.
template <class W, class T, class Get, class Set>
TweenHandle widgetTween(W& w, const T& end, float duration, Get get, Set set) {
  Ref<W> ref(&w);
  // Both lambdas share this one object, so the second reads the start value that the first wrote.
  // A plain T captured by value would give each its own copy.
  auto from = std::make_shared<T>();
  return w.scene()
      .tweens()
      .custom(
          duration,
          [ref, from, get] {
            if (W* p = ref.get()) *from = get(*p);
          },
          [ref, from, set, end](float k, int cycle) {
            // cycle is added to k, so a later cycle carries on past the end instead of going back:
            // from 10 to 30 at k 0.5 sets 20 in cycle 0 and 40 in cycle 1.
            if (W* p = ref.get()) set(*p, *from + (end - *from) * (k + static_cast<float>(cycle)));
          })
      .target(&w)
      .owner(&w)
      .clock(TweenClock::Real);
}

TweenHandle graphicColor(Graphic& g, const Color& to, float duration) {
  return widgetTween(
      g, to, duration, [](Graphic& x) { return x.color(); }, [](Graphic& x, const Color& c) { x.setColor(c); });
}

TweenHandle graphicAlpha(Graphic& g, float to, float duration) {
  return widgetTween(
      g, to, duration, [](Graphic& x) { return x.alpha(); }, [](Graphic& x, float a) { x.setAlpha(a); });
}

}  // namespace

TweenHandle tweenAnchoredX(RectTransform& rt, float to, float duration) {
  return widgetTween(
      rt, to, duration, [](RectTransform& r) { return r.anchoredPosition().x; },
      [](RectTransform& r, float v) { r.setAnchoredPositionKeep(v, kKeep); });
}

TweenHandle tweenAnchoredY(RectTransform& rt, float to, float duration) {
  return widgetTween(
      rt, to, duration, [](RectTransform& r) { return r.anchoredPosition().y; },
      [](RectTransform& r, float v) { r.setAnchoredPositionKeep(kKeep, v); });
}

TweenHandle tweenAnchoredPos(RectTransform& rt, const Vec2& to, float duration) {
  return widgetTween(
      rt, to, duration, [](RectTransform& r) { return r.anchoredPosition(); },
      [](RectTransform& r, const Vec2& v) { r.setAnchoredPositionKeep(v.x, v.y); });
}

TweenHandle tweenSizeDelta(RectTransform& rt, const Vec2& to, float duration) {
  return widgetTween(
      rt, to, duration, [](RectTransform& r) { return r.sizeDelta(); },
      [](RectTransform& r, const Vec2& v) { r.setSizeDelta(v); });
}

TweenHandle tweenColor(UiImage& img, const Color& to, float duration) { return graphicColor(img, to, duration); }
TweenHandle tweenColor(UiText& txt, const Color& to, float duration) { return graphicColor(txt, to, duration); }
TweenHandle tweenAlpha(UiImage& img, float to, float duration) { return graphicAlpha(img, to, duration); }
TweenHandle tweenAlpha(UiText& txt, float to, float duration) { return graphicAlpha(txt, to, duration); }

TweenHandle tweenAlpha(CanvasGroup& group, float to, float duration) {
  return widgetTween(
      group, to, duration, [](CanvasGroup& g) { return g.alpha; }, [](CanvasGroup& g, float a) { g.alpha = a; });
}

void killTweens(const Component& widget) {
  Tweens& tweens = widget.scene().tweens();
  tweens.kill(&widget);
  // The cast tests the dynamic type, so a RectTransform passed as a plain Component still gets the
  // second kill, while an image gets just the first.
  if (dynamic_cast<const RectTransform*>(&widget)) tweens.kill(widget.transform());
}

}  // namespace engine
