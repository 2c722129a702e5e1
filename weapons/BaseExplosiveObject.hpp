#pragma once
// The bombs' base. So far only what the black hole asks of it: swallowing a bomb shows an
// explosion.
#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "sandbox/BlackholeSeam.hpp"

namespace VelmoFramework {

class BaseExplosiveObject : public engine::Component, public IBlastWhenSwallowed {
 public:
  static void reflect(engine::Reflector<BaseExplosiveObject>&) {}
};

}  // namespace VelmoFramework
