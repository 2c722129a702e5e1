/*
 * Reads the camera's position afresh on each update through the current GameplayMgr, and leaves
 * the rotation as it was while either is absent.
 */
#include "sandbox/LookAtCamera.hpp"

#include "engine/core/reflect.hpp"
#include "engine/render/camera.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

void LookAtCamera::reflect(engine::Reflector<LookAtCamera>&) {}

void LookAtCamera::onUpdate() {
  const GameplayMgr* gameplay = GameplayMgr::Current();
  const engine::Camera* cam = gameplay ? gameplay->mainCam.get() : nullptr;
  if (cam) transform().lookAt(cam->transform().position());
}

}  // namespace VelmoFramework
