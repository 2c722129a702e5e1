#pragma once
// Sorting-layer names of the sprite draw bands; the engine's default band table holds them.
#include <string_view>

namespace VelmoFramework {

class SortingLayerConfig {
 public:
  SortingLayerConfig() = delete;

  static constexpr std::string_view Layer_Default = "Default";
  static constexpr std::string_view Layer_Human = "Human";
  static constexpr std::string_view Layer_Object = "Object";
  static constexpr std::string_view Layer_Effect = "Effect";
};

}  // namespace VelmoFramework
