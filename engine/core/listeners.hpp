#pragma once
// Notifications of the modules above the core (contacts, joint breaks, particle hits,
// animation events) go to the components of an object that also derive from the module's
// listener interface. Only live, enabled components on an active object hear them.
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"

namespace engine {

namespace detail {
int newListenerSlot();
template <class I>
int listenerSlot() {
  static const int slot = newListenerSlot();
  return slot;
}
}  // namespace detail

// The component as listener I, or null. Whether a component type listens is cached in its
// type info, so a component that does not listen costs a table read; a listener one cast.
template <class I>
I* listenerOf(Component& c) {
  const TypeInfo* t = &c.type();
  const auto slot = static_cast<size_t>(detail::listenerSlot<I>());
  if (slot >= t->listens.size()) t->listens.resize(slot + 1, TypeInfo::kListenUnknown);
  signed char& known = t->listens[slot];
  if (known == TypeInfo::kListenNo) return nullptr;
  I* l = dynamic_cast<I*>(&c);
  known = l ? TypeInfo::kListenYes : TypeInfo::kListenNo;
  return l;
}

// Calls `hear(listener)` for each enabled, live component of `receiver` that is an I, in
// component order. A handler may disable, destroy or deactivate anything: a component that
// stops being active and enabled hears nothing more, and the walk ends when the object does.
// `hear` returns false to end the walk early.
template <class I, class Hear>
void notifyListeners(const Ref<GameObject>& receiver, Hear&& hear) {
  for (size_t i = 0; receiver && receiver->activeInHierarchy() && i < receiver->componentCount(); ++i) {
    Component* c = receiver->component(i);
    if (!c || c->destroyed() || !c->enabled()) continue;
    I* l = listenerOf<I>(*c);
    if (l && !hear(*l)) return;
  }
}
template <class I, class Hear>
void notifyListeners(GameObject& receiver, Hear&& hear) {
  notifyListeners<I>(Ref<GameObject>(&receiver), std::forward<Hear>(hear));
}

// A queue of pair events being delivered, with the position reached, so that a collider
// dying inside a handler can drop the events nobody has started on.
template <class E>
struct Delivery {
  std::vector<E>* list;
  size_t next;
};

// The one delivery loop of pair events (3D and 2D contacts and triggers): each event not
// marked `skip` goes to both of its sides in turn through `hearSide(event, side)`. Deliveries
// nest when a handler causes events of its own.
template <class E, class HearSide>
void deliverPairEvents(std::vector<Delivery<E>>& delivering, std::vector<E>& events, HearSide&& hearSide) {
  delivering.push_back({&events, 0});
  const size_t depth = delivering.size() - 1;
  for (size_t n = 0; n < events.size(); ++n) {
    delivering[depth].next = n + 1;
    for (int side = 0; side < 2; ++side) {
      if (events[n].skip) break;
      hearSide(events[n], side);
    }
  }
  delivering.pop_back();
}

}  // namespace engine
