#pragma once
// Fire: a root the player turns by touch; its child particle system throws flames along the
// root's up axis, and FirePaticleController sets alight what they hit.
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/render/particles.hpp"
#include "sandbox/BasePowerItemController.hpp"

namespace VelmoFramework {

// Reads damage and para1 (the radius), which the flames do not use.
class FireItemController : public BasePowerItemController {
 public:
  static void reflect(engine::Reflector<FireItemController>& r);
};

// On a fire particle system: every particle hit sets the object alight, a body part through
// its IEffectHuman form (no source) and an item through IGeneralObject.
class FirePaticleController : public engine::Component, public engine::ParticleCollisionListener {
 public:
  static void reflect(engine::Reflector<FirePaticleController>& r);

  engine::Ref<engine::ParticleSystem> part;
  std::vector<engine::ParticleCollisionEvent> collisionEvents;

  void onStart() override;
  void onParticleCollision(engine::GameObject& other) override;
};

}  // namespace VelmoFramework
