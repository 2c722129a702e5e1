#pragma once
// Per-component setters for user-interface rectangles; a NaN component keeps its value.
#include "engine/ui/rect_transform.hpp"

namespace VelmoFramework {

class RectTransformExtension {
 public:
  RectTransformExtension() = delete;

  // With newZ NaN the 2D anchored position is set from newX and newY; otherwise the 3D
  // one from all three.
  static void ChangeAnchorPos(engine::RectTransform& origin, float newX, float newY, float newZ);
  static void ChangeSizeDelta(engine::RectTransform& origin, float width, float height);
};

}  // namespace VelmoFramework
