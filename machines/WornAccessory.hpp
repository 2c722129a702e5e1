#pragma once
// Putting a worn machine on a human's body part, shared by the jetpack and the parachute.
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace VelmoFramework {

// Asks the part's human to wear `accessory` on `part` at no offset; once worn, the accessory
// takes its own local scale and position there. The human's object, or none when the part
// has no human or the human refused.
engine::GameObject* WearOnBodyPart(engine::GameObject* accessory, engine::GameObject* part, float localScale,
                                   const engine::Vec3& localPosition);

}  // namespace VelmoFramework
