#include "framework/RectTransformExtension.hpp"

namespace VelmoFramework {

void RectTransformExtension::ChangeAnchorPos(engine::RectTransform& origin, float newX, float newY, float newZ) {
  // A NaN z keeps the current z, which is all the 2D form does to it.
  origin.setAnchoredPositionKeep(newX, newY, newZ);
}

void RectTransformExtension::ChangeSizeDelta(engine::RectTransform& origin, float width, float height) {
  origin.setSizeDeltaKeep(width, height);
}

}  // namespace VelmoFramework
