/*
 * Copies one camera's field of view onto another at each update; the copy runs one way, and with
 * either reference empty nothing is written.
 */
#include "sandbox/UpdatePostCam.hpp"

#include "engine/core/reflect.hpp"
#include "engine/render/camera.hpp"

namespace VelmoFramework {

void UpdatePostCam::reflect(engine::Reflector<UpdatePostCam>& r) {
  r.field("mainCam", &UpdatePostCam::mainCam).field("subCam", &UpdatePostCam::subCam);
}

void UpdatePostCam::onUpdate() {
  const engine::Camera* from = mainCam.get();
  engine::Camera* to = subCam.get();
  if (from && to) to->fieldOfView = from->fieldOfView;
}

}  // namespace VelmoFramework
