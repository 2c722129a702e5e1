#include "engine/ui/pointer.hpp"

#include <algorithm>

namespace engine {

void EventTrigger::clear(PointerKind kind) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](auto& e) { return e.first == kind; }),
                 entries_.end());
}

size_t EventTrigger::count(PointerKind kind) const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](auto& e) { return e.first == kind; }));
}

void EventTrigger::onPointer(PointerKind kind, const PointerEvent& e) {
  // A handler may add or clear entries; run over a copy of this kind's list.
  std::vector<Handler> run;
  for (auto& [k, h] : entries_)
    if (k == kind) run.push_back(h);
  for (auto& h : run) h(e);
}

}  // namespace engine
