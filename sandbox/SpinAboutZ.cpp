/*
 * Turns the object by a small local rotation each update, sized by the frame's time step; a zero
 * rate leaves the transform untouched.
 */
#include "sandbox/SpinAboutZ.hpp"

#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"

namespace VelmoFramework {

void SpinAboutZ::reflect(engine::Reflector<SpinAboutZ>& r) {
  r.field("degreesPerSecond", &SpinAboutZ::degreesPerSecond);
}

void SpinAboutZ::onUpdate() {
  if (degreesPerSecond == 0.0f) return;
  engine::Transform& t = transform();
  // The turn multiplies on the right, so it is about the object's own z; 90 degrees per second
  // over 0.02 s adds 1.8 degrees.
  t.setLocalRotation(t.localRotation() * engine::euler(0.0f, 0.0f, degreesPerSecond * scene().time().delta()));
}

}  // namespace VelmoFramework
