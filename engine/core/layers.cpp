/*
 * Keeps one process-wide array of names and turns names into slot numbers and bit masks by linear
 * search; a lookup that finds nothing gives -1, which bit() turns into 0.
 */
#include "engine/core/layers.hpp"

namespace engine {

std::array<std::string, Layers::kCount>& Layers::table() {
  static std::array<std::string, kCount> t = [] {
    std::array<std::string, kCount> a;
    a[0] = "Default";
    return a;
  }();
  return t;
}

void Layers::set(int layer, std::string name) {
  if (layer >= 0 && layer < kCount) table()[layer] = std::move(name);
}

int Layers::nameToLayer(std::string_view name) {
  // Unset slots hold empty strings, so without this test an empty name would match the first free
  // slot.
  if (name.empty()) return -1;
  auto& t = table();
  for (int i = 0; i < kCount; ++i)
    if (t[i] == name) return i;
  return -1;
}

const std::string& Layers::layerToName(int layer) {
  static const std::string empty;
  return layer >= 0 && layer < kCount ? table()[layer] : empty;
}

uint32_t Layers::mask(std::initializer_list<std::string_view> names) {
  uint32_t m = 0;
  for (auto n : names) m |= bit(nameToLayer(n));
  return m;
}

void Layers::reset() {
  for (auto& n : table()) n.clear();
  table()[0] = "Default";
}

}  // namespace engine
