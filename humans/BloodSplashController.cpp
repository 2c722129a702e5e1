/*
 * Ties the splash's life to one colour tween: enabling starts it, its completion calls DeSpawn,
 * and disabling kills it. A splash without a sprite gets no tween and waits for the arena reset.
 */
#include "humans/BloodSplashController.hpp"

#include "engine/core/random.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

namespace {

GameEvents* Events() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameEvents.get() : nullptr;
}

}  // namespace

void BloodSplashController::reflect(engine::Reflector<BloodSplashController>& /*r*/) {}

// The colour is read once, before any fade has touched the sprite, because every later use
// restores it from here.
void BloodSplashController::onCreate() {
  mSprite = engine::Ref<engine::SpriteRenderer>(getComponent<engine::SpriteRenderer>());
  if (const engine::SpriteRenderer* sprite = mSprite.get()) authored_ = sprite->color();
}

void BloodSplashController::onEnable() {
  if (engine::SpriteRenderer* sprite = mSprite.get()) {
    engine::Tweens& tweens = scene().tweens();
    // Finds the old fade through the sprite set as its target; left running, it would write over
    // the restored colour.
    tweens.kill(sprite);
    // A splash back from its pool has faded: each use starts from the authored colour.
    sprite->setColor(authored_);
    tweens
        .to<engine::Color>([sprite] { return sprite->color(); },
                           [sprite](const engine::Color& c) { sprite->setColor(c); }, authored_.withAlpha(0.0f),
                           engine::rng().floatRange(kFadeMin, kFadeMax))
        .ease(engine::Ease::Linear)
        .clock(engine::TweenClock::Game)
        .target(sprite)
        .owner(this)
        .onComplete([this] { DeSpawn(); });
  }
  if (GameEvents* events = Events()) events->onResetGame.subscribe(this, [this] { DeSpawn(); });
}

// Undoes what onEnable set up, so a disabled splash does not answer a reset and the next enable
// does not subscribe twice.
void BloodSplashController::onDisable() {
  if (GameEvents* events = Events()) events->onResetGame.unsubscribeAll(this);
  if (engine::SpriteRenderer* sprite = mSprite.get()) scene().tweens().kill(sprite);
}

void BloodSplashController::DeSpawn() { SimplePool::Despawn(&gameObject()); }

}  // namespace VelmoFramework
