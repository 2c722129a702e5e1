#pragma once
// Run-time meshes: vertices, normals, UVs, colours and per-submesh triangle lists. A front
// face is clockwise seen from the front, and its normal is cross(b - a, c - a).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/geometry.hpp"

namespace engine {

struct MeshGpu {
  std::uint32_t vao = 0, vbo = 0, ibo = 0;
  std::uint64_t uploaded = 0;
  std::uint32_t context = 0;                                    // the GL context the handles belong to
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // first index, count per submesh
};

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) : name_(std::move(name)) {}
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  std::shared_ptr<Mesh> clone() const;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Vec2>& uvs() const { return uvs_; }
  const std::vector<Color>& colors() const { return colors_; }
  int vertexCount() const { return int(vertices_.size()); }
  void setVertices(std::vector<Vec3> v);
  void setNormals(std::vector<Vec3> n);
  void setUVs(std::vector<Vec2> uv);
  void setColors(std::vector<Color> c);

  int subMeshCount() const { return int(submeshes_.size()); }
  void setSubMeshCount(int n);
  // Indices into the vertex list, three per triangle; out-of-range indices are refused.
  bool setTriangles(std::vector<std::uint32_t> indices, int submesh = 0);
  const std::vector<std::uint32_t>& triangles(int submesh = 0) const;
  // Every submesh's triangles in order.
  std::vector<std::uint32_t> allTriangles() const;

  void recalculateNormals();
  void recalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  void clear();

  std::uint64_t version() const { return version_; }
  MeshGpu& gpu() const { return gpu_; }

  // Primitives centred on the origin.
  static std::shared_ptr<Mesh> box(const Vec3& size = Vec3(1.0f));
  static std::shared_ptr<Mesh> quad(const Vec2& size = Vec2(1.0f));  // faces -z
  static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
  static std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2.0f, int segments = 24);
  static std::shared_ptr<Mesh> primitive(std::string_view name);  // "Cube", "Quad", ...

  // {"name", "vertices": [[x,y,z]..], "normals", "uv", "colors", "triangles" | "submeshes"}.
  // Errors name `source` and leave the result empty.
  static std::shared_ptr<Mesh> fromJson(const nlohmann::ordered_json& j, std::string_view source,
                                        std::string* error = nullptr);

 private:
  void changed() { ++version_; }
  std::string name_;
  std::vector<Vec3> vertices_;
  std::vector<Vec3> normals_;
  std::vector<Vec2> uvs_;
  std::vector<Color> colors_;
  std::vector<std::vector<std::uint32_t>> submeshes_{1};
  Bounds bounds_;
  std::uint64_t version_ = 1;
  mutable MeshGpu gpu_;
};
using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine
