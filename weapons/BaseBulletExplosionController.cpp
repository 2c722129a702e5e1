/*
 * Replaces the plain projectile's hit with a blast while reusing its flight, cast, liquid and
 * exclusion steps. StartMove binds HitTestExplosion to the flight; that method deals the direct
 * hit and then calls Explosion, which spreads the blast, shows the effect and ends the flight. The
 * subclasses set their sound and effect in InitObject, before a launch can use them.
 */
#include "weapons/BaseBulletExplosionController.hpp"

#include <cmath>

#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "engine/physics/collider.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TagConfig.hpp"
#include "weapons/BulletBlast.hpp"
#include "weapons/ProjectileEffects.hpp"

namespace VelmoFramework {

void BaseBulletExplosionController::reflect(engine::Reflector<BaseBulletExplosionController>& r) {
  r.base<BaseBulletController>()
      .field("radiusEffect", &BaseBulletExplosionController::radiusEffect)
      .field("maxForceExplosion", &BaseBulletExplosionController::maxForceExplosion)
      .field("upwardForce", &BaseBulletExplosionController::upwardForce)
      .field("soundExplosionID", &BaseBulletExplosionController::soundExplosionID);
}

void BaseBulletExplosionController::StartMove(float damageBullet, float scale, int excludeLayer,
                                              const std::vector<engine::GameObject*>& excludeObjects) {
  std::vector<engine::Ref<engine::GameObject>> excluded(excludeObjects.begin(), excludeObjects.end());
  // The scale is not passed on to the hit test: direct damage stays unscaled, and Explosion reads
  // the size back from the transform.
  Fly(scale, speedMove * scale, [this, damageBullet, excludeLayer, excluded = std::move(excluded)] {
    HitTestExplosion(damageBullet, excludeLayer, excluded);
  });
}

// The iGorne flags and callBackBulletTrigger are not consulted on this path, so setting them does
// not change an explosive hit.
bool BaseBulletExplosionController::HitTestExplosion(
    float damageBullet, int excludeLayer, const std::vector<engine::Ref<engine::GameObject>>& excludeObjects) {
  engine::RaycastHit hit;
  if (!CastAhead(hit)) return false;
  // Unlike the standard projectile's, "Default" colliders stop it.
  if (PassesLiquid(hit) || IsExcluded(hit, excludeLayer, excludeObjects)) return false;

  if (GameMgr* root = GameMgr::instance(); root && root->audioMgr) root->audioMgr->PlaySound(soundExplosionID, false);
  engine::GameObject* body = hit.object;
  if (auto* target = body->getComponent<IDamage>())
    target->TakeDamage(damageBullet, hit.point, SourceTakeDamage::Bullet);
  if (auto* effect = body->getComponent<IEffectHuman>())
    effect->BleedingEffect(hit.point, kBleedRadius, kBleedHardness);
  Explosion(hit.point);
  return true;
}

void BaseBulletExplosionController::Explosion(const engine::Vec3& posHit) {
  // Fly stored the launch scale on the transform. At scale 2 a radiusEffect of 3 becomes 6 and
  // both force values double, while the row damage is passed on as it is.
  const float s = std::abs(transform().localScale().y);
  BulletBlast(*this, {damage, radiusEffect * s, maxForceExplosion * s, upwardForce * s});
  if (explosionPrefab) SpawnEffect(*explosionPrefab, posHit, engine::identityQuat());
  // Comes last because the blast is worked out from this projectile, which must not be back in the
  // pool by then.
  ReturnToPool();
}

void BulletRocketLauncher::reflect(engine::Reflector<BulletRocketLauncher>& r) {
  r.base<BaseBulletExplosionController>();
}

void BulletRocketLauncher::InitObject() {
  BaseBulletExplosionController::InitObject();
  // Assigned after the base step, this replaces whatever value soundExplosionID held before,
  // including one set through its reflected field.
  soundExplosionID = SoundID::TomahawkExplosion;
  explosionPrefab = PrefabName::RocketExplosion;
}

void BulletNaval::reflect(engine::Reflector<BulletNaval>& r) { r.base<BaseBulletExplosionController>(); }

void BulletNaval::InitObject() {
  BaseBulletExplosionController::InitObject();
  soundExplosionID = SoundID::BulletNavalExplosion;
  explosionPrefab = PrefabName::BulletNavalExplosion;
}

void BulletTitanLaser::reflect(engine::Reflector<BulletTitanLaser>& r) { r.base<BaseBulletExplosionController>(); }

void BulletTitanLaser::InitObject() {
  BaseBulletExplosionController::InitObject();
  // Shares the naval shell's sound; only the explosion effect differs between the two.
  soundExplosionID = SoundID::BulletNavalExplosion;
  explosionPrefab = PrefabName::BulletTitanLaserExplosion;
}

}  // namespace VelmoFramework
