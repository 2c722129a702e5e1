/*
 * Finds the preference store through the current GameContext and returns a pointer without passing
 * ownership.
 */
#include "framework/PrefsMgr.hpp"

#include "framework/GameContext.hpp"

namespace VelmoFramework {

engine::Preferences* PrefsMgr::Store(std::string_view caller) {
  GameContext* context = GameContext::require(caller);
  return context ? &context->prefs() : nullptr;
}

}  // namespace VelmoFramework
