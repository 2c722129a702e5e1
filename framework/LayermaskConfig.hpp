#pragma once
// The game's layers: names by number, the masks the game queries with, and the game's
// collision matrix. The numbers are the game's own project setting: InstallLayers() writes
// them, the matrix and the game's other project tables into the engine and must run at
// start-up before any world, template or renderer is built. The masks are computed from the
// same fixed table at compile time, so they hold whether or not the engine table is
// installed yet.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "engine/physics/physics_layers.hpp"

namespace VelmoFramework {

struct LayerEntry {
  int number;
  std::string_view name;
};

namespace layer_detail {

// Names by number; 28..31 stay free.
inline constexpr std::array<std::string_view, 28> kNames{
    "Default", "IgnoreRaycast", "UI",      "NoTriggerAll", "TriggerGround", "Ground",    "Water",
    "Weapon",  "InsideBody",    "Clothes", "BodyPart",     "TeamRed",       "TeamGreen", "TeamYellow",
    "Human",   "Human1",        "Human2",  "Human3",       "Human4",        "Human5",    "Human6",
    "Human7",  "Human8",        "Human9",  "Human10",      "Human11",       "Human12",   "Human13"};

// Every named layer, by number.
inline constexpr std::array<LayerEntry, kNames.size()> kLayerTable = [] {
  std::array<LayerEntry, kNames.size()> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = {int(i), kNames[i]};
  return t;
}();

constexpr int layerOf(std::string_view name) {
  for (const auto& e : kLayerTable) {
    if (e.name == name) return e.number;
  }
  return -1;
}

// A name the table does not know adds nothing.
constexpr std::uint32_t maskOf(std::initializer_list<std::string_view> names) {
  std::uint32_t m = 0;
  for (const auto n : names) {
    const int l = layerOf(n);
    if (l >= 0 && l < 32) m |= 1u << l;
  }
  return m;
}

}  // namespace layer_detail

class LayermaskConfig {
 public:
  LayermaskConfig() = delete;

  static constexpr std::string_view Layer_Default = "Default";
  static constexpr std::string_view Layer_UI = "UI";
  static constexpr std::string_view Layer_NoTrigger = "NoTriggerAll";
  static constexpr std::string_view Layer_TriggerGround = "TriggerGround";
  static constexpr std::string_view Layer_Ground = "Ground";
  static constexpr std::string_view Layer_Human = "Human";
  static constexpr std::string_view Layer_Human1 = "Human1";
  static constexpr std::string_view Layer_Human2 = "Human2";
  static constexpr std::string_view Layer_Human3 = "Human3";
  static constexpr std::string_view Layer_Human4 = "Human4";
  static constexpr std::string_view Layer_Human5 = "Human5";
  static constexpr std::string_view Layer_Human6 = "Human6";
  static constexpr std::string_view Layer_Human7 = "Human7";
  static constexpr std::string_view Layer_Human8 = "Human8";
  static constexpr std::string_view Layer_Human9 = "Human9";
  static constexpr std::string_view Layer_Human10 = "Human10";
  static constexpr std::string_view Layer_Human11 = "Human11";
  static constexpr std::string_view Layer_Human12 = "Human12";
  static constexpr std::string_view Layer_Human13 = "Human13";
  static constexpr std::string_view Layer_Weapon = "Weapon";
  static constexpr std::string_view Layer_WeaponInside = "InsideBody";
  static constexpr std::string_view Layer_TeamRed = "TeamRed";
  static constexpr std::string_view Layer_TeamGreen = "TeamGreen";
  static constexpr std::string_view Layer_TeamYellow = "TeamYellow";
  static constexpr std::string_view Layer_Clothes = "Clothes";
  static constexpr std::string_view Layer_Water = "Water";
  static constexpr std::string_view Layer_BodyPart = "BodyPart";

  // The layers a held flame thrower's flames collide with (less its holder's).
  static constexpr std::array<std::string_view, 22> AllLayerNames{
      "Ground",     "Human",         "Human1",  "Human2",    "Human3",     "Human4",  "Human5",  "Human6",
      "Human7",     "Human8",        "Human9",  "Human10",   "Human11",    "Human12", "Human13", "Weapon",
      "InsideBody", "TriggerGround", "TeamRed", "TeamGreen", "TeamYellow", "BodyPart"};
  // Layer numbers of the teams, indexed by TeamLivingType (Red, Green, Yellow).
  static constexpr std::array<int, 3> layerTeamHuman{
      layer_detail::layerOf("TeamRed"), layer_detail::layerOf("TeamGreen"), layer_detail::layerOf("TeamYellow")};

  static constexpr std::uint32_t maskDefault = layer_detail::maskOf({"Default"});
  static constexpr std::uint32_t maskUI = layer_detail::maskOf({"UI"});
  static constexpr std::uint32_t maskDefaultAndUI = layer_detail::maskOf({"UI", "Default"});
  static constexpr std::uint32_t maskWater = layer_detail::maskOf({"Water"});
  static constexpr std::uint32_t maskGround = layer_detail::maskOf({"Ground"});
  static constexpr std::uint32_t maskWeapon = layer_detail::maskOf({"Weapon"});
  static constexpr std::uint32_t maskHuman = layer_detail::maskOf({"Human"});
  // Everything a touch or a cast may pick.
  static constexpr std::uint32_t maskCanSelect =
      layer_detail::maskOf({"Human",   "Weapon",  "InsideBody",    "Human1",  "Human2",    "Human3",     "Human4",
                            "Human5",  "Human6",  "Human7",        "Human8",  "Human9",    "Human10",    "Human11",
                            "Human12", "Human13", "TriggerGround", "TeamRed", "TeamGreen", "TeamYellow", "Clothes"});
  static constexpr std::uint32_t maskCheckSpawn = maskCanSelect | layer_detail::maskOf({"Ground"});
  // Humans and weapons, without Human13 and InsideBody.
  static constexpr std::uint32_t maskHumanAndWeapon =
      layer_detail::maskOf({"Human", "Weapon", "Human1", "Human2", "Human3", "Human4", "Human5", "Human6", "Human7",
                            "Human8", "Human9", "Human10", "Human11", "Human12", "TeamRed", "TeamGreen", "TeamYellow"});

  // The fixed layer table, by number.
  static constexpr std::span<const LayerEntry> LayerTable() { return layer_detail::kLayerTable; }
  // Number of a layer of the fixed table, -1 for an unknown name.
  static constexpr int LayerOf(std::string_view name) { return layer_detail::layerOf(name); }
  static constexpr std::uint32_t MaskOf(std::initializer_list<std::string_view> names) {
    return layer_detail::maskOf(names);
  }

  // The game's collision matrix, one rule a layer (LayermaskConfig.cpp).
  static engine::CollisionMatrix GameCollisionMatrix();
  // Queries that name no mask skip IgnoreRaycast.
  static constexpr std::uint32_t maskQueryDefault = ~layer_detail::maskOf({"IgnoreRaycast"});

  // Installs the game's project tables into the engine: the layer names (the free numbers
  // are cleared), the collision matrix and the query mask, the sorting layers
  // (SortingLayerConfig) and the shader names of the game's data (MaterialConfig).
  // Idempotent.
  static void InstallLayers();
};

}  // namespace VelmoFramework
