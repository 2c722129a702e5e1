/*
 * Keeps images as CPU pixels paired with GPU state, and builds pooled render targets, CPU scaling
 * copies and sprites on top. Two markers keep the sides in step: version_ rises when the CPU side
 * needs uploading, and gpuNewer says the GPU side was drawn into, so pixel accessors go through
 * syncFromGpu() first. setPixel(), setPixels() and mutableBytes() leave version_ alone, so a run
 * of writes ends with one apply(), while fill() and the resizes raise it themselves. The temporary
 * pool and the active target are statics shared by all callers.
 */
#include "engine/render/texture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/render/gpu.hpp"

namespace engine {
namespace {
std::uint32_t nextTextureId() {
  static std::uint32_t next = 1;
  return next++;
}
// Clamps before scaling, so out-of-range colours saturate instead of wrapping: 1.5 gives 255, and
// 0.5 rounds up to 128.
std::uint8_t toByte(float v) { return std::uint8_t(std::lround(clamp01(v) * 255.0f)); }
}  // namespace

Texture::Texture(int width, int height, TextureFormat format, bool mipmaps)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      format_(format),
      mipmaps_(mipmaps),
      id_(nextTextureId()) {
  allocate();
}

Texture::~Texture() { gpu::releaseTexture(gpu_); }

// Exactly one of the two buffers holds pixels, chosen by format_, with four components per pixel.
// The other is left empty, which mutableBytes() relies on.
void Texture::allocate() {
  std::size_t n = std::size_t(width_) * std::size_t(height_) * 4;
  if (format_ == TextureFormat::RGBA8) {
    bytes_.assign(n, 0);
    floats_.clear();
  } else {
    floats_.assign(n, 0.0f);
    bytes_.clear();
  }
}

TexturePtr Texture::create(int width, int height, TextureFormat format, bool mipmaps) {
  return std::make_shared<Texture>(width, height, format, mipmaps);
}

// The row size comes from the clamped dimensions, so the length check matches what is really
// copied. A short buffer logs an error and still returns a texture, all transparent black; extra
// bytes are ignored.
TexturePtr Texture::fromRGBA8(int width, int height, std::span<const std::uint8_t> rgba, bool topRowFirst,
                              std::string name) {
  auto t = create(width, height);
  t->name_ = std::move(name);
  std::size_t row = std::size_t(t->width_) * 4;
  if (rgba.size() >= row * std::size_t(t->height_)) {
    for (int y = 0; y < t->height_; ++y) {
      // Storage is bottom row first, so a top-first source is read backwards: with height 4, row 0
      // comes from source row 3.
      int src = topRowFirst ? t->height_ - 1 - y : y;
      std::memcpy(t->bytes_.data() + row * std::size_t(y), rgba.data() + row * std::size_t(src), row);
    }
  } else {
    log::error("texture " + t->name_ + ": pixel buffer too small");
  }
  return t;
}

TexturePtr Texture::createRenderTarget(int width, int height, TextureFormat format) {
  auto t = create(width, height, format);
  t->renderTarget_ = true;
  return t;
}

const TexturePtr& Texture::white() {
  static TexturePtr w = [] {
    auto t = create(1, 1);
    t->name_ = "white";
    t->fill(Color::white());
    return t;
  }();
  return w;
}

void Texture::setFilter(FilterMode f) {
  if (filter_ == f) return;
  filter_ = f;
  // Raising the version makes the GPU side pick up the new setting even though no pixel changed;
  // setWrap() does the same.
  ++version_;
}

void Texture::setWrap(WrapMode w) {
  if (wrap_ == w) return;
  wrap_ = w;
  ++version_;
}

bool Texture::canRead() const {
  if (!readable_) {
    log::error("Read/Write is not enabled on texture " + name_);
    return false;
  }
  syncFromGpu();
  return true;
}

// Const because the buffers and GPU state are mutable: a read may first have to fetch what was
// drawn. Clearing the flag keeps later reads from fetching again until the next draw.
void Texture::syncFromGpu() const {
  if (!gpu_.gpuNewer) return;
  gpu::readBack(*this, bytes_, floats_);
  gpu_.gpuNewer = false;
}

int Texture::wrapCoord(int v, int n) const {
  if (wrap_ == WrapMode::Repeat) {
    // C++ remainders keep the sign of v, so negatives need one more n: for n = 4, -1 gives -1 and
    // then 3.
    int m = v % n;
    return m < 0 ? m + n : m;
  }
  return std::clamp(v, 0, n - 1);
}

Color Texture::getPixel(int x, int y) const {
  if (!canRead()) return Color::clear();
  x = wrapCoord(x, width_);
  y = wrapCoord(y, height_);
  std::size_t i = texel(x, y);
  if (format_ == TextureFormat::RGBA8) return Color::fromBytes(bytes_[i], bytes_[i + 1], bytes_[i + 2], bytes_[i + 3]);
  return Color(floats_[i], floats_[i + 1], floats_[i + 2], floats_[i + 3]);
}

Color32 Texture::getPixel32(int x, int y) const { return Color32::fromColor(getPixel(x, y)); }

// Checking access here logs one error for an unreadable texture rather than one for each of the
// four getPixel() calls. Neighbours past an edge follow the wrap mode.
Color Texture::sample(float u, float v) const {
  if (!canRead()) return Color::clear();
  // Pixel centres lie at half coordinates, hence the 0.5: with width 4, u = 0.5 gives fx = 1.5, an
  // even blend of columns 1 and 2.
  float fx = u * float(width_) - 0.5f;
  float fy = v * float(height_) - 0.5f;
  int x0 = int(std::floor(fx));
  int y0 = int(std::floor(fy));
  float tx = fx - float(x0);
  float ty = fy - float(y0);
  Color a = lerp(getPixel(x0, y0), getPixel(x0 + 1, y0), tx);
  Color b = lerp(getPixel(x0, y0 + 1), getPixel(x0 + 1, y0 + 1), tx);
  return lerp(a, b, ty);
}

void Texture::setPixel(int x, int y, const Color& c) {
  if (!readable_) {
    log::error("Read/Write is not enabled on texture " + name_);
    return;
  }
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Fetch drawn content before writing, or a later read-back would overwrite this pixel.
  syncFromGpu();
  std::size_t i = texel(x, y);
  if (format_ == TextureFormat::RGBA8) {
    bytes_[i] = toByte(c.r);
    bytes_[i + 1] = toByte(c.g);
    bytes_[i + 2] = toByte(c.b);
    bytes_[i + 3] = toByte(c.a);
  } else {
    floats_[i] = c.r;
    floats_[i + 1] = c.g;
    floats_[i + 2] = c.b;
    floats_[i + 3] = c.a;
  }
}

std::vector<Color> Texture::getPixels(int x, int y, int w, int h) const {
  std::vector<Color> out;
  if (!canRead() || w <= 0 || h <= 0) return out;
  out.reserve(std::size_t(w) * std::size_t(h));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.push_back(getPixel(x + i, y + j));
  return out;
}

// Pixels run row by row from the block's bottom left. Surplus entries are ignored, and parts of
// the block outside the texture are dropped by setPixel().
void Texture::setPixels(int x, int y, int w, int h, std::span<const Color> pixels) {
  if (w <= 0 || h <= 0 || pixels.size() < std::size_t(w) * std::size_t(h)) {
    log::error("texture " + name_ + ": pixel block does not match its size");
    return;
  }
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) setPixel(x + i, y + j, pixels[std::size_t(j) * std::size_t(w) + std::size_t(i)]);
}

void Texture::fill(const Color& c) {
  // Every pixel is about to be replaced, so pending GPU content is dropped rather than read back.
  gpu_.gpuNewer = false;
  if (format_ == TextureFormat::RGBA8) {
    std::uint8_t px[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
    for (std::size_t i = 0; i < bytes_.size(); i += 4) std::memcpy(&bytes_[i], px, 4);
  } else {
    for (std::size_t i = 0; i < floats_.size(); i += 4) {
      floats_[i] = c.r;
      floats_[i + 1] = c.g;
      floats_[i + 2] = c.b;
      floats_[i + 3] = c.a;
    }
  }
  ++version_;
}

void Texture::apply() { ++version_; }

void Texture::resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  gpu_.gpuNewer = false;
  allocate();
  ++version_;
}

void Texture::resizeNearest(int width, int height) {
  // The old pixels are the source here, so unlike resize() this must fetch drawn content first.
  syncFromGpu();
  width = std::max(width, 1);
  height = std::max(height, 1);
  Texture copy(width, height, format_);
  for (int y = 0; y < height; ++y) {
    // Samples at the centre of each new pixel: shrinking 4 rows to 2 picks rows 1 and 3, and
    // growing 2 to 4 picks 0, 0, 1, 1. The min guards against rounding past the last row.
    int sy = std::min(int((float(y) + 0.5f) * float(height_) / float(height)), height_ - 1);
    for (int x = 0; x < width; ++x) {
      int sx = std::min(int((float(x) + 0.5f) * float(width_) / float(width)), width_ - 1);
      std::size_t s = texel(sx, sy);
      std::size_t d = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
      if (format_ == TextureFormat::RGBA8) std::memcpy(&copy.bytes_[d], &bytes_[s], 4);
      else std::memcpy(&copy.floats_[d], &floats_[s], 4 * sizeof(float));
    }
  }
  width_ = width;
  height_ = height;
  bytes_ = std::move(copy.bytes_);
  floats_ = std::move(copy.floats_);
  ++version_;
}

// Ignores the readable flag. Float textures are clamped to 0..1 on the way, so brighter values
// come out as 255.
std::vector<std::uint8_t> Texture::toRGBA8(bool topRowFirst) const {
  syncFromGpu();
  std::vector<std::uint8_t> out(std::size_t(width_) * std::size_t(height_) * 4);
  std::size_t row = std::size_t(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    int dst = topRowFirst ? height_ - 1 - y : y;
    std::uint8_t* d = out.data() + row * std::size_t(dst);
    if (format_ == TextureFormat::RGBA8) {
      std::memcpy(d, bytes_.data() + row * std::size_t(y), row);
    } else {
      const float* s = floats_.data() + row * std::size_t(y);
      for (std::size_t i = 0; i < row; ++i) d[i] = toByte(s[i]);
    }
  }
  return out;
}

const std::vector<std::uint8_t>& Texture::bytes() const {
  syncFromGpu();
  return bytes_;
}

// Null for float textures. The pointer goes stale once resize() or resizeNearest() replaces the
// buffer.
std::uint8_t* Texture::mutableBytes() {
  syncFromGpu();
  return bytes_.empty() ? nullptr : bytes_.data();
}

const std::vector<float>& Texture::floats() const {
  syncFromGpu();
  return floats_;
}

// ---- temporary targets ----

namespace {
// The pool holds a strong reference to each entry, so released targets stay allocated for reuse
// until clearPool().
struct TargetPool {
  std::vector<std::pair<TexturePtr, bool>> entries;  // texture, in use
  TexturePtr active;
};
TargetPool& pool() {
  static TargetPool p;
  return p;
}
}  // namespace

// Reuse needs an exact match of size and format. A reused target still holds its previous pixels,
// so callers that need a blank one must clear it.
TexturePtr RenderTargets::getTemporary(int width, int height, TextureFormat format) {
  for (auto& [t, used] : pool().entries) {
    if (!used && t->width() == width && t->height() == height && t->format() == format) {
      used = true;
      return t;
    }
  }
  auto t = Texture::createRenderTarget(width, height, format);
  t->setName("temporary");
  pool().entries.push_back({t, true});
  return t;
}

// The texture goes back to the pool rather than being freed, and stops being the active target if
// it was. One the pool doesn't know changes no entry.
void RenderTargets::release(const TexturePtr& t) {
  for (auto& [p, used] : pool().entries)
    if (p == t) used = false;
  if (pool().active == t) pool().active.reset();
}

const TexturePtr& RenderTargets::active() { return pool().active; }
void RenderTargets::setActive(TexturePtr t) { pool().active = std::move(t); }
void RenderTargets::clearPool() { pool() = TargetPool{}; }

void RenderTargets::blit(const Texture& source, Texture& target) {
  bool wasReadable = target.readable();
  // setPixel() refuses unreadable textures, so the flag is forced on for the copy and put back at
  // the end.
  target.setReadable(true);
  // The whole result is gathered before any write, so source and target may be the same texture.
  std::vector<Color> px;
  px.reserve(std::size_t(target.width()) * std::size_t(target.height()));
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      float u = (float(x) + 0.5f) / float(target.width());
      float v = (float(y) + 0.5f) / float(target.height());
      if (source.filter() == FilterMode::Point) {
        int sx = std::min(int(u * float(source.width())), source.width() - 1);
        int sy = std::min(int(v * float(source.height())), source.height() - 1);
        px.push_back(source.getPixel(sx, sy));
      } else {
        px.push_back(source.sample(u, v));
      }
    }
  }
  target.setPixels(px);
  target.apply();
  target.setReadable(wasReadable);
}

// Coordinates are truncated to whole pixels. Reads outside the active target follow its wrap mode
// and writes outside dest are dropped; dest still needs apply() afterwards.
void RenderTargets::readPixels(const RectF& source, Texture& dest, int dx, int dy) {
  const TexturePtr& src = active();
  if (!src) {
    log::error("readPixels: no active render target");
    return;
  }
  int x0 = int(source.x), y0 = int(source.y);
  int w = int(source.width), h = int(source.height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dest.setPixel(dx + x, dy + y, src->getPixel(x0 + x, y0 + y));
}

// ---- sprites ----

Bounds Sprite::bounds() const {
  Vec2 s = size();
  // The pivot lands on the local origin: a 2 by 1 sprite with pivot (0.5, 0) spans (-1, 0) to (1,
  // 1).
  Vec2 lo = -pivot * s;
  return Bounds::fromMinMax(Vec3(lo, 0.0f), Vec3(lo + s, 0.0f));
}

// A 32 by 64 rectangle at (32, 0) in a 128 by 64 texture gives (0.25, 0, 0.25, 1). Without a
// texture the full unit square is returned.
RectF Sprite::uvRect() const {
  if (!texture) return RectF(0, 0, 1, 1);
  float w = float(texture->width()), h = float(texture->height());
  return RectF(rect.x / w, rect.y / h, rect.width / w, rect.height / h);
}

std::shared_ptr<Sprite> Sprite::create(TexturePtr texture, const RectF& rect, const Vec2& pivot, float pixelsPerUnit,
                                       const Vec4& border, std::string name) {
  auto s = std::make_shared<Sprite>();
  s->texture = std::move(texture);
  s->rect = rect;
  s->pivot = pivot;
  // size() divides by this, so zero, negative or NaN values fall back to 100.
  s->pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
  s->border = border;
  s->name = std::move(name);
  return s;
}

std::shared_ptr<Sprite> Sprite::fromTexture(TexturePtr texture) {
  RectF r(0, 0, texture ? float(texture->width()) : 1.0f, texture ? float(texture->height()) : 1.0f);
  // Size and name are read before the texture pointer is moved into create().
  std::string n = texture ? texture->name() : std::string();
  return create(std::move(texture), r, Vec2(0.5f), 100.0f, Vec4(0.0f), std::move(n));
}

}  // namespace engine
