/*
 * Pins down the numeric contract of the math helpers: degree-based euler angles, quaternion
 * construction and blending, clamped scalars, angle wrapping and rounding. Expected results come
 * from hand-computed tables, from glm used as an independent reference, or from round trips over
 * seeded random input. Rotations are compared through approxEqual or by rotating known vectors,
 * because q and -q are the same rotation and their components need not match. Exact comparisons
 * are kept for results that must carry no rounding noise, such as clamped ends, identities and
 * zeros.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/math.hpp"
#include "engine/core/random.hpp"

using namespace engine;

namespace {

// Absolute tolerance for vectors of about unit length. Float steps near 1 are about 1.2e-7, so
// this leaves room for some eighty of them; larger values need a tolerance of their own.
constexpr float kTol = 1e-5f;

::testing::AssertionResult vecNear(const Vec3& a, const Vec3& b, float tol = kTol) {
  // One bound on the length of the difference covers all three components. A NaN component makes
  // the comparison false, so it is reported as a failure.
  if (glm::length(a - b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Independent composition with glm's radian angle-axis: z first, then x, then y.
Quat referenceEuler(float x, float y, float z) {
  const Quat qx = glm::angleAxis(glm::radians(x), Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(glm::radians(y), Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(glm::radians(z), Vec3(0, 0, 1));
  // The rightmost factor acts on a vector first, so turning about z first means writing qz last.
  return qy * qx * qz;
}

}  // namespace

TEST(Euler, AxisDirectionsFollowTheRightHandRule) {
  struct Case {
    Vec3 euler, in, out;
  } cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // about y: +z toward +x
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // about z: +x toward +y
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // about x: +y toward +z, so forward tilts down
      {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, -90, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    // The rows with a negative angle pin the sign as well as the axis: -90 about y carries +x to
    // +z, where +90 would carry it to -z.
    EXPECT_TRUE(vecNear(euler(c.euler) * c.in, c.out)) << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z;
  }
}

TEST(Euler, OrderIsZThenXThenY) {
  const float triples[][3] = {{30, 40, 50}, {-87.5f, 90, 0}, {345, 0, 0}, {10, -120, 75}, {0, -90, 33}};
  for (const auto& t : triples) {
    // Two ways of composing the same rotation may end with opposite signs, so the quaternions are
    // not compared component by component.
    EXPECT_TRUE(approxEqual(euler(t[0], t[1], t[2]), referenceEuler(t[0], t[1], t[2])))
        << t[0] << "," << t[1] << "," << t[2];
  }
  // The order matters: rotating z then x differs from x then z.
  EXPECT_FALSE(approxEqual(euler(90, 0, 90), glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1)) *
                                                 glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0))));
}

// A rotation has more than one euler triple: (x, y, z) and (180 - x, y + 180, z + 180) are the
// same turn. The rows keep x within 90 degrees of zero, modulo 360, so the input itself is what
// comes back, shifted into 0 to 360: -87.5 reads 272.5 and 765 reads 45.
TEST(Euler, ReadBackTable) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{0, -270, 0}, {0, 90, 0}},         {{-87.5f, 90, 0}, {272.5f, 90, 0}},
      {{345, 0, 0}, {345, 0, 0}},         {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}}, {{0, 0, 0}, {0, 0, 0}},
      {{0, 720 + 45, 0}, {0, 45, 0}},     {{0, 180, 0}, {0, 180, 0}},
      {{0, 0, -0.00001f}, {0, 0, 0}},  // within 1e-4 of 360 reads 0
      {{0, 359.99995f, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Vec3 e = toEuler(euler(c.in));
    EXPECT_TRUE(vecNear(e, c.out, 2e-3f)) << "in " << c.in.x << "," << c.in.y << "," << c.in.z;
  }
}

TEST(Euler, ReadBackIsNeverNegativeZeroOr360) {
  // Adding 360 to an angle this small rounds to exactly 360.0f, since floats there are about 3e-5
  // apart. That would fall outside the half-open range, so 0 is expected.
  const Vec3 e = toEuler(euler(0, 0, -1e-6f));
  EXPECT_EQ(e.z, 0.0f);
  // Negative zero compares equal to 0.0f, so only signbit can tell the two apart.
  EXPECT_FALSE(std::signbit(e.x));
  EXPECT_FALSE(std::signbit(e.y));
  EXPECT_FALSE(std::signbit(e.z));
}

TEST(Euler, GimbalLockPutsEverythingInYaw) {
  // x = 90: y and z turn about the same axis, y - z survives.
  const Vec3 up = toEuler(euler(90, 30, 40));
  EXPECT_NEAR(up.x, 90.0f, 1e-3f);
  EXPECT_EQ(up.z, 0.0f);
  // 30 - 40 is -10, which reads as 350.
  EXPECT_NEAR(up.y, 350.0f, 1e-3f);
  // The triple differs from the input, (90, 350, 0) against (90, 30, 40), yet it must rebuild the
  // same rotation.
  EXPECT_TRUE(approxEqual(euler(up), euler(90, 30, 40)));
  // x = -90: y + z survives.
  const Vec3 down = toEuler(euler(-90, 30, 40));
  EXPECT_NEAR(down.x, 270.0f, 1e-3f);
  EXPECT_EQ(down.z, 0.0f);
  // 30 + 40 = 70, and x = -90 reads as 270.
  EXPECT_NEAR(down.y, 70.0f, 1e-3f);
  EXPECT_TRUE(approxEqual(euler(down), euler(-90, 30, 40)));
}

TEST(Euler, RandomTriplesRoundTrip) {
  // The fixed seed makes a failing triple come up again on the next run.
  Random r(1234);
  int nearLock = 0;
  for (int i = 0; i < 5000; ++i) {
    const Vec3 in(r.floatRange(-720, 720), r.floatRange(-720, 720), r.floatRange(-720, 720));
    const Quat q = euler(in);
    const Vec3 e = toEuler(q);
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(e[k], 0.0f);
      ASSERT_LT(e[k], 360.0f);
    }
    // Within 0.81 degrees of straight up or down the read-back treats the rotation as locked
    // (z = 0), which is only close: the dropped part is at most twice that margin.
    const float margin = std::fabs(90.0f - std::fabs(wrapAngle(e.x)));
    // For example, e.x = 270.5 wraps to -89.5 and gives a margin of 0.5, so z must be 0 and the
    // rebuilt rotation may be off by at most 1.01 degrees.
    if (margin < 0.811f) {
      ++nearLock;
      ASSERT_EQ(e.z, 0.0f);
      ASSERT_LE(angleBetween(euler(e), q), 2.0f * margin + 0.01f) << in.x << "," << in.y << "," << in.z;
    } else {
      ASSERT_TRUE(approxEqual(euler(e), q)) << in.x << "," << in.y << "," << in.z;
    }
  }
  // Without a triple near the lock, the looser branch above would pass without having been tested.
  EXPECT_GT(nearLock, 0);
  // Just outside the lock threshold the round trip is still exact.
  for (float x : {89.0f, 89.18f, -89.18f, 270.9f}) {
    // These x values lie 1, 0.82, 0.82 and 0.9 degrees from straight up or down, so z = 60 must
    // survive the read-back.
    const Quat q = euler(x, 25, 60);
    EXPECT_NE(toEuler(q).z, 0.0f) << x;
    EXPECT_TRUE(approxEqual(euler(toEuler(q)), q)) << x;
  }
}

TEST(Euler, NonUnitQuaternionReadsLikeItsNormal) {
  const Quat q = euler(12, 34, 56);
  // Scaling all four components keeps the rotation meant, so the read-back must not depend on the
  // quaternion's length.
  EXPECT_TRUE(vecNear(toEuler(q * 3.0f), toEuler(q), 1e-3f));
}

TEST(WrapAngle, MapsOntoMinus180To180) {
  // The range is open at -180 and closed at 180: -180 maps to 180, while 180.5 becomes -179.5.
  const float cases[][2] = {{0, 0},   {90, 90},   {180, 180},  {180.5f, -179.5f}, {270, -90}, {359, -1},
                            {360, 0}, {-270, 90}, {-180, 180}, {730, 10},         {-90, -90}, {-360, 0}};
  for (const auto& c : cases) EXPECT_NEAR(wrapAngle(c[0]), c[1], 1e-4f) << c[0];
}

TEST(Quaternion, AngleAxisInDegrees) {
  // The axis has length 2, so this also fails if the axis is used without being normalized.
  EXPECT_TRUE(vecNear(angleAxis(90, Vec3(0, 0, 2)) * Vec3(1, 0, 0), Vec3(0, 1, 0)));
  EXPECT_TRUE(vecNear(angleAxis(-90, Vec3(0, 1, 0)) * Vec3(1, 0, 0), Vec3(0, 0, 1)));
  // A zero axis has no direction to normalize; the result is the identity instead of NaN.
  EXPECT_TRUE(approxEqual(angleAxis(45, Vec3(0)), identityQuat()));
  EXPECT_TRUE(approxEqual(angleAxis(40, Vec3(0, 1, 0)), euler(0, 40, 0)));
  EXPECT_TRUE(vecNear(rotate(angleAxis(180, Vec3(0, 1, 0)), Vec3(1, 0, 0)), Vec3(-1, 0, 0)));
}

TEST(Quaternion, AngleBetween) {
  EXPECT_NEAR(angleBetween(identityQuat(), angleAxis(90, Vec3(0, 1, 0))), 90.0f, 1e-3f);
  // The plain difference is 340 degrees; the angle wanted is the shorter way round, 20.
  EXPECT_NEAR(angleBetween(euler(0, 0, 10), euler(0, 0, 350)), 20.0f, 1e-3f);
  const Quat q = euler(10, 20, 30);
  // Exact zero is a strict demand: a dot product one float step below 1 would already read as
  // about 0.04 degrees through acos, and one above 1 would give NaN.
  EXPECT_EQ(angleBetween(q, q), 0.0f);
  EXPECT_EQ(angleBetween(q, -q), 0.0f);  // same rotation
}

TEST(Quaternion, ApproxEqualThreshold) {
  const Quat q = euler(10, 20, 30);
  EXPECT_TRUE(approxEqual(q, -q));
  // This pair brackets the threshold: a turn of 0.1 degrees still counts as equal, one of 0.3 does
  // not.
  EXPECT_TRUE(approxEqual(q, q * angleAxis(0.1f, Vec3(0, 1, 0))));
  EXPECT_FALSE(approxEqual(q, q * angleAxis(0.3f, Vec3(0, 1, 0))));
}

TEST(LookRotation, ZeroForwardGivesIdentity) {
  EXPECT_EQ(lookRotation(Vec3(0)), identityQuat());
  EXPECT_EQ(lookRotation(Vec3(1e-7f, 0, 0)), identityQuat());
}

TEST(LookRotation, AxesFollowForwardAndUp) {
  // None of these is parallel to the default up, and most are not unit length, so normalization is
  // covered too.
  const Vec3 forwards[] = {{1, 0, 0}, {0, 0, -1}, {1, 0, 1}, {0.3f, -0.5f, 2}, {-4, 1, 0}};
  for (const Vec3& f : forwards) {
    const Quat q = lookRotation(f);
    const Vec3 fz = q * Vec3(0, 0, 1);
    const Vec3 fy = q * Vec3(0, 1, 0);
    const Vec3 fx = q * Vec3(1, 0, 0);
    EXPECT_TRUE(vecNear(fz, glm::normalize(f)));
    // Right is up cross forward: for forward +x that is (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_TRUE(vecNear(fx, glm::normalize(glm::cross(Vec3(0, 1, 0), f))));
    EXPECT_NEAR(glm::dot(fx, Vec3(0, 1, 0)), 0.0f, kTol);  // right stays level
    // A level right axis alone would also allow an upside-down frame; this rules it out.
    EXPECT_GT(fy.y, 0.0f);
  }
  // Euler(0, 90, 0) sends +z to +x, so it is the look rotation along +x.
  EXPECT_TRUE(approxEqual(lookRotation(Vec3(1, 0, 0)), euler(0, 90, 0)));
}

// With forward parallel to up the cross product vanishes and leaves the roll undefined, so a
// substitute up must fix it. The checks on the rotated +y show which substitute was taken.
TEST(LookRotation, ForwardParallelToUpPicksAnotherUp) {
  // Along y: up becomes +z.
  const Quat a = lookRotation(Vec3(0, 1, 0));
  EXPECT_TRUE(vecNear(a * Vec3(0, 0, 1), Vec3(0, 1, 0)));
  EXPECT_TRUE(vecNear(a * Vec3(0, 1, 0), Vec3(0, 0, 1)));
  const Quat b = lookRotation(Vec3(0, -3, 0));
  EXPECT_TRUE(vecNear(b * Vec3(0, 0, 1), Vec3(0, -1, 0)));
  EXPECT_TRUE(vecNear(b * Vec3(0, 1, 0), Vec3(0, 0, 1)));
  // Along z with up z: up becomes +x.
  const Quat c = lookRotation(Vec3(0, 0, 1), Vec3(0, 0, 1));
  EXPECT_TRUE(vecNear(c * Vec3(0, 0, 1), Vec3(0, 0, 1)));
  EXPECT_TRUE(vecNear(c * Vec3(0, 1, 0), Vec3(1, 0, 0)));
  // A zero up behaves like a parallel one.
  const Quat d = lookRotation(Vec3(1, 0, 0), Vec3(0));
  EXPECT_TRUE(vecNear(d * Vec3(0, 0, 1), Vec3(1, 0, 0)));
  EXPECT_TRUE(vecNear(d * Vec3(0, 1, 0), Vec3(0, 0, 1)));
}

TEST(FromToRotation, OppositeVectors) {
  // +x to -x: a half turn about +z, so pointing in the XY plane stays in it.
  const Quat q = fromToRotation(Vec3(1, 0, 0), Vec3(-1, 0, 0));
  EXPECT_TRUE(vecNear(q * Vec3(1, 0, 0), Vec3(-1, 0, 0)));
  // A half turn has w = 0 and its axis in x, y, z. Either sign of that axis is the same rotation,
  // hence the fabs.
  EXPECT_NEAR(std::fabs(q.z), 1.0f, kTol);
  EXPECT_TRUE(vecNear(q * Vec3(0, 1, 0), Vec3(0, -1, 0)));
  EXPECT_TRUE(vecNear(q * Vec3(0, 0, 1), Vec3(0, 0, 1)));
  // +z to -z: +z is not perpendicular, so about +y.
  const Quat r = fromToRotation(Vec3(0, 0, 2), Vec3(0, 0, -1));
  EXPECT_TRUE(vecNear(r * Vec3(0, 0, 1), Vec3(0, 0, -1)));
  EXPECT_NEAR(std::fabs(r.y), 1.0f, kTol);
  // Neither +z nor +y perpendicular: still a proper half turn.
  const Vec3 a = glm::normalize(Vec3(0, 1, 1));
  // Every axis perpendicular to a would do here, so only the image of a is checked.
  EXPECT_TRUE(vecNear(fromToRotation(a, -a) * a, -a));
}

TEST(FromToRotation, ShortestArc) {
  Random r(7);
  for (int i = 0; i < 500; ++i) {
    // The random lengths show that only the directions of a and b count.
    const Vec3 a = r.onUnitSphere() * r.floatRange(0.5f, 3);
    const Vec3 b = r.onUnitSphere() * r.floatRange(0.5f, 3);
    const Quat q = fromToRotation(a, b);
    ASSERT_TRUE(vecNear(q * glm::normalize(a), glm::normalize(b), 1e-4f));
    // Many rotations carry a to b, for instance with an extra spin about b. Requiring the turn to
    // equal the angle between the vectors leaves only the shortest.
    ASSERT_NEAR(angleBetween(identityQuat(), q), angleDeg(a, b), 0.05f);
  }
  EXPECT_EQ(fromToRotation(Vec3(1, 2, 3), Vec3(2, 4, 6)), identityQuat());
  EXPECT_EQ(fromToRotation(Vec3(0), Vec3(1, 0, 0)), identityQuat());
}

TEST(Nlerp, TakesTheShortWayAndClamps) {
  const Quat a = angleAxis(10, Vec3(0, 0, 1));
  const Quat b = angleAxis(350, Vec3(0, 0, 1));  // -10 the short way; dot(a, b) < 0
  // Checks the premise: without a negative dot product the sign flip would not be exercised.
  ASSERT_LT(glm::dot(a, b), 0.0f);
  // Averaging the raw components would cancel w, as cos 5 + cos 175 = 0, and leave a half turn
  // about z instead of the identity.
  EXPECT_TRUE(approxEqual(nlerp(a, b, 0.5f), identityQuat()));
  EXPECT_TRUE(approxEqual(nlerp(a, b, 2.0f), b));
  EXPECT_TRUE(approxEqual(nlerp(a, b, -1.0f), a));
  const Quat m = nlerp(a, b, 0.3f);
  EXPECT_NEAR(glm::length(m), 1.0f, 1e-6f);
  EXPECT_NEAR(toEuler(nlerp(identityQuat(), angleAxis(90, Vec3(0, 1, 0)), 0.5f)).y, 45.0f, 1e-3f);
}

TEST(Slerp, ConstantAngularSpeedShortWay) {
  const Quat b = angleAxis(90, Vec3(0, 0, 1));
  // Slerp gives exactly a quarter of the angle at t = 0.25 (nlerp would give about 21.6).
  EXPECT_NEAR(angleBetween(identityQuat(), slerp(identityQuat(), b, 0.25f)), 22.5f, 0.01f);
  EXPECT_TRUE(approxEqual(slerp(angleAxis(10, Vec3(0, 0, 1)), angleAxis(350, Vec3(0, 0, 1)), 0.5f), identityQuat()));
  EXPECT_TRUE(approxEqual(slerp(identityQuat(), b, 5.0f), b));
  // Equal inputs make the sine in the slerp formula zero, so the plain formula would divide zero
  // by zero.
  EXPECT_TRUE(approxEqual(slerp(b, b, 0.5f), b));
}

TEST(Scalars, ClampTestsLowerBoundFirst) {
  const float cases[][4] = {
      // v, lo, hi, expected
      {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {5, 10, 0, 10}, {20, 10, 0, 0}, {-5, 10, 0, 10},
  };
  // With reversed bounds the order of the tests decides: 5 in 10..0 is below lo and gives 10,
  // while 20 passes that test, exceeds hi and gives 0. std::clamp has undefined behavior for such
  // bounds.
  for (const auto& c : cases) EXPECT_EQ(clamp(c[0], c[1], c[2]), c[3]) << c[0] << " in " << c[1] << ".." << c[2];
  EXPECT_EQ(clamp(7, 10, 0), 10);
  EXPECT_EQ(clamp(70, 10, 0), 0);
  EXPECT_EQ(clamp01(1.5f), 1.0f);
  EXPECT_EQ(clamp01(-0.5f), 0.0f);
}

TEST(Scalars, LerpIsClamped) {
  EXPECT_EQ(lerp(2.0f, 4.0f, 0.5f), 3.0f);
  EXPECT_EQ(lerp(2.0f, 4.0f, 1.5f), 4.0f);
  EXPECT_EQ(lerp(2.0f, 4.0f, -1.0f), 2.0f);
  EXPECT_EQ(lerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
  EXPECT_TRUE(vecNear(lerp(Vec3(0), Vec3(2, 4, 6), 2.0f), Vec3(2, 4, 6)));
  EXPECT_EQ(lerp(Vec2(0), Vec2(2, 4), 0.25f), Vec2(0.5f, 1.0f));
  EXPECT_EQ(inverseLerp(2, 4, 3), 0.5f);
  EXPECT_EQ(inverseLerp(2, 4, 9), 1.0f);
  // An empty span would divide by zero; 0 is returned whatever the value.
  EXPECT_EQ(inverseLerp(2, 2, 9), 0.0f);
}

TEST(Scalars, AngleLerpGoesTheShortWay) {
  const float cases[][4] = {
      // a, b, t, expected (mod 360)
      {350, 10, 0.5f, 0}, {10, 350, 0.5f, 0},     {0, 270, 0.5f, -45},
      {0, 90, 2.0f, 90},  {-170, 170, 0.5f, 180}, {720, 30, 1.0f, 30},
  };
  for (const auto& c : cases) {
    // Comparing through deltaAngle ignores whole turns. From -170 to 170 the short way is -20, so
    // halfway is -180, which matches the expected 180.
    EXPECT_NEAR(deltaAngle(lerpAngle(c[0], c[1], c[2]), c[3]), 0.0f, 1e-3f) << c[0] << "->" << c[1];
  }
  EXPECT_EQ(deltaAngle(10, 350), -20.0f);
  EXPECT_EQ(deltaAngle(0, 180), 180.0f);
  // A half turn is equally far both ways; the tie goes to +180.
  EXPECT_EQ(deltaAngle(0, -180), 180.0f);
}

TEST(Scalars, SignedAngleAndAtan2) {
  EXPECT_NEAR(signedAngle(Vec2(1, 0), Vec2(0, 1)), 90.0f, 1e-4f);
  EXPECT_NEAR(signedAngle(Vec2(1, 0), Vec2(0, -2)), -90.0f, 1e-4f);
  EXPECT_NEAR(signedAngle(Vec2(1, 0), Vec2(1, 1)), 45.0f, 1e-4f);
  EXPECT_NEAR(signedAngle(Vec2(0, 1), Vec2(-1, 0)), 90.0f, 1e-4f);
  EXPECT_EQ(signedAngle(Vec2(1, 0), Vec2(-1, 0)), 180.0f);
  EXPECT_EQ(signedAngle(Vec2(1, 0), Vec2(0, 0)), 0.0f);
  EXPECT_NEAR(atan2Deg(1, 0), 90.0f, 1e-5f);
  EXPECT_NEAR(atan2Deg(-1, -1), -135.0f, 1e-4f);
  EXPECT_NEAR(angleDeg(Vec3(1, 0, 0), Vec3(0, 0, 5)), 90.0f, 1e-4f);
  EXPECT_TRUE(vecNear(Vec3(rotate(Vec2(1, 0), 90), 0), Vec3(0, 1, 0)));
}

TEST(Vectors, DistancesAndNormalize) {
  // z is ignored, which leaves the 3-4-5 triangle; with z the next line has 9 + 16 + 100 = 125
  // under the root.
  EXPECT_EQ(distanceXY(Vec3(0, 0, 5), Vec3(3, 4, -5)), 5.0f);
  EXPECT_NEAR(distance(Vec3(0, 0, 5), Vec3(3, 4, -5)), std::sqrt(125.0f), 1e-5f);
  EXPECT_EQ(distance(Vec2(1, 1), Vec2(4, 5)), 5.0f);
  EXPECT_EQ(normalizeSafe(Vec3(0, 3, 4)), Vec3(0, 0.6f, 0.8f));
  // The cutoff for a zero vector lies between this length, 9e-6, and the 2e-5 below, which is
  // still normalized.
  EXPECT_EQ(normalizeSafe(Vec3(9e-6f, 0, 0)), Vec3(0));
  EXPECT_EQ(normalizeSafe(Vec2(0, 2e-5f)), Vec2(0, 1));
  EXPECT_EQ(normalizeSafe(Vec2(0, 0)), Vec2(0));
}

TEST(Rounding, HalfToEvenAndAwayFromZero) {
  struct Case {
    float v, even, away;
  } cases[] = {
      {0.5f, 0, 1},   {1.5f, 2, 2},    {2.5f, 2, 3},        {3.5f, 4, 4},
      {-0.5f, 0, -1}, {-1.5f, -2, -2}, {-2.5f, -2, -3},     {2.4f, 2, 2},
      {2.6f, 3, 3},   {-2.6f, -3, -3}, {0.49999997f, 0, 0}, {8388609.0f, 8388609.0f, 8388609.0f},
      {7, 7, 7},
  };
  for (const auto& c : cases) {
    // Two rows defeat rounding by adding 0.5 and taking the floor: in float 0.49999997 + 0.5
    // becomes 1, and 8388609 + 0.5 becomes 8388610.
    EXPECT_EQ(roundHalfEven(c.v), c.even) << c.v;
    EXPECT_EQ(roundHalfAway(c.v), c.away) << c.v;
    EXPECT_EQ(roundToIntEven(c.v), static_cast<int>(c.even)) << c.v;
    EXPECT_EQ(roundToIntAway(c.v), static_cast<int>(c.away)) << c.v;
  }
  EXPECT_EQ(roundHalfEven(2.5), 2.0);
  EXPECT_EQ(roundHalfEven(-3.5), -4.0);
  EXPECT_TRUE(std::signbit(roundHalfEven(-0.5f)));
}

// Converting NaN or an out-of-range float to an integer is undefined behavior in C++, so these
// functions must settle such input before the cast.
TEST(Rounding, IntegerFormsSaturate) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(roundToIntEven(3e9f), std::numeric_limits<int>::max());
  EXPECT_EQ(roundToIntEven(-3e9f), std::numeric_limits<int>::min());
  // This is exactly the smallest int and fits; its positive counterpart on the next line is one
  // too large and saturates.
  EXPECT_EQ(roundToIntEven(-2147483648.0f), std::numeric_limits<int>::min());
  EXPECT_EQ(roundToIntAway(2147483648.0f), std::numeric_limits<int>::max());
  EXPECT_EQ(roundToIntEven(nan), 0);
  EXPECT_EQ(roundToInt64Even(2.5), 2);
  EXPECT_EQ(roundToInt64Even(1e30), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(roundToInt64Even(-1e30), std::numeric_limits<std::int64_t>::min());
  // The literal is 2^53 + 1, which a double cannot hold; it has already become 2^53 before the
  // call.
  EXPECT_EQ(roundToInt64Even(9007199254740993.0), 9007199254740992);
}

TEST(Scalars, Repeat) {
  EXPECT_EQ(repeat(370, 360), 10.0f);
  EXPECT_EQ(repeat(-10, 360), 350.0f);
  // -1e-8 + 360 rounds to 360.0f, which the half-open range excludes.
  const float r = repeat(-1e-8f, 360);
  EXPECT_GE(r, 0.0f);
  EXPECT_LT(r, 360.0f);
  EXPECT_EQ(repeat(5, 0), 0.0f);
}
