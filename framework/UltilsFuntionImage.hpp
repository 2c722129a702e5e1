#pragma once
// The image half of the framework's general functions: sprites decoded from PNG or JPEG
// bytes under size limits, sprites over textures, pixel copies, resizing through a
// temporary render target, watermarks, cut-outs and single-colour overlays, the
// neighbour-pixel test of the drawing grid, and sprites by resource path. Stateless.
//
// Textures address pixels from the bottom-left corner; a pivot is a fraction of the
// sprite's rectangle from its bottom-left corner, so a centre pivot is (0.5, 0.5).
// Textures decoded from bytes, copied from a sprite or built pixel by pixel use point
// filtering.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/assets/image.hpp"
#include "engine/core/enums.hpp"
#include "engine/core/geometry.hpp"
#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

namespace VelmoFramework {

// Where a watermark goes on a picture.
ENGINE_ENUM(
    TextAnchor, std::uint8_t,
    (UpperLeft)(UpperCenter)(UpperRight)(MiddleLeft)(MiddleCenter)(MiddleRight)(LowerLeft)(LowerCenter)(LowerRight))

// What bytes from outside may hold before they are decoded (the engine's check, see
// engine::ImageLimits), with the game's named limits.
struct ImageLimits : engine::ImageLimits {
  // Any picture: 2048 x 2048 and 16 MiB.
  static ImageLimits General() { return {}; }
  // A mod's icon: at most GameConfig::MaxSizeIconMod.
  static ImageLimits ModIcon();
  // A mod part's drawing: at most GameConfig::MaxSizeItemMod.
  static ImageLimits ModDrawing();
};

class UltilsFuntionImage {
 public:
  UltilsFuntionImage() = delete;

  static constexpr float DefaultPixelsPerUnit = 100.0f;

  // --- Decoding outside bytes ---------------------------------------------------------
  // The size a PNG or JPEG header announces, checked against the limits without decoding
  // (engine::Image::probe). Empty, with the reason in *error, for any other format, a broken
  // header, a cut-off PNG or a size over the limits.
  static std::optional<engine::Vec2i> ProbeImageBytes(std::span<const std::uint8_t> data,
                                                      const ImageLimits& limits = {}, std::string* error = nullptr);
  // PNG or JPEG bytes as a new readable RGBA8 texture with point filtering. The header is
  // checked against the limits before anything is decoded. A refusal (empty, not PNG or
  // JPEG, over a limit, corrupt) gives null and its reason: in *error when given, else
  // logged as a warning. Never throws.
  static engine::TexturePtr CreateTextureFromByteArray(std::span<const std::uint8_t> data,
                                                       const ImageLimits& limits = {}, std::string* error = nullptr);
  // A sprite over the whole decoded texture: centre pivot, 100 pixels per unit. Null on a
  // refusal as above; a sprite it returns always has a texture.
  static engine::SpritePtr CreateSpriteFromByteArray(std::span<const std::uint8_t> data, const ImageLimits& limits = {},
                                                     std::string* error = nullptr);
  // The same with the size the texture has before decoding: the decoded picture always
  // brings its own size, so the result matches the form above.
  static engine::SpritePtr CreateSpriteFromByteArray(std::span<const std::uint8_t> data, engine::Vec2i defSize,
                                                     const ImageLimits& limits = {}, std::string* error = nullptr);

  // --- Sprites and textures -----------------------------------------------------------
  // A sprite over the whole texture: centre pivot and 100 pixels per unit, or the given
  // pixels per unit, or the given pivot. Null (logged) for a null texture.
  static engine::SpritePtr CreateSpriteFromTexture(const engine::TexturePtr& _texture);
  static engine::SpritePtr CreateSpriteFromTexture(const engine::TexturePtr& _texture, float _pixelPerUnit);
  static engine::SpritePtr CreateSpriteFromTexture(const engine::TexturePtr& _texture, engine::Vec2 pivot);

  // A new RGBA8 texture of the sprite's rectangle size holding a copy of its pixels, point
  // filtered. Null (logged) without a sprite or texture.
  static engine::TexturePtr ConvertSpriteToTexture(const engine::SpritePtr& sprite);

  // Reads every pixel of the render texture into a new RGBA8 texture of its size, with the
  // default filter. The previously active target is active again afterwards.
  static engine::TexturePtr ToTexture2D(const engine::TexturePtr& rTex);

  // Scales the texture in place through a temporary RGBA8 render target of the new size,
  // sampling with the texture's own filter, then sets `filter`. An unreadable texture logs
  // "Read/Write is not enabled on texture <name>" and is left resized but cleared. Sizes
  // outside 1..8192 are refused (logged) and change nothing. The mipmap choice is kept as
  // the texture was made: the engine's textures fix it at creation.
  static void Resize(engine::Texture& texture2D, int targetX, int targetY, bool mipmap, engine::FilterMode filter);

  // A copy of `_texture` (its format and filter) with the watermark blended in at the
  // anchor: each channel, alpha included, goes from the copy's value to the watermark's by
  // the watermark pixel's alpha. A watermark larger than the picture is clipped. Null
  // (logged) when either texture cannot be read.
  static engine::TexturePtr AddWaterMark(const engine::Texture& _texture, const engine::Texture& watermarkTexture,
                                         TextAnchor anchor);

  // A texture n times the source sprite's texture in both directions: the n x n block of
  // each source pixel with alpha above 0 takes `textureCut`'s pixels at the same result
  // coordinates, every other block is clear. The sprite over it keeps the source pivot as a
  // fraction of the source texture's size, at 100 pixels per unit. Null (logged) without
  // a source texture, for n below 1 or for a result side above 8192.
  static engine::SpritePtr CreateSpriteFromShape(const engine::Sprite& spriteOrigin, const engine::Texture& textureCut,
                                                 int cntPixelMapping);

  // A half-float texture of the sprite's rectangle size: `colorResult` where the sprite's
  // pixel has alpha above 0, clear elsewhere. The sprite over it has the source pivot and
  // the given pixels per unit. Null (logged) without a source texture.
  static engine::SpritePtr CreateSpriteOverlay(const engine::Sprite& spriteOrigin, const engine::Color& colorResult,
                                               float pixelPerUnit);

  // True when one of GameConfig::IndexsAroundTile, added to (x, y), lands inside
  // width x height and on a pixel of `textureOrigin` with alpha above 0. The cell itself
  // never counts, and nothing wraps around the borders.
  static bool isHasNearPixelColor(int x, int y, int width, int height, const engine::Texture& textureOrigin);

  // --- Sprites by resource path -------------------------------------------------------
  // Null for an empty path. With a ',' the text before the first comma is the sheet and
  // everything after it the sprite's name (LoadSubSprite); otherwise the whole sprite at
  // the path (a sheet's first sprite). Null, with the loader's warning, when missing.
  static engine::SpritePtr LoadSpriteFromPath(std::string_view path);
  // The first sprite of the sheet whose name equals `spriteName` exactly, or null.
  static engine::SpritePtr LoadSubSprite(std::string_view imagePath, std::string_view spriteName);
};

}  // namespace VelmoFramework
