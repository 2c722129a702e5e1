#pragma once
// Helpers on scene objects: pointer-event wiring and removing components by type.
#include <functional>

#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/pointer.hpp"

namespace VelmoFramework {

class GameobjectExtension {
 public:
  GameobjectExtension() = delete;

  // Appends a handler for one pointer-event kind to the object's event trigger, adding the
  // trigger when the object has none. Earlier handlers stay, so two calls for one kind
  // call both, in order.
  static void AddEventTriggerEvent(engine::GameObject& origin, engine::PointerKind eventTriggerType,
                                   std::function<void(const engine::PointerEvent&)> callback);
  static void AddEventTriggerEvent(engine::GameObject& origin, engine::PointerKind eventTriggerType,
                                   std::function<void()> callback);

  // Destroys the object's first component of type T, when it has one.
  template <class T>
  static void RemoveComponent(engine::GameObject& origin) {
    if (T* c = origin.getComponent<T>()) origin.scene().destroy(asComponent(c));
  }
  // Destroys every component of type T on the object.
  template <class T>
  static void RemoveComponents(engine::GameObject& origin) {
    for (T* c : origin.getComponents<T>()) origin.scene().destroy(asComponent(c));
  }
  // Destroys the first component of type T on the object or below it (inactive objects
  // included), when there is one.
  template <class T>
  static void RemoveComponentInchildren(engine::GameObject& origin) {
    if (T* c = origin.getComponentInChildren<T>(true)) origin.scene().destroy(asComponent(c));
  }
  // Destroys every component of type T on the object and below it, inactive ones included.
  template <class T>
  static void RemoveComponentsInchildren(engine::GameObject& origin) {
    for (T* c : origin.getComponentsInChildren<T>(true)) origin.scene().destroy(asComponent(c));
  }

 private:
  // T may be an interface that a component implements.
  template <class T>
  static engine::Component* asComponent(T* p) {
    if constexpr (std::is_base_of_v<engine::Component, T>) {
      return p;
    } else {
      return dynamic_cast<engine::Component*>(p);
    }
  }
};

}  // namespace VelmoFramework
