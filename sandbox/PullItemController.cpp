/*
 * Runs a magnet loop on top of the base power item: the spawn hook starts a repeating tween, each
 * tick runs one pull step over the colliders in range, and the despawn hook kills the tween. The
 * tween handle is the only state that lasts between steps.
 */
#include "sandbox/PullItemController.hpp"

#include <map>

#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/LayermaskConfig.hpp"
#include "sandbox/HumanSeam.hpp"

namespace VelmoFramework {

void PullItemController::reflect(engine::Reflector<PullItemController>& r) { r.base<BasePowerItemController>(); }

void PullItemController::InitObject() {
  // The base goes first because the doubling below works on the radius it leaves behind. Without a
  // row, forceAttract keeps its value, 0 by default.
  BasePowerItemController::InitObject();
  if (Row()) forceAttract = RowFloat(Row()->para2, "para2");
  radiusEffect *= 2.0f;
}

void PullItemController::StartAttrack() {
  // Killing the old loop first keeps a second start from running two loops at once, which would
  // double the pull.
  tweenAttract.kill();
  tweenAttract = power::StartPullLoop(*this, [this] { AttractStep(); });
}

void PullItemController::StopAttrack() { tweenAttract.kill(); }

void PullItemController::AttractStep() {
  auto* world = scene().system<engine::PhysicsWorld>();
  if (!world) return;
  const engine::Vec3 c = transform().position();
  // Counted afresh each step, so which three parts are pulled follows the query's order and can
  // change between steps.
  std::map<const engine::GameObject*, int> partsOfHuman;
  for (engine::Collider* col : world->overlapSphere(c, radiusEffect * ScaleX(), LayermaskConfig::maskCanSelect)) {
    engine::RigidBody* body = col->attachedBody();
    if (!body) continue;
    engine::GameObject& obj = col->gameObject();
    IHumanBodyPart* part = obj.getComponent<IHumanBodyPart>();
    if (part && obj.getComponent<engine::ConfigurableJoint>() &&
        ++partsOfHuman[part->GetParentObject()] > kMaxPartsPerHuman)
      continue;
    const engine::Vec3 d = c - col->transform().position();
    body->addForce(power::SafeUnit(d) * power::PullStrength(forceAttract, glm::length(d), radiusEffect),
                   engine::ForceMode::Force);
  }
}

}  // namespace VelmoFramework
