/*
 * Checks that an arena's object tree has the walls, layers, colliders and liquid pools it needs,
 * and returns the problems as text, so an empty list means none was found. checkArena drives the
 * work from two tables, one of walls and one of liquids, and looks parts up by name. CheckPool
 * appends to the same list for each liquid level. A missing part is reported and skips only the
 * checks that depend on it, so one run can show several problems.
 */
#include "tools/validate/arena_checks.hpp"

#include "engine/physics/collider.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/AcidPoolController.hpp"
#include "sandbox/LavaPoolController.hpp"
#include "sandbox/MapController.hpp"
#include "sandbox/WaterPoolController.hpp"
#include "sandbox/Wave.hpp"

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
// Front has to be on IgnoreRaycast, which also exempts it from the check for ray-visible colliders
// in front of the slab.
constexpr Wall kWalls[] = {{"Bottom", "Ground"}, {"Left", "Ground"},         {"Right", "Ground"},
                           {"Top", "Ground"},    {"Front", "IgnoreRaycast"}, {"Back", "Default"}};

// The const_cast is there because the recursive search takes a non-const transform; callers here
// only read the result. Returns null when the name is not found.
engine::GameObject* Below(const engine::GameObject& root, std::string_view name) {
  engine::Transform* t =
      TransformExtension::FindTransformRecursive(const_cast<engine::GameObject&>(root).transform(), name);
  return t ? &t->gameObject() : nullptr;
}

// Each level object holds its pool as a direct child: tagged, on the "Water" layer, with
// its controller, a trigger box, the surface point and the wave's mesh.
struct Liquid {
  // Name of the object looked up under "ContainLiquid".
  std::string_view level;
  std::string_view tag;
  // Used only in the message; the test itself goes through hasController.
  std::string_view controller;
  bool (*hasController)(const engine::GameObject&);
};
// Gives each controller type a plain function with the same signature, so the table can store the
// component test as a pointer.
template <class T>
bool Has(const engine::GameObject& o) {
  return o.getComponent<T>() != nullptr;
}
const Liquid kLiquids[] = {
    {"water", "Water", "WaterPoolController", &Has<VelmoFramework::WaterPoolController>},
    {"acid", "Acid", "AcidPoolController", &Has<VelmoFramework::AcidPoolController>},
    {"lava", "Lava", "LavaPoolController", &Has<VelmoFramework::LavaPoolController>},
};

// Without a pool there is nothing further to inspect, so that case returns early. With one, each
// fault adds its own message.
void CheckPool(const std::string& at, const engine::GameObject& level, const Liquid& liquid,
               std::vector<std::string>& out) {
  const engine::GameObject* pool = nullptr;
  // Looks at direct children only and stops at the first one with the tag, so a pool nested deeper
  // counts as missing.
  for (size_t i = 0; i < level.childCount() && !pool; ++i)
    if (level.child(i)->compareTag(liquid.tag)) pool = level.child(i);
  if (!pool) {
    out.push_back(at + ": no pool (a direct child tagged \"" + std::string(liquid.tag) + "\")");
    return;
  }
  const std::string here = at + "/" + pool->name() + ": ";
  // Acid and lava pools must be on the "Water" layer too; the tag is what tells the liquids apart.
  if (pool->layer() != LayermaskConfig::LayerOf("Water"))
    out.push_back(here + "on layer " + std::to_string(pool->layer()) + ", expected Water");
  if (!liquid.hasController(*pool)) out.push_back(here + "no " + std::string(liquid.controller));
  const auto* box = pool->getComponent<engine::BoxCollider>();
  if (!box || !box->isTrigger()) out.push_back(here + "no trigger box");
  if (!Below(*pool, "pointSurface")) out.push_back(here + "no \"pointSurface\"");
  const engine::GameObject* wave = Below(*pool, "Wave");
  // The filter stays null when there is no wave, and the condition below tests each pointer before
  // using it, so its order matters.
  const auto* filter = wave ? wave->getComponent<engine::MeshFilter>() : nullptr;
  if (!wave || !wave->getComponent<VelmoFramework::Wave>() || !filter || !filter->mesh())
    out.push_back(here + "no \"Wave\" with a Wave and a mesh");
}

}  // namespace

std::vector<std::string> checkArena(std::string_view path, const engine::GameObject& root) {
  std::vector<std::string> out;
  const bool isArena = root.getComponent<VelmoFramework::MapController>() != nullptr;
  // An object outside "Maps/" without a MapController is not an arena and passes with no messages.
  // A MapController makes it one under any path, and a path under "Maps/" is checked even without
  // the controller.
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
  // A missing Bottom was already reported by the wall loop, so it is passed over here.
  if (engine::GameObject* floor = Below(root, "Bottom"); floor && !floor->compareTag("Ground"))
    out.push_back(at + "Bottom: tagged \"" + floor->tag() + "\", expected \"Ground\"");

  // The slab starts at the front wall's far face; a collider a ray sees in front of it
  // would catch the main camera's ray and shift every touch.
  if (engine::GameObject* front = Below(root, "Front")) {
    if (auto* box = front->getComponent<engine::BoxCollider>()) {
      // If the front wall's box ends at z -1.0, a collider starting at -1.2 is reported, while one
      // at -1.0005 is within the 0.001 tolerance.
      const float slabFront = box->bounds().max().z;
      for (engine::Collider* c : root.getComponentsInChildren<engine::Collider>(true)) {
        // This also skips the front wall itself, whose box starts before its own far face. On a
        // wrong layer the wall can therefore be reported twice, once for the layer and once here.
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
    for (const Liquid& liquid : kLiquids) {
      // The search starts at the container, so an object of the same name elsewhere in the arena
      // does not count.
      engine::GameObject* level = Below(*container, liquid.level);
      if (!level) {
        out.push_back(at + "ContainLiquid: no \"" + std::string(liquid.level) + "\"");
        continue;
      }
      CheckPool(at + std::string(liquid.level), *level, liquid, out);
    }
  }
  return out;
}

}  // namespace tumble_validate
