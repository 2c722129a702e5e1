/*
 * Builds a clip from a JSON recipe in two passes. The readers first turn the whole tree into
 * nested Part values, gathering problems in one Ctx, and rendering starts only when that list is
 * empty. Each Part then fills a buffer from its source, filters it and shapes its level; a group's
 * source is the sum of its rendered children, and the recipe itself is handled as one outer group.
 * The rendering half does no range checks of its own: divisions, powers and buffer sizes rely on
 * the limits the readers enforce.
 */
#include "engine/audio/recipe.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/core/random.hpp"

namespace engine {

namespace {

constexpr float kRate = float(AudioClip::kRate);
constexpr float kMaxSeconds = 30.0f;
constexpr float kNyquist = kRate * 0.5f;
// The outermost list counts as depth 1, so 16 nested lists are accepted and the 17th is refused.
// This bounds the recursion of both reading and rendering.
constexpr int kMaxDepth = 16;
// Problems past this count are dropped, but fail still returns false, so a flooded recipe is
// refused all the same.
constexpr size_t kMaxErrors = 50;
constexpr double kTwoPi = 6.283185307179586;

// Collects problems instead of stopping at the first. fail returns false so that callers can write
// "return ctx.fail(...)" or "ok = ctx.fail(...)".
struct Ctx {
  std::string label;
  std::vector<std::string> errors;
  bool fail(const std::string& path, std::string_view what) {
    if (errors.size() < kMaxErrors)
      errors.push_back(label + ": " + (path.empty() ? std::string("(root)") : path) + ": " + std::string(what));
    return false;
  }
};

std::string member(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string element(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// The shortest text that reads back as the same float, so 0.5 prints as "0.5". to_chars writes no
// terminator, so the length comes from the end pointer.
std::string num(float v) {
  char b[32];
  auto e = std::to_chars(b, b + sizeof b, v).ptr;
  return std::string(b, e);
}

// Reports each unknown key rather than only the first, which catches misspelt optional keys that
// would otherwise quietly keep their defaults. "comment" is accepted in every object checked here.
// The caller must already know that obj is an object.
bool checkKeys(const Json& obj, const std::string& path, std::initializer_list<std::string_view> allowed, Ctx& ctx) {
  bool ok = true;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (it.key() == "comment") continue;
    if (std::find(allowed.begin(), allowed.end(), std::string_view(it.key())) == allowed.end()) {
      std::string list;
      for (auto a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      ok = ctx.fail(member(path, it.key()), "unknown key (expected one of: " + list + ")");
    }
  }
  return ok;
}

// Null when the key is absent. The pointer refers into obj, so it holds only while obj lives
// unchanged.
const Json* get(const Json& obj, std::string_view key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// Leaves out untouched on failure, so the caller's default stays in place. The negated range test
// also turns away NaN, which fails both comparisons.
bool readNumber(const Json& j, const std::string& path, Ctx& ctx, float& out, float lo, float hi) {
  if (!j.is_number()) return ctx.fail(path, "expected a number");
  const double v = j.get<double>();
  if (!(v >= lo && v <= hi)) return ctx.fail(path, "number out of range [" + num(lo) + ", " + num(hi) + "]");
  out = float(v);
  return true;
}

// Gives the position of the matched name, which callers cast straight to an enum or compare with a
// number, so the order of names matters. "crackle" is third in the list of types, giving 2 and so
// Kind::Crackle.
bool readName(const Json& j, const std::string& path, Ctx& ctx, int& out,
              std::initializer_list<std::string_view> names) {
  if (j.is_string()) {
    int i = 0;
    for (auto n : names) {
      if (j.get_ref<const std::string&>() == n) {
        out = i;
        return true;
      }
      ++i;
    }
  }
  std::string list;
  for (auto n : names) list += (list.empty() ? "\"" : ", \"") + std::string(n) + "\"";
  return ctx.fail(path, "expected one of " + list);
}

// A value that may glide over the part: a number, or {"from", "to", "curve"}.
struct Sweep {
  float from = 0, to = 0;
  bool exponential = true;
  // u is the position in the part, from 0 to 1. The exponential curve covers equal ratios in equal
  // times, as pitch is heard: from 200 to 800, the middle is 200 * 4^0.5 = 400, where a line gives
  // 500. It needs both ends above 0, which the lower limit of 1 passed to readSweep provides.
  float at(float u) const {
    if (from == to) return from;
    if (exponential) return from * std::pow(to / from, u);
    return from + (to - from) * u;
  }
};

// A plain number becomes a sweep with equal ends, which at() and onePole treat as a constant.
bool readSweep(const Json& j, const std::string& path, Ctx& ctx, Sweep& out, float lo, float hi) {
  if (j.is_number()) {
    if (!readNumber(j, path, ctx, out.from, lo, hi)) return false;
    out.to = out.from;
    return true;
  }
  if (!j.is_object()) return ctx.fail(path, "expected a number or {\"from\": a, \"to\": b}");
  bool ok = checkKeys(j, path, {"from", "to", "curve"}, ctx);
  const Json* f = get(j, "from");
  const Json* t = get(j, "to");
  if (!f || !t) return ctx.fail(path, "a sweep needs \"from\" and \"to\"");
  // The read comes before "&& ok" so that it still runs after an earlier failure and its own
  // problem is reported too. The other readers follow the same pattern.
  ok = readNumber(*f, member(path, "from"), ctx, out.from, lo, hi) && ok;
  ok = readNumber(*t, member(path, "to"), ctx, out.to, lo, hi) && ok;
  if (const Json* c = get(j, "curve")) {
    int v = 0;
    ok = readName(*c, member(path, "curve"), ctx, v, {"exponential", "linear"}) && ok;
    out.exponential = v == 0;
  }
  return ok;
}

// 1 -> 0 over u in [0, 1]: a straight line, or an exponential fall that reaches 0 at the end.
float fall(float u, bool exponential) {
  u = std::clamp(u, 0.0f, 1.0f);
  if (!exponential) return 1.0f - u;
  constexpr float k = 5.0f;
  // Subtracting the curve's end value and rescaling makes it run exactly from 1 to 0. Plain
  // exp(-5) would stop near 0.007 and leave a small step. Half way, the result is about 0.076,
  // against 0.5 for the line.
  static const float ek = std::exp(-k);
  return (std::exp(-k * u) - ek) / (1.0f - ek);
}

struct Envelope {
  // These values serve a part with no "envelope" key: short fades at both ends, so it does not
  // click.
  float attack = 0.002f, decay = 0.0f, sustain = 1.0f, release = 0.005f;
  bool exponential = false;
  bool flat = false;
  // With attack 0.1, decay 0.2, sustain 0.5, release 0.1, a linear curve and a 1 s part, the level
  // is 0.5 at 0.05 s, 0.75 at 0.2 s and 0.25 at 0.95 s. A zero attack or decay never enters its
  // branch, so nothing divides by zero.
  float at(float t, float dur) const {
    if (flat) return 1.0f;
    float level;
    if (t < attack) level = t / attack;
    else if (t < attack + decay) level = sustain + (1.0f - sustain) * fall((t - attack) / decay, exponential);
    else level = sustain;
    // Release is counted back from the end and multiplies the level, so it also works when it
    // overlaps the attack or decay. If it is longer than the part, rs is negative and the sound
    // starts already partly faded.
    const float rs = dur - release;
    if (release > 0.0f && t > rs) level *= fall((t - rs) / release, exponential);
    return level;
  }
};

bool readEnvelope(const Json& j, const std::string& path, Ctx& ctx, Envelope& out) {
  if (!j.is_object()) return ctx.fail(path, "expected {\"attack\", \"decay\", \"sustain\", \"release\", \"curve\"}");
  bool ok = checkKeys(j, path, {"attack", "decay", "sustain", "release", "curve"}, ctx);
  // A written envelope starts from no fades at all, not from the struct's defaults, so {} means
  // full level throughout. The curve is linear unless named, while a sweep is exponential; it
  // shapes decay and release, never the attack.
  out = Envelope{0.0f, 0.0f, 1.0f, 0.0f, false, false};
  if (const Json* v = get(j, "attack"))
    ok = readNumber(*v, member(path, "attack"), ctx, out.attack, 0, kMaxSeconds) && ok;
  if (const Json* v = get(j, "decay")) ok = readNumber(*v, member(path, "decay"), ctx, out.decay, 0, kMaxSeconds) && ok;
  if (const Json* v = get(j, "sustain")) ok = readNumber(*v, member(path, "sustain"), ctx, out.sustain, 0, 1) && ok;
  if (const Json* v = get(j, "release"))
    ok = readNumber(*v, member(path, "release"), ctx, out.release, 0, kMaxSeconds) && ok;
  if (const Json* v = get(j, "curve")) {
    int c = 0;
    ok = readName(*v, member(path, "curve"), ctx, c, {"linear", "exponential"}) && ok;
    out.exponential = c == 1;
  }
  return ok;
}

// The order of these three enums must match the name lists in readPart, whose indexes are cast to
// them.
enum class Kind { Noise, Tone, Crackle, Group };
enum class Colour { White, Pink, Brown };
enum class Wave { Sine, Square, Saw, Triangle };

// One node of the parsed tree. The initial values are what a missing optional key means; parts is
// filled only for a group, and start counts from the beginning of the enclosing group.
struct Part {
  Kind kind = Kind::Group;
  float start = 0, duration = 0, gain = 1;
  Colour colour = Colour::White;
  Wave wave = Wave::Sine;
  Sweep frequency;
  float duty = 0.5f;
  float rate = 0, decay = 0;  // crackle
  Envelope envelope;
  bool hasLowpass = false, hasHighpass = false;
  Sweep lowpass, highpass;
  int order = 1;
  float drive = 0;
  std::uint64_t seed = 0;
  std::vector<Part> parts;
  float end() const { return start + duration; }
};

// Declared early because readParts and readPart call each other for nested groups.
bool readPart(const Json& j, const std::string& path, Ctx& ctx, Part& out, std::uint64_t seed, int depth);

bool readParts(const Json& j, const std::string& path, Ctx& ctx, std::vector<Part>& out, std::uint64_t seed,
               int depth) {
  if (!j.is_array() || j.empty()) return ctx.fail(path, "expected a non-empty list of parts");
  if (depth > kMaxDepth) return ctx.fail(path, "groups nest too deep");
  bool ok = true;
  // Sized once up front, so each part is filled in place. A bad element does not end the loop, and
  // the rest are still checked.
  out.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    // Each part draws from its own stream, so adding a part never changes another.
    std::uint64_t s = seed + 0x9E3779B97F4A7C15ull * (i + 1);
    ok = readPart(j[i], element(path, i), ctx, out[i], Random::splitmix64(s), depth) && ok;
  }
  return ok;
}

// The type is read first because it decides which other keys are allowed. Without a valid one
// reading stops here, as any complaint about the other keys would be a guess.
bool readPart(const Json& j, const std::string& path, Ctx& ctx, Part& p, std::uint64_t seed, int depth) {
  if (!j.is_object()) return ctx.fail(path, "expected a part object");
  const Json* t = get(j, "type");
  int kind = 0;
  if (!t) return ctx.fail(member(path, "type"), "missing (noise, tone, crackle or group)");
  if (!readName(*t, member(path, "type"), ctx, kind, {"noise", "tone", "crackle", "group"})) return false;
  p.kind = Kind(kind);
  p.seed = seed;
// An initializer list cannot be joined to another, so the keys shared by all types are pasted in
// by a macro.
#define PART_COMMON "type", "start", "duration", "gain", "envelope", "lowpass", "highpass", "order", "drive", "seed"
  bool ok = true;
  switch (p.kind) {
    case Kind::Noise:
      ok = checkKeys(j, path, {PART_COMMON, "color"}, ctx);
      break;
    case Kind::Tone:
      ok = checkKeys(j, path, {PART_COMMON, "wave", "frequency", "duty"}, ctx);
      break;
    case Kind::Crackle:
      ok = checkKeys(j, path, {PART_COMMON, "color", "rate", "decay"}, ctx);
      break;
    case Kind::Group:
      ok = checkKeys(j, path, {PART_COMMON, "parts"}, ctx);
      break;
  }
#undef PART_COMMON
  // An explicit seed replaces the derived one, and a group hands its seed on to its children
  // below. A negative number wraps to 64 bits, so -1 becomes the largest value and still gives
  // repeatable sound.
  if (const Json* v = get(j, "seed")) {
    if (!v->is_number_integer()) ok = ctx.fail(member(path, "seed"), "expected a whole number");
    else p.seed = v->is_number_unsigned() ? v->get<std::uint64_t>() : std::uint64_t(v->get<std::int64_t>());
  }
  if (const Json* v = get(j, "start")) ok = readNumber(*v, member(path, "start"), ctx, p.start, 0, kMaxSeconds) && ok;
  if (const Json* v = get(j, "gain")) ok = readNumber(*v, member(path, "gain"), ctx, p.gain, 0, 16) && ok;
  if (const Json* v = get(j, "drive")) ok = readNumber(*v, member(path, "drive"), ctx, p.drive, 0, 50) && ok;
  if (const Json* v = get(j, "order")) {
    // Read as a number and then tested for being whole, so 2.5 is in range but still refused.
    float o = 1;
    if (readNumber(*v, member(path, "order"), ctx, o, 1, 4) && o == std::floor(o)) p.order = int(o);
    else ok = ctx.fail(member(path, "order"), "expected 1, 2, 3 or 4");
  }
  if (const Json* v = get(j, "lowpass")) {
    p.hasLowpass = true;
    ok = readSweep(*v, member(path, "lowpass"), ctx, p.lowpass, 1, kNyquist) && ok;
  }
  if (const Json* v = get(j, "highpass")) {
    p.hasHighpass = true;
    ok = readSweep(*v, member(path, "highpass"), ctx, p.highpass, 1, kNyquist) && ok;
  }
  // A group without an envelope is made flat, since its children carry their own fades and the
  // default ones would shape them a second time.
  if (const Json* v = get(j, "envelope")) ok = readEnvelope(*v, member(path, "envelope"), ctx, p.envelope) && ok;
  else if (p.kind == Kind::Group) p.envelope.flat = true;

  const Json* dur = get(j, "duration");
  // A group may leave its duration out, and it is then worked out from its children further down.
  if (dur) ok = readNumber(*dur, member(path, "duration"), ctx, p.duration, 0.001f, kMaxSeconds) && ok;
  else if (p.kind != Kind::Group) ok = ctx.fail(member(path, "duration"), "missing");

  if (p.kind == Kind::Noise || p.kind == Kind::Crackle) {
    if (const Json* v = get(j, "color")) {
      int c = 0;
      ok = readName(*v, member(path, "color"), ctx, c, {"white", "pink", "brown"}) && ok;
      p.colour = Colour(c);
    }
  }
  if (p.kind == Kind::Tone) {
    if (const Json* v = get(j, "wave")) {
      int w = 0;
      ok = readName(*v, member(path, "wave"), ctx, w, {"sine", "square", "saw", "triangle"}) && ok;
      p.wave = Wave(w);
    }
    const Json* f = get(j, "frequency");
    if (!f) ok = ctx.fail(member(path, "frequency"), "missing");
    else ok = readSweep(*f, member(path, "frequency"), ctx, p.frequency, 1, kNyquist) && ok;
    // Must follow the reading of "wave", which the check below depends on. The default wave is a
    // sine, so a duty with no wave named is an error too.
    if (const Json* v = get(j, "duty")) {
      ok = readNumber(*v, member(path, "duty"), ctx, p.duty, 0.01f, 0.99f) && ok;
      if (p.wave != Wave::Square) ok = ctx.fail(member(path, "duty"), "only a square wave has a duty cycle");
    }
  }
  if (p.kind == Kind::Crackle) {
    const Json* r = get(j, "rate");
    const Json* d = get(j, "decay");
    if (!r) ok = ctx.fail(member(path, "rate"), "missing (clicks per second)");
    else ok = readNumber(*r, member(path, "rate"), ctx, p.rate, 0.1f, 20000) && ok;
    if (!d) ok = ctx.fail(member(path, "decay"), "missing (seconds each click takes to fade)");
    else ok = readNumber(*d, member(path, "decay"), ctx, p.decay, 0.0001f, 5) && ok;
  }
  if (p.kind == Kind::Group) {
    const Json* list = get(j, "parts");
    if (!list) return ctx.fail(member(path, "parts"), "missing");
    if (!readParts(*list, member(path, "parts"), ctx, p.parts, p.seed, depth + 1)) return false;
    // The group lasts until its latest child ends: children covering 0 to 0.5 s and 0.4 to 0.7 s
    // give 0.7 s. A duration given explicitly wins, and whatever runs past it is cut when mixing.
    if (!dur) {
      for (const Part& c : p.parts) p.duration = std::max(p.duration, c.end());
    }
  }
  // Tested only when all else was read, since a failed field still holds its default. A start of
  // 20 with a duration of 15 ends at 35 and is refused, though each number is in range.
  if (ok && p.end() > kMaxSeconds) ok = ctx.fail(path, "ends after " + num(kMaxSeconds) + " s");
  return ok;
}

// ---- synthesis ----

struct Noise {
  // A noise stream with filter memory: b carries over from sample to sample, so each rendered part
  // makes its own. Every sample takes one draw whatever the colour.
  explicit Noise(std::uint64_t seed, Colour c) : rng(seed), colour(c) {}
  Random rng;
  Colour colour;
  float b[7] = {};
  float next() {
    const float w = rng.value() * 2.0f - 1.0f;
    switch (colour) {
      case Colour::White:
        return w;
      case Colour::Pink: {
        // Paul Kellet's filter: within 0.05 dB of -3 dB per octave above 10 Hz.
        b[0] = 0.99886f * b[0] + w * 0.0555179f;
        b[1] = 0.99332f * b[1] + w * 0.0750759f;
        b[2] = 0.96900f * b[2] + w * 0.1538520f;
        b[3] = 0.86650f * b[3] + w * 0.3104856f;
        b[4] = 0.55000f * b[4] + w * 0.5329522f;
        b[5] = -0.7616f * b[5] - w * 0.0168980f;
        const float pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362f;
        // Set after the sum on purpose: this term adds the previous sample's noise, not the
        // current one.
        b[6] = w * 0.115926f;
        return pink * 0.11f;
      }
      case Colour::Brown:
        // A leaky running sum. The division pulls it back towards zero, where a plain sum of noise
        // would wander off without limit. For a constant w it settles at w itself.
        b[0] = (b[0] + 0.02f * w) / 1.02f;
        return b[0] * 3.5f;
    }
    return w;
  }
};

// Correction that rounds off a jump of 2 at the phase wrap, reducing aliasing. t is the phase in
// [0, 1) and dt the phase step per sample; only the sample on each side of the jump is changed.
// With dt 0.01, phase 0.995 gives 0.25 and 0.005 gives -0.25. Frequencies stop at half the sample
// rate, so dt is at most 0.5 and the two zones do not overlap.
float polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return float(t + t - t * t - 1.0);
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return float(t * t + t + t + 1.0);
  }
  return 0.0f;
}

// Declared early because a group's source renders its children through it.
void render(const Part& p, std::vector<float>& out);

// buf must arrive sized and zeroed: the group case adds into it, while the others overwrite it.
void renderSource(const Part& p, std::vector<float>& buf) {
  const size_t n = buf.size();
  // Makes the last sample land on the end of a sweep, and avoids dividing by zero for a buffer of
  // one sample.
  const float invN = n > 1 ? 1.0f / float(n - 1) : 0.0f;
  switch (p.kind) {
    case Kind::Noise: {
      Noise noise(p.seed, p.colour);
      for (size_t i = 0; i < n; ++i) buf[i] = noise.next();
      break;
    }
    case Kind::Crackle: {
      Noise noise(p.seed, p.colour);
      // Click times come from a separate stream, so drawing them does not disturb the noise
      // sequence.
      Random events(p.seed ^ 0xC7AC1Eull);
      // The chance of a click in one sample: 441 clicks per second gives 0.01.
      const float chance = p.rate / kRate;
      // The factor per sample that brings a click down to 1/e, about 0.37, after decay seconds.
      const float fade = std::exp(-1.0f / (p.decay * kRate));
      float level = 0.0f;
      for (size_t i = 0; i < n; ++i) {
        // Keeps the larger level, so a weak click does not cut off a louder one still fading, and
        // overlapping clicks do not add up.
        if (events.value() < chance) level = std::max(level, 0.3f + 0.7f * events.value());
        buf[i] = noise.next() * level;
        level *= fade;
      }
      break;
    }
    case Kind::Tone: {
      // Phase is summed step by step rather than computed as frequency times time, which would
      // make the wave jump while the frequency sweeps.
      double phase = 0.0;
      for (size_t i = 0; i < n; ++i) {
        const double f = p.frequency.at(float(i) * invN);
        const double dt = f / kRate;
        float v = 0.0f;
        switch (p.wave) {
          case Wave::Sine:
            v = float(std::sin(kTwoPi * phase));
            break;
          case Wave::Saw:
            v = float(2.0 * phase - 1.0) - polyBlep(phase, dt);
            break;
          case Wave::Square: {
            v = phase < p.duty ? 1.0f : -1.0f;
            v += polyBlep(phase, dt);
            // The falling edge sits at duty, so the phase is shifted to bring that edge to 0: with
            // duty 0.25, phase 0.25 becomes 0. The sign is opposite to that of the rising edge.
            v -= polyBlep(std::fmod(phase + 1.0 - p.duty, 1.0), dt);
            break;
          }
          case Wave::Triangle:
            // A triangle has corners but no jumps, so it takes no correction. It starts at 1 and
            // reaches -1 half way through the cycle.
            v = float(4.0 * std::fabs(phase - 0.5) - 1.0);
            break;
        }
        buf[i] = v;
        phase += dt;
        // Keeps the phase in [0, 1), which polyBlep and the duty comparison require.
        phase -= std::floor(phase);
      }
      break;
    }
    case Kind::Group:
      for (const Part& c : p.parts) {
        std::vector<float> sub;
        render(c, sub);
        // A start of 0.5 s becomes sample 22050 of the group. Overlapping children are summed and
        // may pass full scale here; only the final conversion clamps.
        const size_t at = size_t(std::lround(c.start * kRate));
        for (size_t i = 0; i < sub.size() && at + i < n; ++i) buf[at + i] += sub[i];
      }
      break;
  }
}

// Filters in place, with each stage reading the previous one's output and adding about 6 dB per
// octave of slope. The coefficient is 1 - exp(-2 pi f / rate), about 0.133 at 1000 Hz.
void onePole(std::vector<float>& buf, const Sweep& cutoff, int order, bool highpass) {
  const size_t n = buf.size();
  const float invN = n > 1 ? 1.0f / float(n - 1) : 0.0f;
  // A constant cutoff keeps the coefficient computed once; a sweep needs a new exponential for
  // every sample.
  const bool fixed = cutoff.from == cutoff.to;
  float a = 1.0f - std::exp(-float(kTwoPi) * cutoff.from / kRate);
  for (int stage = 0; stage < order; ++stage) {
    float y = 0.0f;
    for (size_t i = 0; i < n; ++i) {
      if (!fixed) a = 1.0f - std::exp(-float(kTwoPi) * cutoff.at(float(i) * invN) / kRate);
      y += a * (buf[i] - y);
      // The high-pass output is the input minus its low-passed copy, so buf[i] must still hold the
      // input when y is updated.
      buf[i] = highpass ? buf[i] - y : y;
    }
  }
}

// The order shapes the sound: filters see the source at full level, saturation comes after the
// envelope so quiet stretches distort less, and gain comes last so it changes loudness without
// changing the distortion.
void render(const Part& p, std::vector<float>& out) {
  const size_t n = size_t(std::lround(p.duration * kRate));
  out.assign(n, 0.0f);
  renderSource(p, out);
  if (p.hasLowpass) onePole(out, p.lowpass, p.order, false);
  if (p.hasHighpass) onePole(out, p.highpass, p.order, true);
  // Scales the curve so that an input of 1 still gives 1. With drive 2, an input of 0.5 becomes
  // tanh(1) / tanh(2), about 0.79.
  const float norm = p.drive > 0.0f ? 1.0f / std::tanh(p.drive) : 1.0f;
  for (size_t i = 0; i < n; ++i) {
    float v = out[i] * p.envelope.at(float(i) / kRate, p.duration);
    if (p.drive > 0.0f) v = std::tanh(v * p.drive) * norm;
    out[i] = v * p.gain;
  }
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += (s.empty() ? "" : "\n") + l;
  return s;
}

}  // namespace

// The verdict here is whether ctx.errors is empty, so the readers' return values can be ignored.
// *error is written only on failure.
std::optional<AudioClip> synthesizeRecipe(const Json& j, const std::string& label, std::string* error) {
  Ctx ctx;
  ctx.label = label;
  auto finish = [&]() -> std::optional<AudioClip> {
    if (error) *error = joinLines(ctx.errors);
    return std::nullopt;
  };
  if (!j.is_object()) {
    ctx.fail("", "expected an object with \"parts\"");
    return finish();
  }
  checkKeys(j, "", {"parts", "duration", "gain", "normalize", "seed"}, ctx);
  std::uint64_t seed = 1;
  if (const Json* v = get(j, "seed")) {
    if (!v->is_number_integer()) ctx.fail("seed", "expected a whole number");
    else seed = v->is_number_unsigned() ? v->get<std::uint64_t>() : std::uint64_t(v->get<std::int64_t>());
  }
  float gain = 1.0f, normalize = 0.0f, duration = 0.0f;
  if (const Json* v = get(j, "gain")) readNumber(*v, "gain", ctx, gain, 0, 16);
  // Zero stands for "do not normalize" in the code below, so an explicit 0 is refused rather than
  // silently ignored.
  if (const Json* v = get(j, "normalize")) {
    if (readNumber(*v, "normalize", ctx, normalize, 0, 1) && normalize <= 0.0f)
      ctx.fail("normalize", "must be above 0");
  }
  const Json* dur = get(j, "duration");
  if (dur) readNumber(*dur, "duration", ctx, duration, 0.001f, kMaxSeconds);
  // A Part is a group by default. The flat envelope keeps the clip's ends unfaded, and the
  // recipe's gain is applied after rendering instead of through this part.
  Part root;
  root.envelope.flat = true;
  root.seed = seed;
  const Json* parts = get(j, "parts");
  if (!parts) ctx.fail("parts", "missing");
  else readParts(*parts, "parts", ctx, root.parts, seed, 1);
  if (!ctx.errors.empty()) return finish();

  // A given duration cuts longer parts off or pads the end with silence.
  if (dur) root.duration = duration;
  else
    for (const Part& c : root.parts) root.duration = std::max(root.duration, c.end());
  std::vector<float> mix;
  render(root, mix);

  // The peak is measured after the gain, so normalizing cancels any non-zero gain: a peak of 0.5
  // with gain 2 becomes 1.0, and normalize 0.8 then scales by 0.8. A silent mix has peak 0 and is
  // left alone to avoid dividing by zero.
  float peak = 0.0f;
  for (float& v : mix) {
    v *= gain;
    peak = std::max(peak, std::fabs(v));
  }
  if (normalize > 0.0f && peak > 0.0f)
    for (float& v : mix) v *= normalize / peak;

  AudioClip clip;
  clip.name = label;
  clip.channels = 1;
  clip.samples.resize(mix.size());
  // Clamping first keeps loud samples from wrapping round in 16 bits: 1.2 becomes 32767. Scaling
  // by 32767 keeps both signs symmetric, so -32768 is not produced.
  for (size_t i = 0; i < mix.size(); ++i)
    clip.samples[i] = std::int16_t(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
  return clip;
}

// Text that does not parse yields a single line with the parser's reason; after that the object
// form reports everything.
std::optional<AudioClip> synthesizeRecipeText(std::string_view text, const std::string& label, std::string* error) {
  std::string why;
  std::optional<Json> j = parseJson(text, &why);
  if (!j) {
    if (error) *error = label + ": " + why;
    return std::nullopt;
  }
  return synthesizeRecipe(*j, label, error);
}

}  // namespace engine
