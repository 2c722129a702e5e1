#pragma once
// Pins a configurable joint's connected anchor to where its object was placed, once, when
// created: in the connected body's frame, or as a world point when the joint has no body.
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class ConfigurableJoint;
}

namespace VelmoFramework {

class TestSetConfigurableJointAnchor : public engine::Component {
 public:
  static void reflect(engine::Reflector<TestSetConfigurableJointAnchor>& r);

  void onCreate() override;

  engine::Ref<engine::ConfigurableJoint> configJoint;  // the object's own joint when unset
};

}  // namespace VelmoFramework
