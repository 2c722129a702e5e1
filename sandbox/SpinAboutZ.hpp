#pragma once
// Turns its object about its own z axis at a steady rate of game time, so a pause holds it:
// the black hole's accretion ring, the Pull power's swirl.
#include "engine/core/object.hpp"

namespace VelmoFramework {

class SpinAboutZ : public engine::Component {
 public:
  static void reflect(engine::Reflector<SpinAboutZ>& r);

  float degreesPerSecond = 0.0f;

  void onUpdate() override;
};

}  // namespace VelmoFramework
