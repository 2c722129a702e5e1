#pragma once
// Returns its object to the pool whenever the sandbox is reset. It subscribes to the reset
// event of the service context's hub (GameContext) once, when the object is created, and
// unsubscribes when it is destroyed. Objects created while there is no hub never subscribe.
#include "engine/core/event.hpp"
#include "engine/core/object.hpp"

namespace VelmoFramework {

class GameEvents;

class AutoDespawnLeaveGame : public engine::Component {
 public:
  void onCreate() override;
  void onDestroy() override;

 private:
  GameEvents* subscribedTo_ = nullptr;
  engine::EventToken token_;
};

}  // namespace VelmoFramework
