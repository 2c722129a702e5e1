#pragma once
// Sprite sheets: named sprites drawn from shapes described in JSON (".sheet.json", see
// SHEETS.md), rasterised once at load and packed into one atlas image; or a PNG/JPEG file
// holding a single sprite. Sprites are referred to as "sheet,name": the text before the
// first comma is the sheet's resource path and the rest is the sprite's name.
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/image.hpp"
#include "engine/core/json.hpp"
#include "engine/core/math.hpp"

namespace engine {

struct SheetSprite {
  std::string name;
  PixelRect rect;          // in the atlas, from its top-left corner (image rows)
  Vec2 pivot{0.5f, 0.5f};  // fraction of the rectangle from its bottom-left corner
  float pixelsPerUnit = 100.0f;
  Vec4 border{0.0f};  // 9-slice insets in pixels: left, bottom, right, top

  // The rectangle measured from the atlas' bottom-left corner, as textures address pixels.
  PixelRect rectFromBottom(int atlasHeight) const { return {rect.x, atlasHeight - rect.y - rect.h, rect.w, rect.h}; }
  // Size in world units.
  Vec2 size() const { return Vec2(float(rect.w), float(rect.h)) / pixelsPerUnit; }
};

class SpriteSheet {
 public:
  // Gap around each sprite in the atlas, filled by repeating its edge pixels so that
  // filtering never pulls in a neighbour.
  static constexpr int kDefaultPadding = 2;
  static constexpr int kMaxAtlasSize = 8192;
  static constexpr int kMaxSpriteSize = 4096;

  // `label` names the source in messages ("assets/Sprites/items.sheet.json"). Null on any
  // error; every problem goes to *error, one per line, each as "label: key.path: what".
  static std::shared_ptr<SpriteSheet> fromJson(const Json& json, const std::string& label,
                                               std::string* error = nullptr);
  static std::shared_ptr<SpriteSheet> parse(std::string_view text, const std::string& label,
                                            std::string* error = nullptr);
  // One sprite covering the image, centre pivot.
  static std::shared_ptr<SpriteSheet> fromImage(Image image, std::string spriteName, float pixelsPerUnit = 100.0f);
  // By extension: ".sheet.json" (any ".json"), or an image file (".png", ".jpg", ".jpeg",
  // others stb_image reads) whose single sprite takes the file's stem as its name.
  static std::shared_ptr<SpriteSheet> loadFile(const std::filesystem::path& file, std::string* error = nullptr);

  const std::string& label() const { return label_; }
  const Image& atlas() const { return atlas_; }
  std::span<const SheetSprite> sprites() const { return sprites_; }
  const SheetSprite* find(std::string_view name) const;
  // The sprite's own pixels, cut from the atlas.
  Image spriteImage(const SheetSprite& sprite) const { return atlas_.crop(sprite.rect); }

  // Builds the atlas from images rendered elsewhere; `images[i]` is sprite i's content.
  // False (with *error) when they cannot fit.
  bool pack(std::vector<SheetSprite> sprites, const std::vector<Image>& images, int padding,
            std::string* error = nullptr);

 private:
  std::string label_;
  Image atlas_;
  std::vector<SheetSprite> sprites_;
  std::unordered_map<std::string, size_t> byName_;
};

using SheetPtr = std::shared_ptr<const SpriteSheet>;

// "a,b,c" -> sheet "a", name "b,c"; without a comma the whole text is the sheet.
struct SpriteReference {
  std::string_view sheet;
  std::string_view name;
  bool hasName = false;
};
SpriteReference splitSpriteReference(std::string_view reference);

// ---- by resource path ----

// The sheet at a resource path, loaded on first use and cached. Missing: null with one
// warning. Broken: null, its problems logged as one error once.
SheetPtr loadSheet(std::string_view path);

struct SpriteLookup {
  SheetPtr sheet;
  const SheetSprite* sprite = nullptr;
  explicit operator bool() const { return sprite != nullptr; }
};
// "sheet,name" finds the named sprite; a bare "sheet" its first sprite. An empty reference
// gives nothing silently; a missing sheet or name gives nothing and one warning per reference.
SpriteLookup findSprite(std::string_view reference);

// Loads a sheet file without caching or logging and returns its problems (empty when good).
std::vector<std::string> checkSheetFile(const std::filesystem::path& file);

}  // namespace engine
