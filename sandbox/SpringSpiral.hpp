#pragma once
// The spring's visual: a coil stretched like the bar's visual; it also saves its length.
#include "sandbox/ToolFixedDistanceController.hpp"

namespace VelmoFramework {

class SpringSpiral : public ToolFixedDistanceController {
 public:
  static void reflect(engine::Reflector<SpringSpiral>& r);
  void InitObject() override;

 protected:
  bool SavesLength() const override { return true; }
};

}  // namespace VelmoFramework
