#pragma once
// The homing arrow. So far only what its holder asks of it: held without a joint, it attacks
// by itself while its holder auto-attacks and turns round with its holder (Flip).
#include "humans/WornItemSeams.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

class YonduArrowController : public BaseObjectController, public IActiveWhileAutoAttack, public IHomingArrow {
 public:
  static void reflect(engine::Reflector<YonduArrowController>& r) { r.base<BaseObjectController>(); }
  // Switches its own attack; for now only its AutoAttack status.
  void AutoAttack(bool isActive) override { SetStateAction(ActionObjectType::AutoAttack, isActive); }
};

}  // namespace VelmoFramework
