/*
 * Wearing records the body part and its human only after the human accepts the jetpack; that part
 * reference then gates the flying flag, so an unworn jetpack ignores start and stop.
 */
#include "machines/JetpackController.hpp"

#include "machines/WornAccessory.hpp"

namespace VelmoFramework {

void JetpackController::ApplyAccessoryToHuman(engine::GameObject* accessory, engine::GameObject* part) {
  if (engine::GameObject* wearer = WearOnBodyPart(accessory, part, kWornScale, kWornPosition)) {
    bodyPart = engine::Ref<engine::GameObject>(part);
    human = engine::Ref<engine::GameObject>(wearer);
  }
}

void JetpackController::Active() {
  if (bodyPart && !isFlying) isFlying = true;
}

void JetpackController::Deactive() {
  if (bodyPart && isFlying) isFlying = false;
}

}  // namespace VelmoFramework
