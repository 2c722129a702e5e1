/*
 * Spawns pooled copies of a template at random points on a disc, one per step of a coroutine. Play
 * replaces the running routine with a new one, which draws a count, derives the interval and calls
 * EmitOne until the count is reached or, when looping, until it is stopped. Code that ends the
 * routine early has to clear isPlaying itself, since a stopped routine does not reach its own last
 * line.
 */
#include "framework/MySpawnParticle.hpp"

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

void MySpawnParticle::reflect(engine::Reflector<MySpawnParticle>& r) {
  r.field("particlePrefab", &MySpawnParticle::particlePrefab)
      .field("minEmision", &MySpawnParticle::minEmision)
      .field("maxEmision", &MySpawnParticle::maxEmision)
      .field("isLoop", &MySpawnParticle::isLoop);
}

void MySpawnParticle::onCreate() {
  trSpawnPoint = engine::Ref<engine::GameObject>(gameObject().child(0));
  m_particle = engine::Ref<engine::ParticleSystem>(getComponent<engine::ParticleSystem>());
}

engine::GameObject* MySpawnParticle::ParticleTemplate() {
  // A load that gives nothing leaves the reference empty, so the next emission tries again.
  if (!prefab_ && !particlePrefab.empty())
    prefab_ = engine::Ref<engine::GameObject>(engine::TemplateLibrary::of(scene()).load(particlePrefab));
  return prefab_.get();
}

void MySpawnParticle::Play(float delaySpawn) {
  isPlaying = true;
  if (corouSpawn) stopRoutine(corouSpawn);
  corouSpawn = startRoutine(ieSpawn(delaySpawn));
  // An inactive emitter runs no routine, so it is not playing either.
  if (!corouSpawn) isPlaying = false;
}

void MySpawnParticle::Stop() {
  if (!corouSpawn) return;
  stopRoutine(corouSpawn);
  isPlaying = false;
}

void MySpawnParticle::onDisable() {
  isPlaying = false;
  stopAllRoutines();
}

void MySpawnParticle::EmitOne() {
  engine::GameObject* prefab = ParticleTemplate();
  if (!prefab) return;
  // Without a particle system the radius is 0 and the copies come out at the centre.
  const float r = m_particle ? m_particle->shapeRadius() : 0.0f;
  const engine::Vec2 p = engine::rng().insideUnitCircle();
  const engine::Vec3 local(p.x * r, p.y * r, 0.0f);
  engine::Vec3 pos;
  engine::Quat rot;
  if (engine::GameObject* point = trSpawnPoint.get()) {
    // The child itself is moved, so its parent's transform carries into the world position. With
    // radius 2, a draw of (0.5, -0.25) puts it at (1, -0.5).
    point->transform().setLocalPosition(local);
    pos = point->transform().position();
    rot = point->transform().rotation();
  } else {
    // Without a spawn child the object itself is the centre of the disc.
    pos = transform().transformPoint(local);
    rot = transform().rotation();
  }
  SimplePool::Spawn(prefab, pos, rot);
}

engine::Routine MySpawnParticle::ieSpawn(float delaySpawn) {
  isPlaying = true;
  const std::int32_t count = engine::rng().intRange(minEmision, maxEmision);
  if (count <= 0 && delaySpawn <= 0.0f) {
    // No rate to emit at: nothing would ever come out.
    isPlaying = false;
    co_return;
  }
  // A positive delay is the gap itself; otherwise the count is spread over one second, so 4 gives
  // 0.25 s. The check above keeps the divisor positive.
  const float interval = delaySpawn > 0.0f ? delaySpawn : 1.0f / static_cast<float>(count);
  for (std::int32_t i = 0; isLoop || i < count; ++i) {
    EmitOne();
    // The wait also follows the last copy, so isPlaying stays true for one more interval.
    co_await engine::wait::seconds(interval);
  }
  isPlaying = false;
}

}  // namespace VelmoFramework
