/*
 * Parses sprite sheets from JSON, draws their shapes and compares the resulting pixels, rectangles
 * and error texts with values worked out by hand. The drawing tests build a one-sprite sheet,
 * render it and read single pixels, with image row 0 at the top while shape coordinates count up
 * from the bottom. The error tests feed broken sheets and look for the file name and key path in
 * the message. The fixture tests go through the shared resource root and caches, so they write
 * their files first and reset both afterwards. The last test loads the sheets of the real asset
 * folder.
 */
#include "engine/assets/sheet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/assets/resources.hpp"
#include "engine/core/log.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

// A caller that passes `error` expects a possible failure and judges it itself. Without it, a
// failed parse is reported here as a test failure along with the reason. The result can be null
// either way, so callers still have to check it.
std::shared_ptr<SpriteSheet> sheetFrom(const std::string& json, std::string* error = nullptr) {
  std::string why;
  auto s = SpriteSheet::parse(json, "test.sheet.json", &why);
  if (error) *error = why;
  EXPECT_TRUE(s || error) << why;
  return s;
}

// One sprite of the given size drawing `shapes` (a JSON list).
std::string oneSprite(int w, int h, const std::string& shapes, const std::string& extra = "") {
  // `extra` is pasted straight after the size array, so it must bring its own leading comma, as in
  // `, "border": [3, 0, 3, 0]`.
  return R"({"sprites": [{"name": "s", "size": [)" + std::to_string(w) + ", " + std::to_string(h) + "]" + extra +
         R"(, "shapes": )" + shapes + "}]}";
}

Image render(int w, int h, const std::string& shapes) {
  auto s = sheetFrom(oneSprite(w, h, shapes));
  // sheetFrom has already recorded the failure. The empty image just avoids dereferencing a null
  // sheet.
  if (!s) return Image();
  return s->spriteImage(s->sprites()[0]);
}

TEST(Sheet, CircleAndRoundedRectMatchAnAnalyticReference) {
  // Reference coverage from 64x64 point samples per pixel, y up from the bottom-left.
  const int W = 48, H = 32;
  // These numbers are repeated in the JSON below and must change together with it. They are
  // fractional so that edges cut through pixels. The circle ends at x = 21.5 and the rectangle
  // starts at 25.5, so no pixel holds parts of both.
  const Vec2 cc(12.3f, 15.6f);
  const float cr = 9.2f;
  const float rx = 25.5f, ry = 5.25f, rw = 19.0f, rh = 21.0f, rad = 5.5f;
  Image img = render(W, H, R"([
      {"type": "circle", "center": [12.3, 15.6], "radius": 9.2, "fill": "#ff2010"},
      {"type": "rect", "rect": [25.5, 5.25, 19, 21], "radius": 5.5, "fill": "#2060ff"}])");
  ASSERT_EQ(img.width(), W);
  ASSERT_EQ(img.height(), H);
  auto inRoundRect = [&](float x, float y) {
    if (x < rx || x > rx + rw || y < ry || y > ry + rh) return false;
    // Finds the nearest point of the rectangle shrunk by the radius, here x 31 to 39 and y 10.75
    // to 20.75. Point (26, 15) is 5 away from it and inside. Corner point (26, 6) is off by 5 and
    // 4.75, a squared distance of about 47.6 against 30.25, so it is outside.
    const float qx = std::clamp(x, rx + rad, rx + rw - rad), qy = std::clamp(y, ry + rad, ry + rh - rad);
    return (x - qx) * (x - qx) + (y - qy) * (y - qy) <= rad * rad;
  };
  double totalErr = 0;
  int partial = 0;
  for (int row = 0; row < H; ++row)
    for (int col = 0; col < W; ++col) {
      int inC = 0, inR = 0;
      const int n = 64;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          // The half step puts each sample in the middle of its cell, which keeps the estimate
          // from leaning to one side.
          const float x = float(col) + (float(i) + 0.5f) / n;
          // Turns the image row into a height above the bottom: row 0 of 32 covers y from 31 to
          // 32.
          const float y = float(H - 1 - row) + (float(j) + 0.5f) / n;
          if (glm::length(Vec2(x, y) - cc) <= cr) ++inC;
          else if (inRoundRect(x, y)) ++inR;
        }
      const float ref = float(inC + inR) / float(n * n);
      const Color32 px = img.at(col, row);
      const float got = px.a / 255.0f;
      // Allows roughly 9 of 255 alpha steps per pixel. The mean checked after the loop is much
      // tighter, so small errors that lean the same way everywhere still fail.
      EXPECT_NEAR(got, ref, 0.035f) << col << "," << row;
      totalErr += std::fabs(got - ref);
      // For pixels the reference calls clearly partial, alpha must lie strictly between 0 and 1.
      // An edge drawn without smoothing would fail here.
      if (ref > 0.05f && ref < 0.95f) {
        ++partial;
        EXPECT_GT(got, 0.0f) << "edge pixel left hard at " << col << "," << row;
        EXPECT_LT(got, 1.0f) << "edge pixel left hard at " << col << "," << row;
      }
      // Colour is compared once alpha passes about a tenth of full. As the shapes do not share
      // pixels, the larger sample count picks the colour of the shape that is really there.
      if (px.a > 25) {
        const Color32 want = inC >= inR ? Color32(0xff, 0x20, 0x10) : Color32(0x20, 0x60, 0xff);
        EXPECT_NEAR(px.r, want.r, 2) << col << "," << row;
        EXPECT_NEAR(px.b, want.b, 2) << col << "," << row;
      }
    }
  // The mean over 1536 pixels must stay near one 8-bit step, which is about 0.0039.
  EXPECT_LT(totalErr / (W * H), 0.004);
  // Guards the test itself: with too few partial pixels, the edge checks above would have tested
  // next to nothing.
  EXPECT_GT(partial, 60);
}

// The bar covers x 20 to 36 and y 18 to 22. A counter-clockwise quarter turn about (20, 20) moves
// it to x 18 to 22 and y 20 to 36, which is rows 4 to 19. A clockwise turn would fill the rows
// below the centre instead.
TEST(Sheet, ShapesAreInPixelsWithYUpAndRotationCounterClockwise) {
  // A bar right of the centre, turned +90 about the centre, points up: top rows of the image.
  Image img = render(40, 40, R"([{"type": "rect", "rect": [20, 18, 16, 4], "rotate": 90, "origin": [20, 20],
                                  "fill": "#ffffff"}])");
  EXPECT_EQ(img.at(20, 8).a, 255);  // y = 32 from the bottom is row 8
  EXPECT_EQ(img.at(20, 32).a, 0);   // nothing below the centre
  EXPECT_EQ(img.at(32, 20).a, 0);   // nor where it started
  // Unrotated, a shape at the bottom sits in the last rows.
  Image low = render(10, 10, R"([{"type": "rect", "rect": [0, 0, 10, 2], "fill": "#ffffff"}])");
  // The shape covers y 0 to 2, which is rows 8 and 9 of the ten.
  EXPECT_EQ(low.at(5, 9).a, 255);
  EXPECT_EQ(low.at(5, 0).a, 0);
}

// With radius 12 the arc's centre is 12 pixels in from both sides. Even the inner corner of the
// outermost pixel is 11 off on each axis, about 15.6 away, so that pixel is fully outside and its
// alpha is exactly 0. The three square corners stay at 255, which shows which corner each list
// position controls.
TEST(Sheet, CornerRadiiAreWrittenTopLeftClockwise) {
  const char* corners[] = {"[12, 0, 0, 0]", "[0, 12, 0, 0]", "[0, 0, 12, 0]", "[0, 0, 0, 12]"};
  // Image corners in the same order: top-left, top-right, bottom-right, bottom-left.
  const std::pair<int, int> at[] = {{0, 0}, {39, 0}, {39, 39}, {0, 39}};
  for (int k = 0; k < 4; ++k) {
    Image img = render(40, 40,
                       std::string(R"([{"type": "rect", "rect": [0, 0, 40, 40], "radius": )") + corners[k] +
                           R"(, "fill": "#ffffff"}])");
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(img.at(at[c].first, at[c].second).a, c == k ? 0 : 255) << "radius " << corners[k] << " corner " << c;
  }
}

// The two rectangles overlap from x 10 to 20. Applying 50% to each shape separately would leave
// 75% there, an alpha near 191. Drawing the group as one layer first gives 128.
TEST(Sheet, GroupOpacityAppliesOnceAndEraseCuts) {
  Image img = render(30, 10, R"([
      {"type": "group", "opacity": 0.5, "shapes": [
        {"type": "rect", "rect": [0, 0, 20, 10], "fill": "#ff0000"},
        {"type": "rect", "rect": [10, 0, 20, 10], "fill": "#00ff00"}]},
      {"type": "circle", "center": [5, 5], "radius": 3, "fill": "#000000", "blend": "erase"}])");
  EXPECT_NEAR(img.at(15, 5).a, 128, 1);  // the overlap: one layer at 50%, not two
  // Inside the group the later green rectangle covers the red one completely before the opacity is
  // applied, so no red may mix in.
  EXPECT_EQ(img.at(15, 5).g, 255);
  EXPECT_EQ(img.at(5, 5).a, 0);  // cut out
  // Pixel (1, 1) lies in the red half but outside the erasing circle of radius 3 around (5, 5), so
  // it keeps the group's alpha.
  EXPECT_NEAR(img.at(1, 1).a, 128, 1);
}

// The odd height puts the centre line at 10.5, the middle of row 10. Rows then sit at whole
// distances from it: row 14 spans 3.5 to 4.5, fully within the outline, and row 16 spans 5.5 to
// 6.5, fully outside. No sampled pixel is cut by an edge, so exact colours can be compared.
TEST(Sheet, OutlinedLineStraddlesTheBodyEdge) {
  // Body 8 wide with a 2-wide outline: outer edge 5 from the centre line, inner edge 3.
  Image img = render(40, 21, R"([{"type": "line", "points": [[5, 10.5], [35, 10.5]], "width": 8, "cap": "butt",
                                  "color": "#ffffff", "stroke": {"color": "#000000", "width": 2}}])");
  EXPECT_EQ(img.at(20, 10), Color32(255, 255, 255, 255));  // on the centre line
  EXPECT_EQ(img.at(20, 14), Color32(0, 0, 0, 255));        // 4 from the centre: outline
  EXPECT_EQ(img.at(20, 6), Color32(0, 0, 0, 255));
  EXPECT_EQ(img.at(20, 16).a, 0);  // 6 from the centre: outside
}

TEST(Sheet, ScaleEnlargesPixelsPivotStaysAndPpuFollows) {
  auto s = sheetFrom(R"({"scale": 2, "pixelsPerUnit": 50, "sprites": [
      {"name": "a", "size": [10, 6], "pivot": [0.25, 0], "border": [1, 2, 3, 1],
       "shapes": [{"type": "rect", "rect": [0, 0, 5, 6], "fill": "#ffffff"}]}]})");
  ASSERT_TRUE(s);
  // Refers to a sprite owned by the sheet, so `s` has to outlive it.
  const SheetSprite& a = s->sprites()[0];
  EXPECT_EQ(a.rect.w, 20);
  EXPECT_EQ(a.rect.h, 12);
  // Pixels per unit grow with the pixels, 50 times 2, so the world width stays 20 / 100 = 0.2.
  // Borders are in pixels and double. The pivot is a fraction of the size and does not change.
  EXPECT_FLOAT_EQ(a.pixelsPerUnit, 100.0f);
  EXPECT_EQ(a.size(), Vec2(0.2f, 0.12f));  // world size unchanged by the scale
  EXPECT_EQ(a.border, Vec4(2, 4, 6, 2));
  EXPECT_EQ(a.pivot, Vec2(0.25f, 0.0f));
  Image img = s->spriteImage(a);
  // The shape's right edge moves from 5 to 10 pixels, so column 9 is the last filled one and
  // column 10 is empty.
  EXPECT_EQ(img.at(9, 5).a, 255);
  EXPECT_EQ(img.at(10, 5).a, 0);
}

TEST(Sheet, AtlasPacksWithoutOverlapAndExtrudesEdges) {
  // Thirty solid sprites of assorted sizes, each its own colour.
  std::string json = R"({"padding": 3, "sprites": [)";
  const int n = 30;
  for (int i = 0; i < n; ++i) {
    // The remainders scatter the sizes without random numbers, so a failure repeats. Widths stay
    // within 5 to 64 and heights within 4 to 48.
    const int w = 5 + (i * 37) % 60, h = 4 + (i * 53) % 45;
    char colour[16];
    // For i up to 29 the first two channels run from 10 to 242 and from 255 down to 23. They fit
    // two hex digits and differ per sprite, so a neighbour's colour in the padding would be
    // noticed.
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", 10 + i * 8, 255 - i * 8, (i * 91) % 256);
    if (i) json += ",";
    json += R"({"name": "s)" + std::to_string(i) + R"(", "size": [)" + std::to_string(w) + "," + std::to_string(h) +
            R"(], "shapes": [{"type": "rect", "rect": [0, 0, )" + std::to_string(w) + "," + std::to_string(h) +
            R"(], "fill": ")" + colour + R"("}]})";
  }
  json += "]}";
  auto s = sheetFrom(json);
  ASSERT_TRUE(s);
  const Image& atlas = s->atlas();
  // The sprite count is settled before the pairs are indexed below.
  ASSERT_EQ(s->sprites().size(), size_t(n));
  for (size_t i = 0; i < s->sprites().size(); ++i) {
    const SheetSprite& a = s->sprites()[i];
    EXPECT_EQ(a.name, std::string("s").append(std::to_string(i)));
    // Comparing addresses shows that find gives the sheet's own sprite and not a copy.
    EXPECT_EQ(s->find(a.name), &a);
    // The padding of 3 belongs to the sprite on all four sides and must fit inside the atlas too.
    // Otherwise the reads in the padding below would leave the image.
    ASSERT_GE(a.rect.x - 3, 0);
    ASSERT_GE(a.rect.y - 3, 0);
    ASSERT_LE(a.rect.x + a.rect.w + 3, atlas.width());
    ASSERT_LE(a.rect.y + a.rect.h + 3, atlas.height());
    for (size_t j = i + 1; j < s->sprites().size(); ++j) {
      const SheetSprite& b = s->sprites()[j];
      // Two neighbours need both their paddings between them, 3 + 3 = 6 pixels. A sprite at x = 3
      // with width 5 lets the next one on its right start at 14 at the earliest. Being apart on
      // one axis is enough.
      const bool apart = a.rect.x + a.rect.w + 6 <= b.rect.x || b.rect.x + b.rect.w + 6 <= a.rect.x ||
                         a.rect.y + a.rect.h + 6 <= b.rect.y || b.rect.y + b.rect.h + 6 <= a.rect.y;
      EXPECT_TRUE(apart) << a.name << " and " << b.name << " share padding";
    }
    const Color32 c = atlas.at(a.rect.x, a.rect.y);
    EXPECT_EQ(c.a, 255);
    // The padding ring repeats the edge: the same colour three pixels out, at every side.
    EXPECT_EQ(atlas.at(a.rect.x - 3, a.rect.y - 3), c) << a.name;
    // x + w is the first pixel past the sprite, so adding 2 reaches the third and last padding
    // pixel.
    EXPECT_EQ(atlas.at(a.rect.x + a.rect.w + 2, a.rect.y + a.rect.h / 2), c) << a.name;
    EXPECT_EQ(atlas.at(a.rect.x + a.rect.w / 2, a.rect.y + a.rect.h + 2), c) << a.name;
    const PixelRect fb = a.rectFromBottom(atlas.height());
    // Counted from the bottom, the sprite's upper edge is the atlas height minus its top row. With
    // a height of 128, y = 3 and h = 10, the flipped y is 115 and 115 + 10 = 128 - 3.
    EXPECT_EQ(fb.y + fb.h, atlas.height() - a.rect.y);
  }
  EXPECT_EQ(s->find("nope"), nullptr);
}

TEST(Sheet, ProblemsNameTheFileAndKeyPath) {
  struct Case {
    std::string json;
    std::string expect;
  };
  // A valid shape placed ahead of a bad one, so the expected index of 1 proves that the position
  // is really counted.
  const std::string rect = R"({"type": "rect", "rect": [0, 0, 4, 4], "fill": "#fff"})";
  // A case may hold more than one problem, like the first with both an empty list and an extra
  // key, so the wanted text is searched for within the message. In the atlas case the four
  // 4096-pixel squares alone have the whole area of an 8192 square, which leaves no room for the
  // fifth sprite. At scale 16 a width of 4000 becomes 64000 pixels.
  const Case cases[] = {
      {R"({"sprites": [], "extra": 1})", "test.sheet.json: extra: unknown key"},
      {R"({"sprites": []})", "test.sheet.json: sprites: expected a non-empty list"},
      {R"({"sprites": [{"name": "a", "size": [4, 4], "shapes": [], "pivt": [0, 0]}]})", "sprites[0].pivt: unknown key"},
      {R"({"sprites": [{"name": "a", "size": [4, 0], "shapes": []}]})", "sprites[0].size[1]: number out of range"},
      {R"({"sprites": [{"name": "a", "size": [4.5, 4], "shapes": []}]})",
       "sprites[0].size[0]: expected a whole number"},
      {R"({"sprites": [{"name": "a", "size": [4, 4], "shapes": []}, {"name": "a", "size": [4, 4], "shapes": []}]})",
       "sprites[1].name: a second sprite with this name"},
      {oneSprite(4, 4, R"([)" + rect + R"(, {"type": "rect", "rect": [0, 0, 4, 4], "fill": "#ggg"}])"),
       "sprites[0].shapes[1].fill: bad colour \"#ggg\""},
      {oneSprite(4, 4, R"([{"type": "blob"}])"), "sprites[0].shapes[0].type: unknown shape type \"blob\""},
      {oneSprite(4, 4, R"([{"type": "circle", "center": [1, 1], "radius": 1, "fill": "#fff", "radus": 2}])"),
       "sprites[0].shapes[0].radus: unknown key"},
      {oneSprite(4, 4, R"([{"type": "circle", "center": [1, 1], "radius": 1}])"),
       "sprites[0].shapes[0]: draws nothing"},
      {oneSprite(4, 4, R"([{"type": "rect", "rect": [0, 0, 4, 4], "stroke": {"color": "#fff"}}])"),
       "sprites[0].shapes[0].stroke.width: missing"},
      {oneSprite(
           4, 4,
           R"([{"type": "rect", "rect": [0, 0, 4, 4], "fill": {"linear": {"from": [0, 0], "to": [1, 0], "stops": [[0, "#fff"], [1.5, "#000"]]}}}])"),
       "sprites[0].shapes[0].fill.linear.stops[1][0]: number out of range"},
      {oneSprite(
           4, 4,
           R"([{"type": "rect", "rect": [0, 0, 4, 4], "fill": {"radial": {"center": [0, 0], "radius": 2, "stops": [[0, "#fff"], [1, "#000"]], "focus": 1}}}])"),
       "sprites[0].shapes[0].fill.radial.focus: unknown key"},
      {oneSprite(4, 4,
                 R"([{"type": "line", "points": [[0, 0], [4, 4]], "width": 1, "color": "#fff", "fill": "#000"}])"),
       "sprites[0].shapes[0].fill: unknown key"},
      {oneSprite(4, 4, R"([{"type": "path", "commands": [["M", 0, 0], ["L", 1], ["Z"]], "fill": "#fff"}])"),
       "sprites[0].shapes[0].commands[1]: \"L\" takes 2 numbers"},
      {oneSprite(4, 4,
                 R"([{"type": "group", "shapes": [)" + rect +
                     R"(, {"type": "star", "center": [1, 1], "count": 2, "radius": 1, "fill": "#fff"}]}])"),
       "sprites[0].shapes[0].shapes[1].count: number out of range [3, 360]"},
      {oneSprite(4, 4, "[]", R"(, "border": [3, 0, 3, 0])"), "sprites[0].border: insets are larger than the sprite"},
      {R"({"scale": 16, "sprites": [{"name": "a", "size": [4000, 10], "shapes": []}]})",
       "sprites[0].size: larger than 4096 pixels at the sheet's scale"},
      {R"({"sprites": [{"name": "a", "size": [4096, 4096], "shapes": []}, {"name": "b", "size": [4096, 4096], "shapes": []},
                       {"name": "c", "size": [4096, 4096], "shapes": []}, {"name": "d", "size": [4096, 4096], "shapes": []},
                       {"name": "e", "size": [64, 64], "shapes": []}]})",
       "test.sheet.json: sprites: together larger than a 8192x8192 atlas"},
      {R"({"sprites": [{"name": "a", "size": [4, 4], "shapes": [
          {"type": "rect", "rect": [0, 0, 4, 4], "fill": "#fff", "rotate": "left"}]}]})",
       "sprites[0].shapes[0].rotate: expected a number (sprite \"a\")"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto s = SpriteSheet::parse(c.json, "test.sheet.json", &why);
    EXPECT_FALSE(s) << c.expect;
    EXPECT_NE(why.find(c.expect), std::string::npos) << "wanted: " << c.expect << "\n got: " << why;
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a starts-with test.
    EXPECT_EQ(why.rfind("test.sheet.json: ", 0), 0u) << why;
  }
}

// The problems sit in two different sprites and both must appear in one message, so parsing has to
// go on after the first bad value.
TEST(Sheet, EveryProblemIsReportedNotJustTheFirst) {
  std::string why;
  EXPECT_FALSE(SpriteSheet::parse(R"({"sprites": [
      {"name": "a", "size": [4, 4], "shapes": [{"type": "rect", "rect": [0, 0, 4, 4], "fill": "red"}]},
      {"name": "b", "size": [4, 4], "shapes": [{"type": "rect", "rect": [0, 0, 4, 4], "fill": "#fff", "x": 1}]}]})",
                                  "t.sheet.json", &why));
  EXPECT_NE(why.find("sprites[0].shapes[0].fill"), std::string::npos) << why;
  EXPECT_NE(why.find("sprites[1].shapes[0].x"), std::string::npos) << why;
}

TEST(Sheet, BrokenJsonGivesTheLine) {
  std::string why;
  EXPECT_FALSE(SpriteSheet::parse("{\n  \"sprites\": [\n  }\n", "broken.sheet.json", &why));
  EXPECT_NE(why.find("broken.sheet.json"), std::string::npos) << why;
  EXPECT_NE(why.find("line 3"), std::string::npos) << why;
}

TEST(Sheet, ColoursInEveryForm) {
  struct Case {
    const char* fill;
    Color32 want;
  };
  // Short hex digits are doubled: f80 becomes ff, 88, 00, which is 255, 136, 0, and a fourth digit
  // 8 gives alpha 136. List values are scaled by 255 and rounded, so 0.5 gives 128 and 0.25 gives
  // 64.
  for (const Case& c : {Case{"\"#f80\"", {255, 136, 0, 255}}, Case{"\"#f808\"", {255, 136, 0, 136}},
                        Case{"\"#12aBef\"", {0x12, 0xab, 0xef, 255}}, Case{"\"#12abef80\"", {0x12, 0xab, 0xef, 0x80}},
                        Case{"[1, 0.5, 0]", {255, 128, 0, 255}}, Case{"[0, 0, 1, 0.25]", {0, 0, 255, 64}}}) {
    Image img = render(2, 2, std::string(R"([{"type": "rect", "rect": [0, 0, 2, 2], "fill": )") + c.fill + "}]");
    const Color32 got = img.at(0, 0);
    EXPECT_EQ(got.a, c.want.a) << c.fill;
    // The colour channels may be one step off, while alpha has to match exactly.
    EXPECT_NEAR(got.r, c.want.r, 1) << c.fill;
    EXPECT_NEAR(got.g, c.want.g, 1) << c.fill;
    EXPECT_NEAR(got.b, c.want.b, 1) << c.fill;
  }
}

TEST(Sheet, SplitsReferencesAtTheFirstComma) {
  struct Case {
    const char* ref;
    const char* sheet;
    const char* name;
    bool hasName;
  };
  // Everything after the first comma is the name, so names may hold commas themselves. `hasName`
  // separates "a,", which names an empty sprite, from "plain", which names none.
  for (const Case& c : {Case{"UI/flags,flags_red", "UI/flags", "flags_red", true}, Case{"a,b,c", "a", "b,c", true},
                        Case{"plain", "plain", "", false}, Case{"a,", "a", "", true}, Case{"", "", "", false}}) {
    const SpriteReference r = splitSpriteReference(c.ref);
    EXPECT_EQ(r.sheet, c.sheet) << c.ref;
    EXPECT_EQ(r.name, c.name) << c.ref;
    EXPECT_EQ(r.hasName, c.hasName) << c.ref;
  }
}

// The files are written before the root is switched to them. The broken sheet is valid JSON whose
// sprite has no size, so it fails in the sheet checks and not in the JSON parser.
class SheetResources : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("UI/flags.sheet.json", R"({"sprites": [
        {"name": "flags_blue", "size": [4, 4], "shapes": [{"type": "rect", "rect": [0, 0, 4, 4], "fill": "#00f"}]},
        {"name": "flags_red", "size": [6, 4], "shapes": [{"type": "rect", "rect": [0, 0, 6, 4], "fill": "#f00"}]},
        {"name": "b,c", "size": [2, 2], "shapes": [{"type": "rect", "rect": [0, 0, 2, 2], "fill": "#0f0"}]}]})");
    dir_.write("UI/broken.sheet.json", R"({"sprites": [{"name": "x"}]})");
    dir_.use();
  }
  void TearDown() override {
    Resources::setRoot({});
    Resources::clearCaches();
  }
  testing::TempAssets dir_;
};

TEST_F(SheetResources, FindsNamedSpritesAndWarnsOncePerMiss) {
  log::Capture cap;
  SpriteLookup red = findSprite("UI/flags,flags_red");
  ASSERT_TRUE(red);
  EXPECT_EQ(red.sprite->rect.w, 6);
  EXPECT_EQ(red.sheet->spriteImage(*red.sprite).at(0, 0), Color32(255, 0, 0, 255));
  EXPECT_EQ(findSprite("UI/flags,b,c").sprite->name, "b,c");
  EXPECT_EQ(findSprite("UI/flags").sprite->name, "flags_blue");  // a bare sheet gives its first
  // The same pointer as in the first lookup shows that the sheet was kept and not parsed again.
  EXPECT_EQ(loadSheet("UI/flags"), red.sheet);                   // loaded once

  EXPECT_FALSE(findSprite("UI/flags,flags_green"));
  EXPECT_FALSE(findSprite("UI/flags,flags_green"));
  EXPECT_FALSE(findSprite(""));
  size_t warnings = 0;
  for (auto& l : cap.lines())
    if (l.text.find("flags_green") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1u);
  // Counting the whole log also proves that the successful lookups above wrote nothing.
  EXPECT_EQ(cap.lines().size(), 1u);  // the empty reference is silent

  EXPECT_FALSE(findSprite("UI/none,x"));
  EXPECT_FALSE(findSprite("UI/none,x"));
  // A missing sheet adds one line for its two requests, so that miss is remembered as well.
  EXPECT_EQ(cap.lines().size(), 2u);
}

// The first lookup logs the problem and the direct load that follows stays silent, so the failure
// is remembered per sheet and not per sprite reference.
TEST_F(SheetResources, BrokenSheetLogsItsProblemOnceAndGivesNothing) {
  log::Capture cap;
  EXPECT_FALSE(findSprite("UI/broken,x"));
  EXPECT_FALSE(loadSheet("UI/broken"));
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, log::Level::Error);
  EXPECT_NE(cap.lines()[0].text.find("broken.sheet.json: sprites[0].size"), std::string::npos) << cap.lines()[0].text;
  EXPECT_FALSE(checkSheetFile(dir_.root() / "UI/broken.sheet.json").empty());
  EXPECT_TRUE(checkSheetFile(dir_.root() / "UI/flags.sheet.json").empty());
}

TEST_F(SheetResources, ImageFilesAreSingleSpriteSheets) {
  Image img(3, 2, Color32(10, 20, 30, 200));
  // One odd pixel in a corner makes the image lopsided, so a flipped or mirrored load fails the
  // comparison below. Its low alpha also shows that colours survive under near transparency.
  img.set(2, 1, Color32(1, 2, 3, 4));
  ASSERT_TRUE(img.savePng(dir_.root() / "UI/icon.png"));
  std::string why;
  auto s = SpriteSheet::loadFile(dir_.root() / "UI/icon.png", &why);
  ASSERT_TRUE(s) << why;
  ASSERT_EQ(s->sprites().size(), 1u);
  const SheetSprite& sp = s->sprites()[0];
  // The sprite takes the file's name without its extension. An image carries no sheet settings, so
  // the pivot and pixels per unit checked next are the defaults.
  EXPECT_EQ(sp.name, "icon");
  EXPECT_EQ(sp.pivot, Vec2(0.5f));
  EXPECT_FLOAT_EQ(sp.pixelsPerUnit, 100.0f);
  EXPECT_EQ(s->spriteImage(sp), img);
  dir_.write("UI/bad.png", "PNG? no");
  EXPECT_FALSE(SpriteSheet::loadFile(dir_.root() / "UI/bad.png", &why));
  EXPECT_NE(why.find("bad.png"), std::string::npos) << why;
}

TEST(SheetAssets, EveryAuthoredSheetLoads) {
  // Drops any root and cached sheets left by other tests, so the lookup falls back to the
  // configured asset folder.
  Resources::setRoot({});
  Resources::clearCaches();
  const auto sheets = Resources::list(AssetKind::Sheet);
  // Without a sheet known to exist, an empty list would let the loop below pass without checking
  // anything.
  EXPECT_NE(std::find(sheets.begin(), sheets.end(), "Sprites/sample"), sheets.end());
  for (const std::string& path : sheets) {
    const auto problems = checkSheetFile(Resources::find(path, AssetKind::Sheet));
    EXPECT_TRUE(problems.empty()) << path << ": " << (problems.empty() ? "" : problems[0]);
  }
  SpriteLookup crate = findSprite("Sprites/sample,crate");
  ASSERT_TRUE(crate);
  EXPECT_EQ(crate.sprite->rect.w, 64);
}

}  // namespace
}  // namespace engine
