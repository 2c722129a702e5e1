#include "sandbox/MapController.hpp"

namespace VelmoFramework {

void MapController::reflect(engine::Reflector<MapController>& r) {
  r.field("minBound", &MapController::minBound)
      .field("maxBound", &MapController::maxBound)
      .field("length", &MapController::length)
      .field("height", &MapController::height)
      .field("width", &MapController::width);
}

}  // namespace VelmoFramework
