#pragma once
// Shattering a mesh into convex pieces. MeshSlicer is the geometry alone (no scene): it cuts a
// part in two by a plane and closes each cut face. MeshDestroy is the component that cuts its
// object's mesh with random planes and replaces the object by one body per piece.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace VelmoFramework {

class MeshSlicer {
 public:
  // One piece: building lists, the arrays they are copied into, and the box round its vertices.
  struct PartMesh {
    std::vector<engine::Vec3> _Verticies;
    std::vector<engine::Vec3> _Normals;
    std::vector<std::vector<int>> _Triangles;
    std::vector<engine::Vec2> _UVs;

    std::vector<engine::Vec3> Vertices;
    std::vector<engine::Vec3> Normals;
    std::vector<std::vector<int>> Triangles;
    std::vector<engine::Vec2> UV;
    // Starts as the zero box at the origin and grows with every triangle added.
    engine::Bounds Bounds;

    // Each triangle gets three vertices of its own; a submesh index past the last list appends one.
    void AddTriangle(int submesh, const engine::Vec3& vert1, const engine::Vec3& vert2, const engine::Vec3& vert3,
                     const engine::Vec3& normal1, const engine::Vec3& normal2, const engine::Vec3& normal3,
                     const engine::Vec2& uv1, const engine::Vec2& uv2, const engine::Vec2& uv3);
    void FillArrays();
    bool Empty() const { return Vertices.empty(); }
  };

  // The part of `original` on one side of `plane` (the positive side when `left`), its cut face
  // closed with the plane's normal pointing away from it.
  PartMesh GenerateMesh(const PartMesh& original, const engine::Plane& plane, bool left);
  // One triangle of a cut face: a fan round the first cut point of the submesh.
  void AddEdge(int subMesh, PartMesh& partMesh, const engine::Vec3& normal, const engine::Vec3& vertex1,
               const engine::Vec3& vertex2, const engine::Vec2& uv1, const engine::Vec2& uv2);

  // Working state of one cut. Points within `samePlace` of each other are one place: a
  // triangle with two corners there is not added. GenerateMesh sets it from the part's size.
  bool edgeSet = false;
  engine::Vec3 edgeVertex{0.0f};
  engine::Vec2 edgeUV{0.0f};
  float samePlace = 0.0f;
};

// A piece's vertices once each (the slicer gives every triangle its own three), for its hull.
std::vector<engine::Vec3> HullPoints(const std::vector<engine::Vec3>& vertices);
// True when the points span a solid: at least four of them, not all on one plane.
bool HullIsSolid(const std::vector<engine::Vec3>& points);

class MeshDestroy : public engine::Component, public MeshSlicer {
 public:
  static void reflect(engine::Reflector<MeshDestroy>& r);

  // Cuts this object's mesh `CutCascades` times, gives each non-empty piece a body with a share
  // of the mass and a push, and destroys this object. Without a mesh, or a collider on a body,
  // it warns and does nothing.
  void DestroyMesh();
  // The pieces the last DestroyMesh made, in order.
  const std::vector<engine::Ref<engine::GameObject>>& pieces() const { return pieces_; }

  int CutCascades = 1;
  float ExplodeForce = 0.0f;
  engine::Ref<engine::GameObject> parent;
  std::string layer;
  bool isSetLayerAccordingToParent = true;

 private:
  // The piece's object at this object's world pose, with renderer, filter, a convex collider
  // round `hull` and a body.
  engine::GameObject* MakeGameobject(PartMesh& part, std::vector<engine::Vec3> hull);
  std::vector<engine::Ref<engine::GameObject>> pieces_;
};

}  // namespace VelmoFramework
