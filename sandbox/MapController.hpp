#pragma once
// An arena template's description of itself: the inner bounds the camera pan is kept in,
// and the arena's extent. Set on the template.
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace VelmoFramework {

class MapController : public engine::Component {
 public:
  static void reflect(engine::Reflector<MapController>& r);

  engine::Vec3 minBound{0.0f};
  engine::Vec3 maxBound{0.0f};
  float length = 0.0f;  // along x
  float height = 0.0f;  // along y
  float width = 0.0f;   // along z
};

}  // namespace VelmoFramework
