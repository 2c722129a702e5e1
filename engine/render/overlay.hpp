#pragma once
// Screen-space drawing after every camera (the UI's canvases): quads in screen pixels from
// the bottom left, batched by texture in submission order, with optional scissor clipping.
// At each flush a batch may join an earlier batch of the same texture, blend and clip when
// nothing drawn between the two overlaps it on screen, so the picture stays the same with
// fewer draw calls.
#include <cstddef>
#include <optional>

#include "engine/render/draw_list.hpp"

namespace engine {

class Scene;

class OverlayWriter {
 public:
  OverlayWriter(FrameGeometry& g, const CameraView& view)
      : g_(g), writer_(g, view), segmentStart_(g.transparent.size()) {}
  // Clip rectangle in screen pixels for what follows; nullopt draws unclipped.
  void setScissor(std::optional<RectF> r) { scissor_ = r; }
  const std::optional<RectF>& scissor() const { return scissor_; }
  // Opens (or continues) a batch for the texture; the writer appends to it.
  GeometryWriter& begin(const Texture* texture, BlendMode blend = BlendMode::Alpha);
  void quad(const Texture* texture, const Vec3 (&p)[4], const Vec2 (&uv)[4], std::uint32_t color,
            BlendMode blend = BlendMode::Alpha);
  // Closes the open batch and joins the batches written since the last flush where no
  // overlap forbids it (called by the renderer after each overlay).
  void flush();
  size_t batches() const { return g_.transparent.size(); }
  // Off keeps every batch in submission order (for comparisons).
  void setMergeBatches(bool on) { merge_ = on; }

 private:
  void mergeSegment();

  FrameGeometry& g_;
  GeometryWriter writer_;
  std::optional<RectF> scissor_;
  bool open_ = false;
  bool merge_ = true;
  size_t segmentStart_ = 0;  // the first draw call since the last flush
};

class ScreenOverlay {
 public:
  virtual ~ScreenOverlay();
  // Lower orders draw first.
  virtual int overlayOrder() const { return 0; }
  virtual void drawOverlay(OverlayWriter& out) = 0;

  // Joins or leaves the scene's overlay list (canvases do this on enable and disable).
  void attachOverlay(Scene& scene);
  void detachOverlay();

 private:
  Scene* overlayScene_ = nullptr;
  int overlaySlot_ = -1;
};

}  // namespace engine
