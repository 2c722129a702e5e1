#pragma once
// The vehicle bodies' base. So far only what the black hole asks of it: swallowing a vehicle
// shows an explosion.
#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "sandbox/BlackholeSeam.hpp"

namespace VelmoFramework {

class BaseVehicleController : public engine::Component, public IBlastWhenSwallowed {
 public:
  static void reflect(engine::Reflector<BaseVehicleController>&) {}
};

}  // namespace VelmoFramework
