/*
 * Supplies what projectiles show and sound on impact: ImpactOf picks a spark and perhaps a sound
 * for the struck material, and SpawnEffect takes an effect from the pool by name.
 */
#include "weapons/ProjectileEffects.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "framework/GameMgr.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

engine::GameObject* SpawnEffect(PrefabName name, const engine::Vec3& at, const engine::Quat& rotation) {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->prefabMgr) return nullptr;
  try {
    if (engine::GameObject* prefab = root->prefabMgr->GetPrefab(name)) return SimplePool::Spawn(prefab, at, rotation);
  } catch (const MissingKeyError& e) {
    // Only a missing key is caught and ends in a null result; other exceptions reach the caller.
    engine::log::error(std::string("projectile effect: ") + e.what());
  }
  return nullptr;
}

ImpactByMaterial ImpactOf(MaterialType material) {
  switch (material) {
    case MaterialType::Meat:
      return {PrefabName::BloodSpark, std::nullopt};
    case MaterialType::Plastic:
      return {PrefabName::PlasticSpark, std::nullopt};
    case MaterialType::Wood:
      return {PrefabName::WoodSpark, SoundID::WallHit};
    case MaterialType::Metal:
      return {PrefabName::MetalSpark, SoundID::SteelHit};
    case MaterialType::Concrete:
      return {PrefabName::BrickSpark, SoundID::WallHit};
    case MaterialType::Fabric:
      return {PrefabName::SnowSpark, std::nullopt};
    case MaterialType::None:
      break;
  }
  // Material None, or a value outside the enumeration, gets a default-constructed result.
  return {};
}

ImpactByMaterial ImpactOf(IGeneralObject* general) {
  // An object without the interface gets the same spark as concrete, but without concrete's
  // WallHit sound.
  if (!general) return {PrefabName::BrickSpark, std::nullopt};
  return ImpactOf(general->GetMaterialObject());
}

}  // namespace VelmoFramework
