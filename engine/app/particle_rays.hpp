#pragma once
// The particle collision query the app installs: particles collide with the 3D world
// through its ray queries (triggers never stop them).
#include "engine/render/particles.hpp"

namespace engine {

class PhysicsWorld;

class ParticleRays : public ParticleCollisionQuery {
 public:
  explicit ParticleRays(PhysicsWorld& world) : world_(world) {}
  bool segmentCast(const Vec3& from, const Vec3& to, std::uint32_t mask, ParticleHit& hit) override;

 private:
  PhysicsWorld& world_;
};

}  // namespace engine
