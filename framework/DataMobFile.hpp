#pragma once
// The base record of a mod file, as far as the game-data tables read it: which template the
// mod was made from and the name the player gave it. The mod editor extends it with the
// icon, the category, the flags and its per-template subclasses.
#include <memory>
#include <string>
#include <string_view>

#include "framework/GameEnums.hpp"

namespace VelmoFramework {

struct DataMobFile {
  ObjectID idItem = ObjectID::Knife;  // stored as its number; 0 until set
  std::string itemName;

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
// or the template is not one a mod can be made from. Missing keys keep their defaults and
// unknown keys are skipped. Never throws, whatever the text holds.
std::shared_ptr<DataMobFile> ReadDataMobFile(std::string_view text, std::string* error = nullptr);

}  // namespace VelmoFramework
