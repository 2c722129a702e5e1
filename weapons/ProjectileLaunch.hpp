#pragma once
// How every launcher takes its projectile: a copy from the template's pool at the muzzle,
// tested before StartMove, so a projectile that failed to be created fires nothing.
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

// The copy's IBullet, ready for StartMove; none when there is no template, the copy offers no
// IBullet, or its item names an objectID without a row (the copy then goes back to its pool).
// The first failure of a launcher is logged on `launcher`; `reported` remembers it.
IBullet* TakeProjectile(engine::GameObject* prefab, const engine::Vec3& at, const engine::Quat& rotation,
                        bool& reported, engine::GameObject* launcher);

}  // namespace VelmoFramework
