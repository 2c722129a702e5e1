#pragma once
// A liquid pool: a trigger volume on the "Water" layer under a level object whose local y
// scale is how full the pool is. So far only the level, which body parts read before they
// catch fire; the pool's own behaviour (events, splashes, what it does to what enters it)
// comes with the liquids.
#include "engine/core/object.hpp"

namespace engine {
class Scene;
}

namespace VelmoFramework {

class WaterPoolController : public engine::Component {
 public:
  static void reflect(engine::Reflector<WaterPoolController>& r);

  // The parent's local y scale; 0 for a pool with no level object above it.
  float GetLevelLiquid() const;

  // An enabled pool is in `scene`: without one, no physics query need look for water.
  static bool AnyEnabledIn(const engine::Scene& scene);

  void onEnable() override;
  void onDisable() override;
};

}  // namespace VelmoFramework
