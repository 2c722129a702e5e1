#pragma once
// What a human asks of the items it wears and holds whose classes live in folders above this
// one (weapons/, machines/). Those classes implement these interfaces and the human finds them
// on the item's root object as components; a class that is also an item
// (BaseObjectController) serves these and IBaseActionObject's operations of the same name with
// one override.
#include "humans/WornItemSeams.hpp"

namespace VelmoFramework {

// Any accessory while it is worn (it is put on through IAccessoryObject's
// ApplyAccessoryToHuman): the wearer switches it with its own attack and aim. A class
// implements one kind only (this, IWornJetpack or IWornParachute), or a lookup of
// IWornAccessory would be ambiguous and find nothing.
class IWornAccessory {
 public:
  virtual ~IWornAccessory() = default;
  virtual void Active() = 0;
  virtual void Deactive() = 0;
  virtual void HoldActive() = 0;
  virtual void StopHoldActive() = 0;
};

// A worn jetpack. Active starts flying and Deactive stops it; the wearer's attack only
// records its status here instead of switching it.
class IWornJetpack : public IWornAccessory, public IJetpackFlight {
 public:
  virtual void AutoAttack(bool isActive) = 0;
};

// A worn parachute: Active opens the canopy, Deactive closes it.
class IWornParachute : public IWornAccessory {};

// A thrown blade: flies off toward the holder's facing side (isRightSide: toward +x). The
// holder lets go of it afterwards.
class IThrowableBlade {
 public:
  virtual ~IThrowableBlade() = default;
  virtual void Throw(bool isRightSide) = 0;
};

// A marker: the one IActiveWhileAutoAttack item a human fixes to its hand with a joint.
class IHeldStaff {
 public:
  virtual ~IHeldStaff() = default;
};

}  // namespace VelmoFramework
