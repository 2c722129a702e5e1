/*
 * Reads the target's position anew each frame and leaves the object where it is while there is no
 * target.
 */
#include "sandbox/FollowTarget.hpp"

#include "engine/core/reflect.hpp"

namespace VelmoFramework {

void FollowTarget::reflect(engine::Reflector<FollowTarget>& r) {
  r.field("target", &FollowTarget::target).field("offet", &FollowTarget::offet);
}

void FollowTarget::onUpdate() {
  if (const engine::GameObject* t = target.get()) transform().setPosition(t->transform().position() + offet);
}

}  // namespace VelmoFramework
