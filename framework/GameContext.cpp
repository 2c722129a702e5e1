#include "framework/GameContext.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/platform/preferences.hpp"

namespace VelmoFramework {

namespace {

// The newest live context; each one links to the one it was made over.
GameContext* g_current = nullptr;
const GameHost* g_offered = nullptr;

}  // namespace

GameContext::GameContext(GameServices services) : services_(std::move(services)), previous_(g_current) {
  if (!services_.prefs) {
    memoryPrefs_ = std::make_unique<engine::Preferences>(std::filesystem::path());
    services_.prefs = memoryPrefs_.get();
  }
  g_current = this;
}

GameContext::~GameContext() {
  // Usually the newest; one made earlier that goes first is unlinked where it stands.
  if (g_current == this) {
    g_current = previous_;
    return;
  }
  for (GameContext* c = g_current; c; c = c->previous_)
    if (c->previous_ == this) {
      c->previous_ = previous_;
      return;
    }
}

engine::Preferences& GameContext::prefs() { return *services_.prefs; }

double GameContext::realTime() const {
  if (services_.clock) return services_.clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
}

GameContext* GameContext::current() { return g_current; }

GameContext* GameContext::require(std::string_view caller) {
  if (!g_current) engine::log::warn(std::string(caller) + ": no game is running");
  return g_current;
}

GameContext::HostOffer::HostOffer(GameHost host) : host_(std::move(host)) { g_offered = &host_; }

GameContext::HostOffer::~HostOffer() {
  if (g_offered == &host_) g_offered = nullptr;
}

GameHost GameContext::OfferedHost() { return g_offered ? *g_offered : GameHost{}; }

}  // namespace VelmoFramework
