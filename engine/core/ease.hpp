#pragma once
// Easing curves: progress in [0, 1] to eased progress. The back curves overshoot.
#include <cstdint>

#include "engine/core/enums.hpp"

namespace engine {

ENGINE_ENUM(
    Ease, uint8_t,
    (Linear)(InSine)(OutSine)(InOutSine)(InQuad)(OutQuad)(InOutQuad)(InCubic)(OutCubic)(InOutCubic)(InBack)(OutBack)(InOutBack))

// t is clamped to [0, 1]; every curve maps 0 to 0 and 1 to 1.
float easeValue(Ease e, float t);

}  // namespace engine
