/*
 * Despawns a casing on its first collision; it has no fields to reflect and no state to reset
 * between uses.
 */
#include "weapons/ShellsCasingController.hpp"

#include "engine/core/reflect.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

void ShellsCasingController::reflect(engine::Reflector<ShellsCasingController>& /*r*/) {}

void ShellsCasingController::onCollisionEnter(const engine::Collision& /*collision*/) {
  SimplePool::Despawn(&gameObject());
}

}  // namespace VelmoFramework
