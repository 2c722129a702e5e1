/*
 * Takes its drawing, watching and saving from the bar visual, adding one flag after the base
 * set-up.
 */
#include "sandbox/SpringSpiral.hpp"

namespace VelmoFramework {

void SpringSpiral::reflect(engine::Reflector<SpringSpiral>& r) { r.base<ToolFixedDistanceController>(); }

void SpringSpiral::InitObject() {
  ToolFixedDistanceController::InitObject();
  isAllowTargetRotate = true;
}

}  // namespace VelmoFramework
