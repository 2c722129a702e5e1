#include "humans/ClothesPartController.hpp"

namespace VelmoFramework {

void ClothesPartController::reflect(engine::Reflector<ClothesPartController>& r) {
  r.base<BaseObjectController>()
      .field("health", &ClothesPartController::health)
      .field("materialType", &ClothesPartController::materialType);
}

void ClothesPartController::SetHealth(float value) {
  health = value;
  if (health <= 0.0f) materialType = MaterialType::Fabric;
}

}  // namespace VelmoFramework
