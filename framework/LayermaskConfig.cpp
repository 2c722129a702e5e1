#include "framework/LayermaskConfig.hpp"

#include <string>

#include "engine/core/layers.hpp"
#include "engine/physics/physics_layers.hpp"
#include "framework/MaterialConfig.hpp"
#include "framework/SortingLayerConfig.hpp"

namespace VelmoFramework {

engine::CollisionMatrix LayermaskConfig::GameCollisionMatrix() {
  using layer_detail::layerOf;
  using layer_detail::maskOf;
  const std::uint32_t all = engine::kAllLayers;
  const std::uint32_t humans = maskOf({"Human", "Human1", "Human2", "Human3", "Human4", "Human5", "Human6", "Human7",
                                       "Human8", "Human9", "Human10", "Human11", "Human12", "Human13"});
  const std::uint32_t teams = maskOf({"TeamRed", "TeamGreen", "TeamYellow"});
  const std::uint32_t items = maskOf({"Weapon", "Clothes", "BodyPart"});
  // What a living body (a team or a human layer) collides with, itself aside.
  const std::uint32_t living = maskOf({"Default", "IgnoreRaycast", "Ground", "Water"}) | items | teams | humans;

  // Each rule lists what one layer collides with. The matrix is symmetric: a pair listed by
  // either of its layers collides, a pair listed by neither does not.
  engine::CollisionMatrix m = engine::CollisionMatrix::nothing();
  const auto rule = [&m](std::string_view layer, std::uint32_t with) { m.set(layerOf(layer), with, true); };
  // Default collides with everything but the UI.
  rule("Default", all & ~maskOf({"UI"}));
  // IgnoreRaycast collides with everything but the UI, water, NoTriggerAll and itself.
  rule("IgnoreRaycast", all & ~maskOf({"UI", "Water", "NoTriggerAll", "IgnoreRaycast"}));
  // UI collides with nothing.
  rule("UI", 0);
  // NoTriggerAll collides with Default and the ground only.
  rule("NoTriggerAll", maskOf({"Default", "Ground"}));
  // TriggerGround collides with Default, the ground and IgnoreRaycast.
  rule("TriggerGround", maskOf({"Default", "Ground", "IgnoreRaycast"}));
  // Ground collides with everything but the UI and water.
  rule("Ground", all & ~maskOf({"UI", "Water"}));
  // Water collides with Default, the items, InsideBody, the teams and the humans.
  rule("Water", maskOf({"Default", "InsideBody"}) | items | teams | humans);
  // Weapons, clothes and body parts collide with Default, IgnoreRaycast, the ground, water,
  // one another, the teams and the humans.
  for (const auto item : {"Weapon", "Clothes", "BodyPart"})
    rule(item, maskOf({"Default", "IgnoreRaycast", "Ground", "Water"}) | items | teams | humans);
  // InsideBody collides with Default, IgnoreRaycast, the ground and water.
  rule("InsideBody", maskOf({"Default", "IgnoreRaycast", "Ground", "Water"}));
  // A team collides with what a living body does, but not with its own team.
  for (const auto team : {"TeamRed", "TeamGreen", "TeamYellow"}) rule(team, living & ~maskOf({team}));
  // A human layer collides with what a living body does, but not with itself.
  for (int h = layerOf("Human"); h <= layerOf("Human13"); ++h) m.set(h, living & ~(1u << h), true);
  return m;
}

void LayermaskConfig::InstallLayers() {
  engine::Layers::reset();
  for (const LayerEntry& e : layer_detail::kLayerTable) engine::Layers::set(e.number, std::string(e.name));
  engine::PhysicsLayers::setMatrix(GameCollisionMatrix());
  engine::PhysicsLayers::setQueryMask(maskQueryDefault);
  SortingLayerConfig::Install();
  MaterialConfig::InstallShaderNames();
}

}  // namespace VelmoFramework
