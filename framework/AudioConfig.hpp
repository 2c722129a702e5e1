/*
 * Fixes the decibel limits and the sound-to-path table at compile time, with a linear lookup over
 * the table. A static check compares the table with the enum, so adding, removing or reordering a
 * SoundID without the same change here stops the build.
 */
#pragma once
// Levels of the mixer's two exposed volumes (decibels) and the sound template of every
// SoundID.
#include <array>
#include <string_view>
#include <utility>

#include "engine/core/enums.hpp"
#include "framework/GameEnums.hpp"

namespace VelmoFramework {

class AudioConfig {
 public:
  AudioConfig() = delete;

  static constexpr float MIN_MUSIC_VOLUME = -50.0f;
  static constexpr float MAX_MUSIC_VOLUME = 0.0f;
  static constexpr float MIN_SFX_VOLUME = -50.0f;
  static constexpr float MAX_SFX_VOLUME = 0.0f;
  // Lies 40 dB below both minimums, so a silenced group is set well under the lowest audible level
  // instead of resting on it.
  static constexpr float VOLUME_OFF = -90.0f;

  // In SoundID order.
  static constexpr std::array<std::pair<SoundID, std::string_view>, 12> dictAudioPaths{{
      {SoundID::BombExplosion, "Sounds/BombExplosion"},
      {SoundID::FireworkExplosion, "Sounds/FireworkExplosion"},
      {SoundID::GrenadeExplosion, "Sounds/GrenadeExplosion"},
      {SoundID::LandmineExplosion, "Sounds/LandmineExplosion"},
      {SoundID::TimeBombExplosion, "Sounds/TimeBombExplosion"},
      {SoundID::TomahawkExplosion, "Sounds/TomahawkExplosion"},
      {SoundID::SteelHit, "Sounds/SteelHit"},
      {SoundID::WallBreak, "Sounds/WallBreak"},
      {SoundID::WoodBreak, "Sounds/WoodBreak"},
      {SoundID::WallHit, "Sounds/WallHit"},
      {SoundID::BulletNavalExplosion, "Sounds/bulletNavalExplosion"},
      {SoundID::LaserShot, "Sounds/LaserShot"},
  }};

  // The template path of a sound; empty for an undeclared value.
  static constexpr std::string_view PathOf(SoundID id) {
    for (const auto& [sound, path] : dictAudioPaths)
      if (sound == id) return path;
    // An empty view tells the caller that no entry matched; it is not a path to load.
    return {};
  }
};

namespace detail {
constexpr bool EverySoundHasItsPath() {
  const auto values = engine::enumValues<SoundID>();
  // Sizes are compared first, so the loop below can index both arrays with the same i.
  if (values.size() != AudioConfig::dictAudioPaths.size()) return false;
  // Position matters as well as presence: swapping the first two rows would fail at i = 0,
  // although each sound would still have a path.
  for (std::size_t i = 0; i < values.size(); ++i)
    if (AudioConfig::dictAudioPaths[i].first != values[i]) return false;
  return true;
}
static_assert(EverySoundHasItsPath(), "one path per SoundID, in declaration order");
}  // namespace detail

}  // namespace VelmoFramework
