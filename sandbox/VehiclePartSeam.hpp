#pragma once
// What the arena asks of a piece of a vehicle: whether it is still joined to its vehicle and
// which object carries the vehicle. Vehicles live above the sandbox; their pieces implement
// this, so a double tap or the selection rectangle can pick the whole vehicle without naming
// its class. Found on a hit body's object like the object interfaces.
namespace engine {
class GameObject;
}

namespace VelmoFramework {

class IVehiclePart {
 public:
  virtual ~IVehiclePart() = default;
  // True while the piece's joint to the rest of its vehicle exists; false once it broke.
  virtual bool IsConnectedMainVehicle() = 0;
  // The object that carries the piece's vehicle controller; none when there is no vehicle.
  virtual engine::GameObject* GetParentControll() = 0;
};

}  // namespace VelmoFramework
