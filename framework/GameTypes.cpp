#include "framework/GameTypes.hpp"

#include "engine/assets/templates.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

void RegisterGameTypes() {
  engine::TypeRegistrations::add(&SimplePool::RegisterTypes);
}

}  // namespace VelmoFramework
