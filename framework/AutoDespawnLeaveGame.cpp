#include "framework/AutoDespawnLeaveGame.hpp"

#include "framework/GameEvents.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

namespace {
GameEvents* g_gameEvents = nullptr;
}

void AutoDespawnLeaveGame::SetGameEvents(GameEvents* gameEvents) { g_gameEvents = gameEvents; }
GameEvents* AutoDespawnLeaveGame::GetGameEvents() { return g_gameEvents; }

void AutoDespawnLeaveGame::onCreate() {
  if (!g_gameEvents) return;
  subscribedTo_ = g_gameEvents;
  token_ = g_gameEvents->onResetGame.subscribe(this, [this] { SimplePool::Despawn(&gameObject(), false); });
}

void AutoDespawnLeaveGame::onDestroy() {
  // The hub may have been replaced or torn down meanwhile; the subscription dies with this
  // component anyway, so only a hub that is still the one we joined is told.
  if (subscribedTo_ && subscribedTo_ == g_gameEvents) subscribedTo_->onResetGame.unsubscribe(token_);
  subscribedTo_ = nullptr;
}

}  // namespace VelmoFramework
