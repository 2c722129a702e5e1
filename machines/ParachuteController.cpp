/*
 * Wearing stores the part and the wearer once the human accepts; opening then needs only the part,
 * while closing looks the wearer up again.
 */
#include "machines/ParachuteController.hpp"

#include "humans/HumanController.hpp"
#include "machines/WornAccessory.hpp"

namespace VelmoFramework {

void ParachuteController::ApplyAccessoryToHuman(engine::GameObject* accessory, engine::GameObject* part) {
  if (engine::GameObject* wearer = WearOnBodyPart(accessory, part, kWornScale, kWornPosition)) {
    bodyPart = engine::Ref<engine::GameObject>(part);
    human = engine::Ref<engine::GameObject>(wearer);
  }
}

void ParachuteController::Active() {
  if (bodyPart) isOpen = true;
}

// A wearer that is dead, gone or without a HumanController leaves isOpen as it was.
void ParachuteController::Deactive() {
  engine::GameObject* wearer = human.get();
  const HumanController* h = wearer ? wearer->getComponent<HumanController>() : nullptr;
  if (bodyPart && h && !h->isDied) isOpen = false;
}

}  // namespace VelmoFramework
