/*
 * Checks that the links of a chain can be treated as siblings: it gathers the chain controllers
 * below a root and walks each one's link list in order, comparing parents by address.
 */
#include "tools/validate/chain_checks.hpp"

#include "engine/core/object.hpp"
#include "sandbox/ChainRotate3DController.hpp"

namespace tumble_validate {

std::vector<std::string> checkChains(std::string_view path, const engine::GameObject& root) {
  std::vector<std::string> out;
  for (const auto* chain : root.getComponentsInChildren<VelmoFramework::ChainRotate3DController>(true)) {
    const std::string where = std::string(path) + ": " + chain->gameObject().name() + ": ";
    const engine::Transform* parent = nullptr;
    // The parent of the first link that is set becomes the reference, so with link 0 unset, link 1
    // provides it. A flag marks this because a null parent is a value to compare too.
    bool first = true;
    for (size_t i = 0; i < chain->trChains.size(); ++i) {
      const engine::GameObject* link = chain->trChains[i].get();
      const std::string which = "trChains[" + std::to_string(i) + "]";
      if (!link) {
        out.push_back(where + which + " is not set");
        continue;
      }
      if (first) {
        parent = link->transform().parent();
        first = false;
      } else if (link->transform().parent() != parent) {
        out.push_back(where + which + " (" + link->name() + ") is not a child of the same parent as the first link");
      }
    }
  }
  return out;
}

}  // namespace tumble_validate
