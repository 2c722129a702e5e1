#include "humans/BaseBodyPartController.hpp"

#include <algorithm>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "humans/HumanController.hpp"

namespace VelmoFramework {

namespace {

const engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const engine::Vec3 kCenterOfMass{0.5f, 0.0f, 0.0f};  // along the part's right axis, unscaled
constexpr float kDrag = 0.3f;
constexpr float kAngularDrag = 0.5f;

GameEvents* Events() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameEvents.get() : nullptr;
}

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

bool IsHeadOrTorso(BodyType t) {
  return t == BodyType::Head || t == BodyType::UpperBody || t == BodyType::MiddleBody || t == BodyType::LowerBody;
}

}  // namespace

void BaseBodyPartController::reflect(engine::Reflector<BaseBodyPartController>& r) {
  r.field("humanController", &BaseBodyPartController::humanController)
      .field("bodyType", &BaseBodyPartController::bodyType)
      .field("materialType", &BaseBodyPartController::materialType);
}

float BaseBodyPartController::SpreadOf(BodyType t) {
  switch (t) {
    case BodyType::UpperBody:
    case BodyType::MiddleBody:
    case BodyType::LowerBody:
      return 90.0f;
    case BodyType::UpperLeg:
      return 120.0f;
    default:
      return 180.0f;  // head, arms, hands, shins and feet
  }
}

void BaseBodyPartController::InitPart() {
  if (!humanController)
    humanController = engine::Ref<HumanController>(gameObject().getComponentInParent<HumanController>());
  initScale = transform().localScale();
  dictStatusActions.clear();
  for (ActionObjectType key : kStatusKeys) dictStatusActions.emplace_back(key, false);
  mRigidbody = engine::Ref<engine::RigidBody>(getComponent<engine::RigidBody>());
  defCollider = engine::Ref<engine::Collider>(getComponent<engine::Collider>());
  configJoint = engine::Ref<engine::ConfigurableJoint>(getComponent<engine::ConfigurableJoint>());

  engine::RigidBody* body = mRigidbody.get();
  if (body) {
    body->setDrag(kDrag);
    body->setAngularDrag(kAngularDrag);
    body->setCenterOfMass(kCenterOfMass);
  }
  engine::ConfigurableJoint* joint = configJoint.get();
  if (joint) {
    initTargetRotation = joint->targetRotation();
    connectedRB = engine::Ref<engine::RigidBody>(joint->connectedBody());
    if (engine::RigidBody* other = connectedRB.get()) {
      defDistanceConfigJointConnectedBody = engine::distance(transform().position(), other->transform().position());
      // The rest frame as the joint captures it when it is enabled.
      initRestRotation = glm::normalize(glm::inverse(other->transform().rotation()) * transform().rotation());
    }
    defLowAngularXLimit = joint->lowAngularXLimit();
    defHighAngularXLimit = joint->highAngularXLimit();
  }
  const float mid = (defLowAngularXLimit.limit + defHighAngularXLimit.limit) / 2.0f;
  const float d = SpreadOf(bodyType);
  maxLowerAngle = mid - d;
  maxUpperAngle = mid + d;
  if (body) {
    if (bodyType == BodyType::UpperLeg) {
      body->setDrag(0.5f);
      body->setAngularDrag(0.5f);
    } else if (bodyType == BodyType::LowerLeg || bodyType == BodyType::Foot) {
      body->setDrag(1.0f);
      body->setAngularDrag(1.0f);
    }
  }

  HumanController* human = humanController.get();
  GameMgr* root = GameMgr::instance();
  if (human && root && root->gameDataMgr) {
    const DataCharacter row = root->gameDataMgr->GetDataPartCharacter(human->characterType, bodyType);
    maxHealth = row.health;
    initMass = row.mass;
    initTotalMassHuman = root->gameDataMgr->GetMassCharacter(human->characterType);
  } else {
    engine::log::warn("BaseBodyPartController: " + gameObject().name() + " has no human or no game data",
                      &gameObject());
  }
  defConfigJointBreakForce = kBreakForcePerMass * initTotalMassHuman;
  defConfigJointBreakTorque = kBreakTorquePerMass * initTotalMassHuman;
  currentColor = kWhite;
  CreateMainHighlightObject();
  if (joint) {
    defaultAngularXMotion = joint->angularXMotion();
    defaultAngularYMotion = joint->angularYMotion();
    defaultAngularZMotion = joint->angularZMotion();
  }
}

void BaseBodyPartController::OnSpawn() {
  currentHealth = maxHealth;
  if (engine::RigidBody* body = mRigidbody.get(); body && initMass > 0.0f) body->setMass(initMass);
  if (engine::ConfigurableJoint* joint = configJoint.get()) {
    joint->setBreakForce(defConfigJointBreakForce);
    joint->setBreakTorque(defConfigJointBreakTorque);
    joint->setAutoConfigureConnectedAnchor(false);
    anchorPos = joint->anchor();
    connectedAnchorPos = joint->connectedAnchor();
  }
  if (GameEvents* events = Events()) {
    events->onPauseGame.subscribe(this, [this] { OnPauseGame(); });
    events->onResumeGame.subscribe(this, [this] { OnResumeGame(); });
  }
}

void BaseBodyPartController::OnDespawn() {
  if (GameEvents* events = Events()) {
    events->onPauseGame.unsubscribeAll(this);
    events->onResumeGame.unsubscribeAll(this);
  }
}

void BaseBodyPartController::OnResumeGame() {
  engine::RigidBody* body = mRigidbody.get();
  if (body) body->setPosition(transform().position());
  engine::ConfigurableJoint* joint = configJoint.get();
  engine::RigidBody* other = joint ? joint->connectedBody() : nullptr;
  if (!other || defDistanceConfigJointConnectedBody <= 0.0f) return;
  const float d = engine::distance(transform().position(), other->transform().position());
  if (d / defDistanceConfigJointConnectedBody > kResumeStretch) HandleJointBreak(joint->currentForce());
}

void BaseBodyPartController::CreateMainHighlightObject() {
  allMeshChilds.clear();
  for (engine::Renderer* r : gameObject().getComponentsInChildren<engine::Renderer>()) {
    if (!dynamic_cast<engine::MeshRenderer*>(r) && !dynamic_cast<engine::SpriteRenderer*>(r)) continue;
    if (!r->enabled()) continue;
    allMeshChilds.emplace_back(r);
  }
  allSkinMeshChilds.clear();
  HideHighLight();
}

// The plain colour is remembered once, at creation, so stacked tints always end on it.
void BaseBodyPartController::ShowHighLight(const engine::Color& colorOverlay) {
  for (const auto& ref : allMeshChilds)
    if (engine::Renderer* r = ref.get()) r->material().setColor("_Color", colorOverlay);
}

void BaseBodyPartController::HideHighLight() {
  for (const auto& ref : allMeshChilds)
    if (engine::Renderer* r = ref.get()) r->material().setColor("_Color", currentColor);
}

ObjectID BaseBodyPartController::GetObjectId() {
  HumanController* human = humanController.get();
  return human ? human->characterType : ObjectID::None;
}

void BaseBodyPartController::Register(HumanController* parentScript) {
  humanController = engine::Ref<HumanController>(parentScript);
}

engine::GameObject* BaseBodyPartController::GetParentObject() {
  HumanController* human = humanController.get();
  return human ? &human->gameObject() : nullptr;
}

bool BaseBodyPartController::GetStateAction(ActionObjectType actionType) {
  for (const auto& [key, on] : dictStatusActions)
    if (key == actionType) return on;
  return false;
}

float BaseBodyPartController::GetCurrentRadiusAttack() {
  HumanController* human = humanController.get();
  return human ? human->currentRadiusAttack : 0.0f;
}

float BaseBodyPartController::GetWeightObject() {
  const engine::RigidBody* body = mRigidbody.get();
  return body ? body->mass() : 0.0f;
}

float BaseBodyPartController::GetMassObject() { return GetWeightObject(); }

float BaseBodyPartController::GetCurrentGravity() {
  const engine::RigidBody* body = mRigidbody.get();
  return body && body->useGravity() ? 1.0f : 0.0f;
}

int BaseBodyPartController::GetHumanHandHoldType() {
  engine::log::warn("GetHumanHandHoldType: a body part is not held by a human", &gameObject());
  return 0;
}

engine::Vec3 BaseBodyPartController::GetOffsetHumanHold() {
  engine::log::warn("GetOffsetHumanHold: a body part is not held by a human", &gameObject());
  return engine::Vec3(0.0f);
}

float BaseBodyPartController::GetAngleOffsetHumanHold() {
  engine::log::warn("GetAngleOffsetHumanHold: a body part is not held by a human", &gameObject());
  return 0.0f;
}

void BaseBodyPartController::HandleJointBreak(float /*breakForce*/) {
  isBreaked = true;
  HumanController* human = humanController.get();
  if (human && IsHeadOrTorso(bodyType)) {
    human->Dead();
    human->DisableParentRb();
  }
  if (engine::ConfigurableJoint* freeze = configJointFreeze.get()) {
    freeze->setEnabled(false);
    scene().destroy(freeze);
  }
  configJointFreeze = {};
}

void BaseBodyPartController::onJointBreak(float force, engine::Joint* /*joint*/) { HandleJointBreak(force); }

void BaseBodyPartController::OnContactBegin(const engine::Collision& /*collision*/) {
  if (bodyType != BodyType::Foot) return;
  if (HumanController* human = humanController.get()) ++human->totalFootCollision;
}

void BaseBodyPartController::OnContactEnd(const engine::Collision& /*collision*/) {
  if (bodyType != BodyType::Foot) return;
  if (HumanController* human = humanController.get()) --human->totalFootCollision;
}

bool BaseBodyPartController::IsParentDied() {
  HumanController* human = humanController.get();
  return human && human->isDied;
}

float BaseBodyPartController::HealthRatio() const {
  return maxHealth > 0.0f ? std::clamp(currentHealth / maxHealth, 0.0f, 1.0f) : 0.0f;
}

float BaseBodyPartController::GetPercentHealth() const { return maxHealth > 0.0f ? currentHealth / maxHealth : 0.0f; }

void BaseBodyPartController::SetHealth(float value) {
  currentHealth = std::clamp(value, -1.0f, std::max(-1.0f, maxHealth));
  engine::ConfigurableJoint* joint = configJoint.get();
  if (!joint) return;
  const float t = HealthRatio();
  lowAngularXLimitTmp.limit = Lerp(maxLowerAngle, defLowAngularXLimit.limit, t);
  highAngularXLimitTmp.limit = Lerp(maxUpperAngle, defHighAngularXLimit.limit, t);
  joint->setBreakForce(Lerp(0.0f, defConfigJointBreakForce, t));
  joint->setBreakTorque(Lerp(0.0f, defConfigJointBreakTorque, t));
  joint->setLowAngularXLimit(lowAngularXLimitTmp);
  joint->setHighAngularXLimit(highAngularXLimitTmp);
}

void BaseBodyPartController::EnableJoint() {
  engine::ConfigurableJoint* joint = configJoint.get();
  engine::RigidBody* other = connectedRB.get();
  if (!joint || !other) return;
  if (joint->enabled() && joint->connectedBody() == other) return;
  joint->setConnectedBody(other);
  joint->setAnchor(anchorPos);
  joint->setConnectedAnchor(connectedAnchorPos);
  joint->setRestRotation(initRestRotation);
  joint->setEnabled(true);
}

void BaseBodyPartController::DisableJoint() {
  engine::ConfigurableJoint* joint = configJoint.get();
  if (!joint) return;
  joint->setEnabled(false);
  joint->setConnectedBody(nullptr);
}

}  // namespace VelmoFramework
