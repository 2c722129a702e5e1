/*
 * Launches physics-driven blades and ends their lives: StartMove sets layer, size, damage and
 * velocity once, and the body carries the flight from there. The reset subscription lasts from
 * InitObject to OnRemoved, while the candy's timer restarts at each spawn.
 */
#include "weapons/ArrowController.hpp"

#include <cmath>

#include "engine/core/routine.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

namespace {

GameEvents* Events() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameEvents.get() : nullptr;
}

}  // namespace

void LaunchedBlade::reflect(engine::Reflector<LaunchedBlade>& r) {
  r.base<SwordController>().field("speed", &LaunchedBlade::speed);
}

void LaunchedBlade::InitObject() {
  SwordController::InitObject();
  if (GameEvents* events = Events()) events->onResetGame.subscribe(this, [this] { DestroyThis(); });
}

void LaunchedBlade::OnRemoved() {
  if (GameEvents* events = Events()) events->onResetGame.unsubscribeAll(this);
  SwordController::OnRemoved();
}

void LaunchedBlade::StartMove(float damageBullet, float scale, int excludeLayer,
                              const std::vector<engine::GameObject*>& /*ignoreObjects*/) {
  gameObject().setLayer(excludeLayer >= 0 ? excludeLayer : LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
  transform().setLocalScale(engine::Vec3(scale));
  // A negative scale reverses the flight but not the damage: scale -2 with damageBullet 10 stores
  // 20.
  damage = std::fabs(scale) * damageBullet;
  if (engine::RigidBody* body = mRigidbody.get()) {
    body->setVelocity(transform().right() * speed * scale);
    // Clears spin left over from earlier motion, so the blade starts its flight without turning.
    body->setAngularVelocity(engine::Vec3(0.0f));
  }
}

void LaunchedBlade::DestroyThis() { scene().destroy(&gameObject()); }

void BulletCandyGun::OnSpawn() {
  LaunchedBlade::OnSpawn();
  // A timer left from an earlier use of this pooled copy would otherwise end the new flight early.
  stopAllRoutines();
  startRoutine(DelayDestroy());
}

engine::Routine BulletCandyGun::DelayDestroy() {
  co_await engine::wait::seconds(kLifetime);
  SimplePool::Despawn(&gameObject());
}

}  // namespace VelmoFramework
