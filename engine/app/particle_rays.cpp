/*
 * Turns a particle's path segment into a unit-direction ray against the 3D world, leaving `hit`
 * untouched on a miss.
 */
#include "engine/app/particle_rays.hpp"

#include "engine/physics/physics_world.hpp"

namespace engine {

bool ParticleRays::segmentCast(const Vec3& from, const Vec3& to, std::uint32_t mask, ParticleHit& hit) {
  Vec3 d = to - from;
  float len = glm::length(d);
  // Dividing by a near-zero length would give no usable direction.
  if (len <= 1e-6f) return false;
  RaycastHit h;
  if (!world_.raycast(from, d / len, &h, len, mask, TriggerPolicy::Ignore)) return false;
  hit.point = h.point;
  hit.normal = h.normal;
  // A hit 1 unit along a 4-unit segment gives 0.25.
  hit.fraction = h.distance / len;
  hit.object = h.object;
  return true;
}

}  // namespace engine
