/*
 * Takes its own particle system in onStart and asks it, at each collision callback, for the events
 * with the object hit.
 */
#include "sandbox/FireItemController.hpp"

#include "engine/core/reflect.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

void FireItemController::reflect(engine::Reflector<FireItemController>& r) { r.base<BasePowerItemController>(); }

void FirePaticleController::reflect(engine::Reflector<FirePaticleController>&) {}

void FirePaticleController::onStart() {
  part = engine::Ref<engine::ParticleSystem>(getComponent<engine::ParticleSystem>());
  collisionEvents.clear();
}

void FirePaticleController::onParticleCollision(engine::GameObject& other) {
  engine::ParticleSystem* system = part.get();
  // Nothing burns before onStart has run or where there is no particle system.
  if (!system) return;
  collisionEvents = system->collisionEvents(other);
  IEffectHuman* human = other.getComponent<IEffectHuman>();
  IGeneralObject* general = other.getComponent<IGeneralObject>();
  // StartBurn runs once per event, so three events in one callback give three calls.
  for (std::size_t i = 0; i < collisionEvents.size(); ++i) {
    if (human) human->StartBurn(nullptr);
    if (general) general->StartBurn();
  }
}

}  // namespace VelmoFramework
