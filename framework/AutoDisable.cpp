/*
 * Starts a timed routine on each enable that takes the object out of play, and stops it on
 * disable, so a reused object waits the full timeDelay again.
 */
#include "framework/AutoDisable.hpp"

#include "engine/core/reflect.hpp"
#include "framework/PoolMember.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

void AutoDisable::reflect(engine::Reflector<AutoDisable>& r) {
  r.field("timeDelay", &AutoDisable::timeDelay).field("ignoreTimescale", &AutoDisable::ignoreTimescale);
}

void AutoDisable::onEnable() { startRoutine(ieDisable()); }

void AutoDisable::onDisable() { stopAllRoutines(); }

engine::Routine AutoDisable::ieDisable() {
  if (ignoreTimescale) co_await engine::wait::realSeconds(timeDelay);
  else co_await engine::wait::seconds(timeDelay);
  // Merely deactivating a pooled copy would leave it off the stack for good.
  auto* member = getComponent<PoolMember>();
  // A PoolMember whose myPool is null counts as unpooled, so its object is only deactivated.
  if (member && member->myPool) SimplePool::Despawn(&gameObject(), false);
  else gameObject().setActive(false);
}

}  // namespace VelmoFramework
