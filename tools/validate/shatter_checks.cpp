/*
 * Looks at every MeshDestroy in the tree, not just one on the root, and collects all the faults of
 * each before moving on. Each message names the object that carries the component.
 */
#include "tools/validate/shatter_checks.hpp"

#include "engine/core/object.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "sandbox/MeshDestroy.hpp"

namespace tumble_validate {

std::vector<std::string> checkMeshDestroy(std::string_view path, const engine::GameObject& root) {
  std::vector<std::string> out;
  for (const auto* md : root.getComponentsInChildren<VelmoFramework::MeshDestroy>(true)) {
    const engine::GameObject& go = md->gameObject();
    const std::string where = std::string(path) + ": " + go.name() + ": MeshDestroy ";
    if (!md->parent) out.push_back(where + "has no parent for its pieces");
    // A missing filter and a filter with an empty mesh leave equally little to cut, so they share
    // one message.
    const auto* filter = go.getComponent<engine::MeshFilter>();
    if (!filter || !filter->mesh()) out.push_back(where + "has no mesh to cut");
    // A collider joins the body on its object or the nearest one above it.
    if (!go.getComponent<engine::Collider>()) out.push_back(where + "has no collider");
    else if (!go.getComponentInParent<engine::RigidBody>())
      out.push_back(where + "has a collider that belongs to no body, so there is no mass to share");
    // Since each round doubles the pieces, the upper limit of 5 means at most 32 from one object.
    if (md->CutCascades < 1 || md->CutCascades > kMaxCutCascades)
      out.push_back(where + "CutCascades " + std::to_string(md->CutCascades) + " is outside 1 to " +
                    std::to_string(kMaxCutCascades));
  }
  return out;
}

}  // namespace tumble_validate
