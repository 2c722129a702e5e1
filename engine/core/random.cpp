/*
 * Produces repeatable pseudo-random numbers from four 32-bit state words. Seeding expands one
 * 64-bit value into that state, and each draw goes through nextU32, which advances it. Ranges,
 * probabilities and points on or in circles and spheres are built on those draws. Some of them
 * reject and redraw, so the number of state steps per call can vary.
 */
#include "engine/core/random.hpp"

namespace engine {

namespace {
// k must lie in 1 to 31; a shift by 32 would be undefined.
constexpr std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

// Advances x in place, so successive calls with the same variable give different values.
std::uint64_t Random::splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void Random::setSeed(std::uint64_t seed) {
  std::uint64_t x = seed;
  const std::uint64_t a = splitmix64(x);
  const std::uint64_t b = splitmix64(x);
  s_ = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(b),
        static_cast<std::uint32_t>(b >> 32)};
  // An all-zero state would stay zero forever, as the step uses only shifts, xors and rotations.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

void Random::setState(const State& s) {
  if ((s[0] | s[1] | s[2] | s[3]) == 0) {
    setSeed(kDefaultSeed);
    return;
  }
  s_ = s;
}

std::uint32_t Random::nextU32() {
  const std::uint32_t result = rotl(s_[1] * 5u, 7) * 9u;
  // Saved before s_[1] is overwritten. The order of the updates below matters too: changing it
  // changes the sequence for every seed.
  const std::uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

std::uint64_t Random::nextU64() {
  // Drawn in its own statement so that the first draw is always the high half.
  const std::uint64_t hi = nextU32();
  return (hi << 32) | nextU32();
}

float Random::value() {
  // 24 random bits map exactly onto floats; dividing by 2^24 - 1 makes 1 reachable.
  return static_cast<float>(nextU32() >> 8) * (1.0f / 16777215.0f);
}

float Random::floatRange(float a, float b) {
  // The ends may come in either order, but clamp needs them sorted. Ends 5 and 2 with a draw of
  // 0.5 give 3.5.
  const float lo = a < b ? a : b;
  const float hi = a < b ? b : a;
  const float v = a + (b - a) * value();
  return clamp(v, lo, hi);  // rounding may step just past an end
}

int Random::intRange(int min, int max) {
  // max is exclusive, and an empty or reversed range returns min without a draw.
  if (max <= min) return min;
  const std::uint32_t range =
      static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min));
  // Lemire's multiply-and-reject: no modulo bias, one draw almost always.
  std::uint64_t m = static_cast<std::uint64_t>(nextU32()) * range;
  std::uint32_t low = static_cast<std::uint32_t>(m);
  if (low < range) {
    // This is 2^32 mod range, the number of low values to reject for an even spread. For range 3
    // it is 1, so only low = 0 is redrawn. A draw of 2^31 times 3 has high word 1, so the result
    // is min + 1.
    const std::uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      m = static_cast<std::uint64_t>(nextU32()) * range;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(m >> 32));
}

std::size_t Random::index(std::size_t n) {
  // An empty range also returns 0, so callers must check for emptiness before using it as an
  // index.
  if (n == 0) return 0;
  if (n <= 0xFFFFFFFFull) {
    const auto range = static_cast<std::uint32_t>(n);
    std::uint64_t m = static_cast<std::uint64_t>(nextU32()) * range;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    if (low < range) {
      const std::uint32_t threshold = (0u - range) % range;
      while (low < threshold) {
        m = static_cast<std::uint64_t>(nextU32()) * range;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return static_cast<std::size_t>(m >> 32);
  }
  // Wider than 32 bits: plain rejection on the next power of two.
  std::uint64_t mask = n - 1;
  mask |= mask >> 1;
  mask |= mask >> 2;
  mask |= mask >> 4;
  mask |= mask >> 8;
  mask |= mask >> 16;
  mask |= mask >> 32;
  for (;;) {
    const std::uint64_t v = nextU64() & mask;
    if (v < n) return static_cast<std::size_t>(v);
  }
}

bool Random::chance(float p) {
  // NaN lands here as well. Neither early return consumes a draw.
  if (!(p > 0.0f)) return false;
  if (p >= 1.0f) return true;
  // Half-open [0, 1) draw so that p is the exact probability over 2^24 steps.
  return static_cast<float>(nextU32() >> 8) * (1.0f / 16777216.0f) < p;
}

float Random::symmetric() { return value() * 2.0f - 1.0f; }

// Draws from the enclosing square until a point falls inside, which keeps the density even; about
// 79 percent of tries succeed.
Vec2 Random::insideUnitCircle() {
  for (;;) {
    const Vec2 p(symmetric(), symmetric());
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec3 Random::insideUnitSphere() {
  for (;;) {
    const Vec3 p(symmetric(), symmetric(), symmetric());
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec2 Random::onUnitCircle() {
  for (;;) {
    const Vec2 p(symmetric(), symmetric());
    const float d = glm::dot(p, p);
    // Points very near the centre are rejected too, because dividing by a tiny length would
    // magnify rounding error.
    if (d <= 1.0f && d > 1e-4f) return p / std::sqrt(d);
  }
}

Vec3 Random::onUnitSphere() {
  for (;;) {
    const Vec3 p(symmetric(), symmetric(), symmetric());
    const float d = glm::dot(p, p);
    if (d <= 1.0f && d > 1e-4f) return p / std::sqrt(d);
  }
}

// One instance, made on first use, is shared by all callers, so each draw shifts the sequence the
// others see.
Random& rng() {
  static Random instance;
  return instance;
}

}  // namespace engine
