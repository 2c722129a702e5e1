/*
 * Exercises Image end to end with GoogleTest: PNG encoding and decoding, JPEG decoding, refusal of
 * broken or oversized input, cropping, blending, resizing and saving. Test pictures come from
 * pattern(), whose pixel values depend on their position, so shifted, swapped or clipped pixels
 * show up in a comparison. pngClaiming() patches the header of such a picture to build files that
 * lie about their size. Tests share no state: those that touch the disk each make their own
 * TempAssets folder, which is deleted when the test's scope ends.
 */
#include "engine/assets/image.hpp"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testing/temp_folder.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A small image whose every pixel differs, alpha included.
Image pattern(int w, int h) {
  Image img(w, h);
  // The casts wrap modulo 256, so x = 7 gives red 280 - 256 = 24. Alpha stays above zero at the
  // sizes used here: the far corner of a 16 x 16 picture has 255 - 150 - 15 = 90. A test that
  // needs a fully transparent pixel has to set one itself.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.set(x, y,
              Color32(std::uint8_t(x * 40), std::uint8_t(y * 30), std::uint8_t((x * 7 + y * 13) % 256),
                      std::uint8_t(255 - x * 10 - y)));
  return img;
}

TEST(Image, PngRoundTripKeepsEveryByteIncludingAlpha) {
  // Unequal sides make a mix-up of width and height visible; 1 x 1 is the smallest picture with
  // any content.
  for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {7, 11}}) {
    Image img = pattern(w, h);
    std::vector<std::uint8_t> png = img.encodePng();
    ASSERT_FALSE(png.empty());
    std::optional<Image> back = Image::decode(png);
    ASSERT_TRUE(back) << w << "x" << h;
    EXPECT_EQ(*back, img) << w << "x" << h;
  }
}

TEST(Image, RowsAreTopFirstInTheEncodedFile) {
  Image img(1, 2);
  img.set(0, 0, Color32(255, 0, 0));
  img.set(0, 1, Color32(0, 0, 255));
  std::vector<std::uint8_t> png = img.encodePng();
  // Read with stb directly: the file's first row must be the top one (red).
  int w = 0, h = 0, n = 0;
  // The final 4 asks stb for RGBA whatever the file holds, so with a width of one pixel the second
  // row starts at px[4] and its blue is px[4 + 2]. The buffer belongs to stb and has to go back
  // through stbi_image_free.
  stbi_uc* px = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(px[4 + 2], 255);
  stbi_image_free(px);
}

TEST(Image, DecodesJpeg) {
  // An 8x8 flat orange block survives JPEG within a few levels.
  std::vector<std::uint8_t> rgb(8 * 8 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 240, rgb[i + 1] = 140, rgb[i + 2] = 20;
  std::vector<std::uint8_t> jpg;
  // stb may hand over the file in several pieces, so the callback appends to the vector passed as
  // ctx instead of assigning to it.
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &jpg, 8, 8, 3, rgb.data(), 95);
  std::optional<Image> img = Image::decode(jpg);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width(), 8);
  const Color32 c = img->at(4, 4);
  EXPECT_NEAR(c.r, 240, 6);
  EXPECT_NEAR(c.g, 140, 6);
  EXPECT_NEAR(c.b, 20, 6);
  // JPEG stores no alpha, so the decoder has to supply an opaque one.
  EXPECT_EQ(c.a, 255);
}

TEST(Image, BrokenDataIsRefusedWithAReason) {
  std::string why;
  const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(Image::decode(junk, &why));
  EXPECT_FALSE(why.empty());
  // Half of the file still has a valid signature and header, so the refusal has to come from the
  // missing pixel data.
  std::vector<std::uint8_t> truncated = pattern(16, 16).encodePng();
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(Image::decode(truncated, &why));
  EXPECT_FALSE(Image::decode({}, &why));
}

// A real PNG whose header claims another size; its pixel data stays that of a 4 x 4 picture.
std::vector<std::uint8_t> pngClaiming(std::uint32_t w, std::uint32_t h) {
  // IHDR data starts at byte 16: 8 for the signature, 4 for the chunk length and 4 for its type.
  // PNG numbers are big-endian, so 10000 is written as 00 00 27 10. The chunk's checksum is left
  // as encoded and no longer matches a changed size.
  std::vector<std::uint8_t> b = pattern(4, 4).encodePng();
  for (int i = 0; i < 4; ++i) {
    b[16 + i] = std::uint8_t(w >> (24 - 8 * i));  // IHDR width and height follow the chunk head
    b[20 + i] = std::uint8_t(h >> (24 - 8 * i));
  }
  return b;
}

TEST(Image, OutsideBytesAreCheckedBeforeTheDecoderSeesThem) {
  std::vector<std::uint8_t> halved = pattern(16, 16).encodePng();
  halved.resize(halved.size() / 2);
  std::vector<std::uint8_t> headerOnly = pattern(16, 16).encodePng();
  // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 length, 4 type, 13 data and 4
  // checksum.
  headerOnly.resize(33);
  ImageLimits wide;  // sides allowed, bytes not: the decoded size is what refuses it
  // With sides up to 20000 allowed, 10000 x 10000 passes the side check, and its 10000 * 10000 * 4
  // = 400000000 bytes appear in the expected reason.
  wide.maxWidth = wide.maxHeight = 20000;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ImageLimits limits;
    const char* reason;
  };
  const Case cases[] = {
      {"10000 x 10000 header", pngClaiming(10000, 10000), {}, "image is 10000 x 10000 pixels, larger than the limit"},
      {"10000 x 10000 header, wide limits", pngClaiming(10000, 10000), wide, "decodes to 400000000 bytes"},
      {"png cut in half", halved, {}, "truncated: the PNG ends inside its IDAT chunk"},
      {"png cut after its header", headerOnly, {}, "truncated: the PNG ends before its end chunk"},
      {"png signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, {}, "header is broken"},
      {"zero width", pngClaiming(0, 4), {}, "header is broken"},
      {"not an image", {'G', 'I', 'F', '8', '9', 'a'}, {}, "neither PNG nor JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(Image::probe(c.bytes, c.limits, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // Cleared so that the reason left by probe cannot satisfy the check on decodeChecked.
    why.clear();
    EXPECT_FALSE(Image::decodeChecked(c.bytes, c.limits, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(why.find("cannot decode"), std::string::npos) << "the decoder never ran: " << why;
  }
  const Image good = pattern(7, 5);
  EXPECT_EQ(Image::probe(good.encodePng()), Vec2i(7, 5));
  std::optional<Image> back = Image::decodeChecked(good.encodePng());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, good);
}

TEST(Image, LoadNamesTheFileWhenItFails) {
  testing::TempAssets dir;
  dir.write("Sprites/bad.png", "not an image");
  std::string why;
  EXPECT_FALSE(Image::load(dir.root() / "Sprites/bad.png", &why));
  EXPECT_NE(why.find("bad.png"), std::string::npos) << why;
  EXPECT_FALSE(Image::load(dir.root() / "Sprites/none.png", &why));
  EXPECT_NE(why.find("none.png"), std::string::npos) << why;
}

TEST(Image, CropAndBlitClipAtEveryEdge) {
  Image src = pattern(6, 5);
  struct Case {
    PixelRect r;
    PixelRect expect;  // the part that exists
  };
  // On the 6 x 5 source, {-2, -1, 4, 3} spans columns -2..1 and rows -1..1, which leaves 2 x 2 at
  // the origin. {6, 0, 2, 2} starts just past the last column, so the result is 0 x 0 and the
  // pixel loops do not run.
  for (const Case& c : {Case{{-2, -1, 4, 3}, {0, 0, 2, 2}}, Case{{4, 3, 5, 5}, {4, 3, 2, 2}},
                        Case{{1, 1, 2, 2}, {1, 1, 2, 2}}, Case{{6, 0, 2, 2}, {0, 0, 0, 0}}}) {
    Image part = src.crop(c.r);
    ASSERT_EQ(part.width(), c.expect.w);
    ASSERT_EQ(part.height(), c.expect.h);
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x) EXPECT_EQ(part.at(x, y), src.at(c.expect.x + x, c.expect.y + y));
  }

  Image dst(4, 4, Color32(1, 2, 3, 4));
  dst.blit(src, -3, 2);  // only src columns 3..5, rows 0..1 land, at dst (0..2, 2..3)
  EXPECT_EQ(dst.at(0, 2), src.at(3, 0));
  EXPECT_EQ(dst.at(2, 3), src.at(5, 1));
  EXPECT_EQ(dst.at(3, 3), Color32(1, 2, 3, 4));
  EXPECT_EQ(dst.at(0, 1), Color32(1, 2, 3, 4));
  dst.blit(src, 100, 100);  // nothing, and no crash
  EXPECT_EQ(dst.at(3, 0), Color32(1, 2, 3, 4));
}

TEST(Image, BlendOverUsesStraightAlpha) {
  Image dst(2, 1, Color32(0, 0, 255, 255));
  dst.set(1, 0, Color32(0, 0, 0, 0));
  Image src(2, 1, Color32(255, 0, 0, 128));
  // In the left pixel red becomes 255 * 128 / 255 = 128 and blue keeps the remaining 127. In the
  // right one the colour must be divided by the resulting alpha, or red would come out as 128
  // instead of 255.
  dst.blendOver(src, 0, 0);
  // Half red over opaque blue: an even mix, still opaque.
  const Color32 a = dst.at(0, 0);
  EXPECT_NEAR(a.r, 128, 1);
  EXPECT_NEAR(a.b, 127, 1);
  EXPECT_EQ(a.a, 255);
  // Over nothing: the source itself, not darkened.
  EXPECT_EQ(dst.at(1, 0), Color32(255, 0, 0, 128));
}

TEST(Image, PremultiplyRoundTripsWithinRounding) {
  Image img = pattern(9, 9);
  // Premultiplying with alpha 0 wipes the colour for good, which is why the comparison loop below
  // skips such pixels.
  img.set(0, 0, Color32(200, 100, 50, 0));
  Image p = img;
  p.premultiply();
  EXPECT_EQ(p.at(0, 0), Color32(0, 0, 0, 0));
  const Color32 q = p.at(3, 3);
  const Color32 o = img.at(3, 3);
  // Adding 127 before the division rounds to nearest. Here red 120 and alpha 222 give (26640 +
  // 127) / 255 = 104.
  EXPECT_EQ(q.r, (o.r * o.a + 127) / 255);
  p.unpremultiply();
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const Color32 a = img.at(x, y), b = p.at(x, y);
      if (a.a == 0) continue;
      // Precision lost to premultiplying is at most 255 / (2a) levels.
      const int tol = 1 + 128 / a.a;
      // The lowest alpha compared is 255 - 80 - 8 = 167, where 128 / 167 is 0 in integers, so the
      // tolerance is one level throughout.
      EXPECT_NEAR(a.r, b.r, tol);
      EXPECT_NEAR(a.g, b.g, tol);
      EXPECT_EQ(a.a, b.a);
    }
}

TEST(Image, FitWithinKeepsAspectAndDoesNotDarkenEdges) {
  Image img(40, 20, Color32(255, 255, 255, 0));
  img.fillRect({0, 0, 20, 20}, Color32(255, 255, 255, 255));
  // The tighter side decides the scale: min(10 / 40, 10 / 20) = 1/4, hence 10 x 5.
  Image small = img.fitWithin(10, 10);
  EXPECT_EQ(small.width(), 10);
  EXPECT_EQ(small.height(), 5);
  // The boundary column mixes opaque white and transparent white: still white.
  for (int x = 0; x < 10; ++x) {
    const Color32 c = small.at(x, 2);
    if (c.a > 0) {
      EXPECT_EQ(c.r, 255) << x;
    }
  }
  EXPECT_EQ(small.at(0, 0).a, 255);
  EXPECT_EQ(small.at(9, 0).a, 0);
}

TEST(Image, SaveIsAtomicAndKeepsTheOldFileOnFailure) {
  testing::TempAssets dir;
  const fs::path file = dir.root() / "out" / "shot.png";
  Image a = pattern(3, 3);
  std::string why;
  // The "out" folder does not exist yet, so saving has to create it.
  ASSERT_TRUE(a.savePng(file, &why)) << why;
  EXPECT_EQ(*Image::load(file), a);

  // A target that is a non-empty folder cannot be replaced: the call fails, leaves the
  // folder as it was and no temporary behind.
  const fs::path blocked = dir.root() / "blocked.png";
  // The inner folder makes the target non-empty, so a rename cannot replace it.
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(a.savePng(blocked, &why));
  EXPECT_NE(why.find("blocked.png"), std::string::npos) << why;
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  // This looks at the root's direct entries only, the level where blocked.png sits.
  for (auto& e : fs::directory_iterator(dir.root()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // A folder that cannot be made: the reason is the system's.
  const fs::path notAFolder = dir.root() / "plain";
  // "plain" is a regular file, so using it as a parent folder makes the system report "Not a
  // directory".
  dir.write("plain", "x");
  EXPECT_FALSE(a.savePng(notAFolder / "shot.png", &why));
  EXPECT_NE(why.find("plain/shot.png: cannot write the file: Not a directory"), std::string::npos) << why;

  // Overwriting replaces the whole content.
  Image b = pattern(5, 2);
  ASSERT_TRUE(b.savePng(file));
  EXPECT_EQ(*Image::load(file), b);
  // An empty image must be refused without touching the target, which still holds b.
  EXPECT_FALSE(Image().savePng(file, &why));
  EXPECT_EQ(*Image::load(file), b);
}

}  // namespace
}  // namespace engine
