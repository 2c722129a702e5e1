#pragma once
// A spent shell casing thrown from a gun: back to its pool on its first contact with
// anything. Its layer (NoTriggerAll, which meets only Default and the ground) keeps it off
// the gun and the holder, so the first contact is where it lands.
#include "engine/core/object.hpp"
#include "engine/physics/contact.hpp"

namespace VelmoFramework {

class ShellsCasingController : public engine::Component, public engine::ContactListener {
 public:
  static void reflect(engine::Reflector<ShellsCasingController>& r);

  void onCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace VelmoFramework
