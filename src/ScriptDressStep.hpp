#pragma once
// The script step that puts an outfit on a human: {"dress": [n, m]} calls ApplyToHuman of
// placed object n (an outfit) on placed object m (a human), n and m counted in registration
// order from 0.
#include <memory>
#include <string>

#include "src/ScriptPlayer.hpp"

namespace VelmoFramework {

inline constexpr const char* kDressStepForm = "[n, m] such as [1, 0]: placed outfit n put on placed human m";

std::unique_ptr<ScriptStep> ParseDress(const engine::Json& value, std::string* why);

}  // namespace VelmoFramework
