#pragma once
// The staff. So far only what its holder asks of it: it attacks by itself while its holder
// auto-attacks, and it is the one such item a human holds with a joint.
#include "humans/HeldItemSeams.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

class WukongStaffController : public BaseObjectController, public IActiveWhileAutoAttack, public IHeldStaff {
 public:
  static void reflect(engine::Reflector<WukongStaffController>& r) { r.base<BaseObjectController>(); }
  // Switches its own attack; for now only its AutoAttack status.
  void AutoAttack(bool isActive) override { SetStateAction(ActionObjectType::AutoAttack, isActive); }
};

}  // namespace VelmoFramework
