#pragma once
// Keeps a weather object above the main camera so that it covers the view: at the end of
// every frame while enabled, at the camera's position plus world up x `offSet` scaled by the
// camera's field of view over 25 (zooming out raises it with the view's top), on the arena's
// plane z = 0.
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace VelmoFramework {

class WeatherItem : public engine::Component {
 public:
  static void reflect(engine::Reflector<WeatherItem>& r);

  // The first placement is at the end of the frame it is enabled in; disabling ends the
  // routine.
  void onEnable() override;

  float offSet = 10.0f;  // the height above the camera at a field of view of 25

 private:
  engine::Routine iePlaceAboveCamera();
  void PlaceAboveCamera();
};

}  // namespace VelmoFramework
