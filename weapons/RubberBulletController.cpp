/*
 * Flies a pooled ball by its rigid body and counts its contacts until it goes back to the pool.
 * StartMove gives it damage, layer, scale and velocity, and onCollisionEnter then does the rest
 * without a per-frame update. The right axis is shared state: it sets the launch direction and the
 * push, so it is turned again after each counted bounce.
 */
#include "weapons/RubberBulletController.hpp"

#include "engine/core/reflect.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

void RubberBulletController::reflect(engine::Reflector<RubberBulletController>& r) {
  r.field("maxReflection", &RubberBulletController::maxReflection)
      .field("speedMove", &RubberBulletController::speedMove);
}

void RubberBulletController::onCreate() {
  mRigidbody = engine::Ref<engine::RigidBody>(getComponent<engine::RigidBody>());
}

void RubberBulletController::onEnable() {
  // A copy is reused, so the last flight's count must not shorten this one.
  cntReflection = 0;
  GameMgr* root = GameMgr::instance();
  if (root && root->gameEvents) root->gameEvents->onResetGame.subscribe(this, [this] { DeSpawn(); });
}

void RubberBulletController::onDisable() {
  GameMgr* root = GameMgr::instance();
  if (root && root->gameEvents) root->gameEvents->onResetGame.unsubscribeAll(this);
}

void RubberBulletController::DeSpawn() { SimplePool::Despawn(&gameObject()); }

void RubberBulletController::StartMove(float damageBullet, float scale, int excludeLayer,
                                       const std::vector<engine::GameObject*>& /*ignoreObjects*/) {
  damage = damageBullet;
  gameObject().setLayer(excludeLayer >= 0 ? excludeLayer : LayermaskConfig::LayerOf(LayermaskConfig::Layer_Default));
  transform().setLocalScale(engine::Vec3(scale));
  if (engine::RigidBody* body = mRigidbody.get()) body->setVelocity(transform().right() * speedMove);
}

void RubberBulletController::onCollisionEnter(const engine::Collision& collision) {
  engine::RigidBody* body = mRigidbody.get();
  // Spin picked up in the contact would swing the right axis away from the flight before the next
  // push is computed.
  if (body) body->setAngularVelocity(engine::Vec3(0.0f));
  // The count is tested before it is raised: with maxReflection 10, contacts 1 to 10 see 0 to 9
  // and act, and the 11th only despawns.
  if (cntReflection < maxReflection) {
    const engine::Vec3 point = collision.contactCount > 0 ? collision.contact(0).point : transform().position();
    if (engine::GameObject* other = collision.otherObject) {
      if (IDamage* target = other->getComponent<IDamage>()) target->TakeDamage(damage, point, SourceTakeDamage::Bullet);
      if (IEffectHuman* effect = other->getComponent<IEffectHuman>())
        effect->BleedingEffect(point, kBleedRadius, kBleedHardness);
    }
    // Uses the axis from before the turn below, so the push follows the incoming flight; at
    // speedMove 60 its size is 60 x 80 = 4800.
    if (engine::RigidBody* otherBody = collision.otherBody)
      otherBody->addForceAtPosition(transform().right() * speedMove * kPushPerSpeed, point, engine::ForceMode::Force);
    if (body) {
      const engine::Vec3 v = body->velocity();
      // The ball's right axis follows its flight; at rest there is no flight to follow.
      if (glm::dot(v, v) > 1e-8f)
        transform().setRotation(engine::fromToRotation(transform().right(), v) * transform().rotation());
    }
  } else {
    DeSpawn();
  }
  ++cntReflection;
}

}  // namespace VelmoFramework
