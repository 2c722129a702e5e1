/*
 * Keeps the rows that tie each team value to its flag sprite in one static table, built on the
 * first call and returned by reference.
 */
#include "framework/SpriteConfig.hpp"

namespace VelmoFramework {

const std::vector<std::pair<ResourceKey, SpriteConfig::SpritePath>>& SpriteConfig::SpritePaths() {
  static const std::vector<std::pair<ResourceKey, SpritePath>> table{
      {TeamLivingType::Red, {"UI/flags", "flags_red"}},
      {TeamLivingType::Green, {"UI/flags", "flags_green"}},
      {TeamLivingType::Yellow, {"UI/flags", "flags_yellow"}},
  };
  return table;
}

}  // namespace VelmoFramework
