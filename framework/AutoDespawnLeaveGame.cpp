#include "framework/AutoDespawnLeaveGame.hpp"

#include "framework/GameContext.hpp"
#include "framework/GameEvents.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

namespace {

GameEvents* currentHub() {
  GameContext* context = GameContext::current();
  return context ? context->services().gameEvents : nullptr;
}

}  // namespace

void AutoDespawnLeaveGame::onCreate() {
  GameEvents* hub = currentHub();
  if (!hub) return;
  subscribedTo_ = hub;
  token_ = hub->onResetGame.subscribe(this, [this] { SimplePool::Despawn(&gameObject(), false); });
}

void AutoDespawnLeaveGame::onDestroy() {
  // The hub may have been replaced or torn down meanwhile; the subscription dies with this
  // component anyway, so only a hub that is still the one we joined is told.
  if (subscribedTo_ && subscribedTo_ == currentHub()) subscribedTo_->onResetGame.unsubscribe(token_);
  subscribedTo_ = nullptr;
}

}  // namespace VelmoFramework
