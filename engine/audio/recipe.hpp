#pragma once
// Sound recipes (".sound.json", described in engine/audio/SOUNDS.md): layered noise bursts,
// tones, frequency sweeps and crackles with envelopes, one-pole filters and saturation,
// synthesised at load into 44100 Hz 16-bit mono. Noise is seeded, so a recipe always gives
// the same samples.
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/clip.hpp"
#include "engine/core/json.hpp"

namespace engine {

// Null on any problem; every problem goes to *error, one per line, as "label: key.path: what".
std::optional<AudioClip> synthesizeRecipe(const Json& recipe, const std::string& label, std::string* error = nullptr);
std::optional<AudioClip> synthesizeRecipeText(std::string_view jsonText, const std::string& label,
                                              std::string* error = nullptr);

}  // namespace engine
