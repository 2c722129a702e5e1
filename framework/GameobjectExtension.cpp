/*
 * Wires pointer callbacks to scene objects: both overloads get the object's trigger from one
 * helper, then move the callback into it.
 */
#include "framework/GameobjectExtension.hpp"

namespace VelmoFramework {

namespace {
// Looks for an existing trigger before adding one, so repeated calls on an object share a single
// trigger.
engine::EventTrigger& triggerOf(engine::GameObject& o) {
  if (auto* t = o.getComponent<engine::EventTrigger>()) return *t;
  return *o.addComponent<engine::EventTrigger>();
}
}  // namespace

void GameobjectExtension::AddEventTriggerEvent(engine::GameObject& origin, engine::PointerKind eventTriggerType,
                                               std::function<void(const engine::PointerEvent&)> callback) {
  triggerOf(origin).add(eventTriggerType, std::move(callback));
}

void GameobjectExtension::AddEventTriggerEvent(engine::GameObject& origin, engine::PointerKind eventTriggerType,
                                               std::function<void()> callback) {
  triggerOf(origin).add(eventTriggerType, std::move(callback));
}

}  // namespace VelmoFramework
