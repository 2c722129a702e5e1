/*
 * Each fixed step compares the body's height with the wave height at its x and adds lift and
 * damping that grow with depth. WaveManager supplies the height; the Wave instance is tested only
 * for its presence.
 */
#include "sandbox/Floater.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "sandbox/Wave.hpp"
#include "sandbox/WaveManager.hpp"

namespace VelmoFramework {

void Floater::reflect(engine::Reflector<Floater>& r) {
  r.field("depthBeforeSubmerged", &Floater::depthBeforeSubmerged)
      .field("displacementAmount", &Floater::displacementAmount)
      .field("floaterCount", &Floater::floaterCount)
      .field("waterDrag", &Floater::waterDrag)
      .field("waterAngularDrag", &Floater::waterAngularDrag);
}

void Floater::onCreate() {
  if (!Rb) Rb = engine::Ref<engine::RigidBody>(getComponent<engine::RigidBody>());
}

void Floater::onFixedUpdate() {
  engine::RigidBody* rb = Rb.get();
  const WaveManager* manager = WaveManager::instance();
  if (!rb || !Wave::instance() || !manager) return;
  const engine::PhysicsWorld* world = scene().system<engine::PhysicsWorld>();
  if (!world) return;
  const engine::Vec3 gravity = world->gravity();
  const engine::Vec3 position = rb->position();
  // Kept on top of the body's own gravity: at full depth the lift (3 g) beats 2 g down.
  rb->addForceAtPosition(gravity / float(std::max(floaterCount, 1)), position, engine::ForceMode::Acceleration);
  waveHeight = manager->GetWaveHeight(position.x);
  // Above the surface there is no lift or damping, and addForce and addTorque keep their last
  // values.
  if (position.y >= waveHeight) return;
  // m is the lift in multiples of g. With the defaults a depth of 0.25 gives 1.5, and from 0.5
  // down it stays 3; the 2 g pulling down is balanced at a depth of about 0.33.
  const float m = std::clamp((waveHeight - position.y) / depthBeforeSubmerged, 0.0f, 1.0f) * displacementAmount;
  rb->addForceAtPosition(engine::Vec3(0.0f, std::abs(gravity.y) * m, 0.0f), position, engine::ForceMode::Acceleration);
  const float dt = scene().time().fixedDelta();
  // At full depth, with the defaults and a step of 0.02 s, this takes 3 x 2 x 0.02 = 12 % of the
  // velocity per step.
  addForce = -m * waterDrag * rb->velocity() * dt;
  addTorque = -m * waterAngularDrag * rb->angularVelocity() * dt;
  rb->addForce(addForce, engine::ForceMode::VelocityChange);
  rb->addTorque(addTorque, engine::ForceMode::VelocityChange);
}

}  // namespace VelmoFramework
