#pragma once
// Returns its object to the pool a while after each activation: timeDelay plus a random
// spread of +-offsetDelay seconds, on real time when ignoreTimescale is set (so it runs
// through a pause), on game time otherwise. Deactivation cancels the pending return.
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/tween.hpp"

namespace VelmoFramework {

class AutoDeSpawn : public engine::Component {
 public:
  static void reflect(engine::Reflector<AutoDeSpawn>& r);

  float timeDelay = 0.0f;
  float offsetDelay = 0.0f;
  bool ignoreTimescale = false;
  float probalityNoDespawn = -1.0f;
  engine::TweenHandle tweenDelay;

  void onEnable() override;
  void onDisable() override;

  // Waits timeDelay on the same clock and returns the object only when probalityNoDespawn
  // is at most 0. Activation does not start it; a caller may.
  engine::Routine ieDelayDespawn();
};

}  // namespace VelmoFramework
