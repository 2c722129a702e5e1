#pragma once
// The script step {"level": 2}: raises the liquid-level event with that level, as the HUD's
// level slider does.
#include <memory>
#include <string>

#include "src/ScriptPlayer.hpp"

namespace VelmoFramework {

inline constexpr const char* kLevelStepForm = "a liquid level, a number 0 or more such as 2";

std::unique_ptr<ScriptStep> ParseLevel(const engine::Json& value, std::string* why);

}  // namespace VelmoFramework
