/*
 * Checks boxes, rays, planes and colours with inputs small enough to work out by hand. Boxes are
 * built from a centre and a full size but keep half sizes, rays normalise their direction so that
 * hit distances are real lengths, and a plane is a unit normal with an offset. The colour tests
 * cover conversion between bytes and floats, blending and channel products.
 */
#include <gtest/gtest.h>

#include "engine/core/geometry.hpp"

using namespace engine;

TEST(Bounds, CentreSizeMinMax) {
  const Bounds b(Vec3(1, 2, 3), Vec3(2, 4, 6));
  EXPECT_EQ(b.extents, Vec3(1, 2, 3));
  EXPECT_EQ(b.size(), Vec3(2, 4, 6));
  EXPECT_EQ(b.min(), Vec3(0, 0, 0));
  EXPECT_EQ(b.max(), Vec3(2, 4, 6));
  const Bounds c = Bounds::fromMinMax(Vec3(-1, -2, -3), Vec3(3, 2, 1));
  EXPECT_EQ(c.center, Vec3(1, 0, -1));
  EXPECT_EQ(c.size(), Vec3(4, 4, 4));
}

TEST(Bounds, ExpandGrowsTheSize) {
  Bounds b(Vec3(0), Vec3(2, 2, 2));
  // The amount is added to the whole size, half on each side: 2 + 1 = 3. A negative component
  // shrinks its axis, as z does below from 3 to 2.
  b.expand(1.0f);
  EXPECT_EQ(b.size(), Vec3(3, 3, 3));
  EXPECT_EQ(b.center, Vec3(0));
  b.expand(Vec3(1, 0, -1));
  EXPECT_EQ(b.size(), Vec3(4, 3, 2));
}

TEST(Bounds, ZeroBoxKeepsTheOriginWhenEncapsulating) {
  Bounds b;  // zero box at the origin
  EXPECT_EQ(b.size(), Vec3(0));
  EXPECT_TRUE(b.contains(Vec3(0)));
  // The default box is a point at the origin, not an empty box, so the origin stays inside after
  // growing. Code that bounds a set of points has to start from one of them, or the origin is
  // included.
  b.encapsulate(Vec3(2, 3, 4));
  EXPECT_EQ(b.min(), Vec3(0));
  EXPECT_EQ(b.max(), Vec3(2, 3, 4));
  b.encapsulate(Vec3(-1, 1, 1));
  EXPECT_EQ(b.min(), Vec3(-1, 0, 0));
  b.encapsulate(Bounds(Vec3(10, 0, 0), Vec3(2, 2, 2)));
  EXPECT_EQ(b.min(), Vec3(-1, -1, -1));
  EXPECT_EQ(b.max(), Vec3(11, 3, 4));
}

TEST(Bounds, ContainsAndIntersectsIncludeTheFaces) {
  const Bounds b(Vec3(0), Vec3(2, 2, 2));
  EXPECT_TRUE(b.contains(Vec3(1, 1, 1)));
  EXPECT_TRUE(b.contains(Vec3(0, -1, 0.5f)));
  EXPECT_FALSE(b.contains(Vec3(1.001f, 0, 0)));
  EXPECT_FALSE(b.contains(Vec3(0, 0, -1.5f)));
  EXPECT_TRUE(b.intersects(Bounds(Vec3(2, 0, 0), Vec3(2, 2, 2))));  // touching
  EXPECT_FALSE(b.intersects(Bounds(Vec3(2.1f, 0, 0), Vec3(2, 2, 2))));
  EXPECT_FALSE(b.intersects(Bounds(Vec3(0, 0, 5), Vec3(2, 2, 2))));
  // Each axis is clamped to the box on its own: 5 becomes 1, 0.5 stays, -3 becomes -1. The squared
  // distance is to the nearest point, so 4 against the face at 1 gives 3 * 3 = 9, and inside it is
  // 0.
  EXPECT_EQ(b.closestPoint(Vec3(5, 0.5f, -3)), Vec3(1, 0.5f, -1));
  EXPECT_EQ(b.sqrDistance(Vec3(4, 0, 0)), 9.0f);
  EXPECT_EQ(b.sqrDistance(Vec3(0.5f, 0, 0)), 0.0f);
}

TEST(Bounds, RayIntersection) {
  const Bounds b(Vec3(0), Vec3(2, 2, 2));
  float d = -1;
  ASSERT_TRUE(b.intersectRay(Ray(Vec3(0, 0, -5), Vec3(0, 0, 1)), d));
  EXPECT_FLOAT_EQ(d, 4.0f);
  ASSERT_TRUE(b.intersectRay(Ray(Vec3(0.5f, 0, 0), Vec3(1, 1, 0)), d));
  EXPECT_EQ(d, 0.0f);                                                    // starts inside
  EXPECT_FALSE(b.intersectRay(Ray(Vec3(0, 0, -5), Vec3(0, 0, -1)), d));  // points away
  EXPECT_FALSE(b.intersectRay(Ray(Vec3(0, 3, -5), Vec3(0, 0, 1)), d));   // parallel, outside slab
  ASSERT_TRUE(b.intersectRay(Ray(Vec3(-5, -5, 0), Vec3(1, 1, 0)), d));
  EXPECT_NEAR(d, 4.0f * std::sqrt(2.0f), 1e-5f);
}

TEST(Ray, DirectionIsNormalised) {
  const Ray r(Vec3(1, 0, 0), Vec3(0, 0, 10));
  EXPECT_EQ(r.direction, Vec3(0, 0, 1));
  EXPECT_EQ(r.point(2.5f), Vec3(1, 0, 2.5f));
  EXPECT_EQ(Ray(Vec3(0), Vec3(0)).direction, Vec3(0));
}

TEST(Plane, FromNormalAndPoint) {
  const Plane p(Vec3(0, 2, 0), Vec3(5, 3, -7));
  EXPECT_EQ(p.normal, Vec3(0, 1, 0));
  // The offset is minus the dot product of unit normal and point, so the signed distance here is y
  // - 3.
  EXPECT_EQ(p.distance, -3.0f);
  EXPECT_EQ(p.signedDistance(Vec3(1, 5, 1)), 2.0f);
  EXPECT_EQ(p.signedDistance(Vec3(1, 0, 1)), -3.0f);
  EXPECT_TRUE(p.getSide(Vec3(0, 3.5f, 0)));
  EXPECT_FALSE(p.getSide(Vec3(0, 3, 0)));  // on the plane
  EXPECT_FALSE(p.getSide(Vec3(0, 2, 0)));
  EXPECT_TRUE(p.sameSide(Vec3(0, 4, 0), Vec3(9, 9, 9)));
  EXPECT_FALSE(p.sameSide(Vec3(0, 4, 0), Vec3(0, 1, 0)));
  EXPECT_EQ(p.closestPoint(Vec3(1, 10, 2)), Vec3(1, 3, 2));
  const Plane f = p.flipped();
  EXPECT_EQ(f.signedDistance(Vec3(1, 5, 1)), -2.0f);
}

TEST(Plane, FromThreePointsCounterClockwise) {
  // The normal is the cross product of the edges from the first point to the second and third: x
  // cross y gives +z. Swapping the last two points flips it.
  const Plane p(Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(0, 1, 1));
  EXPECT_EQ(p.normal, Vec3(0, 0, 1));
  EXPECT_EQ(p.signedDistance(Vec3(3, 3, 4)), 3.0f);
  const Plane q(Vec3(0, 0, 1), Vec3(0, 1, 1), Vec3(1, 0, 1));  // clockwise: flipped
  EXPECT_EQ(q.normal, Vec3(0, 0, -1));
  Plane r;
  r.set3Points(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0));
  EXPECT_EQ(r.normal, Vec3(0, 1, 0));
}

TEST(Plane, RayEntryDistance) {
  const Plane p(Vec3(0, 0, 1), Vec3(0, 0, 0));
  float enter = -99;
  EXPECT_TRUE(p.raycast(Ray(Vec3(1, 2, -5), Vec3(0, 0, 3)), enter));
  // The direction is given with length 3 but normalised, so the distance is 5, not 5/3.
  EXPECT_FLOAT_EQ(enter, 5.0f);
  EXPECT_TRUE(p.raycast(Ray(Vec3(0, 0, 4), Vec3(0, 0, -1)), enter));  // from the other side
  EXPECT_FLOAT_EQ(enter, 4.0f);
  EXPECT_FALSE(p.raycast(Ray(Vec3(0, 0, -5), Vec3(0, 0, -1)), enter));  // behind
  // The out value is written on failure too: negative for a plane behind the ray, 0 for a parallel
  // one. Callers must go by the return value.
  EXPECT_FLOAT_EQ(enter, -5.0f);
  EXPECT_FALSE(p.raycast(Ray(Vec3(0, 0, -5), Vec3(1, 0, 0)), enter));  // parallel
  EXPECT_EQ(enter, 0.0f);
  // Slanted: the distance is along the ray, so the hit point lies on the plane.
  const Ray slant(Vec3(0, 0, -2), Vec3(1, 0, 1));
  ASSERT_TRUE(p.raycast(slant, enter));
  EXPECT_NEAR(p.signedDistance(slant.point(enter)), 0.0f, 1e-6f);
}

TEST(Color, FromBytesDividesBy255) {
  const Color c = Color::fromBytes(255, 128, 0, 51);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.g, 128.0f / 255.0f);
  EXPECT_EQ(c.b, 0.0f);
  EXPECT_EQ(c.a, 0.2f);
  EXPECT_EQ(Color32(10, 20, 30).toColor(), Color::fromBytes(10, 20, 30, 255));
  static_assert(Color::fromBytes(255, 255, 255).a == 1.0f);
}

TEST(Color, EightBitRoundTripAndClamp) {
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    const Color32 c(b, static_cast<std::uint8_t>(255 - v), b, b);
    ASSERT_EQ(Color32::fromColor(c.toColor()), c) << v;
  }
  // Out-of-range channels are clamped, and 0.5 * 255 = 127.5 rounds up to 128.
  EXPECT_EQ(Color32::fromColor(Color(2.0f, -1.0f, 0.5f, 1.0f)), Color32(255, 0, 128, 255));
}

TEST(Color, LerpIsClamped) {
  const Color a(0, 0, 0, 0);
  const Color b(1, 0.5f, 0.25f, 1);
  EXPECT_EQ(lerp(a, b, 0.5f), Color(0.5f, 0.25f, 0.125f, 0.5f));
  EXPECT_EQ(lerp(a, b, 3.0f), b);
  EXPECT_EQ(lerp(a, b, -3.0f), a);
  // The unclamped form carries on past b: at 2 it gives twice b, because a is zero.
  EXPECT_EQ(lerpUnclamped(a, b, 2.0f), Color(2, 1, 0.5f, 2));
  EXPECT_EQ(Color::white().withAlpha(0.5f), Color(1, 1, 1, 0.5f));
  EXPECT_EQ(Color(0.5f, 1, 1, 1) * Color(0.5f, 0.5f, 1, 0), Color(0.25f, 0.5f, 1, 0));
}
