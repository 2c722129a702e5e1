/*
 * Finds the mesh an object draws, gives its world-space box and queues its submeshes. collect()
 * does the frame's work: it resolves the mesh, culls by bounds(), then adds one entry per
 * non-empty submesh, all sharing the depth of the box centre.
 */
#include "engine/render/mesh_renderer.hpp"

#include "engine/render/codecs.hpp"

namespace engine {

void MeshFilter::reflect(Reflector<MeshFilter>& r) { r.field("mesh", &MeshFilter::mesh_); }

bool MeshFilter::useVariant(size_t index) {
  if (index >= variants_.size()) return false;
  mesh_ = variants_[index];
  return true;
}

void MeshFilter::copyFrom(const Component& source) {
  auto& s = static_cast<const MeshFilter&>(source);
  mesh_ = s.mesh_;
  variants_ = s.variants_;
}

void MeshRenderer::reflect(Reflector<MeshRenderer>& r) { r.base<Renderer>(); }

const MeshPtr& MeshRenderer::mesh() const {
  // A mesh set directly wins over the filter's. With neither, the empty ownMesh_ is returned, so
  // callers must test for null.
  if (ownMesh_) return ownMesh_;
  if (auto* f = getComponent<MeshFilter>()) return f->mesh();
  return ownMesh_;
}

void MeshRenderer::copyFrom(const Component& source) {
  Renderer::copyFrom(source);
  ownMesh_ = static_cast<const MeshRenderer&>(source).ownMesh_;
}

MaterialPtr MeshRenderer::defaultMaterial() const {
  static MaterialPtr m = Material::create("Diffuse");
  return m;
}

Bounds MeshRenderer::bounds() const {
  const MeshPtr& m = mesh();
  const Mat4& w = transform().localToWorld();
  if (!m) return Bounds(Vec3(w[3]), Vec3(0.0f));
  const Bounds& lb = m->bounds();
  Vec3 c = Vec3(w * Vec4(lb.center, 1.0f));
  // Half size of the transformed box: |M| times the local half size.
  Mat3 a(w);
  Vec3 e(0.0f);
  // A box of half size (1, 1, 1) turned 45 degrees about z gets 0.707 + 0.707 = 1.414 in x and y.
  for (int i = 0; i < 3; ++i) e += glm::abs(a[i]) * lb.extents[i];
  Bounds b;
  b.center = c;
  b.extents = e;
  return b;
}

void MeshRenderer::collect(RenderQueue& q) {
  const MeshPtr& m = mesh();
  if (!m || m->vertexCount() == 0 || !shouldDraw(q.view())) return;
  Bounds b = bounds();
  if (!q.view().visible(b)) return;
  const Mat4& model = transform().localToWorld();
  float depth = q.view().depthOf(b.center);
  size_t nMat = std::max<size_t>(sharedMaterials().size(), 1);
  for (int s = 0; s < m->subMeshCount(); ++s) {
    if (m->triangles(s).empty()) continue;
    // Submeshes beyond the material list reuse its last entry: three submeshes with two materials
    // draw with 0, 1, 1.
    const Material& mat = drawMaterial(std::min(size_t(s), nMat - 1));
    q.addMesh(*m, s, mat, model, depth, sortingLayerIndex_, sortingOrder_);
  }
}

}  // namespace engine
