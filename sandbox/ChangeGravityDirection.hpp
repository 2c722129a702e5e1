#pragma once
// Keeps a gravity direction scaled by a gravity scale, beside a constant force it adds to
// its object. Only the bookkeeping: nothing applies forceDirection to the force yet.
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class ConstantForce;
class RigidBody;
}  // namespace engine

namespace VelmoFramework {

class ChangeGravityDirection : public engine::Component {
 public:
  static void reflect(engine::Reflector<ChangeGravityDirection>& r);

  engine::Ref<engine::RigidBody> rb;
  engine::Ref<engine::ConstantForce> constantForce;
  engine::Vec3 forceDirection{0.0f};
  float gravityScale = 1.0f;
  float gravityChange = 2.0f;

  // forceDirection x s / gravityScale, then gravityScale = s. At a scale of 0 the
  // direction is kept unscaled (a product with 0 could never be scaled back) and a NaN or
  // infinite scale is refused.
  void ChangeGravity(float s);
  void OnChange() { ChangeGravity(gravityChange); }

  void onCreate() override;
  void onDestroy() override;
};

}  // namespace VelmoFramework
