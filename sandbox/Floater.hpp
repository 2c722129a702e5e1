#pragma once
// Added to a body in a liquid. Each physics step it adds gravity / floaterCount on top of the
// body's own gravity, lifts the body by up to displacementAmount times |g| as it sinks below
// the current wave's surface, and damps its motion there. Does nothing while no Wave exists.
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class RigidBody;
}

namespace VelmoFramework {

class Floater : public engine::Component {
 public:
  static void reflect(engine::Reflector<Floater>& r);

  engine::Ref<engine::RigidBody> Rb;  // its own body when not set
  float depthBeforeSubmerged = 0.5f;
  float displacementAmount = 3.0f;
  int floaterCount = 1;
  float waterDrag = 2.0f;
  float waterAngularDrag = 0.5f;
  float waveHeight = 0.0f;
  engine::Vec3 addForce{0.0f};
  engine::Vec3 addTorque{0.0f};

  void onCreate() override;
  void onFixedUpdate() override;
};

}  // namespace VelmoFramework
