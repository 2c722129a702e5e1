/*
 * Checks one template's root by two separate routes: the components it carries and the folder it
 * lies in. Both routes ask whether the root has AutoDeSpawn, so that is looked up once at the
 * start. A blast in the effects folder without it therefore gets two different lines.
 */
#include "tools/validate/power_checks.hpp"

#include "engine/core/object.hpp"
#include "engine/physics/collider.hpp"
#include "framework/AutoDeSpawn.hpp"
#include "sandbox/BasePowerItemController.hpp"
#include "sandbox/BlackholeController.hpp"
#include "sandbox/BlastItemController.hpp"

namespace tumble_validate {

std::vector<std::string> checkPowers(std::string_view path, const engine::GameObject& root) {
  using namespace VelmoFramework;
  std::vector<std::string> out;
  const std::string where = std::string(path) + ": " + root.name() + ": ";
  const bool returnsItself = root.getComponent<AutoDeSpawn>() != nullptr;
  if (const auto* power = root.getComponent<BasePowerItemController>()) {
    if (power->objectID == ObjectID::None) out.push_back(where + "the power names no objectID");
    if (root.getComponent<BlastItemController>() && !returnsItself)
      out.push_back(where + "a blast without AutoDeSpawn never goes back to its pool");
  }
  // Everything above applies to a template in any folder; the rest applies only to effects, told
  // by their path.
  if (!path.starts_with("Effects/ExplosionEffects/")) return out;
  if (root.getComponent<BlackholeController>()) {
    const auto* trigger = root.getComponent<engine::Collider>();
    if (!trigger || !trigger->isTrigger()) out.push_back(where + "the black hole has no trigger on its root");
  } else if (!returnsItself) {
    out.push_back(where + "an explosion effect without AutoDeSpawn never goes back to its pool");
  }
  return out;
}

}  // namespace tumble_validate
