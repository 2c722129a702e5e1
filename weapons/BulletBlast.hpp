#pragma once
// The blast of an exploding projectile, at the projectile's position P: every collider on the
// selectable layers within the radius that has a body and is not on the projectile's own
// object takes, through its own object's IDamage, lerp(damage, 0, d / r) as an Explosion hit
// at P (d: from P to the collider's object's position, so a body whose collider reaches in
// while its position lies beyond r takes nothing), and gives its body the engine's explosion
// force in force mode. Each collider counts on its own: a body with two colliders in range is
// hit and pushed twice.
#include "engine/core/object.hpp"

namespace VelmoFramework {

struct BulletBlastValues {
  float damage = 0.0f;
  float radius = 0.0f;
  float force = 0.0f;
  float upward = 0.0f;
};

void BulletBlast(engine::Component& projectile, const BulletBlastValues& values);

}  // namespace VelmoFramework
