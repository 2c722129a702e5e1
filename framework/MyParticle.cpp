/*
 * Runs one pooled flight per activation. onCreate finds the particle system once; onEnable starts
 * the despawn timer and the movement side by side, and onDisable cancels both so that a reused
 * object starts with neither left over.
 */
#include "framework/MyParticle.hpp"

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

void MyParticle::reflect(engine::Reflector<MyParticle>& r) {
  r.field("minSpeed", &MyParticle::minSpeed).field("maxSpeed", &MyParticle::maxSpeed);
}

void MyParticle::onCreate() {
  auto* system = gameObject().getComponentInChildren<engine::ParticleSystem>(true);
  m_particle = engine::Ref<engine::ParticleSystem>(system);
  if (!m_particle)
    engine::log::warn("MyParticle: no particle system, so the effect never returns itself", &gameObject());
}

void MyParticle::onEnable() {
  // The system's lifetime is a constant in these templates; with a range, the longest.
  if (m_particle) startRoutine(ieDespawn(m_particle->startLifetime.max));
  const float speed = engine::rng().floatRange(minSpeed, maxSpeed);
  // speedBased() makes the third argument of move a speed: at 5 units per second the 10 units take
  // 2 s. A speed of zero or less skips the tween, and the effect stays in place until it despawns.
  if (speed > 0.0f) {
    engine::Transform& t = transform();
    scene()
        .tweens()
        .move(t, t.position() + t.forward() * kFlightDistance, speed)
        .speedBased()
        .clock(engine::TweenClock::Game)
        .owner(this);
  }
}

void MyParticle::onDisable() {
  stopAllRoutines();
  scene().tweens().kill(transform());
}

engine::Routine MyParticle::ieDespawn(float seconds) {
  co_await engine::wait::seconds(seconds);
  SimplePool::Despawn(&gameObject(), false);
}

}  // namespace VelmoFramework
