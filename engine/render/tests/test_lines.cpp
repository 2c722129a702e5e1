/*
 * Checks the strips that lines, trails and splines turn into. Lines and splines are given their
 * points, then buildCamera writes two vertices per point into the shared FrameGeometry; trails
 * gather points as scene frames run, so those tests move an object and step the clock before they
 * count. The spline test also watches a rebuild counter to see that drawing alone does not
 * recompute the curve.
 */
#include <cmath>

#include "engine/render/line_renderer.hpp"
#include "engine/render/render_system.hpp"
#include "helpers.hpp"

namespace engine {
namespace {

// Render system and geometry are shared by the helpers and tests, and buildCamera refills the
// geometry on each call.
class Lines : public rtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    system = scene.addSystem<RenderSystem>(scene);
  }
  // A blade with a 0.2 s trail, swept 0.9 along x over ten frames.
  TrailRenderer* SweptTrail() {
    GameObject* o = scene.createObject("blade");
    auto* trail = o->addComponent<TrailRenderer>();
    trail->time = 0.2f;
    trail->minVertexDistance = 0.05f;
    // The object moves before each frame so that the frame samples the new position. Steps of 0.1
    // exceed the minimum distance of 0.05, and ten frames of 0.02 s fit the 0.2 s life, so the
    // points are still there on return.
    for (int i = 0; i < 10; ++i) {
      o->transform().setPosition(Vec3(float(i) * 0.1f, 0, 0));
      scene.frame(0.02f);
    }
    return trail;
  }
  RenderSystem* system = nullptr;
  FrameGeometry g;
};

// The points run counter-clockwise from (r, 0) and the first is not repeated at the end; closing
// the ring is left to the line's loop flag.
std::vector<Vec3> circle(int n, float r) {
  std::vector<Vec3> p;
  for (int i = 0; i < n; ++i) {
    float a = 2.0f * kPi * float(i) / float(n);
    p.push_back(Vec3(r * std::cos(a), r * std::sin(a), 0));
  }
  return p;
}

TEST_F(Lines, LoopedOutlineCloses) {
  for (int n : {5, 33, 36}) {
    GameObject* o = scene.createObject("outline");
    auto* line = o->addComponent<LineRenderer>();
    line->setPositions(circle(n, 2.0f));
    line->loop = true;
    line->setWidth(0.1f, 0.1f);
    system->buildCamera(*camera, g);
    // One quad per side, the closing side included; the strip ends where it began.
    EXPECT_EQ(g.indices.size(), size_t(n) * 6) << n;
    // The first pair of vertices is repeated at the end: 5 points give 6 pairs, 12 vertices, and 5
    // quads with 30 indices.
    ASSERT_EQ(g.vertices.size(), size_t(n + 1) * 2);
    EXPECT_LT(distance(g.vertices.front().position, g.vertices[g.vertices.size() - 2].position), 1e-5f);
    EXPECT_LT(distance(g.vertices[1].position, g.vertices.back().position), 1e-5f);
    // Every vertex sits half a width off the outline (within the miter allowance).
    for (auto& v : g.vertices) {
      float r = glm::length(Vec2(v.position));
      EXPECT_GT(r, 1.9f);
      // At a corner the strip's edge moves out to the miter point, farther than half the width.
      // The fewer the sides the sharper the corner, so the limit grows from about 2.11 at 36 sides
      // to 2.6 at 5.
      EXPECT_LT(r, 2.1f / std::cos(kPi / float(n)));
    }
    // The outline must be gone before the next round, or its vertices would be counted with the
    // new one's.
    scene.destroyImmediate(o);
  }
}

TEST_F(Lines, OpenLineWidthsAndColoursRunFromStartToEnd) {
  GameObject* o = scene.createObject("beam");
  auto* line = o->addComponent<LineRenderer>();
  line->setPositions({Vec3(-2, 0, 0), Vec3(0, 0, 0), Vec3(2, 0, 0)});
  line->setWidth(0.2f, 0.6f);
  line->setColors(Color::red(), Color::blue());
  system->buildCamera(*camera, g);
  ASSERT_EQ(g.vertices.size(), 6u);
  EXPECT_NEAR(distance(g.vertices[0].position, g.vertices[1].position), 0.2f, 1e-5f);
  EXPECT_NEAR(distance(g.vertices[4].position, g.vertices[5].position), 0.6f, 1e-5f);
  // Vertices 2 and 3 belong to the middle point, halfway along the line, so red and blue mix
  // evenly there. The tolerance leaves room for eight-bit rounding, 128/255 being about 0.502.
  Color mid = unpackColor(g.vertices[2].color);
  EXPECT_NEAR(mid.r, 0.5f, 0.01f);
  EXPECT_NEAR(mid.b, 0.5f, 0.01f);
  // Local points follow the object.
  line->useWorldSpace = false;
  o->transform().setPosition(Vec3(0, 1, 0));
  EXPECT_NEAR(line->worldPoints()[0].y, 1.0f, 1e-6f);
}

TEST_F(Lines, TrailRecordsMovementExpiresAndClears) {
  TrailRenderer* trail = SweptTrail();
  GameObject* o = &trail->gameObject();
  EXPECT_GE(trail->pointCount(), 9);
  // Standing still adds nothing, and the old points run out.
  for (int i = 0; i < 20; ++i) scene.frame(0.02f);
  // Twenty frames of 0.02 s are 0.4 s, twice the trail's life. One point may remain at the object
  // itself.
  EXPECT_LE(trail->pointCount(), 1);
  for (int i = 0; i < 5; ++i) {
    o->transform().setPosition(Vec3(1 + float(i) * 0.2f, 0, 0));
    scene.frame(0.02f);
  }
  EXPECT_GT(trail->pointCount(), 2);
  system->buildCamera(*camera, g);
  EXPECT_FALSE(g.indices.empty());
  trail->clear();
  EXPECT_EQ(trail->pointCount(), 0);
  // Frozen game time keeps the trail as it is.
  scene.frame(0.02f);
  int n = trail->pointCount();
  // At time scale 0 the frames still run but game time stands still, so points must neither expire
  // nor be added. At normal speed these twenty frames would outlast the trail's life.
  scene.time().setTimeScale(0.0f);
  for (int i = 0; i < 20; ++i) scene.frame(0.02f);
  EXPECT_EQ(trail->pointCount(), n);
}

// After weeks of play a float clock no longer moves by a frame; the trail must still age.
TEST_F(Lines, TrailStillExpiresAfterWeeksOfPlay) {
  // 30 days are 2,592,000 seconds, where neighbouring float values lie 0.25 apart. Adding 0.02 to
  // such a float changes nothing, so ages taken from a float clock would stay at zero.
  scene.time().startAt(30.0 * 86400.0);
  TrailRenderer* trail = SweptTrail();
  EXPECT_GE(trail->pointCount(), 9);
  for (int i = 0; i < 20; ++i) scene.frame(0.02f);
  EXPECT_LE(trail->pointCount(), 1);
}

TEST_F(Lines, SplinePassesThroughItsPointsAndRebuildsOnlyOnEdit) {
  GameObject* o = scene.createObject("rope");
  auto* sp = o->addComponent<SplineRenderer>();
  EXPECT_EQ(sp->sortingLayerName(), "Default");
  EXPECT_EQ(sp->sortingOrder(), 30);
  sp->segmentsPerCurve = 8;
  sp->setPoints({{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0), 0.1f},
                 {Vec3(3, 2, 0), Vec3(1, 0, 0), Vec3(-1, 0, 0), 0.3f},
                 {Vec3(6, 0, 0), Vec3(0), Vec3(-1, 0, 0), 0.1f}});
  const auto& s = sp->samples();
  // Three points make two curves of 8 segments each, and the shared joint is stored once: 2 * 8 +
  // 1 = 17 samples. Index 8 is therefore the middle point.
  ASSERT_EQ(s.size(), 17u);
  EXPECT_EQ(s.front(), Vec3(0, 0, 0));
  EXPECT_LT(distance(s[8], Vec3(3, 2, 0)), 1e-5f);
  EXPECT_LT(distance(s.back(), Vec3(6, 0, 0)), 1e-5f);
  // Read after samples() has built the curve, so the two camera builds below should find nothing
  // left to do.
  int built = sp->rebuildCount();
  system->buildCamera(*camera, g);
  system->buildCamera(*camera, g);
  EXPECT_EQ(sp->rebuildCount(), built);
  sp->setPoint(1, {Vec3(3, 3, 0), Vec3(1, 0, 0), Vec3(-1, 0, 0), 0.3f});
  EXPECT_LT(distance(sp->samples()[8], Vec3(3, 3, 0)), 1e-5f);
  EXPECT_EQ(sp->rebuildCount(), built + 1);
  sp->setPoint(1, sp->point(1));  // unchanged: no rebuild
  // Asking for the samples would bring out a rebuild that setPoint had left pending, so the count
  // below can be relied on.
  sp->samples();
  EXPECT_EQ(sp->rebuildCount(), built + 1);
}

}  // namespace
}  // namespace engine
