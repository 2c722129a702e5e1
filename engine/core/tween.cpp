/*
 * Runs timed animations and callbacks from pooled records that callers reach through handles
 * holding an index and a generation. Tweens puts a new record in a fresh queue; update runs a pass
 * that sorts the queue onto one list per clock, ticks that clock's live records and releases the
 * ended ones. A tick counts off the delay, reads the start values, advances the loops, writes the
 * value and then fires callbacks, while a sequence ticks its own members. Callbacks may create,
 * kill or re-clock tweens, since killing only marks a record, but a nested update is refused.
 */
#include "engine/core/tween.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/path.hpp"
#include "engine/core/transform.hpp"

namespace engine {

namespace detail {

// Selects which fields of a TweenRec are in use: the kinds from Float to Rotate blend from into
// to, with the axis kinds using x alone; Path, Custom and Sequence keep their data in extra; Call
// writes no value and relies on its action.
enum class TweenKind : uint8_t {
  Call,
  Float,
  Int,
  Move,
  MoveLocal,
  MoveAxis,
  Scale,
  ScaleAxis,
  Rotate,
  Path,
  Custom,
  Sequence,
};

// Free is a slot open for reuse. Done means the tween ran to its end, which rewind can undo for a
// sequence member, while Killed is final until the slot is released.
enum class TweenState : uint8_t { Free, Live, Done, Killed };

namespace {

// A tick spanning more periods than this drops the rest and keeps the phase.
constexpr int kMaxStepsPerTick = 5;
constexpr uint32_t kChunkShift = 8;
constexpr uint32_t kChunkSize = 1u << kChunkShift;
constexpr uint32_t kNone = 0xffffffffu;

// Time runs in double so long tweens do not drift; deltas arrive as floats rounded either
// way, so a limit met within a millionth counts as reached (45 frames of 1/45 s are 1 s).
bool reached(double t, double limit) { return t + 1e-6 * std::max(1.0, limit) >= limit; }

// Rotations share the Vec4 from and to fields with the other kinds. Vec4 keeps w last while the
// Quat constructor takes it first, so these two helpers must stay a matching pair.
Vec4 packQuat(const Quat& q) { return Vec4(q.x, q.y, q.z, q.w); }
Quat unpackQuat(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }

// Slerp that extrapolates for overshooting eases; shortest path.
Quat slerpFree(const Quat& a, Quat b, float t) {
  float d = glm::dot(a, b);
  // A quaternion and its negation are the same rotation, so a negative dot product means that the
  // other sign of b gives the shorter arc.
  if (d < 0.0f) {
    b = -b;
    d = -d;
  }
  // Above 0.9995 the arc is under 0.032 radians and the sine used as divisor below gets close to
  // zero, so a normalized straight blend is used instead.
  if (d > 0.9995f) {
    const Quat r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    return glm::normalize(r);
  }
  const float theta = std::acos(std::min(d, 1.0f));
  const float s = std::sin(theta);
  // t may lie outside 0 to 1: at t = 1.1 the weight of a turns negative, which carries the result
  // past b by a tenth of the arc.
  const float wa = std::sin((1.0f - t) * theta) / s;
  const float wb = std::sin(t * theta) / s;
  return glm::normalize(Quat(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb));
}

// The rotation `delta` applied `n` times.
Quat powQuat(Quat delta, int n) {
  // The sign with positive w describes a turn of at most 180 degrees, the same short way that
  // slerpFree takes.
  if (delta.w < 0.0f) delta = -delta;
  const float w = std::min(delta.w, 1.0f);
  const float angle = 2.0f * std::acos(w);
  const Vec3 v(delta.x, delta.y, delta.z);
  const float len = glm::length(v);
  // A zero turn has no axis, and the division below would yield NaN.
  if (len < 1e-7f) return identityQuat();
  return glm::angleAxis(angle * static_cast<float>(n), v / len);
}

}  // namespace

// Data that only some kinds need. Code casts extra to the concrete type by looking at kind, so the
// two must be set to match; the virtual destructor lets the record free the data through this
// base.
struct TweenExtra {
  virtual ~TweenExtra() = default;
};

struct TweenPathData final : TweenExtra {
  std::vector<Vec3> waypoints;
  PathOptions opts;
  std::function<void(const PathPose&)> set;  // empty: drive the transform
  // Given by the caller for a path that drives a callback; for a transform, begin overwrites it
  // with the current position.
  Vec3 start{0.0f};
  CatmullRomPath curve;
  Vec3 offset{0.0f};  // end minus start, for incremental loops
  Quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct TweenCustomData final : TweenExtra {
  std::function<void()> begin;
  // Receives the eased progress and the number of loops already made, which is 0 unless the loop
  // type is Incremental.
  std::function<void(float, int)> apply;
};

struct TweenSeqStep {
  enum class Type : uint8_t { Tweens, Interval, Call } type = Type::Tweens;
  float seconds = 0.0f;
  std::function<void()> call;
  // Slot indices of tweens that the sequence owns: they are killed and released along with it.
  std::vector<uint32_t> members;
};

struct TweenSeqData final : TweenExtra {
  std::vector<TweenSeqStep> steps;
  size_t current = 0;
  // Counts time for Interval steps only; tween members keep their own elapsed time.
  double stepElapsed = 0.0;
};

struct TweenRec {
  uint32_t gen = 1;
  uint32_t ticket = 0;  // matches the list entry that owns it; 0 when a sequence owns it
  TweenState state = TweenState::Free;
  TweenKind kind = TweenKind::Call;
  TweenClock clock = TweenClock::Game;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::Linear;
  uint8_t axis = 0;
  bool paused = false;
  // Cleared by rewind for a new loop of the owning sequence, so delay and onStart run again,
  // whereas begun stays set and the start values are read once.
  bool started = false;
  bool begun = false;
  bool speedBased = false;
  bool inSequence = false;
  // Total number of runs, with -1 for endless. loopIndex counts from 0, so loops = 3 ends after
  // index 2.
  int32_t loops = 1;
  int32_t loopIndex = 0;
  float delay = 0.0f;
  // Holds units per second instead of seconds while speedBased is set and begin has not converted
  // it yet.
  float duration = 0.0f;
  double delayElapsed = 0.0;
  double loopTime = 0.0;
  uint32_t parent = kNone;  // owning sequence
  Transform* tr = nullptr;  // valid while `subject` lives
  Vec4 from{0.0f};
  Vec4 to{0.0f};
  LifePtr subject;  // the driven transform's object
  LifePtr target;
  LifePtr owner;
  std::function<void()> action;
  std::function<void(float)> setFloat;
  std::function<void(int)> setInt;
  std::function<void()> onStart;
  std::function<void()> onUpdate;
  std::function<void()> onStep;
  std::function<void()> onComplete;
  std::unique_ptr<TweenExtra> extra;
};

// An entry counts only while its ticket equals the record's. Giving the record a new ticket
// therefore cancels older entries without searching the lists for them.
struct TweenEntry {
  uint32_t index;
  uint32_t ticket;
};

struct TweenCore {
  // Records sit in fixed chunks and do not move once made, so a TweenRec reference held during a
  // tick stays valid when a callback creates more tweens.
  std::vector<std::unique_ptr<std::array<TweenRec, kChunkSize>>> chunks;
  uint32_t used = 0;  // slots ever handed out
  std::vector<uint32_t> freeSlots;
  std::vector<TweenEntry> fresh;  // created since the last pass, not yet on a clock list
  std::array<std::vector<TweenEntry>, 3> lists;
  uint32_t nextTicket = 1;
  bool inPass = false;

  // The high bits pick the chunk and the low eight the place in it: index 600 is chunk 2, slot 88.
  TweenRec& rec(uint32_t i) { return (*chunks[i >> kChunkShift])[i & (kChunkSize - 1)]; }
  const TweenRec& rec(uint32_t i) const { return (*chunks[i >> kChunkShift])[i & (kChunkSize - 1)]; }

  // A handle kept past its tween finds nothing, since release changes the generation before the
  // slot is used again.
  TweenRec* find(uint32_t i, uint32_t gen) {
    if (i >= used) return nullptr;
    TweenRec& r = rec(i);
    return r.gen == gen && r.state != TweenState::Free ? &r : nullptr;
  }
  TweenRec* live(uint32_t i, uint32_t gen) {
    TweenRec* r = find(i, gen);
    return r && r->state == TweenState::Live ? r : nullptr;
  }

  uint32_t ticket() {
    uint32_t t = nextTicket++;
    // 0 is skipped on wraparound because it marks a record owned by a sequence, which no list
    // entry may match.
    if (nextTicket == 0) nextTicket = 1;
    return t;
  }

  uint32_t create(TweenKind kind, float duration) {
    uint32_t i;
    if (!freeSlots.empty()) {
      i = freeSlots.back();
      freeSlots.pop_back();
    } else {
      i = used++;
      if ((i >> kChunkShift) >= chunks.size()) chunks.push_back(std::make_unique<std::array<TweenRec, kChunkSize>>());
    }
    // The fields not set here hold their defaults, as release resets the record and carries over
    // just the generation.
    TweenRec& r = rec(i);
    r.state = TweenState::Live;
    r.kind = kind;
    r.duration = duration;
    r.ticket = ticket();
    fresh.push_back({i, r.ticket});
    return i;
  }

  void release(uint32_t i) {
    TweenRec& r = rec(i);
    if (r.state == TweenState::Free) return;
    // Members have no valid list entry of their own, so this is where their slots are given back.
    // Nested sequences recurse.
    if (r.kind == TweenKind::Sequence && r.extra) {
      auto& seq = static_cast<TweenSeqData&>(*r.extra);
      for (auto& s : seq.steps)
        for (uint32_t m : s.members) release(m);
    }
    const uint32_t gen = r.gen + 1;
    r = TweenRec();
    r.gen = gen == 0 ? 1 : gen;
    freeSlots.push_back(i);
  }

  // Marks the record and, for a sequence, its members, but leaves slots and callbacks untouched,
  // so it can run from inside the tween's own callback. The slot is released when a pass next
  // handles the entry.
  void kill(TweenRec& r) {
    if (r.state != TweenState::Live) return;
    r.state = TweenState::Killed;
    if (r.kind == TweenKind::Sequence && r.extra) {
      auto& seq = static_cast<TweenSeqData&>(*r.extra);
      for (auto& s : seq.steps)
        for (uint32_t m : s.members) kill(rec(m));
    }
  }

  // Every life the tween hangs on is still there.
  static bool livesOn(const TweenRec& r) {
    // An empty token sets no condition; only a token whose alive flag has gone false ends the
    // tween.
    return !(r.subject && !r.subject->alive) && !(r.target && !r.target->alive) && !(r.owner && !r.owner->alive);
  }

  // Live with every life it hangs on; one that lost one is killed silently here.
  bool alive(TweenRec& r) {
    if (r.state != TweenState::Live) return false;
    if (!livesOn(r)) {
      kill(r);
      return false;
    }
    return true;
  }

  template <class F>
  bool guarded(TweenRec& r, F&& f) {
    // A throwing callback costs its own tween while the rest of the pass goes on. The result is
    // also false when f killed the tween or ended a life it hangs on.
    try {
      f();
    } catch (const std::exception& e) {
      log::error(std::string("tween callback failed: ") + e.what());
      kill(r);
    } catch (...) {
      log::error("tween callback failed");
      kill(r);
    }
    return alive(r);
  }

  // Runs a callback moved out of its slot, so the callback may replace itself; put back
  // unless it did.
  void call(TweenRec& r, std::function<void()>& slot) {
    if (!slot) return;
    std::function<void()> fn = std::move(slot);
    slot = nullptr;
    guarded(r, fn);
    if (!slot) slot = std::move(fn);
  }

  // Checks life before and after, as the callback can kill the tween. An empty slot still gives
  // true for a live tween, so callers can chain calls and stop at the first false.
  bool fire(TweenRec& r, std::function<void()>& slot) {
    if (!alive(r)) return false;
    call(r, slot);
    return alive(r);
  }

  void distribute() {
    for (const TweenEntry& e : fresh) {
      TweenRec& r = rec(e.index);
      // Superseded by a clock change or taken over by a sequence; the newer entry or the sequence
      // looks after the record now.
      if (r.ticket != e.ticket) continue;
      // Killed before it reached a clock list, so no later step of a pass would release it.
      if (r.state != TweenState::Live) {
        release(e.index);
        continue;
      }
      r.ticket = ticket();
      lists[static_cast<size_t>(r.clock)].push_back({e.index, r.ticket});
    }
    fresh.clear();
  }

  void begin(TweenRec& r);
  void apply(TweenRec& r, int loopIndex, float progress);
  float tick(TweenRec& r, float dt);
  float tickSequence(TweenRec& r, float dt);
  void rewind(TweenRec& r);
  void pass(TweenClock clock, float dt);
};

// Reads the start value at the first start instead of at creation, so a tween that waits out a
// delay or earlier sequence steps sets off from where the object is by then.
void TweenCore::begin(TweenRec& r) {
  const float speed = r.duration;
  // Stays -1 for kinds without a measurable distance, whose duration is then left alone even when
  // speed based.
  float distance = -1.0f;
  switch (r.kind) {
    case TweenKind::Float:
    case TweenKind::Int:
      distance = std::fabs(r.to.x - r.from.x);
      break;
    case TweenKind::Move:
      r.from = Vec4(r.tr->position(), 0.0f);
      distance = glm::length(Vec3(r.to) - Vec3(r.from));
      break;
    case TweenKind::MoveLocal:
      r.from = Vec4(r.tr->localPosition(), 0.0f);
      distance = glm::length(Vec3(r.to) - Vec3(r.from));
      break;
    case TweenKind::MoveAxis:
      r.from.x = r.tr->localPosition()[r.axis];
      distance = std::fabs(r.to.x - r.from.x);
      break;
    case TweenKind::Scale:
      r.from = Vec4(r.tr->localScale(), 0.0f);
      distance = glm::length(Vec3(r.to) - Vec3(r.from));
      break;
    case TweenKind::ScaleAxis:
      r.from.x = r.tr->localScale()[r.axis];
      distance = std::fabs(r.to.x - r.from.x);
      break;
    case TweenKind::Rotate: {
      const Quat q = r.tr->localRotation();
      r.from = packQuat(q);
      distance = angleBetween(q, unpackQuat(r.to));
      break;
    }
    case TweenKind::Path: {
      auto& p = static_cast<TweenPathData&>(*r.extra);
      // A path that drives a callback has no transform and keeps the start it was given.
      if (r.tr) {
        p.start = p.opts.local ? r.tr->localPosition() : r.tr->position();
        p.lastRotation = p.opts.local ? r.tr->localRotation() : r.tr->rotation();
      }
      std::vector<Vec3> pts;
      pts.reserve(p.waypoints.size() + 1);
      pts.push_back(p.start);
      pts.insert(pts.end(), p.waypoints.begin(), p.waypoints.end());
      p.curve = CatmullRomPath(std::move(pts), p.opts.closed, p.opts.resolution);
      // A closed path ends where it began, so incremental loops add nothing. An open one from x =
      // 0 to x = 4 is shifted by 8 in its third loop.
      p.offset = p.opts.closed ? Vec3(0.0f) : p.curve.points().back() - p.start;
      distance = p.curve.length();
      break;
    }
    case TweenKind::Custom: {
      auto& c = static_cast<TweenCustomData&>(*r.extra);
      if (c.begin) guarded(r, c.begin);
      break;
    }
    case TweenKind::Call:
    case TweenKind::Sequence:
      break;
  }
  // At speed 4 a distance of 10 becomes 2.5 seconds. A speed of zero or less gives duration 0,
  // which tick treats as instant.
  if (r.speedBased && distance >= 0.0f) r.duration = speed > 0.0f ? distance / speed : 0.0f;
}

void TweenCore::apply(TweenRec& r, int loopIndex, float progress) {
  if (r.kind == TweenKind::Call || !alive(r)) return;
  // Yoyo runs odd loops backwards by mirroring progress before easing: in loop 1, progress 0.25 is
  // eased as 0.75.
  const bool back = r.loopType == LoopType::Yoyo && (loopIndex & 1) != 0;
  const float k = easeValue(r.ease, back ? 1.0f - progress : progress);
  const int cycle = r.loopType == LoopType::Incremental ? loopIndex : 0;
  // Loops already made are added to the eased part: going from 0 to 10, loop index 2 at k = 0.5
  // gives kc = 2.5 and the value 25.
  const float kc = k + static_cast<float>(cycle);
  switch (r.kind) {
    case TweenKind::Float:
      if (r.setFloat) guarded(r, [&] { r.setFloat(r.from.x + (r.to.x - r.from.x) * kc); });
      break;
    case TweenKind::Int:
      if (r.setInt) {
        const int v = static_cast<int>(std::lround(r.from.x + (r.to.x - r.from.x) * kc));
        guarded(r, [&] { r.setInt(v); });
      }
      break;
    case TweenKind::Move:
      r.tr->setPosition(Vec3(r.from + (r.to - r.from) * kc));
      break;
    case TweenKind::MoveLocal:
      r.tr->setLocalPosition(Vec3(r.from + (r.to - r.from) * kc));
      break;
    case TweenKind::MoveAxis: {
      // The vector is read afresh and one component replaced, so other tweens can drive the
      // remaining axes at the same time.
      Vec3 p = r.tr->localPosition();
      p[r.axis] = r.from.x + (r.to.x - r.from.x) * kc;
      r.tr->setLocalPosition(p);
      break;
    }
    case TweenKind::Scale:
      r.tr->setLocalScale(Vec3(r.from + (r.to - r.from) * kc));
      break;
    case TweenKind::ScaleAxis: {
      Vec3 s = r.tr->localScale();
      s[r.axis] = r.from.x + (r.to.x - r.from.x) * kc;
      r.tr->setLocalScale(s);
      break;
    }
    case TweenKind::Rotate: {
      const Quat a = unpackQuat(r.from);
      const Quat b = unpackQuat(r.to);
      Quat q = slerpFree(a, b, k);
      // slerpFree picks the short arc and cannot express several turns, so finished loops are
      // multiplied on separately. From 0 to 90 degrees, loop index 2 at k = 0.5 gives 45 + 180 =
      // 225 degrees.
      if (cycle != 0) q = powQuat(b * glm::inverse(a), cycle) * q;
      r.tr->setLocalRotation(q);
      break;
    }
    case TweenKind::Path: {
      auto& p = static_cast<TweenPathData&>(*r.extra);
      const CatmullRomPath& c = p.curve;
      // Constant speed maps eased progress to a distance along the curve. Otherwise every segment
      // takes an equal share of the progress, however long it is, and an overshooting ease stops
      // at the ends.
      const float u = p.opts.constantSpeed ? c.paramAtDistance(k * c.length())
                                           : std::clamp(k, 0.0f, 1.0f) * static_cast<float>(c.segmentCount());
      PathPose pose;
      pose.position = c.point(u) + p.offset * static_cast<float>(cycle);
      if (p.opts.orient) {
        Vec3 dir = c.tangent(u);
        // On the way back of a yoyo the tangent still points towards the end, so it is flipped to
        // face the motion.
        if (back) dir = -dir;
        pose.rotation = orientAlong(dir, p.opts.forward, p.opts.up, p.opts.topDown2D, p.lastRotation);
        pose.oriented = true;
        p.lastRotation = pose.rotation;
      }
      if (p.set) {
        guarded(r, [&] { p.set(pose); });
      } else if (p.opts.local) {
        if (pose.oriented) r.tr->setLocalPose(pose.position, pose.rotation);
        else r.tr->setLocalPosition(pose.position);
      } else {
        if (pose.oriented) r.tr->setPose(pose.position, pose.rotation);
        else r.tr->setPosition(pose.position);
      }
      break;
    }
    case TweenKind::Custom: {
      auto& c = static_cast<TweenCustomData&>(*r.extra);
      if (c.apply) guarded(r, [&] { c.apply(k, cycle); });
      break;
    }
    case TweenKind::Call:
    case TweenKind::Sequence:
      break;
  }
}

// Advances one tween. Returns the time left over when it completed in this tick, else -1.
float TweenCore::tick(TweenRec& r, float dt) {
  // Within a tick the pause flag is read only here, so a pause set by the tween's own callback
  // counts from its next tick.
  if (!alive(r) || r.paused) return -1.0f;
  if (!r.started) {
    r.delayElapsed += dt;
    if (!reached(r.delayElapsed, r.delay)) return -1.0f;
    // Time the delay did not use goes into the motion: a delay of 0.5 with 0.48 elapsed and a tick
    // of 0.05 leaves 0.03.
    dt = static_cast<float>(std::max(0.0, r.delayElapsed - r.delay));
    r.started = true;
    if (!r.begun) {
      r.begun = true;
      begin(r);
      if (!alive(r)) return -1.0f;
    }
    if (!fire(r, r.onStart)) return -1.0f;
  }
  if (r.kind == TweenKind::Sequence) return tickSequence(r, dt);

  int steps = 0;
  bool finished = false;
  float leftover = 0.0f;
  // Serves the instant branch, which ends one loop per tick; the timed branch repeats the test for
  // every loop it finishes.
  const bool last = r.loops >= 0 && r.loopIndex + 1 >= r.loops;
  if (!(r.duration > 0.0f)) {
    // Instant loops: one per tick.
    steps = 1;
    finished = last;
    // An instant loop uses no time, so a sequence gets the whole tick back for its next step.
    leftover = dt;
    apply(r, r.loopIndex, 1.0f);
    if (!finished) ++r.loopIndex;
  } else {
    r.loopTime += dt;
    // With duration 0.4 and loopTime at 0.9, two rounds leave 0.5 and then 0.1: steps is 2,
    // loopIndex has moved on by 2 and the value is written at progress 0.25.
    while (reached(r.loopTime, r.duration)) {
      ++steps;
      if (r.loops >= 0 && r.loopIndex + 1 >= r.loops) {
        finished = true;
        leftover = static_cast<float>(std::max(0.0, r.loopTime - r.duration));
        // Pins progress to exactly 1 for the final value, whatever the overshoot.
        r.loopTime = r.duration;
        break;
      }
      // reached accepts a limit missed by a hair, hence the floor at 0.
      r.loopTime = std::max(0.0, r.loopTime - r.duration);
      ++r.loopIndex;
      if (steps == kMaxStepsPerTick) {
        // A tick of 7.3 on a 1 second loop leaves 2.3 after five rounds, and fmod keeps 0.3. The
        // two dropped periods fire no callbacks and do not advance loopIndex.
        if (reached(r.loopTime, r.duration)) r.loopTime = std::fmod(r.loopTime, static_cast<double>(r.duration));
        break;
      }
    }
    // One value is written per tick, that of the loop reached last; loops passed on the way show
    // up only in the callbacks below.
    apply(r, r.loopIndex, static_cast<float>(std::min(1.0, r.loopTime / r.duration)));
  }
  if (!fire(r, r.onUpdate)) return -1.0f;
  // Repeats action and onStep once per finished loop, after the value and onUpdate. A kill from
  // one of them cancels the remaining rounds and onComplete.
  for (int i = 0; i < steps; ++i) {
    if (!fire(r, r.action)) return -1.0f;
    if (!fire(r, r.onStep)) return -1.0f;
  }
  if (!finished || !alive(r)) return -1.0f;
  // Set before onComplete, so handles already see the tween as ended and a kill from the callback
  // changes nothing. fire would refuse a record that is no longer live, hence the plain call.
  r.state = TweenState::Done;
  call(r, r.onComplete);
  return leftover;
}

// Puts a member back to its unstarted state for the next loop of its sequence. The values
// read at its first start are kept, so a restart replays the same motion.
void TweenCore::rewind(TweenRec& r) {
  if (r.state == TweenState::Done) r.state = TweenState::Live;
  // Killed members stay out of later loops too.
  if (r.state != TweenState::Live) return;
  r.started = false;
  r.delayElapsed = 0.0;
  r.loopTime = 0.0;
  r.loopIndex = 0;
  if (r.kind == TweenKind::Sequence) {
    auto& seq = static_cast<TweenSeqData&>(*r.extra);
    seq.current = 0;
    seq.stepElapsed = 0.0;
    for (auto& s : seq.steps)
      for (uint32_t m : s.members) rewind(rec(m));
  }
}

// Runs the steps in order and hands the time one step leaves to the next, until a step needs more
// than is left or the last loop ends. With a single interval of 0.3, a tick of 1.0 finishes three
// loops and leaves 0.1 on the fourth.
float TweenCore::tickSequence(TweenRec& r, float dt) {
  auto& seq = static_cast<TweenSeqData&>(*r.extra);
  float remaining = dt;
  // Time left when the current loop began. If it has not shrunk by the end of the loop, the loop
  // took no time.
  float loopStartRemaining = remaining;
  int steps = 0;
  bool finished = false;
  bool stalled = false;
  while (!stalled) {
    if (seq.current >= seq.steps.size()) {
      // The steps are used up, so one loop is complete. A sequence without steps gets here at once
      // and, with loops = 1, completes in its first tick.
      ++steps;
      if (!fire(r, r.onStep)) return -1.0f;
      if (r.loops >= 0 && r.loopIndex + 1 >= r.loops) {
        finished = true;
        break;
      }
      ++r.loopIndex;
      seq.current = 0;
      seq.stepElapsed = 0.0;
      for (auto& s : seq.steps)
        for (uint32_t m : s.members) rewind(rec(m));
      // A loop that took no time would spin forever: one per tick.
      if (steps >= kMaxStepsPerTick || remaining >= loopStartRemaining) break;
      loopStartRemaining = remaining;
      continue;
    }
    TweenSeqStep& s = seq.steps[seq.current];
    switch (s.type) {
      case TweenSeqStep::Type::Interval: {
        // The interval adds up over ticks: 0.9 elapsed of 1.0 plus 0.4 remaining passes it and
        // leaves 0.3 for the next step.
        seq.stepElapsed += remaining;
        if (!reached(seq.stepElapsed, s.seconds)) {
          remaining = 0.0f;
          stalled = true;
          break;
        }
        remaining = static_cast<float>(std::max(0.0, seq.stepElapsed - s.seconds));
        ++seq.current;
        seq.stepElapsed = 0.0;
        break;
      }
      case TweenSeqStep::Type::Call:
        ++seq.current;
        if (!fire(r, s.call)) return -1.0f;
        break;
      case TweenSeqStep::Type::Tweens: {
        bool allDone = true;
        // Starts at the full time, so a step whose members were all killed takes none.
        float left = remaining;
        for (size_t i = 0; i < s.members.size(); ++i) {
          TweenRec& m = rec(s.members[i]);
          // Finished in an earlier tick or killed; either way it no longer holds up the step.
          if (m.state != TweenState::Live) continue;
          const float l = tick(m, remaining);
          // A member's callback may have killed the sequence, which must then stop at once.
          if (!alive(r)) return -1.0f;
          // A delayed, paused or still moving member keeps the step open. One killed during its
          // tick returns -1 and is left out of the minimum.
          if (m.state == TweenState::Live) allDone = false;
          else if (l >= 0.0f) left = std::min(left, l);
        }
        if (!allDone) {
          stalled = true;
          break;
        }
        // The member that finished last decides: if two end in this tick with 0.3 and 0.1 to
        // spare, the next step gets 0.1.
        remaining = left;
        ++seq.current;
        seq.stepElapsed = 0.0;
        break;
      }
    }
  }
  if (!fire(r, r.onUpdate)) return -1.0f;
  if (!finished || !alive(r)) return -1.0f;
  r.state = TweenState::Done;
  call(r, r.onComplete);
  return remaining;
}

void TweenCore::pass(TweenClock clock, float dt) {
  if (inPass) {
    log::error("tween update called from inside a tween callback; ignored");
    return;
  }
  // Comes before the dt test so that new tweens are listed, and ones killed early released, even
  // while this clock stands still.
  distribute();
  // Written this way round so that NaN is turned away as well as zero and negative steps.
  if (!(dt > 0.0f)) return;
  inPass = true;
  auto& list = lists[static_cast<size_t>(clock)];
  // Tweens created or re-clocked by callbacks go to the fresh queue, so the list does not grow
  // during the loop and they wait for a later pass.
  const size_t n = list.size();
  size_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    // Copied because survivors are moved down the same list, which keeps their order; w never
    // passes i.
    const TweenEntry e = list[i];
    TweenRec& r = rec(e.index);
    if (r.ticket != e.ticket) continue;  // moved to another clock or into a sequence
    if (r.state == TweenState::Live) tick(r, dt);
    if (r.ticket != e.ticket) continue;  // re-listed from inside its own callback
    if (r.state == TweenState::Live) list[w++] = e;
    else release(e.index);
  }
  list.resize(w);
  inPass = false;
}

}  // namespace detail

using detail::TweenCore;
using detail::TweenKind;
using detail::TweenRec;
using detail::TweenState;

// ---- handle ----

#define TWEEN_REC(ret)                                     \
  auto core = core_.lock();                                \
  TweenRec* r = core ? core->live(index_, gen_) : nullptr; \
  if (!r) return ret

// Turns false as soon as a life the tween hangs on has ended, even before a pass gets round to
// killing it.
bool TweenHandle::isRunning() const {
  auto core = core_.lock();
  TweenRec* r = core ? core->live(index_, gen_) : nullptr;
  return r && TweenCore::livesOn(*r);
}

bool TweenHandle::isPaused() const {
  auto core = core_.lock();
  TweenRec* r = core ? core->live(index_, gen_) : nullptr;
  return r && r->paused;
}

// Takes effect without onComplete, and does nothing if the tween has already ended.
void TweenHandle::kill() {
  TWEEN_REC();
  core->kill(*r);
}

void TweenHandle::pause() {
  TWEEN_REC();
  r->paused = true;
}

void TweenHandle::resume() {
  TWEEN_REC();
  r->paused = false;
}

TweenHandle& TweenHandle::delay(float seconds) {
  TWEEN_REC(*this);
  // Has no effect after the start, when the delay has already been counted off.
  if (!r->started) r->delay = std::max(0.0f, seconds);
  return *this;
}

TweenHandle& TweenHandle::ease(Ease e) {
  TWEEN_REC(*this);
  r->ease = e;
  return *this;
}

TweenHandle& TweenHandle::loops(int count, LoopType type) {
  TWEEN_REC(*this);
  // A negative count means endless, and 0 is raised to 1 because a tween runs at least once.
  r->loops = count < 0 ? -1 : std::max(1, count);
  r->loopType = type;
  if (r->kind == TweenKind::Sequence && type != LoopType::Restart)
    log::warn("a tween sequence loops by restarting; yoyo and incremental are not used");
  return *this;
}

TweenHandle& TweenHandle::clock(TweenClock c) {
  TWEEN_REC(*this);
  if (r->clock == c) return *this;
  r->clock = c;
  // A member gets its time from its sequence, so its clock is stored without listing it.
  if (r->inSequence) return *this;
  // Re-listed through the fresh queue; the old list entry goes stale.
  r->ticket = core->ticket();
  core->fresh.push_back({index_, r->ticket});
  return *this;
}

TweenHandle& TweenHandle::speedBased(bool on) {
  TWEEN_REC(*this);
  // begin turns speed into duration once, so a later switch would misread the stored value.
  if (!r->begun) r->speedBased = on;
  return *this;
}

TweenHandle& TweenHandle::target(const GameObject* o) { return targetToken(o ? o->life() : LifePtr{}); }
TweenHandle& TweenHandle::target(const Component* c) { return targetToken(c ? c->life() : LifePtr{}); }
TweenHandle& TweenHandle::target(const Transform& t) { return targetToken(t.gameObject().life()); }

// Replaces the earlier target. A transform tween remains tied to its object through subject, even
// with an empty token here.
TweenHandle& TweenHandle::targetToken(LifePtr token) {
  TWEEN_REC(*this);
  r->target = std::move(token);
  return *this;
}

TweenHandle& TweenHandle::owner(const GameObject* o) { return ownerToken(o ? o->life() : LifePtr{}); }
TweenHandle& TweenHandle::owner(const Component* c) { return ownerToken(c ? c->life() : LifePtr{}); }

TweenHandle& TweenHandle::ownerToken(LifePtr token) {
  TWEEN_REC(*this);
  r->owner = std::move(token);
  return *this;
}

TweenHandle& TweenHandle::onStart(std::function<void()> fn) {
  TWEEN_REC(*this);
  r->onStart = std::move(fn);
  return *this;
}

TweenHandle& TweenHandle::onUpdate(std::function<void()> fn) {
  TWEEN_REC(*this);
  r->onUpdate = std::move(fn);
  return *this;
}

// Fires for each finished loop that is not dropped, the last one included, ahead of onComplete.
TweenHandle& TweenHandle::onStepComplete(std::function<void()> fn) {
  TWEEN_REC(*this);
  r->onStep = std::move(fn);
  return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
  TWEEN_REC(*this);
  r->onComplete = std::move(fn);
  return *this;
}

// ---- sequence ----

Sequence& Sequence::append(const TweenHandle& t) {
  add(t, false);
  return *this;
}

Sequence& Sequence::join(const TweenHandle& t) {
  add(t, true);
  return *this;
}

// Takes over a live, unstarted tween of the same scene. Joining puts it in the last step if that
// holds tweens, so they run side by side; after an interval or a callback, or with no steps yet,
// it opens a new step as append does.
void Sequence::add(const TweenHandle& t, bool join) {
  TWEEN_REC();
  if (r->kind != TweenKind::Sequence) return;
  if (r->started) {
    log::warn("cannot add to a tween sequence that has started");
    return;
  }
  if (t.coreId_ != coreId_) {
    log::warn("cannot add a tween of another scene to a sequence");
    return;
  }
  TweenRec* m = core->live(t.index_, t.gen_);
  if (!m) return;
  if (m->inSequence || m->started) {
    log::warn("a tween can join one sequence, before it starts");
    return;
  }
  // Refuse cycles: the member may not be this sequence or one of its parents.
  for (uint32_t p = index_; p != detail::kNone; p = core->rec(p).parent) {
    if (p == t.index_) {
      log::warn("a tween sequence cannot contain itself");
      return;
    }
  }
  // Ticket 0 voids the tween's list entry. From here on only the sequence ticks and releases it,
  // and parent lets the cycle check climb through nested sequences.
  m->inSequence = true;
  m->ticket = 0;
  m->parent = index_;
  auto& seq = static_cast<detail::TweenSeqData&>(*r->extra);
  if (!join || seq.steps.empty() || seq.steps.back().type != detail::TweenSeqStep::Type::Tweens)
    seq.steps.emplace_back();
  seq.steps.back().members.push_back(t.index_);
}

Sequence& Sequence::interval(float seconds) {
  TWEEN_REC(*this);
  if (r->kind != TweenKind::Sequence || r->started) return *this;
  auto& seq = static_cast<detail::TweenSeqData&>(*r->extra);
  detail::TweenSeqStep s;
  s.type = detail::TweenSeqStep::Type::Interval;
  // A negative gap counts as none, which lets the next step start in the same tick.
  s.seconds = std::max(0.0f, seconds);
  seq.steps.push_back(std::move(s));
  return *this;
}

Sequence& Sequence::callback(std::function<void()> fn) {
  TWEEN_REC(*this);
  if (r->kind != TweenKind::Sequence || r->started) return *this;
  auto& seq = static_cast<detail::TweenSeqData&>(*r->extra);
  detail::TweenSeqStep s;
  s.type = detail::TweenSeqStep::Type::Call;
  s.call = std::move(fn);
  seq.steps.push_back(std::move(s));
  return *this;
}

#undef TWEEN_REC

// ---- tweens ----

Tweens::Tweens(Scene& scene) : scene_(scene), core_(std::make_shared<TweenCore>()) {}

Tweens::~Tweens() = default;

void Tweens::update(TweenClock clock, float dt) { core_->pass(clock, dt); }

TweenHandle Tweens::handleOf(uint32_t index) { return TweenHandle(core_, index, core_->rec(index).gen); }

// The wait is stored as the duration, not as a delay. Call has no value to write, so action fires
// at the end of each loop, which is what repeating builds on.
TweenHandle Tweens::delayedCall(float seconds, std::function<void()> fn) {
  const uint32_t i = core_->create(TweenKind::Call, std::max(0.0f, seconds));
  core_->rec(i).action = std::move(fn);
  return handleOf(i);
}

TweenHandle Tweens::repeating(float period, std::function<void()> fn, int count) {
  return delayedCall(period, std::move(fn)).loops(count);
}

TweenHandle Tweens::value(float from, float to, float duration, std::function<void(float)> set) {
  const uint32_t i = core_->create(TweenKind::Float, duration);
  TweenRec& r = core_->rec(i);
  r.from.x = from;
  r.to.x = to;
  r.setFloat = std::move(set);
  return handleOf(i);
}

// The ends are kept as floats and apply rounds to the nearest whole number, so going from 0 to 10
// at 0.26 gives 3.
TweenHandle Tweens::integer(int from, int to, float duration, std::function<void(int)> set) {
  const uint32_t i = core_->create(TweenKind::Int, duration);
  TweenRec& r = core_->rec(i);
  r.from.x = static_cast<float>(from);
  r.to.x = static_cast<float>(to);
  r.setInt = std::move(set);
  return handleOf(i);
}

namespace {
uint32_t transformTween(TweenCore& core, TweenKind kind, Transform& t, const Vec4& to, float duration) {
  const uint32_t i = core.create(kind, duration);
  TweenRec& r = core.rec(i);
  r.tr = &t;
  r.to = to;
  // tr is a plain pointer, so this token is what stops the tween before it would touch a destroyed
  // transform. It is kept apart from target, which callers may replace.
  r.subject = t.gameObject().life();
  r.target = r.subject;
  return i;
}

// Keeps the index valid for a Vec3: -1 becomes 0 and 7 becomes 2.
uint8_t axisIndex(int axis) { return static_cast<uint8_t>(std::clamp(axis, 0, 2)); }
}  // namespace

TweenHandle Tweens::move(Transform& t, const Vec3& to, float duration) {
  return handleOf(transformTween(*core_, TweenKind::Move, t, Vec4(to, 0.0f), duration));
}

TweenHandle Tweens::moveLocal(Transform& t, const Vec3& to, float duration) {
  return handleOf(transformTween(*core_, TweenKind::MoveLocal, t, Vec4(to, 0.0f), duration));
}

TweenHandle Tweens::moveLocalAxis(Transform& t, int axis, float to, float duration) {
  const uint32_t i = transformTween(*core_, TweenKind::MoveAxis, t, Vec4(to, 0.0f, 0.0f, 0.0f), duration);
  core_->rec(i).axis = axisIndex(axis);
  return handleOf(i);
}

TweenHandle Tweens::scale(Transform& t, const Vec3& to, float duration) {
  return handleOf(transformTween(*core_, TweenKind::Scale, t, Vec4(to, 0.0f), duration));
}

TweenHandle Tweens::scale(Transform& t, float to, float duration) { return scale(t, Vec3(to), duration); }

TweenHandle Tweens::scaleAxis(Transform& t, int axis, float to, float duration) {
  const uint32_t i = transformTween(*core_, TweenKind::ScaleAxis, t, Vec4(to, 0.0f, 0.0f, 0.0f), duration);
  core_->rec(i).axis = axisIndex(axis);
  return handleOf(i);
}

TweenHandle Tweens::rotateLocal(Transform& t, const Quat& to, float duration) {
  // A unit quaternion is needed by the dot product and arc cosine in slerpFree.
  const Vec4 q = detail::packQuat(glm::normalize(to));
  return handleOf(transformTween(*core_, TweenKind::Rotate, t, q, duration));
}

TweenHandle Tweens::path(Transform& t, std::vector<Vec3> points, float duration, const PathOptions& opts) {
  const uint32_t i = transformTween(*core_, TweenKind::Path, t, Vec4(0.0f), duration);
  auto p = std::make_unique<detail::TweenPathData>();
  p->waypoints = std::move(points);
  p->opts = opts;
  core_->rec(i).extra = std::move(p);
  return handleOf(i);
}

// Sets no subject or target, so the tween outlives objects used inside the callback unless the
// caller ties it to them through the handle.
TweenHandle Tweens::path(const Vec3& start, std::vector<Vec3> points, float duration,
                         std::function<void(const PathPose&)> set, const PathOptions& opts) {
  const uint32_t i = core_->create(TweenKind::Path, duration);
  auto p = std::make_unique<detail::TweenPathData>();
  p->waypoints = std::move(points);
  p->opts = opts;
  p->start = start;
  p->set = std::move(set);
  core_->rec(i).extra = std::move(p);
  return handleOf(i);
}

TweenHandle Tweens::custom(float duration, std::function<void()> begin, std::function<void(float, int)> apply) {
  const uint32_t i = core_->create(TweenKind::Custom, duration);
  auto c = std::make_unique<detail::TweenCustomData>();
  c->begin = std::move(begin);
  c->apply = std::move(apply);
  core_->rec(i).extra = std::move(c);
  return handleOf(i);
}

Sequence Tweens::sequence() {
  // Has duration 0 because the steps decide how long it runs; tick hands it to tickSequence before
  // looking at the duration.
  const uint32_t i = core_->create(TweenKind::Sequence, 0.0f);
  core_->rec(i).extra = std::make_unique<detail::TweenSeqData>();
  return Sequence(core_, i, core_->rec(i).gen);
}

namespace {
// Compares token addresses, so a tween is found by its target, its owner or the object it moves.
bool matches(const TweenRec& r, const void* id) {
  return r.target.get() == id || r.owner.get() == id || r.subject.get() == id;
}
}  // namespace

int Tweens::killIdentity(const void* id) {
  // A tween without a target or owner holds empty tokens, which a null id would match.
  if (!id) return 0;
  int n = 0;
  // Walks the slots instead of the clock lists, which also reaches sequence members and tweens
  // still in the fresh queue.
  for (uint32_t i = 0; i < core_->used; ++i) {
    TweenRec& r = core_->rec(i);
    if (r.state != TweenState::Live || !TweenCore::livesOn(r)) continue;
    if (matches(r, id)) {
      core_->kill(r);
      // Members that went down with their sequence earlier in the loop are no longer live and are
      // not counted again.
      ++n;
    }
  }
  return n;
}

int Tweens::pauseIdentity(const void* id, bool paused) {
  if (!id) return 0;
  int n = 0;
  for (uint32_t i = 0; i < core_->used; ++i) {
    TweenRec& r = core_->rec(i);
    if (r.state != TweenState::Live || !TweenCore::livesOn(r)) continue;
    if (matches(r, id)) {
      // Sets the flag on matching records only. A paused member makes its sequence wait at that
      // step.
      r.paused = paused;
      ++n;
    }
  }
  return n;
}

size_t Tweens::countIdentity(const void* id) const {
  if (!id) return 0;
  size_t n = 0;
  for (uint32_t i = 0; i < core_->used; ++i) {
    const TweenRec& r = core_->rec(i);
    if (r.state == TweenState::Live && TweenCore::livesOn(r) && matches(r, id)) ++n;
  }
  return n;
}

int Tweens::kill(const GameObject* o) { return o ? killIdentity(o->life().get()) : 0; }
int Tweens::kill(const Component* c) { return c ? killIdentity(c->life().get()) : 0; }
int Tweens::kill(const Transform& t) { return killIdentity(t.gameObject().life().get()); }
int Tweens::pause(const GameObject* o) { return o ? pauseIdentity(o->life().get(), true) : 0; }
int Tweens::pause(const Component* c) { return c ? pauseIdentity(c->life().get(), true) : 0; }
int Tweens::pause(const Transform& t) { return pauseIdentity(t.gameObject().life().get(), true); }
int Tweens::resume(const GameObject* o) { return o ? pauseIdentity(o->life().get(), false) : 0; }
int Tweens::resume(const Component* c) { return c ? pauseIdentity(c->life().get(), false) : 0; }
int Tweens::resume(const Transform& t) { return pauseIdentity(t.gameObject().life().get(), false); }

void Tweens::killAll() {
  // Free and finished slots are skipped by kill itself. The marked ones are released by later
  // passes, so this can be called from a tween callback.
  for (uint32_t i = 0; i < core_->used; ++i) core_->kill(core_->rec(i));
}

// Includes paused tweens and waiting sequence members, but not members that have finished their
// part of the current loop.
size_t Tweens::count() const {
  size_t n = 0;
  for (uint32_t i = 0; i < core_->used; ++i) {
    const TweenRec& r = core_->rec(i);
    if (r.state == TweenState::Live && TweenCore::livesOn(r)) ++n;
  }
  return n;
}

size_t Tweens::countOf(const GameObject* o) const { return o ? countIdentity(o->life().get()) : 0; }
size_t Tweens::countOf(const Component* c) const { return c ? countIdentity(c->life().get()) : 0; }
size_t Tweens::countOf(const Transform& t) const { return countIdentity(t.gameObject().life().get()); }

}  // namespace engine
