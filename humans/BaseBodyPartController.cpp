/*
 * Runs one jointed part of a human body: its health, joint strength, wounds, tint, gravity, size
 * and action menu. InitPart() measures the rest state and OnSpawn() applies it, so InitPart() has
 * to run first. From then on health drives the joint: SetHealth() widens the angular limits and
 * lowers the break force as health falls. Breaks, foot contacts and menu actions are passed to the
 * owning HumanController, while gravity and resizing spread from part to part through
 * partsConnected. The saved state is a flat list of strings, checked in full before any of it is
 * applied.
 */
#include "humans/BaseBodyPartController.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/ConfigurableJointExtension.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/UltilsFuntion.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/GameplayHud.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {

const engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// At the part itself: the part's right axis is its hinge, across the arena plane, and a centre of
// mass out there twists the jointed chain out of the plane.
const engine::Vec3 kCenterOfMass{0.0f, 0.0f, 0.0f};
// Defaults that InitPart() gives the body first; upper legs, lower legs and feet then get higher
// values for both.
constexpr float kDrag = 0.3f;
constexpr float kAngularDrag = 0.5f;

// Null when there is no GameMgr, so callers test the result before subscribing or unsubscribing.
GameEvents* Events() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameEvents.get() : nullptr;
}

// t is clamped, so the result stays between a and b even for a t outside 0 to 1.
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

IGameplayHud* Hud() {
  GameplayMgr* gameplay = GameplayMgr::Current();
  return gameplay ? gameplay->hud : nullptr;
}

// Out of the simulation now, gone at the end of the frame.
void RemoveJoint(engine::Component* joint) {
  // Tolerates null and already destroyed joints, so callers can pass a reference's target without
  // checking it first.
  if (!joint || joint->destroyed()) return;
  joint->setEnabled(false);
  joint->scene().destroy(joint);
}

// Search radius that Active() uses for accessories and weapons alike.
constexpr float kPickRadius = 10.0f;
// The saved list holds only wound positions, so restored wounds are given this fixed radius and
// hardness.
constexpr int kRestoredWoundRadius = 4;
constexpr float kRestoredWoundHardness = 0.6f;

// The parts whose break kills the human in HandleJointBreak(); losing a limb does not pass this
// test.
bool IsHeadOrTorso(BodyType t) {
  return t == BodyType::Head || t == BodyType::UpperBody || t == BodyType::MiddleBody || t == BodyType::LowerBody;
}

}  // namespace

void BaseBodyPartController::reflect(engine::Reflector<BaseBodyPartController>& r) {
  r.field("humanController", &BaseBodyPartController::humanController)
      .field("bodyType", &BaseBodyPartController::bodyType)
      .field("materialType", &BaseBodyPartController::materialType);
}

// Half-width in degrees of the angular X range a part reaches at zero health, measured to either
// side of the middle of its normal limits.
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

// Measures the rest pose, so it must run while the part still stands in it: the distance, rest
// rotation and limits taken here are what later calls return to or compare with.
void BaseBodyPartController::InitPart() {
  // An owner that is already set, for instance by Register(), is kept; the search up the hierarchy
  // is only the fallback.
  if (!humanController)
    humanController = engine::Ref<HumanController>(gameObject().getComponentInParent<HumanController>());
  initScale = transform().localScale();
  dictStatusActions.clear();
  // Starts the known actions as false; SetStatusAction() appends a key that is not among them.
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
    // Kept apart from the joint because DisableJoint() clears the joint's own connected body, and
    // EnableJoint() needs it to reconnect.
    connectedRB = engine::Ref<engine::RigidBody>(joint->connectedBody());
    if (engine::RigidBody* other = connectedRB.get()) {
      defDistanceConfigJointConnectedBody = engine::distance(transform().position(), other->transform().position());
      // The rest frame as the joint captures it when it is enabled.
      initRestRotation = glm::normalize(glm::inverse(other->transform().rotation()) * transform().rotation());
    }
    defLowAngularXLimit = joint->lowAngularXLimit();
    defHighAngularXLimit = joint->highAngularXLimit();
  }
  // Limits of -20 and 60 on an upper leg give a middle of 20 and a spread of 120, so the range at
  // zero health is -100 to 140. This has to follow the reading of the joint's limits above.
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
  // Health and masses come from the game data for this character and body type; without a human or
  // the data, the fields keep the values they had.
  if (human && root && root->gameDataMgr) {
    const DataCharacter row = root->gameDataMgr->GetDataPartCharacter(human->characterType, bodyType);
    maxHealth = row.health;
    initMass = row.mass;
    initTotalMassHuman = root->gameDataMgr->GetMassCharacter(human->characterType);
  } else {
    engine::log::warn("BaseBodyPartController: " + gameObject().name() + " has no human or no game data",
                      &gameObject());
  }
  // Joint strength scales with the mass of the whole human, not of this part, so the mass lookup
  // has to come first.
  defConfigJointBreakForce = kBreakForcePerMass * initTotalMassHuman;
  defConfigJointBreakTorque = kBreakTorquePerMass * initTotalMassHuman;
  // Must be set before CreateMainHighlightObject(), which ends by painting the renderers with
  // currentColor.
  currentColor = kWhite;
  CreateMainHighlightObject();
  if (joint) {
    defaultAngularXMotion = joint->angularXMotion();
    defaultAngularYMotion = joint->angularYMotion();
    defaultAngularZMotion = joint->angularZMotion();
  }
}

// Puts the part at full health, mass and joint strength, using the values InitPart() stored.
void BaseBodyPartController::OnSpawn() {
  currentHealth = maxHealth;
  // A mass of zero or less is not applied, and the body keeps the one it has.
  if (engine::RigidBody* body = mRigidbody.get(); body && initMass > 0.0f) body->setMass(initMass);
  if (engine::ConfigurableJoint* joint = configJoint.get()) {
    joint->setBreakForce(defConfigJointBreakForce);
    joint->setBreakTorque(defConfigJointBreakTorque);
    // With auto-configuration off the connected anchor is no longer recomputed, so the pair read
    // below can be written back as it is by EnableJoint() and OnResizing().
    joint->setAutoConfigureConnectedAnchor(false);
    anchorPos = joint->anchor();
    connectedAnchorPos = joint->connectedAnchor();
  }
  if (GameEvents* events = Events()) {
    // The callbacks capture this, so OnDespawn() has to remove them before the part goes away. The
    // part is also the key by which they are removed.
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

// Brings the body to where the transform now is, then breaks the joint if the part ended up too
// far from its neighbour.
void BaseBodyPartController::OnResumeGame() {
  engine::RigidBody* body = mRigidbody.get();
  if (body) body->setPosition(transform().position());
  engine::ConfigurableJoint* joint = configJoint.get();
  engine::RigidBody* other = joint ? joint->connectedBody() : nullptr;
  // A disconnected part has no neighbour to measure against, and a rest distance of zero would
  // make the division below meaningless.
  if (!other || defDistanceConfigJointConnectedBody <= 0.0f) return;
  const float d = engine::distance(transform().position(), other->transform().position());
  // Compares a ratio, not a length: a rest distance of 0.5 and a present one of 1.5 give 3, which
  // is tested against kResumeStretch.
  if (d / defDistanceConfigJointConnectedBody <= kResumeStretch) return;
  MarkLimbTorn();
  HandleJointBreak(joint->currentForce());
}

// Collects the mesh and sprite renderers that are enabled at this moment. One that is disabled now
// stays out of the list and is not tinted if it is enabled later.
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

// Sets the owner directly; when called before InitPart(), it makes the search through the parents
// unnecessary.
void BaseBodyPartController::Register(HumanController* parentScript) {
  humanController = engine::Ref<HumanController>(parentScript);
}

engine::GameObject* BaseBodyPartController::GetParentObject() {
  HumanController* human = humanController.get();
  return human ? &human->gameObject() : nullptr;
}

// An action missing from the table reads as false, the same as one that is switched off.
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

// Reports gravity as a switch, 1 for on and 0 for off or no body, not as a strength.
float BaseBodyPartController::GetCurrentGravity() {
  const engine::RigidBody* body = mRigidbody.get();
  return body && body->useGravity() ? 1.0f : 0.0f;
}

// This getter and the two after it have no meaning for a body part, so they log a warning and
// return zero.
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

// Marks the part as broken whatever the force, which is not used. A head or torso part also kills
// the human. MarkLimbTorn() is left to the callers, which run it first so that the human's flag is
// already set when Dead() is called.
void BaseBodyPartController::HandleJointBreak(float /*breakForce*/) {
  isBreaked = true;
  HumanController* human = humanController.get();
  if (human && IsHeadOrTorso(bodyType)) {
    human->Dead();
    human->DisableParentRb();
  }
  if (engine::ConfigurableJoint* freeze = configJointFreeze.get()) {
    // Disabling takes the joint out of the simulation at once, without waiting for the destruction
    // asked for on the next line.
    freeze->setEnabled(false);
    scene().destroy(freeze);
  }
  configJointFreeze = {};
}

void BaseBodyPartController::onJointBreak(float force, engine::Joint* joint) {
  // Only the joint that ties this part to the body counts as a torn limb; other joints on the
  // part, such as a pin, still go to AnswerJointBreak() but leave the human's flag alone.
  if (joint && joint == configJoint.get()) MarkLimbTorn();
  AnswerJointBreak(force, joint);
}

void BaseBodyPartController::MarkLimbTorn() {
  if (HumanController* human = humanController.get()) human->isBreakedPart = true;
}

// Adds to a count shared by the whole human and relies on OnContactEnd() to take the same contact
// off again. It counts contacts, not feet: one foot touching two colliders adds 2.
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

// Clamped to 0 to 1 for blending joint values, and 0 when maxHealth is not positive, which avoids
// dividing by zero.
float BaseBodyPartController::HealthRatio() const {
  return maxHealth > 0.0f ? std::clamp(currentHealth / maxHealth, 0.0f, 1.0f) : 0.0f;
}

// Unlike HealthRatio() this is not clamped: health of -1 out of 50 gives -0.02.
float BaseBodyPartController::GetPercentHealth() const { return maxHealth > 0.0f ? currentHealth / maxHealth : 0.0f; }

// The one place where health changes after spawn reach the joint, so damage and restoring both go
// through it.
void BaseBodyPartController::SetHealth(float value) {
  // Health bottoms out at -1: 10 minus a hit of 50 is stored as -1, not -40. The inner max keeps
  // the upper bound from falling below the lower one, which std::clamp requires.
  currentHealth = std::clamp(value, -1.0f, std::max(-1.0f, maxHealth));
  engine::ConfigurableJoint* joint = configJoint.get();
  if (!joint) return;
  const float t = HealthRatio();
  // At ratio 1 these are the normal limits and at 0 the wide ones. With a normal range of -20 to
  // 60 and a wide one of -100 to 140, half health gives -60 to 100. Break force and torque shrink
  // the other way, down to 0.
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
  // Already connected as wanted, so the joint is left undisturbed.
  if (joint->enabled() && joint->connectedBody() == other) return;
  // The body, anchors and rest rotation are put back before the joint is enabled; otherwise a part
  // that has turned in the meantime would take its present pose as the rest pose. The anchors are
  // those read in OnSpawn().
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
  // Without a connected body OnResumeGame() skips its stretch check, so a part let go on purpose
  // is not reported as torn.
  joint->setConnectedBody(nullptr);
}

// --- Damage, material and saved state ------------------------------------------------

MaterialType BaseBodyPartController::GetMaterialObject() {
  // A worn piece answers for the part's material only while it has health left; after that the
  // part's own material shows through.
  ClothesPartController* piece = armor.get();
  return piece && piece->Health() > 0.0f ? piece->GetMaterialObject() : materialType;
}

// Armour with health left takes the whole hit and nothing spills over: with 5 left and damage of
// 20 it is set to -15 and the part loses nothing. The part is hurt only when no armour with health
// above 0 covers it.
void BaseBodyPartController::TakeDamage(float damage, const engine::Vec3& /*posTrigger*/, SourceTakeDamage /*source*/) {
  if (ClothesPartController* piece = armor.get(); piece && piece->Health() > 0.0f) {
    piece->SetHealth(piece->Health() - damage);
    return;
  }
  SetHealth(currentHealth - damage);
}

void BaseBodyPartController::BleedingEffect(const engine::Vec3& posTrigger, int /*radiusEffect*/, float /*hardness*/) {
  // Once the wound list is full, further wounds are dropped, which keeps the index inside the
  // array.
  if (cntPosBleeding >= SavedPartState::kMaxWounds) return;
  // Stored in the part's local space, so the wound stays in place on the part as it moves and
  // turns.
  posTriggerBleedings[cntPosBleeding++] = transform().inverseTransformPoint(posTrigger);
}

// The order of values is the save format that ReadParas() reads by index: broken, health, frozen,
// burning, wound count, then x and y for the wounds. A change here needs the same change there.
std::optional<std::vector<std::string>> BaseBodyPartController::GetParasObject() {
  std::vector<std::string> out;
  out.reserve(SavedPartState::kValues);
  out.push_back(UltilsFuntion::ToText(isBreaked));
  out.push_back(UltilsFuntion::ToText(currentHealth));
  out.push_back(UltilsFuntion::ToText(isFreeze));
  out.push_back(UltilsFuntion::ToText(isBurning));
  out.push_back(UltilsFuntion::ToText(cntPosBleeding));
  // Writes all the slots, used or not; the wound count before them tells the reader how many pairs
  // matter. The z coordinate is not saved.
  for (const engine::Vec3& p : posTriggerBleedings) {
    out.push_back(UltilsFuntion::ToText(p.x));
    out.push_back(UltilsFuntion::ToText(p.y));
  }
  return out;
}

// Parses the list into a separate state without touching the part, so it serves both the check and
// the restore. On failure it returns nothing and, if why is given, puts the reason there.
std::optional<SavedPartState> BaseBodyPartController::ReadParas(const std::vector<std::string>& paras,
                                                                std::string* why) {
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return std::optional<SavedPartState>();
  };
  // Has to come first, since the reads below index the leading values without checking the size
  // again.
  if (paras.size() < SavedPartState::kLeadingValues)
    return fail("expected at least " + std::to_string(SavedPartState::kLeadingValues) + " values, found " +
                std::to_string(paras.size()));
  auto flag = [&](size_t i, bool& out) {
    const std::optional<bool> v = engine::parseBool(paras[i]);
    if (v) out = *v;
    return v.has_value();
  };
  auto number = [&](size_t i, float& out) {
    const std::optional<float> v = engine::parseFloat(paras[i]);
    // Text that parses to infinity or NaN is refused as well, so neither can reach health or a
    // wound position.
    if (v && std::isfinite(*v)) out = *v;
    return v && std::isfinite(*v);
  };
  SavedPartState state;
  for (auto [i, out] : {std::pair<size_t, bool*>{0, &state.broken}, {2, &state.frozen}, {3, &state.burning}})
    if (!flag(i, *out)) return fail("value " + std::to_string(i) + " \"" + paras[i] + "\" is not True or False");
  if (!number(1, state.health)) return fail("value 1 \"" + paras[1] + "\" is not a finite number");
  const std::optional<int> wounds = engine::parseInt<int>(paras[4]);
  // The upper bound also protects woundPoints, which is indexed up to this count below.
  if (!wounds || *wounds < 0 || *wounds > SavedPartState::kMaxWounds)
    return fail("value 4 \"" + paras[4] + "\" is not a wound count from 0 to " +
                std::to_string(SavedPartState::kMaxWounds));
  state.wounds = *wounds;
  // Two numbers per wound: after five leading values, 2 wounds need 9 in total. Longer lists pass,
  // as they must, because the writer also stores unused slots.
  const size_t needed = SavedPartState::kLeadingValues + 2 * size_t(state.wounds);
  if (paras.size() < needed)
    return fail(std::to_string(state.wounds) + " wounds need " + std::to_string(needed) + " values, found " +
                std::to_string(paras.size()));
  for (int w = 0; w < state.wounds; ++w) {
    const size_t i = SavedPartState::kLeadingValues + 2 * size_t(w);
    // The first index of a pair fills x and the second y.
    for (size_t k : {i, i + 1})
      if (!number(k, k == i ? state.woundPoints[size_t(w)].x : state.woundPoints[size_t(w)].y))
        return fail("value " + std::to_string(k) + " \"" + paras[k] + "\" is not a finite number");
  }
  return state;
}

// Returns an empty string on success and the reason otherwise. Everything is parsed before the
// first change, so a bad list leaves the part as it was.
std::string BaseBodyPartController::RestoreParas(const std::vector<std::string>& paras) {
  std::string why;
  const std::optional<SavedPartState> state = ReadParas(paras, &why);
  if (!state) return why;
  // A part without a joint has nothing to break, so the saved flag is passed over for it.
  if (state->broken && configJoint) {
    MarkLimbTorn();
    HandleJointBreak(kRestoredBreakForce);
  }
  // Comes after the break, so the saved health has the last word over anything the human's death
  // may have done to it.
  SetHealth(state->health);
  // The cast selects the overload that takes a source part; null says that no other part caused
  // this. The same goes for burning below.
  if (state->frozen) Freeze(static_cast<BaseBodyPartController*>(nullptr));
  if (state->burning) StartBurn(static_cast<BaseBodyPartController*>(nullptr));
  for (int w = 0; w < state->wounds; ++w) {
    const engine::Vec2& p = state->woundPoints[size_t(w)];
    // BleedingEffect() expects a world position and converts it back to local, so the saved local
    // point is turned into world space first. Its z is restored as 0.
    BleedingEffect(transform().transformPoint(engine::Vec3(p.x, p.y, 0.0f)), kRestoredWoundRadius,
                   kRestoredWoundHardness);
  }
  return {};
}

// A dry run of the same parser RestoreParas() uses: an empty string means the list would be
// accepted, and the part is not changed.
std::string BaseBodyPartController::CheckParasObject(const std::vector<std::string>& paras) {
  std::string why;
  return ReadParas(paras, &why) ? std::string() : why;
}

void BaseBodyPartController::SetParasObject(const std::vector<std::string>& paras,
                                            const ModelObjectData& /*dataObject*/) {
  const std::string why = RestoreParas(paras);
  if (!why.empty())
    engine::log::error("SetParasObject: " + gameObject().name() + " kept its state: " + why, &gameObject());
}

// --- Status table, scale and team ------------------------------------------------------

void BaseBodyPartController::SetStatusAction(ActionObjectType actionObjectType, bool isActive) {
  // Updates the existing entry if there is one and appends otherwise, so a key is not entered
  // twice.
  for (auto& [key, on] : dictStatusActions)
    if (key == actionObjectType) {
      on = isActive;
      return;
    }
  dictStatusActions.emplace_back(actionObjectType, isActive);
}

void BaseBodyPartController::ForceSetScale(bool pivotXGreaterZero, bool pivotYGreaterZero) {
  const float s = std::fabs(transform().localScale().x);
  transform().setLocalScale(engine::Vec3(pivotXGreaterZero ? 1.0f : -s, pivotYGreaterZero ? 1.0f : -s, 1.0f));
}

TeamLivingType BaseBodyPartController::HumanTeam() const {
  const HumanController* human = humanController.get();
  return human ? human->currentTeam : TeamLivingType::None;
}

void BaseBodyPartController::SetHumanTeam(TeamLivingType value) {
  if (HumanController* human = humanController.get()) human->ChangeTeam(value);
}

// --- Joints and poses -------------------------------------------------------------------

void BaseBodyPartController::SetMotion(engine::JointMotion xMotion, engine::JointMotion yMotion,
                                       engine::JointMotion zMotion) {
  SetJointMotions(0, {xMotion, yMotion, zMotion});
}

void BaseBodyPartController::SetAngularMotion(engine::JointMotion angularXMotion, engine::JointMotion angularYMotion,
                                              engine::JointMotion angularZMotion) {
  SetJointMotions(3, {angularXMotion, angularYMotion, angularZMotion});
}

// Writes consecutive axes starting at first: 0 to 2 are the linear motions and 3 to 5 the angular
// ones, as SetMotion() and SetAngularMotion() use them.
void BaseBodyPartController::SetJointMotions(int first, std::initializer_list<engine::JointMotion> motions) {
  engine::ConfigurableJoint* joint = configJoint.get();
  if (!joint) return;
  for (engine::JointMotion m : motions) joint->setMotion(first++, m);
}

void BaseBodyPartController::SetTargetRotationJoint(const engine::Vec3& targetRotation, float positionSpring,
                                                    float positionDamper) {
  engine::ConfigurableJoint* joint = configJoint.get();
  if (!joint) return;
  // The target is given relative to the rotation the joint had in InitPart(), not to the present
  // one, so repeated calls do not add up.
  ConfigurableJointExtensions::SetTargetRotationLocal(*joint, engine::euler(targetRotation), initTargetRotation);
  // The drive is read, changed and written back so that its other settings survive.
  engine::JointDrive drive = joint->slerpDrive();
  drive.positionSpring = positionSpring;
  drive.positionDamper = positionDamper;
  joint->setSlerpDrive(drive);
}

// Restores the motions read in InitPart() and sets spring and damper to 0, so the drive no longer
// pulls the part towards a pose.
void BaseBodyPartController::ResetToDefaultAngularMotion() {
  SetAngularMotion(defaultAngularXMotion, defaultAngularYMotion, defaultAngularZMotion);
  SetTargetRotationJoint(engine::Vec3(0.0f), 0.0f, 0.0f);
}

// --- Hold and drop ----------------------------------------------------------------------

void BaseBodyPartController::HoldObject() {
  // Repeated calls while held do nothing, so the human and the menu are told once per hold.
  if (isHolding) return;
  isHolding = true;
  if (HumanController* human = humanController.get()) {
    // Holding a part that has come off does not count as holding the human, so the flag is set
    // only for an attached one.
    if (!IsBreakedPart()) human->isPlayerHolding = true;
    human->HoldObject();
  }
  if (IGameplayHud* hud = Hud()) hud->ShowMenuMiniAction(GetCategoryItem(), this, nullptr);
}

void BaseBodyPartController::DropObject() {
  if (!isHolding) return;
  isHolding = false;
  if (HumanController* human = humanController.get()) {
    // Mirrors HoldObject(): only for an attached part does letting go release the human and check
    // the parachute.
    if (!IsBreakedPart()) {
      human->isPlayerHolding = false;
      human->CheckActiveParachute();
    }
    human->DropObject();
  }
  if (IGameplayHud* hud = Hud()) hud->HideMenuMiniAction();
}

// --- Action menu ------------------------------------------------------------------------

void BaseBodyPartController::Active() {
  HumanController* human = humanController.get();
  // Accessories go first; a weapon is looked for only when no accessory was picked, so one call
  // takes at most one kind.
  if (human && !human->PickAccessoryNearest(kPickRadius)) human->PickWeaponNearest(kPickRadius);
}

void BaseBodyPartController::Deactive() {
  if (HumanController* human = humanController.get()) human->DropWeapon();
}

// Records the state in this part's table, where CheckAutoAttack() reads it, and passes it on to
// the human. Without a human neither happens.
void BaseBodyPartController::AutoAttack(bool isActive) {
  HumanController* human = humanController.get();
  if (!human) return;
  SetStatusAction(ActionObjectType::AutoAttack, isActive);
  human->AutoAttack(isActive);
}

void BaseBodyPartController::RunAnimWalk(bool isActive) {
  HumanController* human = humanController.get();
  if (!human) return;
  // Walking, sitting and crawling share one way out: switching any of them off calls CleanAnim().
  isActive ? human->RunAnimWalk() : human->CleanAnim();
  SetStatusAction(ActionObjectType::Walk, isActive);
}

void BaseBodyPartController::RunAnimSit(bool isActive) {
  HumanController* human = humanController.get();
  if (!human) return;
  isActive ? human->RunAnimSit() : human->CleanAnim();
  SetStatusAction(ActionObjectType::Sit, isActive);
}

void BaseBodyPartController::RunAnimCrawl(bool isActive) {
  HumanController* human = humanController.get();
  if (!human) return;
  isActive ? human->RunAnimCrawl() : human->CleanAnim();
  SetStatusAction(ActionObjectType::Crawl, isActive);
}

void BaseBodyPartController::ClearAnim() {
  if (HumanController* human = humanController.get()) human->CleanAnim();
}

void BaseBodyPartController::Flip() {
  HumanController* human = humanController.get();
  if (!human) return;
  // The sign of the wrapped yaw picks the side, and the whole human is flipped, not just this
  // part.
  human->FlipAllPart(UltilsFuntion::WrapAngle(human->transform().localEulerAngles().y) >= 0.0f);
}

// The pin is a separate fixed joint recorded under the Freeze action; the part's isFreeze flag is
// not touched here.
void BaseBodyPartController::Pin(bool isPin) {
  SetStatusAction(ActionObjectType::Freeze, isPin);
  if (isPin) {
    // Pinning twice keeps the first joint; a second one would replace the reference and leave the
    // first with no way to remove it.
    if (fixedJointPin) return;
    auto* joint = gameObject().addComponent<engine::FixedJoint>();
    joint->setEnableCollision(true);
    fixedJointPin = engine::Ref<engine::FixedJoint>(joint);
    return;
  }
  RemoveJoint(fixedJointPin.get());
  fixedJointPin = {};
}

void BaseBodyPartController::ChangeGravity(float gravityScale) {
  engine::log::info("gravityScale: " + engine::formatFloat(gravityScale));
  // Only the sign matters: 0.2 and 5 both switch gravity on, while 0 and negative values switch it
  // off.
  if (gravityScale > 0.0f) TurnOnGravityScale();
  else TurnOffGravityScale();
}

void BaseBodyPartController::CameraFollow(bool isFollow) {
  // Switching on only records the state here; switching off also tells the gameplay manager to
  // stop following.
  SetStatusAction(ActionObjectType::CameraFollow, isFollow);
  if (!isFollow)
    if (GameplayMgr* gameplay = GameplayMgr::Current()) gameplay->DisableCamFollow();
}

void BaseBodyPartController::Clear() {
  HumanController* human = humanController.get();
  if (!human) return;
  ClearAnim();
  // Clears this part's table only. AutoAttack(false) is still called below because the human has
  // to be told as well.
  for (auto& entry : dictStatusActions) entry.second = false;
  transform().setLocalScale(initScale);
  AutoAttack(false);
  human->DropWeapon();
  RemoveJoint(fixedJointPin.get());
  fixedJointPin = {};
}

void BaseBodyPartController::ChangeRangeAttack(float radius) {
  HumanController* human = humanController.get();
  if (!human) return;
  // Stored before the ring is looked up, so the radius takes effect even when there is no ring or
  // it is hidden.
  human->currentRadiusAttack = radius;
  engine::GameObject* ring = human->goRangeAttack.get();
  if (!ring) return;
  ring->transform().setLocalScale(engine::Vec3(radius));
  // A hidden ring has no animation to play; it shows with the auto-attack.
  if (!ring->activeInHierarchy()) return;
  if (auto* animator = ring->getComponentInChildren<engine::Animator>()) animator->play("Show");
}

// Shows or hides the range ring to match the auto-attack state in this part's own table.
void BaseBodyPartController::CheckAutoAttack() {
  HumanController* human = humanController.get();
  if (!human) return;
  if (engine::GameObject* ring = human->goRangeAttack.get())
    ring->setActive(GetStateAction(ActionObjectType::AutoAttack));
}

// --- Gravity ----------------------------------------------------------------------------

void BaseBodyPartController::TurnOnGravityScale() { SwitchGravity(true); }

void BaseBodyPartController::TurnOffGravityScale() { SwitchGravity(false); }

void BaseBodyPartController::TurnOnGravityScale(BaseBodyPartController* source) { SwitchGravityFrom(true, source); }

void BaseBodyPartController::TurnOffGravityScale(BaseBodyPartController* source) { SwitchGravityFrom(false, source); }

// Switches this part and hands the change to its neighbours, except the one it came from. In a
// chain A, B, C started at A, B skips A and passes it to C, and C skips B. This ends only if the
// connections form no loop.
void BaseBodyPartController::SwitchGravity(bool on) {
  isOffGravity = !on;
  if (engine::RigidBody* body = mRigidbody.get()) {
    // Remembers the mass at the moment gravity goes off; switching it on leaves the stored value
    // alone.
    if (!on) cacheMass = body->mass();
    body->setUseGravity(on);
  }
  for (const auto& ref : partsConnected) {
    BaseBodyPartController* p = ref.get();
    if (!p || p == sourceChangeGravity.get()) continue;
    if (on) p->TurnOnGravityScale(this);
    else p->TurnOffGravityScale(this);
  }
}

void BaseBodyPartController::SwitchGravityFrom(bool on, BaseBodyPartController* source) {
  // Must be set before the switch, which reads it to avoid going back to the sender, and cleared
  // afterwards so that a later change started here reaches all neighbours.
  sourceChangeGravity = engine::Ref<BaseBodyPartController>(source);
  if (on) TurnOnGravityScale();
  else TurnOffGravityScale();
  sourceChangeGravity = {};
  // The human's root body is switched on this path only, so a change started by the menu reaches
  // it through the neighbours.
  if (HumanController* human = humanController.get())
    if (auto* root = human->getComponent<engine::RigidBody>()) root->setUseGravity(on);
}

// --- Resizing ---------------------------------------------------------------------------

void BaseBodyPartController::Resize(float scale) {
  // Stops a nested call from starting a second resize while the first is still running.
  if (isResizing) return;
  isResizing = true;
  engine::Transform* target = &transform();
  // A head is scaled through its parent transform when it has one; other parts scale themselves.
  if (bodyType == BodyType::Head)
    if (engine::Transform* parent = transform().parent()) target = parent;
  const float s = std::clamp(scale, kMinScale, kMaxScale);
  HumanController* human = humanController.get();
  // If the transform to scale is the human's own, the human does the scaling itself instead of
  // having its local scale set here.
  if (human && target == &human->transform()) human->ScaleFromSoles(s);
  else target->setLocalScale(engine::Vec3(s));
  OnResizing(scale, this);
  isResizing = false;
}

// Travels across connected parts as gravity does, skipping the part it came from, and stops at a
// part without a human.
void BaseBodyPartController::OnResizing(float scale, BaseBodyPartController* source) {
  HumanController* human = humanController.get();
  if (!human) return;
  if (engine::ConfigurableJoint* joint = configJoint.get()) {
    // Writes back the anchors read in OnSpawn(), so the joint keeps its attachment points after
    // the change of scale.
    joint->setAnchor(anchorPos);
    joint->setConnectedAnchor(connectedAnchorPos);
  }
  human->UpdateDictDefaultForcePart(bodyType);
  for (const auto& ref : partsConnected)
    if (BaseBodyPartController* p = ref.get(); p && p != source) p->OnResizing(scale, this);
}

// --- Services for other operations ------------------------------------------------------

void BaseBodyPartController::StopAllCorouRevive() {
  // The routines are stopped before their handles are dropped, since without the handles they
  // could no longer be stopped from here.
  for (const engine::RoutineHandle& h : corouRevives) stopRoutine(h);
  corouRevives.clear();
  sourceInjectRevives.clear();
}

}  // namespace VelmoFramework
