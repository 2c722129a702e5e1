#pragma once
// The acid pool: what enters splashes near the surface, a living thing dies, a body part
// floats, is injected with acid and stops burning.
#include "sandbox/WaterPoolController.hpp"

namespace VelmoFramework {

class AcidPoolController : public WaterPoolController {
 public:
  static void reflect(engine::Reflector<AcidPoolController>& r);
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace VelmoFramework
