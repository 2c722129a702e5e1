/*
 * Cuts pierceable objects on contact and pins objects to the blade with sliding joints. A contact
 * runs from OnContactBegin into BladeHit, which filters it and then deals damage and bleeding.
 * Piercing takes another path: SetParasObject resolves names to objects, PieceTarget decides
 * whether each may be added, and CreateSliderJoint3D builds the joint. dictSliderJoints links the
 * two halves of a pierce's life, since HoldObject and DropObject later free or lock the joints
 * stored there.
 */
#include "weapons/SwordController.hpp"

#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/TagConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {

// A child's name, used to find trBlade; the cut test goes by the collider's tag instead, so a
// template needs both.
constexpr const char* kBladeName = "Blade";

}  // namespace

void SwordController::reflect(engine::Reflector<SwordController>& r) {
  r.base<BaseObjectController>()
      .field("maxObjectPirce", &SwordController::maxObjectPirce)
      .field("topPoint", &SwordController::topPoint)
      .field("botPoint", &SwordController::botPoint);
}

void SwordController::InitObject() {
  BaseObjectController::InitObject();
  // Without such a child trBlade stays empty, and pierce joints use the sword's own origin as the
  // blade centre.
  engine::Transform* blade = TransformExtension::FindTransformRecursive(transform(), kBladeName);
  trBlade = engine::Ref<engine::GameObject>(blade ? &blade->gameObject() : nullptr);
}

void SwordController::OnDespawn() {
  BaseObjectController::OnDespawn();
  stopAllRoutines();
}

void SwordController::SetPierceRotation(bool free) {
  // A joint whose reference no longer resolves is passed over.
  for (auto& [target, joint] : dictSliderJoints)
    if (engine::ConfigurableJoint* j = joint.get())
      j->setAngularZMotion(free ? engine::JointMotion::Free : engine::JointMotion::Locked);
}

void SwordController::HoldObject() {
  BaseObjectController::HoldObject();
  SetPierceRotation(true);
}

void SwordController::DropObject() {
  BaseObjectController::DropObject();
  SetPierceRotation(false);
}

void SwordController::FlipVerticle() {
  BaseObjectController::FlipVerticle();
  const engine::Vec3 s = transform().localScale();
  // Mirrors the sword by negating y, so a second flip restores it. The y scale may thus be
  // negative wherever it is read.
  transform().setLocalScale(engine::Vec3(s.x, -s.y, s.z));
}

void SwordController::HumanPickup(int layerHuman, HumanController* humanScript) {
  BaseObjectController::HumanPickup(layerHuman, humanScript);
  stopAllRoutines();
}

bool SwordController::FirstPointOnBlade(const engine::Collision& collision) {
  if (collision.contactCount < 1) return false;
  // Only the first contact point counts: a hit that touches hilt first is no cut, even if later
  // points lie on the blade.
  const engine::Collider* own = collision.contact(0).thisCollider;
  return own && own->gameObject().compareTag(TagConfig::Blade);
}

engine::GameObject* SwordController::StruckObject(const engine::Collision& collision) {
  // The body's object comes first because a collider may sit on a child, while BladeHit looks for
  // the interfaces on the object returned here.
  return collision.otherBody ? &collision.otherBody->gameObject() : collision.otherObject;
}

bool SwordController::BladeHit(const engine::Collision& collision) {
  if (offTriggerEvent || !FirstPointOnBlade(collision)) return false;
  engine::GameObject* other = StruckObject(collision);
  if (!other) return false;
  auto* general = other->getComponent<IGeneralObject>();
  if (!general || !general->IsCanPierce()) return false;
  const engine::Vec3 point = collision.contact(0).point;
  // The absolute value keeps a flipped sword's damage positive: damage 20 at y scale -1.5 deals
  // 30.
  if (auto* target = other->getComponent<IDamage>())
    target->TakeDamage(damage * std::fabs(transform().lossyScale().y), point, SourceTakeDamage::Trigger);
  if (auto* effects = other->getComponent<IEffectHuman>()) effects->BleedingEffect(point, kBleedRadius, kBleedHardness);
  // True means the blade met a pierceable object, even one that takes neither damage nor bleeding.
  return true;
}

void SwordController::OnContactBegin(const engine::Collision& collision) { BladeHit(collision); }

void SwordController::SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& /*dataObject*/) {
  // While this is set BladeHit refuses every contact, so placing the pierced objects cuts nothing.
  offTriggerEvent = true;
  stopAllRoutines();
  GameplayMgr* gameplay = Gameplay();
  if (paras.size() >= 3 && gameplay) {
    // Takes whole triples only: seven strings give entries at 0 and 3, and the seventh is ignored.
    for (size_t i = 0; i + 3 <= paras.size(); i += 3) {
      // The numbers are only checked here; the joint is built from where sword and target stand
      // now.
      if (!engine::parseFloat(paras[i + 1]) || !engine::parseFloat(paras[i + 2])) {
        engine::log::warn("SwordController: pierce entry \"" + paras[i] + "\" has no numbers; skipped", &gameObject());
        continue;
      }
      engine::GameObject* target = gameplay->GetObjectInMap(paras[i]);
      if (!target) {
        engine::log::warn("SwordController: no object \"" + paras[i] + "\" to pierce; skipped", &gameObject());
        continue;
      }
      PieceTarget(target);
    }
  }
  offTriggerEvent = false;
}

void SwordController::PieceTarget(engine::GameObject* target) {
  // With the default limit of 15, a sixteenth target is dropped without a log line.
  if (!target || static_cast<int>(dictSliderJoints.size()) >= maxObjectPirce) return;
  for (const auto& entry : dictSliderJoints)
    if (entry.first.get() == target) return;
  engine::RigidBody* body = target->getComponent<engine::RigidBody>();
  if (!body) {
    engine::log::warn("SwordController: \"" + target->name() + "\" has no body to pierce; skipped", &gameObject());
    return;
  }
  engine::ConfigurableJoint* joint = CreateSliderJoint3D(body);
  isPierce = true;
  dictSliderJoints.emplace_back(engine::Ref<engine::GameObject>(target), engine::Ref<engine::ConfigurableJoint>(joint));
}

engine::ConfigurableJoint* SwordController::CreateSliderJoint3D(engine::RigidBody* body) {
  auto* joint = gameObject().addComponent<engine::ConfigurableJoint>();
  // Turned off so that the connected anchor set below stands.
  joint->setAutoConfigureConnectedAnchor(false);
  joint->setConnectedBody(body);
  engine::Transform& other = body->gameObject().transform();
  // Each anchor is expressed in its own side's local space, so both objects must already be in
  // place when the joint is made.
  joint->setAnchor(transform().inverseTransformPoint(other.position()));
  const engine::GameObject* blade = trBlade.get();
  const auto* box = blade ? blade->getComponent<engine::BoxCollider>() : nullptr;
  const engine::Vec3 centre = box ? box->center() : engine::Vec3(0.0f);
  joint->setConnectedAnchor(other.inverseTransformPoint(transform().transformPoint(centre)));

  engine::SoftJointLimit limit = joint->linearLimit();
  const engine::GameObject* top = topPoint.get();
  const engine::GameObject* bot = botPoint.get();
  // The limit reaches equally far to both sides, so half the blade covers its length: ends 1.2
  // apart give 0.6. If either end is missing, travel is 0 and the object cannot slide.
  const float travel =
      top && bot ? 0.5f * glm::length(top->transform().position() - bot->transform().position()) : 0.0f;
  limit.limit = travel;
  limit.contactDistance = travel;
  joint->setLinearLimit(limit);

  joint->setXMotion(engine::JointMotion::Locked);
  joint->setYMotion(engine::JointMotion::Limited);
  joint->setZMotion(engine::JointMotion::Locked);
  joint->setAngularXMotion(engine::JointMotion::Locked);
  joint->setAngularYMotion(engine::JointMotion::Locked);
  // Starts free; SetPierceRotation changes it at the next hold or drop.
  joint->setAngularZMotion(engine::JointMotion::Free);

  engine::JointDrive side = joint->drive(0);
  side.positionSpring = kPierceSpring;
  side.positionDamper = kPierceDamper;
  joint->setXDrive(side);
  joint->setZDrive(side);
  engine::JointDrive along = joint->drive(1);
  // No spring along the blade: the damper slows the slide, but nothing pulls the object back to a
  // fixed place.
  along.positionSpring = 0.0f;
  along.positionDamper = kPierceDamper;
  joint->setYDrive(along);
  // The engine's angular drive is always the slerp drive.
  joint->setBreakForce(kPierceBreak);
  joint->setBreakTorque(kPierceBreak);
  return joint;
}

}  // namespace VelmoFramework
