#include "framework/GameTypes.hpp"

#include "engine/assets/templates.hpp"
#include "framework/GameMgr.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

void RegisterGameTypes() {
  engine::TypeRegistrations::add(&SimplePool::RegisterTypes);
  engine::TypeRegistrations::add(&GameMgr::RegisterTypes);
}

}  // namespace VelmoFramework
