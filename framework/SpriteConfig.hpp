#pragma once
// Sprites the game asks for by an enumeration value: the team flags.
#include <string_view>
#include <utility>
#include <vector>

#include "framework/PrefabConfig.hpp"

namespace VelmoFramework {

class SpriteConfig {
 public:
  SpriteConfig() = delete;

  struct SpritePath {
    std::string_view path;        // a sheet, or a sprite file
    std::string_view spriteName;  // the sprite in the sheet; empty for a whole sprite
  };

  // TeamLivingType Red, Green and Yellow -> the flags of "UI/flags".
  static const std::vector<std::pair<ResourceKey, SpritePath>>& SpritePaths();
};

}  // namespace VelmoFramework
