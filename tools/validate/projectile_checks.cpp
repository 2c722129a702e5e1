/*
 * Checks the root of one template in two independent ways. Flight settings are tested when the
 * root carries a BaseBulletController, and the need for AutoDeSpawn is decided by looking the
 * template's path up in the prefab table. A template can be subject to both, one or neither.
 */
#include "tools/validate/projectile_checks.hpp"

#include <algorithm>

#include "engine/core/enums.hpp"
#include "engine/core/object.hpp"
#include "framework/AutoDeSpawn.hpp"
#include "framework/GameEnums.hpp"
#include "framework/PrefabConfig.hpp"
#include "weapons/BaseBulletController.hpp"

namespace tumble_validate {

namespace {

// The pooled effects a projectile's hit spawns.
constexpr PrefabName kHitEffects[] = {
    PrefabName::BloodSpark, PrefabName::PlasticSpark, PrefabName::MetalSpark,           PrefabName::BrickSpark,
    PrefabName::WoodSpark,  PrefabName::SnowSpark,    PrefabName::EffectDirectionSmoke, PrefabName::WaterSplash,
    PrefabName::AcidSplash, PrefabName::LavaSplash};

// A path counts only when an entry with that path also has the key of one of kHitEffects. The scan
// goes on past an entry whose key does not match, so a path listed under several keys is still
// found.
bool IsHitEffect(std::string_view path) {
  for (const auto& entry : VelmoFramework::PrefabConfig::PrefabPath())
    if (entry.path == path && std::any_of(std::begin(kHitEffects), std::end(kHitEffects),
                                          [&](auto name) { return entry.key == VelmoFramework::ResourceKey(name); }))
      return true;
  return false;
}

}  // namespace

std::vector<std::string> checkProjectiles(std::string_view path, const engine::GameObject& root) {
  using namespace VelmoFramework;
  std::vector<std::string> out;
  const std::string where = std::string(path) + ": " + root.name() + ": ";
  if (const auto* bullet = root.getComponent<BaseBulletController>()) {
    // Written as a negated comparison so that NaN fails along with zero and negative values.
    if (!(bullet->speedMove > 0.0f)) out.push_back(where + "the projectile's speedMove is not above 0");
    if (!(bullet->distanceRaycast > 0.0f)) out.push_back(where + "the projectile's distanceRaycast is not above 0");
  }
  if (IsHitEffect(path) && !root.getComponent<AutoDeSpawn>())
    out.push_back(where + "a hit effect without AutoDeSpawn never goes back to its pool");
  return out;
}

}  // namespace tumble_validate
