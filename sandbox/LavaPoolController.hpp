#pragma once
// The lava pool: what enters splashes near the surface, takes 50000 damage when it enters
// lower down, and is set alight (body parts ignore that form: lava kills humans by damage).
#include "sandbox/WaterPoolController.hpp"

namespace VelmoFramework {

class LavaPoolController : public WaterPoolController {
 public:
  static void reflect(engine::Reflector<LavaPoolController>& r);
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace VelmoFramework
