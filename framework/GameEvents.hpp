#pragma once
// The event hub: a fixed set of multicast events any part may subscribe to. Pause, resume
// and restart have default handlers, installed when the hub is built, that always run
// before every subscriber.
//
// A subscription belongs to a component or object and lives only as long as it: a
// destroyed owner is never called, whether or not it unsubscribed. Dispatch runs over a
// snapshot of the subscribers, so subscribing or unsubscribing from inside a handler is
// safe and takes effect from the next raise (a handler removed mid-dispatch still runs in
// that one, unless its owner died).
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/event.hpp"
#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "framework/DataMobFile.hpp"
#include "framework/GameEnums.hpp"

namespace engine {
class Scene;
}

namespace VelmoFramework {

class AdsMgr;
class GameMgr;
class GeneralVariables;

template <class O>
concept EventOwner = std::derived_from<O, engine::Component> || std::derived_from<O, engine::GameObject>;

template <class... Args>
class GameEvent {
 public:
  using Handler = std::function<void(Args...)>;

  // Called in subscription order while `owner` lives. A null owner is refused.
  template <EventOwner O>
  engine::EventToken subscribe(O* owner, Handler handler) {
    if (!owner) {
      engine::log::error("GameEvent: a subscription needs a live owner");
      return {};
    }
    return event_.subscribe(owner, std::move(handler));
  }
  void unsubscribe(engine::EventToken token) { event_.unsubscribe(token); }
  template <EventOwner O>
  void unsubscribeAll(O* owner) {
    if (owner) event_.unsubscribeAll(owner);
  }

  // Live subscribers, the default handler not counted.
  bool hasSubscribers() const { return event_.hasSubscribers(); }
  std::size_t count() const { return event_.count(); }

  void raise(Args... args) { event_.raise(args...); }
  void operator()(Args... args) { event_.raise(args...); }

 private:
  friend class GameEvents;
  void setDefault(Handler h) { event_.setDefault(std::move(h)); }
  engine::Event<Args...> event_;
};

using OnEventNoPara = GameEvent<>;
using OnClickItem = GameEvent<ObjectID>;
using OnEventFloatPara = GameEvent<float>;
using OnEventMobFile = GameEvent<std::shared_ptr<DataMobFile>>;
// The record now stored at that index of the mod-file list, and the index.
using OnEventUpdateMobFile = GameEvent<std::shared_ptr<DataMobFile>, int>;
using OnJoystickHold = GameEvent<engine::Vec2, float>;
// An item's own "destroyed" callback, with the item's object.
using OnDestroyGameobjet = GameEvent<engine::GameObject*>;

class GameEvents {
 public:
  // Installs the default handlers of pause, resume and restart. The time scale changes on
  // `scene`; the restart default asks `adsMgr` for a banner.
  GameEvents(GameMgr* gameMgr, engine::Scene& scene, GeneralVariables& generalVariables, AdsMgr& adsMgr);
  // The root builds the hub before its advert manager: the restart default then asks the
  // root's advert manager, when there is one.
  GameEvents(GameMgr* gameMgr, engine::Scene& scene, GeneralVariables& generalVariables);
  GameEvents(const GameEvents&) = delete;
  GameEvents& operator=(const GameEvents&) = delete;

  // The running game's hub; null without a game or before the root has built it.
  static GameEvents* Current();

  GameMgr* gameMgr = nullptr;

  OnEventNoPara onRestart;     // default: unpause, time scale 1, banner request
  OnEventNoPara onPauseGame;   // default: isPauseGame = true, then time scale 0
  OnEventNoPara onResumeGame;  // default: isPauseGame = false, then time scale 1
  OnEventNoPara onResetGame;
  OnEventNoPara onHideRangeAttack;
  OnClickItem onClickNewItem;
  OnJoystickHold onJoystickHold;
  OnEventFloatPara onChangeLevelLiquid;
  OnClickItem onClickItem;
  OnEventMobFile onAddMobFile;
  OnEventUpdateMobFile onChangeMobFile;
  OnEventMobFile onDeleteMobFile;

 private:
  engine::Scene* scene_;
  GeneralVariables* generalVariables_;
  AdsMgr* adsMgr_;
};

}  // namespace VelmoFramework
