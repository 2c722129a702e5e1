#include "sandbox/SandboxTypes.hpp"

#include "engine/assets/templates.hpp"
#include "framework/GameMgr.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/MapController.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"

namespace VelmoFramework {

namespace {

// The scene's gameplay root and the arenas.
void RegisterComponents() {
  engine::TypeRegistry::add<GameplayMgr>("GameplayMgr");
  engine::TypeRegistry::add<MapController>("MapController");
  engine::TypeRegistry::add<BaseObjectController>("BaseObjectController");
}

}  // namespace

void RegisterSandboxTypes() {
  GameMgr::factories.saveLoadMapMgr = [](GameMgr* root) { return MakeOwnedAbove<SaveLoadMapMgr>(root); };
  engine::TypeRegistrations::add(&RegisterComponents);
}

}  // namespace VelmoFramework
