#include "sandbox/WaterPoolController.hpp"

#include "engine/core/reflect.hpp"
#include "engine/core/transform.hpp"

namespace VelmoFramework {

void WaterPoolController::reflect(engine::Reflector<WaterPoolController>& /*r*/) {}

float WaterPoolController::GetLevelLiquid() const {
  const engine::Transform* level = transform().parent();
  return level ? level->localScale().y : 0.0f;
}

}  // namespace VelmoFramework
