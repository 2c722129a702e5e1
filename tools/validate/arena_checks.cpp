#include "tools/validate/arena_checks.hpp"

#include "engine/physics/collider.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/MapController.hpp"

namespace tumble_validate {

namespace {

using VelmoFramework::LayermaskConfig;
using VelmoFramework::TransformExtension;

// Rays and casts that name no mask pass this layer; every other one sees the collider.
constexpr int kIgnoreRaycast = LayermaskConfig::LayerOf("IgnoreRaycast");

struct Wall {
  std::string_view name;
  std::string_view layer;
};
constexpr Wall kWalls[] = {{"Bottom", "Ground"}, {"Left", "Ground"},         {"Right", "Ground"},
                           {"Top", "Ground"},    {"Front", "IgnoreRaycast"}, {"Back", "Default"}};

engine::GameObject* Below(const engine::GameObject& root, std::string_view name) {
  engine::Transform* t =
      TransformExtension::FindTransformRecursive(const_cast<engine::GameObject&>(root).transform(), name);
  return t ? &t->gameObject() : nullptr;
}

}  // namespace

std::vector<std::string> checkArena(std::string_view path, const engine::GameObject& root) {
  std::vector<std::string> out;
  const bool isArena = root.getComponent<VelmoFramework::MapController>() != nullptr;
  if (!isArena && !path.starts_with("Maps/")) return out;
  const std::string at = std::string(path) + ": ";
  if (!isArena) out.push_back(at + "the root has no MapController");

  for (const Wall& w : kWalls) {
    engine::GameObject* o = Below(root, w.name);
    if (!o) {
      out.push_back(at + "no \"" + std::string(w.name) + "\" wall");
      continue;
    }
    if (!o->getComponent<engine::BoxCollider>()) out.push_back(at + std::string(w.name) + ": no box collider");
    if (o->layer() != LayermaskConfig::LayerOf(w.layer))
      out.push_back(at + std::string(w.name) + ": on layer " + std::to_string(o->layer()) + ", expected " +
                    std::string(w.layer));
  }
  if (engine::GameObject* floor = Below(root, "Bottom"); floor && !floor->compareTag("Ground"))
    out.push_back(at + "Bottom: tagged \"" + floor->tag() + "\", expected \"Ground\"");

  // The slab starts at the front wall's far face; a collider a ray sees in front of it
  // would catch the main camera's ray and shift every touch.
  if (engine::GameObject* front = Below(root, "Front")) {
    if (auto* box = front->getComponent<engine::BoxCollider>()) {
      const float slabFront = box->bounds().max().z;
      for (engine::Collider* c : root.getComponentsInChildren<engine::Collider>(true)) {
        if (c->gameObject().layer() == kIgnoreRaycast) continue;
        if (c->bounds().min().z < slabFront - 1e-3f)
          out.push_back(at + c->gameObject().name() + ": a ray-visible collider in front of the slab (z " +
                        std::to_string(c->bounds().min().z) + " < " + std::to_string(slabFront) + ")");
      }
    }
  }

  engine::GameObject* container = Below(root, "ContainLiquid");
  if (!container) {
    out.push_back(at + "no \"ContainLiquid\"");
  } else {
    for (std::string_view level : {"water", "acid"})
      if (!Below(*container, level)) out.push_back(at + "ContainLiquid: no \"" + std::string(level) + "\"");
  }
  return out;
}

}  // namespace tumble_validate
