#pragma once
// Resource paths of the templates that are not items: every PrefabName, the five arenas and
// the four mod-editor templates. Item templates take their paths from their data rows.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/enums.hpp"
#include "framework/GameEnums.hpp"

namespace VelmoFramework {

// An enumeration value together with its type: PrefabName 5, MapName 5 and ObjectID 5 are
// three different keys.
class ResourceKey {
 public:
  template <engine::NamedEnum E>
  ResourceKey(E value)  // NOLINT: implicit, so GetPrefab(PrefabName::Rope) reads naturally
      : type_(typeid(E)),
        typeName_(engine::enumTypeName<E>()),
        valueName_(engine::enumName(value)),
        value_(static_cast<std::int64_t>(engine::toUnderlying(value))) {}

  std::type_index type() const { return type_; }
  std::int64_t value() const { return value_; }
  // "PrefabName.LightningExplosion"; an undeclared value shows its number.
  std::string ToString() const;

  friend bool operator==(const ResourceKey& a, const ResourceKey& b) {
    return a.type_ == b.type_ && a.value_ == b.value_;
  }
  friend bool operator<(const ResourceKey& a, const ResourceKey& b) {
    if (a.type_ != b.type_) return a.type_ < b.type_;
    return a.value_ < b.value_;
  }

 private:
  std::type_index type_;
  std::string_view typeName_;
  std::string_view valueName_;
  std::int64_t value_;
};

class PrefabConfig {
 public:
  PrefabConfig() = delete;

  struct Entry {
    ResourceKey key;
    std::string_view path;
  };

  // Every PrefabName in declaration order, then MapName Map1..Map5 -> "Maps/map1".."Maps/map5".
  static const std::vector<Entry>& PrefabPath();
  // The mod editor's templates: TomatoMan, PlasticMan, MetalMan and Shotgun.
  static const std::vector<std::pair<ObjectID, std::string_view>>& ModTemplatePath();
  static std::string_view PathOf(PrefabName name);
};

}  // namespace VelmoFramework
