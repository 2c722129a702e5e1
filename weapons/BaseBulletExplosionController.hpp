#pragma once
// The exploding projectile: the standard projectile's launch and box-cast flight, but on a hit
// (which "Default" colliders make too) it plays its explosion sound, gives the struck body the
// launcher's damage unscaled as a Bullet hit and a bleeding, and blasts: every selectable body
// within radiusEffect x |local y scale| takes a share of the projectile's own row damage that
// falls off with distance, and the engine's explosion force (BulletBlast). The subclasses only
// choose the sound and the explosion effect.
#include <optional>
#include <vector>

#include "engine/core/ref.hpp"
#include "framework/GameEnums.hpp"
#include "weapons/BaseBulletController.hpp"

namespace VelmoFramework {

class BaseBulletExplosionController : public BaseBulletController {
 public:
  static void reflect(engine::Reflector<BaseBulletExplosionController>& r);

  // --- Fields ---------------------------------------------------------------------------
  float radiusEffect = 3.0f;       // blast radius at scale 1; set by the template
  float maxForceExplosion = 0.0f;  // explosion force at scale 1; set by the template
  float upwardForce = 0.0f;        // upward modifier at scale 1; set by the template
  SoundID soundExplosionID = SoundID::BombExplosion;
  // The effect taken from its pool where the projectile strikes; none without one. Set by the
  // subclasses (no template names it).
  std::optional<PrefabName> explosionPrefab;

  // --- Virtual operations, in slot order ------------------------------------------------
  // The standard launch at speedMove x scale (the launchers pass positive scales), with the
  // explosive hit test.
  void StartMove(float damageBullet, float scale, int excludeLayer,
                 const std::vector<engine::GameObject*>& excludeObjects) override;
  // The blast at the projectile's position, the effect at `posHit`, then back to the pool.
  virtual void Explosion(const engine::Vec3& posHit);

 protected:
  // The cast and its consequences; true when it struck.
  bool HitTestExplosion(float damageBullet, int excludeLayer,
                        const std::vector<engine::Ref<engine::GameObject>>& excludeObjects);
};

// The rocket launcher's rocket: TomahawkExplosion, RocketExplosion.
class BulletRocketLauncher : public BaseBulletExplosionController {
 public:
  static void reflect(engine::Reflector<BulletRocketLauncher>& r);
  void InitObject() override;
};

// The naval turret's shell: BulletNavalExplosion, BulletNavalExplosion.
class BulletNaval : public BaseBulletExplosionController {
 public:
  static void reflect(engine::Reflector<BulletNaval>& r);
  void InitObject() override;
};

// The special characters' laser bolt: BulletNavalExplosion, BulletTitanLaserExplosion.
class BulletTitanLaser : public BaseBulletExplosionController {
 public:
  static void reflect(engine::Reflector<BulletTitanLaser>& r);
  void InitObject() override;
};

}  // namespace VelmoFramework
