#pragma once
// A screen with every widget working, for review by eye (`tumble --ui-gallery`).
#include "engine/core/scene.hpp"
#include "engine/render/texture.hpp"

namespace engine::ui {

// Builds the gallery on its own canvas ("CanvasGallery") and returns that root. Adds a
// UiSystem to the scene when it has none; input comes from the scene's InputSystem.
GameObject* buildGallery(Scene& scene);

// Plain white shapes made in code (anti-aliased), tinted by the images that use them: a
// rounded rectangle with 9-slice borders, a disc, and a check mark.
SpritePtr roundedRectSprite(int radius);
SpritePtr discSprite();
SpritePtr checkSprite();

}  // namespace engine::ui
