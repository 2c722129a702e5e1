#pragma once
// Takes its object out of play timeDelay seconds after each activation (real time when
// ignoreTimescale, game time otherwise). A pooled copy goes back to its pool so that it can
// be reused; any other object is only deactivated.
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace VelmoFramework {

class AutoDisable : public engine::Component {
 public:
  static void reflect(engine::Reflector<AutoDisable>& r);

  float timeDelay = 0.0f;
  bool ignoreTimescale = false;

  void onEnable() override;
  void onDisable() override;

 private:
  engine::Routine ieDisable();
};

}  // namespace VelmoFramework
