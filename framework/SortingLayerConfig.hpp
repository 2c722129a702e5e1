#pragma once
// Sorting-layer names of the sprite draw bands, in draw order; Install() makes them the
// engine's band table.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/sorting.hpp"

namespace VelmoFramework {

class SortingLayerConfig {
 public:
  SortingLayerConfig() = delete;

  static constexpr std::string_view Layer_Default = "Default";
  static constexpr std::string_view Layer_Human = "Human";
  static constexpr std::string_view Layer_Object = "Object";
  static constexpr std::string_view Layer_Effect = "Effect";

  // Back to front; the first is the band of an unknown name.
  static constexpr std::array<std::string_view, 4> DrawOrder{Layer_Default, Layer_Human, Layer_Object, Layer_Effect};

  static void Install() { engine::SortingLayers::set(std::vector<std::string>(DrawOrder.begin(), DrawOrder.end())); }
};

}  // namespace VelmoFramework
