#pragma once
// Tags set on template objects; code compares object tags against these names.
#include <string_view>

namespace VelmoFramework {

class TagConfig {
 public:
  TagConfig() = delete;

  static constexpr std::string_view BodyPart = "BodyPart";
  static constexpr std::string_view Blade = "Blade";
  static constexpr std::string_view Ground = "Ground";
  static constexpr std::string_view Saw = "Saw";
  static constexpr std::string_view Untagged = "Untagged";
  static constexpr std::string_view Bloom = "Bloom";
  static constexpr std::string_view Water = "Water";
  static constexpr std::string_view Acid = "Acid";
  static constexpr std::string_view Lava = "Lava";
  static constexpr std::string_view Chair = "Chair";
  static constexpr std::string_view Sheep = "Sheep";
  static constexpr std::string_view Gate = "Gate";
  // An object with this tag keeps its layer when its tree's layer changes.
  static constexpr std::string_view IgnoreChangeLayer = "IgnoreChangeLayer";
  static constexpr std::string_view IgnoreGetChild = "IgnoreGetChild";
};

}  // namespace VelmoFramework
