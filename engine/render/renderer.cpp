/*
 * Gives every renderer its shared base: material slots, a cached sorting layer index and
 * membership of the scene's registry. Each material slot has a flag telling whether it holds a
 * shared material or this renderer's own clone, and the two lists must stay the same length.
 * Enabling joins the registry that the render system walks; disabling or destruction leaves it.
 */
#include "engine/render/renderer.hpp"

#include "engine/core/scene.hpp"
#include "engine/render/codecs.hpp"
#include "engine/render/registry.hpp"
#include "engine/render/sorting.hpp"

namespace engine {

void Renderer::reflect(Reflector<Renderer>& r) {
  r.field("sortingLayer", &Renderer::sortingLayer_)
      .field("sortingOrder", &Renderer::sortingOrder_)
      .field("materials", &Renderer::materials_);
}

void Renderer::setSortingLayerName(std::string name) {
  sortingLayer_ = std::move(name);
  sortingLayerIndex_ = SortingLayers::index(sortingLayer_);
}

void Renderer::setSharedMaterials(std::vector<MaterialPtr> m) {
  materials_ = std::move(m);
  instanced_.assign(materials_.size(), false);
}

void Renderer::setSharedMaterial(MaterialPtr m) {
  if (materials_.empty()) {
    materials_.push_back(std::move(m));
    instanced_.push_back(false);
  } else {
    materials_[0] = std::move(m);
    instanced_[0] = false;
  }
}

void Renderer::ensureDefault() {
  if (materials_.empty()) {
    materials_.push_back(defaultMaterial());
    instanced_.push_back(false);
  }
  for (auto& m : materials_)
    if (!m) m = defaultMaterial();
  // Materials set through the reflected field arrive without flags; the missing ones are added as
  // shared, and existing ones are kept.
  instanced_.resize(materials_.size(), false);
}

// The first call clones slot 0, so edits do not reach other renderers sharing that material; later
// calls return the same clone.
Material& Renderer::material() {
  ensureDefault();
  if (!instanced_[0]) {
    materials_[0] = materials_[0]->clone();
    instanced_[0] = true;
  }
  return *materials_[0];
}

std::vector<Material*> Renderer::materials() {
  ensureDefault();
  std::vector<Material*> out;
  for (size_t i = 0; i < materials_.size(); ++i) {
    if (!instanced_[i]) {
      materials_[i] = materials_[i]->clone();
      instanced_[i] = true;
    }
    out.push_back(materials_[i].get());
  }
  return out;
}

MaterialPtr Renderer::defaultMaterial() const {
  static MaterialPtr m = Material::create("Sprites/Default");
  return m;
}

// Falls back without changing the slots: with two materials, index 3 uses slot 0, and the default
// serves only if that is empty too.
const Material& Renderer::drawMaterial(size_t i) const {
  if (i < materials_.size() && materials_[i]) return *materials_[i];
  if (!materials_.empty() && materials_[0]) return *materials_[0];
  // Defaults are owned by statics, so the reference outlives this call.
  return *defaultMaterial();
}

bool Renderer::shouldDraw(const CameraView& view) const {
  if (!isActiveAndEnabled()) return false;
  // The & 31 keeps the shift within the 32-bit mask; layer 5 tests the bit worth 32.
  return (view.cullingMask & (1u << unsigned(gameObject().layer() & 31))) != 0;
}

void Renderer::onEnable() {
  sortingLayerIndex_ = SortingLayers::index(sortingLayer_);
  // Remembered so that removal goes to the registry that was joined.
  registeredIn_ = &scene();
  RenderRegistry::of(*registeredIn_).renderers.add(this, slot_);
}

void Renderer::onDisable() {
  if (registeredIn_) RenderRegistry::of(*registeredIn_).renderers.remove(slot_);
}

Renderer::~Renderer() {
  // The registry holds pointers to this object and its slot_, so a renderer still listed must
  // leave before its memory goes.
  if (registeredIn_ && slot_ >= 0) RenderRegistry::of(*registeredIn_).renderers.remove(slot_);
}

void Renderer::copyFrom(const Component& source) {
  auto& s = static_cast<const Renderer&>(source);
  // Copies share the source's materials; an instance stays with its renderer.
  materials_.clear();
  instanced_.clear();
  for (size_t i = 0; i < s.materials_.size(); ++i) {
    bool inst = i < s.instanced_.size() && s.instanced_[i];
    // A cloned material is cloned again, so the copy and the source can be edited separately.
    materials_.push_back(inst && s.materials_[i] ? s.materials_[i]->clone() : s.materials_[i]);
    instanced_.push_back(inst);
  }
  sortingLayerIndex_ = SortingLayers::index(sortingLayer_);
}

bool boundsOfRenderers(const GameObject& root, Bounds& out) {
  bool any = false;
  for (Renderer* r : root.getComponentsInChildren<Renderer>(false)) {
    if (!r->enabled()) continue;
    Bounds b = r->bounds();
    // The first box replaces whatever the caller passed in; with no enabled renderer, out stays
    // untouched and the result is false.
    if (!any) out = b;
    else out.encapsulate(b);
    any = true;
  }
  return any;
}

}  // namespace engine
