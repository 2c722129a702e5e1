/*
 * Converts images and sheets into textures and sprites and remembers the results in one
 * mutex-guarded cache. loadSprite tries the cache, then finds the sheet and cuts the sprite from
 * its texture, which sheetTexture makes once per sheet. Clearing the resource caches empties both
 * maps.
 */
#include "engine/render/sprites.hpp"

#include <mutex>
#include <unordered_map>

#include "engine/assets/resources.hpp"

namespace engine {
namespace {
struct SpriteCache {
  std::mutex mutex;
  // The value holds the SheetPtr so that the sheet stays alive and its address, the key, cannot be
  // reused by another sheet.
  std::unordered_map<const SpriteSheet*, std::pair<SheetPtr, TexturePtr>> textures;
  std::unordered_map<std::string, SpritePtr> sprites;
  std::uint64_t hook = 0;
};
SpriteCache& cache() {
  static SpriteCache* c = [] {
    auto* p = new SpriteCache();  // lives for the program, like the resource caches
    p->hook = Resources::onClearCaches([p] {
      std::lock_guard lock(p->mutex);
      p->textures.clear();
      p->sprites.clear();
    });
    return p;
  }();
  return *c;
}
}  // namespace

TexturePtr textureFromImage(const Image& image, std::string name) {
  if (image.empty()) return nullptr;
  return Texture::fromRGBA8(image.width(), image.height(), image.bytes(), true, std::move(name));
}

TexturePtr sheetTexture(const SheetPtr& sheet) {
  if (!sheet) return nullptr;
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  auto it = c.textures.find(sheet.get());
  if (it != c.textures.end()) return it->second.second;
  TexturePtr t = textureFromImage(sheet->atlas(), sheet->label());
  c.textures.emplace(sheet.get(), std::make_pair(sheet, t));
  return t;
}

SpritePtr spriteFromSheet(const SheetPtr& sheet, const SheetSprite& s) {
  TexturePtr tex = sheetTexture(sheet);
  if (!tex) return nullptr;
  PixelRect r = s.rectFromBottom(sheet->atlas().height());
  return Sprite::create(tex, RectF(float(r.x), float(r.y), float(r.w), float(r.h)), s.pivot, s.pixelsPerUnit, s.border,
                        s.name);
}

SpritePtr loadSprite(std::string_view reference) {
  if (reference.empty()) return nullptr;
  auto& c = cache();
  {
    std::lock_guard lock(c.mutex);
    auto it = c.sprites.find(std::string(reference));
    if (it != c.sprites.end()) return it->second;
  }
  // The lock is not held here because spriteFromSheet takes the same non-recursive mutex through
  // sheetTexture, which would deadlock.
  SpriteLookup found = findSprite(reference);
  SpritePtr s = found ? spriteFromSheet(found.sheet, *found.sprite) : nullptr;
  std::lock_guard lock(c.mutex);
  // A null result is stored too, so a miss is not looked up again. If another thread stored this
  // reference meanwhile, emplace keeps the earlier entry.
  c.sprites.emplace(std::string(reference), s);
  return s;
}

bool saveTexturePng(const Texture& texture, const std::string& file, std::string* error) {
  Image img(texture.width(), texture.height());
  std::vector<std::uint8_t> px = texture.toRGBA8(true);
  std::copy(px.begin(), px.end(), img.bytes().begin());
  return img.savePng(file, error);
}

}  // namespace engine
