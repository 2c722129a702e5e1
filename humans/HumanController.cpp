/*
 * Builds a jointed human from its game data and holds it upright by constant forces, up on the
 * head and down on the feet. BuildBody fills the tables of bodies, forces and defaults that the
 * other methods look up, so it has to come first; OnSpawn then restores health and state. Health
 * and ground contact set target forces, and two repeating tweens check the feet and ease the real
 * forces toward those targets. Dragging disables the joints, and its end enables them and restarts
 * the balance.
 */
#include "humans/HumanController.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UltilsFuntion.hpp"
#include "humans/BaseBodyPartController.hpp"

namespace VelmoFramework {

namespace {

constexpr float kPi = 3.14159265358979f;
// Shares of the body's weight: 1.5 weights lift the head while 1.1 pull each foot down, the minus
// sign meaning down, so the body is stretched upright between them.
constexpr float kHeadForceOfMass = 1.5f;
constexpr float kHeadForceOfMassMetal = 1.55f;
constexpr float kFootForceOfMass = -1.1f;
constexpr float kTorsoForceOfMass = 8.0f;
constexpr float kLeanOfHeadMass = 10.0f;
constexpr float kRadiusAttack = 6.0f;
constexpr const char* kHoldPoint = "PointHoldWeapon";

// The four materials that stand by default forces.
bool StandsByForces(MaterialType m) {
  return m == MaterialType::Meat || m == MaterialType::Plastic || m == MaterialType::Wood || m == MaterialType::Metal;
}

engine::GameObject* Find(engine::Transform& from, std::string_view name) {
  engine::Transform* t = TransformExtension::FindTransformRecursive(from, name);
  return t ? &t->gameObject() : nullptr;
}

void Kill(engine::TweenHandle& h) {
  h.kill();
  h.reset();
}

GameDataMgr* Data() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameDataMgr.get() : nullptr;
}

GameEvents* Events() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameEvents.get() : nullptr;
}

}  // namespace

void HumanController::reflect(engine::Reflector<HumanController>& r) {
  r.field("characterType", &HumanController::characterType)
      .field("delayChangeState", &HumanController::delayChangeState)
      .field("followTarget", &HumanController::followTarget)
      .field("rotateSpeed", &HumanController::rotateSpeed);
}

engine::RigidBody* HumanController::RootBody() const { return getComponent<engine::RigidBody>(); }

engine::ConstantForce* HumanController::Force(const BodyPartKey& key) const {
  const auto* f = dictConstantForceParts.find(key);
  return f ? f->get() : nullptr;
}

BaseBodyPartController* HumanController::Part(const BodyPartKey& key) const {
  const auto* body = dictRigibodyParts.find(key);
  engine::RigidBody* b = body ? body->get() : nullptr;
  return b ? b->gameObject().getComponent<BaseBodyPartController>() : nullptr;
}

// Throws when there is no game data or no mass table, as the forces cannot be worked out without
// them; a missing part or an unsuited material is only logged and the build goes on.
void HumanController::BuildBody() {
  GameDataMgr* data = Data();
  const std::string who(engine::enumName(characterType));
  if (!data) throw std::runtime_error("HumanController: no game data for " + who);
  dataCharacter = data->GetDataWeapon(characterType);
  const std::string table = dataCharacter.para5;
  try {
    tableMass_ = data->GetMassCharacter(characterType);
  } catch (const MissingKeyError&) {
    throw std::runtime_error("HumanController: " + who + " has no body-part table \"" + table + "\"");
  }

  const std::optional<MaterialType> material = UltilsFuntion::TryParseEnum<MaterialType>(dataCharacter.para4);
  bodyMaterial = material.value_or(MaterialType::None);
  if (StandsByForces(bodyMaterial)) {
    scaleForceWalk = bodyMaterial == MaterialType::Meat ? 1.1f : 1.2f;
    // The scale is read once here, so the defaults belong to the size at build time. With table
    // mass 10, scale 1 and gravity 9.81, a meat head gets 147.15 up and each foot 107.91 down.
    const float s = transform().localScale().x;
    const auto* world = scene().system<engine::PhysicsWorld>();
    const float g = std::fabs(world ? world->gravity().y : 9.81f);
    const float headShare = bodyMaterial == MaterialType::Metal ? kHeadForceOfMassMetal : kHeadForceOfMass;
    dictDefaultForceParts[BodyType::Head] = tableMass_ * s * g * headShare;
    dictDefaultForceParts[BodyType::Foot] = tableMass_ * s * g * kFootForceOfMass;
  } else {
    // Without default forces every target reads 0: the human lies limp.
    engine::log::warn("HumanController: " + who + "'s material \"" + dataCharacter.para4 +
                          "\" is not Meat, Plastic, Wood or Metal; it lies limp",
                      &gameObject());
  }
  dictTargetForceParts[BodyType::Head] = dictDefaultForceParts.get(BodyType::Head);
  dictTargetForceParts[BodyType::Foot] = dictDefaultForceParts.get(BodyType::Foot);
  if (StandsByForces(bodyMaterial))
    for (BodyType torso : {BodyType::UpperBody, BodyType::MiddleBody, BodyType::LowerBody})
      dictDefaultForceParts[torso] = data->GetDataPartCharacter(characterType, torso).mass * kTorsoForceOfMass;

  std::vector<engine::GameObject*> partObjects;
  for (const HumanPartName& part : kHumanParts) {
    engine::GameObject* o = Find(transform(), part.name);
    if (!o) {
      engine::log::error("HumanController: " + who + " has no part \"" + std::string(part.name) + "\"", &gameObject());
    }
    // A missing part still takes its place as null, because the second loop pairs index i with
    // kHumanParts[i].
    partObjects.push_back(o);
    if (o) dictRigibodyParts[part.key] = engine::Ref<engine::RigidBody>(o->getComponent<engine::RigidBody>());
  }

  trFootRight = Find(transform(), "FootRight");
  trFootLeft = Find(transform(), "FootLeft");
  trLowerBody = Find(transform(), "LowerBody");
  trHandRight = Find(transform(), "HandRight");
  trHandLeft = Find(transform(), "HandLeft");
  // Both hands name their point alike, so each search starts from its own hand and not from the
  // root.
  if (engine::GameObject* hand = trHandRight.get()) trPointRightHoldWeapon = Find(hand->transform(), kHoldPoint);
  if (engine::GameObject* hand = trHandLeft.get()) trPointLeftHoldWeapon = Find(hand->transform(), kHoldPoint);
  teamFlag = Find(transform(), "TeamFlag");
  goRangeAttack = Find(transform(), "goRangeAttack");

  for (size_t i = 0; i < partObjects.size(); ++i) {
    engine::GameObject* o = partObjects[i];
    if (!o) continue;
    auto* force = o->getComponent<engine::ConstantForce>();
    if (!force) force = o->addComponent<engine::ConstantForce>();
    dictConstantForceParts[kHumanParts[i].key] = engine::Ref<engine::ConstantForce>(force);
    auto* part = o->getComponent<BaseBodyPartController>();
    // Without a controller the part still gets a force and can be pulled, but it stays out of
    // baseBodyParts, and so out of the joint and gravity switches.
    if (!part) continue;
    part->Register(this);
    if (auto* joint = o->getComponent<engine::ConfigurableJoint>())
      if (engine::RigidBody* other = joint->connectedBody())
        if (auto* neighbour = other->gameObject().getComponent<BaseBodyPartController>()) {
          // The joint sits on one of the two parts, so the link is entered in both and can be
          // followed from either end.
          part->partsConnected.emplace_back(neighbour);
          neighbour->partsConnected.emplace_back(part);
        }
    baseBodyParts.emplace_back(part);
  }

  for (const BodyPartKey& foot : {targetPullDown1, targetPullDown2}) {
    if (engine::ConstantForce* f = Force(foot)) {
      f->setTorque(engine::Vec3(0.0f));
      f->setRelativeForce(engine::Vec3(0.0f));
      f->setForce(engine::Vec3(0.0f, dictTargetForceParts.get(BodyType::Foot), 0.0f));
    }
  }

  currentTeam = TeamLivingType::None;
  if (engine::GameObject* flag = teamFlag.get()) flag->setActive(false);
  currentRadiusAttack = kRadiusAttack;
  initScale = transform().localScale();
  if (const auto* head = dictRigibodyParts.find({BodyType::Head, true}); head && head->get())
    defHeadForce = head->get()->mass() * kLeanOfHeadMass;
  // Neighbouring parts meet at their joints, so if they collided, the contacts would push against
  // the joints.
  IgnoreCollision(true);
}

void HumanController::OnSpawn() {
  if (GameEvents* events = Events()) events->onHideRangeAttack.subscribe(this, [this] { HideRangeAttack(); });
  ResetPara();
  if (engine::GameObject* ring = goRangeAttack.get()) ring->setActive(false);
  // Negative yaw means facing right, so -90 reads as right and 90 as left.
  isRightSide = UltilsFuntion::WrapAngle(transform().localEulerAngles().y) < 0.0f;
}

void HumanController::ResetPara() {
  stopAllRoutines();
  corouAutoAttack = {};
  // Depth and tilt are locked but yaw is left free, so the human can still turn round.
  if (engine::RigidBody* body = RootBody())
    body->setConstraints(engine::freeze::PositionZ | engine::freeze::RotationX | engine::freeze::RotationZ);
  Kill(tweenDelayDead);
  Kill(tweenAttack);
  Kill(tweenCheckOnGround);
  Kill(tweenUpdateForceHead);
  // Cleared before SetHealth, which may call Dead; clearing afterwards could wipe out that result.
  isDied = false;
  isLostControll = false;
  isBreakedPart = false;
  canMove = true;
  GameDataMgr* data = Data();
  maxHealth = data ? data->GetTotalHealthCharacter(characterType) : 0.0f;
  SetHealth(maxHealth);
  if (engine::ConstantForce* head = Force({BodyType::Head, true}))
    head->setForce(engine::Vec3(0.0f, dictDefaultForceParts.get(BodyType::Head), 0.0f));
}

void HumanController::OnDespawn() {
  if (GameEvents* events = Events()) events->onHideRangeAttack.unsubscribeAll(this);
  if (engine::GameObject* held = holdingWeapon.get())
    if (held->getComponent<IActiveWhileAutoAttack>())
      if (IGeneralObject* general = held->getComponent<IGeneralObject>()) general->HumanDrop();
  ResetPara();
}

void HumanController::OnFirstFrame() {
  const auto* head = dictRigibodyParts.find({BodyType::Head, true});
  if (!head || !head->get()) return;
  const float mass = head->get()->mass();
  // Worked out again because the head's mass may have changed since BuildBody. A mass of 2 gives
  // 20, and the root body takes the same 2.
  defHeadForce = mass * kLeanOfHeadMass;
  if (engine::RigidBody* body = RootBody()) body->setMass(mass);
}

void HumanController::TurnToFollowTarget() {
  engine::GameObject* target = followTarget.get();
  if (!target) return;
  // Points from the target to the human, because a human faces along its negative z, as FaceTarget
  // also assumes. Dropping y keeps it upright.
  engine::Vec3 d = transform().position() - target->transform().position();
  d.y = 0.0f;
  if (glm::length(d) < 1e-6f) return;
  // Turns by a share of the remaining angle: speed 5 at 0.02 s closes a tenth of it, so the turn
  // slows as it nears the end.
  transform().setRotation(
      engine::slerp(transform().rotation(), engine::lookRotation(d), rotateSpeed * scene().time().frameDelta()));
}

void HumanController::BeginDrag() {
  TransformExtension::ChangeLayerChilds(transform(), LayermaskConfig::LayerOf(LayermaskConfig::Layer_NoTrigger));
  DisableAllJoint();
}

void HumanController::EndDrag() {
  ApplyTeamLayer();  // a team keeps its layer after a drag
  EnableAllJoint();
  if (engine::ConstantForce* head = Force({BodyType::Head, true}))
    head->setForce(engine::Vec3(0.0f, dictDefaultForceParts.get(BodyType::Head), 0.0f));
  // Zeroed directly because SetIsOnGround(false) returns at once when the flag is already false.
  // The head starts at full force and fades until a foot check finds ground.
  dictTargetForceParts[BodyType::Head] = 0.0f;
  dictTargetForceParts[BodyType::Foot] = 0.0f;
  StartUpdateConstanceForce();
  SetIsOnGround(false);
}

void HumanController::StartUpdateConstanceForce() {
  // On a jetpack or in a chair no balance is started; loops already running are not stopped here.
  if (isUsingJetpack || isConnectedChair) return;
  // Old loops go first, or two would run at once and blend the forces twice as fast.
  Kill(tweenCheckOnGround);
  Kill(tweenUpdateForceHead);
  engine::Tweens& tweens = scene().tweens();
  tweenCheckOnGround = tweens.repeating(delayChangeState, [this] { CheckOnGround(); })
                           .ease(engine::Ease::Linear)
                           .clock(engine::TweenClock::Game)
                           .owner(this);
  tweenUpdateForceHead = tweens.repeating(kBlendPeriod, [this] { UpdateForceHead(); })
                             .ease(engine::Ease::Linear)
                             .clock(engine::TweenClock::Game)
                             .owner(this);
}

void HumanController::CheckOnGround() {
  if (!trFootLeft || !trFootRight) Kill(tweenCheckOnGround);
  SetIsOnGround(totalFootCollision > 0);
}

void HumanController::SetIsOnGround(bool value) {
  // Only a change does any work, so the polling does not overwrite targets that SetHealth has set
  // meanwhile.
  if (value == _isOnGround) return;
  _isOnGround = value;
  CheckActiveParachute();
  lastTimeChangeState = scene().time().time();
  // Health 50 of 200 gives 0.25; without a maximum the share is 0, which also avoids dividing by
  // zero.
  const float h = maxHealth > 0.0f ? std::clamp(currentHealth / maxHealth, 0.0f, 1.0f) : 0.0f;
  dictTargetForceParts[BodyType::Foot] = value ? dictDefaultForceParts.get(BodyType::Foot) * h : 0.0f;
  // The sit's own thigh swing can throw the feet off the floor for a moment; landing again must
  // not stand the seated human up.
  const float head = dictDefaultForceParts.get(BodyType::Head) * h;
  dictTargetForceParts[BodyType::Head] = value ? (IsSitting() ? head / kSitHeadShare : head) : 0.0f;
}

bool HumanController::IsSitting() const {
  // The first part speaks for the whole body; if it is gone, the human counts as not sitting.
  BaseBodyPartController* first = baseBodyParts.empty() ? nullptr : baseBodyParts.front().get();
  return first && first->GetStateAction(ActionObjectType::Sit);
}

void HumanController::SetHealth(float value) {
  // Kept as given, even below 0 or above the maximum; only the share is clamped, so 250 of 200
  // gives full force and not 1.25 of it.
  currentHealth = value;
  if (BelowDeathShare()) Dead();
  const float h = maxHealth > 0.0f ? std::clamp(currentHealth / maxHealth, 0.0f, 1.0f) : 0.0f;
  dictTargetForceParts[BodyType::Head] = dictDefaultForceParts.get(BodyType::Head) * h;
  dictTargetForceParts[BodyType::Foot] = dictDefaultForceParts.get(BodyType::Foot) * h;
}

void HumanController::UpdateForceHead() {
  CalculateDirection();
  engine::ConstantForce* head = Force({BodyType::Head, true});
  // Once the head's force is gone the loop ends itself, and the feet are no longer eased either.
  if (!head) {
    Kill(tweenUpdateForceHead);
    return;
  }
  // Compares the mass still counted with the table: 8 of 10 gives 0.8, so a lighter body is held
  // with less force.
  const float r = tableMass_ > 0.0f ? GetTotalMassCharacter() / tableMass_ : 1.0f;
  const float s = std::fabs(transform().localScale().x);
  if (!isCrawling && !isUsingJetpack) {
    // x and z change places: facing right, dirAnim is (0, 0, 1) and the lean (1, 0, 0), which is
    // the way the human faces.
    const engine::Vec3 lean(dirAnim.z, dirAnim.y, dirAnim.x);
    const engine::Vec3 target =
        r * (engine::Vec3(0.0f, dictTargetForceParts.get(BodyType::Head), 0.0f) + lean * s * currentHeadForce);
    // Closes a fixed share of the gap at each tick, so the force changes gradually and its pace
    // depends on kBlendPeriod.
    head->setForce(head->force() + (target - head->force()) * kHeadBlend);
  }
  // The walk drives the legs itself, so the foot pulls and the turn are left alone meanwhile.
  if (isWalking) return;
  const engine::Vec3 pull =
      isUsingJetpack ? engine::Vec3(0.0f) : engine::Vec3(0.0f, dictTargetForceParts.get(BodyType::Foot) * r * s, 0.0f);
  for (const BodyPartKey& foot : {targetPullDown1, targetPullDown2})
    if (engine::ConstantForce* f = Force(foot)) f->setForce(f->force() + (pull - f->force()) * kFootBlend);
  // During an attack FaceTarget sets the rotation, and turning here would work against it.
  if (isWalking || isAttacking) return;
  TurnTowardSide();
}

void HumanController::TurnTowardSide() {
  const engine::Quat want = engine::euler(0.0f, SideYaw(isRightSide), 0.0f);
  const engine::Quat now = transform().localRotation();
  // Also rights a tilt, since the wanted rotation has no x or z part; the test spares writes once
  // it is reached.
  if (!engine::approxEqual(now, want)) transform().setLocalRotation(engine::nlerp(now, want, kYawBlend));
}

// The ground check and the targets are left alone, so a later StartUpdateConstanceForce can ease
// the forces back from zero.
void HumanController::StopUpdateContanceForce() {
  Kill(tweenUpdateForceHead);
  for (const BodyPartKey& key : {BodyPartKey{BodyType::Head, true}, targetPullDown1, targetPullDown2})
    if (engine::ConstantForce* f = Force(key)) f->setForce(engine::Vec3(0.0f));
}

void HumanController::ResetConstanceForce(engine::ConstantForce* constantForce) {
  if (!constantForce) return;
  constantForce->setForce(engine::Vec3(0.0f));
  constantForce->setRelativeForce(engine::Vec3(0.0f));
  constantForce->setTorque(engine::Vec3(0.0f));
}

void HumanController::CalculateDirection() {
  const engine::Vec3 e = transform().localEulerAngles();
  const float w = UltilsFuntion::WrapAngle(e.y);
  localRotation = engine::Vec3(e.x, w, e.z);
  // Only the sign of the yaw counts: 90 gives dirAnim (0, 0, -1), and -90 or 0 gives (0, 0, 1),
  // apart from rounding in the cosine.
  const float a = w > 0.0f ? kPi / 2.0f : -kPi / 2.0f;
  dirAnim = engine::Vec3(std::cos(a), 0.0f, -std::sin(a));
}

void HumanController::IgnoreCollision(bool ignore) {
  std::vector<engine::Collider*> colliders;
  for (const auto& [key, body] : dictRigibodyParts)
    if (engine::RigidBody* b = body.get())
      if (auto* c = b->gameObject().getComponent<engine::Collider>()) colliders.push_back(c);
  for (engine::Collider* a : colliders)
    for (engine::Collider* b : colliders) a->ignore(*b, ignore);
}

float HumanController::GetTotalMassCharacter() const {
  float sum = 0.0f;
  // Only keys with side true are added, so left limbs stay out. UpdateForceHead sets this sum
  // against tableMass_, so a change here shifts the balancing forces.
  for (const auto& [key, body] : dictRigibodyParts)
    if (key.side)
      if (const engine::RigidBody* b = body.get()) sum += b->mass();
  return sum;
}

float HumanController::GetTotalMassLeg(bool side) const {
  float sum = 0.0f;
  for (BodyType t : {BodyType::UpperLeg, BodyType::LowerLeg, BodyType::Foot})
    if (const auto* b = dictRigibodyParts.find({t, side}); b && b->get()) sum += b->get()->mass();
  return sum;
}

float HumanController::GetTotalMassHand(bool side) const {
  float sum = 0.0f;
  for (BodyType t : {BodyType::Arm, BodyType::Hand})
    if (const auto* b = dictRigibodyParts.find({t, side}); b && b->get()) sum += b->get()->mass();
  return sum;
}

void HumanController::DisableAllJoint() {
  for (const auto& ref : baseBodyParts)
    if (BaseBodyPartController* p = ref.get()) p->DisableJoint();
}

void HumanController::EnableAllJoint() {
  for (const auto& ref : baseBodyParts)
    if (BaseBodyPartController* p = ref.get()) p->EnableJoint();
}

void HumanController::TurnOnGravityAllPart() {
  for (const auto& ref : baseBodyParts)
    if (BaseBodyPartController* p = ref.get()) p->TurnOnGravityScale();
  if (engine::RigidBody* body = RootBody()) body->setUseGravity(true);
}

void HumanController::TurnOffGravityAllPart() {
  for (const auto& ref : baseBodyParts)
    if (BaseBodyPartController* p = ref.get()) p->TurnOffGravityScale();
  if (engine::RigidBody* body = RootBody()) body->setUseGravity(false);
}

void HumanController::HoldObject() {
  engine::log::info("HoldObject: " + gameObject().name());
  // Frees the root while held; DropObject has to put back the same locks that ResetPara sets.
  if (engine::RigidBody* body = RootBody()) body->setConstraints(engine::freeze::None);
}

void HumanController::DropObject() {
  engine::log::info("DropObject: " + gameObject().name());
  if (engine::RigidBody* body = RootBody())
    body->setConstraints(engine::freeze::PositionZ | engine::freeze::RotationX | engine::freeze::RotationZ);
}

// Keeps the soles at their height while resizing. With the root at y 1, soles at 0 and the scale
// going from 1 to 2, the root moves up by (1 - 0) x (2 / 1 - 1) = 1, and the soles are back at 0.
void HumanController::ScaleFromSoles(float scale) {
  const float old = transform().localScale().y;
  float sole = transform().position().y;
  bool found = false;
  for (const auto& ref : baseBodyParts)
    if (BaseBodyPartController* p = ref.get())
      if (engine::Collider* c = p->defCollider.get()) {
        const float bottom = c->bounds().center.y - c->bounds().extents.y;
        sole = found ? std::min(sole, bottom) : bottom;
        found = true;
      }
  const engine::Vec3 at = transform().position();
  transform().setLocalScale(engine::Vec3(scale));
  // Without colliders, or with an old scale of 0, the size still changes but the root stays put.
  if (!found || old == 0.0f) return;
  // Every point scales about the root, so the root moves by what the soles would.
  transform().setPosition(engine::Vec3(at.x, at.y + (at.y - sole) * (scale / old - 1.0f), at.z));
}

void HumanController::HideRangeAttack() {
  if (engine::GameObject* ring = goRangeAttack.get()) ring->setActive(false);
}

void HumanController::OnRemoved() {
  // The balance tweens call back into this object, so they must not outlive it.
  Kill(tweenAttack);
  Kill(tweenBalance);
  Kill(tweenCheckOnGround);
  Kill(tweenDelayDead);
  Kill(tweenWalkAnimation);
  Kill(tweenUpdateForceHead);
}

}  // namespace VelmoFramework
