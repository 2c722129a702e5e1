#pragma once
// Returns its object to the pool whenever the sandbox is reset. It subscribes to the reset
// event once, when the object is created, and unsubscribes when it is destroyed.
#include "engine/core/event.hpp"
#include "engine/core/object.hpp"

namespace VelmoFramework {

class GameEvents;

class AutoDespawnLeaveGame : public engine::Component {
 public:
  // The event hub the components subscribe to; the root sets it when it builds the hub and
  // clears it before tearing the hub down. Objects created while it is unset never
  // subscribe.
  static void SetGameEvents(GameEvents* gameEvents);
  static GameEvents* GetGameEvents();

  void onCreate() override;
  void onDestroy() override;

 private:
  GameEvents* subscribedTo_ = nullptr;
  engine::EventToken token_;
};

}  // namespace VelmoFramework
