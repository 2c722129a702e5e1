#include "sandbox/MeshDestroy.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/layers.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace VelmoFramework {

using engine::Vec2;
using engine::Vec3;

namespace {

template <class T>
T ClampedLerp(const T& a, const T& b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// Where the segment from `from` to `to` meets the plane, and the fraction of the way there.
// A zero-length segment meets it at its start (t = 0) rather than dividing by zero.
struct Cut {
  Vec3 point;
  float t;
};
Cut CutSegment(const engine::Plane& plane, const Vec3& from, const Vec3& to) {
  const float length = glm::length(to - from);
  if (!(length > 0.0f)) return {from, 0.0f};
  float enter = 0.0f;
  plane.raycast(engine::Ray(from, to - from), enter);
  // Corners on opposite sides put the plane within the segment; rounding may not.
  enter = std::clamp(std::isfinite(enter) ? enter : 0.0f, 0.0f, length);
  return {from + (to - from) / length * enter, enter / length};
}

// Points closer than this, relative to the size of the part being cut, are one place: a cut
// point computed from two corners (or two triangles) lands within rounding of the same spot.
constexpr float kSamePlace = 1e-5f;

float SamePlaceDistance(const std::vector<Vec3>& vertices) {
  float size = 0.0f;
  for (const Vec3& v : vertices) size = std::max({size, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  return kSamePlace * size;
}

bool SamePlace(const Vec3& a, const Vec3& b, float distance) { return glm::dot(a - b, a - b) <= distance * distance; }

// A triangle two of whose corners are at one place has no edges of its own: it would only
// double an edge of its neighbours.
bool Spans(const Vec3& a, const Vec3& b, const Vec3& c, float distance) {
  return !SamePlace(a, b, distance) && !SamePlace(b, c, distance) && !SamePlace(c, a, distance);
}

}  // namespace

void MeshSlicer::PartMesh::AddTriangle(int submesh, const Vec3& vert1, const Vec3& vert2, const Vec3& vert3,
                                       const Vec3& normal1, const Vec3& normal2, const Vec3& normal3, const Vec2& uv1,
                                       const Vec2& uv2, const Vec2& uv3) {
  // Lists for every submesh up to this one, so a piece's triangles keep their submesh even
  // when the ones before it have none on this side.
  while (static_cast<int>(_Triangles.size()) <= submesh) _Triangles.emplace_back();
  std::vector<int>& list = _Triangles[static_cast<size_t>(submesh)];
  for (const Vec3* v : {&vert1, &vert2, &vert3}) {
    list.push_back(static_cast<int>(_Verticies.size()));
    _Verticies.push_back(*v);
  }
  _Normals.insert(_Normals.end(), {normal1, normal2, normal3});
  _UVs.insert(_UVs.end(), {uv1, uv2, uv3});
  Vec3 mn = Bounds.min(), mx = Bounds.max();
  for (const Vec3* v : {&vert1, &vert2, &vert3}) {
    mn = glm::min(mn, *v);
    mx = glm::max(mx, *v);
  }
  Bounds.setMinMax(mn, mx);
}

void MeshSlicer::PartMesh::FillArrays() {
  Vertices = _Verticies;
  Normals = _Normals;
  Triangles = _Triangles;
  UV = _UVs;
}

MeshSlicer::PartMesh MeshSlicer::GenerateMesh(const PartMesh& original, const engine::Plane& plane, bool left) {
  PartMesh part;
  const auto& V = original.Vertices;
  const auto& N = original.Normals;
  const auto& UV = original.UV;
  samePlace = SamePlaceDistance(V);
  for (size_t i = 0; i < original.Triangles.size(); ++i) {
    const int submesh = static_cast<int>(i);
    const std::vector<int>& triangles = original.Triangles[i];
    edgeSet = false;
    for (size_t j = 0; j + 2 < triangles.size(); j += 3) {
      const int corner[3] = {triangles[j], triangles[j + 1], triangles[j + 2]};
      bool sides[3];
      int sideCount = 0;
      for (int k = 0; k < 3; ++k) {
        sides[k] = plane.getSide(V[corner[k]]) == left;
        sideCount += sides[k] ? 1 : 0;
      }
      if (sideCount == 0) continue;
      if (sideCount == 3) {
        part.AddTriangle(submesh, V[corner[0]], V[corner[1]], V[corner[2]], N[corner[0]], N[corner[1]], N[corner[2]],
                         UV[corner[0]], UV[corner[1]], UV[corner[2]]);
        continue;
      }
      const int single = sides[1] == sides[2] ? 0 : sides[0] == sides[2] ? 1 : 2;
      const int s = corner[single], o1 = corner[(single + 1) % 3], o2 = corner[(single + 2) % 3];
      const Cut cut1 = CutSegment(plane, V[s], V[o1]);
      const Cut cut2 = CutSegment(plane, V[s], V[o2]);
      const Vec2 uv1 = ClampedLerp(UV[s], UV[o1], cut1.t);
      const Vec2 uv2 = ClampedLerp(UV[s], UV[o2], cut2.t);
      const Vec3 n1 = ClampedLerp(N[s], N[o1], cut1.t);
      const Vec3 n2 = ClampedLerp(N[s], N[o2], cut2.t);
      AddEdge(submesh, part, left ? -plane.normal : plane.normal, cut1.point, cut2.point, uv1, uv2);
      // A plane through a corner puts a cut point on it: the triangle that would have that
      // corner twice is left out.
      const Vec3 &c1 = cut1.point, &c2 = cut2.point;
      if (sideCount == 1) {
        if (Spans(V[s], c1, c2, samePlace)) part.AddTriangle(submesh, V[s], c1, c2, N[s], n1, n2, UV[s], uv1, uv2);
      } else {
        if (Spans(c1, V[o1], V[o2], samePlace))
          part.AddTriangle(submesh, c1, V[o1], V[o2], n1, N[o1], N[o2], uv1, UV[o1], UV[o2]);
        if (Spans(c1, V[o2], c2, samePlace)) part.AddTriangle(submesh, c1, V[o2], c2, n1, N[o2], n2, uv1, UV[o2], uv2);
      }
    }
  }
  // Every submesh of the source, so the materials still line up.
  if (part._Triangles.size() < original.Triangles.size()) part._Triangles.resize(original.Triangles.size());
  part.FillArrays();
  return part;
}

void MeshSlicer::AddEdge(int subMesh, PartMesh& partMesh, const Vec3& normal, const Vec3& vertex1, const Vec3& vertex2,
                         const Vec2& uv1, const Vec2& uv2) {
  if (!edgeSet) {
    edgeSet = true;
    edgeVertex = vertex1;
    edgeUV = uv1;
    return;
  }
  // The segment that starts or ends at the fan's centre, and a zero-length one, add nothing.
  if (!Spans(edgeVertex, vertex1, vertex2, samePlace)) return;
  // Three points on one line (the centre on the line of a segment cut across a face's
  // diagonal) make a triangle with no area that still closes that segment, so it is kept.
  // Its winding cannot come from a plane through it: the side test is taken against the
  // normal directly, which for points that span a plane is the same test.
  const bool side = glm::dot(glm::cross(vertex1 - edgeVertex, vertex2 - edgeVertex), normal) > 0.0f;
  partMesh.AddTriangle(subMesh, edgeVertex, side ? vertex1 : vertex2, side ? vertex2 : vertex1, normal, normal, normal,
                       edgeUV, uv1, uv2);
}

std::vector<Vec3> HullPoints(const std::vector<Vec3>& vertices) {
  std::vector<Vec3> points = vertices;
  const auto less = [](const Vec3& a, const Vec3& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
  };
  std::sort(points.begin(), points.end(), less);
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

bool HullIsSolid(const std::vector<Vec3>& points) {
  if (points.size() < 4) return false;
  const Vec3 p0 = points[0];
  auto farthest = [&](auto&& distance) {
    float best = 0.0f;
    size_t at = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const float d = distance(points[i]);
      if (d > best) best = d, at = i;
    }
    return std::pair(at, best);
  };
  const auto [i1, d1] = farthest([&](const Vec3& p) { return glm::length(p - p0); });
  if (!(d1 > 0.0f) || !std::isfinite(d1)) return false;
  const Vec3 axis = (points[i1] - p0) / d1;
  const auto [i2, d2] = farthest([&](const Vec3& p) { return glm::length(glm::cross(p - p0, axis)); });
  const float tolerance = 1e-5f * d1;
  if (!(d2 > tolerance)) return false;
  const Vec3 normal = glm::normalize(glm::cross(axis, points[i2] - p0));
  const auto [i3, d3] = farthest([&](const Vec3& p) { return std::fabs(glm::dot(p - p0, normal)); });
  (void)i3;
  return d3 > tolerance;
}

void MeshDestroy::reflect(engine::Reflector<MeshDestroy>& r) {
  r.field("CutCascades", &MeshDestroy::CutCascades)
      .field("ExplodeForce", &MeshDestroy::ExplodeForce)
      .field("parent", &MeshDestroy::parent)
      .field("layer", &MeshDestroy::layer)
      .field("isSetLayerAccordingToParent", &MeshDestroy::isSetLayerAccordingToParent);
}

void MeshDestroy::DestroyMesh() {
  pieces_.clear();
  auto* filter = getComponent<engine::MeshFilter>();
  const engine::MeshPtr mesh = filter ? filter->mesh() : nullptr;
  if (!mesh) return engine::log::warn("MeshDestroy: no mesh to break", &gameObject());
  auto* collider = getComponent<engine::Collider>();
  engine::RigidBody* body = collider ? collider->attachedBody() : nullptr;
  if (!body)
    return engine::log::warn("MeshDestroy: its collider belongs to no body, nothing to share out", &gameObject());

  PartMesh main;
  main.Vertices = mesh->vertices();
  main.Normals = mesh->normals();
  main.UV = mesh->uvs();
  main.Normals.resize(main.Vertices.size(), Vec3(0.0f));
  main.UV.resize(main.Vertices.size(), Vec2(0.0f));
  for (int i = 0; i < mesh->subMeshCount(); ++i) {
    const auto& tris = mesh->triangles(i);
    main.Triangles.emplace_back(tris.begin(), tris.end());
  }
  // The bounds as recalculated, without writing them into a mesh that template copies share.
  if (!main.Vertices.empty()) {
    Vec3 mn = main.Vertices.front(), mx = mn;
    for (const Vec3& v : main.Vertices) mn = glm::min(mn, v), mx = glm::max(mx, v);
    main.Bounds = engine::Bounds::fromMinMax(mn, mx);
  }

  std::vector<PartMesh> parts{std::move(main)};
  engine::Random& random = engine::rng();
  for (int c = 0; c < CutCascades; ++c) {
    std::vector<PartMesh> cut;
    cut.reserve(parts.size() * 2);
    for (const PartMesh& part : parts) {
      engine::Bounds bounds = part.Bounds;
      bounds.expand(0.5f);
      const Vec3 normal = random.onUnitSphere();
      const Vec3 mn = bounds.min(), mx = bounds.max();
      const float x = random.floatRange(mn.x, mx.x);
      const float y = random.floatRange(mn.y, mx.y);
      const float z = random.floatRange(mn.z, mx.z);
      const engine::Plane plane(normal, Vec3(x, y, z));
      cut.push_back(GenerateMesh(part, plane, true));
      cut.push_back(GenerateMesh(part, plane, false));
    }
    parts = std::move(cut);
  }
  // An empty piece or a flat one would get no hull: it gets no object and no share of the mass.
  std::vector<std::vector<Vec3>> hulls;
  {
    std::vector<PartMesh> solid;
    for (PartMesh& part : parts) {
      std::vector<Vec3> hull = HullPoints(part.Vertices);
      if (!HullIsSolid(hull)) continue;
      solid.push_back(std::move(part));
      hulls.push_back(std::move(hull));
    }
    parts = std::move(solid);
  }
  if (parts.empty()) return engine::log::warn("MeshDestroy: the mesh has no solid piece", &gameObject());

  const float mass = body->mass() / static_cast<float>(parts.size());
  const Vec3 at = transform().position();
  int pieceLayer = gameObject().layer();
  if (!isSetLayerAccordingToParent && !layer.empty()) {
    const int named = engine::Layers::nameToLayer(layer);
    if (named >= 0) pieceLayer = named;
    else engine::log::warn("MeshDestroy: no layer \"" + layer + "\"; the pieces keep the object's", &gameObject());
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    PartMesh& part = parts[i];
    engine::GameObject* piece = MakeGameobject(part, std::move(hulls[i]));
    auto* pieceBody = piece->getComponent<engine::RigidBody>();
    pieceBody->setMass(mass);
    piece->setParent(parent.get(), true);
    piece->transform().setLocalScale(transform().localScale());
    piece->setLayer(pieceLayer);
    piece->setActive(true);
    pieceBody->addForceAtPosition(part.Bounds.center * ExplodeForce, at);
    pieces_.emplace_back(piece);
  }
  scene().destroy(&gameObject());
}

engine::GameObject* MeshDestroy::MakeGameobject(PartMesh& part, std::vector<Vec3> hull) {
  engine::GameObject* piece = scene().createObject(gameObject().name(), transform().position(), transform().rotation());
  // Built inactive, so the body enters the world with its hull, mass and pose all set.
  piece->setActive(false);
  auto* filter = getComponent<engine::MeshFilter>();
  auto mesh = std::make_shared<engine::Mesh>(filter && filter->mesh() ? filter->mesh()->name() : gameObject().name());
  mesh->setVertices(part.Vertices);
  mesh->setNormals(part.Normals);
  mesh->setUVs(part.UV);
  mesh->setSubMeshCount(static_cast<int>(part.Triangles.size()));
  for (size_t i = 0; i < part.Triangles.size(); ++i)
    mesh->setTriangles(std::vector<std::uint32_t>(part.Triangles[i].begin(), part.Triangles[i].end()),
                       static_cast<int>(i));
  mesh->recalculateBounds();
  part.Bounds = mesh->bounds();
  auto* renderer = piece->addComponent<engine::MeshRenderer>();
  if (auto* source = getComponent<engine::MeshRenderer>()) renderer->setSharedMaterials(source->sharedMaterials());
  piece->addComponent<engine::MeshFilter>()->setMesh(mesh);
  piece->addComponent<engine::MeshCollider>()->setPoints(std::move(hull));
  piece->addComponent<engine::RigidBody>();
  return piece;
}

}  // namespace VelmoFramework
