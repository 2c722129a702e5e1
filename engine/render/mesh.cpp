/*
 * Holds mesh data, builds the primitive shapes and reads meshes from JSON. Vertex attributes are
 * parallel arrays, and submeshes are lists of indices into them, three to a triangle. Vertices
 * must be set before triangles, because setTriangles checks indices against the vertices present
 * at that moment. The setters finish with changed(). The primitives collect their data in a
 * Builder, which orients the triangles and then passes the arrays to a new mesh in the needed
 * order.
 */
#include "engine/render/mesh.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/gpu.hpp"

namespace engine {

Mesh::~Mesh() { gpu::releaseMesh(gpu_); }

// gpu_ is not copied, so the clone does not share a handle that both destructors would release.
std::shared_ptr<Mesh> Mesh::clone() const {
  auto m = std::make_shared<Mesh>(name_);
  m->vertices_ = vertices_;
  m->normals_ = normals_;
  m->uvs_ = uvs_;
  m->colors_ = colors_;
  m->submeshes_ = submeshes_;
  m->bounds_ = bounds_;
  return m;
}

void Mesh::setVertices(std::vector<Vec3> v) {
  vertices_ = std::move(v);
  // Bounds depend on positions alone, so this is the one setter that refreshes them.
  recalculateBounds();
  changed();
}
void Mesh::setNormals(std::vector<Vec3> n) {
  normals_ = std::move(n);
  changed();
}
void Mesh::setUVs(std::vector<Vec2> uv) {
  uvs_ = std::move(uv);
  changed();
}
void Mesh::setColors(std::vector<Color> c) {
  colors_ = std::move(c);
  changed();
}

// At least one submesh remains, even for zero or a negative count. Shrinking discards the index
// lists at the end.
void Mesh::setSubMeshCount(int n) {
  submeshes_.resize(size_t(std::max(n, 1)));
  changed();
}

// The checks come before any change, so a false result leaves the mesh as it was. An empty list is
// accepted. Setting submesh 3 on a mesh with one submesh grows it to four, with empty lists in
// between.
bool Mesh::setTriangles(std::vector<std::uint32_t> indices, int submesh) {
  if (submesh < 0) return false;
  if (indices.size() % 3 != 0) return false;
  for (auto i : indices)
    if (i >= vertices_.size()) return false;
  if (size_t(submesh) >= submeshes_.size()) submeshes_.resize(size_t(submesh) + 1);
  submeshes_[size_t(submesh)] = std::move(indices);
  changed();
  return true;
}

const std::vector<std::uint32_t>& Mesh::triangles(int submesh) const {
  // Gives an out-of-range submesh something lasting to refer to, since the method returns a
  // reference.
  static const std::vector<std::uint32_t> none;
  return submesh >= 0 && size_t(submesh) < submeshes_.size() ? submeshes_[size_t(submesh)] : none;
}

std::vector<std::uint32_t> Mesh::allTriangles() const {
  std::vector<std::uint32_t> out;
  for (auto& s : submeshes_) out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Adds up the face normals at each vertex and normalizes the sums. Triangles that share an index
// get a smooth edge; a hard edge needs separate vertices at the same position.
void Mesh::recalculateNormals() {
  std::vector<Vec3> n(vertices_.size(), Vec3(0.0f));
  for (auto& s : submeshes_) {
    for (size_t i = 0; i + 2 < s.size(); i += 3) {
      const Vec3& a = vertices_[s[i]];
      const Vec3& b = vertices_[s[i + 1]];
      const Vec3& c = vertices_[s[i + 2]];
      // The cross product's length is twice the triangle's area, so larger faces weigh more in the
      // sum.
      Vec3 f = glm::cross(b - a, c - a);  // area-weighted
      n[s[i]] += f;
      n[s[i + 1]] += f;
      n[s[i + 2]] += f;
    }
  }
  for (auto& v : n) v = normalizeSafe(v);
  normals_ = std::move(n);
  changed();
}

void Mesh::recalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Seeding from the first vertex keeps the origin out of the box when the mesh lies elsewhere.
  Vec3 lo = vertices_[0], hi = vertices_[0];
  for (auto& v : vertices_) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_ = Bounds::fromMinMax(lo, hi);
}

void Mesh::clear() {
  vertices_.clear();
  normals_.clear();
  uvs_.clear();
  colors_.clear();
  // Leaves one empty submesh, the same minimum that setSubMeshCount keeps.
  submeshes_.assign(1, {});
  bounds_ = Bounds();
  changed();
}

// ---- primitives ----

namespace {
// Gathers vertices with their normals and uvs at matching indices. finish() moves the arrays out,
// so a Builder serves for one mesh.
struct Builder {
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  std::vector<std::uint32_t> idx;
  std::uint32_t add(const Vec3& p, const Vec3& normal, const Vec2& t) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(t);
    return std::uint32_t(v.size() - 1);
  }
  // Keeps the front face towards `outward`.
  void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vec3& outward) {
    Vec3 f = glm::cross(v[b] - v[a], v[c] - v[a]);
    // Swapping two corners reverses the winding. Callers can therefore list corners in either
    // direction as long as outward points to the visible side.
    if (glm::dot(f, outward) < 0.0f) std::swap(b, c);
    idx.insert(idx.end(), {a, b, c});
  }
  // Splits along the a-c diagonal, so the corners must be given in order around the edge.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const Vec3& outward) {
    tri(a, b, c, outward);
    tri(a, c, d, outward);
  }
  std::shared_ptr<Mesh> finish(std::string name) {
    auto m = std::make_shared<Mesh>(std::move(name));
    m->setVertices(std::move(v));
    m->setNormals(std::move(n));
    m->setUVs(std::move(uv));
    // Comes after setVertices, or the index check would reject the triangles.
    m->setTriangles(std::move(idx));
    return m;
  }
};

// Ring of a surface of revolution about y: (radius, y, normal in the xz/y plane).
void revolve(Builder& b, const std::vector<Vec3>& profile, int segments) {
  // profile entries: x = radius, y = height, z = normal angle from +y (radians)
  int rows = int(profile.size());
  // Indices are offset by the vertices already in the builder, so several parts can share one.
  std::uint32_t base = std::uint32_t(b.v.size());
  for (int r = 0; r < rows; ++r) {
    // Goes one step past the last segment to repeat the first column: the seam needs u = 0 and u =
    // 1 at the same position. The v coordinate divides by rows - 1, so a profile needs at least
    // two rows.
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * kPi * float(s) / float(segments);
      float ca = std::cos(a), sa = std::sin(a);
      float rad = profile[size_t(r)].x, y = profile[size_t(r)].y, na = profile[size_t(r)].z;
      Vec3 nrm(std::sin(na) * ca, std::cos(na), std::sin(na) * sa);
      b.add(Vec3(rad * ca, y, rad * sa), nrm, Vec2(float(s) / float(segments), float(r) / float(rows - 1)));
    }
  }
  std::uint32_t stride = std::uint32_t(segments + 1);
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < segments; ++s) {
      // With 4 segments the stride is 5, so r = 1, s = 2 gives corners base + 7, 8, 13 and 12,
      // which go around the quad.
      std::uint32_t i0 = base + std::uint32_t(r) * stride + std::uint32_t(s);
      std::uint32_t i1 = i0 + 1, i2 = i0 + stride + 1, i3 = i0 + stride;
      // The sum of the corner normals points away from the surface and settles the winding for
      // both triangles.
      Vec3 out = b.n[i0] + b.n[i1] + b.n[i2] + b.n[i3];
      // Degenerate rows at the poles give zero-area triangles; they are harmless.
      b.quad(i0, i1, i2, i3, out);
    }
  }
}

// A fan around a centre vertex, with normalY of 1 or -1 choosing the side it faces. It adds
// segments + 2 vertices: the centre, the rim, and the first rim point again, so the last triangle
// needs no wrap-around.
void disc(Builder& b, float radius, float y, float normalY, int segments) {
  Vec3 nrm(0, normalY, 0);
  std::uint32_t c = b.add(Vec3(0, y, 0), nrm, Vec2(0.5f));
  for (int s = 0; s <= segments; ++s) {
    float a = 2.0f * kPi * float(s) / float(segments);
    b.add(Vec3(radius * std::cos(a), y, radius * std::sin(a)), nrm,
          Vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
  }
  for (int s = 0; s < segments; ++s) b.tri(c, c + 1 + std::uint32_t(s), c + 2 + std::uint32_t(s), nrm);
}
}  // namespace

std::shared_ptr<Mesh> Mesh::box(const Vec3& size) {
  Builder b;
  Vec3 h = size * 0.5f;
  const Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  // Six faces with four vertices each make 24, since a corner shared by three faces needs three
  // normals. For ax = 0 the normal is along x and the face spans y and z.
  for (int ax = 0; ax < 3; ++ax) {
    for (float sign : {-1.0f, 1.0f}) {
      Vec3 nrm = axes[ax] * sign;
      Vec3 u = axes[(ax + 1) % 3], w = axes[(ax + 2) % 3];
      // The normal has a single non-zero component, so the product picks that axis's half size and
      // gives the face's centre.
      Vec3 c = nrm * h;
      Vec3 hu = u * h, hw = w * h;
      std::uint32_t i0 = b.add(c - hu - hw, nrm, Vec2(0, 0));
      std::uint32_t i1 = b.add(c + hu - hw, nrm, Vec2(1, 0));
      std::uint32_t i2 = b.add(c + hu + hw, nrm, Vec2(1, 1));
      std::uint32_t i3 = b.add(c - hu + hw, nrm, Vec2(0, 1));
      b.quad(i0, i1, i2, i3, nrm);
    }
  }
  return b.finish("Cube");
}

std::shared_ptr<Mesh> Mesh::quad(const Vec2& size) {
  Builder b;
  // The quad faces -z, and the winding follows from this normal.
  Vec3 nrm(0, 0, -1);
  Vec2 h = size * 0.5f;
  std::uint32_t i0 = b.add(Vec3(-h.x, -h.y, 0), nrm, Vec2(0, 0));
  std::uint32_t i1 = b.add(Vec3(h.x, -h.y, 0), nrm, Vec2(1, 0));
  std::uint32_t i2 = b.add(Vec3(h.x, h.y, 0), nrm, Vec2(1, 1));
  std::uint32_t i3 = b.add(Vec3(-h.x, h.y, 0), nrm, Vec2(0, 1));
  b.quad(i0, i1, i2, i3, nrm);
  return b.finish("Quad");
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
  // Fewer than 3 segments or 2 rings would enclose no volume, so lower values are raised.
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  std::vector<Vec3> profile;
  for (int r = 0; r <= rings; ++r) {
    float t = kPi * float(r) / float(rings);  // from the top pole down
    // On a sphere the normal points along the radius, so the angle t serves for the position and
    // the normal alike.
    profile.push_back(Vec3(radius * std::sin(t), radius * std::cos(t), t));
  }
  Builder b;
  revolve(b, profile, segments);
  return b.finish("Sphere");
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  Builder b;
  float h = height * 0.5f;
  // Two rows with the normal angle at a right angle to y make the wall, so its normals are
  // horizontal. The discs add their own rim vertices, which keeps the edges hard.
  revolve(b, {Vec3(radius, h, kPi * 0.5f), Vec3(radius, -h, kPi * 0.5f)}, segments);
  disc(b, radius, h, 1.0f, segments);
  disc(b, radius, -h, -1.0f, segments);
  return b.finish("Cylinder");
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  int cap = std::max(segments / 4, 2);
  // Height includes both caps: height 2 and radius 0.5 leave a wall from -0.5 to 0.5. If the
  // height is under twice the radius, half becomes 0 and the shape is a sphere.
  float half = std::max(height * 0.5f - radius, 0.0f);
  std::vector<Vec3> profile;
  for (int r = 0; r <= cap; ++r) {
    float t = 0.5f * kPi * float(r) / float(cap);
    profile.push_back(Vec3(radius * std::sin(t), half + radius * std::cos(t), t));
  }
  // The equator is repeated at -half, so the quads between the two equal rows form the straight
  // wall.
  for (int r = 0; r <= cap; ++r) {
    float t = 0.5f * kPi + 0.5f * kPi * float(r) / float(cap);
    profile.push_back(Vec3(radius * std::sin(t), -half + radius * std::cos(t), t));
  }
  Builder b;
  revolve(b, profile, segments);
  return b.finish("Capsule");
}

// Names are case-sensitive, an unknown one gives null, and a match builds a new mesh on each call.
std::shared_ptr<Mesh> Mesh::primitive(std::string_view name) {
  if (name == "Cube" || name == "Box") return box();
  if (name == "Quad") return quad();
  if (name == "Sphere") return sphere();
  if (name == "Cylinder") return cylinder();
  if (name == "Capsule") return capsule();
  return nullptr;
}

// ---- JSON ----

namespace {
// Requires exactly N numbers. On failure, out may already hold the earlier ones.
template <int N>
bool readFloats(const nlohmann::ordered_json& a, float* out) {
  if (!a.is_array() || a.size() != size_t(N)) return false;
  for (int i = 0; i < N; ++i) {
    if (!a[size_t(i)].is_number()) return false;
    out[i] = a[size_t(i)].get<float>();
  }
  return true;
}
}  // namespace

// Reads vertices first, then checks the other attributes against their count, and installs
// triangles before any normals are computed. The first problem ends the load with null and, if
// error is given, a message that starts with source.
std::shared_ptr<Mesh> Mesh::fromJson(const nlohmann::ordered_json& j, std::string_view source, std::string* error) {
  auto fail = [&](const std::string& what) -> std::shared_ptr<Mesh> {
    if (error) *error = std::string(source) + ": " + what;
    return nullptr;
  };
  if (!j.is_object()) return fail("expected an object");
  // Unknown keys are refused, so a misspelt "normal" is reported instead of being ignored.
  for (auto it = j.begin(); it != j.end(); ++it) {
    static const char* known[] = {"name", "vertices", "normals", "uv", "colors", "triangles", "submeshes"};
    if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
        std::end(known))
      return fail("unknown key \"" + it.key() + "\"");
  }
  auto m = std::make_shared<Mesh>(j.value("name", std::string(source)));
  std::vector<Vec3> verts;
  if (!j.contains("vertices") || !j["vertices"].is_array()) return fail("\"vertices\" must be an array");
  for (size_t i = 0; i < j["vertices"].size(); ++i) {
    Vec3 v;
    if (!readFloats<3>(j["vertices"][i], &v.x)) return fail("vertices[" + std::to_string(i) + "]: expected [x, y, z]");
    verts.push_back(v);
  }
  m->setVertices(std::move(verts));
  auto perVertex = [&](const char* key, int n, auto& dst) -> bool {
    // A missing attribute is fine and leaves dst empty; one that is present must match the vertex
    // count exactly.
    if (!j.contains(key)) return true;
    const auto& a = j[key];
    if (!a.is_array() || a.size() != size_t(m->vertexCount())) return false;
    dst.resize(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
      float tmp[4] = {0, 0, 0, 1};
      bool ok = n == 2 ? readFloats<2>(a[i], tmp) : n == 3 ? readFloats<3>(a[i], tmp) : readFloats<4>(a[i], tmp);
      if (!ok) return false;
      using T = std::decay_t<decltype(dst[0])>;
      if constexpr (std::is_same_v<T, Vec2>) dst[i] = Vec2(tmp[0], tmp[1]);
      else if constexpr (std::is_same_v<T, Vec3>) dst[i] = Vec3(tmp[0], tmp[1], tmp[2]);
      else dst[i] = Color(tmp[0], tmp[1], tmp[2], tmp[3]);
    }
    return true;
  };
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<Color> colors;
  if (!perVertex("normals", 3, normals)) return fail("\"normals\" must hold one [x, y, z] per vertex");
  if (!perVertex("uv", 2, uv)) return fail("\"uv\" must hold one [u, v] per vertex");
  if (!perVertex("colors", 4, colors)) return fail("\"colors\" must hold one [r, g, b, a] per vertex");
  std::vector<std::vector<std::uint32_t>> subs;
  auto readIndices = [&](const nlohmann::ordered_json& a, std::vector<std::uint32_t>& out) {
    if (!a.is_array()) return false;
    for (auto& e : a) {
      // Refuses negative numbers and also fractions or 1.0, which JSON parses as floating point.
      if (!e.is_number_unsigned()) return false;
      out.push_back(e.get<std::uint32_t>());
    }
    return true;
  };
  // If both keys are present, "triangles" is used and "submeshes" is not read.
  if (j.contains("triangles")) {
    subs.emplace_back();
    if (!readIndices(j["triangles"], subs.back())) return fail("\"triangles\" must be vertex indices");
  } else if (j.contains("submeshes")) {
    if (!j["submeshes"].is_array()) return fail("\"submeshes\" must be an array of index lists");
    for (auto& s : j["submeshes"]) {
      subs.emplace_back();
      if (!readIndices(s, subs.back())) return fail("\"submeshes\" must be an array of index lists");
    }
  }
  // Without index data the mesh still gets one empty submesh.
  m->setSubMeshCount(int(std::max<size_t>(subs.size(), 1)));
  for (size_t i = 0; i < subs.size(); ++i)
    if (!m->setTriangles(subs[i], int(i)))
      return fail("submesh " + std::to_string(i) + ": indices must come in threes and name existing vertices");
  if (!uv.empty()) m->setUVs(std::move(uv));
  if (!colors.empty()) m->setColors(std::move(colors));
  if (!normals.empty()) m->setNormals(std::move(normals));
  else m->recalculateNormals();
  return m;
}

}  // namespace engine
