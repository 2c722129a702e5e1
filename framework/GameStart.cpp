#include "framework/GameStart.hpp"

#include <string>

#include "engine/app/app.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"

namespace VelmoFramework {

bool StartGame(engine::App& app) {
  // Objects of the scene file name their layers, so the names come first.
  LayermaskConfig::InstallLayers();
  engine::App* host = &app;
  bool loaded = false;
  {
    // The root takes the host in its creation step, during the load.
    GameContext::HostOffer offer(GameHost{&app.platform(), [host] { host->requestQuit(); },
                                          [host](int fps) { host->setTargetFps(float(fps)); }});
    loaded = engine::TemplateLibrary::of(app.scene()).loadScene(kGameScenePath);
  }
  if (!loaded) {
    engine::log::error("the game's scene \"" + std::string(kGameScenePath) + "\" is missing or broken");
    return false;
  }
  if (!GameMgr::instance()) {
    engine::log::error("the game's scene \"" + std::string(kGameScenePath) + "\" has no GameMgr root");
    return false;
  }
  return true;
}

}  // namespace VelmoFramework
