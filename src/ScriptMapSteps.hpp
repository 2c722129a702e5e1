#pragma once
// The script steps of the saved maps and the HUD's clear button: {"save": n} writes the arena
// to slot n and {"load": n} adds slot n's objects to it, as the map-slot screen does (the
// slot is read from the --data-dir folder, so a run can load a map copied there), and
// {"clear": true} empties the arena.
#include <memory>
#include <string>

#include "src/ScriptPlayer.hpp"

namespace VelmoFramework {

inline constexpr const char* kMapSlotForm = "a map slot, a whole number from 0";

std::unique_ptr<ScriptStep> ParseSave(const engine::Json& value, std::string* why);
std::unique_ptr<ScriptStep> ParseLoad(const engine::Json& value, std::string* why);
std::unique_ptr<ScriptStep> ParseClear(const engine::Json& value, std::string* why);

}  // namespace VelmoFramework
