// Renders a sprite sheet to a PNG contact sheet for reviewing art by eye: each sprite on a
// checkerboard, enlarged to a readable size, with its pivot, 9-slice insets and its name.
//
//   sheetpreview SHEET OUT.png [--cell PX] [--zoom N] [--atlas ATLAS.png]
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

#include "engine/assets/image.hpp"
#include "engine/assets/sheet.hpp"

using engine::Color32;
using engine::Image;
using engine::PixelRect;

namespace {

// Holds two lines of text under the cell, the name 3 pixels down and the dimensions 16 pixels
// down.
constexpr int kLabelHeight = 30;
constexpr int kMargin = 8;

// stb_easy_font turns the text into quads in a vertex buffer, and each quad is filled here as a
// solid rectangle. The text is copied first because the library takes a non-const char pointer.
void drawText(Image& img, int x, int y, const std::string& text, Color32 color, int scale) {
  std::vector<char> buf(text.size() * 1024 + 256);
  std::string copy = text;
  const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buf.data(), int(buf.size()));
  struct Vertex {
    float x, y, z;
    unsigned char c[4];
  };
  // The struct must match the 16 bytes stb_easy_font writes per vertex: three floats and four
  // colour bytes. The colour bytes are ignored in favour of the color argument.
  const auto* v = reinterpret_cast<const Vertex*>(buf.data());
  for (int q = 0; q < quads; ++q) {
    // Corners 0 and 2 of a quad lie diagonally opposite, so these two give the whole rectangle.
    const Vertex* p = v + q * 4;
    const int x0 = int(std::lround(p[0].x)), y0 = int(std::lround(p[0].y));
    const int x1 = int(std::lround(p[2].x)), y1 = int(std::lround(p[2].y));
    img.fillRect({x + x0 * scale, y + y0 * scale, (x1 - x0) * scale, (y1 - y0) * scale}, color);
  }
}

// The width is in unscaled font pixels, which fits the labels because they are drawn at scale 1.
int textWidth(const std::string& text) {
  std::string copy = text;
  return stb_easy_font_width(copy.data());
}

void checkerboard(Image& img, const PixelRect& r, int square) {
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      const bool dark = ((x / square) + (y / square)) % 2 != 0;
      img.set(r.x + x, r.y + y, dark ? Color32(200, 200, 200) : Color32(240, 240, 240));
    }
}

// Dashes are 3 pixels on and 3 off, counted from the image's edge rather than from x0. The end x1
// is excluded.
void dashedH(Image& img, int x0, int x1, int y, Color32 c) {
  for (int x = x0; x < x1; ++x)
    if ((x / 3) % 2 == 0) img.set(x, y, c);
}
void dashedV(Image& img, int x, int y0, int y1, Color32 c) {
  for (int y = y0; y < y1; ++y)
    if ((y / 3) % 2 == 0) img.set(x, y, c);
}

// The whole string must be a number: "12" passes, while "12px", an empty string or a value too
// large for int fails.
bool parseInt(std::string_view s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

int usage() {
  std::fprintf(stderr, "usage: sheetpreview SHEET OUT.png [--cell PX] [--zoom N] [--atlas ATLAS.png]\n");
  return 2;
}

}  // namespace

// Exit codes are 2 for bad arguments, 1 for a failed load or save and 0 on success. The atlas is
// saved before the contact sheet is drawn, so it can exist even when the run fails later.
int main(int argc, char** argv) {
  std::vector<std::string_view> pos;
  int cell = 160, zoom = 0;
  std::string atlasOut;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // An option given last, without its value, does not match here and falls to the next branch,
    // which prints the usage.
    if ((a == "--cell" || a == "--zoom" || a == "--atlas") && i + 1 < argc) {
      std::string_view v = argv[++i];
      if (a == "--atlas") atlasOut = std::string(v);
      else if (!parseInt(v, a == "--cell" ? cell : zoom)) return usage();
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      pos.push_back(a);
    }
  }
  // The minimum cell of 32 keeps the drawing area, cell - 8, positive. A zoom of 0 means the
  // factor is chosen per sprite.
  if (pos.size() != 2 || cell < 32 || zoom < 0) return usage();

  std::string error;
  auto sheet = engine::SpriteSheet::loadFile(std::string(pos[0]), &error);
  if (!sheet) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!atlasOut.empty() && !sheet->atlas().savePng(atlasOut, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  const auto sprites = sheet->sprites();
  const int n = int(sprites.size());
  // With the default cell of 160, a row holds 1600 / 168 = 9 sprites, so 20 sprites take 3 rows.
  // The outer max keeps one column for an empty sheet, where the division for rows would otherwise
  // be by zero; the inner one covers cells wider than 1600.
  const int cols = std::max(1, std::min(n, std::max(1, 1600 / (cell + kMargin))));
  const int rows = (n + cols - 1) / cols;
  const int cellH = cell + kLabelHeight;
  Image out(cols * (cell + kMargin) + kMargin, rows * (cellH + kMargin) + kMargin, Color32(60, 63, 70));

  for (int i = 0; i < n; ++i) {
    const engine::SheetSprite& sp = sprites[size_t(i)];
    const int cx = kMargin + (i % cols) * (cell + kMargin);
    const int cy = kMargin + (i / cols) * (cellH + kMargin);
    checkerboard(out, {cx, cy, cell, cell}, 8);

    // Whole-pixel enlargement keeps edges honest; big sprites are reduced to fit.
    Image img = sheet->spriteImage(sp);
    // In a 160 cell, a 32x20 sprite gets 152 / 32 = 4. A 200 pixel sprite would get 0, so it is
    // raised to 1 and left to fitWithin, which also limits a zoom given by hand.
    int z = zoom > 0 ? zoom : std::max(1, (cell - 8) / std::max(img.width(), img.height()));
    Image shown = img.scaledNearest(z).fitWithin(cell - 8, cell - 8);
    // The factors come from the final size, not from z, so the inset lines still match after a
    // reduction.
    const float fx = float(shown.width()) / float(img.width());
    const float fy = float(shown.height()) / float(img.height());
    const int ox = cx + (cell - shown.width()) / 2, oy = cy + (cell - shown.height()) / 2;
    out.blendOver(shown, ox, oy);

    if (sp.border != engine::Vec4(0.0f)) {
      const Color32 c(0, 170, 255);
      // Insets are in sprite pixels: x is left, y bottom, z right and w top. A left inset of 6 on
      // a sprite shown at 4 times its size is drawn 24 pixels in from ox.
      const int l = ox + int(sp.border.x * fx), r = ox + shown.width() - int(sp.border.z * fx);
      const int t = oy + int(sp.border.w * fy), b = oy + shown.height() - int(sp.border.y * fy);
      dashedV(out, l, oy, oy + shown.height(), c);
      dashedV(out, r, oy, oy + shown.height(), c);
      dashedH(out, ox, ox + shown.width(), t, c);
      dashedH(out, ox, ox + shown.width(), b, c);
    }
    // Pivot: fraction from the bottom-left.
    const int px = ox + int(std::lround(sp.pivot.x * float(shown.width())));
    // Image rows run downwards while the pivot counts up from the bottom, hence the subtraction. A
    // pivot y of 0 lands on the row just under the sprite.
    const int py = oy + shown.height() - int(std::lround(sp.pivot.y * float(shown.height())));
    for (int d = -4; d <= 4; ++d) {
      out.set(px + d, py, Color32(230, 30, 30));
      out.set(px, py + d, Color32(230, 30, 30));
    }

    // A label too wide for the cell loses its last four characters and gains "~" each round, so
    // "button_large" becomes "button_l~" and then "butto~". Stopping at three characters keeps the
    // length passed to substr from going below zero.
    std::string label = sp.name;
    while (label.size() > 3 && textWidth(label) > cell) label = label.substr(0, label.size() - 4) + "~";
    drawText(out, cx + 2, cy + cell + 3, label, Color32(235, 235, 235), 1);
    const std::string dims = std::to_string(sp.rect.w) + "x" + std::to_string(sp.rect.h);
    drawText(out, cx + 2, cy + cell + 16, dims, Color32(160, 165, 175), 1);
  }

  if (!out.savePng(std::string(pos[1]), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%d sprites, atlas %dx%d -> %s\n", n, sheet->atlas().width(), sheet->atlas().height(),
              std::string(pos[1]).c_str());
  return 0;
}
