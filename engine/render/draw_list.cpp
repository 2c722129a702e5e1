/*
 * Collects one view's draw items, sorts them, and writes them out as draw calls over shared vertex
 * and index arrays. Callers run begin, then the add calls, then build. That last step splits items
 * into opaque and transparent, sorts lists of indices instead of the items, and calls each batched
 * renderer's emit in draw order so its vertices land where the open batch expects them. Queued
 * items hold raw pointers, so renderers, textures, meshes and materials must stay alive until
 * build has run, and those copied into draw calls for as long as the calls are used.
 */
#include "engine/render/draw_list.hpp"

#include <algorithm>

#include "engine/render/renderer.hpp"

namespace engine {

void GeometryWriter::quad(const Vec3 (&p)[4], const Vec2 (&uv)[4], std::uint32_t color) {
  const size_t base = g_.vertices.size(), at = g_.indices.size();
  g_.vertices.resize(base + 4);
  g_.indices.resize(at + 6);
  // Taken after the resize, because growing the vector may move its storage.
  BatchVertex* v = g_.vertices.data() + base;
  for (int i = 0; i < 4; ++i) v[i] = {p[i], uv[i], color};
  const auto b = std::uint32_t(base);
  std::uint32_t* x = g_.indices.data() + at;
  // The two triangles share the diagonal from corner 0 to corner 2: with base 8 the indices are 8,
  // 9, 10 and 8, 10, 11.
  x[0] = b;
  x[1] = b + 1;
  x[2] = b + 2;
  x[3] = b;
  x[4] = b + 2;
  x[5] = b + 3;
}

void GeometryWriter::quad(const Vec3 (&p)[4], const Vec2 (&uv)[4], const std::uint32_t (&colors)[4]) {
  auto base = std::uint32_t(g_.vertices.size());
  for (int i = 0; i < 4; ++i) g_.vertices.push_back({p[i], uv[i], colors[i]});
  g_.indices.insert(g_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void GeometryWriter::strip(const Vec3* left, const Vec3* right, const Vec2* uvLeft, const Vec2* uvRight,
                           const std::uint32_t* colors, size_t count) {
  // One pair of points makes no quad, so nothing is written, not even its vertices.
  if (count < 2) return;
  auto base = std::uint32_t(g_.vertices.size());
  for (size_t i = 0; i < count; ++i) {
    g_.vertices.push_back({left[i], uvLeft[i], colors[i]});
    g_.vertices.push_back({right[i], uvRight[i], colors[i]});
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    // Vertices alternate left and right, so pair i starts at base + 2i. With base 10 and i = 1, a
    // is 12 and the triangles are 12, 14, 15 and 12, 15, 13.
    std::uint32_t a = base + std::uint32_t(2 * i);
    g_.indices.insert(g_.indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
  }
}

// The source range must not lie inside the frame's own vertex array, since the insert may move it.
std::uint32_t GeometryWriter::vertices(const BatchVertex* v, size_t n) {
  auto base = std::uint32_t(g_.vertices.size());
  g_.vertices.insert(g_.vertices.end(), v, v + n);
  return base;
}

// Indices count from the start of the frame's vertex array, not from the batch, so callers add the
// base returned by vertices().
void GeometryWriter::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  g_.indices.insert(g_.indices.end(), {a, b, c});
}

// ---- camera view ----

void CameraView::computePlanes() {
  // Rows of the combined matrix give the clip planes (Gribb and Hartmann).
  const Mat4& m = viewProjection;
  // glm indexes by column first, so a fixed second index gathers one row.
  auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  planes[0] = r3 + r0;
  planes[1] = r3 - r0;
  planes[2] = r3 + r1;
  planes[3] = r3 - r1;
  planes[4] = r3 + r2;
  planes[5] = r3 - r2;
  for (auto& p : planes) {
    float len = glm::length(Vec3(p));
    // Dividing all four components keeps the plane in place and turns its result into a true
    // distance; a zero normal is left alone to avoid dividing by zero.
    if (len > 0.0f) p /= len;
  }
}

bool CameraView::visible(const Bounds& b) const {
  if (!cull) return true;
  for (const auto& p : planes) {
    Vec3 n(p);
    // The box's reach along the normal. With extents (1, 2, 3) and normal (1, 0, 0) it is 1, so a
    // centre 0.5 behind the plane passes and one 1.5 behind fails.
    float r = glm::dot(b.extents, glm::abs(n));
    if (glm::dot(n, b.center) + p.w + r < 0.0f) return false;
  }
  return true;
}

// ---- queue ----

void RenderQueue::begin(const CameraView& view) {
  view_ = view;
  items_.clear();
  meshes_.clear();
}

void RenderQueue::addBatched(Renderer& r, std::uint32_t tag, const Texture* texture, BlendMode blend, float depth,
                             int layer, int order) {
  if (!texture) texture = Texture::white().get();
  items_.push_back(
      Item{layer, order, depth, texture->id(), blend, false, false, std::uint32_t(items_.size()), &r, tag, texture, 0});
}

void RenderQueue::addMesh(const Mesh& mesh, int submesh, const Material& material, const Mat4& model, float depth,
                          int layer, int order) {
  // Both tests must pass: a material at queue 2500 or above goes to the back-to-front list even
  // with a non-transparent shader.
  bool opaque = !material.shader().transparent() && material.renderQueue() < 2500;
  const Texture* tex = material.mainTexture().get();
  meshes_.push_back(MeshItem{&mesh, submesh, &material, model});
  items_.push_back(Item{layer, order, depth, tex ? tex->id() : 0u, material.shader().blend, true, opaque,
                        std::uint32_t(items_.size()), nullptr, 0, tex, std::uint32_t(meshes_.size() - 1)});
}

void RenderQueue::build(FrameGeometry& out) {
  out.clear();
  std::vector<std::uint32_t>& opaque = order_;
  opaque.clear();
  std::vector<std::uint32_t> transparent;
  transparent.reserve(items_.size());
  for (std::uint32_t i = 0; i < items_.size(); ++i) (items_[i].opaque ? opaque : transparent).push_back(i);

  // Opaque: front to back, grouped by material where depths tie.
  std::sort(opaque.begin(), opaque.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Item& x = items_[a];
    const Item& y = items_[b];
    if (x.depth != y.depth) return x.depth < y.depth;
    // std::sort is not stable, so the sequence number is what keeps equal depths in queue order.
    return x.seq < y.seq;
  });
  for (auto i : opaque) {
    const Item& it = items_[i];
    const MeshItem& m = meshes_[it.meshIndex];
    DrawCall c;
    c.kind = DrawCall::Kind::Mesh;
    c.blend = BlendMode::Opaque;
    c.mesh = m.mesh;
    c.submesh = m.submesh;
    c.material = m.material;
    c.model = m.model;
    out.opaque.push_back(c);
  }

  // Transparent: sorting layer, order, then back to front; equal depths group by texture so
  // flat scenes batch well.
  std::sort(transparent.begin(), transparent.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Item& x = items_[a];
    const Item& y = items_[b];
    if (x.layer != y.layer) return x.layer < y.layer;
    if (x.order != y.order) return x.order < y.order;
    if (x.depth != y.depth) return x.depth > y.depth;
    // Batched items come before meshes at the same depth, so meshes do not split runs that could
    // share a batch.
    if (x.isMesh != y.isMesh) return x.isMesh < y.isMesh;
    if (x.textureId != y.textureId) return x.textureId < y.textureId;
    if (x.blend != y.blend) return x.blend < y.blend;
    return x.seq < y.seq;
  });

  GeometryWriter w(out, view_);
  DrawCall* open = nullptr;
  for (auto i : transparent) {
    const Item& it = items_[i];
    if (it.isMesh) {
      const MeshItem& m = meshes_[it.meshIndex];
      DrawCall c;
      c.kind = DrawCall::Kind::Mesh;
      c.blend = it.blend;
      c.mesh = m.mesh;
      c.submesh = m.submesh;
      c.material = m.material;
      c.model = m.model;
      out.transparent.push_back(c);
      // Later quads must draw after this mesh, so they need a new batch. The push may also have
      // moved the call that open pointed to.
      open = nullptr;
      continue;
    }
    if (!open || open->texture != it.texture || open->blend != it.blend) {
      DrawCall c;
      c.kind = DrawCall::Kind::Batch;
      c.blend = it.blend;
      c.texture = it.texture;
      c.firstIndex = std::uint32_t(out.indices.size());
      out.transparent.push_back(c);
      open = &out.transparent.back();
    }
    it.renderer->emit(w, it.tag);
    // Recomputed after each emit, so a batch grows as items join it: two quads take the count from
    // 6 to 12.
    open->indexCount = std::uint32_t(out.indices.size()) - open->firstIndex;
  }
  // Renderers that wrote nothing leave empty batches behind.
  std::erase_if(out.transparent,
                [](const DrawCall& c) { return c.kind == DrawCall::Kind::Batch && c.indexCount == 0; });
}

}  // namespace engine
