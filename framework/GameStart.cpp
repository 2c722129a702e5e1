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
  GameMgr::host = GameHost{&app.platform(), [host] { host->requestQuit(); }};
  if (!engine::TemplateLibrary::of(app.scene()).loadScene(kGameScenePath)) {
    GameMgr::host = GameHost{};
    engine::log::error("the game's scene \"" + std::string(kGameScenePath) + "\" is missing or broken");
    return false;
  }
  if (!GameMgr::instance) {
    engine::log::error("the game's scene \"" + std::string(kGameScenePath) + "\" has no GameMgr root");
    return false;
  }
  return true;
}

}  // namespace VelmoFramework
