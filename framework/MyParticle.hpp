#pragma once
// A pooled particle effect that flies and returns itself: on each activation it moves along
// its forward axis toward the point 10 units ahead at a random speed from [minSpeed,
// maxSpeed] units per second, and goes back to the pool after its particle system's start
// lifetime (game time).
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/render/particles.hpp"

namespace VelmoFramework {

class MyParticle : public engine::Component {
 public:
  static void reflect(engine::Reflector<MyParticle>& r);

  // How far ahead the flight aims.
  static constexpr float kFlightDistance = 10.0f;

  float minSpeed = 0.0f;
  float maxSpeed = 0.0f;
  // The first particle system on the object or below it.
  engine::Ref<engine::ParticleSystem> m_particle;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  engine::Routine ieDespawn(float seconds);
};

}  // namespace VelmoFramework
