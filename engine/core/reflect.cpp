/*
 * Supplies the non-template parts of field reflection: reading number arrays, walking template
 * paths and keeping the table from type name to type info. The table is a function-local static,
 * so it is built on first use, even when a registration runs during static initialisation.
 */
#include "engine/core/reflect.hpp"

#include "engine/core/listeners.hpp"

namespace engine {

bool readVec(const Json& j, float* out, int n, LoadContext& ctx) {
  if (!j.is_array() || static_cast<int>(j.size()) != n) {
    ctx.fail("expected an array of " + std::to_string(n) + " numbers");
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!j[i].is_number()) {
      ctx.fail("expected an array of " + std::to_string(n) + " numbers");
      return false;
    }
    out[i] = j[i].get<float>();
  }
  return true;
}

// Empty and "." parts stay put and ".." goes to the parent, so "Arm//Hand/.." visits Arm, Hand and
// then Arm again. A missing child or a step above the top ends the walk with null.
GameObject* resolveTemplatePath(GameObject& root, std::string_view path) {
  if (path.empty() || path == ".") return &root;
  GameObject* o = &root;
  while (!path.empty() && o) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part == "..") o = o->parent();
    else if (!part.empty() && part != ".") o = o->findChild(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return o;
}

std::map<std::string, const TypeInfo*, std::less<>>& TypeRegistry::byName() {
  static std::map<std::string, const TypeInfo*, std::less<>> m;
  return m;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
  auto& m = byName();
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() {
  std::vector<std::string> out;
  for (auto& [k, v] : byName()) out.push_back(k);
  return out;
}

namespace detail {
int newListenerSlot() {
  static int next = 0;
  return next++;
}
}  // namespace detail

}  // namespace engine
