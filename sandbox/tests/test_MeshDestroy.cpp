// The mesh slicer on its own (single triangles against planes, then whole meshes), and
// MeshDestroy headless on a physics world over the shatter fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "sandbox/MeshDestroy.hpp"
#include "sandbox/SandboxTypes.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
using engine::Vec2;
using engine::Vec3;
using PartMesh = MeshSlicer::PartMesh;

namespace {

constexpr float kEps = 1e-4f;

bool Near(const Vec3& a, const Vec3& b, float eps = kEps) { return glm::length(a - b) < eps; }
bool Near(const Vec2& a, const Vec2& b, float eps = kEps) { return glm::length(a - b) < eps; }
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

PartMesh FromMesh(const engine::Mesh& mesh) {
  PartMesh p;
  p.Vertices = mesh.vertices();
  p.Normals = mesh.normals();
  p.UV = mesh.uvs();
  for (int i = 0; i < mesh.subMeshCount(); ++i)
    p.Triangles.emplace_back(mesh.triangles(i).begin(), mesh.triangles(i).end());
  return p;
}

// The triangle (0,0,0), (1,0,0), (0,1,0) with a different normal and UV at each corner.
PartMesh OneTriangle() {
  PartMesh p;
  p.Vertices = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
  p.Normals = {Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)};
  p.UV = {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)};
  p.Triangles = {{0, 1, 2}};
  return p;
}

struct Corner {
  Vec3 v, n;
  Vec2 uv;
};
struct TriangleCase {
  const char* name;
  Vec3 normal, point;
  bool left;
  std::vector<std::array<Corner, 3>> out;
};

const Vec3 kN0(0, 0, 1), kN1(1, 0, 0), kN2(0, 1, 0);
Vec3 Mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

class SingleTriangle : public ::testing::TestWithParam<TriangleCase> {};

}  // namespace

// Corner sides decide the triangles out; the cut points, normals and UVs follow the rules.
TEST_P(SingleTriangle, GivesTheTrianglesOfItsSide) {
  const TriangleCase& c = GetParam();
  MeshSlicer slicer;
  const PartMesh out = slicer.GenerateMesh(OneTriangle(), engine::Plane(c.normal, c.point), c.left);
  ASSERT_EQ(out.Triangles.size(), 1u);
  ASSERT_EQ(out.Triangles[0].size(), c.out.size() * 3);
  for (size_t t = 0; t < c.out.size(); ++t)
    for (size_t k = 0; k < 3; ++k) {
      const int i = out.Triangles[0][t * 3 + k];
      const Corner& want = c.out[t][k];
      EXPECT_TRUE(Near(out.Vertices[i], want.v)) << "triangle " << t << " corner " << k;
      EXPECT_TRUE(Near(out.Normals[i], want.n)) << "triangle " << t << " corner " << k;
      EXPECT_TRUE(Near(out.UV[i], want.uv)) << "triangle " << t << " corner " << k;
    }
  EXPECT_EQ(out.Vertices.size(), c.out.size() * 3) << "no vertex is shared";
}

INSTANTIATE_TEST_SUITE_P(
    Slicer, SingleTriangle,
    ::testing::Values(
        TriangleCase{
            "AllOnThisSideUnchanged",
            Vec3(1, 0, 0),
            Vec3(-5, 0, 0),
            true,
            {{{{Vec3(0, 0, 0), kN0, Vec2(0, 0)}, {Vec3(1, 0, 0), kN1, Vec2(1, 0)}, {Vec3(0, 1, 0), kN2, Vec2(0, 1)}}}}},
        TriangleCase{"NoneOnThisSide", Vec3(1, 0, 0), Vec3(-5, 0, 0), false, {}},
        // x = 0.5: the second corner alone on the positive side; o1 = third, o2 = first.
        TriangleCase{"LoneSecondCornerKept",
                     Vec3(1, 0, 0),
                     Vec3(0.5f, 0, 0),
                     true,
                     {{{{Vec3(1, 0, 0), kN1, Vec2(1, 0)},
                        {Vec3(0.5f, 0.5f, 0), Mix(kN1, kN2, 0.5f), Vec2(0.5f, 0.5f)},
                        {Vec3(0.5f, 0, 0), Mix(kN1, kN0, 0.5f), Vec2(0.5f, 0)}}}}},
        TriangleCase{"LoneSecondCornerCutAway",
                     Vec3(1, 0, 0),
                     Vec3(0.5f, 0, 0),
                     false,
                     {{{{Vec3(0.5f, 0.5f, 0), Mix(kN1, kN2, 0.5f), Vec2(0.5f, 0.5f)},
                        {Vec3(0, 1, 0), kN2, Vec2(0, 1)},
                        {Vec3(0, 0, 0), kN0, Vec2(0, 0)}}},
                      {{{Vec3(0.5f, 0.5f, 0), Mix(kN1, kN2, 0.5f), Vec2(0.5f, 0.5f)},
                        {Vec3(0, 0, 0), kN0, Vec2(0, 0)},
                        {Vec3(0.5f, 0, 0), Mix(kN1, kN0, 0.5f), Vec2(0.5f, 0)}}}}},
        // y = 0.25: the third corner alone; t = 0.75 from it towards the first and the second.
        TriangleCase{"LoneThirdCornerKept",
                     Vec3(0, 1, 0),
                     Vec3(0, 0.25f, 0),
                     true,
                     {{{{Vec3(0, 1, 0), kN2, Vec2(0, 1)},
                        {Vec3(0, 0.25f, 0), Mix(kN2, kN0, 0.75f), Vec2(0, 0.25f)},
                        {Vec3(0.75f, 0.25f, 0), Mix(kN2, kN1, 0.75f), Vec2(0.75f, 0.25f)}}}}},
        // x + y < 0.3 on the positive side: the first corner alone, cut at 0.3 along both edges.
        TriangleCase{"LoneFirstCornerKept",
                     Vec3(-1, -1, 0),
                     Vec3(0.3f, 0, 0),
                     true,
                     {{{{Vec3(0, 0, 0), kN0, Vec2(0, 0)},
                        {Vec3(0.3f, 0, 0), Mix(kN0, kN1, 0.3f), Vec2(0.3f, 0)},
                        {Vec3(0, 0.3f, 0), Mix(kN0, kN2, 0.3f), Vec2(0, 0.3f)}}}}},
        // x = y runs through the first corner, which counts as the negative side: the second
        // corner is alone, its cut towards the first lands on that corner (t = 1).
        TriangleCase{"ThroughACornerLoneCornerKept",
                     Vec3(1, -1, 0),
                     Vec3(0, 0, 0),
                     true,
                     {{{{Vec3(1, 0, 0), kN1, Vec2(1, 0)},
                        {Vec3(0.5f, 0.5f, 0), Mix(kN1, kN2, 0.5f), Vec2(0.5f, 0.5f)},
                        {Vec3(0, 0, 0), kN0, Vec2(0, 0)}}}}},
        // The second of the two triangles would have two corners at the cut corner: none is added.
        TriangleCase{"ThroughACornerLoneCornerCutAway",
                     Vec3(1, -1, 0),
                     Vec3(0, 0, 0),
                     false,
                     {{{{Vec3(0.5f, 0.5f, 0), Mix(kN1, kN2, 0.5f), Vec2(0.5f, 0.5f)},
                        {Vec3(0, 1, 0), kN2, Vec2(0, 1)},
                        {Vec3(0, 0, 0), kN0, Vec2(0, 0)}}}}}),
    [](const ::testing::TestParamInfo<TriangleCase>& param) { return std::string(param.param.name); });

// The first call of a submesh only stores the fan's centre; later ones wind by the normal and
// keep the UVs in the order edgeUV, uv1, uv2.
TEST(Slicer, AddEdgeWindsByTheNormalAndKeepsTheUVOrder) {
  for (const float z : {1.0f, -1.0f}) {
    MeshSlicer slicer;
    PartMesh part;
    const Vec3 normal(0, 0, z);
    slicer.AddEdge(0, part, normal, Vec3(0, 0, 0), Vec3(1, 0, 0), Vec2(0.1f, 0), Vec2(0.2f, 0));
    EXPECT_TRUE(part._Verticies.empty());
    slicer.AddEdge(0, part, normal, Vec3(1, 0, 0), Vec3(0, 1, 0), Vec2(0.3f, 0), Vec2(0.4f, 0));
    ASSERT_EQ(part._Verticies.size(), 3u);
    const Vec3 face = glm::cross(part._Verticies[1] - part._Verticies[0], part._Verticies[2] - part._Verticies[0]);
    EXPECT_GT(glm::dot(face, normal), 0.0f) << "z " << z;
    for (const Vec3& n : part._Normals) EXPECT_EQ(n, normal);
    EXPECT_EQ(part._UVs[0], Vec2(0.1f, 0));
    EXPECT_EQ(part._UVs[1], Vec2(0.3f, 0));
    EXPECT_EQ(part._UVs[2], Vec2(0.4f, 0));
  }
}

TEST(Slicer, AddTriangleGrowsBoundsFromTheOriginAndAddsSubmeshLists) {
  PartMesh p;
  p.AddTriangle(1, Vec3(1, 1, 1), Vec3(2, 1, 1), Vec3(1, 3, 1), Vec3(0), Vec3(0), Vec3(0), Vec2(0), Vec2(0), Vec2(0));
  EXPECT_TRUE(Near(p.Bounds.min(), Vec3(0)));
  EXPECT_TRUE(Near(p.Bounds.max(), Vec3(2, 3, 1)));
  ASSERT_EQ(p._Triangles.size(), 2u);
  EXPECT_TRUE(p._Triangles[0].empty());
  EXPECT_EQ(p._Triangles[1], (std::vector<int>{0, 1, 2}));
}

// Coincident corners make zero-length edges and collinear cap points: no NaN comes out.
TEST(Slicer, DegenerateTrianglesGiveNoNaN) {
  PartMesh p;
  p.Vertices = {Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(0, 1, 0)};
  p.Normals.assign(5, Vec3(0, 0, 1));
  p.UV.assign(5, Vec2(0.5f));
  p.Triangles = {{0, 1, 4, 0, 2, 3, 1, 2, 4}};
  for (const bool left : {true, false}) {
    MeshSlicer slicer;
    const PartMesh out = slicer.GenerateMesh(p, engine::Plane(Vec3(1, 0.2f, 0), Vec3(0.5f, 0, 0)), left);
    for (const Vec3& v : out.Vertices) EXPECT_TRUE(Finite(v));
    for (const Vec3& n : out.Normals) EXPECT_TRUE(Finite(n));
    for (const Vec2& uv : out.UV) EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
  }
}

// A fan triangle whose three points lie on one line has no area but closes the edge it spans
// (a cut point on a face's diagonal): it is kept, with finite values. One with two points at
// one place spans nothing and is not added.
TEST(Slicer, AddEdgeKeepsPointsOnALineAndDropsAPointTwice) {
  MeshSlicer slicer;
  PartMesh part;
  const Vec3 normal(0, 0, 1);
  slicer.AddEdge(0, part, normal, Vec3(0, 0, 0), Vec3(1, 0, 0), Vec2(0), Vec2(0));
  slicer.AddEdge(0, part, normal, Vec3(2, 0, 0), Vec3(3, 0, 0), Vec2(0), Vec2(0));
  ASSERT_EQ(part._Verticies.size(), 3u);
  for (const Vec3& v : part._Verticies) EXPECT_TRUE(Finite(v));
  for (const Vec3& n : part._Normals) EXPECT_EQ(n, normal);
  slicer.AddEdge(0, part, normal, Vec3(0, 0, 0), Vec3(0, 1, 0), Vec2(0), Vec2(0));
  slicer.AddEdge(0, part, normal, Vec3(0, 1, 0), Vec3(0, 1, 0), Vec2(0), Vec2(0));
  EXPECT_EQ(part._Verticies.size(), 3u) << "no triangle with the fan's centre or a point twice";
}

TEST(Slicer, HullIsSolidOnlyForPointsSpanningAVolume) {
  EXPECT_FALSE(HullIsSolid({}));
  EXPECT_FALSE(HullIsSolid({Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0)}));
  EXPECT_FALSE(HullIsSolid({Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 1, 0), Vec3(0.5f, 0.2f, 0)}));
  EXPECT_FALSE(HullIsSolid({Vec3(0), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(3, 0, 0)}));
  EXPECT_TRUE(HullIsSolid({Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)}));
}

namespace {

// Closed: every triangle has three corners at different places, and each edge, matched by
// position (no vertex is shared), belongs to exactly two triangles.
::testing::AssertionResult Closed(const PartMesh& p) {
  constexpr float kSamePlace = 1e-5f;
  std::vector<Vec3> places;
  auto id = [&](const Vec3& v) {
    for (size_t i = 0; i < places.size(); ++i)
      if (Near(places[i], v, kSamePlace)) return int(i);
    places.push_back(v);
    return int(places.size() - 1);
  };
  std::map<std::pair<int, int>, int> edges;
  for (const auto& tris : p.Triangles)
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
      const int a = id(p.Vertices[tris[t]]), b = id(p.Vertices[tris[t + 1]]), c = id(p.Vertices[tris[t + 2]]);
      if (a == b || b == c || c == a)
        return ::testing::AssertionFailure() << "a triangle with two corners at one place, at index " << t;
      for (auto [x, y] : {std::pair(a, b), std::pair(b, c), std::pair(c, a)}) ++edges[{std::min(x, y), std::max(x, y)}];
    }
  if (edges.empty()) return ::testing::AssertionFailure() << "no triangles";
  for (const auto& [edge, count] : edges)
    if (count != 2) {
      const Vec3 a = places[size_t(edge.first)], b = places[size_t(edge.second)];
      return ::testing::AssertionFailure() << "the edge (" << a.x << ", " << a.y << ", " << a.z << ") - (" << b.x
                                           << ", " << b.y << ", " << b.z << ") in " << count << " triangles";
    }
  return ::testing::AssertionSuccess();
}

// The cap triangles of a piece (all three corners on `plane`) carry the plane's normal
// pointing away from the piece, and those with an area face that way; every vertex is on the
// piece's side. Caps with no area (three corners on one line) close T-junctions and face nowhere.
void ExpectCapsFaceAwayAndVerticesOnTheirSide(const PartMesh& piece, const engine::Plane& plane, bool left) {
  const Vec3 capNormal = left ? -plane.normal : plane.normal;
  Vec3 centre(0);
  for (const Vec3& v : piece.Vertices) centre += v / float(piece.Vertices.size());
  int facing = 0;
  for (const auto& tris : piece.Triangles)
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
      const Vec3 a = piece.Vertices[tris[t]], b = piece.Vertices[tris[t + 1]], d = piece.Vertices[tris[t + 2]];
      const auto on = [&](const Vec3& v) { return std::fabs(plane.signedDistance(v)) < kEps; };
      if (!on(a) || !on(b) || !on(d)) continue;
      for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(Near(piece.Normals[tris[t + k]], capNormal)) << "cap normal";
      const float area = glm::dot(glm::cross(b - a, d - a), capNormal);
      if (std::fabs(area) < 1e-6f) continue;
      ++facing;
      EXPECT_GT(area, 0.0f) << "cap winding at index " << t;
    }
  EXPECT_GT(facing, 0) << "no cap";
  EXPECT_LT(glm::dot(centre - plane.closestPoint(centre), capNormal), 0.0f) << "the cap faces into the piece";
  for (const Vec3& v : piece.Vertices)
    EXPECT_FALSE(left ? plane.signedDistance(v) < -kEps : plane.signedDistance(v) > kEps) << "vertex off its side";
}

struct CutCase {
  const char* name;
  Vec3 normal, point;
};
class WholeMesh : public ::testing::TestWithParam<CutCase> {};

}  // namespace

// Both sides of a cut cube are closed, their caps face away along the plane's normal, and
// every vertex is on its side.
TEST_P(WholeMesh, CutCubeGivesClosedPiecesWithOutwardCaps) {
  const CutCase& c = GetParam();
  const engine::Plane plane(c.normal, c.point);
  const PartMesh cube = FromMesh(*engine::Mesh::box());
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left" : "right");
    MeshSlicer slicer;
    const PartMesh piece = slicer.GenerateMesh(cube, plane, left);
    EXPECT_TRUE(Closed(piece));
    ExpectCapsFaceAwayAndVerticesOnTheirSide(piece, plane, left);
  }
}

INSTANTIATE_TEST_SUITE_P(Slicer, WholeMesh,
                         ::testing::Values(CutCase{"AxisPlane", Vec3(1, 0, 0), Vec3(0.1f, 0, 0)},
                                           CutCase{"Slanted", Vec3(1, 1, 1), Vec3(0.05f, 0.1f, -0.1f)},
                                           // Through the corner (-0.5, -0.5, -0.5).
                                           CutCase{"ThroughACorner", Vec3(1, -2, 0.5f), Vec3(0.2f, 0.0f, 0.1f)},
                                           // Along two vertical edges and the diagonals of the top and bottom.
                                           CutCase{"ThroughTheDiagonals", Vec3(1, -1, 0), Vec3(0, 0, 0)},
                                           CutCase{"NearCorner", Vec3(-1, 1, -1), Vec3(-0.4f, 0.4f, -0.4f)}),
                         [](const ::testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

// A plane beside the cube leaves it whole on one side (the same triangles, no cap) and nothing
// on the other.
TEST(Slicer, APlaneThatMissesLeavesThePartWholeOnOneSide) {
  const PartMesh cube = FromMesh(*engine::Mesh::box());
  const engine::Plane beside(Vec3(1, 0.2f, 0), Vec3(2, 0, 0));
  MeshSlicer slicer;
  const PartMesh whole = slicer.GenerateMesh(cube, beside, false);
  ASSERT_EQ(whole.Triangles.size(), 1u);
  ASSERT_EQ(whole.Triangles[0].size(), cube.Triangles[0].size());
  for (size_t k = 0; k < cube.Triangles[0].size(); ++k)
    EXPECT_EQ(whole.Vertices[whole.Triangles[0][k]], cube.Vertices[cube.Triangles[0][k]]);
  const PartMesh none = slicer.GenerateMesh(cube, beside, true);
  EXPECT_TRUE(none.Empty());
  EXPECT_FALSE(HullIsSolid(HullPoints(none.Vertices)));
}

TEST(Slicer, HullPointsAreTheVerticesOnce) {
  const PartMesh cube = FromMesh(*engine::Mesh::box());
  const std::vector<Vec3> hull = HullPoints(cube.Vertices);
  EXPECT_EQ(hull.size(), 8u);
  for (const Vec3& v : cube.Vertices) EXPECT_NE(std::find(hull.begin(), hull.end(), v), hull.end());
}

// A second cut runs through the zero-area caps of the first; the quarters are still closed,
// with every vertex on its side of both planes.
TEST(Slicer, CascadedCutsStayClosedAndOnTheirSides) {
  struct Pair {
    engine::Plane first, second;
  };
  const Pair pairs[] = {
      {engine::Plane(Vec3(1, 0.3f, 0), Vec3(0.1f, 0, 0)), engine::Plane(Vec3(0, 1, -0.4f), Vec3(0, -0.1f, 0))},
      {engine::Plane(Vec3(1, 0, 0), Vec3(0.1f, 0, 0)), engine::Plane(Vec3(0, 1, 1), Vec3(0.1f, 0, 0))},
      {engine::Plane(Vec3(1, -1, 0), Vec3(0, 0, 0)), engine::Plane(Vec3(1, 1, 0), Vec3(0, 0, 0))},
  };
  const PartMesh cube = FromMesh(*engine::Mesh::box());
  for (const Pair& p : pairs)
    for (const bool l1 : {true, false})
      for (const bool l2 : {true, false}) {
        MeshSlicer slicer;
        const PartMesh half = slicer.GenerateMesh(cube, p.first, l1);
        const PartMesh quarter = slicer.GenerateMesh(half, p.second, l2);
        EXPECT_TRUE(Closed(quarter)) << "pair " << (&p - pairs) << " sides " << l1 << l2;
        for (const Vec3& v : quarter.Vertices) {
          EXPECT_FALSE(l1 ? p.first.signedDistance(v) < -kEps : p.first.signedDistance(v) > kEps);
          EXPECT_FALSE(l2 ? p.second.signedDistance(v) < -kEps : p.second.signedDistance(v) > kEps);
        }
      }
}

// --- The component -----------------------------------------------------------------------

namespace {

constexpr const char* kCube = "Tests/ShatterCube";
constexpr const char* kTwoMaterial = "Tests/Shatter/twoMaterial";

class MeshDestroyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VelmoFramework::testing::RegisterSandboxTypesOnce(); }
  MeshDestroyTest() {
    LayermaskConfig::InstallLayers();
    scene.addSystem<engine::PhysicsWorld>(scene);
    engine::setSeed(1234);
  }
  // The fixture at `at`, its MeshDestroy on the child "Body".
  MeshDestroy* Spawn(const char* path, const Vec3& at = Vec3(0, 3, 0), int cascades = 1, float force = 0.0f) {
    engine::GameObject* root = engine::TemplateLibrary::of(scene).instantiate(path, at, engine::identityQuat());
    if (!root) return nullptr;
    holder = root;
    auto* md = root->getComponentInChildren<MeshDestroy>();
    md->CutCascades = cascades;
    md->ExplodeForce = force;
    return md;
  }
  std::vector<engine::GameObject*> Pieces(MeshDestroy* md) {
    std::vector<engine::GameObject*> out;
    for (const auto& r : md->pieces())
      if (r) out.push_back(r.get());
    return out;
  }
  void Seconds(float s) {
    const float dt = scene.time().fixedDelta();
    for (int i = 0; i < int(std::lround(s / dt)); ++i) scene.frame(dt);
  }

  VelmoFramework::testing::SandboxFixtureAssets assets;
  engine::Scene scene;
  engine::GameObject* holder = nullptr;
};

}  // namespace

TEST_F(MeshDestroyTest, BreaksIntoPiecesThatShareTheMassUnderParent) {
  for (const int cascades : {1, 3}) {
    MeshDestroy* md = Spawn(kCube, Vec3(2.0f * cascades, 3, 0), cascades);
    ASSERT_TRUE(md);
    engine::GameObject* source = &md->gameObject();
    source->transform().setLocalScale(Vec3(0.5f, 1.0f, 2.0f));
    const engine::Ref<engine::GameObject> sourceRef(source);
    const Vec3 at = source->transform().position();
    md->DestroyMesh();
    const auto pieces = Pieces(md);
    if (cascades == 1) {
      EXPECT_EQ(pieces.size(), 2u);
    }
    EXPECT_GE(pieces.size(), 1u);
    EXPECT_LE(pieces.size(), 8u);
    float mass = 0.0f;
    for (engine::GameObject* p : pieces) {
      mass += p->getComponent<engine::RigidBody>()->mass();
      EXPECT_EQ(p->parent(), md->parent.get());
      EXPECT_TRUE(Near(p->transform().position(), at));
      EXPECT_TRUE(Near(p->transform().localScale(), Vec3(0.5f, 1.0f, 2.0f)));
      EXPECT_EQ(p->layer(), source->layer());
      EXPECT_TRUE(p->getComponent<engine::MeshCollider>());
    }
    EXPECT_NEAR(mass, 8.0f, 1e-4f);
    scene.frame(scene.time().fixedDelta());
    EXPECT_FALSE(sourceRef) << "the source is destroyed";
  }
}

// Random planes over many seeds: every piece is closed, and each triangle with an area faces
// away from the inside of its (convex) piece, caps included.
TEST_F(MeshDestroyTest, EveryPieceOfTheCubeIsClosedAndFacesOut) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    engine::setSeed(seed);
    MeshDestroy* md = Spawn(kCube, Vec3(0, 3, 0), 3);
    md->DestroyMesh();
    for (engine::GameObject* p : Pieces(md)) {
      const PartMesh piece = FromMesh(*p->getComponent<engine::MeshFilter>()->mesh());
      EXPECT_TRUE(Closed(piece)) << "seed " << seed;
      Vec3 inside(0);
      for (const Vec3& v : piece.Vertices) inside += v / float(piece.Vertices.size());
      for (const auto& tris : piece.Triangles)
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
          const Vec3 a = piece.Vertices[tris[t]], b = piece.Vertices[tris[t + 1]], c = piece.Vertices[tris[t + 2]];
          const Vec3 face = glm::cross(b - a, c - a);
          if (glm::length(face) < 1e-5f) continue;
          EXPECT_GT(glm::dot(face, (a + b + c) / 3.0f - inside), 0.0f) << "seed " << seed << " index " << t;
        }
      for (const Vec3& n : piece.Normals) EXPECT_TRUE(Finite(n));
    }
    for (engine::GameObject* p : Pieces(md)) scene.destroy(p);
    scene.frame(scene.time().fixedDelta());
  }
}

// The cube's mesh with corners repeated and triangles of no area added (a point twice, three
// points on a line): shattering it puts no NaN into a mesh, a hull or a body.
TEST_F(MeshDestroyTest, DuplicateCornersAndZeroAreaTrianglesShatterWithoutNaN) {
  auto mesh = engine::Mesh::box();
  std::vector<Vec3> v = mesh->vertices();
  std::vector<Vec3> n = mesh->normals();
  std::vector<Vec2> uv = mesh->uvs();
  std::vector<std::uint32_t> tris = mesh->triangles(0);
  const auto add = [&](const Vec3& p) {
    v.push_back(p);
    n.push_back(Vec3(0, 1, 0));
    uv.push_back(Vec2(0));
    return std::uint32_t(v.size() - 1);
  };
  const Vec3 a(-0.5f, 0.5f, -0.5f), b(0.5f, 0.5f, -0.5f), c(0.5f, 0.5f, 0.5f);
  for (const auto& [p, q, r] : {std::tuple(a, a, b), std::tuple(a, (a + b) * 0.5f, b), std::tuple(c, c, c)}) {
    tris.insert(tris.end(), {add(p), add(q), add(r)});
  }
  mesh->setVertices(v);
  mesh->setNormals(n);
  mesh->setUVs(uv);
  mesh->setTriangles(tris);
  for (unsigned seed = 1; seed <= 8; ++seed) {
    engine::setSeed(seed);
    MeshDestroy* md = Spawn(kCube, Vec3(0, 3, 0), 3);
    md->getComponent<engine::MeshFilter>()->setMesh(mesh);
    md->DestroyMesh();
    const auto pieces = Pieces(md);
    ASSERT_FALSE(pieces.empty());
    Seconds(0.05f);
    for (engine::GameObject* p : pieces) {
      const auto& m = *p->getComponent<engine::MeshFilter>()->mesh();
      for (const Vec3& x : m.vertices()) EXPECT_TRUE(Finite(x)) << "seed " << seed;
      for (const Vec3& x : m.normals()) EXPECT_TRUE(Finite(x)) << "seed " << seed;
      for (const Vec2& x : m.uvs()) EXPECT_TRUE(std::isfinite(x.x) && std::isfinite(x.y)) << "seed " << seed;
      for (const Vec3& x : p->getComponent<engine::MeshCollider>()->points()) EXPECT_TRUE(Finite(x));
      EXPECT_TRUE(Finite(p->transform().position())) << "seed " << seed;
      EXPECT_TRUE(Finite(p->getComponent<engine::RigidBody>()->velocity())) << "seed " << seed;
      scene.destroy(p);
    }
    scene.frame(scene.time().fixedDelta());
  }
}

TEST_F(MeshDestroyTest, LayerComesFromTheFieldWhenTheRuleIsOff) {
  MeshDestroy* md = Spawn(kCube);
  md->isSetLayerAccordingToParent = false;
  md->layer = "Ground";
  md->DestroyMesh();
  for (engine::GameObject* p : Pieces(md)) {
    EXPECT_EQ(p->layer(), engine::Layers::nameToLayer("Ground"));
  }
}

// Many cascades on one cube: planes miss parts, and no empty or flat piece is made.
TEST_F(MeshDestroyTest, MissedPartsMakeNoEmptyPiecesOrBadHulls) {
  MeshDestroy* md = Spawn(kCube, Vec3(0, 3, 0), 5);
  engine::log::Capture log;
  md->DestroyMesh();
  const auto pieces = Pieces(md);
  EXPECT_LT(pieces.size(), 32u) << "at 5 cascades some plane misses its part";
  float mass = 0.0f;
  for (engine::GameObject* p : pieces) {
    auto* collider = p->getComponent<engine::MeshCollider>();
    EXPECT_TRUE(HullIsSolid(collider->points()));
    for (const Vec3& v : collider->points()) EXPECT_TRUE(Finite(v));
    mass += p->getComponent<engine::RigidBody>()->mass();
  }
  EXPECT_NEAR(mass, 8.0f, 1e-3f);
  Seconds(0.1f);
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("hull"), std::string::npos) << line.text;
}

// The pieces are moved apart before the first step, so that no contact between them pushes
// them sideways. The push is the piece's centre in the mesh's own space applied as a world
// force: a rotated object's pieces fly along its local axes read as world axes.
TEST_F(MeshDestroyTest, WithoutForcePiecesOnlyFallWithForceTheyFlyAlongLocalAxes) {
  // A quarter turn about y: local +x is world -z, so a turned push would run across the unturned one.
  const engine::Quat turn = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));
  for (const float force : {0.0f, 200.0f}) {
    SCOPED_TRACE(force);
    MeshDestroy* md = Spawn(kCube, Vec3(0, 10, 0), 1, force);
    md->gameObject().transform().setRotation(turn);
    md->DestroyMesh();
    const auto pieces = Pieces(md);
    ASSERT_EQ(pieces.size(), 2u);
    for (size_t i = 0; i < pieces.size(); ++i)
      pieces[i]->transform().setPosition(pieces[i]->transform().position() + Vec3(0, 0, 4.0f * float(i)));
    Seconds(0.1f);
    for (engine::GameObject* p : pieces) {
      const Vec3 v = p->getComponent<engine::RigidBody>()->velocity();
      EXPECT_LT(v.y, 0.0f) << "falls";
      const Vec3 horizontal(v.x, 0, v.z);
      if (force == 0.0f) {
        EXPECT_LT(glm::length(horizontal), 1e-3f);
        continue;
      }
      const Vec3 localCentre = p->getComponent<engine::MeshFilter>()->mesh()->bounds().center;
      const Vec3 want(localCentre.x, 0, localCentre.z);
      ASSERT_GT(glm::length(want), 0.05f);
      EXPECT_GT(glm::length(horizontal), 0.05f);
      EXPECT_GT(glm::dot(glm::normalize(horizontal), glm::normalize(want)), 0.99f);
    }
    for (engine::GameObject* p : pieces) scene.destroy(p);
  }
}

TEST_F(MeshDestroyTest, ColliderWithoutBodyOnlyWarns) {
  MeshDestroy* md = Spawn(kCube);
  scene.destroyImmediate(md->getComponent<engine::RigidBody>());
  engine::log::Capture log;
  md->DestroyMesh();
  EXPECT_TRUE(md->pieces().empty());
  size_t warnings = 0;
  for (const auto& line : log.lines()) warnings += line.level == engine::log::Level::Warn ? 1 : 0;
  EXPECT_EQ(warnings, 1u);
  const engine::Ref<engine::GameObject> source(&md->gameObject());
  scene.frame(scene.time().fixedDelta());
  EXPECT_TRUE(source);
}

TEST_F(MeshDestroyTest, PiecesKeepBothMaterialsWhereTheCutCrossesBoth) {
  MeshDestroy* md = Spawn(kTwoMaterial);
  const auto materials = md->getComponent<engine::MeshRenderer>()->sharedMaterials();
  md->DestroyMesh();
  int crossing = 0;
  for (engine::GameObject* p : Pieces(md)) {
    EXPECT_EQ(p->getComponent<engine::MeshRenderer>()->sharedMaterials(), materials);
    const auto& mesh = *p->getComponent<engine::MeshFilter>()->mesh();
    ASSERT_EQ(mesh.subMeshCount(), 2);
    if (!mesh.triangles(0).empty() && !mesh.triangles(1).empty()) ++crossing;
  }
  EXPECT_GT(crossing, 0);
}

TEST_F(MeshDestroyTest, SameSeedSameShards) {
  auto shatter = [&] {
    engine::setSeed(77);
    MeshDestroy* md = Spawn(kCube, Vec3(0, 3, 0), 3);
    md->DestroyMesh();
    std::vector<std::vector<Vec3>> out;
    for (engine::GameObject* p : Pieces(md)) out.push_back(p->getComponent<engine::MeshFilter>()->mesh()->vertices());
    return out;
  };
  const auto first = shatter();
  EXPECT_EQ(shatter(), first);
}
