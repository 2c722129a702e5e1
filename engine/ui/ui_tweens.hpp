#pragma once
// Tweens of widget values: anchored position, size, colour and alpha, over the widget's
// scene's tweens. Each starts on real time (UI moves while the game is paused), linear,
// from the value at its start, with the widget as target and owner: destroying the widget
// stops it without touching the widget, and killTweens(widget) kills it. The handle takes
// the usual settings (.clock, .ease, .delay, .loops, .onComplete).
//
//   killTweens(rt);
//   tweenAnchoredY(rt, 850.0f, 0.3f).onComplete([] { ... });
//
// For a widget's local scale use scene.tweens().scale(...) / scaleAxis(...) with
// .clock(TweenClock::Real).
#include "engine/core/geometry.hpp"
#include "engine/core/math.hpp"
#include "engine/core/tween.hpp"

namespace engine {

class Component;
class RectTransform;
class UiImage;
class UiText;
class CanvasGroup;

TweenHandle tweenAnchoredX(RectTransform& rt, float to, float duration);
TweenHandle tweenAnchoredY(RectTransform& rt, float to, float duration);
TweenHandle tweenAnchoredPos(RectTransform& rt, const Vec2& to, float duration);
TweenHandle tweenSizeDelta(RectTransform& rt, const Vec2& to, float duration);
TweenHandle tweenColor(UiImage& img, const Color& to, float duration);
TweenHandle tweenColor(UiText& txt, const Color& to, float duration);
TweenHandle tweenAlpha(UiImage& img, float to, float duration);
TweenHandle tweenAlpha(UiText& txt, float to, float duration);
TweenHandle tweenAlpha(CanvasGroup& group, float to, float duration);

// Kills every tween whose target or owner is this widget. A RectTransform stands for its
// object's Transform too, so a rect's kill also ends the tweens of its object (scale,
// move, rotate).
void killTweens(const Component& widget);

}  // namespace engine
