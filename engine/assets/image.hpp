#pragma once
// CPU images: 8-bit RGBA with straight (non-premultiplied) alpha, rows stored top row first as
// in PNG files. Decoding and encoding go through stb_image / stb_image_write.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/geometry.hpp"

namespace engine {

// Integer pixel rectangle with x to the right and y down from the top-left corner.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const PixelRect&) const = default;
};

// What bytes from outside (a player's picture) may hold before they are decoded: the
// header's width and height, the encoded size, and the decoded RGBA8 size (width x height
// x 4) all stay within these.
struct ImageLimits {
  int maxWidth = 2048;
  int maxHeight = 2048;
  std::size_t maxBytes = std::size_t(16) << 20;
};

class Image {
 public:
  Image() = default;
  // Sizes below zero count as zero.
  Image(int width, int height, Color32 fill = Color32(0, 0, 0, 0));

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  // Top row first, width * height * 4 bytes.
  std::span<const std::uint8_t> bytes() const { return px_; }
  std::span<std::uint8_t> bytes() { return px_; }
  std::uint8_t* row(int y) { return px_.data() + std::size_t(y) * std::size_t(width_) * 4; }
  const std::uint8_t* row(int y) const { return px_.data() + std::size_t(y) * std::size_t(width_) * 4; }

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Outside reads give transparent black; outside writes are ignored.
  Color32 at(int x, int y) const;
  void set(int x, int y, Color32 c);
  void fill(Color32 c);
  void fillRect(const PixelRect& r, Color32 c);

  // The part of `r` inside the image, as a new image (empty when they do not overlap).
  Image crop(const PixelRect& r) const;
  // Copies `src` with its top-left corner at (dx, dy), replacing pixels; clipped.
  void blit(const Image& src, int dx, int dy);
  // Draws `src` over this image with source-over blending of straight alpha; clipped.
  void blendOver(const Image& src, int dx, int dy);
  // Nearest-pixel scaling by a whole factor (for previews).
  Image scaledNearest(int factor) const;
  // Box-filtered reduction to fit within (maxW, maxH), keeping the aspect; a copy when it fits.
  Image fitWithin(int maxW, int maxH) const;

  void flipVertical();
  // Colour channels multiplied by alpha, rounded; unpremultiply divides back (alpha 0 stays 0).
  void premultiply();
  void unpremultiply();

  // PNG, JPEG, BMP, TGA, GIF (first frame) and the rest stb_image reads, converted to RGBA.
  static std::optional<Image> decode(std::span<const std::uint8_t> data, std::string* error = nullptr);
  static std::optional<Image> load(const std::filesystem::path& file, std::string* error = nullptr);

  // PNG or JPEG bytes from outside, checked without decoding: the signature, the size the
  // header announces and the byte counts against `limits`, and for a PNG that its chunks
  // lie whole inside the data up to its end chunk (so a cut-off file is refused here). The
  // header's size, or nullopt with the reason in *error.
  static std::optional<Vec2i> probe(std::span<const std::uint8_t> data, const ImageLimits& limits = {},
                                    std::string* error = nullptr);
  // probe(), then decode; a decoded size that disagrees with the header is refused too.
  static std::optional<Image> decodeChecked(std::span<const std::uint8_t> data, const ImageLimits& limits = {},
                                            std::string* error = nullptr);

  // PNG bytes (empty for an empty image).
  std::vector<std::uint8_t> encodePng() const;
  // Written to a temporary file beside the target, then renamed over it.
  bool savePng(const std::filesystem::path& file, std::string* error = nullptr) const;

  bool operator==(const Image&) const = default;

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> px_;
};

// Writes bytes to `file` through a temporary sibling and a rename, so a failure leaves any
// previous file whole. Creates missing parent folders.
bool writeFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> data,
                     std::string* error = nullptr);

}  // namespace engine
