#pragma once
// A small scene that exercises every renderer: sprites from a procedural sheet, a lit and a
// tinted mesh, lines, a spline, particles and text, seen through the game's camera.
#include "engine/core/scene.hpp"

namespace engine::demo {

// Builds the scene; returns false (with a message) when the sheet cannot be made.
bool buildDemoScene(Scene& scene, std::string* error = nullptr);

}  // namespace engine::demo
