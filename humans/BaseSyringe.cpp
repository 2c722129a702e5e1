/*
 * Turns blade contacts into injections and throws the syringe at a human on demand. A contact goes
 * through the filters of onCollisionEnter to Inject, which picks the effect by objectID. Active
 * injects nothing itself: it sets a rotation and a velocity, and the injection follows from the
 * contact when the blade lands. The joint list is shared state: while it has entries Active does
 * nothing, and a pickup empties it.
 */
#include "humans/BaseSyringe.hpp"

#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "framework/TagConfig.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {

void DestroyJoint(engine::Component* joint) {
  if (!joint || joint->destroyed()) return;
  joint->setEnabled(false);
  joint->scene().destroy(joint);
}

}  // namespace

void BaseSyringe::reflect(engine::Reflector<BaseSyringe>& r) {
  r.base<BaseObjectController>()
      .field("minLimitSlider", &BaseSyringe::minLimitSlider)
      .field("maxLimitSlider", &BaseSyringe::maxLimitSlider);
}

// Entries whose joint is already gone are harmless, since DestroyJoint skips null and destroyed
// ones. Clearing the list is what lets Active and IsHumanCanHold pass again.
void BaseSyringe::ResetConnectJoint() {
  for (auto& [target, joint] : dictSliderJoints) DestroyJoint(joint.get());
  dictSliderJoints.clear();
  DestroyJoint(frictionJoint2D.get());
  frictionJoint2D = {};
}

void BaseSyringe::FlipVerticle() {
  const engine::Vec3 s = transform().localScale();
  transform().setLocalScale(engine::Vec3(s.x, -s.y, s.z));
}

void BaseSyringe::Resize(float scale) {
  BaseObjectController::Resize(scale);
  // The limit fields stay at scale 1, so repeated resizes do not compound: a maximum of 0.1
  // becomes 0.2 at scale 2 and then 0.3 at scale 3.
  for (auto& [target, joint] : dictSliderJoints)
    if (engine::SliderJoint2D* slider = joint.get()) slider->setLimits(minLimitSlider * scale, maxLimitSlider * scale);
}

void BaseSyringe::HumanPickup(int layerHuman, HumanController* humanScript) {
  BaseObjectController::HumanPickup(layerHuman, humanScript);
  ResetConnectJoint();
}

void BaseSyringe::Inject(IEffectHuman& target, const engine::Vec3& point) const {
  switch (objectID) {
    case ObjectID::SyringeAcid:
      target.InjectAcid(point);
      break;
    case ObjectID::SyringeDead:
      target.InjectDead(point);
      break;
    case ObjectID::SyringeZombie:
      target.InjectZombie(point);
      break;
    case ObjectID::SyringeRevive:
      target.InjectRevive(point);
      break;
    default:
      break;
  }
}

void BaseSyringe::onCollisionEnter(const engine::Collision& collision) {
  if (collision.contactCount < 1) return;
  const engine::ContactPoint& first = collision.contact(0);
  // Only the first contact is examined, and it must be on the syringe's own blade; a touch with
  // another of its colliders injects nothing.
  if (!first.thisCollider || !first.thisCollider->gameObject().compareTag(TagConfig::Blade)) return;
  engine::GameObject* other = collision.otherBody ? &collision.otherBody->gameObject() : collision.otherObject;
  if (!other) return;
  auto* general = other->getComponent<IGeneralObject>();
  auto* effects = other->getComponent<IEffectHuman>();
  if (!general || !effects || !general->IsCanPierce()) return;
  Inject(*effects, first.point);
}

void BaseSyringe::Active() {
  if (!dictSliderJoints.empty()) return;
  GameplayMgr* gameplay = Gameplay();
  if (!gameplay) return;
  engine::Transform* target = gameplay->FindNearestHuman(&transform(), kRadiusAutoFly);
  if (!target) return;
  ILiveObject* human = target->gameObject().getComponent<ILiveObject>();
  if (!human) return;
  // Dropped only after a human was found, so a failed search leaves the held object alone.
  gameplay->ForceDropObject();
  engine::RigidBody* body = mRigidbody.get();
  if (!body) return;
  body->setAngularVelocity(engine::Vec3(0.0f));

  const engine::Vec3 own = transform().position();
  const engine::Vec3 point = human->GetRandomPosBody();
  // With the human on the left the direction is reversed and flattened to z 0; its angle about x
  // then serves as the roll about z.
  const engine::Vec3 direction =
      own.x > target->position().x ? engine::Vec3(own.x - point.x, own.y - point.y, 0.0f) : point - own;
  const float roll = engine::toEuler(engine::lookRotation(direction)).x;
  body->setAngularVelocity(engine::Vec3(0.0f));
  body->setRotation(engine::euler(0.0f, 0.0f, roll));
  // The flight heads for the human's position, not for the random body point used for the tilt. A
  // human 3 right and 4 up gives a velocity of (9, 12, 0).
  body->setVelocity(kThrowSpeed * engine::normalizeSafe(target->position() - own));
}

}  // namespace VelmoFramework
