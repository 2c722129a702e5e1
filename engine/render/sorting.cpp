/*
 * Holds the ordered list of layer names in one static table; a layer's place in that list is its
 * sort index.
 */
#include "engine/render/sorting.hpp"

namespace engine {
namespace {
std::vector<std::string> defaults() { return {"Default"}; }
std::vector<std::string>& table() {
  static std::vector<std::string> t = defaults();
  return t;
}
}  // namespace

int SortingLayers::index(std::string_view name) {
  auto& t = table();
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == name) return int(i);
  return 0;
}

bool SortingLayers::exists(std::string_view name) {
  for (auto& n : table())
    if (n == name) return true;
  return false;
}

const std::string& SortingLayers::name(int index) {
  auto& t = table();
  return index >= 0 && size_t(index) < t.size() ? t[size_t(index)] : t.front();
}

const std::vector<std::string>& SortingLayers::all() { return table(); }

void SortingLayers::set(std::vector<std::string> names) {
  // An empty list becomes the default one, so the table always has a first entry for name() to
  // fall back on.
  if (names.empty()) names = defaults();
  table() = std::move(names);
}

void SortingLayers::reset() { table() = defaults(); }

}  // namespace engine
