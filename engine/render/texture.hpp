#pragma once
// Textures with a CPU copy (rows bottom first, as GL stores them) and a GPU copy uploaded on
// first use after a change; sprites are rectangles of a texture with a pivot.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/geometry.hpp"
#include "engine/render/screen.hpp"

namespace engine {

ENGINE_ENUM(TextureFormat, std::uint8_t, (RGBA8)(RGBAHalf))
ENGINE_ENUM(FilterMode, std::uint8_t, (Point)(Bilinear))
ENGINE_ENUM(WrapMode, std::uint8_t, (Clamp)(Repeat))

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

// GPU state of a texture; owned by the GL backend, zero when there is no context.
struct TextureGpu {
  std::uint32_t handle = 0;
  std::uint32_t framebuffer = 0;  // render targets only
  std::uint32_t depth = 0;
  std::uint64_t uploaded = 0;  // CPU version last uploaded
  bool gpuNewer = false;       // drawn into since the last read-back
  int glWidth = 0, glHeight = 0;
  int depthWidth = 0, depthHeight = 0;  // size of the depth buffer
  std::uint32_t context = 0;            // the GL context the handles belong to
};

class Texture {
 public:
  Texture(int width, int height, TextureFormat format = TextureFormat::RGBA8, bool mipmaps = false);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  static TexturePtr create(int width, int height, TextureFormat format = TextureFormat::RGBA8, bool mipmaps = false);
  // RGBA8 pixels, width * height * 4 bytes; PNG-style buffers list the top row first.
  static TexturePtr fromRGBA8(int width, int height, std::span<const std::uint8_t> rgba, bool topRowFirst = true,
                              std::string name = {});
  // A render target: cameras can draw into it, and it reads back like any texture.
  static TexturePtr createRenderTarget(int width, int height, TextureFormat format = TextureFormat::RGBA8);
  // 1x1 opaque white, shared.
  static const TexturePtr& white();

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  int width() const { return width_; }
  int height() const { return height_; }
  Vec2 size() const { return Vec2(float(width_), float(height_)); }
  TextureFormat format() const { return format_; }
  bool mipmaps() const { return mipmaps_; }
  bool isRenderTarget() const { return renderTarget_; }
  // Unique per texture, stable for its life: batches sort on it.
  std::uint32_t id() const { return id_; }

  FilterMode filter() const { return filter_; }
  void setFilter(FilterMode f);
  WrapMode wrap() const { return wrap_; }
  void setWrap(WrapMode w);

  // Pixel access needs the readable flag; without it reads log an error and give clear.
  bool readable() const { return readable_; }
  void setReadable(bool r) { readable_ = r; }

  // Coordinates from the bottom-left pixel; outside reads clamp or repeat by the wrap mode,
  // outside writes are ignored.
  Color getPixel(int x, int y) const;
  Color32 getPixel32(int x, int y) const;
  // Bilinear sample at normalised coordinates.
  Color sample(float u, float v) const;
  void setPixel(int x, int y, const Color& c);
  std::vector<Color> getPixels(int x, int y, int w, int h) const;
  std::vector<Color> getPixels() const { return getPixels(0, 0, width_, height_); }
  void setPixels(int x, int y, int w, int h, std::span<const Color> pixels);
  void setPixels(std::span<const Color> pixels) { setPixels(0, 0, width_, height_, pixels); }
  void fill(const Color& c);
  // Marks the CPU copy for upload (changes are invisible on the GPU until then).
  void apply();
  // New size, contents cleared to transparent.
  void resize(int width, int height);
  // New size, contents resampled to the nearest pixel.
  void resizeNearest(int width, int height);

  // Whole image as 8-bit RGBA; top row first when asked (for PNG files).
  std::vector<std::uint8_t> toRGBA8(bool topRowFirst) const;

  // Raw CPU copy: RGBA8 bytes or RGBA floats, rows bottom first.
  const std::vector<std::uint8_t>& bytes() const;
  const std::vector<float>& floats() const;
  // Direct writes into the RGBA8 copy (fonts, procedural art); call apply() after.
  std::uint8_t* mutableBytes();
  std::uint64_t version() const { return version_; }
  TextureGpu& gpu() const { return gpu_; }

 private:
  bool canRead() const;
  void syncFromGpu() const;
  void allocate();
  std::size_t texel(int x, int y) const { return (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4; }
  int wrapCoord(int v, int n) const;

  std::string name_;
  int width_ = 0, height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA8;
  bool mipmaps_ = false;
  bool renderTarget_ = false;
  bool readable_ = true;
  FilterMode filter_ = FilterMode::Bilinear;
  WrapMode wrap_ = WrapMode::Clamp;
  std::uint32_t id_ = 0;
  std::uint64_t version_ = 1;
  mutable std::vector<std::uint8_t> bytes_;
  mutable std::vector<float> floats_;
  mutable TextureGpu gpu_;
};

// Temporary render targets and copies between textures. Headless copies run on the CPU.
class RenderTargets {
 public:
  static TexturePtr getTemporary(int width, int height, TextureFormat format = TextureFormat::RGBA8);
  static void release(const TexturePtr& t);
  static const TexturePtr& active();
  static void setActive(TexturePtr t);
  // Scales `source` into `target`, filtered by the source's filter mode.
  static void blit(const Texture& source, Texture& target);
  // Copies a block of the active target into `dest` at (dx, dy).
  static void readPixels(const RectF& source, Texture& dest, int dx, int dy);
  static void clearPool();
};

// A rectangle of a texture, in pixels from the bottom left, with a pivot as a fraction of the
// rectangle, pixels per unit and 9-slice borders (left, bottom, right, top in pixels).
struct Sprite {
  std::string name;
  TexturePtr texture;
  RectF rect;
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.0f;
  Vec4 border{0.0f};

  // Size in world units.
  Vec2 size() const { return rect.size() / pixelsPerUnit; }
  // Local box around the pivot, at z = 0.
  Bounds bounds() const;
  // Normalised texture rectangle.
  RectF uvRect() const;
  bool hasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }

  static std::shared_ptr<Sprite> create(TexturePtr texture, const RectF& rect, const Vec2& pivot = Vec2(0.5f),
                                        float pixelsPerUnit = 100.0f, const Vec4& border = Vec4(0.0f),
                                        std::string name = {});
  // Whole texture, centre pivot, 100 pixels per unit.
  static std::shared_ptr<Sprite> fromTexture(TexturePtr texture);
};
using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace engine
