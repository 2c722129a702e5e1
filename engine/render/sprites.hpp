#pragma once
// Textures and sprites from the asset pipeline's images and sheets, by resource reference.
#include <string>
#include <string_view>

#include "engine/assets/image.hpp"
#include "engine/assets/sheet.hpp"
#include "engine/render/texture.hpp"

namespace engine {

TexturePtr textureFromImage(const Image& image, std::string name = {});
// The sheet's atlas as one texture, made on first use and shared.
TexturePtr sheetTexture(const SheetPtr& sheet);
SpritePtr spriteFromSheet(const SheetPtr& sheet, const SheetSprite& sprite);
// "sheet,name" (or a bare sheet for its first sprite). Empty gives null silently; a missing
// sheet or name gives null with one warning. Results, misses included, are cached.
SpritePtr loadSprite(std::string_view reference);
// A texture's pixels as a PNG file, written atomically.
bool saveTexturePng(const Texture& texture, const std::string& file, std::string* error = nullptr);

}  // namespace engine
