/*
 * Turns image bytes, textures and sprites into new textures and sprites, and finds sprites by
 * resource path. Byte input passes a limit check while decoding, becomes a point-filtered texture
 * and is then wrapped in a sprite, with a null handed up at the first step that fails. The pixel
 * builders check their inputs first, fill a fresh texture and leave the source pixels untouched;
 * resizing is the exception and rewrites its argument. Resizing and render-texture copies borrow
 * the engine's single active render target and must put the previous one back before returning.
 * Failures are reported through null, false or a log line.
 */
#include "framework/UltilsFuntionImage.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "engine/assets/image.hpp"
#include "engine/assets/sheet.hpp"
#include "engine/core/log.hpp"
#include "engine/render/sprites.hpp"
#include "framework/GameConfig.hpp"

namespace VelmoFramework {

namespace {

// Largest side of a texture these functions build; keeps a bad factor or size from asking
// for gigabytes.
constexpr int kMaxTextureSide = 8192;

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// Fills *error, or logs when the caller did not ask for the reason.
void refuse(std::string_view why, std::string* error) {
  // The two outlets exclude each other: a caller that passes a string gets the reason there and
  // nothing is logged, so it has to report the refusal itself.
  if (error) *error = std::string(why);
  else engine::log::warn("image refused: " + std::string(why));
}

// Callers run this before they read pixels and return at once on false. The error is logged here
// with the texture's name, so they add no message of their own.
bool checkReadable(const engine::Texture& t) {
  if (t.readable()) return true;
  engine::log::error("Read/Write is not enabled on texture " + t.name());
  return false;
}

int pixelCount(float v) { return int(std::lround(v)); }

}  // namespace

// Starts from the default limits and replaces the two sides only, so the byte limit stays the
// general one. The values are read from GameConfig on each call.
ImageLimits ImageLimits::ModIcon() {
  ImageLimits l;
  l.maxWidth = GameConfig::MaxSizeIconMod.x;
  l.maxHeight = GameConfig::MaxSizeIconMod.y;
  return l;
}

ImageLimits ImageLimits::ModDrawing() {
  ImageLimits l;
  l.maxWidth = GameConfig::MaxSizeItemMod.x;
  l.maxHeight = GameConfig::MaxSizeItemMod.y;
  return l;
}

// --- Decoding outside bytes ---------------------------------------------------------------

std::optional<engine::Vec2i> UltilsFuntionImage::ProbeImageBytes(std::span<const std::uint8_t> data,
                                                                 const ImageLimits& limits, std::string* error) {
  // The reason goes straight to the caller's string instead of through refuse, so this function
  // adds no log line of its own when error is null.
  return engine::Image::probe(data, limits, error);
}

engine::TexturePtr UltilsFuntionImage::CreateTextureFromByteArray(std::span<const std::uint8_t> data,
                                                                  const ImageLimits& limits, std::string* error) {
  // A local string always collects the reason, even when the caller passed null, so that refuse
  // can still log it.
  std::string why;
  std::optional<engine::Image> image = engine::Image::decodeChecked(data, limits, &why);
  if (!image) {
    refuse(why, error);
    return nullptr;
  }
  engine::TexturePtr texture = engine::textureFromImage(*image);
  // Second way to fail: the bytes decoded, but no texture came out of the image. It is reported
  // like a refusal, so the caller sees one kind of null.
  if (!texture) {
    refuse("decoded image is empty", error);
    return nullptr;
  }
  texture->setFilter(engine::FilterMode::Point);
  return texture;
}

engine::SpritePtr UltilsFuntionImage::CreateSpriteFromByteArray(std::span<const std::uint8_t> data,
                                                                const ImageLimits& limits, std::string* error) {
  engine::TexturePtr texture = CreateTextureFromByteArray(data, limits, error);
  // A null texture has already been reported by the call above. Returning here keeps
  // CreateSpriteFromTexture from logging a second, misleading "no texture" error.
  return texture ? CreateSpriteFromTexture(texture) : nullptr;
}

engine::SpritePtr UltilsFuntionImage::CreateSpriteFromByteArray(std::span<const std::uint8_t> data,
                                                                engine::Vec2i /*defSize*/, const ImageLimits& limits,
                                                                std::string* error) {
  return CreateSpriteFromByteArray(data, limits, error);
}

// --- Sprites and textures -----------------------------------------------------------------

engine::SpritePtr UltilsFuntionImage::CreateSpriteFromTexture(const engine::TexturePtr& _texture) {
  // The explicit Vec2 selects the pivot overload. A bare 0.5f would select the float overload and
  // mean half a pixel per unit.
  return CreateSpriteFromTexture(_texture, engine::Vec2(0.5f));
}

engine::SpritePtr UltilsFuntionImage::CreateSpriteFromTexture(const engine::TexturePtr& _texture, float _pixelPerUnit) {
  if (!_texture) {
    engine::log::error("CreateSpriteFromTexture: no texture");
    return nullptr;
  }
  // The rectangle starts at (0, 0) and spans the texture, and the zero Vec4 is passed on by every
  // sprite built here. The sprite takes over the texture's name.
  return engine::Sprite::create(_texture, engine::RectF(0, 0, float(_texture->width()), float(_texture->height())),
                                engine::Vec2(0.5f), _pixelPerUnit, engine::Vec4(0.0f), _texture->name());
}

engine::SpritePtr UltilsFuntionImage::CreateSpriteFromTexture(const engine::TexturePtr& _texture, engine::Vec2 pivot) {
  if (!_texture) {
    engine::log::error("CreateSpriteFromTexture: no texture");
    return nullptr;
  }
  return engine::Sprite::create(_texture, engine::RectF(0, 0, float(_texture->width()), float(_texture->height())),
                                pivot, DefaultPixelsPerUnit, engine::Vec4(0.0f), _texture->name());
}

engine::TexturePtr UltilsFuntionImage::ConvertSpriteToTexture(const engine::SpritePtr& sprite) {
  if (!sprite || !sprite->texture) {
    engine::log::error("ConvertSpriteToTexture: no sprite or no texture");
    return nullptr;
  }
  const engine::Texture& source = *sprite->texture;
  if (!checkReadable(source)) return nullptr;
  // The rectangle may cover just a part of a shared texture, so its corner is needed as well as
  // its size. Rounding comes before the range check, so a side of 0.4 becomes 0 and is refused.
  const int x = pixelCount(sprite->rect.x), y = pixelCount(sprite->rect.y);
  const int w = pixelCount(sprite->rect.width), h = pixelCount(sprite->rect.height);
  if (w < 1 || h < 1 || w > kMaxTextureSide || h > kMaxTextureSide) {
    engine::log::error("ConvertSpriteToTexture: sprite " + sprite->name + " has no usable rectangle");
    return nullptr;
  }
  engine::TexturePtr out = engine::Texture::create(w, h);
  out->setName(sprite->name);
  out->setPixels(source.getPixels(x, y, w, h));
  out->setFilter(engine::FilterMode::Point);
  out->apply();
  return out;
}

engine::TexturePtr UltilsFuntionImage::ToTexture2D(const engine::TexturePtr& rTex) {
  if (!rTex) {
    engine::log::error("ToTexture2D: no render texture");
    return nullptr;
  }
  // The active target is state shared with the rest of the renderer. It is remembered here and set
  // again at the end; an early return added in between would leave later drawing aimed at rTex.
  const engine::TexturePtr previous = engine::RenderTargets::active();
  engine::RenderTargets::setActive(rTex);
  // A read-back from the GPU does not depend on the CPU copy's readable flag.
  const bool wasReadable = rTex->readable();
  rTex->setReadable(true);
  engine::TexturePtr out = engine::Texture::create(rTex->width(), rTex->height());
  out->setName(rTex->name());
  engine::RenderTargets::readPixels(engine::RectF(0, 0, float(rTex->width()), float(rTex->height())), *out, 0, 0);
  out->apply();
  rTex->setReadable(wasReadable);
  engine::RenderTargets::setActive(previous);
  return out;
}

void UltilsFuntionImage::Resize(engine::Texture& texture2D, int targetX, int targetY, [[maybe_unused]] bool mipmap,
                                engine::FilterMode filter) {
  // Tested before the active target is touched, so this return has nothing to restore.
  if (targetX < 1 || targetY < 1 || targetX > kMaxTextureSide || targetY > kMaxTextureSide) {
    engine::log::error("Resize: " + sizeText(targetX, targetY) + " is not a texture size (texture " + texture2D.name() +
                       ")");
    return;
  }
  const engine::TexturePtr previous = engine::RenderTargets::active();
  const engine::TexturePtr target = engine::RenderTargets::getTemporary(targetX, targetY, engine::TextureFormat::RGBA8);
  engine::RenderTargets::setActive(target);
  const bool readable = texture2D.readable();
  // Drawn with the texture's own filter, before the new one is set.
  if (readable) engine::RenderTargets::blit(texture2D, *target);
  // The old picture has to be in the temporary target by now, because resizing does not keep the
  // pixels. The read-back below then fills the texture at its new size.
  texture2D.resize(targetX, targetY);
  texture2D.setFilter(filter);
  if (readable) {
    // Reads from whichever target is active, so the temporary one must stay active until this is
    // done and may be released only afterwards.
    engine::RenderTargets::readPixels(engine::RectF(0, 0, float(targetX), float(targetY)), texture2D, 0, 0);
    texture2D.apply();
  } else {
    engine::log::error("Read/Write is not enabled on texture " + texture2D.name());
  }
  engine::RenderTargets::release(target);
  engine::RenderTargets::setActive(previous);
}

engine::TexturePtr UltilsFuntionImage::AddWaterMark(const engine::Texture& _texture,
                                                    const engine::Texture& watermarkTexture, TextAnchor anchor) {
  if (!checkReadable(_texture) || !checkReadable(watermarkTexture)) return nullptr;
  const int tw = _texture.width(), th = _texture.height();
  const int bw = watermarkTexture.width(), bh = watermarkTexture.height();

  engine::TexturePtr copy = engine::Texture::create(tw, th, _texture.format(), _texture.mipmaps());
  copy->setName(_texture.name());
  copy->setFilter(_texture.filter());
  copy->setWrap(_texture.wrap());
  copy->setPixels(_texture.getPixels());

  int x = 0, y = 0;
  // Column of the watermark's left edge. Each half is divided separately in integers: a picture
  // 101 wide with a mark 20 wide gives 50 - 10 = 40. A mark 160 wide on a picture 100 wide gives
  // 50 - 80 = -30, which the loop below clips.
  switch (anchor) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
      x = 0;
      break;
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      x = tw / 2 - bw / 2;
      break;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
      x = tw - bw;
      break;
  }
  // Row of the watermark's bottom edge. Rows count upwards from the bottom, so the upper anchors
  // use th - bh and the lower ones 0.
  switch (anchor) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight:
      y = th - bh;
      break;
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      y = th / 2 - bh / 2;
      break;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
      y = 0;
      break;
  }

  for (int j = 0; j < bh; ++j) {
    const int ty = y + j;
    // Clips by skipping. With a picture 100 high, a mark 120 high and an upper anchor, y is -20,
    // so mark rows 0 to 19 are dropped and its top stays in view.
    if (ty < 0 || ty >= th) continue;
    for (int i = 0; i < bw; ++i) {
      const int tx = x + i;
      if (tx < 0 || tx >= tw) continue;
      const engine::Color mark = watermarkTexture.getPixel(i, j);
      // With mark alpha 0.25, a channel of 0.8 under a mark value of 0.4 becomes 0.7. Alpha is
      // blended the same way: 1.0 becomes 0.8125.
      copy->setPixel(tx, ty, engine::lerp(copy->getPixel(tx, ty), mark, mark.a));
    }
  }
  copy->apply();
  return copy;
}

engine::SpritePtr UltilsFuntionImage::CreateSpriteFromShape(const engine::Sprite& spriteOrigin,
                                                            const engine::Texture& textureCut, int cntPixelMapping) {
  if (!spriteOrigin.texture) {
    engine::log::error("CreateSpriteFromShape: sprite " + spriteOrigin.name + " has no texture");
    return nullptr;
  }
  const engine::Texture& source = *spriteOrigin.texture;
  const int n = cntPixelMapping;
  // The n < 1 test must come first, since the others divide by n. Dividing the limit instead of
  // multiplying the side avoids int overflow for a huge factor. For n = 3 the largest accepted
  // side is 8192 / 3 = 2730, giving 8190.
  if (n < 1 || source.width() > kMaxTextureSide / n || source.height() > kMaxTextureSide / n) {
    engine::log::error("CreateSpriteFromShape: factor " + std::to_string(n) + " does not fit sprite " +
                       spriteOrigin.name);
    return nullptr;
  }
  if (!checkReadable(source) || !checkReadable(textureCut)) return nullptr;
  const int w = source.width() * n, h = source.height() * n;
  // Starts fully clear, so the loop can skip transparent source pixels and their blocks stay
  // empty.
  std::vector<engine::Color> px(std::size_t(w) * std::size_t(h), engine::Color::clear());
  for (int sy = 0; sy < source.height(); ++sy) {
    for (int sx = 0; sx < source.width(); ++sx) {
      // The source acts as a yes-or-no mask: its colour and its degree of opacity are not carried
      // over. A faint pixel opens its block as fully as a solid one.
      if (source.getPixel(sx, sy).a <= 0.0f) continue;
      for (int j = 0; j < n; ++j) {
        const int ry = sy * n + j;
        for (int i = 0; i < n; ++i) {
          const int rx = sx * n + i;
          // With n = 4, source pixel (2, 1) fills columns 8 to 11 and rows 4 to 7. The same
          // coordinates index textureCut, so its pattern runs on unbroken from block to block.
          px[std::size_t(ry) * std::size_t(w) + std::size_t(rx)] = textureCut.getPixel(rx, ry);
        }
      }
    }
  }
  engine::TexturePtr result = engine::Texture::create(w, h);
  result->setName(spriteOrigin.name);
  result->setPixels(px);
  result->setFilter(engine::FilterMode::Point);
  result->apply();
  // The pivot is a fraction of the sprite's rectangle, but the new sprite spans the whole texture,
  // so it is converted through pixels. A pivot of 0.5 on a rectangle 16 wide is 8 pixels; in a
  // texture 32 wide that is 0.25. The factor n cancels out.
  const engine::Vec2 pivotPixels = spriteOrigin.pivot * spriteOrigin.rect.size();
  const engine::Vec2 pivot = pivotPixels / source.size();
  return engine::Sprite::create(result, engine::RectF(0, 0, float(w), float(h)), pivot, DefaultPixelsPerUnit,
                                engine::Vec4(0.0f), spriteOrigin.name);
}

engine::SpritePtr UltilsFuntionImage::CreateSpriteOverlay(const engine::Sprite& spriteOrigin,
                                                          const engine::Color& colorResult, float pixelPerUnit) {
  if (!spriteOrigin.texture) {
    engine::log::error("CreateSpriteOverlay: sprite " + spriteOrigin.name + " has no texture");
    return nullptr;
  }
  const engine::Texture& source = *spriteOrigin.texture;
  const int x0 = pixelCount(spriteOrigin.rect.x), y0 = pixelCount(spriteOrigin.rect.y);
  const int w = pixelCount(spriteOrigin.rect.width), h = pixelCount(spriteOrigin.rect.height);
  if (w < 1 || h < 1 || w > kMaxTextureSide || h > kMaxTextureSide) {
    engine::log::error("CreateSpriteOverlay: sprite " + spriteOrigin.name + " has no usable rectangle");
    return nullptr;
  }
  if (!checkReadable(source)) return nullptr;
  std::vector<engine::Color> px(std::size_t(w) * std::size_t(h), engine::Color::clear());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (source.getPixel(x0 + x, y0 + y).a > 0.0f) px[std::size_t(y) * std::size_t(w) + std::size_t(x)] = colorResult;
  // Half-float channels can hold colour values above 1, which an 8-bit format would clamp.
  engine::TexturePtr result = engine::Texture::create(w, h, engine::TextureFormat::RGBAHalf, false);
  result->setName(spriteOrigin.name);
  result->setPixels(px);
  result->setFilter(engine::FilterMode::Point);
  result->apply();
  // The pivot passes through unchanged because the new texture has the size of the rectangle it
  // refers to, unlike in CreateSpriteFromShape.
  return engine::Sprite::create(result, engine::RectF(0, 0, float(w), float(h)), spriteOrigin.pivot, pixelPerUnit,
                                engine::Vec4(0.0f), spriteOrigin.name);
}

bool UltilsFuntionImage::isHasNearPixelColor(int x, int y, int width, int height,
                                             const engine::Texture& textureOrigin) {
  // An unreadable texture also answers false, so to the caller it looks like a cell without
  // neighbours; the log line is the one difference.
  if (!checkReadable(textureOrigin)) return false;
  for (const engine::Vec2i& offset : GameConfig::IndexsAroundTile) {
    const int nx = x + offset.x, ny = y + offset.y;
    // The bounds are the caller's width and height, not the texture's own size. At (0, 0) an
    // offset of (-1, 0) is skipped instead of reading the far side.
    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
    if (textureOrigin.getPixel(nx, ny).a > 0.0f) return true;
  }
  return false;
}

// --- Sprites by resource path -------------------------------------------------------------

engine::SpritePtr UltilsFuntionImage::LoadSpriteFromPath(std::string_view path) {
  if (path.empty()) return nullptr;
  const std::size_t comma = path.find(',');
  // "ui/icons,a,b" asks sheet "ui/icons" for the sprite "a,b". Nothing is trimmed, so a space
  // after the comma becomes part of the name.
  if (comma != std::string_view::npos) return LoadSubSprite(path.substr(0, comma), path.substr(comma + 1));
  return engine::loadSprite(path);
}

engine::SpritePtr UltilsFuntionImage::LoadSubSprite(std::string_view imagePath, std::string_view spriteName) {
  const engine::SheetPtr sheet = engine::loadSheet(imagePath);
  if (!sheet) return nullptr;
  // A linear search in sheet order, so with duplicate names the earliest entry wins. The
  // comparison is case-sensitive.
  for (const engine::SheetSprite& s : sheet->sprites())
    if (s.name == spriteName) return engine::spriteFromSheet(sheet, s);
  engine::log::warn("sprite sheet \"" + std::string(imagePath) + "\" has no sprite \"" + std::string(spriteName) +
                    "\"");
  return nullptr;
}

}  // namespace VelmoFramework
