/*
 * Schedules the object's return to the pool each time it is enabled and cancels it on disable, so
 * a reused object never inherits an old delay. The separate routine waits timeDelay without the
 * random spread.
 */
#include "framework/AutoDeSpawn.hpp"

#include "engine/core/random.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

void AutoDeSpawn::reflect(engine::Reflector<AutoDeSpawn>& r) {
  r.field("timeDelay", &AutoDeSpawn::timeDelay)
      .field("offsetDelay", &AutoDeSpawn::offsetDelay)
      .field("ignoreTimescale", &AutoDeSpawn::ignoreTimescale)
      .field("probalityNoDespawn", &AutoDeSpawn::probalityNoDespawn);
}

void AutoDeSpawn::onEnable() {
  // Drops a return still pending, so the handle tracks a single delay.
  tweenDelay.kill();
  // With timeDelay 2 and offsetDelay 0.5 the delay falls between 1.5 and 2.5 seconds.
  const float delay = timeDelay + engine::rng().floatRange(-offsetDelay, offsetDelay);
  tweenDelay = scene()
                   .tweens()
                   .delayedCall(delay, [this] { SimplePool::Despawn(&gameObject(), false); })
                   .clock(ignoreTimescale ? engine::TweenClock::Real : engine::TweenClock::Game)
                   .owner(this);
}

void AutoDeSpawn::onDisable() { tweenDelay.kill(); }

engine::Routine AutoDeSpawn::ieDelayDespawn() {
  if (ignoreTimescale) co_await engine::wait::realSeconds(timeDelay);
  else co_await engine::wait::seconds(timeDelay);
  if (probalityNoDespawn <= 0.0f) SimplePool::Despawn(&gameObject(), false);
}

}  // namespace VelmoFramework
