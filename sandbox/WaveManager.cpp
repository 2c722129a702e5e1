/*
 * Gives callers one place to ask for the liquid's height without knowing which wave is current:
 * pools write currentWave, and GetWaveHeight forwards to it.
 */
#include "sandbox/WaveManager.hpp"

#include "engine/core/reflect.hpp"

namespace VelmoFramework {

namespace {

engine::Ref<WaveManager>& LastManager() {
  static engine::Ref<WaveManager> last;
  return last;
}

}  // namespace

void WaveManager::reflect(engine::Reflector<WaveManager>& /*r*/) {}

WaveManager* WaveManager::instance() { return LastManager().get(); }

float WaveManager::GetWaveHeight(float x) const {
  const Wave* wave = currentWave.get();
  if (!wave || !wave->gameObject().activeSelf()) return 0.0f;
  return wave->GetWaveHeight(x);
}

void WaveManager::onCreate() { LastManager() = engine::Ref<WaveManager>(this); }

void WaveManager::onDestroy() {
  // Only the registered manager clears the entry, so an older one's end leaves a newer one in
  // place.
  if (LastManager().get() == this) LastManager() = {};
}

}  // namespace VelmoFramework
