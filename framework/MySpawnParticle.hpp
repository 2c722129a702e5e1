#pragma once
// Emits pooled copies of one template from a point at a steady rate, spread over the disc of
// its particle system's shape radius. Play and Stop come from outside (animation events or
// bound controls); activation starts nothing and deactivation ends the emission.
//
// Template fields: "particlePrefab" is the resource path of the emitted template.
#include <cstdint>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/render/particles.hpp"

namespace VelmoFramework {

class MySpawnParticle : public engine::Component {
 public:
  static void reflect(engine::Reflector<MySpawnParticle>& r);

  std::string particlePrefab;
  std::int32_t minEmision = 0;
  std::int32_t maxEmision = 0;  // excluded from the draw
  bool isLoop = false;
  engine::Ref<engine::GameObject> trSpawnPoint;    // the first child
  engine::Ref<engine::ParticleSystem> m_particle;  // on the object itself
  engine::RoutineHandle corouSpawn;
  bool isPlaying = false;

  void Play(float delaySpawn);
  void Stop();

  // The emitted template, loaded on first use (null when the path names none).
  engine::GameObject* ParticleTemplate();

  void onCreate() override;
  void onDisable() override;

 private:
  engine::Routine ieSpawn(float delaySpawn);
  void EmitOne();

  engine::Ref<engine::GameObject> prefab_;
};

}  // namespace VelmoFramework
