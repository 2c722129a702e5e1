#pragma once
// King Arthur's sword: a blade whose fire sets alight what it cuts. Water or acid puts the
// fire out (StopBurn) until the sword is next activated; resizing scales the flames and the
// glitter by the requested scale, unclamped.
#include <vector>

#include "weapons/SwordController.hpp"

namespace VelmoFramework {

class ExcaliburController : public SwordController {
 public:
  static void reflect(engine::Reflector<ExcaliburController>& r) { r.base<SwordController>(); }

  // The descendants "fireParticle" and "Sparkles", found at creation.
  std::vector<engine::Ref<engine::GameObject>> trFireParticles;
  bool isOffFire = false;

  void InitObject() override;
  void OnSpawn() override;
  void StopBurn() override;
  void Resize(float scale) override;
  void OnContactBegin(const engine::Collision& collision) override;

 private:
  void ShowFire(bool on);
};

// The titan's sword: a plain blade.
class TitanEnergonSword : public SwordController {
 public:
  static void reflect(engine::Reflector<TitanEnergonSword>& r) { r.base<SwordController>(); }
};

}  // namespace VelmoFramework
