#pragma once
// Tweens: delayed calls, value tweens, moves, sequences and paths, each on one clock.
//
//   auto h = scene.tweens().moveLocal(t, {0, 2, 0}, 0.4f).ease(Ease::InOutSine)
//                .loops(-1, LoopType::Yoyo).clock(TweenClock::Step);
//   h.kill();  // never runs the completion; safe on a finished or dead handle
//
// A new tween waits for the next update of its clock: nothing runs synchronously at
// creation, and a delay of 0 fires on the next pass. Configure a tween right after creating
// it; the delay and speed-based settings are read when the tween starts. Passes with a zero
// delta (game time at time scale 0) change nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/ease.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace engine {

class Scene;
class GameObject;
class Component;
class Transform;

enum class TweenClock : uint8_t { Game, Real, Step };
enum class LoopType : uint8_t { Restart, Yoyo, Incremental };

// What a path tween hands to a setter target each tick.
struct PathPose {
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool oriented = false;  // rotation is meaningful only with PathOptions::orient
};

struct PathOptions {
  bool closed = false;             // the curve runs on from the last point back to the start
  bool constantSpeed = true;       // progress by arc length rather than by segment
  bool local = false;              // points in the parent's space (transform targets)
  bool orient = false;             // turn along the tangent
  bool topDown2D = false;          // orientation turns only about z
  Vec3 forward{0.0f, 0.0f, 1.0f};  // the follower's axis that points along the path
  Vec3 up{0.0f, 1.0f, 0.0f};
  int resolution = 10;  // subdivisions per segment for the arc-length table
};

namespace detail {
struct TweenCore;
}

// Weak handle to one tween; also the fluent builder. Every call on a finished, killed or
// empty handle does nothing.
class TweenHandle {
 public:
  TweenHandle() = default;

  // Not finished, not killed, and its target and owner alive. A paused tween is running.
  bool isRunning() const;
  bool isPaused() const;
  explicit operator bool() const { return isRunning(); }
  // Stops the tween at once without its completion callback.
  void kill();
  void pause();
  void resume();
  void reset() { *this = TweenHandle(); }

  TweenHandle& delay(float seconds);
  TweenHandle& ease(Ease e);
  // count -1 loops forever; 0 counts as 1.
  TweenHandle& loops(int count, LoopType type = LoopType::Restart);
  TweenHandle& clock(TweenClock c);
  // The duration argument is a speed: units (degrees for rotations) per second.
  TweenHandle& speedBased(bool on = true);
  // Kill and pause by target find the tween; it dies silently with its target.
  TweenHandle& target(const GameObject* o);
  TweenHandle& target(const Component* c);
  TweenHandle& target(const Transform& t);
  template <class T>
  TweenHandle& target(const Ref<T>& r) {
    return targetToken(r.token());
  }
  TweenHandle& targetToken(LifePtr token);
  // A second life the tween depends on (the component that started it, say).
  TweenHandle& owner(const GameObject* o);
  TweenHandle& owner(const Component* c);
  TweenHandle& ownerToken(LifePtr token);

  TweenHandle& onStart(std::function<void()> fn);         // when the delay ends
  TweenHandle& onUpdate(std::function<void()> fn);        // every tick after the start
  TweenHandle& onStepComplete(std::function<void()> fn);  // each completed loop
  TweenHandle& onComplete(std::function<void()> fn);      // the end of the last loop

  friend bool operator==(const TweenHandle& a, const TweenHandle& b) {
    return a.coreId_ == b.coreId_ && a.index_ == b.index_ && a.gen_ == b.gen_;
  }

 protected:
  friend class Tweens;
  friend class Sequence;
  TweenHandle(const std::shared_ptr<detail::TweenCore>& core, uint32_t index, uint32_t gen)
      : core_(core), coreId_(core.get()), index_(index), gen_(gen) {}

  std::weak_ptr<detail::TweenCore> core_;
  const void* coreId_ = nullptr;
  uint32_t index_ = 0;
  uint32_t gen_ = 0;
};

// A timeline of tweens played one after another. append starts a new step after the
// current one ends, join runs with the last appended step, interval waits, callback calls.
// Members are driven by the sequence (their own clocks are ignored) and keep their own
// delays, eases and counted loops. Sequences loop by restarting; their ease is unused.
class Sequence : public TweenHandle {
 public:
  Sequence() = default;

  Sequence& append(const TweenHandle& t);
  Sequence& join(const TweenHandle& t);
  Sequence& interval(float seconds);
  Sequence& callback(std::function<void()> fn);

  using TweenHandle::owner;
  using TweenHandle::target;

  Sequence& delay(float s) {
    TweenHandle::delay(s);
    return *this;
  }
  Sequence& loops(int count, LoopType type = LoopType::Restart) {
    TweenHandle::loops(count, type);
    return *this;
  }
  Sequence& clock(TweenClock c) {
    TweenHandle::clock(c);
    return *this;
  }
  Sequence& target(const GameObject* o) {
    TweenHandle::target(o);
    return *this;
  }
  Sequence& target(const Component* c) {
    TweenHandle::target(c);
    return *this;
  }
  Sequence& owner(const Component* c) {
    TweenHandle::owner(c);
    return *this;
  }
  Sequence& onStart(std::function<void()> fn) {
    TweenHandle::onStart(std::move(fn));
    return *this;
  }
  Sequence& onUpdate(std::function<void()> fn) {
    TweenHandle::onUpdate(std::move(fn));
    return *this;
  }
  Sequence& onStepComplete(std::function<void()> fn) {
    TweenHandle::onStepComplete(std::move(fn));
    return *this;
  }
  Sequence& onComplete(std::function<void()> fn) {
    TweenHandle::onComplete(std::move(fn));
    return *this;
  }

 private:
  friend class Tweens;
  Sequence(const std::shared_ptr<detail::TweenCore>& core, uint32_t index, uint32_t gen)
      : TweenHandle(core, index, gen) {}
  void add(const TweenHandle& t, bool join);
};

class Tweens {
 public:
  explicit Tweens(Scene& scene);
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // Driven by the scene: Step inside each fixed step with the step's dt, Game and Real once
  // per frame with the scaled and unscaled frame deltas.
  void update(TweenClock clock, float dt);

  // Calls fn after `seconds`; with loops, once per period (see repeating).
  TweenHandle delayedCall(float seconds, std::function<void()> fn);
  // Calls fn every `period` (count -1: forever). A tick spanning several periods calls it
  // once per period, at most 5 times; periods past the fifth are skipped (not counted as
  // loops) and the phase is kept.
  TweenHandle repeating(float period, std::function<void()> fn, int count = -1);
  TweenHandle value(float from, float to, float duration, std::function<void(float)> set);
  // The eased value rounded to nearest; set runs every tick, repeats included.
  TweenHandle integer(int from, int to, float duration, std::function<void(int)> set);

  // Transform tweens start from the pose at their start and target the transform's object.
  TweenHandle move(Transform& t, const Vec3& to, float duration);
  TweenHandle moveLocal(Transform& t, const Vec3& to, float duration);
  // One component (0 = x, 1 = y, 2 = z) of the local position.
  TweenHandle moveLocalAxis(Transform& t, int axis, float to, float duration);
  TweenHandle scale(Transform& t, const Vec3& to, float duration);
  TweenHandle scale(Transform& t, float to, float duration);
  TweenHandle scaleAxis(Transform& t, int axis, float to, float duration);
  // Local rotation by the shortest path.
  TweenHandle rotateLocal(Transform& t, const Quat& to, float duration);

  // Catmull-Rom from the transform's position (world, or local with opts.local) through
  // `points`. A first point equal to the start is skipped.
  TweenHandle path(Transform& t, std::vector<Vec3> points, float duration, const PathOptions& opts = {});
  // The same for a setter target (a body): the curve starts at `start`.
  TweenHandle path(const Vec3& start, std::vector<Vec3> points, float duration,
                   std::function<void(const PathPose&)> set, const PathOptions& opts = {});

  // The base of colour, alpha and rect tweens: begin runs at the start (to read the from
  // value), apply gets the eased progress and the number of completed incremental loops.
  TweenHandle custom(float duration, std::function<void()> begin, std::function<void(float eased, int cycle)> apply);
  // A value read at the start and driven to `end`: T needs T + T * float (float, Vec2..4).
  template <class T>
  TweenHandle to(std::function<T()> get, std::function<void(const T&)> set, T end, float duration) {
    auto from = std::make_shared<T>();
    return custom(
        duration, [from, get = std::move(get)] { *from = get(); },
        [from, set = std::move(set), end](float k, int cycle) {
          set(*from + (end - *from) * (k + static_cast<float>(cycle)));
        });
  }

  Sequence sequence();

  // By target or owner: how many tweens were affected.
  int kill(const GameObject* o);
  int kill(const Component* c);
  int kill(const Transform& t);
  template <class T>
  int kill(const Ref<T>& r) {
    return killIdentity(r.identity());
  }
  int pause(const GameObject* o);
  int pause(const Component* c);
  int pause(const Transform& t);
  int resume(const GameObject* o);
  int resume(const Component* c);
  int resume(const Transform& t);
  void killAll();

  // Running tweens (sequence members included).
  size_t count() const;
  size_t countOf(const GameObject* o) const;
  size_t countOf(const Component* c) const;
  size_t countOf(const Transform& t) const;

 private:
  int killIdentity(const void* id);
  int pauseIdentity(const void* id, bool paused);
  size_t countIdentity(const void* id) const;
  TweenHandle handleOf(uint32_t index);

  Scene& scene_;
  std::shared_ptr<detail::TweenCore> core_;
};

}  // namespace engine
