#include "engine/assets/raster.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

float alphaSum(const RasterCanvas& c) {
  double s = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) s += c.pixel(x, y).a;
  return float(s);
}

float maxAlpha(const RasterCanvas& c) {
  float m = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) m = std::max(m, c.pixel(x, y).a);
  return m;
}

const Paint kWhite = Paint::solid(Color::white());

TEST(Raster, PixelAlignedRectIsExactWithNoBleed) {
  RasterCanvas c(10, 10);
  Path p;
  p.addRect(2, 3, 4, 5);
  c.fill(p, Paint::solid(Color::red()));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
      EXPECT_FLOAT_EQ(c.pixel(x, y).a, inside ? 1.0f : 0.0f) << x << "," << y;
    }
  EXPECT_EQ(c.toImage().at(2, 3), Color32(255, 0, 0, 255));
}

TEST(Raster, PartialPixelsGetTheirCoveredArea) {
  // Edges at quarter pixels: left column 3/4 covered, bottom row 1/2, their corner 3/8.
  RasterCanvas c(6, 6);
  Path p;
  p.addRect(0.25f, 0.0f, 3.5f, 2.5f);
  c.fill(p, kWhite);
  EXPECT_NEAR(c.pixel(0, 0).a, 0.75f, 1e-4f);
  EXPECT_NEAR(c.pixel(1, 0).a, 1.0f, 1e-4f);
  EXPECT_NEAR(c.pixel(3, 0).a, 0.75f, 1e-4f);
  EXPECT_NEAR(c.pixel(1, 2).a, 0.5f, 1e-4f);
  EXPECT_NEAR(c.pixel(0, 2).a, 0.375f, 1e-4f);
  EXPECT_NEAR(alphaSum(c), 3.5f * 2.5f, 1e-3f);
}

TEST(Raster, CircleHasItsAreaAndSoftEdgesOnlyAtTheRim) {
  for (float r : {3.0f, 10.5f, 40.0f}) {
    const int n = int(2 * r) + 8;
    RasterCanvas c(n, n);
    const Vec2 ctr(n * 0.5f + 0.3f, n * 0.5f - 0.2f);
    Path p;
    p.addCircle(ctr, r);
    c.fill(p, kWhite);
    EXPECT_NEAR(alphaSum(c), kPi * r * r, kPi * r * r * 0.004f + 0.3f) << r;
    int partial = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float a = c.pixel(x, y).a;
        const float d = glm::length(Vec2(x + 0.5f, y + 0.5f) - ctr);
        if (d < r - 0.75f) {
          EXPECT_NEAR(a, 1.0f, 1e-3f) << r << " at " << x << "," << y;
        }
        if (d > r + 0.75f) {
          EXPECT_EQ(a, 0.0f) << r << " at " << x << "," << y;
        }
        if (a > 0.02f && a < 0.98f) ++partial;
      }
    // Anti-aliased: a ring of grey pixels about as long as the circumference.
    EXPECT_GT(partial, int(2 * kPi * r * 0.5f)) << r;
  }
}

TEST(Raster, FillRulesDecideHoles) {
  // Two nested squares wound the same way: non-zero fills the middle, even-odd cuts it out;
  // with the inner one reversed both rules leave a hole.
  struct Case {
    FillRule rule;
    bool reverseInner;
    float centre;
  };
  for (const Case& k : {Case{FillRule::NonZero, false, 1.0f}, Case{FillRule::EvenOdd, false, 0.0f},
                        Case{FillRule::NonZero, true, 0.0f}, Case{FillRule::EvenOdd, true, 0.0f}}) {
    RasterCanvas c(20, 20);
    const std::vector<Vec2> outer{{2, 2}, {18, 2}, {18, 18}, {2, 18}};
    std::vector<Vec2> inner{{6, 6}, {14, 6}, {14, 14}, {6, 14}};
    if (k.reverseInner) std::reverse(inner.begin(), inner.end());
    Path p;
    p.addPolygon(outer).addPolygon(inner);
    c.fill(p, kWhite, k.rule);
    EXPECT_FLOAT_EQ(c.pixel(10, 10).a, k.centre) << int(k.rule) << k.reverseInner;
    EXPECT_FLOAT_EQ(c.pixel(3, 3).a, 1.0f);
  }
}

TEST(Raster, SelfIntersectingPolygonFollowsTheRule) {
  // A pentagram: the inner pentagon is wound twice, so even-odd leaves it empty.
  std::vector<Vec2> star;
  for (int i = 0; i < 5; ++i) {
    const float a = (90.0f + 144.0f * float(i)) * kDeg2Rad;
    star.push_back(Vec2(32, 32) + Vec2(std::cos(a), std::sin(a)) * 28.0f);
  }
  Path p;
  p.addPolygon(star);
  RasterCanvas nz(64, 64), eo(64, 64);
  nz.fill(p, kWhite, FillRule::NonZero);
  eo.fill(p, kWhite, FillRule::EvenOdd);
  EXPECT_FLOAT_EQ(nz.pixel(32, 32).a, 1.0f);
  EXPECT_FLOAT_EQ(eo.pixel(32, 32).a, 0.0f);
  EXPECT_FLOAT_EQ(eo.pixel(32, 50).a, 1.0f);  // in a point of the star
}

TEST(Raster, StrokeAreaMatchesCapsAndJoins) {
  // Width 4 everywhere. A straight 20-long line, then an L of two 20-long legs.
  struct Case {
    const char* what;
    bool bend;
    LineCap cap;
    LineJoin join;
    float area;
  };
  const Case cases[] = {
      {"butt", false, LineCap::Butt, LineJoin::Miter, 80.0f},
      {"square", false, LineCap::Square, LineJoin::Miter, 80.0f + 16.0f},
      {"round", false, LineCap::Round, LineJoin::Miter, 80.0f + kPi * 4.0f},
      // Legs overlap in a 2x2 square; the outer corner is a 2x2 square, half or a quarter disc.
      {"miter", true, LineCap::Butt, LineJoin::Miter, 156.0f + 4.0f},
      {"bevel", true, LineCap::Butt, LineJoin::Bevel, 156.0f + 2.0f},
      {"round join", true, LineCap::Butt, LineJoin::Round, 156.0f + kPi},
  };
  for (const Case& k : cases) {
    RasterCanvas c(48, 48);
    Path p;
    p.moveTo({10.3f, 10.0f}).lineTo({30.3f, 10.0f});
    if (k.bend) p.lineTo({30.3f, 30.0f});
    c.stroke(p, kWhite, {4.0f, k.cap, k.join, 4.0f});
    EXPECT_NEAR(alphaSum(c), k.area, 0.25f) << k.what;
    EXPECT_LE(maxAlpha(c), 1.0f + 1e-5f) << k.what;
  }
}

TEST(Raster, OverlappingStrokePiecesDoNotDoubleUp) {
  // A translucent closed outline: corners and joins overlap as pieces, yet every covered
  // pixel carries the paint's alpha exactly once.
  RasterCanvas c(40, 40);
  Path p;
  p.addRect(8, 8, 24, 24);
  c.stroke(p, Paint::solid(Color(0, 1, 0, 0.5f)), {6.0f, LineCap::Butt, LineJoin::Round, 4.0f});
  EXPECT_NEAR(maxAlpha(c), 0.5f, 1e-4f);
  EXPECT_NEAR(c.pixel(8, 8).a, 0.5f, 1e-4f);   // a corner
  EXPECT_NEAR(c.pixel(20, 8).a, 0.5f, 1e-4f);  // a side
  EXPECT_EQ(c.pixel(20, 20).a, 0.0f);          // the middle stays empty
}

TEST(Raster, ShortDashesAndDots) {
  // A zero-length round-capped line is a dot; a butt one is nothing.
  RasterCanvas a(20, 20), b(20, 20);
  Path p;
  p.moveTo({10, 10}).lineTo({10, 10});
  a.stroke(p, kWhite, {6.0f, LineCap::Round});
  b.stroke(p, kWhite, {6.0f, LineCap::Butt});
  EXPECT_NEAR(alphaSum(a), kPi * 9.0f, 0.3f);
  EXPECT_EQ(alphaSum(b), 0.0f);
}

TEST(Raster, RotationTurnsXTowardY) {
  // A bar to the right of (20, 20), turned 90 degrees about that point, lies below it in
  // canvas rows (y down).
  RasterCanvas c(40, 40);
  c.setTransform(Affine2::rotateAbout(90.0f, {20, 20}));
  Path p;
  p.addRect(22, 18, 14, 4);
  c.fill(p, kWhite);
  EXPECT_FLOAT_EQ(c.pixel(20, 30).a, 1.0f);
  EXPECT_EQ(c.pixel(30, 20).a, 0.0f);
  EXPECT_NEAR(alphaSum(c), 56.0f, 0.05f);
}

TEST(Raster, StrokeWidthScalesWithTheTransform) {
  RasterCanvas c(64, 64);
  c.setTransform(Affine2::scale(2, 2));
  Path p;
  p.moveTo({5, 10}).lineTo({25, 10});
  c.stroke(p, kWhite, {2.0f});
  EXPECT_NEAR(alphaSum(c), 40.0f * 4.0f, 0.1f);
}

TEST(Raster, AffineInverseAndScale) {
  const Affine2 t = Affine2::translate(3, -2) * Affine2::rotate(30) * Affine2::scale(2, 0.5f);
  const Vec2 p(1.5f, -4.0f);
  const Vec2 q = t.inverse().apply(t.apply(p));
  EXPECT_NEAR(q.x, p.x, 1e-4f);
  EXPECT_NEAR(q.y, p.y, 1e-4f);
  EXPECT_NEAR(t.maxScale(), 2.0f, 1e-4f);
  EXPECT_NEAR((Affine2::rotate(77) * Affine2::scale(3, 3)).maxScale(), 3.0f, 1e-4f);
}

TEST(Raster, LinearGradientRunsBetweenItsEnds) {
  RasterCanvas c(100, 4);
  Path p;
  p.addRect(0, 0, 100, 4);
  c.fill(p, Paint::linear({10, 0}, {90, 0}, {{0, Color::black()}, {1, Color::white()}}));
  float last = -1;
  for (int x = 0; x < 100; ++x) {
    const float v = c.pixel(x, 1).r;
    EXPECT_GE(v, last - 1e-6f);
    last = v;
  }
  EXPECT_EQ(c.pixel(0, 0).r, 0.0f);   // padded before the start
  EXPECT_EQ(c.pixel(99, 0).r, 1.0f);  // and after the end
  EXPECT_NEAR(c.pixel(50, 0).r, (50.5f - 10.0f) / 80.0f, 1e-3f);
}

TEST(Raster, RadialGradientAndTransparentStopsKeepTheHue) {
  RasterCanvas c(41, 41);
  Path p;
  p.addRect(0, 0, 41, 41);
  c.fill(p, Paint::radial({20.5f, 20.5f}, {20, 20}, {{0, Color::red()}, {1, Color(1, 0, 0, 0)}}));
  const Color mid = c.pixel(30, 20);  // ten pixels out: halfway
  EXPECT_NEAR(mid.a, 0.5f, 0.01f);
  EXPECT_NEAR(mid.r, 1.0f, 1e-3f);
  EXPECT_NEAR(mid.g, 0.0f, 1e-3f);
  EXPECT_NEAR(c.pixel(20, 20).a, 1.0f, 0.01f);
  EXPECT_EQ(c.pixel(0, 0).a, 0.0f);
  // Fading to transparent black interpolates premultiplied, so the colour stays red.
  RasterCanvas d(41, 41);
  d.fill(p, Paint::radial({20.5f, 20.5f}, {20, 20}, {{0, Color::red()}, {1, Color::clear()}}));
  EXPECT_NEAR(d.pixel(30, 20).r, 1.0f, 1e-3f);
}

TEST(Raster, GradientFollowsTheShapeTransform) {
  // The gradient is in path space: turned with the shape, black-to-white runs down the rows.
  RasterCanvas c(20, 20);
  c.setTransform(Affine2::rotateAbout(90.0f, {10, 10}));
  Path p;
  p.addRect(0, 0, 20, 20);
  c.fill(p, Paint::linear({0, 0}, {20, 0}, {{0, Color::black()}, {1, Color::white()}}));
  EXPECT_LT(c.pixel(10, 1).r, 0.1f);
  EXPECT_GT(c.pixel(10, 18).r, 0.9f);
  EXPECT_NEAR(c.pixel(1, 10).r, c.pixel(18, 10).r, 1e-3f);
}

TEST(Raster, EraseCutsAndCompositeAppliesGroupOpacity) {
  RasterCanvas c(20, 20);
  Path sq, hole;
  sq.addRect(0, 0, 20, 20);
  hole.addCircle({10, 10}, 5);
  c.fill(sq, Paint::solid(Color::blue()));
  c.fill(hole, kWhite, FillRule::NonZero, 1.0f, BlendMode::Erase);
  EXPECT_EQ(c.pixel(10, 10).a, 0.0f);
  EXPECT_EQ(c.pixel(1, 1).a, 1.0f);

  // Two overlapping opaque shapes on a layer at 50%: the overlap is 50%, not 75%.
  RasterCanvas base(20, 20), layer(20, 20);
  Path a, b;
  a.addRect(0, 0, 12, 20);
  b.addRect(8, 0, 12, 20);
  layer.fill(a, Paint::solid(Color::red()));
  layer.fill(b, Paint::solid(Color::green()));
  base.composite(layer, 0.5f);
  EXPECT_NEAR(base.pixel(10, 10).a, 0.5f, 1e-5f);
  EXPECT_NEAR(base.pixel(10, 10).g, 1.0f, 1e-5f);
  EXPECT_NEAR(base.pixel(2, 10).r, 1.0f, 1e-5f);
}

TEST(Raster, OpacityAndSourceOver) {
  RasterCanvas c(4, 4);
  Path p;
  p.addRect(0, 0, 4, 4);
  c.fill(p, Paint::solid(Color::blue()));
  c.fill(p, Paint::solid(Color::red()), FillRule::NonZero, 0.25f);
  const Color px = c.pixel(1, 1);
  EXPECT_NEAR(px.r, 0.25f, 1e-5f);
  EXPECT_NEAR(px.b, 0.75f, 1e-5f);
  EXPECT_NEAR(px.a, 1.0f, 1e-5f);
}

TEST(Raster, CurvesStayWithinTolerance) {
  // A quarter circle as one cubic from an arc: flattened points stay on the radius.
  Path p;
  p.arcTo({0, 0}, 100.0f, 0.0f, 90.0f);
  const auto contours = p.flatten(0.05f);
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_GT(contours[0].points.size(), 8u);
  for (const Vec2& q : contours[0].points) EXPECT_NEAR(glm::length(q), 100.0f, 0.06f);
  EXPECT_NEAR(contours[0].points.back().x, 0.0f, 1e-3f);
  EXPECT_NEAR(contours[0].points.back().y, 100.0f, 1e-3f);
}

TEST(Raster, RoundedRectRadiiAreScaledToFit) {
  // Radii of 30 on a 20x20 square shrink to 10: the result is a circle of radius 10.
  RasterCanvas c(24, 24);
  Path p;
  p.addRoundedRect(2, 2, 20, 20, {30, 30, 30, 30});
  c.fill(p, kWhite);
  EXPECT_NEAR(alphaSum(c), kPi * 100.0f, 1.0f);
  // One rounded corner: only that corner loses area (r^2 (1 - pi/4)).
  RasterCanvas d(24, 24);
  Path q;
  q.addRoundedRect(2, 2, 20, 20, {0, 0, 8, 0});
  d.fill(q, kWhite);
  EXPECT_NEAR(alphaSum(d), 400.0f - 64.0f * (1.0f - kPi / 4.0f), 0.3f);
  EXPECT_EQ(d.pixel(21, 21).a, 0.0f);  // the corner at (x+w, y+h)
  EXPECT_EQ(d.pixel(2, 21).a, 1.0f);
}

TEST(Raster, HostileGeometryIsClippedOrIgnored) {
  RasterCanvas c(16, 16);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Path a, b, d, e;
  a.addPolygon(std::vector<Vec2>{{nan, 0}, {10, 10}, {0, 10}});
  b.addPolygon(std::vector<Vec2>{{-1e7f, -1e7f}, {1e7f, -1e7f}, {1e7f, 1e7f}});
  d.addRect(100, 100, 5, 5);
  e.addPolygon(std::vector<Vec2>{{0, 0}, {inf, 0}, {0, 5}});
  Path f, g;
  f.addPolygon(std::vector<Vec2>{{-1e30f, -1e30f}, {1e30f, 0}, {0, 1e30f}});
  g.addPolygon(std::vector<Vec2>{{-3e38f, 5.0f}, {3e38f, 5.0f + 1e-6f}, {0, 9}});
  c.fill(f, kWhite);
  c.fill(g, kWhite);
  c.clear();
  c.fill(a, kWhite);
  c.fill(d, kWhite);
  c.fill(e, kWhite);
  c.stroke(Path(), kWhite, {});
  EXPECT_LE(maxAlpha(c), 1.0f);
  c.fill(b, kWhite);
  EXPECT_NEAR(c.pixel(15, 0).a, 1.0f, 1e-4f);  // the huge triangle's clipped part
  RasterCanvas empty(0, 0);
  empty.fill(b, kWhite);
  EXPECT_TRUE(empty.toImage().empty());
}

}  // namespace
}  // namespace engine
