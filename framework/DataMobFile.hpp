#pragma once
// The base record of a mod file, as far as the game reads it: which template the mod was made
// from, the name the player gave it, its icon, the catalogue category it is listed under and
// whether the catalogue shows it. The mod editor extends it with its per-template subclasses.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/GameEnums.hpp"

namespace VelmoFramework {

struct DataMobFile {
  ObjectID idItem = ObjectID::Knife;  // stored as its number; 0 until set
  std::string itemName;
  std::vector<std::uint8_t> iconData;                    // PNG bytes; in the file an array of numbers 0 to 255
  CategoryItemType category = CategoryItemType::Living;  // stored as its number
  bool isUsing = true;                                   // listed in the catalogue

  DataMobFile() = default;
  DataMobFile(const DataMobFile&) = default;
  DataMobFile& operator=(const DataMobFile&) = default;
  virtual ~DataMobFile() = default;
};

// True for the templates a mod can be made from: the three plain humans and the shotgun.
constexpr bool IsMobTemplate(ObjectID id) {
  return id == ObjectID::TomatoMan || id == ObjectID::PlasticMan || id == ObjectID::MetalMan || id == ObjectID::Shotgun;
}

// Reads one mod file's text. Null, with the reason in *error, when the text is not a JSON
// object, a known key has the wrong JSON type, `idItem` is not a declared ObjectID number,
// `category` is not a declared CategoryItemType number, `iconData` holds anything but numbers
// 0 to 255, or the template is not one a mod can be made from. Missing keys keep their defaults and
// unknown keys are skipped. Never throws, whatever the text holds.
std::shared_ptr<DataMobFile> ReadDataMobFile(std::string_view text, std::string* error = nullptr);

}  // namespace VelmoFramework
