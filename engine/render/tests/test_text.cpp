/*
 * Covers text from bytes to drawn quads: decoding UTF-8, laying out lines, filling the glyph atlas
 * and batching a TextRenderer in a scene. Most tests call Font::layout with a TextStyle and check
 * the resulting TextLayout, whose lines point into one shared glyph list by index. Tests that need
 * a font are skipped when the default one is missing; the decoding test needs none and runs
 * regardless.
 */
#include <algorithm>

#include "engine/render/font.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/text_renderer.hpp"
#include "helpers.hpp"

namespace engine {
namespace {

class Text : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the tests may use font without a
  // null check.
  void SetUp() override {
    font = Font::defaultFont();
    if (!font) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
  }
  FontPtr font;
};

// Decoding goes on after a bad byte and loses nothing that follows. In the last case E2 announces
// a longer sequence but 0x28 can't continue it, so E2 is marked alone, the bracket is read as
// itself, and the leftover A1 is marked in turn.
TEST(Utf8, DecodesValidTextAndMarksEachBrokenByte) {
  struct Case {
    const char* text;
    std::u32string expected;
  } cases[] = {
      {"abc", U"abc"},
      {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
      {"\xE2\x80\xA6", U"\u2026"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a\xFFz", {U'a', kInvalidCodepoint, U'z'}},
      {"\xC3", {kInvalidCodepoint}},                                                // cut short
      {"\xC0\xAF", {kInvalidCodepoint, kInvalidCodepoint}},                         // overlong
      {"\xED\xA0\x80", {kInvalidCodepoint, kInvalidCodepoint, kInvalidCodepoint}},  // surrogate
      {"\xE2\x28\xA1", {kInvalidCodepoint, U'(', kInvalidCodepoint}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.text), c.expected) << c.text;
  EXPECT_EQ(encodeUtf8(U"\u00E9\u2026\U0001F600"), "\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80");
}

TEST_F(Text, MissingCodePointsAndBrokenBytesDrawTheFallbackGlyph) {
  ASSERT_TRUE(font->hasGlyph(font->fallbackCodepoint()));
  TextStyle st;
  st.size = 20;
  // The literals are split because a hex escape takes in as many hex digits as follow, and b is
  // one: "\xFFb" would be a single oversized escape. Each string must give three glyphs, with the
  // whole middle sequence shown as one fallback.
  for (const char* s : {"a\xE4\xB8\xAD"
                        "b",
                        "a\xFF"
                        "b",
                        "a\xF3\xBF\xBF\xBD"
                        "b"}) {
    TextLayout l = font->layout(s, st);
    ASSERT_EQ(l.glyphs.size(), 3u) << s;
    EXPECT_EQ(l.fallbackCount, 1) << s;
    EXPECT_TRUE(l.glyphs[1].fallback);
    EXPECT_EQ(l.glyphs[1].codepoint, font->fallbackCodepoint());
    EXPECT_GT(l.glyphs[1].advance, 0.0f);
    EXPECT_FALSE(l.glyphs[0].fallback);
  }
  EXPECT_EQ(font->layout("\xC3\xA9", st).fallbackCount, 0);
}

TEST_F(Text, MetricsScaleWithSize) {
  float w10 = font->measureWidth("Tumble sandbox", 10);
  float w40 = font->measureWidth("Tumble sandbox", 40);
  EXPECT_GT(w10, 0.0f);
  EXPECT_NEAR(w40, 4.0f * w10, 1e-3f);
  EXPECT_NEAR(font->lineHeight(40), 4.0f * font->lineHeight(10), 1e-4f);
  EXPECT_GT(font->ascent(20), 0.0f);
  // Descent is measured upwards from the baseline like ascent, so it is negative.
  EXPECT_LT(font->descent(20), 0.0f);
  EXPECT_EQ(font->measureWidth("", 20), 0.0f);
}

TEST_F(Text, LongNamesEndInAnEllipsis) {
  TextStyle st;
  st.size = 16;
  st.maxWidth = 80;
  st.overflow = TextOverflow::Ellipsis;
  TextLayout l = font->layout("A very long imported mod name indeed", st);
  EXPECT_TRUE(l.truncated);
  ASSERT_FALSE(l.glyphs.empty());
  EXPECT_EQ(l.glyphs.back().codepoint, U'\u2026');
  // The ellipsis counts towards the limit, so enough letters have to go to make room for it.
  EXPECT_LE(l.lines[0].width, 80.0f + 1e-3f);
  EXPECT_EQ(l.lines.size(), 1u);
  // A short name is left alone.
  TextLayout s = font->layout("Box", st);
  EXPECT_FALSE(s.truncated);
  EXPECT_EQ(s.glyphs.size(), 3u);
  // Truncation without an ellipsis just cuts.
  st.overflow = TextOverflow::Truncate;
  TextLayout t = font->layout("A very long imported mod name indeed", st);
  EXPECT_TRUE(t.truncated);
  EXPECT_NE(t.glyphs.back().codepoint, U'\u2026');
  EXPECT_LE(t.lines[0].width, 80.0f + 1e-3f);
}

TEST_F(Text, WrapsAtSpacesAndHonoursNewlines) {
  TextStyle st;
  st.size = 16;
  st.maxWidth = 100;
  st.wrap = true;
  TextLayout l = font->layout("one two three four five six seven\neight", st);
  ASSERT_GE(l.lines.size(), 3u);
  for (auto& line : l.lines) EXPECT_LE(line.width, 100.0f + 1e-3f);
  // No line starts with the space it broke at.
  for (auto& line : l.lines)
    if (line.count) {
      // The first member of a line is an index into the glyph list of the whole layout. Empty
      // lines have no glyph to look at.
      EXPECT_NE(l.glyphs[line.first].codepoint, U' ');
    }
  // The newline forces a break, so "eight" begins the last line whatever room was left before it.
  EXPECT_EQ(l.glyphs[l.lines.back().first].codepoint, U'e');
  // The y axis points up, so each further line has a lower baseline.
  EXPECT_NEAR(l.lines[1].baseline - l.lines[0].baseline, -font->lineHeight(16), 1e-3f);
  // Too many lines for the height: the last kept one ends in an ellipsis.
  st.maxHeight = font->lineHeight(16) * 1.5f;
  st.overflow = TextOverflow::Ellipsis;
  TextLayout cut = font->layout("one two three four five six seven", st);
  EXPECT_EQ(cut.lines.size(), 1u);
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.glyphs.back().codepoint, U'\u2026');
}

TEST_F(Text, AlignmentPlacesLinesInTheBox) {
  TextStyle st;
  st.size = 20;
  st.maxWidth = 300;
  st.maxHeight = 100;
  struct Case {
    TextAlign h;
    TextVAlign v;
  } cases[] = {{TextAlign::Left, TextVAlign::Top},
               {TextAlign::Center, TextVAlign::Middle},
               {TextAlign::Right, TextVAlign::Bottom}};
  for (const Case& c : cases) {
    st.align = c.h;
    st.valign = c.v;
    TextLayout l = font->layout("Hi", st);
    float x0 = l.glyphs[0].x;
    float w = l.lines[0].width;
    float expectX = c.h == TextAlign::Left ? 0.0f : c.h == TextAlign::Center ? (300 - w) / 2 : 300 - w;
    EXPECT_NEAR(x0, expectX, 1e-3f);
    float top = l.lines[0].baseline + font->ascent(20);
    float bottom = l.lines[0].baseline + font->descent(20);
    // The box has its top at y = 0 and its bottom at -100. Each branch gives a value that is 0
    // when the line sits right: the top edge itself, the line's middle moved up by 50, or its
    // bottom edge moved up by 100.
    float expectEdge = c.v == TextVAlign::Top      ? top
                       : c.v == TextVAlign::Middle ? (top + bottom) / 2 + 50
                                                   : bottom + 100;
    EXPECT_NEAR(expectEdge, 0.0f, 1e-3f);
    EXPECT_EQ(l.boxSize, Vec2(300, 100));
  }
}

TEST_F(Text, AtlasGlyphsHoldCoverage) {
  TextLayout l = font->layout("Ag", TextStyle{24});
  auto pages = prepareGlyphs(*font, l, 24);
  ASSERT_EQ(pages.size(), 1u);
  const AtlasGlyph& g = font->atlasGlyph(l.glyphs[0].glyph, 24);
  ASSERT_EQ(g.page, 0);
  const Texture& page = *font->page(0);
  // Atlas UVs are fractions of a page, so multiplying by the page size gives texels.
  int x0 = int(g.uv.x * Font::kPageSize), y0 = int(g.uv.y * Font::kPageSize);
  int w = int(std::lround(g.uv.width * Font::kPageSize)), h = int(std::lround(g.uv.height * Font::kPageSize));
  int covered = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) covered += page.getPixel32(x, y).a > 128;
  // Asks only that over an eighth of the glyph's box is well covered, which shows real ink without
  // depending on exact shapes.
  EXPECT_GT(covered, w * h / 8);
  // Spaces take no atlas room but still advance the pen.
  TextLayout sp = font->layout(" ", TextStyle{24});
  EXPECT_EQ(font->atlasGlyph(sp.glyphs[0].glyph, 24).page, -1);
  EXPECT_GT(sp.glyphs[0].advance, 0.0f);
  // The same glyph at the same size is rasterised once.
  EXPECT_EQ(&font->atlasGlyph(l.glyphs[0].glyph, 24), &g);
}

class WorldText : public rtest::SceneTest {};

TEST_F(WorldText, TextRendererBatchesItsGlyphsAndAnchorsByAlignment) {
  // This fixture doesn't derive from Text, so the test has to check for the font itself.
  if (!Font::defaultFont()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
  auto* sys = scene.addSystem<RenderSystem>(scene);
  GameObject* o = scene.createObject("label");
  auto* t = o->addComponent<TextRenderer>();
  t->setText("Hello, world");
  t->setSize(1.0f);
  t->setAlignment(TextAlign::Center, TextVAlign::Middle);
  FrameGeometry g;
  sys->buildCamera(*camera, g);
  ASSERT_EQ(g.transparent.size(), 1u);
  // Eleven inked glyphs (the space has none), two triangles each.
  EXPECT_EQ(g.transparent[0].indexCount, 11u * 6u);
  Bounds b = t->bounds();
  // With centre and middle alignment the text lies evenly around the object, which sits at the
  // origin.
  EXPECT_NEAR(b.center.x, 0.0f, 1e-4f);
  EXPECT_NEAR(b.center.y, 0.0f, 1e-4f);
  EXPECT_NEAR(b.size().x, t->layout().textSize.x, 1e-4f);
}

}  // namespace
}  // namespace engine
