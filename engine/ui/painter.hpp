#pragma once
// Writes widget geometry in screen pixels into a FrameGeometry: one draw call per run of
// quads that share a texture and a clip rectangle, in the order they were written.
#include <optional>

#include "engine/render/draw_list.hpp"
#include "engine/render/texture.hpp"

namespace engine {

class UiPainter {
 public:
  explicit UiPainter(FrameGeometry& out) : out_(out), writer_(out, view_) {}
  ~UiPainter() { finish(); }
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Clip for what follows, in screen pixels; nothing drawn when it is empty.
  void setClip(std::optional<RectF> clip) { clip_ = clip; }
  const std::optional<RectF>& clip() const { return clip_; }
  bool clippedAway() const { return clip_ && (clip_->width <= 0.0f || clip_->height <= 0.0f); }

  // Opens (or continues) the draw call for `texture` under the current clip; write through
  // the returned writer. A null texture means plain white.
  GeometryWriter& use(const Texture* texture);
  // Corners bottom left, bottom right, top right, top left.
  void quad(const Texture* texture, const Vec3 (&p)[4], const Vec2 (&uv)[4], std::uint32_t color);
  // Closes the open draw call; the destructor calls it too.
  void finish();

  FrameGeometry& geometry() { return out_; }

 private:
  FrameGeometry& out_;
  CameraView view_;  // screen pixels: no camera transform
  GeometryWriter writer_;
  std::optional<RectF> clip_;
  bool open_ = false;
};

}  // namespace engine
