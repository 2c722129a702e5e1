#pragma once
// Keeps its object at the target's position plus an offset, every frame.
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace VelmoFramework {

class FollowTarget : public engine::Component {
 public:
  static void reflect(engine::Reflector<FollowTarget>& r);

  void onUpdate() override;

  engine::Ref<engine::GameObject> target;
  engine::Vec3 offet{0.0f};  // the template key is spelt so
};

}  // namespace VelmoFramework
