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

namespace {

// The liquids by tag and the splash each makes.
struct LiquidSplash {
  std::string_view tag;
  PrefabName splash;
};
constexpr LiquidSplash kLiquidSplashes[] = {
    {TagConfig::Water, PrefabName::WaterSplash},
    {TagConfig::Acid, PrefabName::AcidSplash},
    {TagConfig::Lava, PrefabName::LavaSplash},
};

}  // namespace

void BaseBulletExplosionController::reflect(engine::Reflector<BaseBulletExplosionController>& r) {
  r.base<BaseBulletController>()
      .field("radiusEffect", &BaseBulletExplosionController::radiusEffect)
      .field("maxForceExplosion", &BaseBulletExplosionController::maxForceExplosion)
      .field("upwardForce", &BaseBulletExplosionController::upwardForce)
      .field("soundExplosionID", &BaseBulletExplosionController::soundExplosionID);
}

void BaseBulletExplosionController::OnDespawn() {
  BaseObjectController::OnDespawn();
  scene().tweens().kill(transform());
  isTriggerWater = false;
}

void BaseBulletExplosionController::StartMove(float damageBullet, float scale, int excludeLayer,
                                              const std::vector<engine::GameObject*>& excludeObjects) {
  engine::Transform& t = transform();
  t.setLocalScale(engine::Vec3(scale));
  engine::Tweens& tweens = scene().tweens();
  tweens.kill(t);
  std::vector<engine::Ref<engine::GameObject>> excluded(excludeObjects.begin(), excludeObjects.end());
  auto test = [this, damageBullet, excludeLayer, excluded = std::move(excluded)] {
    HitTestExplosion(damageBullet, excludeLayer, excluded);
  };
  tweens.move(t, t.position() + t.right() * kFlightLength, speedMove * scale)
      .speedBased()
      .ease(engine::Ease::Linear)
      .clock(engine::TweenClock::Game)
      .owner(this)
      .onStart(test)
      .onUpdate(test)
      .onComplete([this] { SimplePool::Despawn(&gameObject()); });
}

bool BaseBulletExplosionController::HitTestExplosion(
    float damageBullet, int excludeLayer, const std::vector<engine::Ref<engine::GameObject>>& excludeObjects) {
  auto* world = scene().system<engine::PhysicsWorld>();
  if (!world || !gameObject().activeInHierarchy()) return false;
  engine::Transform& t = transform();
  engine::RaycastHit hit;
  if (!world->boxCast(t.position(), kCastHalfExtents, t.right(), &hit, engine::identityQuat(), distanceRaycast))
    return false;
  engine::GameObject& struck = hit.collider->gameObject();
  const bool water = struck.layer() == LayermaskConfig::LayerOf(LayermaskConfig::Layer_Water);
  if (water && !isTriggerWater) {
    isTriggerWater = true;
    for (const LiquidSplash& l : kLiquidSplashes)
      if (struck.compareTag(l.tag)) SpawnEffect(l.splash, hit.point, engine::identityQuat());
  }
  // Unlike the standard projectile's, "Default" colliders stop it.
  if (water || IsExcluded(hit, excludeLayer, excludeObjects)) return false;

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
  const float s = std::abs(transform().localScale().y);
  BulletBlast(*this, {damage, radiusEffect * s, maxForceExplosion * s, upwardForce * s});
  if (explosionPrefab) SpawnEffect(*explosionPrefab, posHit, engine::identityQuat());
  ReturnToPool();
}

void BulletRocketLauncher::reflect(engine::Reflector<BulletRocketLauncher>& r) {
  r.base<BaseBulletExplosionController>();
}

void BulletRocketLauncher::InitObject() {
  BaseBulletExplosionController::InitObject();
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
  soundExplosionID = SoundID::BulletNavalExplosion;
  explosionPrefab = PrefabName::BulletTitanLaserExplosion;
}

}  // namespace VelmoFramework
