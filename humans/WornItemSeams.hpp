#pragma once
// Items a human drives that live in folders above this one (worn machines, held weapons). They
// implement these interfaces and the human finds them on the item's objects as components.

namespace VelmoFramework {

// A worn jetpack: while set, it pushes its wearer along the facing instead of the walk cycle.
class IJetpackFlight {
 public:
  virtual ~IJetpackFlight() = default;
  virtual bool IsFlyingForward() const = 0;
  virtual void SetFlyingForward(bool flying) = 0;
};

// A held homing arrow, which turns round with its holder through its IBaseActionObject's Flip.
class IHomingArrow {
 public:
  virtual ~IHomingArrow() = default;
};

}  // namespace VelmoFramework
