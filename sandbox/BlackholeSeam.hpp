#pragma once
// What the black hole asks of the machines it meets. Vehicles, bombs and turrets live above
// the sandbox; their bases implement these, and the black hole finds them on objects as
// components without naming their classes.
namespace VelmoFramework {

// A vehicle body, a bomb or a turret: swallowing one shows an explosion and plays its sound.
class IBlastWhenSwallowed {
 public:
  virtual ~IBlastWhenSwallowed() = default;
};

// A turret pinned to the ground or to a wall: the black hole's pull frees it.
class IPinnedTurret {
 public:
  virtual ~IPinnedTurret() = default;
  // Destroys the pin joint when there is one; nothing otherwise.
  virtual void DestroyPin() = 0;
};

}  // namespace VelmoFramework
