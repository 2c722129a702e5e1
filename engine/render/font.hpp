#pragma once
// TrueType text through stb_truetype: metrics and layout (alignment, wrapping, truncation
// with an ellipsis) work without a GPU; glyphs are rasterised on demand into atlas pages
// (RGBA, white with coverage in alpha) that draw with the sprite shader.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/render/texture.hpp"

namespace engine {

// UTF-8 to code points; each invalid or truncated byte gives kInvalidCodepoint.
inline constexpr char32_t kInvalidCodepoint = 0xFFFFFFFFu;
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

ENGINE_ENUM(TextAlign, std::uint8_t, (Left)(Center)(Right))
ENGINE_ENUM(TextVAlign, std::uint8_t, (Top)(Middle)(Bottom))
ENGINE_ENUM(TextOverflow, std::uint8_t, (Overflow)(Truncate)(Ellipsis))

struct TextStyle {
  float size = 32.0f;  // em size in output units
  TextAlign align = TextAlign::Left;
  TextVAlign valign = TextVAlign::Top;
  bool wrap = false;       // word wrap at maxWidth
  float maxWidth = 0.0f;   // 0: unbounded
  float maxHeight = 0.0f;  // 0: unbounded
  TextOverflow overflow = TextOverflow::Overflow;
  float lineSpacing = 1.0f;  // multiple of the font's line height
};

struct LaidGlyph {
  char32_t codepoint;  // as drawn (the fallback for missing ones)
  int glyph;           // font glyph index
  float x, y;          // pen position on the baseline; the box's top left is (0, 0), y up
  float advance;
  int line;
  bool fallback;  // a missing code point or a broken byte
};

struct TextLine {
  float width = 0.0f;
  float baseline = 0.0f;  // y of the baseline (negative, below the top)
  size_t first = 0, count = 0;
};

struct TextLayout {
  std::vector<LaidGlyph> glyphs;
  std::vector<TextLine> lines;
  // The box the alignment used: maxWidth/maxHeight when set, else the text's own extent.
  Vec2 boxSize{0.0f};
  // The text's own extent (widest line, all lines' height).
  Vec2 textSize{0.0f};
  bool truncated = false;
  int fallbackCount = 0;
};

struct AtlasGlyph {
  int page = -1;  // -1: nothing to draw (spaces)
  RectF uv;       // normalised in the page
  // Box relative to the pen in raster pixels, y up.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int pixelSize = 0;
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Null with a message naming the file when it cannot be read or parsed.
  static std::shared_ptr<Font> load(const std::string& path, std::string* error = nullptr);
  static std::shared_ptr<Font> fromBytes(std::vector<std::uint8_t> bytes, std::string name,
                                         std::string* error = nullptr);
  // DejaVu Sans from the system's font folders (TUMBLE_FONT overrides the path); cached.
  // Null, with one error logged, if it cannot be found.
  static std::shared_ptr<Font> defaultFont();
  // First existing path for a font file name in the usual font folders, or "".
  static std::string findSystemFont(std::string_view fileName);

  const std::string& name() const { return name_; }
  bool hasGlyph(char32_t cp) const;
  // Code point drawn for missing ones: U+FFFD when the font has it, else '?'.
  char32_t fallbackCodepoint() const { return fallback_; }

  // Metrics at an em size.
  float ascent(float size) const;
  float descent(float size) const;  // negative
  float lineHeight(float size) const;
  float advance(char32_t cp, float size) const;
  float kerning(char32_t a, char32_t b, float size) const;
  float measureWidth(std::string_view utf8, float size) const;

  TextLayout layout(std::string_view utf8, const TextStyle& style) const;

  // Atlas entry for a glyph rasterised at `pixelSize`; rasterised on first use.
  const AtlasGlyph& atlasGlyph(int glyph, int pixelSize);
  const TexturePtr& page(int i) const { return pages_[size_t(i)].texture; }
  int pageCount() const { return int(pages_.size()); }
  static constexpr int kPageSize = 1024;

 private:
  Font() = default;
  int glyphIndex(char32_t cp) const;
  int glyphAdvance(int glyph) const;  // font units
  int glyphKern(int a, int b) const;  // font units
  float scale(float size) const;
  struct Page {
    TexturePtr texture;
    int x = 1, y = 1, rowHeight = 0;
  };
  std::string name_;
  std::vector<std::uint8_t> bytes_;
  struct Info;
  std::unique_ptr<Info> info_;
  char32_t fallback_ = '?';
  int ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::unordered_map<std::uint64_t, AtlasGlyph> atlas_;
  std::vector<Page> pages_;
  bool hasKerning_ = false;
  mutable std::unordered_map<char32_t, int> glyphCache_;
  mutable std::unordered_map<int, int> advanceCache_;
  mutable std::unordered_map<std::uint64_t, int> kernCache_;
};
using FontPtr = std::shared_ptr<Font>;

}  // namespace engine
