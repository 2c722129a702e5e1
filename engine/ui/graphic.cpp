/*
 * Turns images and texts into textured triangles for the overlay. Both populate methods multiply
 * the graphic's own colour, its state tint and the caller's tint, return early when nothing would
 * show, and write geometry through the given matrix. Images cut their rectangle into quads or a
 * triangle fan depending on the image type; texts lay out their glyphs once and write them page by
 * page. Sprites, fonts and text layouts are fetched when first needed and then kept, and the same
 * kept layout answers caret and hit queries.
 */
#include "engine/ui/graphic.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/image.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/sprites.hpp"
#include "engine/render/text_renderer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_cast.hpp"

namespace engine {

namespace {
Vec3 at(const Mat4& m, float x, float y) { return Vec3(m * Vec4(x, y, 0.0f, 1.0f)); }

// Sliced and tiled images cut their rectangle every frame; the quads reuse one buffer.
std::vector<SpriteQuad>& quadScratch() {
  // One buffer per thread, cleared on each call: a second call empties what the first one
  // returned, so only one result may be in use at a time.
  thread_local std::vector<SpriteQuad> quads;
  quads.clear();
  return quads;
}

}  // namespace

// ---- Graphic ----

void Graphic::reflect(Reflector<Graphic>& r) {
  r.field("color", &Graphic::color_).field("raycastTarget", &Graphic::raycastTarget_);
}

RectTransform* Graphic::rectTransform() const { return ui_detail::exactComponent<RectTransform>(gameObject()); }

// ---- UiImage ----

void UiImage::reflect(Reflector<UiImage>& r) {
  r.base<Graphic>()
      .field("sprite", &UiImage::spritePath_)
      .field("imageType", &UiImage::imageType_)
      .field("fillMethod", &UiImage::fillMethod_)
      .field("fillAmount", &UiImage::fillAmount_)
      .field("fillOrigin", &UiImage::fillOrigin_)
      .field("fillClockwise", &UiImage::fillClockwise_)
      .field("preserveAspect", &UiImage::preserveAspect_);
}

void UiImage::copyFrom(const Component& source) {
  auto& s = static_cast<const UiImage&>(source);
  // These two are not reflected. A sprite given by pointer has no path to load it from again, so
  // the copy must take the pointer, and the resolved path with it to avoid a needless load.
  sprite_ = s.sprite_;
  resolvedPath_ = s.resolvedPath_;
}

const SpritePtr& UiImage::sprite() const {
  // Reflection can change the path without going through a setter, so the comparison is made on
  // each access. The path is marked as resolved whatever the load returned, so a failed load is
  // not repeated every frame.
  if (resolvedPath_ != spritePath_) {
    sprite_ = loadSprite(spritePath_);
    resolvedPath_ = spritePath_;
  }
  return sprite_;
}

void UiImage::setSprite(SpritePtr s) {
  sprite_ = std::move(s);
  // Both paths are emptied so that they compare equal; otherwise the next sprite() call would load
  // from the old path and replace this sprite.
  spritePath_.clear();
  resolvedPath_.clear();
}

void UiImage::setSpritePath(std::string path) {
  spritePath_ = std::move(path);
  // Loads right away instead of during the first draw.
  sprite();
}

bool UiImage::setSpriteFromImageBytes(std::span<const std::uint8_t> bytes, std::string* error) {
  auto img = engine::Image::decodeChecked(bytes, {}, error);
  // The current sprite is left alone when decoding fails or yields an empty image.
  if (!img || img->empty()) return false;
  TexturePtr tex = Texture::fromRGBA8(img->width(), img->height(), img->bytes(), true);
  // Point filtering keeps the pixels of a small image sharp when it is enlarged.
  tex->setFilter(FilterMode::Point);
  setSprite(Sprite::fromTexture(std::move(tex)));
  return true;
}

void UiImage::drawRect(OverlayWriter& p, const Mat4& m, const RectF& r, const RectF& uv, std::uint32_t c) {
  const Texture* tex = sprite_ ? sprite_->texture.get() : nullptr;
  // Corners run counter-clockwise from the bottom left, and the texture coordinates below must
  // follow the same order.
  Vec3 pts[4] = {at(m, r.x, r.y), at(m, r.x + r.width, r.y), at(m, r.x + r.width, r.y + r.height),
                 at(m, r.x, r.y + r.height)};
  Vec2 uvs[4] = {uv.min(), Vec2(uv.x + uv.width, uv.y), uv.max(), Vec2(uv.x, uv.y + uv.height)};
  p.quad(tex, pts, uvs, c);
}

void UiImage::drawQuad(OverlayWriter& p, const Mat4& m, const SpriteQuad& q, std::uint32_t c) {
  drawRect(p, m, RectF(q.min.x, q.min.y, q.max.x - q.min.x, q.max.y - q.min.y),
           RectF(q.uvMin.x, q.uvMin.y, q.uvMax.x - q.uvMin.x, q.uvMax.y - q.uvMin.y), c);
}

// Draws a triangle fan from the centre to the rectangle's edge, covering the filled part of a full
// turn.
void UiImage::drawRadial(OverlayWriter& p, const Mat4& m, const RectF& r, const RectF& uv, std::uint32_t c) {
  if (fillAmount_ <= 0.0f || r.width <= 0.0f || r.height <= 0.0f) return;
  const float hw = r.width * 0.5f, hh = r.height * 0.5f;
  const Vec2 centre = r.center();
  // Start angles for origins 0 to 3: bottom, right, top and left.
  static constexpr float kStart[4] = {270.0f, 0.0f, 90.0f, 180.0f};
  // The remainder of a negative number is negative in C++, so 4 is added and the remainder taken
  // again: -1 becomes 3.
  const float start = kStart[((fillOrigin_ % 4) + 4) % 4];
  const float dir = fillClockwise_ ? -1.0f : 1.0f;
  const float sweep = fillAmount_ * 360.0f;
  // The boundary is straight between corners, so the fan needs only the corners it passes.
  std::vector<float> steps{0.0f};
  for (Vec2 corner : {Vec2(hw, hh), Vec2(-hw, hh), Vec2(-hw, -hh), Vec2(hw, -hh)}) {
    float phi = atan2Deg(corner.y, corner.x);
    // Angle from the start to the corner, measured in the direction of the sweep. On a square
    // filled a quarter clockwise from the top, the top-right corner lies at 45 and is kept, while
    // the top-left one lies at 315 and is beyond the sweep of 90.
    float s = repeat(dir * (phi - start), 360.0f);
    // Strict on both sides, because 0 and the sweep itself are already in the list and a corner
    // there would add an empty triangle.
    if (s > 0.0f && s < sweep) steps.push_back(s);
  }
  steps.push_back(sweep);
  // Corners were found in a fixed order, but the fan needs its rim points in sweep order or its
  // triangles would overlap.
  std::sort(steps.begin(), steps.end());
  auto vertex = [&](Vec2 q) {
    Vec2 t((q.x - r.x) / r.width, (q.y - r.y) / r.height);
    return BatchVertex{at(m, q.x, q.y), Vec2(uv.x + t.x * uv.width, uv.y + t.y * uv.height), c};
  };
  std::vector<BatchVertex> v{vertex(centre)};
  for (float s : steps) {
    float a = (start + dir * s) * kDeg2Rad;
    Vec2 d(std::cos(a), std::sin(a));
    // Distance along the ray to whichever side it meets first. A direction almost parallel to a
    // side never meets it, so a huge number stands in for the division by nearly zero.
    float t = std::min(std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : 1e30f,
                       std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : 1e30f);
    v.push_back(vertex(centre + d * t));
  }
  GeometryWriter& w = p.begin(sprite_ ? sprite_->texture.get() : nullptr);
  // The batch may already hold other vertices, so the indices count from base. A quarter fill with
  // one corner has four vertices and makes two triangles.
  std::uint32_t base = w.vertices(v.data(), v.size());
  for (std::uint32_t i = 1; i + 1 < v.size(); ++i) w.triangle(base, base + i, base + i + 1);
}

void UiImage::populate(OverlayWriter& p, const Mat4& m, const RectF& rect, const Color& tint) {
  // Called for its effect: it loads a changed path, and the drawing code from here on reads
  // sprite_ directly.
  sprite();
  Color col = color_ * stateTint_ * tint;
  if (col.a <= 0.0f) return;
  std::uint32_t c = packColor(col);
  RectF uv = sprite_ ? sprite_->uvRect() : RectF(0, 0, 1, 1);
  RectF r = rect;
  switch (imageType_) {
    case ImageType::Simple:
      if (preserveAspect_ && sprite_ && sprite_->rect.width > 0 && sprite_->rect.height > 0) {
        float aspect = sprite_->rect.width / sprite_->rect.height;
        // The rectangle's origin is its pivot, so the pivot can be read back from the corner. The
        // shrunken picture is placed by it: a 2:1 sprite in a 100 x 100 rectangle from (-50, -50)
        // becomes 50 high, and y moves by 25 to -25.
        Vec2 pivot = r.width > 0 && r.height > 0 ? Vec2(-r.x / r.width, -r.y / r.height) : Vec2(0.5f);
        if (r.width / std::max(r.height, 1e-6f) > aspect) {
          float w = r.height * aspect;
          r.x += (r.width - w) * pivot.x;
          r.width = w;
        } else {
          float h = r.width / aspect;
          r.y += (r.height - h) * pivot.y;
          r.height = h;
        }
      }
      drawRect(p, m, r, uv, c);
      break;
    case ImageType::Sliced:
    case ImageType::Tiled: {
      // Without a sprite there is nothing to cut, and without borders slicing is plain stretching,
      // so one quad is enough.
      if (!sprite_ || (imageType_ == ImageType::Sliced && !sprite_->hasBorder())) {
        drawRect(p, m, r, uv, c);
        break;
      }
      std::vector<SpriteQuad>& quads = quadScratch();
      spriteQuads(r, imageType_ == ImageType::Sliced ? SpriteDrawMode::Sliced : SpriteDrawMode::Tiled, quads);
      for (auto& q : quads) drawQuad(p, m, q, c);
      break;
    }
    case ImageType::Filled: {
      float a = fillAmount_;
      if (a <= 0.0f) break;
      if (fillMethod_ == FillMethod::Radial360) {
        drawRadial(p, m, r, uv, c);
        break;
      }
      const int axis = fillMethod_ == FillMethod::Horizontal ? 0 : 1;
      // For straight fills only origin 1 means the far end, right or top; other values fill from
      // the near end.
      const bool fromFar = fillOrigin_ == 1;
      // The filled span along the axis.
      const float lo = axis == 0 ? r.x : r.y, len = axis == 0 ? r.width : r.height;
      // A rectangle from -50 to 50 filled to 0.25 spans -50 to -25, or 25 to 50 from the far end.
      const float from = fromFar ? lo + len * (1.0f - a) : lo, to = fromFar ? lo + len : lo + len * a;
      // A sprite with borders is sliced over the whole rectangle first and the slices are
      // cut, so the caps keep their shape as the bar empties.
      std::vector<SpriteQuad>& quads = quadScratch();
      if (sprite_ && sprite_->hasBorder()) spriteQuads(r, SpriteDrawMode::Sliced, quads);
      else quads.assign(1, {r.min(), r.max(), uv.min(), uv.max()});
      for (SpriteQuad q : quads) {
        const float q0 = q.min[axis], q1 = q.max[axis];
        const float c0 = std::max(q0, from), c1 = std::min(q1, to);
        // Drops slices outside the span. A slice that gets past this has a width above zero, so
        // the divisions below cannot be by zero.
        if (c1 <= c0) continue;
        const float u0 = q.uvMin[axis], u1 = q.uvMax[axis];
        q.min[axis] = c0;
        q.max[axis] = c1;
        // The texture is cut in the same proportion as the slice, so it does not squeeze: a slice
        // from 0 to 10 cut at 4 keeps the first 0.4 of its texture range.
        q.uvMin[axis] = u0 + (u1 - u0) * (c0 - q0) / (q1 - q0);
        q.uvMax[axis] = u0 + (u1 - u0) * (c1 - q0) / (q1 - q0);
        drawQuad(p, m, q, c);
      }
      break;
    }
  }
}

// Needs a sprite; the callers test for one first.
void UiImage::spriteQuads(const RectF& r, SpriteDrawMode mode, std::vector<SpriteQuad>& quads) const {
  // One unit is one sprite pixel at 100 pixels per unit.
  const float borderScale = 100.0f / std::max(sprite_->pixelsPerUnit, 1e-3f);
  quads.clear();
  buildSpriteQuads(*sprite_, r, mode, borderScale, quads);
}

// ---- UiText ----

void UiText::reflect(Reflector<UiText>& r) {
  r.base<Graphic>()
      .field("text", &UiText::text_)
      .field("fontSize", &UiText::fontSize_)
      .field("align", &UiText::align_)
      .field("valign", &UiText::valign_)
      .field("wrap", &UiText::wrap_)
      .field("overflow", &UiText::overflow_)
      .field("lineSpacing", &UiText::lineSpacing_);
}

// The font is not among the reflected fields, so a copy would otherwise fall back to the default
// one.
void UiText::copyFrom(const Component& source) { font_ = static_cast<const UiText&>(source).font_; }

void UiText::setText(std::string t) { text_ = std::move(t); }
void UiText::setFontSize(float s) { fontSize_ = s; }
void UiText::setAlignment(TextAlign h, TextVAlign v) {
  align_ = h;
  valign_ = v;
}
void UiText::setWrap(bool w) { wrap_ = w; }
void UiText::setOverflow(TextOverflow o) { overflow_ = o; }
void UiText::setLineSpacing(float s) { lineSpacing_ = s; }
void UiText::setFont(FontPtr f) { font_ = std::move(f); }

const FontPtr& UiText::font() const {
  // Filled in on first use, from const code too. The result can still be null, so callers check
  // it.
  if (!font_) const_cast<UiText*>(this)->font_ = Font::defaultFont();
  return font_;
}

RectF UiText::currentRect() const {
  RectTransform* rt = rectTransform();
  return rt ? rt->rect() : RectF();
}

TextStyle UiText::style(const RectF& rect) const {
  TextStyle s;
  s.size = fontSize_;
  s.align = align_;
  s.valign = valign_;
  s.wrap = wrap_;
  // A rectangle squeezed below zero counts as having no room rather than a negative limit.
  s.maxWidth = std::max(rect.width, 0.0f);
  s.maxHeight = std::max(rect.height, 0.0f);
  s.overflow = overflow_;
  s.lineSpacing = lineSpacing_;
  return s;
}

const TextLayout& UiText::layout() const {
  TextStyle s = style(currentRect());
  const Font* f = font().get();
  const TextStyle& k = key_.style;
  // The setters only store values; a stale layout is noticed here, by comparing the text, font and
  // style fields it was made from. A new style field that affects layout must be added to this
  // comparison, or changing it would keep the old layout.
  bool same = key_.valid && key_.font == f && key_.text == text_ && k.size == s.size && k.align == s.align &&
              k.valign == s.valign && k.wrap == s.wrap && k.maxWidth == s.maxWidth && k.maxHeight == s.maxHeight &&
              k.overflow == s.overflow && k.lineSpacing == s.lineSpacing;
  if (!same) {
    // The returned reference is to this member, so a later call after a change overwrites what the
    // caller is looking at.
    layout_ = f ? f->layout(text_, s) : TextLayout{};
    key_ = {text_, s, f, true};
  }
  return layout_;
}

bool UiText::caretPosition(size_t index, Vec2& baseline, float& height) const {
  const FontPtr& f = font();
  if (!f) return false;
  const TextLayout& l = layout();
  RectF r = currentRect();
  // Glyph positions count from the rectangle's top-left corner with y up, so lines further down
  // have lower values.
  Vec2 origin(r.x, r.y + r.height);
  height = f->lineHeight(fontSize_);
  if (!l.glyphs.empty()) {
    if (index < l.glyphs.size()) {
      baseline = origin + Vec2(l.glyphs[index].x, l.glyphs[index].y);
    } else {
      const LaidGlyph& g = l.glyphs.back();
      // An index past the last glyph puts the caret behind it, after its advance.
      baseline = origin + Vec2(g.x + g.advance, g.y);
    }
    return true;
  }
  // No glyphs: where an empty first line starts for this alignment.
  float box = l.boxSize.x;
  // In a box 200 wide an empty centred text has its caret at 100, and a right-aligned one at 200.
  float x = align_ == TextAlign::Left ? 0.0f : align_ == TextAlign::Center ? box * 0.5f : box;
  float y = l.lines.empty() ? -f->ascent(fontSize_) : l.lines[0].baseline;
  baseline = origin + Vec2(x, y);
  return true;
}

size_t UiText::indexAt(Vec2 local) const {
  const TextLayout& l = layout();
  if (l.glyphs.empty()) return 0;
  RectF r = currentRect();
  Vec2 p = local - Vec2(r.x, r.y + r.height);
  // Nearest line by baseline, then the nearest gap between glyphs on it.
  int line = 0;
  float best = 1e30f;
  for (size_t i = 0; i < l.lines.size(); ++i) {
    float d = std::fabs(p.y - l.lines[i].baseline);
    if (d < best) {
      best = d;
      line = static_cast<int>(i);
    }
  }
  size_t result = 0;
  best = 1e30f;
  for (size_t i = 0; i < l.glyphs.size(); ++i) {
    const LaidGlyph& g = l.glyphs[i];
    if (g.line != line) continue;
    // Each glyph offers its left edge as index i and its right edge as i + 1. With glyphs at 0 and
    // 10, both 10 wide, x = 12 is nearest to the edge at 10, so the result is 1. On a tie the gap
    // found first stays.
    if (std::fabs(p.x - g.x) < best) {
      best = std::fabs(p.x - g.x);
      result = i;
    }
    if (std::fabs(p.x - (g.x + g.advance)) < best) {
      best = std::fabs(p.x - (g.x + g.advance));
      result = i + 1;
    }
  }
  return result;
}

void UiText::populate(OverlayWriter& p, const Mat4& m, const RectF& rect, const Color& tint) {
  if (text_.empty() || !font()) return;
  Color col = color_ * stateTint_ * tint;
  if (col.a <= 0.0f) return;
  // Laid out for the component's own rectangle but placed by the one passed in, so the two should
  // be the same size.
  const TextLayout& l = layout();
  // The length of the matrix's y column is the number of output pixels per unit. Glyphs are
  // prepared for the size they are shown at: font size 20 at scale 1.5 asks for 30 pixels.
  float pixelsPerUnit = glm::length(Vec3(m[1]));
  int px = glyphPixelSize(fontSize_ * pixelsPerUnit);
  // Moves the origin to the rectangle's top-left corner, where glyph positions start.
  Mat4 toOut = m * glm::translate(Mat4(1.0f), Vec3(rect.x, rect.y + rect.height, 0.0f));
  std::uint32_t c = packColor(col);
  // Glyphs may be spread over several pages, each with its own texture, so each page gets a
  // separate begin. Using font_ directly is fine here, since the font() call at the top has filled
  // it.
  for (int page : prepareGlyphs(*font_, l, px)) {
    GeometryWriter& w = p.begin(font_->page(page).get());
    writeGlyphs(w, *font_, l, fontSize_, page, px, toOut, c);
  }
}

}  // namespace engine
