#pragma once
// Seedable random numbers with our own mappings, so a seed gives the same run on every
// standard library. The generator is xoshiro128** (Blackman and Vigna), 128 bits of state,
// seeded by expanding a 64-bit seed with splitmix64. The point and vector mappings use
// rejection sampling, so they need no trigonometry and stay bit-reproducible.
// Not thread-safe: the game draws on the main thread.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/math.hpp"

namespace engine {

class Random {
 public:
  using State = std::array<std::uint32_t, 4>;
  static constexpr std::uint64_t kDefaultSeed = 0x5EED0F7A3B1Eull;

  explicit Random(std::uint64_t seed = kDefaultSeed) { setSeed(seed); }

  void setSeed(std::uint64_t seed);
  // Raw state, for saving a stream and resuming it. An all-zero state is replaced by the
  // default seed's state, since xoshiro would stay at zero.
  State state() const { return s_; }
  void setState(const State& s);

  std::uint32_t nextU32();
  std::uint64_t nextU64();

  // [0, 1], both ends reachable, in steps of 1 / (2^24 - 1).
  float value();
  // [min(a, b), max(a, b)], both ends included.
  float floatRange(float a, float b);
  // [min, max); min when max <= min. Unbiased over the whole int range.
  int intRange(int min, int max);
  // [0, n); 0 when n is 0.
  std::size_t index(std::size_t n);
  bool boolean() { return (nextU32() >> 31) != 0; }
  // True with probability p (p <= 0 never, p >= 1 always).
  bool chance(float p);

  // Uniform in the closed unit disc / ball.
  Vec2 insideUnitCircle();
  Vec3 insideUnitSphere();
  // Uniform unit vectors.
  Vec2 onUnitCircle();
  Vec3 onUnitSphere();

  // splitmix64 step, exposed for seeding other streams from one number.
  static std::uint64_t splitmix64(std::uint64_t& x);

 private:
  float symmetric();  // [-1, 1]
  State s_{};
};

// The application's default stream; the app seeds it from --seed.
Random& rng();
inline void setSeed(std::uint64_t seed) { rng().setSeed(seed); }

}  // namespace engine
