/*
 * Moves a pooled projectile with a tween and finds its targets by casting a box ahead, not by
 * physics contacts. StartMove binds the launch arguments into a hit test, Fly attaches that test
 * to the tween, and HitTest filters what CastAhead finds before applying the consequences. A hit
 * or the end of the flight leads back to the pool, while a reset destroys the object.
 * isTriggerWater is the state of one flight and is cleared on both spawn and despawn.
 */
#include "weapons/BaseBulletController.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TagConfig.hpp"
#include "weapons/ProjectileEffects.hpp"

namespace VelmoFramework {

namespace {

GameEvents* Events() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameEvents.get() : nullptr;
}

int WaterLayer() { return LayermaskConfig::LayerOf(LayermaskConfig::Layer_Water); }
int DefaultLayer() { return LayermaskConfig::LayerOf(LayermaskConfig::Layer_Default); }

// The splash a liquid's tag makes; none for any other tag.
std::optional<PrefabName> SplashOf(const engine::GameObject& liquid) {
  if (liquid.compareTag(TagConfig::Water)) return PrefabName::WaterSplash;
  if (liquid.compareTag(TagConfig::Acid)) return PrefabName::AcidSplash;
  if (liquid.compareTag(TagConfig::Lava)) return PrefabName::LavaSplash;
  return std::nullopt;
}

}  // namespace

void BaseBulletController::reflect(engine::Reflector<BaseBulletController>& r) {
  r.base<BaseObjectController>()
      .field("speedMove", &BaseBulletController::speedMove)
      .field("distanceRaycast", &BaseBulletController::distanceRaycast);
}

void BaseBulletController::InitObject() {
  BaseObjectController::InitObject();
  // The handler captures this, so OnRemoved has to unsubscribe before the object is gone.
  if (GameEvents* events = Events()) events->onResetGame.subscribe(this, [this] { DestroyThis(); });
}

void BaseBulletController::OnSpawn() {
  BaseObjectController::OnSpawn();
  isTriggerWater = false;
}

void BaseBulletController::OnDespawn() {
  BaseObjectController::OnDespawn();
  // The tween also drives the hit tests, so killing it stops both the movement and the casting of
  // a pooled copy.
  scene().tweens().kill(transform());
  isTriggerWater = false;
}

void BaseBulletController::OnRemoved() {
  BaseObjectController::OnRemoved();
  if (GameEvents* events = Events()) events->onResetGame.unsubscribeAll(this);
}

void BaseBulletController::DestroyThis() { scene().destroy(&gameObject()); }

void BaseBulletController::StartMove(float damageBullet, float scale, int excludeLayer,
                                     const std::vector<engine::GameObject*>& excludeObjects) {
  // Handles, not pointers: the flight outlives this frame.
  std::vector<engine::Ref<engine::GameObject>> excluded(excludeObjects.begin(), excludeObjects.end());
  // Speed uses the size of the scale alone: at speedMove 60, scales 2 and -2 both give 120 units
  // per second.
  Fly(scale, speedMove * std::abs(scale), [this, damageBullet, scale, excludeLayer, excluded = std::move(excluded)] {
    HitTest(damageBullet, scale, excludeLayer, excluded);
  });
}

void BaseBulletController::Fly(float scale, float speed, std::function<void()> hitTest) {
  engine::Transform& t = transform();
  t.setLocalScale(engine::Vec3(scale));
  engine::Tweens& tweens = scene().tweens();
  // A move left on this transform would pull against the new one and keep running the old launch's
  // hit test.
  tweens.kill(t);
  // The third argument is a speed because of speedBased: 1000 units at 60 per second take about
  // 16.7 s. The test runs at the start too, so a target right in front is found before the first
  // step.
  tweens.move(t, t.position() + t.right() * kFlightLength, speed)
      .speedBased()
      .ease(engine::Ease::Linear)
      .clock(engine::TweenClock::Game)
      .owner(this)
      .onStart(hitTest)
      .onUpdate(hitTest)
      .onComplete([this] { SimplePool::Despawn(&gameObject()); });
}

bool BaseBulletController::CastAhead(engine::RaycastHit& hit) {
  auto* world = scene().system<engine::PhysicsWorld>();
  // Nothing is cast for a projectile that has been deactivated, even if a tween callback still
  // arrives.
  if (!world || !gameObject().activeInHierarchy()) return false;
  const engine::Transform& t = transform();
  return world->boxCast(t.position(), kCastHalfExtents, t.right(), &hit, engine::identityQuat(), distanceRaycast);
}

// Answers true for each water collider, but only the first one in a flight uses up the splash,
// even when its tag has no effect assigned.
bool BaseBulletController::PassesLiquid(const engine::RaycastHit& hit) {
  engine::GameObject& struck = hit.collider->gameObject();
  if (struck.layer() != WaterLayer()) return false;
  if (!isTriggerWater) {
    isTriggerWater = true;
    if (std::optional<PrefabName> splash = SplashOf(struck)) SpawnEffect(*splash, hit.point, engine::identityQuat());
  }
  return true;
}

bool BaseBulletController::IsExcluded(const engine::RaycastHit& hit, int excludeLayer,
                                      const std::vector<engine::Ref<engine::GameObject>>& excludeObjects) {
  // The layer is read from the hit body's object but the list is compared with the collider's own
  // object, so listing a body does not cover colliders on its children. A handle whose object is
  // gone matches nothing here.
  if (hit.object && hit.object->layer() == excludeLayer) return true;
  const engine::GameObject* struck = &hit.collider->gameObject();
  return std::any_of(excludeObjects.begin(), excludeObjects.end(),
                     [struck](const engine::Ref<engine::GameObject>& o) { return o.get() == struck; });
}

bool BaseBulletController::HitTest(float damageBullet, float scale, int excludeLayer,
                                   const std::vector<engine::Ref<engine::GameObject>>& excludeObjects) {
  engine::RaycastHit hit;
  if (!CastAhead(hit)) return false;
  // The cast reports one hit, so passing a collider ends this test and the next update casts again
  // from further on. PassesLiquid comes first because it also makes the splash, which must happen
  // even if the water would be excluded.
  if (PassesLiquid(hit) || hit.collider->gameObject().layer() == DefaultLayer() ||
      IsExcluded(hit, excludeLayer, excludeObjects))
    return false;

  engine::GameObject* body = hit.object;
  // A set iGorne flag skips its one consequence; the others, the callback and the return to the
  // pool still follow. Damage 10 at scale -2 arrives as 20.
  if (!iGorneTakeDamage)
    if (auto* target = body->getComponent<IDamage>())
      target->TakeDamage(damageBullet * std::abs(scale), hit.point, SourceTakeDamage::Bullet);
  if (!iGorneBleedingEffect)
    if (auto* effect = body->getComponent<IEffectHuman>())
      effect->BleedingEffect(hit.point, kBleedRadius, kBleedHardness);
  if (!iGorneSpawnEffect) SpawnImpactEffects(hit);
  // Only a hit with a rigid body can be pushed. At speedMove 60 the force is 60 x 80 = 4800; the
  // launch scale does not enter into it.
  if (!iGorneTakeForce)
    if (engine::RigidBody* rb = hit.body)
      rb->addForceAtPosition(transform().right() * (speedMove * kPushFactor), hit.point, engine::ForceMode::Force);
  // Called before the return to the pool, while the projectile is still active at the place of the
  // hit.
  if (callBackBulletTrigger) callBackBulletTrigger(hit);
  ReturnToPool();
  return true;
}

void BaseBulletController::SpawnImpactEffects(const engine::RaycastHit& hit) {
  // The struck object's material decides spark and sound, and either may be absent; the smoke
  // below does not depend on it.
  const ImpactByMaterial impact = ImpactOf(hit.object->getComponent<IGeneralObject>());
  if (impact.spark) SpawnEffect(*impact.spark, hit.point, engine::identityQuat());
  if (impact.sound)
    if (GameMgr* root = GameMgr::instance(); root && root->audioMgr) root->audioMgr->PlaySound(*impact.sound, false);
  const engine::Transform& t = transform();
  // The smoke is turned by the projectile's z angle and takes its scale, so it follows the
  // direction and size of the shot.
  const float z = t.eulerAngles().z;
  if (engine::GameObject* smoke =
          SpawnEffect(PrefabName::EffectDirectionSmoke, hit.point, engine::euler(-z, 90.0f, -90.0f)))
    smoke->transform().setLocalScale(t.localScale());
}

void BaseBulletController::ReturnToPool() {
  SimplePool::Despawn(&gameObject());
  scene().tweens().kill(transform());
}

}  // namespace VelmoFramework
