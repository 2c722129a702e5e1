/*
 * Checks the random generator from the raw bits up: known output words first, then reproducible
 * streams, then the distributions built on them. The statistical tests use fixed seeds, so they
 * give the same result on each run, and their tolerances are several standard deviations wide,
 * which leaves room for a different but sound stream. Range ends and degenerate ranges are tested
 * apart, since sampling would rarely or never reach them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/random.hpp"

using namespace engine;

TEST(Random, KnownAnswers) {
  // xoshiro128** from the state {1, 2, 3, 4}, and splitmix64 from 0, as published.
  Random r;
  r.setState({1, 2, 3, 4});
  const std::uint32_t expected[] = {11520u, 0u, 5927040u, 70819200u, 2031721883u};
  for (std::uint32_t e : expected) EXPECT_EQ(r.nextU32(), e);
  std::uint64_t x = 0;
  EXPECT_EQ(Random::splitmix64(x), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(Random::splitmix64(x), 0x6E789E6AA1B965F4ull);
  // Seeding is splitmix64 twice, low words first; this pins the seed expansion.
  Random s(42);
  // A change in how the seed is expanded would alter the stream of every seeded generator, even
  // with the generator step itself unchanged.
  const std::uint32_t seeded[] = {1776835114u, 4165204688u, 17111135u, 2317295270u};
  for (std::uint32_t e : seeded) EXPECT_EQ(s.nextU32(), e);
}

TEST(Random, SameSeedSameStream) {
  Random a(2024), b(2024), c(2025);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const auto va = a.nextU32();
    ASSERT_EQ(va, b.nextU32());
    differs |= va != c.nextU32();
  }
  EXPECT_TRUE(differs);
  // Reseeding restarts; a saved state resumes exactly.
  a.setSeed(2024);
  Random fresh(2024);
  EXPECT_EQ(a.nextU64(), fresh.nextU64());
  const Random::State saved = a.state();
  const float f1 = a.floatRange(-5, 5);
  const int i1 = a.intRange(0, 1000);
  // Restoring the state must replay the draws in the same order, the float first and then the int.
  a.setState(saved);
  EXPECT_EQ(a.floatRange(-5, 5), f1);
  EXPECT_EQ(a.intRange(0, 1000), i1);
  // The all-zero state would be stuck at zero.
  a.setState({0, 0, 0, 0});
  // setState has to replace such a state, as the generator could never leave it.
  EXPECT_NE(a.state(), (Random::State{0, 0, 0, 0}));
}

TEST(Random, GlobalInstanceIsSeedable) {
  setSeed(77);
  Random ref(77);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rng().nextU32(), ref.nextU32());
  rng().setSeed(77);
  EXPECT_EQ(rng().intRange(0, 100), Random(77).intRange(0, 100));
}

TEST(Random, IntRangeIsHalfOpen) {
  Random r(1);
  std::array<int, 6> counts{};
  for (int i = 0; i < 60000; ++i) {
    const int v = r.intRange(-2, 4);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 4);
    ++counts[static_cast<std::size_t>(v + 2)];
  }
  // Six values share 60000 draws, 10000 each with a standard deviation of about 91.
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  EXPECT_EQ(r.intRange(5, 5), 5);
  // An empty or reversed range returns its first argument.
  EXPECT_EQ(r.intRange(5, 3), 5);
  EXPECT_EQ(r.intRange(7, 8), 7);
  constexpr int lo = std::numeric_limits<int>::min();
  constexpr int hi = std::numeric_limits<int>::max();
  bool negative = false, positive = false;
  for (int i = 0; i < 1000; ++i) {
    // The width of this range, 2^32 - 1, does not fit in an int, so computing it as a signed
    // difference would overflow.
    const int v = r.intRange(lo, hi);
    ASSERT_LT(v, hi);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(Random, FloatRangeIsClosed) {
  Random r(2);
  float mn = 10, mx = -10;
  double sum = 0;
  for (int i = 0; i < 100000; ++i) {
    const float v = r.floatRange(0.1f, 0.3f);
    ASSERT_GE(v, 0.1f);
    ASSERT_LE(v, 0.3f);
    mn = std::min(mn, v);
    mx = std::max(mx, v);
    sum += v;
  }
  EXPECT_LT(mn, 0.1001f);
  EXPECT_GT(mx, 0.2999f);
  EXPECT_NEAR(sum / 100000, 0.2, 0.002);
  for (int i = 0; i < 1000; ++i) {
    const float v = r.floatRange(3, -3);  // reversed ends
    ASSERT_GE(v, -3.0f);
    ASSERT_LE(v, 3.0f);
  }
  EXPECT_EQ(r.floatRange(2.5f, 2.5f), 2.5f);
  // value() reaches both ends: 0 and 1 are each one of 2^24 outcomes, so force them with
  // states whose first output is 0 and 0xFFFFFFFF.
  Random z;
  z.setState({1, 0, 0, 0});
  EXPECT_EQ(z.value(), 0.0f);
  z.setState({0, 0x831C71C7u, 0, 0});
  EXPECT_EQ(z.value(), 1.0f);
  // The draw above advanced the state, so it is set again to force the top value once more.
  z.setState({0, 0x831C71C7u, 0, 0});
  // Exact equality matters: lo + (hi - lo) * 1 can round to a neighbor of hi, even past it.
  EXPECT_EQ(z.floatRange(0.1f, 0.3f), 0.3f);
}

TEST(Random, IndexIsUniform) {
  Random r(3);
  std::array<int, 7> counts{};
  for (int i = 0; i < 70000; ++i) {
    const std::size_t k = r.index(7);
    ASSERT_LT(k, 7u);
    ++counts[k];
  }
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  EXPECT_EQ(r.index(0), 0u);
  EXPECT_EQ(r.index(1), 0u);
  // A size above 2^32 needs more than one 32-bit draw to reach all indices.
  const std::size_t big = (std::size_t{1} << 40) + 3;
  for (int i = 0; i < 100; ++i) ASSERT_LT(r.index(big), big);
}

TEST(Random, Chance) {
  Random r(4);
  int hits = 0;
  for (int i = 0; i < 40000; ++i) hits += r.chance(0.25f) ? 1 : 0;
  EXPECT_NEAR(hits, 10000, 400);
  for (int i = 0; i < 100; ++i) {
    // The outcomes at 0 and 1 must be certain, although value() can return exactly 0 and exactly
    // 1.
    ASSERT_FALSE(r.chance(0.0f));
    ASSERT_FALSE(r.chance(-1.0f));
    ASSERT_TRUE(r.chance(1.0f));
  }
}

TEST(Random, PointsInDiscAndBall) {
  Random r(5);
  Vec2 mean2(0);
  int outerDisc = 0;
  for (int i = 0; i < 20000; ++i) {
    const Vec2 p = r.insideUnitCircle();
    ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
    mean2 += p;
    // Drawing the radius uniformly would put only 10% of the points in this ring, against 1 - 0.81
    // = 19% for a uniform area.
    outerDisc += glm::length(p) > 0.9f ? 1 : 0;
  }
  EXPECT_LT(glm::length(mean2 / 20000.0f), 0.02f);
  // Uniform over the area: the ring beyond 0.9 holds 19% of the disc.
  EXPECT_NEAR(outerDisc / 20000.0, 0.19, 0.015);
  Vec3 mean3(0);
  int innerBall = 0;
  for (int i = 0; i < 20000; ++i) {
    const Vec3 p = r.insideUnitSphere();
    ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
    mean3 += p;
    // A uniformly drawn radius would put half of the points here.
    innerBall += glm::length(p) < 0.5f ? 1 : 0;
  }
  EXPECT_LT(glm::length(mean3 / 20000.0f), 0.02f);
  EXPECT_NEAR(innerBall / 20000.0, 0.125, 0.01);  // volume fraction 0.5^3
}

TEST(Random, UnitVectors) {
  Random r(6);
  Vec3 mean(0);
  std::array<int, 8> octants{};
  for (int i = 0; i < 40000; ++i) {
    const Vec3 v = r.onUnitSphere();
    ASSERT_NEAR(glm::length(v), 1.0f, 1e-5f);
    mean += v;
    // The three signs form an index from 0 to 7: x and z positive with y negative gives 1 | 4 = 5.
    ++octants[(v.x > 0 ? 1 : 0) | (v.y > 0 ? 2 : 0) | (v.z > 0 ? 4 : 0)];
  }
  EXPECT_LT(glm::length(mean / 40000.0f), 0.02f);
  for (int c : octants) EXPECT_NEAR(c, 5000, 300);
  for (int i = 0; i < 1000; ++i) ASSERT_NEAR(glm::length(r.onUnitCircle()), 1.0f, 1e-5f);
}
