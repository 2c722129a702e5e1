/*
 * Tests a template's root for three kinds of fired things, each recognised by its component and
 * checked on its own. The body is looked for on the root only, while colliders are searched for
 * through the whole tree by a shared helper.
 */
#include "tools/validate/shot_checks.hpp"

#include <functional>

#include "engine/core/object.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/LayermaskConfig.hpp"
#include "weapons/BaseBulletExplosionController.hpp"
#include "weapons/RubberBulletController.hpp"
#include "weapons/ShellsCasingController.hpp"

namespace tumble_validate {

namespace {

// Every object of the tree that carries a collider.
void ForEachCollider(const engine::GameObject& o, const std::function<void(const engine::GameObject&)>& fn) {
  // Visits the object itself before its children, so the root passed in is included in the walk.
  if (o.getComponent<engine::Collider>()) fn(o);
  for (size_t i = 0; i < o.childCount(); ++i) ForEachCollider(*o.child(i), fn);
}

}  // namespace

std::vector<std::string> checkShots(std::string_view path, const engine::GameObject& root) {
  using namespace VelmoFramework;
  std::vector<std::string> out;
  const std::string where = std::string(path) + ": " + root.name() + ": ";
  const bool body = root.getComponent<engine::RigidBody>() != nullptr;
  if (const auto* ball = root.getComponent<RubberBulletController>()) {
    if (!body) out.push_back(where + "a rubber bullet without a body on its root cannot bounce");
    bool collider = false;
    // The callback only records that something was found; one collider anywhere in the tree is
    // enough.
    ForEachCollider(root, [&](const engine::GameObject&) { collider = true; });
    if (!collider) out.push_back(where + "a rubber bullet without a collider never meets anything");
    // The negated form also catches NaN.
    if (!(ball->speedMove > 0.0f)) out.push_back(where + "a rubber bullet needs a speedMove above 0");
    if (ball->maxReflection <= 0) out.push_back(where + "a rubber bullet needs a maxReflection above 0");
  }
  if (const auto* explosive = root.getComponent<BaseBulletExplosionController>()) {
    if (!(explosive->radiusEffect > 0.0f))
      out.push_back(where + "an exploding projectile needs a radiusEffect above 0");
  }
  if (root.getComponent<ShellsCasingController>()) {
    if (!body) out.push_back(where + "a shell casing without a body on its root never lands");
    // Turns the configured constant into a layer number that can be compared with layer().
    const int layer = LayermaskConfig::LayerOf(LayermaskConfig::Layer_NoTrigger);
    if (root.layer() != layer) out.push_back(where + "a shell casing is not on NoTriggerAll");
    ForEachCollider(root, [&](const engine::GameObject& o) {
      // The root is left out because the line above has already judged its layer, with or without
      // a collider. Each child is named by itself, so the object to correct is plain.
      if (&o != &root && o.layer() != layer)
        out.push_back(std::string(path) + ": " + o.name() + ": a casing's collider is not on NoTriggerAll");
    });
  }
  return out;
}

}  // namespace tumble_validate
