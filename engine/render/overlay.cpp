#include "engine/render/overlay.hpp"

#include "engine/render/registry.hpp"

namespace engine {

GeometryWriter& OverlayWriter::begin(const Texture* texture, BlendMode blend) {
  if (!texture) texture = Texture::white().get();
  if (open_) {
    DrawCall& c = g_.transparent.back();
    c.indexCount = std::uint32_t(g_.indices.size()) - c.firstIndex;
    if (c.texture == texture && c.blend == blend && c.scissor == scissor_) return writer_;
  }
  if (open_ && g_.transparent.back().indexCount == 0) g_.transparent.pop_back();
  DrawCall c;
  c.kind = DrawCall::Kind::Batch;
  c.texture = texture;
  c.blend = blend;
  c.scissor = scissor_;
  c.firstIndex = std::uint32_t(g_.indices.size());
  g_.transparent.push_back(c);
  open_ = true;
  return writer_;
}

void OverlayWriter::quad(const Texture* texture, const Vec3 (&p)[4], const Vec2 (&uv)[4], std::uint32_t color,
                         BlendMode blend) {
  begin(texture, blend).quad(p, uv, color);
}

void OverlayWriter::flush() {
  if (!open_) return;
  DrawCall& c = g_.transparent.back();
  c.indexCount = std::uint32_t(g_.indices.size()) - c.firstIndex;
  if (c.indexCount == 0) g_.transparent.pop_back();
  open_ = false;
}

ScreenOverlay::~ScreenOverlay() { detachOverlay(); }

void ScreenOverlay::attachOverlay(Scene& scene) {
  if (overlayScene_) return;
  overlayScene_ = &scene;
  RenderRegistry::of(scene).overlays.add(this, overlaySlot_);
}

void ScreenOverlay::detachOverlay() {
  if (!overlayScene_) return;
  RenderRegistry::of(*overlayScene_).overlays.remove(overlaySlot_);
  overlayScene_ = nullptr;
}

}  // namespace engine
