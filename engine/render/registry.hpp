#pragma once
// Per-scene lists of the enabled, active render-side components. Components join in their
// enable hook and leave in their disable hook, so every list holds exactly the live ones
// (entries of components destroyed this frame are skipped by their destroyed flag).
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

class Scene;
class Renderer;
class Camera;
class Light;
class Animator;
class ParticleSystem;
class TrailRenderer;
class ScreenOverlay;
class ParticleCollisionQuery;

// An ordered list with O(1) removal: removed entries become holes, squeezed out by compact().
template <class T>
class Roster {
 public:
  void add(T* p, int& slot) {
    if (slot >= 0) return;
    slot = int(items_.size());
    items_.push_back({p, &slot});
    ++live_;
  }
  void remove(int& slot) {
    if (slot < 0 || size_t(slot) >= items_.size()) return;
    items_[size_t(slot)] = {nullptr, nullptr};
    slot = -1;
    --live_;
  }
  // Entries may be null; iterate by index, since adding during a walk appends.
  size_t size() const { return items_.size(); }
  T* operator[](size_t i) const { return items_[i].first; }
  size_t live() const { return live_; }
  // Keeps the order; never call while walking the list.
  void compact() {
    if (live_ == items_.size()) return;
    size_t w = 0;
    for (size_t r = 0; r < items_.size(); ++r) {
      if (!items_[r].first) continue;
      items_[w] = items_[r];
      *items_[w].second = int(w);
      ++w;
    }
    items_.resize(w);
  }
  template <class F>
  void forEach(F&& f) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (T* p = items_[i].first) f(*p);
  }

 private:
  std::vector<std::pair<T*, int*>> items_;
  size_t live_ = 0;
};

struct RenderRegistry {
  Roster<Renderer> renderers;
  Roster<Camera> cameras;
  Roster<Light> lights;
  Roster<Animator> animators;
  Roster<ParticleSystem> particles;
  Roster<TrailRenderer> trails;
  Roster<ScreenOverlay> overlays;
  ParticleCollisionQuery* collisionQuery = nullptr;

  static RenderRegistry& of(Scene& scene);
  void compact();
};

}  // namespace engine
