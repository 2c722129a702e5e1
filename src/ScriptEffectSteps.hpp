#pragma once
// The script steps that put an effect on a named body part of a placed human:
// {"burn": [n, "ArmRight"]} sets it on fire, {"freeze": [n, "HandRight"]} freezes it (both
// as a fire or an ice weapon does, with no source part) and {"wound": [n, "ArmLeft"]} gives
// it one wound at its position. n is the placed object's index in registration order.
#include <memory>
#include <string>

#include "src/ScriptPlayer.hpp"

namespace VelmoFramework {

inline constexpr const char* kBodyPartStepForm =
    "[n, \"part\"] such as [0, \"ArmRight\"], a body part of placed object n";

std::unique_ptr<ScriptStep> ParseBurn(const engine::Json& value, std::string* why);
std::unique_ptr<ScriptStep> ParseFreeze(const engine::Json& value, std::string* why);
std::unique_ptr<ScriptStep> ParseWound(const engine::Json& value, std::string* why);

}  // namespace VelmoFramework
