// HumanController: the death threshold, death, lost control, revival, the queries other
// objects make of a human and its saved state.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/SimplePool.hpp"
#include "framework/UltilsFuntion.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

namespace {

// The order is fixed and shared by writing and reading: the hold flag at 0, the item's name at 1,
// the died flag at 2. A longer list is accepted and its extra values are ignored.
constexpr size_t kSavedValues = 3;

void KillTimer(engine::TweenHandle& h) {
  h.kill();
  h.reset();
}

// The root's template tie: linear motion locked, swing about x free, y and z locked.
void ConfigureTie(engine::ConfigurableJoint& tie, engine::RigidBody& middle) {
  // Automatic anchoring goes off first so that the connected anchor set below stands. With both
  // anchors at zero, the tie holds the root's origin on MiddleBody's origin, so the two must
  // already coincide when this runs.
  tie.setAutoConfigureConnectedAnchor(false);
  tie.setAxis(engine::Vec3(1.0f, 0.0f, 0.0f));
  tie.setSecondaryAxis(engine::Vec3(0.0f, 1.0f, 0.0f));
  tie.setConnectedBody(&middle);
  tie.setAnchor(engine::Vec3(0.0f));
  tie.setConnectedAnchor(engine::Vec3(0.0f));
  for (int i = 0; i < 3; ++i) tie.setMotion(i, engine::JointMotion::Locked);
  tie.setAngularXMotion(engine::JointMotion::Free);
  tie.setAngularYMotion(engine::JointMotion::Locked);
  tie.setAngularZMotion(engine::JointMotion::Locked);
}

struct SavedHumanState {
  bool holdsWeapon = false;
  std::string heldName;
  bool died = false;
};

// Gives a state only when the list is long enough and both flags parse; otherwise it fills `why`
// and leaves the human untouched. Loading and checking both read through here, so they refuse the
// same lists with the same words.
std::optional<SavedHumanState> ReadSavedState(const std::vector<std::string>& paras, std::string* why) {
  if (paras.size() < kSavedValues) {
    *why = "expected " + std::to_string(kSavedValues) + " values, found " + std::to_string(paras.size());
    return std::nullopt;
  }
  SavedHumanState state;
  // Only the two flags can be malformed; the name between them is free text. For "True", "Axe",
  // "maybe" the first flag passes and the reason names value 2.
  for (auto [i, out] : {std::pair<size_t, bool*>{0, &state.holdsWeapon}, {2, &state.died}}) {
    const std::optional<bool> flag = engine::parseBool(paras[i]);
    if (!flag) {
      *why = "value " + std::to_string(i) + " \"" + paras[i] + "\" is not True or False";
      return std::nullopt;
    }
    *out = *flag;
  }
  state.heldName = paras[1];
  return state;
}

}  // namespace

float HumanController::DeathShare(MaterialType material) {
  switch (material) {
    case MaterialType::Meat:
    case MaterialType::Plastic:
    case MaterialType::Wood:
      return 0.75f;
    case MaterialType::Metal:
      return 0.5f;
    default:
      return 0.0f;  // None, Concrete and Fabric never die by health
  }
}

bool HumanController::BelowDeathShare() const {
  const float share = DeathShare(bodyMaterial);
  // The comparison is strict: a Meat human at 75 of 100 is exactly on its share and lives, at 74
  // it is below. Metal at 60 of 100 is above its 0.5. The maxHealth test also keeps the division
  // from running on zero.
  return share > 0.0f && maxHealth > 0.0f && currentHealth / maxHealth < share;
}

// The flag is set before any other object is called, so a call back into Dead, say from the item's
// drop, ends at the guard.
void HumanController::Dead() {
  if (isDied) return;
  isDied = true;
  engine::log::warn("HumanController.Dead", &gameObject());
  // Just an item that acts during auto attack is told to drop, through its own interface; this
  // step leaves any other held item alone.
  if (engine::GameObject* held = holdingWeapon.get())
    if (held->getComponent<IActiveWhileAutoAttack>())
      if (auto* item = held->getComponent<IGeneralObject>()) item->HumanDrop();
  StopRevive();
  StopAutoAttack();
  // The balance timers must end here, or their next run would go on steering a limp body. A
  // deadline still pending from LostControll is cancelled too, for a human that dies by another
  // way first.
  for (engine::TweenHandle* h :
       {&tweenCheckOnGround, &tweenUpdateForceHead, &tweenAttack, &tweenWalkAnimation, &tweenBalance, &tweenDelayDead})
    KillTimer(*h);
  // The tie first: a joint whose own body goes is only suspended and would come back with
  // the next body on the root.
  if (auto* tie = getComponent<engine::ConfigurableJoint>()) {
    tie->setEnabled(false);
    scene().destroy(tie);
  }
  // The missing root body is what StartRevive later takes as the sign to rebuild it together with
  // the tie.
  if (engine::RigidBody* body = RootBody()) scene().destroy(body);
  if (engine::GameObject* flag = teamFlag.get()) flag->setActive(false);
  // Searches the tree under the root instead of the dictionary, so a force that is not listed
  // there is switched off as well. StartRevive enables just the listed ones.
  for (engine::ConstantForce* f : gameObject().getComponentsInChildren<engine::ConstantForce>(true))
    f->setEnabled(false);
}

void HumanController::LostControll(float timeDelayDead) {
  if (isLostControll) return;
  isLostControll = true;
  AutoAttack(false);
  AnimWalkTween();
  KillTimer(tweenDelayDead);
  // The callback captures `this`, which is why the human has to own the timer. LostControll(3)
  // followed a second later by LostControll(1) still ends in Dead at three seconds, because the
  // second call stops at the flag.
  tweenDelayDead =
      scene().tweens().delayedCall(timeDelayDead, [this] { Dead(); }).clock(engine::TweenClock::Game).owner(this);
}

void HumanController::StartRevive() {
  engine::log::info("human revive", &gameObject());
  for (const auto& [key, ref] : dictConstantForceParts)
    if (engine::ConstantForce* f = ref.get()) {
      // The component may still hold the force it had at death, so it is zeroed before the
      // restarted timers blend it up again.
      f->setEnabled(true);
      ResetConstanceForce(f);
    }
  // A human that still has its root body keeps it; rebuilding would add a second body and tie.
  if (!RootBody()) RebuildRootBody();
  StartUpdateConstanceForce();
  for (const auto& ref : baseBodyParts)
    if (BaseBodyPartController* p = ref.get()) p->UnFreeze();
}

// After Dead nothing ties the root to the parts, so they may have drifted apart. The root is
// therefore brought to MiddleBody before the tie exists; a tie made across a gap would pull the
// two together with a jerk.
void HumanController::RebuildRootBody() {
  const auto* middleRef = dictRigibodyParts.find({BodyType::MiddleBody, true});
  engine::RigidBody* middle = middleRef ? middleRef->get() : nullptr;
  if (!middle) {
    engine::log::warn("HumanController: " + gameObject().name() + " has no MiddleBody to tie its root to",
                      &gameObject());
    return;
  }
  // The parts are the root's children: each is put back where it was once the root moved.
  std::vector<std::tuple<engine::Transform*, engine::Vec3, engine::Quat>> poses;
  for (const auto& [key, ref] : dictRigibodyParts)
    if (engine::RigidBody* b = ref.get())
      poses.emplace_back(&b->transform(), b->transform().position(), b->transform().rotation());
  // With the root at x 2, MiddleBody at 5 and a foot at 5.3, this move carries the foot to 8.3,
  // and the loop below sets it back to 5.3.
  transform().setPosition(middle->transform().position());
  for (const auto& [t, position, rotation] : poses) {
    t->setPosition(position);
    t->setRotation(rotation);
  }
  auto* body = gameObject().addComponent<engine::RigidBody>();
  const auto* head = dictRigibodyParts.find({BodyType::Head, true});
  // The root body weighs as much as the head; without a head it keeps the mass a new body starts
  // with.
  if (head && head->get()) body->setMass(head->get()->mass());
  // Movement in x and y and the turn about y stay free, so the human can still change the side it
  // faces.
  body->setConstraints(engine::freeze::PositionZ | engine::freeze::RotationX | engine::freeze::RotationZ);
  body->setUseGravity(true);
  // The joint acts on the root's own body, so it is added after it.
  ConfigureTie(*gameObject().addComponent<engine::ConfigurableJoint>(), *middle);
}

void HumanController::StopRevive() {
  for (const auto& ref : baseBodyParts)
    if (BaseBodyPartController* p = ref.get()) p->StopAllCorouRevive();
}

void HumanController::StopErode() {
  for (const auto& ref : baseBodyParts)
    if (BaseBodyPartController* p = ref.get()) p->StopAllCorouErode();
}

engine::Vec3 HumanController::GetRandomPosBody() {
  const auto* head = dictRigibodyParts.find({BodyType::Head, true});
  engine::GameObject* lower = trLowerBody.get();
  if (!head || !head->get() || !lower) return transform().position();
  const engine::Vec3 from = head->get()->position();
  // One random share serves all three axes, which keeps the point on the line. With the head at
  // height 1.8, the lower body at 1.0 and a share of 0.25, the height is 1.6.
  return from + (lower->transform().position() - from) * engine::rng().value();
}

// Looks in the constant forces, not the bodies: a part without a force counts as missing here even
// when GetBodyPart finds it.
engine::Transform* HumanController::GetPart(const BodyPartKey& key) const {
  const auto* force = dictConstantForceParts.find(key);
  if (force && force->get()) return &force->get()->transform();
  engine::log::warn("HumanController.GetPart: " + gameObject().name() + " has no " +
                        std::string(engine::enumName(key.bodyType)) + (key.side ? " (right)" : " (left)"),
                    &gameObject());
  return nullptr;
}

engine::GameObject* HumanController::GetBodyPart(BodyType bodyType, bool isRight) const {
  const auto* body = dictRigibodyParts.find({bodyType, isRight});
  return body && body->get() ? &body->get()->gameObject() : nullptr;
}

bool HumanController::CheckBodyPartIsLeft(BodyType bodyType, const engine::RigidBody* rb) const {
  const auto* body = dictRigibodyParts.find({bodyType, false});
  // The stored body is tested first, so a null `rb` never matches a missing part.
  return body && body->get() && body->get() == rb;
}

std::optional<std::vector<std::string>> HumanController::GetParasObject() {
  const engine::GameObject* held = holdingWeapon.get();
  return std::vector<std::string>{UltilsFuntion::ToText(isHoldWeapon), held ? held->name() : std::string(),
                                  UltilsFuntion::ToText(isDied)};
}

void HumanController::SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& /*dataObject*/) {
  const std::string who = "HumanController.SetParasObject: " + gameObject().name();
  std::string why;
  const std::optional<SavedHumanState> state = ReadSavedState(paras, &why);
  if (!state) {
    engine::log::warn(who + " kept its state: " + why, &gameObject());
    return;
  }
  // A false flag changes nothing: an item already in the hand stays there.
  if (state->holdsWeapon) {
    GameplayMgr* gameplay = GameplayMgr::Current();
    engine::GameObject* item = gameplay ? gameplay->GetObjectInMap(state->heldName) : nullptr;
    if (!item) engine::log::warn(who + " holds nothing: no object is named \"" + state->heldName + "\"", &gameObject());
    else if (!item->getComponent<engine::RigidBody>())
      engine::log::warn(who + " holds nothing: \"" + state->heldName + "\" has no body", &gameObject());
    else if (!item->getComponent<IGeneralObject>())
      engine::log::warn(who + " holds nothing: \"" + state->heldName + "\" is not an item", &gameObject());
    else HoldWeapon(item);
  }
  // Death comes after the hold, so that Dead sees the restored item and can let it go.
  if (state->died) Dead();
}

std::string HumanController::CheckParasObject(const std::vector<std::string>& paras) {
  std::string why;
  const std::optional<SavedHumanState> state = ReadSavedState(paras, &why);
  if (!state) return why;
  GameplayMgr* gameplay = GameplayMgr::Current();
  // Just the name is tested; a missing body or item interface shows up when the state is applied.
  // Without a current GameplayMgr, a list that holds an item is refused.
  if (state->holdsWeapon && !(gameplay && gameplay->GetObjectInMap(state->heldName)))
    return "no object is named \"" + state->heldName + "\"";
  return {};
}

void HumanController::DespawnThis() { SimplePool::Despawn(&gameObject()); }

}  // namespace VelmoFramework
