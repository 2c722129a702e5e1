/*
 * Runs coroutines for a scene by resuming each one in the phase its current wait belongs to.
 * start() takes over the coroutine frame and runs the first step; a co_await then records its wait
 * in the RoutineState through await_suspend, and the resume functions compare that record with the
 * scene's clocks. Ending a routine only marks it and frees its frame, while the list itself is
 * shortened in sweep() alone.
 */
#include "engine/core/routine.hpp"

#include <algorithm>
#include <exception>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"

namespace engine {

namespace {
// The scheduler whose routine is being resumed right now (main thread only).
RoutineScheduler* g_active = nullptr;
}  // namespace

// Rethrows to get at the exception's type, then swallows it. The coroutine goes on to its final
// suspend point, so resume() sees it as done and the scene keeps running.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log::error(std::string("routine failed: ") + e.what());
  } catch (...) {
    log::error("routine failed");
  }
}

// Waiting for a routine that has ended, or whose state is already gone, continues at once without
// suspending.
bool wait::Awaiter::await_ready() const noexcept {
  if (kind == WaitKind::Routine) {
    auto o = other.lock();
    return !o || o->done || o->stopped;
  }
  return false;
}

void wait::Awaiter::await_suspend(Routine::Handle h) noexcept {
  RoutineState* s = h.promise().state;
  if (!s || !g_active) return;
  Scene& scene = g_active->scene();
  const Time& t = scene.time();
  s->wait = kind;
  s->predicate = nullptr;
  s->awaited.reset();
  // Marks when the wait began, so it cannot end in the same frame or step. A nextFrame() begun in
  // frame 5 stores 5 and becomes due when the count reaches 6.
  s->waitStamp = kind == WaitKind::AfterStep ? t.stepCount() : t.frameCount();
  switch (kind) {
    case WaitKind::GameSeconds:
      s->until = t.preciseFrameTime() + amount;
      break;
    case WaitKind::RealSeconds:
      s->until = t.realTime() + amount;
      break;
    case WaitKind::Predicate:
      s->predicate = predicate;
      break;
    case WaitKind::Routine:
      s->awaited = other;
      break;
    default:
      break;
  }
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& s : all_)
    if (s->handle) s->handle.destroy();
  all_.clear();
}

RoutineHandle RoutineScheduler::start(Component& owner, Routine r) {
  // Takes the frame away from r, whose destructor would otherwise destroy it. From here each early
  // exit has to destroy h itself.
  Routine::Handle h = r.release();
  if (!h) return {};
  if (owner.destroyed() || !owner.gameObject().activeInHierarchy()) {
    log::warn("routine not started: its object is inactive", &owner.gameObject());
    h.destroy();
    return {};
  }
  auto s = std::make_shared<RoutineState>();
  s->handle = h;
  s->owner = Ref<Component>(&owner);
  // Must be set before the first resume, since await_suspend finds the state through the promise.
  h.promise().state = s.get();
  all_.push_back(s);
  RoutineHandle handle(s);
  resume(*s);  // the first step runs now
  return handle;
}

void RoutineScheduler::resume(RoutineState& s) {
  if (s.done || s.stopped || !s.handle) return;
  // Saved and restored because a routine may start another one while it runs, which nests a resume
  // inside this one.
  RoutineScheduler* prevActive = g_active;
  RoutineState* prev = current_;
  g_active = this;
  current_ = &s;
  s.running = true;
  s.wait = WaitKind::None;
  s.handle.resume();
  s.running = false;
  current_ = prev;
  g_active = prevActive;
  if (s.handle.done()) s.done = true;
  if (s.done || s.stopped) finish(s);
}

// Destroying a coroutine that is not suspended is undefined behaviour, so a routine stopping
// itself is left alone here; resume() calls finish again once control returns.
void RoutineScheduler::finish(RoutineState& s) {
  if (s.running) return;  // stopped from inside: the frame goes when it next suspends
  if (s.handle) {
    s.handle.destroy();
    s.handle = nullptr;
  }
  s.done = true;
}

void RoutineScheduler::stop(const RoutineHandle& h) {
  auto s = h.state().lock();
  if (!s || s->done || s->stopped) return;
  s->stopped = true;
  finish(*s);
}

void RoutineScheduler::stopAll(const Component& owner) {
  for (auto& s : all_) {
    if (s->done || s->stopped) continue;
    // Compares the raw pointer, because during destruction the owner's life token is already dead
    // and get() would return null.
    if (s->owner.raw() == &owner) {
      s->stopped = true;
      finish(*s);
    }
  }
}

size_t RoutineScheduler::count() const {
  size_t n = 0;
  for (auto& s : all_) n += (!s->done && !s->stopped) ? 1 : 0;
  return n;
}

bool RoutineScheduler::ownerGone(const RoutineState& s) const {
  Component* c = s.owner.get();
  return !c || c->destroyed() || !c->gameObject().activeInHierarchy();
}

void RoutineScheduler::sweep() {
  for (auto& s : all_) {
    if (!s->done && !s->stopped && ownerGone(*s)) {
      s->stopped = true;
      finish(*s);
    }
  }
  // A state still marked running is kept, as the resume() further up the stack will touch it
  // again.
  all_.erase(std::remove_if(all_.begin(), all_.end(), [](auto& s) { return (s->done || s->stopped) && !s->running; }),
             all_.end());
}

void RoutineScheduler::resumeAfterStep() {
  uint64_t step = scene_.time().stepCount();
  // The count is fixed up front: routines started during the loop are appended and have already
  // run their first step. The state pointers survive a reallocation, since the vector holds shared
  // pointers.
  size_t n = all_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineState* s = all_[i].get();
    if (s->done || s->stopped || s->wait != WaitKind::AfterStep || s->waitStamp >= step) continue;
    if (ownerGone(*s)) continue;
    resume(*s);
  }
}

void RoutineScheduler::resumeFrame() {
  sweep();
  const Time& t = scene_.time();
  uint64_t frame = t.frameCount();
  size_t n = all_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineState* s = all_[i].get();
    if (s->done || s->stopped || ownerGone(*s)) continue;
    bool due = false;
    switch (s->wait) {
      case WaitKind::NextFrame:
        due = s->waitStamp < frame;
        break;
      case WaitKind::GameSeconds:
        // The small tolerance absorbs rounding in the summed clock. The stamp test makes even
        // seconds(0) wait for a later frame.
        due = t.preciseFrameTime() + 1e-6 >= s->until && s->waitStamp < frame;
        break;
      case WaitKind::RealSeconds:
        due = t.realTime() + 1e-9 >= s->until && s->waitStamp < frame;
        break;
      case WaitKind::Predicate:
        due = !s->predicate || s->predicate();
        break;
      case WaitKind::Routine: {
        auto o = s->awaited.lock();
        // A routine later in the list than the one it awaits continues in this same pass; an
        // earlier one continues in the next frame.
        due = !o || o->done || o->stopped;
        break;
      }
      default:
        break;
    }
    if (due) resume(*s);
  }
}

void RoutineScheduler::resumeEndOfFrame() {
  uint64_t frame = scene_.time().frameCount();
  size_t n = all_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineState* s = all_[i].get();
    // A stamp equal to the current frame is accepted, so a wait begun in this frame's update ends
    // in this frame. Each index is visited once, so waiting again from here lasts until the next
    // frame.
    if (s->done || s->stopped || s->wait != WaitKind::EndOfFrame || ownerGone(*s)) continue;
    // A routine that waited for the end of this frame from this phase waits for the next.
    if (s->waitStamp > frame) continue;
    resume(*s);
  }
}

}  // namespace engine
