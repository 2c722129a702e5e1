/*
 * Gives three projectiles their own behaviour by overriding the base's lifecycle hooks. The resize
 * bolt and the acid glob switch off the base's hit effects in InitObject and install a callback
 * that receives the hit instead. The glob and the sine pulse are reused through spawn and despawn,
 * so what one flight starts, a timer or an endless swing, is stopped in OnDespawn before the next.
 */
#include "weapons/BulletSubclasses.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/random.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/line_renderer.hpp"
#include "framework/SimplePool.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "sandbox/VehiclePartSeam.hpp"
#include "weapons/ProjectileEffects.hpp"

namespace VelmoFramework {

namespace {

// The base's own consequences are all left out: the callback is the whole hit.
void IgnoreEverything(BaseBulletController& b) {
  b.iGorneBleedingEffect = true;
  b.iGorneTakeDamage = true;
  b.iGorneSpawnEffect = true;
  b.iGorneTakeForce = true;
}

}  // namespace

// --- BulletResizeObject ------------------------------------------------------------------

void BulletResizeObject::reflect(engine::Reflector<BulletResizeObject>& r) {
  r.base<BaseBulletController>().field("isScaleDown", &BulletResizeObject::isScaleDown);
}

void BulletResizeObject::InitObject() {
  BaseBulletController::InitObject();
  IgnoreEverything(*this);
  // The direction is chosen once, here: changing isScaleDown later has no effect until InitObject
  // runs again.
  if (isScaleDown) callBackBulletTrigger = [this](const engine::RaycastHit& hit) { ScaleDownObject(hit); };
  else callBackBulletTrigger = [this](const engine::RaycastHit& hit) { ScaleUpObject(hit); };
}

void BulletResizeObject::ResizeStruck(const engine::RaycastHit& hit, float step) {
  engine::GameObject* body = hit.object;
  if (!body || !body->getComponent<IBaseActionObject>()) return;
  // The absolute value lets a mirrored object grow properly: a scale of -1 stepped up gives 1.3,
  // not -0.7. At the limits, 4.9 stepped up gives 5 and 0.4 stepped down gives 0.3.
  const float size = std::clamp(std::abs(body->transform().localScale().x) + step, kMinSize, kMaxSize);
  engine::GameObject* resized = body;
  // The size was read from the struck piece, but for a vehicle it is applied to the parent that
  // the piece reports; without a parent nothing is resized.
  if (auto* piece = body->getComponent<IVehiclePart>()) resized = piece->GetParentControll();
  if (!resized) return;
  if (auto* action = resized->getComponent<IBaseActionObject>()) action->Resize(size);
}

// --- BulletAcidController ----------------------------------------------------------------

void BulletAcidController::reflect(engine::Reflector<BulletAcidController>& r) { r.base<BaseBulletController>(); }

void BulletAcidController::InitObject() {
  BaseBulletController::InitObject();
  IgnoreEverything(*this);
  callBackBulletTrigger = [this](const engine::RaycastHit& hit) { TriggerTarget(hit); };
}

void BulletAcidController::OnSpawn() {
  BaseBulletController::OnSpawn();
  // Drops a timer left from an earlier flight, which could otherwise cut this one short.
  tweenDelayDespawn.kill();
  tweenDelayDespawn = scene()
                          .tweens()
                          .delayedCall(kLifetime, [this] { SimplePool::Despawn(&gameObject()); })
                          .clock(engine::TweenClock::Game)
                          .owner(this);
}

void BulletAcidController::OnDespawn() {
  BaseBulletController::OnDespawn();
  // A glob that hits something returns to the pool before its time is up; a timer left running
  // would despawn it again, perhaps in the middle of its next flight.
  tweenDelayDespawn.kill();
}

void BulletAcidController::StartMove(float damageBullet, float scale, int excludeLayerArg,
                                     const std::vector<engine::GameObject*>& excludeObjectsArg) {
  // TriggerTarget checks hits against these copies, so they are replaced at each launch and
  // nothing carries over from the previous shooter.
  excludeLayer = excludeLayerArg;
  excludeObjects.assign(excludeObjectsArg.begin(), excludeObjectsArg.end());
  engine::Transform& t = transform();
  engine::Vec3 euler = t.eulerAngles();
  // Turned before the base's StartMove, so the base finds the new heading in place: a z angle of
  // 90 ends between 87 and 93.
  euler.z += engine::rng().floatRange(-kSpread, kSpread);
  t.setEulerAngles(euler);
  BaseBulletController::StartMove(damageBullet, scale, excludeLayerArg, excludeObjectsArg);
}

void BulletAcidController::TriggerTarget(const engine::RaycastHit& hit) {
  engine::GameObject* body = hit.object;
  // Excluded hits return before the splash and the despawn, so the glob flies on through them.
  if (!body || body->layer() == excludeLayer) return;
  if (std::any_of(excludeObjects.begin(), excludeObjects.end(),
                  [body](const engine::Ref<engine::GameObject>& o) { return o.get() == body; }))
    return;
  // The two lookups are independent: an object offering both is killed and also injected, and one
  // offering neither still gets the splash and uses up the glob.
  if (auto* live = body->getComponent<ILiveObject>()) live->Dead();
  if (auto* part = body->getComponent<BaseBodyPartController>()) part->InjectAcid(body->transform().position());
  SpawnEffect(PrefabName::AcidSplash, hit.point, engine::identityQuat());
  SimplePool::Despawn(&gameObject());
}

// --- BulletSineBlaster -------------------------------------------------------------------

void BulletSineBlaster::reflect(engine::Reflector<BulletSineBlaster>& r) { r.base<BaseBulletController>(); }

void BulletSineBlaster::InitObject() {
  BaseBulletController::InitObject();
  engine::GameObject* sprite = gameObject().child(0);
  mainSprite = engine::Ref<engine::GameObject>(sprite);
  if (engine::GameObject* tail = sprite ? sprite->child(0) : nullptr)
    trail = engine::Ref<engine::TrailRenderer>(tail->getComponent<engine::TrailRenderer>());
}

void BulletSineBlaster::OnSpawn() {
  BaseBulletController::OnSpawn();
  if (engine::GameObject* sprite = mainSprite.get()) {
    engine::Transform& t = sprite->transform();
    // A pulse may have been despawned in mid-swing; without this reset the new swing would start
    // from wherever the sprite stopped.
    t.setLocalPosition(engine::Vec3(0.0f));
    scene()
        .tweens()
        .moveLocal(t, kSwingTo, kSwingTime)
        .ease(engine::Ease::InOutSine)
        .loops(-1, engine::LoopType::Yoyo)
        .clock(engine::TweenClock::Game)
        .owner(this);
  }
  // Cleared after the sprite is back at its origin, so that the jump there leaves no streak.
  if (engine::TrailRenderer* tr = trail.get()) tr->clear();
}

void BulletSineBlaster::OnDespawn() {
  BaseBulletController::OnDespawn();
  // The swing repeats without end and no handle to it is kept, so it is stopped through the
  // transform it moves.
  if (engine::GameObject* sprite = mainSprite.get()) scene().tweens().kill(sprite->transform());
}

}  // namespace VelmoFramework
