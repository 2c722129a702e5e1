#include "framework/GameTypes.hpp"

#include "engine/assets/templates.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

void RegisterFrameworkTypes() {
  // The game's layer names, which templates name their objects' layers by.
  engine::TypeRegistrations::add(&LayermaskConfig::InstallLayers);
  engine::TypeRegistrations::add(&SimplePool::RegisterTypes);
  engine::TypeRegistrations::add(&GameMgr::RegisterTypes);
}

}  // namespace VelmoFramework
