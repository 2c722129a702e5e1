#pragma once
// Drawn widgets: images and text inside their RectTransform's rectangle.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"
#include "engine/render/font.hpp"
#include "engine/render/overlay.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/texture.hpp"

namespace engine {

class RectTransform;

// Base of everything drawn. The colour is the widget's own; the state tint is what a
// button or toggle multiplies in for its pressed/hover/disabled looks, so the two never
// overwrite each other.
class Graphic : public Component {
 public:
  static void reflect(Reflector<Graphic>& r);

  Color color() const { return color_; }
  void setColor(const Color& c) { color_ = c; }
  float alpha() const { return color_.a; }
  void setAlpha(float a) { color_.a = a; }
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool r) { raycastTarget_ = r; }
  Color stateTint() const { return stateTint_; }
  void setStateTint(const Color& c) { stateTint_ = c; }

  RectTransform* rectTransform() const;

  // Writes this graphic's geometry. `toScreen` maps local units (pivot at the origin) to
  // screen pixels; `rect` is the local rectangle; `tint` carries group alpha and state.
  virtual void populate(OverlayWriter& out, const Mat4& toScreen, const RectF& rect, const Color& tint) = 0;

 protected:
  Color color_ = Color::white();
  bool raycastTarget_ = true;
  Color stateTint_ = Color::white();
};

ENGINE_ENUM(ImageType, std::uint8_t, (Simple)(Sliced)(Tiled)(Filled))
ENGINE_ENUM(FillMethod, std::uint8_t, (Horizontal)(Vertical)(Radial360))

// Registered as "Image"; named apart from the CPU image of the asset side.
class UiImage : public Graphic {
 public:
  static void reflect(Reflector<UiImage>& r);

  const SpritePtr& sprite() const;
  void setSprite(SpritePtr s);
  // A resource path with an optional sub-sprite ("UI/flags,flags_red"); "" clears.
  void setSpritePath(std::string path);
  const std::string& spritePath() const { return spritePath_; }
  // A sprite made from PNG/JPEG bytes: point filtering, centre pivot. The bytes are checked
  // before decoding against the default ImageLimits (2048 x 2048, 16 MiB). False (keeping
  // the old sprite) when they are refused or do not decode.
  bool setSpriteFromImageBytes(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

  ImageType type() const { return imageType_; }
  void setType(ImageType t) { imageType_ = t; }
  FillMethod fillMethod() const { return fillMethod_; }
  void setFillMethod(FillMethod m) { fillMethod_ = m; }
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float f) { fillAmount_ = clamp01(f); }
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
  // 2 top, 3 left. A horizontal or vertical fill of a sprite with borders slices the
  // sprite over the whole rectangle, then cuts the slices at the fill's edge.
  int fillOrigin() const { return fillOrigin_; }
  void setFillOrigin(int o) { fillOrigin_ = o; }
  bool fillClockwise() const { return fillClockwise_; }
  void setFillClockwise(bool c) { fillClockwise_ = c; }
  bool preserveAspect() const { return preserveAspect_; }
  void setPreserveAspect(bool p) { preserveAspect_ = p; }

  void populate(OverlayWriter& out, const Mat4& toScreen, const RectF& rect, const Color& tint) override;
  void copyFrom(const Component& source) override;

 private:
  void drawRect(OverlayWriter& p, const Mat4& m, const RectF& r, const RectF& uv, std::uint32_t c);
  void drawQuad(OverlayWriter& p, const Mat4& m, const SpriteQuad& q, std::uint32_t c);
  void drawRadial(OverlayWriter& p, const Mat4& m, const RectF& r, const RectF& uv, std::uint32_t c);
  // The sprite's sliced or tiled quads over `r` into `quads` (needs a sprite).
  void spriteQuads(const RectF& r, SpriteDrawMode mode, std::vector<SpriteQuad>& quads) const;

  std::string spritePath_;
  mutable SpritePtr sprite_;
  mutable std::string resolvedPath_;  // the path sprite_ came from
  ImageType imageType_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  float fillAmount_ = 1.0f;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
};

// Registered as "Text".
class UiText : public Graphic {
 public:
  static void reflect(Reflector<UiText>& r);

  const std::string& text() const { return text_; }
  void setText(std::string t);
  float fontSize() const { return fontSize_; }
  void setFontSize(float s);
  TextAlign align() const { return align_; }
  TextVAlign valign() const { return valign_; }
  void setAlignment(TextAlign h, TextVAlign v);
  bool wrap() const { return wrap_; }
  void setWrap(bool w);
  TextOverflow overflow() const { return overflow_; }
  void setOverflow(TextOverflow o);
  float lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(float s);
  const FontPtr& font() const;
  void setFont(FontPtr f);

  // Layout inside the current rectangle (box top left at the origin, y up, in units).
  const TextLayout& layout() const;
  // The text's own extent in units.
  Vec2 preferredSize() const { return layout().textSize; }
  // Local point (pivot origin) of the caret before code point `index` on its line, at the
  // baseline, and the line height; false without a font.
  bool caretPosition(size_t index, Vec2& baseline, float& height) const;
  // Code point index nearest to a local point (pivot origin).
  size_t indexAt(Vec2 local) const;

  void populate(OverlayWriter& out, const Mat4& toScreen, const RectF& rect, const Color& tint) override;
  void copyFrom(const Component& source) override;

 private:
  TextStyle style(const RectF& rect) const;
  RectF currentRect() const;

  std::string text_;
  float fontSize_ = 28.0f;
  TextAlign align_ = TextAlign::Left;
  TextVAlign valign_ = TextVAlign::Middle;
  bool wrap_ = true;
  TextOverflow overflow_ = TextOverflow::Overflow;
  float lineSpacing_ = 1.0f;
  FontPtr font_;

  // The layout is redone when anything it was made from differs (fields may be written by
  // templates directly).
  struct LayoutKey {
    std::string text;
    TextStyle style;
    const Font* font = nullptr;
    bool valid = false;
  };
  mutable TextLayout layout_;
  mutable LayoutKey key_;
};

}  // namespace engine
