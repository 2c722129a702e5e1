#pragma once
// Casts of components to the widget layer's interfaces, remembered per component type: the
// walks over every widget each frame ask the same few questions of the same few types, and a
// dynamic_cast each time was most of their cost. One type info stands for one C++ type, so
// the offset from the component to the interface is the same for all its instances.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"

namespace engine::ui_detail {

template <class I>
I* cachedCast(Component* c) {
  if (!c) return nullptr;
  struct Entry {
    const TypeInfo* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool is = false;
  };
  thread_local std::vector<Entry> table(64);
  thread_local size_t used = 0;
  const TypeInfo* t = &c->type();
  for (;;) {
    size_t mask = table.size() - 1;
    size_t i = (reinterpret_cast<std::uintptr_t>(t) >> 4) & mask;
    for (size_t probe = 0; probe <= mask; ++probe, i = (i + 1) & mask) {
      Entry& e = table[i];
      if (e.type == t) return e.is ? reinterpret_cast<I*>(reinterpret_cast<char*>(c) + e.offset) : nullptr;
      if (e.type) continue;
      if (2 * (used + 1) > table.size()) break;  // grow before it gets crowded
      I* p = dynamic_cast<I*>(c);
      e = {t, p ? reinterpret_cast<char*>(p) - reinterpret_cast<char*>(c) : 0, p != nullptr};
      ++used;
      return p;
    }
    std::vector<Entry> old(table.size() * 2);
    old.swap(table);
    used = 0;
    for (const Entry& e : old)
      if (e.type) {
        size_t m = table.size() - 1;
        size_t j = (reinterpret_cast<std::uintptr_t>(e.type) >> 4) & m;
        while (table[j].type) j = (j + 1) & m;
        table[j] = e;
        ++used;
      }
  }
}

// The first live component of exactly type T (a final type, so no cast is needed).
template <class T>
T* exactComponent(const GameObject& o) {
  const TypeInfo& type = TypeRegistry::of<T>();
  for (size_t i = 0; i < o.componentCount(); ++i) {
    Component* c = o.component(i);
    if (c && !c->destroyed() && &c->type() == &type) return static_cast<T*>(c);
  }
  return nullptr;
}

}  // namespace engine::ui_detail
