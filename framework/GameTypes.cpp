#include "framework/GameTypes.hpp"

#include "engine/assets/templates.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/SimplePool.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/MapController.hpp"
#include "ui/NewItemUI.hpp"
#include "ui/PopupSettingGameplay.hpp"
#include "ui/UIGameplay.hpp"
#include "ui/UIHome.hpp"
#include "ui/UISaveLoad.hpp"
#include "ui/UITutorial.hpp"

namespace VelmoFramework {

namespace {

// The scene's gameplay root, the arenas and the screens the start-up shows.
void RegisterSceneTypes() {
  engine::TypeRegistry::add<GameplayMgr>("GameplayMgr");
  engine::TypeRegistry::add<MapController>("MapController");
  engine::TypeRegistry::add<UIHome>("UIHome");
  engine::TypeRegistry::add<UIGameplay>("UIGameplay");
  engine::TypeRegistry::add<PopupSettingGameplay>("PopupSettingGameplay");
  engine::TypeRegistry::add<UITutorial>("UITutorial");
  engine::TypeRegistry::add<UISaveLoad>("UISaveLoad");
  engine::TypeRegistry::add<NewItemUI>("NewItemUI");
}

}  // namespace

void RegisterGameTypes() {
  // The game's layer names, which templates name their objects' layers by.
  engine::TypeRegistrations::add(&LayermaskConfig::InstallLayers);
  engine::TypeRegistrations::add(&SimplePool::RegisterTypes);
  engine::TypeRegistrations::add(&GameMgr::RegisterTypes);
  engine::TypeRegistrations::add(&RegisterSceneTypes);
}

}  // namespace VelmoFramework
