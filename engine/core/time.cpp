/*
 * Filters writes to the time scale, testing for finiteness first because NaN would slip through
 * the comparison with zero.
 */
#include "engine/core/time.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"

namespace engine {

void Time::setTimeScale(float s) {
  if (!std::isfinite(s)) {
    log::warn("time scale " + formatFloat(s) + " refused: it must be a finite number");
    return;
  }
  timeScale_ = s < 0.0f ? 0.0f : s;
}

}  // namespace engine
