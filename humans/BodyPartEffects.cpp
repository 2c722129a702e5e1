// BaseBodyPartController: the steps every material variant shares for fire, ice, liquid,
// lost control and armour. The visible effects are the variants' (BodyPartTomato).
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/LayermaskConfig.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/WaterPoolController.hpp"

namespace VelmoFramework {

namespace {

constexpr float kBurnCost = 10.0f;
const engine::Color kFrozenTint{0.0f, 1.0f, 1.0f, 1.0f};

void DestroyObjectOf(engine::Component* piece) {
  if (piece && !piece->destroyed()) piece->scene().destroy(&piece->gameObject());
}

}  // namespace

bool BaseBodyPartController::IsInLiquid() {
  auto* world = scene().system<engine::PhysicsWorld>();
  if (!world || !WaterPoolController::AnyEnabledIn(scene())) return false;
  for (engine::Collider* c : world->overlapSphere(transform().position(), kLiquidRadius, LayermaskConfig::maskWater,
                                                  engine::TriggerPolicy::Collide))
    if (const auto* pool = c->gameObject().getComponent<WaterPoolController>(); pool && pool->GetLevelLiquid() > 0.0f)
      return true;
  return false;
}

void BaseBodyPartController::StartBurn(BaseBodyPartController* /*source*/) {
  if (isBurning || IsInLiquid()) return;
  IgniteStep();
}

void BaseBodyPartController::IgniteStep() {
  StopAllCorouRevive();
  SetHealth(currentHealth - kBurnCost);
  UnFreeze();
}

void BaseBodyPartController::StartBurn() {
  // Reads what the sourced form would, and changes nothing.
  if (isBurning || IsInLiquid()) return;
}

void BaseBodyPartController::Freeze(BaseBodyPartController* /*source*/) { Freeze(); }

void BaseBodyPartController::Freeze() {
  ShowHighLight(kFrozenTint);
  engine::ConfigurableJoint* joint = configJoint.get();
  // A joint that holds the limb to nothing (torn, detached, neighbour gone) gets no lock:
  // one without a connected body would pin the limb to a world point.
  if (!joint || configJointFreeze || !joint->enabled() || !joint->connectedBody()) return;
  auto* lock = gameObject().addComponent<engine::ConfigurableJoint>();
  lock->setAutoConfigureConnectedAnchor(false);
  lock->setConnectedBody(joint->connectedBody());
  lock->setAnchor(joint->anchor());
  lock->setConnectedAnchor(joint->connectedAnchor());
  for (int i = 0; i < 6; ++i) lock->setMotion(i, engine::JointMotion::Locked);
  lock->setBreakForce(joint->breakForce());
  lock->setBreakTorque(joint->breakTorque());
  configJointFreeze = engine::Ref<engine::ConfigurableJoint>(lock);
}

void BaseBodyPartController::UnFreeze() {
  HideHighLight();
  if (engine::ConfigurableJoint* lock = configJointFreeze.get()) {
    lock->setEnabled(false);
    scene().destroy(lock);
  }
  configJointFreeze = {};
}

void BaseBodyPartController::LostControll(float timeDelayDead) {
  if (HumanController* human = humanController.get()) human->LostControll(timeDelayDead);
}

void BaseBodyPartController::ApplyArmor(ClothesPartController* clothesPart, ClothesType clothesType) {
  const bool trousers = clothesType == ClothesType::Trousers && bodyType == BodyType::LowerBody;
  if (trousers || clothesType == ClothesType::Full) {
    if (lowerbodyTrousers.get() != clothesPart) DestroyObjectOf(lowerbodyTrousers.get());
    lowerbodyTrousers =
        trousers ? engine::Ref<ClothesPartController>(clothesPart) : engine::Ref<ClothesPartController>();
  }
  if (ClothesPartController* worn = armor.get(); worn && worn != clothesPart) {
    if (trousers) return;  // trousers are not armour: the armour stays
    DestroyObjectOf(worn);
    engine::log::info("destroy armor", &gameObject());
  }
  if (trousers) return;
  armor = engine::Ref<ClothesPartController>(clothesPart);
  if (bodyType == BodyType::Foot)
    if (engine::Collider* own = defCollider.get()) own->setEnabled(false);
}

}  // namespace VelmoFramework
