/*
 * Holds the pixel work, decoding, encoding and file writing behind Image. The drawing methods
 * first clip their rectangle to the image and then walk raw rows, so the inner loops need no
 * bounds checks. Bytes with limits go through decodeChecked(), which runs probe() on the header
 * before decode() allocates any pixels and then compares the two sizes; load() reads a file and
 * calls decode() without limits. Saving runs the other way, from encodePng() to writeFileAtomic().
 * Failures come back as nullopt or false, with the reason in *error when the caller passed one.
 */
#include "engine/assets/image.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "engine/assets/resources.hpp"

namespace engine {

namespace fs = std::filesystem;

// The buffer size is computed from the already clamped members, which works because width_ and
// height_ are declared before px_. The product is taken in size_t so it does not overflow int.
Image::Image(int width, int height, Color32 fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), px_(std::size_t(width_) * std::size_t(height_) * 4) {
  // The vector starts zeroed, which already is transparent black, so only other colours need a
  // pass. The parameter hides the method's name, hence this->.
  if (fill != Color32(0, 0, 0, 0)) this->fill(fill);
}

Color32 Image::at(int x, int y) const {
  if (!contains(x, y)) return Color32(0, 0, 0, 0);
  const std::uint8_t* p = row(y) + std::size_t(x) * 4;
  return Color32(p[0], p[1], p[2], p[3]);
}

void Image::set(int x, int y, Color32 c) {
  if (!contains(x, y)) return;
  std::uint8_t* p = row(y) + std::size_t(x) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Image::fill(Color32 c) { fillRect({0, 0, width_, height_}, c); }

// Writes the overlap of r and the image. In an image 4 wide, a rectangle at x -2 with width 5
// covers columns 0 to 2. A negative width or height leaves the loops with nothing to do.
void Image::fillRect(const PixelRect& r, Color32 c) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, width_), y1 = std::min(r.y + r.h, height_);
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* p = row(y) + std::size_t(x0) * 4;
    for (int x = x0; x < x1; ++x, p += 4) {
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
}

Image Image::crop(const PixelRect& r) const {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, width_), y1 = std::min(r.y + r.h, height_);
  if (x1 <= x0 || y1 <= y0) return Image();
  Image out(x1 - x0, y1 - y0);
  for (int y = y0; y < y1; ++y) std::memcpy(out.row(y - y0), row(y) + std::size_t(x0) * 4, std::size_t(x1 - x0) * 4);
  return out;
}

// Clips in this image's coordinates, then subtracts (dx, dy) to find the source pixel. With dx =
// -3 the copy starts at column 0 here and column 3 of src.
void Image::blit(const Image& src, int dx, int dy) {
  const int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
  const int x1 = std::min(dx + src.width_, width_), y1 = std::min(dy + src.height_, height_);
  if (x1 <= x0 || y1 <= y0) return;
  for (int y = y0; y < y1; ++y)
    std::memcpy(row(y) + std::size_t(x0) * 4, src.row(y - dy) + std::size_t(x0 - dx) * 4, std::size_t(x1 - x0) * 4);
}

// Alpha is straight, so each colour is weighted by its own alpha and divided by the combined one.
// With sa 0.5 over an opaque pixel, 200 over 100 gives (100 + 50) / 1 = 150 and the result stays
// opaque.
void Image::blendOver(const Image& src, int dx, int dy) {
  const int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
  const int x1 = std::min(dx + src.width_, width_), y1 = std::min(dy + src.height_, height_);
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* d = row(y) + std::size_t(x0) * 4;
    const std::uint8_t* s = src.row(y - dy) + std::size_t(x0 - dx) * 4;
    for (int x = x0; x < x1; ++x, d += 4, s += 4) {
      const float sa = s[3] / 255.0f;
      // Skipping clear source pixels also keeps oa above zero for the division below.
      if (sa <= 0.0f) continue;
      const float da = d[3] / 255.0f;
      const float oa = sa + da * (1.0f - sa);
      for (int c = 0; c < 3; ++c) {
        const float v = (s[c] * sa + d[c] * da * (1.0f - sa)) / oa;
        d[c] = std::uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
      }
      d[3] = std::uint8_t(std::clamp(oa * 255.0f + 0.5f, 0.0f, 255.0f));
    }
  }
}

// Each output pixel reads source pixel (x / factor, y / factor), so with factor 3 the columns 0 to
// 2 all show source column 0. A factor of one or less, negatives included, returns a plain copy.
Image Image::scaledNearest(int factor) const {
  if (factor <= 1) return *this;
  Image out(width_ * factor, height_ * factor);
  for (int y = 0; y < out.height_; ++y) {
    const std::uint8_t* s = row(y / factor);
    std::uint8_t* d = out.row(y);
    for (int x = 0; x < out.width_; ++x) std::memcpy(d + std::size_t(x) * 4, s + std::size_t(x / factor) * 4, 4);
  }
  return out;
}

Image Image::fitWithin(int maxW, int maxH) const {
  if (empty() || (width_ <= maxW && height_ <= maxH)) return *this;
  // The tighter side decides: 400 x 100 into 100 x 100 gives min(0.25, 1) = 0.25 and so 100 x 25.
  // The floor of 1 below keeps very thin images from losing a whole side.
  const double s = std::min(double(maxW) / width_, double(maxH) / height_);
  const int w = std::max(1, int(width_ * s)), h = std::max(1, int(height_ * s));
  Image out(w, h);
  // Premultiplied box filter, so transparent pixels do not darken edges.
  for (int y = 0; y < h; ++y) {
    // The source rows for output row y. Integer division makes neighbouring spans meet without gap
    // or overlap: 5 rows into 2 gives rows 0 to 1 and rows 2 to 4.
    const int sy0 = y * height_ / h, sy1 = std::max(sy0 + 1, (y + 1) * height_ / h);
    for (int x = 0; x < w; ++x) {
      const int sx0 = x * width_ / w, sx1 = std::max(sx0 + 1, (x + 1) * width_ / w);
      double acc[4] = {0, 0, 0, 0};
      for (int yy = sy0; yy < sy1; ++yy)
        for (int xx = sx0; xx < sx1; ++xx) {
          const std::uint8_t* p = row(yy) + std::size_t(xx) * 4;
          const double a = p[3] / 255.0;
          acc[0] += p[0] * a;
          acc[1] += p[1] * a;
          acc[2] += p[2] * a;
          acc[3] += a;
        }
      const double n = double((sy1 - sy0) * (sx1 - sx0));
      Color32 c(0, 0, 0, 0);
      // Colour is divided by the summed alpha but alpha by the pixel count. One opaque red and one
      // clear pixel average to full red with alpha 128, not to a darker red.
      if (acc[3] > 0) {
        c.r = std::uint8_t(std::clamp(acc[0] / acc[3] + 0.5, 0.0, 255.0));
        c.g = std::uint8_t(std::clamp(acc[1] / acc[3] + 0.5, 0.0, 255.0));
        c.b = std::uint8_t(std::clamp(acc[2] / acc[3] + 0.5, 0.0, 255.0));
        c.a = std::uint8_t(std::clamp(acc[3] / n * 255.0 + 0.5, 0.0, 255.0));
      }
      out.set(x, y, c);
    }
  }
  return out;
}

// Swaps rows from both ends towards the middle through one row of scratch space; with an odd
// height the middle row stays where it is.
void Image::flipVertical() {
  const std::size_t stride = std::size_t(width_) * 4;
  std::vector<std::uint8_t> tmp(stride);
  for (int y = 0; y < height_ / 2; ++y) {
    std::uint8_t* a = row(y);
    std::uint8_t* b = row(height_ - 1 - y);
    std::memcpy(tmp.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, tmp.data(), stride);
  }
}

void Image::premultiply() {
  for (std::size_t i = 0; i + 3 < px_.size(); i += 4) {
    const unsigned a = px_[i + 3];
    for (int c = 0; c < 3; ++c) px_[i + c] = std::uint8_t((px_[i + c] * a + 127) / 255);
  }
}

// Cannot restore what rounding lost: 200 at alpha 128 premultiplies to 100 and comes back as 199.
// The cap at 255 matters for pixels whose colour is larger than their alpha.
void Image::unpremultiply() {
  for (std::size_t i = 0; i + 3 < px_.size(); i += 4) {
    const unsigned a = px_[i + 3];
    if (a == 0) {
      px_[i] = px_[i + 1] = px_[i + 2] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) px_[i + c] = std::uint8_t(std::min(255u, (px_[i + c] * 255 + a / 2) / a));
  }
}

std::optional<Image> Image::decode(std::span<const std::uint8_t> data, std::string* error) {
  // stb takes the length as an int, so longer data has to be turned away before the cast below.
  if (data.empty() || data.size() > std::size_t(INT32_MAX)) {
    if (error) *error = data.empty() ? "empty image data" : "image data too large";
    return std::nullopt;
  }
  int w = 0, h = 0, n = 0;
  // stb keeps its flip setting per thread; decoded rows must stay top first.
  stbi_set_flip_vertically_on_load_thread(0);
  // The last argument asks for four channels whatever the file holds, so the buffer is w * h * 4
  // bytes and matches px_; n only receives the file's own channel count.
  stbi_uc* pixels = stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &n, 4);
  if (!pixels) {
    if (error)
      *error =
          std::string("cannot decode image: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unknown format");
    return std::nullopt;
  }
  Image img(w, h);
  std::memcpy(img.px_.data(), pixels, img.px_.size());
  stbi_image_free(pixels);
  return img;
}

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isPng(std::span<const std::uint8_t> d) {
  return d.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), d.begin());
}
bool isJpeg(std::span<const std::uint8_t> d) { return d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

std::string sizeText(long long w, long long h) { return std::to_string(w) + " x " + std::to_string(h); }

// The width and height of a PNG's first chunk, which must be its 13-byte IHDR.
bool pngHeaderSize(std::span<const std::uint8_t> d, long long& w, long long& h) {
  // Signature 8, chunk length and type 8, IHDR data 13, checksum 4: 33 bytes. The length field is
  // therefore at 8, the type at 12, the width at 16 and the height at 20.
  constexpr std::size_t kIhdrEnd = 8 + 8 + 13 + 4;
  if (d.size() < kIhdrEnd || bigEndian32(&d[8]) != 13 || std::memcmp(&d[12], "IHDR", 4) != 0) return false;
  w = bigEndian32(&d[16]);
  h = bigEndian32(&d[20]);
  return true;
}

// Empty when every chunk (length, type, data, checksum) lies inside the data up to IEND.
std::string pngTruncation(std::span<const std::uint8_t> d) {
  std::size_t at = sizeof kPngSignature;
  for (;;) {
    // A chunk takes at least 12 bytes: length, type and checksum. The subtraction cannot wrap,
    // because probe() has already seen a full header and the length test below keeps at within the
    // data.
    if (d.size() - at < 12) return "image data is truncated: the PNG ends before its end chunk";
    const std::uint32_t length = bigEndian32(&d[at]);
    const std::string type(reinterpret_cast<const char*>(&d[at + 4]), 4);
    if (length > 0x7FFFFFFFu || length > d.size() - at - 12)
      return "image data is truncated: the PNG ends inside its " + type + " chunk";
    // Moves on by at least 12 bytes, so the loop ends even when chunks are empty. Checksums are
    // stepped over, not compared, and bytes after IEND are not looked at.
    at += 12 + std::size_t(length);
    if (type == "IEND") return {};
  }
}

}  // namespace

std::optional<Vec2i> Image::probe(std::span<const std::uint8_t> data, const ImageLimits& limits, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Vec2i> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (data.empty()) return fail("image data is empty");
  if (data.size() > limits.maxBytes || data.size() > std::size_t(INT32_MAX))
    return fail("image data is " + std::to_string(data.size()) + " bytes, more than the limit of " +
                std::to_string(limits.maxBytes));
  const bool png = isPng(data);
  if (!png && !isJpeg(data)) return fail("image data is neither PNG nor JPEG");
  long long w = 0, h = 0;
  if (png) {
    if (!pngHeaderSize(data, w, h) || w <= 0 || h <= 0)
      return fail("image header is broken: a PNG starts with an IHDR chunk of a size above zero");
  } else {
    int iw = 0, ih = 0, channels = 0;
    if (!stbi_info_from_memory(data.data(), int(data.size()), &iw, &ih, &channels) || iw <= 0 || ih <= 0) {
      const char* reason = stbi_failure_reason();
      return fail(std::string("image header is broken") + (reason ? std::string(": ") + reason : std::string()));
    }
    w = iw;
    h = ih;
  }
  // Compared as long long, before any narrowing, so a huge 32-bit PNG width cannot turn negative
  // and slip under the limit.
  if (w > limits.maxWidth || h > limits.maxHeight)
    return fail("image is " + sizeText(w, h) + " pixels, larger than the limit of " +
                sizeText(limits.maxWidth, limits.maxHeight));
  // With the default limits, 2048 x 2048 x 4 is exactly 16 MiB and still passes, since only larger
  // sizes are refused.
  const std::size_t decoded = std::size_t(w) * std::size_t(h) * 4;
  if (decoded > limits.maxBytes)
    return fail("image of " + sizeText(w, h) + " pixels decodes to " + std::to_string(decoded) +
                " bytes, more than the limit of " + std::to_string(limits.maxBytes));
  if (png)
    if (std::string cut = pngTruncation(data); !cut.empty()) return fail(std::move(cut));
  return Vec2i(int(w), int(h));
}

std::optional<Image> Image::decodeChecked(std::span<const std::uint8_t> data, const ImageLimits& limits,
                                          std::string* error) {
  // Runs first so that a small file announcing a huge picture is refused before the decoder
  // allocates for it.
  const std::optional<Vec2i> size = probe(data, limits, error);
  if (!size) return std::nullopt;
  std::optional<Image> image = decode(data, error);
  if (!image) return std::nullopt;
  // The decoder reads the same header, but a disagreement must never slip past the limits.
  if (image->width() != size->x || image->height() != size->y) {
    if (error)
      *error = "decoded image is " + sizeText(image->width(), image->height()) + " pixels, its header said " +
               sizeText(size->x, size->y);
    return std::nullopt;
  }
  return image;
}

std::optional<Image> Image::load(const fs::path& file, std::string* error) {
  std::optional<std::string> bytes = readFileBytes(file);
  if (!bytes) {
    if (error) *error = Resources::displayName(file) + ": cannot read the file";
    return std::nullopt;
  }
  std::string why;
  auto img = decode({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, &why);
  if (!img && error) *error = Resources::displayName(file) + ": " + why;
  return img;
}

namespace {
// stb calls this with pieces of the encoded file; context is the vector that encodePng() passes,
// and the pieces are appended in order.
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

std::vector<std::uint8_t> Image::encodePng() const {
  std::vector<std::uint8_t> out;
  if (empty()) return out;
  stbi_flip_vertically_on_write(0);
  stbi_write_png_to_func(appendBytes, &out, width_, height_, 4, px_.data(), width_ * 4);
  return out;
}

bool Image::savePng(const fs::path& file, std::string* error) const {
  if (empty()) {
    if (error) *error = file.string() + ": cannot save an empty image";
    return false;
  }
  std::vector<std::uint8_t> png = encodePng();
  if (png.empty()) {
    if (error) *error = file.string() + ": PNG encoding failed";
    return false;
  }
  return writeFileAtomic(file, png, error);
}

// The data goes to a temporary file in the same folder, which is then renamed onto the target.
// Failures before or at the rename try to remove the temporary file and leave the target alone.
bool writeFileAtomic(const fs::path& file, std::span<const std::uint8_t> data, std::string* error) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  // The result is not checked here: if the folder is still missing, opening the temporary file
  // fails and reports it.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  fs::path tmp = file;
  // Process id plus a shared counter gives concurrent writers different names, such as
  // "a.png.tmp812-0" and "a.png.tmp812-1".
  tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // Pushes buffered bytes out now, so a failed write is seen before the rename instead of being
    // lost in the destructor.
    if (out) out.flush();
    if (!out) {
      const int err = errno;  // the stream keeps no reason of its own
      out.close();
      fs::remove(tmp, ec);
      if (error)
        *error = file.string() + ": cannot write the file" +
                 (err ? ": " + std::generic_category().message(err) : std::string());
      return false;
    }
  }
  fs::rename(tmp, file, ec);
  if (ec) {
    // A separate code for the clean-up keeps ec intact for the message below.
    std::error_code ignore;
    fs::remove(tmp, ignore);
    if (error) *error = file.string() + ": cannot replace the file: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace engine
