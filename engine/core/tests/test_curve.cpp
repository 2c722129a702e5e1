/*
 * Checks piecewise curves by building small key lists and comparing the value at chosen times with
 * results worked out by hand. The tests go from the empty curve through linear, Hermite and
 * constant interpolation to key editing, wrapping outside the key range, automatic tangents and
 * JSON. Each test builds its own curves, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "engine/core/curve.hpp"
#include "engine/core/json.hpp"

using namespace engine;

TEST(Curve, EmptyAndSingleKey) {
  EXPECT_EQ(Curve().evaluate(0.3f), 0.0f);
  const Curve c = Curve::constant(2.5f);
  EXPECT_EQ(c.evaluate(-10), 2.5f);
  EXPECT_EQ(c.evaluate(0), 2.5f);
  EXPECT_EQ(c.evaluate(10), 2.5f);
}

TEST(Curve, LinearIsClampedOutsideTheKeys) {
  const Curve c = Curve::linear(0, 1, 1, 0);
  const float cases[][2] = {{-1, 1}, {0, 1}, {0.25f, 0.75f}, {0.5f, 0.5f}, {1, 0}, {3, 0}};
  for (const auto& k : cases) EXPECT_FLOAT_EQ(c.evaluate(k[0]), k[1]) << k[0];
  // Linear mode ignores tangents, Hermite with matching slopes follows the same line.
  Curve h = c;
  h.setInterp(CurveInterp::Hermite);
  for (float t = 0; t <= 1.0f; t += 0.125f) EXPECT_NEAR(h(t), c(t), 1e-6f) << t;
}

TEST(Curve, HermiteUsesTangentsAsSlopes) {
  // Flat ends: smoothstep between the values.
  const Curve e = Curve::easeInOut(0, 0, 2, 10);
  EXPECT_FLOAT_EQ(e.evaluate(1), 5.0f);
  // A quarter of the way along, smoothstep gives 3 * 0.0625 - 2 * 0.015625 = 0.15625 of the rise
  // of 10. The check at 1.5 is the mirror image, because both ends are flat.
  EXPECT_FLOAT_EQ(e.evaluate(0.5f), 10.0f * 0.15625f);
  EXPECT_FLOAT_EQ(e.evaluate(1.5f), 10.0f * (1 - 0.15625f));
  // The slope leaving the first key is its out tangent, the slope arriving the in tangent,
  // whatever the segment length.
  const Curve s({{1, 0, 0, 3}, {3, 1, -2, 0}});
  const float h = 1e-3f;
  EXPECT_NEAR((s(1 + h) - s(1)) / h, 3.0f, 0.02f);
  EXPECT_NEAR((s(3) - s(3 - h)) / h, -2.0f, 0.02f);
  EXPECT_EQ(s(0), 0.0f);
  EXPECT_EQ(s(4), 1.0f);
}

TEST(Curve, ConstantSteps) {
  const Curve c({{0, 1}, {0.5f, 2}, {1, 3}}, CurveInterp::Constant);
  EXPECT_EQ(c(0.49f), 1.0f);
  EXPECT_EQ(c(0.5f), 2.0f);
  EXPECT_EQ(c(0.99f), 2.0f);
  EXPECT_EQ(c(1.0f), 3.0f);
}

TEST(Curve, KeysStaySortedAndEqualTimesMakeAStep) {
  Curve c({}, CurveInterp::Linear);
  c.addKey(2, 5);
  c.addKey(0, 0);
  EXPECT_EQ(c.addKey(1, 1), 1u);
  EXPECT_EQ(c.addKey(1, 5), 2u);  // after the existing key at t = 1
  ASSERT_EQ(c.size(), 4u);
  EXPECT_FLOAT_EQ(c(0.5f), 0.5f);
  // Just before the shared time the curve still heads for the first of the two keys; at the time
  // itself the last one takes over.
  EXPECT_NEAR(c(0.999f), 1.0f, 1e-3f);
  EXPECT_EQ(c(1.0f), 5.0f);
  EXPECT_EQ(c(1.5f), 5.0f);
  // Index 2 is the key (1, 5). Without it the segment runs from (1, 1) to (2, 5), so 1.5 gives 3.
  c.removeKey(2);
  c.removeKey(99);  // out of range: ignored
  EXPECT_FLOAT_EQ(c(1.5f), 3.0f);
  // The constructor sorts too, keeping the given order for equal times.
  const Curve d({{1, 9}, {0, 0}, {1, 4}}, CurveInterp::Linear);
  EXPECT_EQ(d.keys()[1].value, 9.0f);
  EXPECT_EQ(d.keys()[2].value, 4.0f);
}

TEST(Curve, WrapModes) {
  Curve c({{1, 0}, {3, 2}}, CurveInterp::Linear, CurveWrap::Loop);
  // The key range is 2 long, so 3.5 wraps to 1.5 and 0.5 wraps to 2.5.
  EXPECT_FLOAT_EQ(c(3.5f), 0.5f);
  EXPECT_FLOAT_EQ(c(0.5f), 1.5f);
  EXPECT_FLOAT_EQ(c(3.0f), 2.0f);  // the last key's own time keeps its value
  c.setWrap(CurveWrap::PingPong);
  // Time is mirrored at the ends: 3.5 folds back to 2.5, 0.5 folds to 1.5, and 5.5 has turned
  // twice and lands on 1.5.
  EXPECT_FLOAT_EQ(c(3.5f), 1.5f);
  EXPECT_FLOAT_EQ(c(5.5f), 0.5f);
  EXPECT_FLOAT_EQ(c(0.5f), 0.5f);
  c.setWrap(CurveWrap::Clamp);
  EXPECT_EQ(c(-100), 0.0f);
  EXPECT_EQ(c(100), 2.0f);
}

TEST(Curve, SmoothTangentsFollowTheNeighbours) {
  Curve c({{0, 0}, {1, 2}, {2, 4}, {4, 8}});
  c.smoothTangents();
  for (const auto& k : c.keys()) {
    EXPECT_FLOAT_EQ(k.inTangent, 2.0f);
    EXPECT_FLOAT_EQ(k.outTangent, 2.0f);
  }
  for (float t = 0; t <= 4.0f; t += 0.25f) EXPECT_NEAR(c(t), 2 * t, 1e-5f) << t;
  Curve peak({{0, 0}, {1, 1}, {2, 0}});
  peak.smoothTangents();
  // The slopes on either side are 1 and -1 and cancel at the peak; the end key has one neighbour
  // and takes that segment's slope.
  EXPECT_EQ(peak.keys()[1].outTangent, 0.0f);
  EXPECT_FLOAT_EQ(peak.keys()[0].outTangent, 1.0f);
}

TEST(Curve, JsonRoundTrip) {
  const Curve c({{0, 1, 0, -0.5f}, {0.25f, 0.1f, 2, 2}, {1, 0}}, CurveInterp::Hermite, CurveWrap::PingPong);
  const Json j = toJson(c);
  EXPECT_EQ(
      dumpJson(j),
      R"({"interp":"Hermite","wrap":"PingPong","keys":[[0.0,1.0,0.0,-0.5],[0.25,0.1,2.0,2.0],[1.0,0.0,0.0,0.0]]})");
  Curve back;
  // Going through text, not just the Json value, also proves that 0.1f survives printing and
  // parsing exactly.
  ASSERT_TRUE(readJson(*parseJson(dumpJson(j)), back));
  EXPECT_EQ(back, c);
}

TEST(Curve, JsonShortFormsAndErrors) {
  Curve c;
  ASSERT_TRUE(readJson(Json(3), c));
  EXPECT_EQ(c(0.7f), 3.0f);
  ASSERT_TRUE(readJson(Json::parse(R"({"interp":"Linear","keys":[[0,0],[1,4]]})"), c));
  EXPECT_EQ(c.interp(), CurveInterp::Linear);
  EXPECT_EQ(c.wrap(), CurveWrap::Clamp);
  EXPECT_FLOAT_EQ(c(0.5f), 2.0f);
  // A rejected read must leave the target as it was, so the last good curve is kept for
  // comparison.
  const Curve before = c;
  const char* bad[] = {
      R"({"interp":"linear","keys":[]})",  // names are exact
      R"({"keys":[[0,1,2]]})",             // three numbers
      R"({"keys":[[0,"x"]]})",
      R"({"keys":{}})",
      R"({"keys":[], "extra":1})",  // unknown key
      R"("Hermite")",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(readJson(Json::parse(text), c)) << text;
    EXPECT_EQ(c, before) << text;
  }
}
