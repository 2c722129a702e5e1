#pragma once
// Turns its object to look at the arena camera every frame.
#include "engine/core/object.hpp"

namespace VelmoFramework {

class LookAtCamera : public engine::Component {
 public:
  static void reflect(engine::Reflector<LookAtCamera>& r);

  void onUpdate() override;
};

}  // namespace VelmoFramework
