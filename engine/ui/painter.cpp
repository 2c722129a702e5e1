/*
 * Batches widget quads into draw calls, starting a new one when the texture or clip differs from
 * the open call's.
 */
#include "engine/ui/painter.hpp"

namespace engine {

GeometryWriter& UiPainter::use(const Texture* texture) {
  if (!texture) texture = Texture::white().get();
  if (open_) {
    // The open call must stay last in the list until finish(), which derives its index count from
    // how far the shared index buffer has grown since firstIndex.
    DrawCall& d = out_.transparent.back();
    if (d.texture == texture && d.scissor == clip_) return writer_;
    finish();
  }
  DrawCall d;
  d.kind = DrawCall::Kind::Batch;
  d.blend = BlendMode::Alpha;
  d.texture = texture;
  d.firstIndex = static_cast<std::uint32_t>(out_.indices.size());
  d.scissor = clip_;
  out_.transparent.push_back(d);
  open_ = true;
  return writer_;
}

void UiPainter::quad(const Texture* texture, const Vec3 (&p)[4], const Vec2 (&uv)[4], std::uint32_t color) {
  use(texture).quad(p, uv, color);
}

void UiPainter::finish() {
  if (!open_) return;
  open_ = false;
  DrawCall& d = out_.transparent.back();
  d.indexCount = static_cast<std::uint32_t>(out_.indices.size()) - d.firstIndex;
  if (d.indexCount == 0) out_.transparent.pop_back();
}

}  // namespace engine
