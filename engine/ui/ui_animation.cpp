/*
 * Gives animation clips named float channels that write to widget components. Each binder is
 * handed a GameObject, looks up its component and returns a setter the animator can call with a
 * value, or an empty setter when the component is absent. All writing goes through small lambdas
 * passed to on().
 */
#include "engine/ui/ui_animation.hpp"

#include <limits>
#include <mutex>
#include <string>

#include "engine/render/animator.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

namespace {

// Fills the axis a channel does not animate. NaN equals no number, not even itself, so it cannot
// be confused with a real coordinate.
constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();

// A binder for component T: the setter holds the component weakly, so a clip outliving
// its widget writes nothing.
template <class T, class F>
FloatBinder on(F write) {
  return [write](GameObject& o) -> FloatSetter {
    T* c = o.getComponent<T>();
    if (!c) return {};
    Ref<T> ref(c);
    return [ref, write](float v) {
      if (T* p = ref.get()) write(*p, v);
    };
  };
}

}  // namespace

void registerUiAnimationBindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* channels[4] = {"r", "g", "b", "a"};
    for (int ch = 0; ch < 4; ++ch) {
      AnimationBindings::addFloat(std::string("color.") + channels[ch], on<Graphic>([ch](Graphic& g, float v) {
                                    // Reads the current color and changes one channel, so separate
                                    // curves for r and a add up instead of overwriting each other.
                                    // The indexing relies on r, g, b and a being consecutive
                                    // floats.
                                    Color c = g.color();
                                    (&c.r)[ch] = v;
                                    g.setColor(c);
                                  }));
    }
    // Later registrations are tried first: the group's alpha wins over a graphic's.
    AnimationBindings::addFloat("alpha", on<Graphic>([](Graphic& g, float v) { g.setAlpha(v); }));
    AnimationBindings::addFloat("alpha", on<CanvasGroup>([](CanvasGroup& g, float v) { g.alpha = v; }));
    AnimationBindings::addFloat("anchoredPosition.x", on<RectTransform>([](RectTransform& r, float v) {
                                  r.setAnchoredPositionKeep(v, kKeep);
                                }));
    AnimationBindings::addFloat("anchoredPosition.y", on<RectTransform>([](RectTransform& r, float v) {
                                  r.setAnchoredPositionKeep(kKeep, v);
                                }));
    AnimationBindings::addFloat("sizeDelta.x",
                                on<RectTransform>([](RectTransform& r, float v) { r.setSizeDeltaKeep(v, kKeep); }));
    AnimationBindings::addFloat("sizeDelta.y",
                                on<RectTransform>([](RectTransform& r, float v) { r.setSizeDeltaKeep(kKeep, v); }));
  });
}

}  // namespace engine
