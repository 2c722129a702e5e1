#pragma once
// Sprites drawn as textured quads: tint, flips, sorting, and simple, 9-sliced or tiled
// drawing at a free size (negative sizes mirror).
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"

namespace engine {

ENGINE_ENUM(SpriteDrawMode, std::uint8_t, (Simple)(Sliced)(Tiled))

// An axis-aligned piece of a sprite in local units with its texture rectangle.
struct SpriteQuad {
  Vec2 min, max;
  Vec2 uvMin, uvMax;
};

// Cuts `rect` (local units) into the quads that draw `sprite` in `mode`. `borderScale`
// turns sprite pixels into local units (1 / pixels per unit in the world). Borders shrink in
// proportion when the rectangle is smaller than they are; tiles keep the centre's size and
// the last one is cut.
void buildSpriteQuads(const Sprite& sprite, const RectF& rect, SpriteDrawMode mode, float borderScale,
                      std::vector<SpriteQuad>& out);

class SpriteRenderer : public Renderer {
 public:
  static void reflect(Reflector<SpriteRenderer>& r);

  const SpritePtr& sprite() const { return sprite_; }
  void setSprite(SpritePtr s);
  Color color() const { return color_; }
  void setColor(const Color& c) { color_ = c; }
  bool flipX() const { return flipX_; }
  bool flipY() const { return flipY_; }
  void setFlipX(bool f) { flipX_ = f; }
  void setFlipY(bool f) { flipY_ = f; }
  SpriteDrawMode drawMode() const { return drawMode_; }
  void setDrawMode(SpriteDrawMode m) { drawMode_ = m; }
  // Used by sliced and tiled drawing; simple drawing uses the sprite's own size.
  Vec2 size() const { return size_; }
  void setSize(const Vec2& s) { size_ = s; }

  // Local rectangle drawn (before flips), in units.
  RectF localRect() const;
  Bounds bounds() const override;
  void collect(RenderQueue& queue) override;
  void emit(GeometryWriter& writer, std::uint32_t tag) override;

 private:
  SpritePtr sprite_;
  Color color_ = Color::white();
  bool flipX_ = false;
  bool flipY_ = false;
  SpriteDrawMode drawMode_ = SpriteDrawMode::Simple;
  Vec2 size_{1.0f, 1.0f};
  std::vector<SpriteQuad> scratch_;
};

}  // namespace engine
