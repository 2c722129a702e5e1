#include "sandbox/WeatherItem.hpp"

#include "engine/core/reflect.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"

namespace VelmoFramework {

namespace {

// The field of view at which the weather sits `offSet` above the camera.
constexpr float kReferenceFieldOfView = 25.0f;

}  // namespace

void WeatherItem::reflect(engine::Reflector<WeatherItem>& r) { r.field("offSet", &WeatherItem::offSet); }

void WeatherItem::onEnable() { startRoutine(iePlaceAboveCamera()); }

engine::Routine WeatherItem::iePlaceAboveCamera() {
  for (;;) {
    co_await engine::wait::endOfFrame();
    PlaceAboveCamera();
  }
}

void WeatherItem::PlaceAboveCamera() {
  const engine::Camera* cam = engine::Camera::main(scene());
  if (!cam) return;  // nothing to cover
  engine::Vec3 at = cam->transform().position() +
                    engine::Vec3(0.0f, 1.0f, 0.0f) * (offSet * cam->fieldOfView / kReferenceFieldOfView);
  at.z = 0.0f;
  transform().setPosition(at);
}

}  // namespace VelmoFramework
