/*
 * Draws a laid-out string as textured quads, batched by font atlas page. Changes to text, font or
 * style only mark the layout stale, and layout() rebuilds it when something next asks for it.
 * collect() culls, picks a raster size and queues one batch per atlas page; emit() then writes the
 * quads of the page it gets as its tag. The two share pixelSize_, so collect() has to run before
 * emit().
 */
#include "engine/render/text_renderer.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

// Pages come back once each, in order of first use. A glyph with a negative page adds none, so it
// never causes a batch.
std::vector<int> prepareGlyphs(Font& font, const TextLayout& layout, int pixelSize) {
  std::vector<int> pages;
  for (const LaidGlyph& g : layout.glyphs) {
    const AtlasGlyph& a = font.atlasGlyph(g.glyph, pixelSize);
    if (a.page >= 0 && std::find(pages.begin(), pages.end(), a.page) == pages.end()) pages.push_back(a.page);
  }
  return pages;
}

void writeGlyphs(GeometryWriter& w, Font& font, const TextLayout& layout, float emSize, int page, int pixelSize,
                 const Mat4& m, std::uint32_t color) {
  // Atlas boxes are in raster pixels, and this scales them to layout units: emSize 0.5 at
  // pixelSize 32 gives 0.015625 per pixel. The clamp also rules out a zero divisor.
  float s = emSize / float(std::clamp(pixelSize, 4, 256));
  for (const LaidGlyph& g : layout.glyphs) {
    const AtlasGlyph& a = font.atlasGlyph(g.glyph, pixelSize);
    if (a.page != page) continue;
    float x0 = g.x + a.x0 * s, x1 = g.x + a.x1 * s;
    float y0 = g.y + a.y0 * s, y1 = g.y + a.y1 * s;
    Vec3 p[4] = {Vec3(m * Vec4(x0, y0, 0, 1)), Vec3(m * Vec4(x1, y0, 0, 1)), Vec3(m * Vec4(x1, y1, 0, 1)),
                 Vec3(m * Vec4(x0, y1, 0, 1))};
    Vec2 uv[4] = {a.uv.min(), Vec2(a.uv.x + a.uv.width, a.uv.y), a.uv.max(), Vec2(a.uv.x, a.uv.y + a.uv.height)};
    w.quad(p, uv, color);
  }
}

// Steps widen with size: exact up to 24, then multiples of 4, then of 16, so 30 gives 32, 70 gives
// 64 and 72 gives 80. The negated test sends NaN to 8 as well.
int glyphPixelSize(float px) {
  if (!(px > 0.0f)) return 8;
  int p = int(std::lround(px));
  if (p <= 24) return std::max(p, 6);
  if (p <= 64) return (p + 2) / 4 * 4;
  return std::min((p + 8) / 16 * 16, 256);
}

void TextRenderer::reflect(Reflector<TextRenderer>& r) {
  r.base<Renderer>().field("text", &TextRenderer::text_).field("color", &TextRenderer::color_);
}

MaterialPtr TextRenderer::defaultMaterial() const {
  static MaterialPtr m = Material::create("Text");
  return m;
}

void TextRenderer::setText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  dirty_ = true;
}

const FontPtr& TextRenderer::font() const {
  if (!font_) const_cast<TextRenderer*>(this)->font_ = Font::defaultFont();
  return font_;
}

void TextRenderer::setFont(FontPtr f) {
  font_ = std::move(f);
  dirty_ = true;
}

void TextRenderer::setStyle(const TextStyle& s) {
  style_ = s;
  dirty_ = true;
}

void TextRenderer::setSize(float s) {
  style_.size = s;
  dirty_ = true;
}

void TextRenderer::setAlignment(TextAlign h, TextVAlign v) {
  style_.align = h;
  style_.valign = v;
  dirty_ = true;
}

void TextRenderer::copyFrom(const Component& source) {
  Renderer::copyFrom(source);
  auto& s = static_cast<const TextRenderer&>(source);
  font_ = s.font_;
  style_ = s.style_;
  dirty_ = true;
}

const TextLayout& TextRenderer::layout() const {
  if (dirty_) {
    layout_ = font() ? font()->layout(text_, style_) : TextLayout{};
    dirty_ = false;
  }
  return layout_;
}

Vec2 TextRenderer::anchorOffset() const {
  Vec2 box = layout().boxSize;
  // Layout space starts at the box's top left with y up, so the shift goes left and up: a centred,
  // middle-aligned 4 by 2 box moves by (-2, 1).
  float x = style_.align == TextAlign::Left ? 0.0f : style_.align == TextAlign::Center ? -box.x * 0.5f : -box.x;
  float y = style_.valign == TextVAlign::Top ? 0.0f : style_.valign == TextVAlign::Middle ? box.y * 0.5f : box.y;
  return Vec2(x, y);
}

Bounds TextRenderer::bounds() const {
  Vec2 box = layout().boxSize;
  Vec2 o = anchorOffset();
  const Mat4& m = transform().localToWorld();
  // All four corners are transformed, so the box still encloses the text when the object is
  // rotated.
  Bounds b(Vec3(m * Vec4(o.x, o.y, 0, 1)), Vec3(0.0f));
  b.encapsulate(Vec3(m * Vec4(o.x + box.x, o.y, 0, 1)));
  b.encapsulate(Vec3(m * Vec4(o.x, o.y - box.y, 0, 1)));
  b.encapsulate(Vec3(m * Vec4(o.x + box.x, o.y - box.y, 0, 1)));
  return b;
}

void TextRenderer::collect(RenderQueue& q) {
  if (text_.empty() || !font() || !shouldDraw(q.view())) return;
  Bounds b = bounds();
  if (!q.view().visible(b)) return;
  float depth = q.view().depthOf(b.center);
  float scale = std::abs(transform().lossyScale().y);
  // Kept for emit(), which must look glyphs up at the same size that chose the queued pages.
  pixelSize_ = glyphPixelSize(style_.size * scale * q.view().pixelsPerUnit(depth));
  for (int page : prepareGlyphs(*font_, layout(), pixelSize_))
    q.addBatched(*this, std::uint32_t(page), font_->page(page).get(), BlendMode::Alpha, depth, sortingLayerIndex_,
                 sortingOrder_);
}

void TextRenderer::emit(GeometryWriter& w, std::uint32_t tag) {
  Vec2 o = anchorOffset();
  // The anchor shift applies first, in local units, so it turns and scales with the object.
  Mat4 m = transform().localToWorld() * glm::translate(Mat4(1.0f), Vec3(o, 0.0f));
  writeGlyphs(w, *font_, layout(), style_.size, int(tag), pixelSize_, m, packColor(color_ * drawMaterial().color()));
}

}  // namespace engine
