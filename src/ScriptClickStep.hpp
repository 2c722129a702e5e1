#pragma once
// The script step {"click": "LevelWater"}: raises the item-click event with that item, as a
// catalogue button does, without choosing it for a drop.
#include <memory>
#include <string>

#include "src/ScriptPlayer.hpp"

namespace VelmoFramework {

inline constexpr const char* kClickStepForm = "an item name such as \"LevelWater\"";

std::unique_ptr<ScriptStep> ParseClick(const engine::Json& value, std::string* why);

}  // namespace VelmoFramework
