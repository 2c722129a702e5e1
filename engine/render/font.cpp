/*
 * Decodes and encodes UTF-8, loads a TrueType font through stb_truetype, lays out text and draws
 * glyphs into atlas pages. Layout turns code points into glyph items, breaks them into lines, cuts
 * what exceeds the height and width limits, then places the rest with y pointing up from the top
 * of the box. Metrics are kept in font units and scaled on use, so the advance and kerning caches
 * serve every size. These caches fill on first use, so even const calls can write to the font.
 */
#include "engine/render/font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <stb_truetype.h>

#include "engine/core/log.hpp"

namespace engine {

// ---- UTF-8 ----

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  // Each output code point consumes at least one byte, so this is enough room.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int len = 0;
    // The smallest value each length may encode; C0 80 decodes to 0, below 0x80, and is refused.
    char32_t cp = 0, min = 0;
    if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07, min = 0x10000;
    // A stray continuation byte leaves len at 0, and a sequence cut short by the end of the text
    // stops here before anything is read past it.
    bool ok = len > 0 && i + size_t(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are broken too.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out.push_back(cp);
      i += size_t(len);
    } else {
      out.push_back(kInvalidCodepoint);
      // Skipping one byte, not the whole claimed length, keeps good text after a bad lead byte: E2
      // 41 gives one invalid mark and then 'A'.
      ++i;
    }
  }
  return out;
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    // Broken input comes back as the replacement character, so a decode and encode round trip does
    // not restore the original bytes.
    if (c == kInvalidCodepoint || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// ---- loading ----

struct Font::Info {
  stbtt_fontinfo font;
};

// Defined here because Info must be a complete type where its owner is destroyed.
Font::~Font() = default;

std::shared_ptr<Font> Font::fromBytes(std::vector<std::uint8_t> bytes, std::string name, std::string* error) {
  std::shared_ptr<Font> f(new Font());
  f->name_ = std::move(name);
  // stb_truetype keeps a pointer into this buffer, so it must be stored before the font is
  // initialised and stay unchanged while the font lives.
  f->bytes_ = std::move(bytes);
  f->info_ = std::make_unique<Info>();
  // Empty data is refused up front, because stb reads the header without knowing the buffer's
  // length.
  int offset = f->bytes_.empty() ? -1 : stbtt_GetFontOffsetForIndex(f->bytes_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f->info_->font, f->bytes_.data(), offset)) {
    if (error) *error = f->name_ + ": not a TrueType font";
    return nullptr;
  }
  stbtt_GetFontVMetrics(&f->info_->font, &f->ascent_, &f->descent_, &f->lineGap_);
  // Lets glyphKern return at once for fonts with neither kerning table.
  f->hasKerning_ = f->info_->font.kern != 0 || f->info_->font.gpos != 0;
  f->fallback_ = stbtt_FindGlyphIndex(&f->info_->font, 0xFFFD) ? char32_t(0xFFFD) : char32_t('?');
  return f;
}

std::shared_ptr<Font> Font::load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot open font";
    return nullptr;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return fromBytes(std::move(bytes), path, error);
}

std::string Font::findSystemFont(std::string_view fileName) {
  namespace fs = std::filesystem;
  const char* dirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",   "/usr/share/fonts/dejavu",
                        "/usr/share/fonts/truetype",        "/usr/local/share/fonts", "/usr/share/fonts"};
  std::error_code ec;
  for (const char* d : dirs) {
    fs::path p = fs::path(d) / fileName;
    // The error_code overload makes a missing or unreadable path count as not found instead of
    // throwing.
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  // One level of sub-folders under the generic roots.
  for (const char* d : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    if (!fs::is_directory(d, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(d, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (ec) break;
      // Depth is 0 for the root's own entries, so folders at depth 3 are compared by name but not
      // entered.
      if (it.depth() > 2) it.disable_recursion_pending();
      if (it->path().filename() == fileName) return it->path().string();
    }
  }
  return {};
}

std::shared_ptr<Font> Font::defaultFont() {
  // Runs once per process. A failure is remembered too, so callers must handle a null font, and
  // changing the environment variable later has no effect.
  static std::shared_ptr<Font> font = [] {
    std::string path;
    if (const char* env = std::getenv("TUMBLE_FONT"); env && *env) path = env;
    else path = findSystemFont("DejaVuSans.ttf");
    if (path.empty()) {
      log::error("font DejaVuSans.ttf not found (install fonts-dejavu-core or set TUMBLE_FONT)");
      return std::shared_ptr<Font>();
    }
    std::string err;
    auto f = load(path, &err);
    if (!f) log::error(err);
    return f;
  }();
  return font;
}

// ---- metrics ----

float Font::scale(float size) const { return stbtt_ScaleForMappingEmToPixels(&info_->font, size); }

int Font::glyphIndex(char32_t cp) const {
  auto it = glyphCache_.find(cp);
  if (it != glyphCache_.end()) return it->second;
  // Glyph 0 is the font's missing-glyph entry. It is cached like other results, so absent
  // characters are not searched for again.
  int g = cp == kInvalidCodepoint ? 0 : stbtt_FindGlyphIndex(&info_->font, int(cp));
  glyphCache_.emplace(cp, g);
  return g;
}

bool Font::hasGlyph(char32_t cp) const { return cp != kInvalidCodepoint && glyphIndex(cp) != 0; }

int Font::glyphAdvance(int glyph) const {
  auto it = advanceCache_.find(glyph);
  if (it != advanceCache_.end()) return it->second;
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&info_->font, glyph, &adv, &lsb);
  advanceCache_.emplace(glyph, adv);
  return adv;
}

int Font::glyphKern(int a, int b) const {
  if (!hasKerning_) return 0;
  // The pair is ordered, first glyph in the high half. Casting to 32 bits first stops a negative
  // index from spreading its sign bits into the other half.
  std::uint64_t key = (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
  auto it = kernCache_.find(key);
  if (it != kernCache_.end()) return it->second;
  int k = stbtt_GetGlyphKernAdvance(&info_->font, a, b);
  kernCache_.emplace(key, k);
  return k;
}

float Font::ascent(float size) const { return float(ascent_) * scale(size); }
float Font::descent(float size) const { return float(descent_) * scale(size); }
// Descent is normally negative, so subtracting it adds height: ascent 900, descent -200 and gap 50
// give 1150 font units.
float Font::lineHeight(float size) const { return float(ascent_ - descent_ + lineGap_) * scale(size); }

float Font::advance(char32_t cp, float size) const {
  return float(glyphAdvance(glyphIndex(hasGlyph(cp) ? cp : fallback_))) * scale(size);
}

float Font::kerning(char32_t a, char32_t b, float size) const {
  int ga = glyphIndex(hasGlyph(a) ? a : fallback_), gb = glyphIndex(hasGlyph(b) ? b : fallback_);
  return float(glyphKern(ga, gb)) * scale(size);
}

// Goes through the full layout so that kerning and fallback glyphs are counted; for text with
// several lines the result is the widest one.
float Font::measureWidth(std::string_view utf8, float size) const {
  TextStyle st;
  st.size = size;
  return layout(utf8, st).textSize.x;
}

// ---- layout ----

TextLayout Font::layout(std::string_view utf8, const TextStyle& style) const {
  TextLayout out;
  const float size = style.size;
  const float k = scale(size);
  const float lineStep = lineHeight(size) * style.lineSpacing;
  const float asc = ascent(size), desc = descent(size);
  std::u32string cps = decodeUtf8(utf8);

  struct Item {
    char32_t cp;
    int glyph;
    float advance;
    bool fallback;
    float kern = 0.0f;  // with the item before it on the line
  };
  auto makeItem = [&](char32_t cp) {
    bool fb = !hasGlyph(cp);
    // The item stores the character really drawn, so later tests on its code point see the
    // fallback, not the missing one.
    char32_t drawn = fb ? fallback_ : cp;
    int g = glyphIndex(drawn);
    return Item{drawn, g, float(glyphAdvance(g)) * k, fb};
  };
  // A line keeps its width as items come and go.
  struct Line {
    std::vector<Item> items;
    float width = 0.0f;
  };
  // Kerning depends on the neighbour to the left, so an item moved to another line must be pushed
  // again and not copied across.
  auto push = [&](Line& l, Item it) {
    it.kern = l.items.empty() || it.glyph < 0 || l.items.back().glyph < 0
                  ? 0.0f
                  : float(glyphKern(l.items.back().glyph, it.glyph)) * k;
    l.width += it.kern + it.advance;
    l.items.push_back(it);
  };
  auto pop = [&](Line& l) {
    l.width -= l.items.back().kern + l.items.back().advance;
    l.items.pop_back();
    // Clears the rounding residue that repeated adding and subtracting leaves.
    if (l.items.empty()) l.width = 0.0f;
  };

  // Break into lines.
  std::vector<Line> lines(1);
  bool canWrap = style.wrap && style.maxWidth > 0.0f;
  for (char32_t cp : cps) {
    if (cp == '\r') continue;
    if (cp == '\n') {
      lines.emplace_back();
      continue;
    }
    Item it = makeItem(cp);
    Line& line = lines.back();
    // A space never starts a wrap itself; it may hang past the edge, and the next visible
    // character decides.
    if (canWrap && !line.items.empty() && cp != ' ') {
      float w = line.width + float(glyphKern(line.items.back().glyph, it.glyph)) * k + it.advance;
      if (w > style.maxWidth) {
        // Back up to the last space; a word longer than the line breaks where it is.
        size_t sp = line.items.size();
        while (sp > 0 && line.items[sp - 1].cp != ' ') --sp;
        Line next;
        // Here sp is one past the last space. When the d of "ab cd" does not fit, sp is 3: the c
        // moves to the next line, the space is dropped and "ab" stays. Without a space, the next
        // line starts empty and takes just the new character.
        if (sp > 0) {
          std::vector<Item> moved(line.items.begin() + std::ptrdiff_t(sp), line.items.end());
          while (line.items.size() > sp - 1) pop(line);
          while (!line.items.empty() && line.items.back().cp == ' ') pop(line);
          for (auto& m : moved) push(next, m);
        }
        // This may move the lines in memory, so the line reference is dead from here on and the
        // code below asks for lines.back() again.
        lines.push_back(std::move(next));
      }
    }
    // With wrapping on, spaces after an explicit newline are dropped too; those at the start of
    // the first line stay.
    if (canWrap && cp == ' ' && lines.back().items.empty() && lines.size() > 1)
      continue;  // no leading space after a wrap
    push(lines.back(), it);
  }

  // Lines past the height limit.
  bool limit = style.overflow != TextOverflow::Overflow;
  if (limit && style.maxHeight > 0.0f && lines.size() > 1) {
    size_t keep = 1;
    while (keep < lines.size() && asc - desc + float(keep) * lineStep <= style.maxHeight + 1e-4f) ++keep;
    if (keep < lines.size()) {
      lines.resize(keep);
      out.truncated = true;
      // The marker has glyph -1 and skips push, so it adds no width; the next pass must remove it
      // without pop for the same reason.
      if (style.overflow == TextOverflow::Ellipsis) {
        // The cut line ends in an ellipsis, fitted below.
        lines.back().items.push_back(Item{0, -1, 0.0f, false});
      }
    }
  }
  // Widths past the limit.
  const char32_t ell = hasGlyph(0x2026) ? char32_t(0x2026) : char32_t('.');
  Item ellItem = makeItem(ell);
  // Fonts without the single ellipsis character get three full stops.
  int ellCount = ell == 0x2026 ? 1 : 3;
  float ellWidth = ellItem.advance * float(ellCount);
  for (auto& line : lines) {
    // A line cut by height gets its ellipsis even when it fits the width.
    bool forced = !line.items.empty() && line.items.back().glyph == -1;
    if (forced) line.items.pop_back();
    if (!limit) continue;
    bool bounded = style.maxWidth > 0.0f;
    // The small tolerance keeps rounding from cutting a line that fits exactly.
    bool over = bounded && line.width > style.maxWidth + 1e-4f;
    if (!over && !forced) continue;
    out.truncated = true;
    if (style.overflow == TextOverflow::Ellipsis) {
      // Room for the ellipsis, counting the kerning it may add.
      while (bounded && !line.items.empty() && line.width + ellWidth > style.maxWidth + 1e-4f) pop(line);
      while (!line.items.empty() && line.items.back().cp == ' ') pop(line);
      for (int i = 0; i < ellCount; ++i) push(line, ellItem);
      // Kerning against the last letter can still push the line over. Each round lifts off the
      // ellipsis plus one more item, then puts the ellipsis back; the size test ensures that extra
      // item exists.
      while (bounded && line.items.size() > size_t(ellCount) && line.width > style.maxWidth + 1e-4f) {
        std::vector<Item> tail(line.items.end() - ellCount, line.items.end());
        for (int i = 0; i <= ellCount; ++i) pop(line);
        for (auto& t : tail) push(line, t);
      }
    } else {
      while (bounded && !line.items.empty() && line.width > style.maxWidth + 1e-4f) pop(line);
    }
  }

  // Place glyphs.
  float widest = 0.0f;
  for (auto& line : lines) widest = std::max(widest, line.width);
  // One line is ascent minus descent high, and each further line adds a step: 12 and 15 give 42
  // for three lines.
  float textH = asc - desc + float(lines.size() - 1) * lineStep;
  out.textSize = Vec2(widest, textH);
  // An axis without a limit takes the text's own size, which leaves the widest line, or the whole
  // block, with no alignment offset.
  out.boxSize = Vec2(style.maxWidth > 0.0f ? style.maxWidth : widest, style.maxHeight > 0.0f ? style.maxHeight : textH);
  float yOff = 0.0f;
  if (style.valign == TextVAlign::Middle) yOff = (out.boxSize.y - textH) * 0.5f;
  else if (style.valign == TextVAlign::Bottom) yOff = out.boxSize.y - textH;
  for (size_t li = 0; li < lines.size(); ++li) {
    auto& line = lines[li].items;
    TextLine tl;
    tl.width = lines[li].width;
    // The box top is y = 0 and lines go down from it: ascent 10 and step 15 put the second
    // baseline at -25 when the text is aligned to the top.
    tl.baseline = -(asc + float(li) * lineStep) - yOff;
    tl.first = out.glyphs.size();
    float x = 0.0f;
    // A line wider than the box starts at a negative x and spills equally on both sides: 120 in a
    // box of 100 starts at -10.
    if (style.align == TextAlign::Center) x = (out.boxSize.x - tl.width) * 0.5f;
    else if (style.align == TextAlign::Right) x = out.boxSize.x - tl.width;
    for (size_t i = 0; i < line.size(); ++i) {
      const Item& it = line[i];
      // Kerning shifts the pen before the glyph is recorded, so the stored x is final and the
      // advance stays unkerned.
      x += it.kern;
      out.glyphs.push_back(LaidGlyph{it.cp, it.glyph, x, tl.baseline, it.advance, int(li), it.fallback});
      if (it.fallback) ++out.fallbackCount;
      x += it.advance;
    }
    tl.count = out.glyphs.size() - tl.first;
    // Empty lines are recorded too, with a count of 0, so line numbers in glyphs match this array.
    out.lines.push_back(tl);
  }
  return out;
}

// ---- atlas ----

const AtlasGlyph& Font::atlasGlyph(int glyph, int pixelSize) {
  // Clamped before the key is built, so sizes 1 and 4 share one entry and the size fits the key's
  // low 16 bits.
  pixelSize = std::clamp(pixelSize, 4, 256);
  std::uint64_t key = (std::uint64_t(std::uint32_t(glyph)) << 16) | std::uint64_t(pixelSize);
  auto it = atlas_.find(key);
  if (it != atlas_.end()) return it->second;
  AtlasGlyph g;
  g.pixelSize = pixelSize;
  float k = scale(float(pixelSize));
  int ix0, iy0, ix1, iy1;
  stbtt_GetGlyphBitmapBox(&info_->font, glyph, k, k, &ix0, &iy0, &ix1, &iy1);
  int w = ix1 - ix0, h = iy1 - iy0;
  // Blank glyphs such as the space, and those too large for a page, get no cell but are still
  // cached with their default fields.
  if (w > 0 && h > 0 && w < kPageSize - 2 && h < kPageSize - 2) {
    if (pages_.empty()) pages_.push_back(Page{});
    Page* p = &pages_.back();
    // Glyphs fill rows from the left, and a new row starts above the tallest glyph of the last
    // one. The one-texel gaps keep filtering from picking up a neighbour.
    if (p->x + w + 1 > kPageSize) {
      p->x = 1;
      p->y += p->rowHeight + 1;
      p->rowHeight = 0;
    }
    if (p->y + h + 1 > kPageSize) {
      // Only the newest page takes glyphs, so room left on earlier pages stays unused.
      pages_.push_back(Page{});
      p = &pages_.back();
    }
    if (!p->texture) {
      p->texture = Texture::create(kPageSize, kPageSize);
      p->texture->setName(name_ + " glyphs " + std::to_string(pages_.size() - 1));
      // White everywhere so filtering at glyph edges blends coverage only.
      std::uint8_t* px = p->texture->mutableBytes();
      for (size_t i = 0; i < size_t(kPageSize) * size_t(kPageSize); ++i) {
        px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = 255;
        px[i * 4 + 3] = 0;
      }
    }
    std::vector<unsigned char> bmp(size_t(w) * size_t(h));
    stbtt_MakeGlyphBitmap(&info_->font, bmp.data(), w, h, w, k, k, glyph);
    std::uint8_t* px = p->texture->mutableBytes();
    for (int r = 0; r < h; ++r) {
      // With y at 1 and a height of 10, bitmap row 0 goes to texture row 10 and row 9 to row 1.
      int ty = p->y + h - 1 - r;  // bitmap rows run top down, texture rows bottom up
      for (int c = 0; c < w; ++c)
        px[(size_t(ty) * kPageSize + size_t(p->x + c)) * 4 + 3] = bmp[size_t(r) * size_t(w) + size_t(c)];
    }
    p->texture->apply();
    g.page = int(pages_.size() - 1);
    g.uv = RectF(float(p->x) / kPageSize, float(p->y) / kPageSize, float(w) / kPageSize, float(h) / kPageSize);
    g.x0 = float(ix0);
    g.x1 = float(ix1);
    // stb's box has y pointing down, so the edges swap and change sign: -10 to 2 becomes -2 to 10
    // around the baseline.
    g.y0 = float(-iy1);
    g.y1 = float(-iy0);
    p->x += w + 1;
    p->rowHeight = std::max(p->rowHeight, h);
  }
  return atlas_.emplace(key, g).first->second;
}

}  // namespace engine
