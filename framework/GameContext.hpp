#pragma once
// The one route from the game's static call forms (GameMgr::instance(), PrefsMgr::GetValue,
// UltilsFuntion's parameterless forms, AnalyticsLogMgr, AutoDespawnLeaveGame) to the
// services they use. A context serves while it lives: the root makes one in its creation
// step and it goes when the root goes; a test may hold one of its own. Nothing else keeps a
// pointer to a service, so no static call reaches one that is gone. Without a context those
// forms log that no game is running and return a default. Main thread only.
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/platform/analytics.hpp"

namespace engine {
class Attribution;
class Platform;
class Preferences;
class Scene;
}  // namespace engine

namespace VelmoFramework {

class GameEvents;
class GameMgr;

// What the application lends the root; StartGame offers it while the game's scene loads.
// Without a platform the preferences stay in memory, the device never has a network and
// there are no adverts; without `quit` a quit request only logs; without
// `setTargetFrameRate` the rate is only logged.
struct GameHost {
  engine::Platform* platform = nullptr;
  std::function<void()> quit;
  std::function<void(int)> setTargetFrameRate;
};

struct GameServices {
  GameMgr* root = nullptr;
  engine::Scene* scene = nullptr;
  GameHost host;
  // Null: an in-memory store of the context's own that is never written to disk.
  engine::Preferences* prefs = nullptr;
  engine::Analytics* analytics = nullptr;
  engine::Attribution* attribution = nullptr;
  // Stamps the revenue records (real seconds); empty: seconds since the context began.
  engine::RealClock clock;
  // The event hub the self-returning components subscribe to; set once it is built.
  GameEvents* gameEvents = nullptr;
};

class GameContext {
 public:
  // Serves from now on, over any context made before it, until destroyed.
  explicit GameContext(GameServices services);
  ~GameContext();
  GameContext(const GameContext&) = delete;
  GameContext& operator=(const GameContext&) = delete;

  GameServices& services() { return services_; }
  const GameServices& services() const { return services_; }
  engine::Preferences& prefs();
  double realTime() const;

  // The context made last and still alive, or null.
  static GameContext* current();
  // The same; when there is none, logs "<caller>: no game is running" and returns null.
  static GameContext* require(std::string_view caller);

  // Lends `host` to the roots created while it lives (the scene load of StartGame).
  class HostOffer {
   public:
    explicit HostOffer(GameHost host);
    ~HostOffer();
    HostOffer(const HostOffer&) = delete;
    HostOffer& operator=(const HostOffer&) = delete;

   private:
    GameHost host_;
  };
  // The host on offer, or an empty one.
  static GameHost OfferedHost();

 private:
  GameServices services_;
  std::unique_ptr<engine::Preferences> memoryPrefs_;
  std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
  GameContext* previous_ = nullptr;
};

}  // namespace VelmoFramework
