#pragma once
// Base of everything drawn in the world: enabled flag, sorting layer and order, materials
// shared until the first write, and the two calls a frame makes (collect, then emit).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/material.hpp"

namespace engine {

class Renderer : public Component {
 public:
  static void reflect(Reflector<Renderer>& r);

  const std::string& sortingLayerName() const { return sortingLayer_; }
  void setSortingLayerName(std::string name);
  int sortingLayerIndex() const { return sortingLayerIndex_; }
  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int order) { sortingOrder_ = order; }

  // Materials. The shared list is what templates set; material() and materials() give
  // this renderer its own copies on first use, so writes never reach other renderers.
  const std::vector<MaterialPtr>& sharedMaterials() const { return materials_; }
  void setSharedMaterials(std::vector<MaterialPtr> m);
  MaterialPtr sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }
  void setSharedMaterial(MaterialPtr m);
  Material& material();
  std::vector<Material*> materials();
  bool hasInstance(size_t i = 0) const { return i < instanced_.size() && instanced_[i]; }

  // World-space box of what it draws.
  virtual Bounds bounds() const = 0;
  // Drawn when active and enabled and its layer is in the camera's mask.
  bool shouldDraw(const CameraView& view) const;

  // Adds this frame's items; batched items get emit() calls later, in draw order.
  virtual void collect(RenderQueue& queue) = 0;
  virtual void emit(GeometryWriter& /*writer*/, std::uint32_t /*tag*/) {}

  void onEnable() override;
  void onDisable() override;
  ~Renderer() override;
  void copyFrom(const Component& source) override;

 protected:
  // Material used when none is set.
  virtual MaterialPtr defaultMaterial() const;
  const Material& drawMaterial(size_t i = 0) const;

  std::string sortingLayer_ = "Default";
  int sortingLayerIndex_ = 0;
  int sortingOrder_ = 0;

 private:
  void ensureDefault();
  std::vector<MaterialPtr> materials_;
  std::vector<bool> instanced_;
  Scene* registeredIn_ = nullptr;
  int slot_ = -1;
};

// Combined bounds of the active renderers under an object (itself included); false when
// there are none.
bool boundsOfRenderers(const GameObject& root, Bounds& out);

}  // namespace engine
