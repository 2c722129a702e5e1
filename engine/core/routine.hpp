#pragma once
// Routines: C++20 coroutines owned by a component. Starting one runs it up to its first
// wait. They end when the owner's object leaves the hierarchy or the owner dies.
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/ref.hpp"

namespace engine {

class Component;
class Scene;
class RoutineScheduler;

enum class WaitKind : uint8_t { None, NextFrame, AfterStep, GameSeconds, RealSeconds, EndOfFrame, Predicate, Routine };

struct RoutineState;

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    RoutineState* state = nullptr;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  Handle h_;
};

struct RoutineState {
  Routine::Handle handle;
  Ref<Component> owner;
  WaitKind wait = WaitKind::None;
  double until = 0.0;  // game or real time at which a timed wait ends
  std::function<bool()> predicate;
  std::weak_ptr<RoutineState> awaited;
  bool running = false;
  bool done = false;
  bool stopped = false;
  uint64_t waitStamp = 0;  // frame or step count when the wait began
};

class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : s_(std::move(s)) {}
  bool running() const {
    auto s = s_.lock();
    return s && !s->done && !s->stopped;
  }
  explicit operator bool() const { return running(); }
  const std::weak_ptr<RoutineState>& state() const { return s_; }

 private:
  std::weak_ptr<RoutineState> s_;
};

// ---- awaitables ----
namespace wait {
struct Awaiter {
  WaitKind kind;
  double amount = 0.0;
  std::function<bool()> predicate;
  std::weak_ptr<RoutineState> other;
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};
// Resumes in the next frame's routine phase.
inline Awaiter nextFrame() { return {WaitKind::NextFrame}; }
// Resumes after the next physics step, in its after-physics phase.
inline Awaiter afterStep() { return {WaitKind::AfterStep}; }
// Game seconds: stands still while the time scale is 0.
inline Awaiter seconds(double s) { return {WaitKind::GameSeconds, s}; }
inline Awaiter realSeconds(double s) { return {WaitKind::RealSeconds, s}; }
inline Awaiter endOfFrame() { return {WaitKind::EndOfFrame}; }
inline Awaiter until(std::function<bool()> p) { return {WaitKind::Predicate, 0.0, std::move(p)}; }
inline Awaiter whilst(std::function<bool()> p) {
  return {WaitKind::Predicate, 0.0, [p = std::move(p)] { return !p(); }};
}
inline Awaiter routine(const RoutineHandle& r) { return {WaitKind::Routine, 0.0, {}, r.state()}; }
}  // namespace wait

class RoutineScheduler {
 public:
  explicit RoutineScheduler(Scene& scene) : scene_(scene) {}
  ~RoutineScheduler();

  RoutineHandle start(Component& owner, Routine r);
  void stop(const RoutineHandle& h);
  void stopAll(const Component& owner);
  size_t count() const;

  // Scene phases.
  void resumeAfterStep();
  void resumeFrame();
  void resumeEndOfFrame();
  // Drops routines of dead or inactive owners.
  void sweep();

  // Used by awaiters: the routine being resumed.
  RoutineState* current() const { return current_; }
  Scene& scene() { return scene_; }

 private:
  void resume(RoutineState& s);
  void finish(RoutineState& s);
  bool ownerGone(const RoutineState& s) const;

  Scene& scene_;
  std::vector<std::shared_ptr<RoutineState>> all_;
  RoutineState* current_ = nullptr;
};

}  // namespace engine
