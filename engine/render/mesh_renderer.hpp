#pragma once
// Meshes in the world: a filter holds the mesh (or picks one from a list), the renderer
// draws each submesh with its material. Opaque materials draw depth-tested before the
// transparent queue; transparent ones sort with sprites.
#include <vector>

#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

class MeshFilter : public Component {
 public:
  static void reflect(Reflector<MeshFilter>& r);
  const MeshPtr& mesh() const { return mesh_; }
  void setMesh(MeshPtr m) { mesh_ = std::move(m); }
  // Alternatives the filter can switch between.
  std::vector<MeshPtr>& variants() { return variants_; }
  void setVariants(std::vector<MeshPtr> v) { variants_ = std::move(v); }
  bool useVariant(size_t index);
  void copyFrom(const Component& source) override;

 private:
  MeshPtr mesh_;
  std::vector<MeshPtr> variants_;
};

class MeshRenderer : public Renderer {
 public:
  static void reflect(Reflector<MeshRenderer>& r);
  // The mesh to draw: the filter's on this object, or one set here directly.
  const MeshPtr& mesh() const;
  void setMesh(MeshPtr m) { ownMesh_ = std::move(m); }

  Bounds bounds() const override;
  void collect(RenderQueue& queue) override;
  void copyFrom(const Component& source) override;

 protected:
  MaterialPtr defaultMaterial() const override;

 private:
  MeshPtr ownMesh_;
};

}  // namespace engine
