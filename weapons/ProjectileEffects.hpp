#pragma once
// What a projectile's hit leaves behind: pooled effects by template name, and the spark and
// sound a struck body's material makes.
#include <optional>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "framework/GameEnums.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

// A copy of the named template from its pool; none (with one error logged) when the template
// is missing, so the hit still counts without that effect.
engine::GameObject* SpawnEffect(PrefabName name, const engine::Vec3& at, const engine::Quat& rotation);

struct ImpactByMaterial {
  std::optional<PrefabName> spark;
  std::optional<SoundID> sound;
};

// The spark and sound of a hit on a body offering `general`; a body without IGeneralObject
// (a wall) gives a brick spark and no sound.
ImpactByMaterial ImpactOf(IGeneralObject* general);
ImpactByMaterial ImpactOf(MaterialType material);

}  // namespace VelmoFramework
