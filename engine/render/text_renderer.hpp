#pragma once
// Text in the world, and the glyph-quad writer the UI shares.
#include <string>
#include <vector>

#include "engine/render/font.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

// Rasterises every glyph of a layout at a pixel size; returns the atlas pages used.
std::vector<int> prepareGlyphs(Font& font, const TextLayout& layout, int pixelSize);
// Glyph quads on one atlas page. `toOutput` maps layout space (the box's top left at the
// origin, y up, in the style's units) into the writer's space.
void writeGlyphs(GeometryWriter& w, Font& font, const TextLayout& layout, float emSize, int page, int pixelSize,
                 const Mat4& toOutput, std::uint32_t color);
// Raster size for text of `screenPixels` em height: rounded to steps so nearby sizes share.
int glyphPixelSize(float screenPixels);

class TextRenderer : public Renderer {
 public:
  static void reflect(Reflector<TextRenderer>& r);

  const std::string& text() const { return text_; }
  void setText(std::string t);
  const FontPtr& font() const;
  void setFont(FontPtr f);
  const TextStyle& style() const { return style_; }
  void setStyle(const TextStyle& s);
  // Em height in world units.
  float size() const { return style_.size; }
  void setSize(float s);
  void setAlignment(TextAlign h, TextVAlign v);
  Color color() const { return color_; }
  void setColor(const Color& c) { color_ = c; }

  // Layout in local units; the object's origin sits at the anchor the alignment implies.
  const TextLayout& layout() const;
  Vec2 anchorOffset() const;

  Bounds bounds() const override;
  void collect(RenderQueue& queue) override;
  void emit(GeometryWriter& writer, std::uint32_t tag) override;
  void copyFrom(const Component& source) override;

 protected:
  MaterialPtr defaultMaterial() const override;

 private:
  std::string text_;
  FontPtr font_;
  TextStyle style_{0.5f};
  Color color_ = Color::white();
  mutable TextLayout layout_;
  mutable bool dirty_ = true;
  int pixelSize_ = 32;
};

}  // namespace engine
