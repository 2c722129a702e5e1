#pragma once
// The one keeper of the current wave: the pool shown last. Floaters read the surface height
// through it.
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "sandbox/Wave.hpp"

namespace VelmoFramework {

class WaveManager : public engine::Component {
 public:
  static void reflect(engine::Reflector<WaveManager>& r);

  // The manager created last that still exists; none without one.
  static WaveManager* instance();

  engine::Ref<Wave> currentWave;

  // 0 without a current wave or while the wave's own object is switched off (its own flag,
  // not its parents'), else the current wave's height above x.
  float GetWaveHeight(float x) const;

  void onCreate() override;
  void onDestroy() override;
};

}  // namespace VelmoFramework
