/*
 * Checks how UltilsFuntionImage turns PNG and JPEG bytes into sprites under size limits, and how
 * it copies, resizes, stamps, cuts and looks up pictures. The helpers at the top make the input in
 * memory: whole encoded pictures, pictures whose header lies about its size, and textures whose
 * pixels each have their own colour, so that a shifted or flipped result shows. Texture rows count
 * from the bottom while image rows count from the top. The active render target and the resource
 * root are shared by the whole process, so the tests that set them reset them at the end.
 */
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/assets/image.hpp"
#include "engine/assets/resources.hpp"
#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "framework/UltilsFuntionImage.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;
using engine::Color;
using engine::Color32;
using engine::Texture;
using engine::TexturePtr;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A texture whose pixel (x, y), counted from the bottom left, is f(x, y).
TexturePtr MakeTexture(int w, int h, const std::function<Color32(int, int)>& f) {
  TexturePtr t = Texture::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->setPixel(x, y, f(x, y).toColor());
  t->apply();
  return t;
}

// A colour that tells every pixel of a small picture apart.
Color32 Distinct(int x, int y) { return Color32(std::uint8_t(10 + 20 * x), std::uint8_t(15 + 30 * y), 200, 255); }

// A one-colour picture packs into few bytes, which the byte limit tests below rely on.
Bytes Png(int w, int h, Color32 fill = Color32(0, 128, 255, 255)) { return engine::Image(w, h, fill).encodePng(); }

// The stb writers may hand over their output in several pieces through a buffer of their own, so
// each piece is copied to the end of the vector passed as ctx.
void Append(void* ctx, void* data, int size) {
  auto* out = static_cast<Bytes*>(ctx);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

Bytes Jpeg(int w, int h, Color32 fill) {
  const engine::Image img(w, h, fill);
  Bytes out;
  // JPEG loses detail at quality 90 and has no alpha, so tests allow some distance in colour and
  // expect an alpha of 255.
  stbi_write_jpg_to_func(Append, &out, w, h, 4, img.bytes().data(), 90);
  return out;
}

// The result is a sound picture in a format the loader does not take, so a refusal must come from
// the format check and not from damaged data.
Bytes Bmp(int w, int h) {
  const engine::Image img(w, h, Color32(1, 2, 3, 255));
  Bytes out;
  stbi_write_bmp_to_func(Append, &out, w, h, 4, img.bytes().data());
  return out;
}

// PNG stores its numbers with the highest byte first: 3000 is written as 00 00 0B B8. The caller
// must make sure that four bytes exist from at onwards.
void PutBigEndian32(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v >> 24);
  b[at + 1] = std::uint8_t(v >> 16);
  b[at + 2] = std::uint8_t(v >> 8);
  b[at + 3] = std::uint8_t(v);
}

// A real PNG whose header claims another size (the data stays that of a 4 x 4 picture).
Bytes PngClaiming(std::uint32_t w, std::uint32_t h) {
  // The signature takes 8 bytes and the chunk length and type 4 each, which puts the width at 16
  // and the height at 20. The checksum of the chunk is not renewed, so these bytes suit tests that
  // expect to stop at the size check.
  Bytes b = Png(4, 4);
  PutBigEndian32(b, 16, w);  // IHDR width and height follow the signature and chunk head
  PutBigEndian32(b, 20, h);
  return b;
}

// A real JPEG whose frame header claims another size.
Bytes JpegClaiming(std::uint16_t w, std::uint16_t h) {
  Bytes b = Jpeg(8, 8, Color32(255, 0, 0, 255));
  // Starts behind the two-byte start marker. The bound keeps b[i + 8], the last byte written
  // below, inside the data.
  for (std::size_t i = 2; i + 8 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
      // Two bytes of marker, two of length and one of precision come first, so the height starts
      // at i + 5 and the width at i + 7, high byte first: 4096 becomes 10 00.
      b[i + 5] = std::uint8_t(h >> 8);
      b[i + 6] = std::uint8_t(h);
      b[i + 7] = std::uint8_t(w >> 8);
      b[i + 8] = std::uint8_t(w);
      return b;
    }
  }
  // Without the marker the picture would keep its true 8 x 8 size and the caller would test
  // nothing, so this is reported as a failure.
  ADD_FAILURE() << "no SOF0 marker in the encoded JPEG";
  return b;
}

// The default tolerance lets a channel be off by one step of 1/255 but not by two.
void ExpectNear(const Color& a, const Color& b, float tol = 1.5f / 255.0f) {
  EXPECT_NEAR(a.r, b.r, tol);
  EXPECT_NEAR(a.g, b.g, tol);
  EXPECT_NEAR(a.b, b.b, tol);
  EXPECT_NEAR(a.a, b.a, tol);
}

// --- Decoding -----------------------------------------------------------------------------

TEST(UltilsFuntionImageDecode, PngKeepsEveryPixelTheRightWayUp) {
  // Red tells the columns apart and green the rows. The alphas of 60 and 150 also show that
  // transparent pixels keep their colour and alpha unchanged.
  engine::Image img(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      img.set(x, y, Color32(std::uint8_t(40 * x), std::uint8_t(100 * y), 7, std::uint8_t(60 + 90 * y)));
  const TexturePtr t = UltilsFuntionImage::CreateTextureFromByteArray(img.encodePng());
  ASSERT_TRUE(t);
  ASSERT_EQ(t->width(), 3);
  ASSERT_EQ(t->height(), 2);
  // Image rows run from the top, texture rows from the bottom.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(t->getPixel32(x, 1 - y), img.at(x, y)) << x << "," << y;
}

struct DecodedCase {
  const char* name;
  Bytes bytes;
  int w, h;
  Color32 colour;
  // In steps of 0 to 255. PNG must be exact, JPEG may be off by 12 in colour; alpha is compared
  // exactly for both.
  int tolerance;
};

TEST(UltilsFuntionImageDecode, PngAndJpegGiveCentrePivotHundredPixelsPerUnitAndPointFilter) {
  const std::vector<DecodedCase> cases = {
      {"png", Png(5, 3, Color32(10, 200, 30, 128)), 5, 3, Color32(10, 200, 30, 128), 0},
      {"jpeg", Jpeg(16, 8, Color32(200, 40, 40, 255)), 16, 8, Color32(200, 40, 40, 255), 12},
  };
  for (const DecodedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const engine::SpritePtr plain = UltilsFuntionImage::CreateSpriteFromByteArray(c.bytes, {}, &error);
    // This form also takes a size. Passing (1, 1) and still expecting the full width and height
    // shows that the size of the picture wins.
    const engine::SpritePtr sized =
        UltilsFuntionImage::CreateSpriteFromByteArray(c.bytes, engine::Vec2i(1, 1), {}, &error);
    for (const engine::SpritePtr& s : {plain, sized}) {
      // The error text is printed with a failure, so the reason for a refusal can be seen in the
      // test output.
      ASSERT_TRUE(s) << error;
      ASSERT_TRUE(s->texture);
      EXPECT_EQ(s->texture->width(), c.w);
      EXPECT_EQ(s->texture->height(), c.h);
      EXPECT_EQ(s->texture->filter(), engine::FilterMode::Point);
      EXPECT_TRUE(s->texture->readable());
      EXPECT_EQ(s->pivot, engine::Vec2(0.5f, 0.5f));
      EXPECT_FLOAT_EQ(s->pixelsPerUnit, 100.0f);
      EXPECT_EQ(s->rect, engine::RectF(0, 0, float(c.w), float(c.h)));
      const Color32 mid = s->texture->getPixel32(c.w / 2, c.h / 2);
      EXPECT_NEAR(mid.r, c.colour.r, c.tolerance);
      EXPECT_NEAR(mid.g, c.colour.g, c.tolerance);
      EXPECT_NEAR(mid.b, c.colour.b, c.tolerance);
      EXPECT_EQ(mid.a, c.colour.a);
    }
  }
}

TEST(UltilsFuntionImageDecode, SizesUpToTheLimitsAreAccepted) {
  struct Case {
    int w, h;
    ImageLimits limits;
  };
  // Each row sits right on a limit: 2048 for the general one, 256 for icons and 64 for drawings.
  // The refusal test takes the same limits one pixel further.
  const std::vector<Case> cases = {
      {2048, 1, ImageLimits::General()},
      {1, 2048, ImageLimits::General()},
      {256, 256, ImageLimits::ModIcon()},
      {64, 64, ImageLimits::ModDrawing()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    std::string error;
    const engine::SpritePtr s = UltilsFuntionImage::CreateSpriteFromByteArray(Png(c.w, c.h), c.limits, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->texture->width(), c.w);
    EXPECT_EQ(s->texture->height(), c.h);
  }
}

TEST(UltilsFuntionImageDecode, OversizeCorruptAndForeignBytesAreRefusedWithTheirReason) {
  Bytes truncated = Png(16, 16, Color32(1, 2, 3, 4));
  // 33 is the 8-byte signature plus the IHDR chunk of 4 + 4 + 13 + 4 bytes.
  truncated.resize(33);  // signature and IHDR only: the header reads, the pixels are gone
  Bytes badStream = Png(16, 16, Color32(1, 2, 3, 4));
  // The next chunk starts at 33, and its length and type take 8 bytes, so its data begins at 41.
  // This needs the encoder to write IDAT directly after IHDR.
  badStream[41] = badStream[42] = 0xFF;  // the IDAT's zlib header: whole chunks, pixels unreadable
  Bytes padded = Png(2, 2);
  // 16 << 20 is 16777216, the limit named in the expected message; one byte more must be refused
  // even though the picture in front is tiny.
  padded.resize((std::size_t(16) << 20) + 1, 0);
  ImageLimits tinyBytes;
  tinyBytes.maxBytes = 40;
  ImageLimits smallDecoded;  // 20 x 20 fits the sides but decodes to 1600 bytes
  smallDecoded.maxWidth = smallDecoded.maxHeight = 100;
  // The same limit covers the encoded bytes and the decoded pixels. The packed one-colour picture
  // is below 1000, but 20 x 20 x 4 gives 1600.
  smallDecoded.maxBytes = 1000;
  const Bytes pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const std::string text = "definitely not a picture";

  struct Case {
    const char* name;
    Bytes bytes;
    ImageLimits limits;
    // A piece of the expected message. It is searched for inside the error, so the wording around
    // it may change but the cause may not.
    const char* reason;
  };
  // The rows follow the order in which a picture can fail: no bytes, wrong format, unreadable
  // header, missing data, too many pixels or bytes, and at last pixels that do not decode. The
  // lying headers show that the claimed size is refused without decoding anything of that size.
  const std::vector<Case> cases = {
      {"empty", {}, {}, "empty"},
      {"text", Bytes(text.begin(), text.end()), {}, "neither PNG nor JPEG"},
      {"bmp", Bmp(4, 4), {}, "neither PNG nor JPEG"},
      {"png signature only", pngSignature, {}, "header is broken"},
      {"jpeg start only", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, {}, "header is broken"},
      {"png cut after its header", truncated, {}, "truncated"},
      {"png with a broken pixel stream", badStream, {}, "cannot decode"},
      {"png 2049 wide", Png(2049, 1), {}, "larger than the limit of 2048 x 2048"},
      {"png 2049 high", Png(1, 2049), {}, "larger than the limit of 2048 x 2048"},
      {"png header claims 3000 x 3000", PngClaiming(3000, 3000), {}, "larger than the limit"},
      {"jpeg header claims 4096 x 4096", JpegClaiming(4096, 4096), {}, "larger than the limit"},
      {"icon 257 wide", Png(257, 1), ImageLimits::ModIcon(), "larger than the limit of 256 x 256"},
      {"drawing 65 high", Png(64, 65), ImageLimits::ModDrawing(), "larger than the limit of 64 x 64"},
      {"over 16 MiB of bytes", padded, {}, "more than the limit of 16777216"},
      {"over the byte limit", Png(8, 8), tinyBytes, "bytes, more than the limit of 40"},
      {"decodes over the byte limit", Png(20, 20), smallDecoded, "decodes to 1600 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(UltilsFuntionImage::CreateSpriteFromByteArray(c.bytes, c.limits, &error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Only the broken pixel stream passes the checks; the rest never reach the decoder.
    const bool headerPasses = std::string(c.reason) == "cannot decode";
    // ProbeImageBytes must agree with the sprite call on everything that can be told without
    // decoding, so it gives a value for the broken stream alone.
    EXPECT_EQ(UltilsFuntionImage::ProbeImageBytes(c.bytes, c.limits).has_value(), headerPasses);
  }
}

TEST(UltilsFuntionImageDecode, RefusalWithoutAnErrorTextIsLoggedOnce) {
  engine::log::Capture capture;
  // A width of 5000 against a limit of 2048 makes sure of a refusal, and no error text is passed
  // to receive the reason.
  const Bytes bytes = PngClaiming(5000, 10);
  EXPECT_EQ(UltilsFuntionImage::CreateSpriteFromByteArray(bytes), nullptr);
  int refusals = 0;
  // Other lines may be logged as well, so only those with the refusal text are counted, and each
  // of them must be a warning.
  for (const engine::log::Line& line : capture.lines())
    if (line.text.find("image refused: image is 5000 x 10 pixels") != std::string::npos) {
      ++refusals;
      EXPECT_EQ(line.level, engine::log::Level::Warn);
    }
  EXPECT_EQ(refusals, 1);
}

TEST(UltilsFuntionImageDecode, DamagedBytesNeverCrashAndNeverGiveAnEmptySprite) {
  engine::log::Capture quiet;
  for (const Bytes& good : {Png(9, 7, Color32(9, 8, 7, 6)), Jpeg(9, 7, Color32(90, 80, 70, 255))}) {
    // Damaged bytes may still decode, so both outcomes are accepted: a sprite with a texture of at
    // least 1 x 1, or no sprite and a reason. A null sprite without a reason fails.
    auto check = [](const Bytes& bytes) {
      std::string error;
      const engine::SpritePtr s = UltilsFuntionImage::CreateSpriteFromByteArray(bytes, {}, &error);
      if (s) {
        ASSERT_TRUE(s->texture);
        EXPECT_GE(s->texture->width(), 1);
        EXPECT_GE(s->texture->height(), 1);
      } else {
        EXPECT_FALSE(error.empty());
      }
    };
    // Tries every length from no bytes at all up to one short of the whole picture.
    for (std::size_t n = 0; n < good.size(); ++n) check(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)));
    // A fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
      Bytes bad = good;
      // Changes up to four bytes; the same place can be picked twice, or a byte can receive the
      // value it already had.
      for (int k = 0; k < 4; ++k) bad[random() % bad.size()] = std::uint8_t(random());
      check(bad);
    }
  }
}

// --- Sprites over textures ------------------------------------------------------------------

TEST(UltilsFuntionImageSprites, SpriteFromTextureInItsThreeForms) {
  const TexturePtr t = Texture::create(8, 4);
  struct Case {
    engine::SpritePtr sprite;
    engine::Vec2 pivot;
    float ppu;
  };
  // The type of the second argument decides its meaning: a float is the pixels per unit, a Vec2
  // the pivot. Whichever is not given stays at 100 or at the centre.
  const std::vector<Case> cases = {
      {UltilsFuntionImage::CreateSpriteFromTexture(t), {0.5f, 0.5f}, 100.0f},
      {UltilsFuntionImage::CreateSpriteFromTexture(t, 32.0f), {0.5f, 0.5f}, 32.0f},
      {UltilsFuntionImage::CreateSpriteFromTexture(t, engine::Vec2(0.25f, 1.0f)), {0.25f, 1.0f}, 100.0f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.sprite);
    // The sprite refers to the very texture it was given, not to a copy.
    EXPECT_EQ(c.sprite->texture, t);
    EXPECT_EQ(c.sprite->rect, engine::RectF(0, 0, 8, 4));
    EXPECT_EQ(c.sprite->pivot, c.pivot);
    EXPECT_FLOAT_EQ(c.sprite->pixelsPerUnit, c.ppu);
  }
  engine::log::Capture quiet;
  // All three forms answer a null texture with a null sprite.
  EXPECT_EQ(UltilsFuntionImage::CreateSpriteFromTexture(nullptr), nullptr);
  EXPECT_EQ(UltilsFuntionImage::CreateSpriteFromTexture(nullptr, 10.0f), nullptr);
  EXPECT_EQ(UltilsFuntionImage::CreateSpriteFromTexture(nullptr, engine::Vec2(0.0f)), nullptr);
}

TEST(UltilsFuntionImageSprites, ConvertSpriteToTextureCopiesOnlyTheRectangle) {
  const TexturePtr atlas = MakeTexture(4, 4, Distinct);
  // Set to Bilinear so that the Point filter expected on the copy cannot have been taken over from
  // the atlas.
  atlas->setFilter(engine::FilterMode::Bilinear);
  // The rectangle starts at (1, 2), so pixel (0, 0) of the copy must be pixel (1, 2) of the atlas,
  // which Distinct gives red 30 and green 75.
  const engine::SpritePtr sprite = engine::Sprite::create(atlas, engine::RectF(1, 2, 2, 2));
  const TexturePtr copy = UltilsFuntionImage::ConvertSpriteToTexture(sprite);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->width(), 2);
  ASSERT_EQ(copy->height(), 2);
  EXPECT_EQ(copy->filter(), engine::FilterMode::Point);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(copy->getPixel32(x, y), Distinct(1 + x, 2 + y));
  // Painting the copy and then reading the atlas proves that the two do not share pixels.
  copy->setPixel(0, 0, Color::black());
  EXPECT_EQ(atlas->getPixel32(1, 2), Distinct(1, 2));  // a copy, not a view

  engine::log::Capture quiet;
  EXPECT_EQ(UltilsFuntionImage::ConvertSpriteToTexture(nullptr), nullptr);
}

TEST(UltilsFuntionImageSprites, ToTexture2DReadsTheWholeTargetAndRestoresTheActiveOne) {
  const TexturePtr target = Texture::createRenderTarget(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) target->setPixel(x, y, Distinct(x, y).toColor());
  // A second target is made active first, so that putting it back can be told apart from merely
  // clearing the active target.
  const TexturePtr before = Texture::createRenderTarget(1, 1);
  engine::RenderTargets::setActive(before);
  const TexturePtr read = UltilsFuntionImage::ToTexture2D(target);
  ASSERT_TRUE(read);
  EXPECT_NE(read, target);
  EXPECT_FALSE(read->isRenderTarget());
  ASSERT_EQ(read->width(), 3);
  ASSERT_EQ(read->height(), 2);
  // The result has the filter of any newly created texture, so it is compared with a fresh one
  // instead of a fixed value.
  EXPECT_EQ(read->filter(), Texture::create(1, 1)->filter());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(read->getPixel32(x, y), Distinct(x, y));
  EXPECT_EQ(engine::RenderTargets::active(), before);
  // The active target is global, and the resize tests expect it to be null after their calls.
  engine::RenderTargets::setActive(nullptr);
}

// --- Resize ---------------------------------------------------------------------------------

TEST(UltilsFuntionImageResize, PointTextureScalesByNearestPixelThenTakesTheNewFilter) {
  const TexturePtr t = MakeTexture(2, 2, Distinct);
  t->setFilter(engine::FilterMode::Point);
  // The old filter decides how the pixels are sampled and the new one is set afterwards. Sampling
  // with the new Bilinear filter would mix colours and break the exact comparison below.
  UltilsFuntionImage::Resize(*t, 4, 6, false, engine::FilterMode::Bilinear);
  ASSERT_EQ(t->width(), 4);
  ASSERT_EQ(t->height(), 6);
  EXPECT_EQ(t->filter(), engine::FilterMode::Bilinear);
  // Each source pixel becomes a block 2 wide and 3 high, so (3, 5) comes from (1, 1).
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(t->getPixel32(x, y), Distinct(x / 2, y / 3)) << x << "," << y;
  EXPECT_EQ(engine::RenderTargets::active(), nullptr);
}

TEST(UltilsFuntionImageResize, BilinearTextureIsSampledSmoothly) {
  const TexturePtr t =
      MakeTexture(2, 1, [](int x, int) { return x == 0 ? Color32(0, 0, 0, 255) : Color32(255, 255, 255, 255); });
  t->setFilter(engine::FilterMode::Bilinear);
  UltilsFuntionImage::Resize(*t, 1, 1, false, engine::FilterMode::Point);
  ASSERT_EQ(t->width(), 1);
  // One pixel sampled halfway between black and white gives 0.5, where nearest sampling would give
  // 0 or 1. The tolerance covers rounding to 8 bits.
  EXPECT_NEAR(t->getPixel(0, 0).r, 0.5f, 0.01f);
  EXPECT_EQ(t->filter(), engine::FilterMode::Point);
}

// A texture that cannot be read is still resized and gets the new filter, but its pixels cannot be
// carried over, so the result is transparent black and one message names the texture.
TEST(UltilsFuntionImageResize, UnreadableTextureIsReportedResizedAndLeftClear) {
  const TexturePtr t = MakeTexture(2, 2, Distinct);
  t->setName("locked");
  t->setReadable(false);
  engine::log::Capture capture;
  UltilsFuntionImage::Resize(*t, 3, 3, true, engine::FilterMode::Point);
  int reports = 0;
  // The comparison adds 1 for a matching line and 0 for any other.
  for (const std::string& line : capture.texts()) reports += line == "Read/Write is not enabled on texture locked";
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->height(), 3);
  EXPECT_EQ(t->filter(), engine::FilterMode::Point);
  // Reading is switched on again after the resize so that the test can look at the pixels.
  t->setReadable(true);
  EXPECT_EQ(t->getPixel32(1, 1), Color32(0, 0, 0, 0));
  EXPECT_EQ(engine::RenderTargets::active(), nullptr);
}

TEST(UltilsFuntionImageResize, ImpossibleSizesChangeNothing) {
  const TexturePtr t = MakeTexture(2, 2, Distinct);
  engine::log::Capture quiet;
  // Zero, negative and too large sizes are all refused before anything is changed, so width and
  // pixels stay as they were.
  for (const auto& [w, h] : {std::pair{0, 4}, std::pair{4, -1}, std::pair{8193, 1}}) {
    UltilsFuntionImage::Resize(*t, w, h, false, engine::FilterMode::Bilinear);
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->getPixel32(1, 1), Distinct(1, 1));
  }
}

// --- Watermark ------------------------------------------------------------------------------

TEST(UltilsFuntionImageWaterMark, BlockLandsAtEachOfTheNineAnchors) {
  // 6 x 6 with a 3 x 3 mark: the centre is 6/2 - 3/2 = 2, which (6 - 3) / 2 would put at 1.
  const TexturePtr base = MakeTexture(6, 6, [](int, int) { return Color32(0, 0, 0, 255); });
  // Each pixel of the mark has its own colour, so a mark that lands in the right place but is
  // turned or flipped fails as well.
  const TexturePtr mark = MakeTexture(3, 3, Distinct);
  struct Case {
    TextAnchor anchor;
    int x, y;
  };
  // y counts from the bottom, so the upper row starts at 6 - 3 = 3 and the lower one at 0.
  const std::vector<Case> cases = {
      {TextAnchor::UpperLeft, 0, 3},  {TextAnchor::UpperCenter, 2, 3},  {TextAnchor::UpperRight, 3, 3},
      {TextAnchor::MiddleLeft, 0, 2}, {TextAnchor::MiddleCenter, 2, 2}, {TextAnchor::MiddleRight, 3, 2},
      {TextAnchor::LowerLeft, 0, 0},  {TextAnchor::LowerCenter, 2, 0},  {TextAnchor::LowerRight, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::enumName(c.anchor)));
    const TexturePtr out = UltilsFuntionImage::AddWaterMark(*base, *mark, c.anchor);
    ASSERT_TRUE(out);
    ASSERT_NE(out, base);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        // Pixels under the mark must show the mark counted from its own corner, and those around
        // it must still be black.
        const bool inside = x >= c.x && x < c.x + 3 && y >= c.y && y < c.y + 3;
        EXPECT_EQ(out->getPixel32(x, y), inside ? Distinct(x - c.x, y - c.y) : Color32(0, 0, 0, 255)) << x << "," << y;
      }
  }
  EXPECT_EQ(base->getPixel32(0, 0), Color32(0, 0, 0, 255));  // the source is untouched
}

TEST(UltilsFuntionImageWaterMark, BlendsAllFourChannelsByTheMarkAlphaAndKeepsTheSourceFilter) {
  const Color under(0.2f, 0.4f, 0.6f, 1.0f);
  struct Case {
    Color mark;
    Color expected;
  };
  // Each channel, alpha included, is under x (1 - a) + mark x a. For a = 0.5 red is 0.1 + 0.5 =
  // 0.6 and alpha is 0.5 + 0.25 = 0.75, so an opaque picture can become partly transparent.
  const std::vector<Case> cases = {
      {Color(1.0f, 0.0f, 0.0f, 0.0f), under},
      {Color(1.0f, 0.0f, 0.0f, 0.5f), Color(0.6f, 0.2f, 0.3f, 0.75f)},
      {Color(1.0f, 0.0f, 1.0f, 1.0f), Color(1.0f, 0.0f, 1.0f, 1.0f)},
  };
  for (const engine::FilterMode filter : {engine::FilterMode::Point, engine::FilterMode::Bilinear}) {
    for (const Case& c : cases) {
      const TexturePtr base = Texture::create(2, 2);
      base->fill(under);
      base->setFilter(filter);
      const TexturePtr mark = Texture::create(1, 1);
      mark->fill(c.mark);
      const TexturePtr out = UltilsFuntionImage::AddWaterMark(*base, *mark, TextAnchor::LowerLeft);
      ASSERT_TRUE(out);
      EXPECT_EQ(out->filter(), filter);
      ExpectNear(out->getPixel(0, 0), c.expected, 2.0f / 255.0f);
      // This pixel lies outside the 1 x 1 mark and must keep the colour underneath.
      ExpectNear(out->getPixel(1, 1), under);
    }
  }
}

TEST(UltilsFuntionImageWaterMark, MarkLargerThanThePictureIsClipped) {
  const TexturePtr base = MakeTexture(2, 2, [](int, int) { return Color32(0, 0, 0, 255); });
  const TexturePtr mark = MakeTexture(4, 4, Distinct);
  // Centred: the block starts at 1 - 2 = -1 on both axes.
  const TexturePtr out = UltilsFuntionImage::AddWaterMark(*base, *mark, TextAnchor::MiddleCenter);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->width(), 2);
  // With the start at -1, pixel (0, 0) shows pixel (1, 1) of the mark and (1, 1) shows (2, 2); the
  // outer ring of the mark falls away.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(out->getPixel32(x, y), Distinct(x + 1, y + 1));
}

// --- Cut-out and overlay --------------------------------------------------------------------

TEST(UltilsFuntionImageShape, CutOutAtTwoTakesTheCutPixelsUnderOpaqueSourcePixels) {
  // Source alphas, bottom row first: opaque, clear / clear, barely there.
  const TexturePtr source = MakeTexture(2, 2, [](int x, int y) {
    // An alpha of 1 out of 255 is enough to count as part of the shape, which is why one pixel is
    // barely visible instead of opaque.
    const std::uint8_t a = (x == 0 && y == 0) ? 255 : (x == 1 && y == 1) ? 1 : 0;
    return Color32(255, 255, 255, a);
  });
  const TexturePtr cut = MakeTexture(4, 4, Distinct);
  // The pivot is off centre and the pixels per unit are 50, so the checks can tell which value is
  // carried over: the pivot is, while the result has 100 pixels per unit.
  const engine::SpritePtr origin =
      engine::Sprite::create(source, engine::RectF(0, 0, 2, 2), engine::Vec2(0.25f, 0.75f), 50.0f);
  const engine::SpritePtr out = UltilsFuntionImage::CreateSpriteFromShape(*origin, *cut, 2);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->texture->width(), 4);
  ASSERT_EQ(out->texture->height(), 4);
  EXPECT_EQ(out->rect, engine::RectF(0, 0, 4, 4));
  EXPECT_EQ(out->texture->filter(), engine::FilterMode::Point);
  EXPECT_EQ(out->pivot, engine::Vec2(0.25f, 0.75f));
  EXPECT_FLOAT_EQ(out->pixelsPerUnit, 100.0f);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // At factor 2 each source pixel covers a 2 x 2 block, so the source pixels (0, 0) and (1, 1)
      // keep the lower left and upper right quarters. The rest is fully clear.
      const bool kept = (x < 2 && y < 2) || (x >= 2 && y >= 2);
      EXPECT_EQ(out->texture->getPixel32(x, y), kept ? Distinct(x, y) : Color32(0, 0, 0, 0)) << x << "," << y;
    }
}

TEST(UltilsFuntionImageShape, PivotIsAFractionOfTheSourceTextureAndBadFactorsAreRefused) {
  const TexturePtr source = Texture::create(4, 2);
  source->fill(Color::white());
  const engine::SpritePtr origin = engine::Sprite::create(source, engine::RectF(0, 0, 2, 2), engine::Vec2(0.5f, 0.5f));
  const TexturePtr cut = Texture::create(1, 1);
  const engine::SpritePtr out = UltilsFuntionImage::CreateSpriteFromShape(*origin, *cut, 3);
  ASSERT_TRUE(out);
  // The result covers the whole 4 x 2 texture times 3, not just the 2 x 2 rectangle of the sprite.
  EXPECT_EQ(out->texture->width(), 12);
  EXPECT_EQ(out->texture->height(), 6);
  EXPECT_EQ(out->pivot, engine::Vec2(0.25f, 0.5f));  // pivot (1, 1) pixels of a 4 x 2 texture

  engine::log::Capture quiet;
  // A factor of 0 would leave no pixels and 5000 would make the result 20000 wide; a sprite
  // without a texture has no shape to cut. All three give null.
  EXPECT_EQ(UltilsFuntionImage::CreateSpriteFromShape(*origin, *cut, 0), nullptr);
  EXPECT_EQ(UltilsFuntionImage::CreateSpriteFromShape(*origin, *cut, 5000), nullptr);
  EXPECT_EQ(UltilsFuntionImage::CreateSpriteFromShape(engine::Sprite{}, *cut, 2), nullptr);
}

TEST(UltilsFuntionImageOverlay, ColourOnlyWhereTheSpriteAlphaIsAboveZero) {
  // The sprite is the right-hand 3 x 1 of a 4 x 1 atlas; the atlas' first pixel is opaque
  // and must not show.
  const std::vector<std::uint8_t> alphas = {255, 0, 1, 200};
  const TexturePtr atlas = MakeTexture(4, 1, [&](int x, int) { return Color32(9, 9, 9, alphas[std::size_t(x)]); });
  const engine::SpritePtr origin =
      engine::Sprite::create(atlas, engine::RectF(1, 0, 3, 1), engine::Vec2(0.2f, 0.9f), 100.0f);
  const Color tint(0.1f, 0.7f, 0.3f, 0.6f);
  const engine::SpritePtr out = UltilsFuntionImage::CreateSpriteOverlay(*origin, tint, 40.0f);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->texture->format(), engine::TextureFormat::RGBAHalf);
  EXPECT_FALSE(out->texture->mipmaps());
  EXPECT_EQ(out->texture->filter(), engine::FilterMode::Point);
  ASSERT_EQ(out->texture->width(), 3);
  ASSERT_EQ(out->texture->height(), 1);
  EXPECT_EQ(out->pivot, engine::Vec2(0.2f, 0.9f));
  EXPECT_FLOAT_EQ(out->pixelsPerUnit, 40.0f);
  // Output pixel 0 is atlas pixel 1, which is clear. A copy that started at the atlas origin would
  // find the opaque pixel and tint it.
  EXPECT_EQ(out->texture->getPixel(0, 0), Color::clear());
  // The tint replaces colour and alpha as a whole: a source alpha of 1 and one of 200 both give
  // 0.6.
  EXPECT_EQ(out->texture->getPixel(1, 0), tint);
  EXPECT_EQ(out->texture->getPixel(2, 0), tint);
}

// --- Neighbour pixels -----------------------------------------------------------------------

TEST(UltilsFuntionImageNeighbours, EightNeighboursCountTheCellItselfDoesNot) {
  // One opaque pixel in the middle; each cell of the grid is then asked whether it has an opaque
  // neighbour.
  const TexturePtr t = MakeTexture(5, 5, [](int x, int y) { return Color32(0, 0, 0, x == 2 && y == 2 ? 255 : 0); });
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // The larger of the two axis distances is 1 for the eight cells around the middle, diagonals
      // included, and 0 for the middle itself, which must answer false although it is opaque.
      const int distance = std::max(std::abs(x - 2), std::abs(y - 2));
      EXPECT_EQ(UltilsFuntionImage::isHasNearPixelColor(x, y, 5, 5, *t), distance == 1) << x << "," << y;
    }
}

TEST(UltilsFuntionImageNeighbours, ClipsAtTheGivenBordersWithoutWrapping) {
  // Opaque only in the right-hand column.
  const TexturePtr t = MakeTexture(4, 3, [](int x, int) { return Color32(0, 0, 0, x == 3 ? 255 : 0); });
  EXPECT_TRUE(UltilsFuntionImage::isHasNearPixelColor(2, 1, 4, 3, *t));
  // The width passed in is the border, even when the texture is wider: with 3, the opaque column
  // at x = 3 is not looked at.
  EXPECT_FALSE(UltilsFuntionImage::isHasNearPixelColor(2, 1, 3, 3, *t));  // column 3 lies outside
  // From column 0 the left neighbours are outside: no clamping or repeating onto the texture.
  t->setWrap(engine::WrapMode::Repeat);
  // With Repeat, reading x = -1 would land on the opaque column 3, so false shows that cells
  // beyond the border are skipped before the texture is read.
  EXPECT_FALSE(UltilsFuntionImage::isHasNearPixelColor(0, 1, 4, 3, *t));
  const TexturePtr corner =
      MakeTexture(2, 2, [](int x, int y) { return Color32(0, 0, 0, x == 0 && y == 0 ? 255 : 0); });
  // The only opaque pixel is the cell asked about. Clamping its outside neighbours onto the
  // texture would read that same pixel again and wrongly give true.
  EXPECT_FALSE(UltilsFuntionImage::isHasNearPixelColor(0, 0, 2, 2, *corner));
  EXPECT_TRUE(UltilsFuntionImage::isHasNearPixelColor(1, 1, 2, 2, *corner));
}

// --- Sprites by path ------------------------------------------------------------------------

class UltilsFuntionImagePaths : public ::testing::Test {
 protected:
  engine::testing::TempFolder folder;
  // Members are built in the order they are declared, so folder has to stay above root, which
  // reads its path.
  const fs::path root = folder.path();
  void SetUp() override {
    fs::create_directories(root / "Sprites");
    // The names "a" and "a,b" share a beginning, and there is no "b", so splitting at a wrong
    // comma finds the wrong sprite or none. The stream is a temporary and closes at the end of the
    // statement, before anything loads the sheet.
    std::ofstream(root / "Sprites" / "pack.sheet.json")
        << R"({"padding": 0, "sprites": [)"
           R"({"name": "a", "size": [2, 2], "shapes": []},)"
           R"({"name": "a,b", "size": [3, 5], "shapes": []},)"
           R"({"name": "c", "size": [1, 1], "pivot": [0, 1], "shapes": []}]})";
    // A fatal failure here makes gtest skip the test body, so a missing picture is not mistaken
    // for a lookup that went wrong.
    ASSERT_TRUE(engine::Image(4, 3, Color32(1, 2, 3, 255)).savePng(root / "Sprites" / "solo.png"));
    engine::Resources::setRoot(root);
    engine::Resources::clearCaches();
  }
  void TearDown() override {
    // Runs before folder is destroyed, so the resource root does not go on pointing into it.
    engine::Resources::setRoot({});
    engine::Resources::clearCaches();
  }
};

TEST_F(UltilsFuntionImagePaths, SplitsAtTheFirstCommaOnly) {
  engine::log::Capture quiet;
  struct Case {
    const char* path;
    const char* name;  // null: no sprite
    float w, h;
  };
  // Everything before the first comma is the asset and everything after it the sprite name, so
  // "Sprites/pack,a,b" asks for "a,b". Without a comma the first sprite of the sheet comes back,
  // or the picture itself. An empty name after the comma is refused and does not fall back to the
  // first sprite, and "A" does not match "a".
  const std::vector<Case> cases = {
      {"", nullptr, 0, 0},
      {"Sprites/pack,a,b", "a,b", 3, 5},
      {"Sprites/pack,a", "a", 2, 2},
      {"Sprites/pack,c", "c", 1, 1},
      {"Sprites/pack", "a", 2, 2},
      {"Sprites/solo", "solo", 4, 3},
      {"Sprites/solo,solo", "solo", 4, 3},
      {"Sprites/pack,", nullptr, 0, 0},
      {"Sprites/pack,b", nullptr, 0, 0},
      {"Sprites/pack,A", nullptr, 0, 0},
      {"Sprites/nothere,a", nullptr, 0, 0},
      {"Sprites/nothere", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const engine::SpritePtr s = UltilsFuntionImage::LoadSpriteFromPath(c.path);
    if (!c.name) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->texture);
    EXPECT_EQ(s->name, c.name);
    // The sprites of the sheet differ in size, so this also checks that the right rectangle came
    // with the name.
    EXPECT_EQ(s->rect.size(), engine::Vec2(c.w, c.h));
  }
}

TEST_F(UltilsFuntionImagePaths, SubSpriteKeepsTheSheetPivotAndNeedsTheExactName) {
  engine::log::Capture quiet;
  const engine::SpritePtr c = UltilsFuntionImage::LoadSubSprite("Sprites/pack", "c");
  ASSERT_TRUE(c);
  // (0, 1) comes from the sheet file and differs from the centre, so a default pivot would be
  // noticed.
  EXPECT_EQ(c->pivot, engine::Vec2(0.0f, 1.0f));
  // The name is passed on its own here and is not split, so its comma is just a character.
  const engine::SpritePtr ab = UltilsFuntionImage::LoadSubSprite("Sprites/pack", "a,b");
  ASSERT_TRUE(ab);
  EXPECT_EQ(ab->name, "a,b");
  // A trailing blank is not trimmed, so the name does not match.
  EXPECT_EQ(UltilsFuntionImage::LoadSubSprite("Sprites/pack", "a "), nullptr);
  EXPECT_EQ(UltilsFuntionImage::LoadSubSprite("Sprites/missing", "a"), nullptr);
}

}  // namespace
