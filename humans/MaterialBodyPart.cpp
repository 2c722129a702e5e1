/*
 * Runs one body part of a human: contacts, wounds, fire, ice, injections and blades, with the row
 * behind rules_ choosing the branch in each. Hits and torn joints pass through the base step and,
 * where the row says so, go on to the human as lost health or Dead. Fire and ice mark the part
 * first and reach its linked parts later through SpreadLater, so a part already marked stops the
 * spread from circling. Human, armour, joint and effect objects are held as references that may be
 * empty, so each is tested before use.
 */
#include "humans/MaterialBodyPart.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameMgr.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "humans/HumanController.hpp"

namespace VelmoFramework {

namespace {

// Limbs are left out on purpose: under HeadOrTrunkAtZero an arm or leg at zero health does not
// kill the human.
bool IsHeadOrTrunk(BodyType t) {
  return t == BodyType::Head || t == BodyType::UpperBody || t == BodyType::MiddleBody || t == BodyType::LowerBody;
}

// GetPrefab reports an unknown key by throwing; the exception is turned into a log entry and null
// here, so a wound without a template shows no blood instead of breaking the damage call that
// caused it.
engine::GameObject* BloodTemplate(engine::GameObject& part) {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->prefabMgr) {
    engine::log::warn("MaterialBodyPart: no templates to bleed with", &part);
    return nullptr;
  }
  try {
    return root->prefabMgr->GetPrefab(PrefabName::BloodEffect);
  } catch (const MissingKeyError& e) {
    engine::log::error(std::string("MaterialBodyPart: ") + e.what(), &part);
    return nullptr;
  }
}

// A null name is how a row says it has no such effect. The resulting empty reference is what
// ShowFire, OnSpawn and StartBurn test for.
engine::GameObject* FindBelow(engine::Transform& part, const char* name, bool directChildOnly) {
  if (!name) return nullptr;
  if (directChildOnly) return part.gameObject().findChild(name);
  engine::Transform* t = TransformExtension::FindTransformRecursive(part, name);
  return t ? &t->gameObject() : nullptr;
}

}  // namespace

void MaterialBodyPart::reflect(engine::Reflector<MaterialBodyPart>& r) { r.base<BaseBodyPartController>(); }

void MaterialBodyPart::InitPart() {
  BaseBodyPartController::InitPart();
  // Done after the base step so that the row's material wins; a row without one leaves
  // materialType as it stands.
  if (rules_->material) materialType = *rules_->material;
  goFireEffect =
      engine::Ref<engine::GameObject>(FindBelow(transform(), rules_->fireEffect, rules_->fireAmongDirectChildren));
  goPlasticSmeltEffect = engine::Ref<engine::GameObject>(FindBelow(transform(), rules_->meltEffect, false));
}

void MaterialBodyPart::OnSpawn() {
  BaseBodyPartController::OnSpawn();
  ShowFire(false);
  if (engine::GameObject* melt = goPlasticSmeltEffect.get()) melt->setActive(false);
}

void MaterialBodyPart::OnDespawn() {
  BaseBodyPartController::OnDespawn();
  // Matches the owner(this) given in SpreadLater and InjectAcid. Those calls capture the part or
  // act for it, so they must not outlive this point.
  scene().tweens().kill(this);
}

// Draws again while the id is in the list: with 7 taken, a draw of 7 is repeated and a draw of 8
// is returned. The loop ends only if some id is still free, so the list must stay well below
// kInjectionIds entries.
int MaterialBodyPart::DrawInjectionId(const std::vector<int>& taken) {
  int id = 0;
  do id = engine::rng().intRange(0, kInjectionIds);
  while (std::find(taken.begin(), taken.end(), id) != taken.end());
  return id;
}

// A piece worn down to zero health counts as no armour, even though it is still attached.
bool MaterialBodyPart::ArmourHolds() const {
  const ClothesPartController* piece = armor.get();
  return piece && piece->Health() > 0.0f;
}

void MaterialBodyPart::SpreadLater(float delay, engine::TweenClock clock, BaseBodyPartController* source,
                                   std::function<void(BaseBodyPartController&)> effect) {
  // Held as a reference because the source can be destroyed during the delay; it then reads as
  // null and no linked part is left out. The links themselves are read when the call fires, so a
  // part unlinked meanwhile is not reached.
  engine::Ref<BaseBodyPartController> from(source);
  scene()
      .tweens()
      .delayedCall(delay,
                   [this, from, effect = std::move(effect)] {
                     for (const auto& ref : partsConnected)
                       if (BaseBodyPartController* p = ref.get(); p && p != from.get()) effect(*p);
                   })
      .clock(clock)
      .owner(this);
}

// --- Contacts, damage and torn joints ---------------------------------------------------

void MaterialBodyPart::OnContactBegin(const engine::Collision& collision) {
  BaseBodyPartController::OnContactBegin(collision);
  HumanController* human = humanController.get();
  if (!human) return;
  const float impulse = glm::length(collision.impulse);
  const engine::Vec3 at = collision.contactCount > 0 ? collision.contact(0).point : transform().position();
  // The limit grows with mass: at initMass 2 an impulse of 200 exceeds 180 and does damage, but
  // stays under the 360 that kills.
  if (impulse > kImpactDamagePerMass * initMass) {
    const float damage = rules_->impactFactor * impulse;
    if (rules_->impact == MaterialRules::Impact::OwnRule) {
      TakeDamage(damage, at, SourceTakeDamage::Trigger);
    } else {
      // Names the base step explicitly to get past this class's TakeDamage, which would apply
      // partDeath and could charge the human a second time for the loss taken on the next line.
      BaseBodyPartController::TakeDamage(damage, at, SourceTakeDamage::Trigger);
      if (!ArmourHolds()) human->SetHealth(human->Health() - damage);
    }
  }
  if (rules_->impactKills && impulse > kImpactDeathPerMass * initMass) human->Dead();
  // The null source means no linked part is left out when this fire spreads; the cast selects the
  // overload that takes a source.
  if (rules_->catchesFireOnContact && collision.otherObject)
    if (auto* other = collision.otherObject->getComponent<IGeneralObject>(); other && other->IsFiring())
      StartBurn(static_cast<BaseBodyPartController*>(nullptr));
}

void MaterialBodyPart::TakeDamage(float damage, const engine::Vec3& posTrigger, SourceTakeDamage source) {
  BaseBodyPartController::TakeDamage(damage, posTrigger, source);
  // A piece this hit wore through no longer stops the rest.
  if (ArmourHolds() || !rules_->damagesHuman) return;
  HumanController* human = humanController.get();
  if (!human) return;
  human->SetHealth(human->Health() - damage);
  // These tests read the part's own health after the hit, not the human's: at a fraction of 0.49
  // BelowHalfHealth kills, at 0.5 it does not.
  switch (rules_->partDeath) {
    case MaterialRules::PartDeath::BelowHalfHealth:
      if (GetPercentHealth() < 0.5f) human->Dead();
      break;
    case MaterialRules::PartDeath::HeadOrTrunkAtZero:
      if (IsHeadOrTrunk(bodyType) && currentHealth <= 0.0f) human->Dead();
      break;
    case MaterialRules::PartDeath::None:
      break;
  }
}

void MaterialBodyPart::BleedAtAnchor() {
  engine::ConfigurableJoint* joint = configJoint.get();
  if (!joint) return;
  // The anchor is local to this part, so it is turned into a world point that both sides can use
  // for the same wound.
  const engine::Vec3 at = transform().transformPoint(joint->anchor());
  BleedingEffect(at, kTornWoundRadius, kTornWoundHardness);
  if (engine::RigidBody* other = joint->connectedBody())
    if (auto* neighbour = other->gameObject().getComponent<BaseBodyPartController>())
      neighbour->BleedingEffect(at, kTornWoundRadius, kTornWoundHardness);
}

void MaterialBodyPart::HandleJointBreak(float breakForce) {
  using Torn = MaterialRules::TornJoint;
  if (rules_->tornJoint == Torn::BleedAndDie || rules_->tornJoint == Torn::BleedZombie) {
    // A part that holds no joint bleeds nowhere, and under BleedAndDie its human is not killed
    // either.
    const bool hadJoint = configJoint.get() != nullptr;
    BleedAtAnchor();
    if (rules_->tornJoint == Torn::BleedZombie) OnZombieJointTorn();
    else if (HumanController* human = humanController.get(); human && hadJoint) human->Dead();
  }
  BaseBodyPartController::HandleJointBreak(breakForce);
}

// Under DieWithoutBase a tear kills the human only while the part still holds its joint; the other
// rules leave the whole answer to the base.
void MaterialBodyPart::AnswerJointBreak(float breakForce, engine::Joint* joint) {
  if (rules_->tornJoint != MaterialRules::TornJoint::DieWithoutBase) {
    BaseBodyPartController::AnswerJointBreak(breakForce, joint);
    return;
  }
  // The part is not marked broken here: only its own calls (resume, restore) run the base.
  if (!configJoint) return;
  if (HumanController* human = humanController.get()) human->Dead();
}

// --- Fire -----------------------------------------------------------------------------

void MaterialBodyPart::ShowFire(bool show) {
  if (engine::GameObject* fire = goFireEffect.get()) fire->setActive(show);
}

void MaterialBodyPart::StartBurn(BaseBodyPartController* source) {
  if (rules_->burn == MaterialRules::Burn::Never) {
    BaseBodyPartController::StartBurn(source);
    return;
  }
  // A burning part changes nothing either way, so its liquid test (a physics query) is skipped.
  if (isBurning || IsInLiquid()) return;
  IgniteStep();
  // Set before the spread is scheduled: when a neighbour later tries to light this part again, the
  // check above returns, so each ignition costs kBurnCost once.
  isBurning = true;
  ShowFire(true);
  if (engine::GameObject* melt = goPlasticSmeltEffect.get()) melt->setActive(true);
  if (rules_->burn == MaterialRules::Burn::Meat) {
    // The handle is kept so that StopBurn can end the routine early.
    corouBurn = startRoutine(BurnTexture());
    StopAllCorouRevive();
  } else {
    startRoutine(BurnTexture());
  }
  SetHealth(currentHealth - kBurnCost);
  // Fire thaws the part, just as Freeze puts the fire out.
  UnFreeze();
  // Passing itself as the source keeps the fire moving outward: A lights B, and 0.2 seconds later
  // B lights its links except A.
  SpreadLater(kFireSpreadDelay, rules_->fireSpreadClock, source,
              [this](BaseBodyPartController& p) { p.StartBurn(this); });
}

engine::Routine MaterialBodyPart::BurnTexture() {
  if (HumanController* human = humanController.get()) human->Dead();
  co_await engine::wait::seconds(engine::rng().floatRange(kBurnWaitMin, kBurnWaitMax));
}

// The early return lets Freeze and the revive steps call this without first asking whether the
// part burns.
void MaterialBodyPart::StopBurn() {
  if (!isBurning) return;
  isBurning = false;
  ShowFire(false);  // the melting stays
  stopRoutine(corouBurn);
  corouBurn = {};
  if (rules_->logsStopBurn) engine::log::info("stop Burn", &gameObject());
}

// --- Ice ------------------------------------------------------------------------------

void MaterialBodyPart::Freeze(BaseBodyPartController* source) {
  if (!rules_->keepsFrozenState) {
    BaseBodyPartController::Freeze(source);
    return;
  }
  if (isFreeze) return;
  // Calls the overload without a source, since the spread is scheduled below by this class.
  BaseBodyPartController::Freeze();
  // Must be set before the neighbours freeze, or linked parts would keep freezing each other in
  // turn.
  isFreeze = true;
  StopBurn();
  ShowBloods(false);
  StopAllCorouRevive();
  SpreadLater(kIceSpreadDelay, engine::TweenClock::Game, source, [this](BaseBodyPartController& p) { p.Freeze(this); });
}

void MaterialBodyPart::UnFreeze() {
  BaseBodyPartController::UnFreeze();
  // The base thaw above runs on every call; the rest only undoes what Freeze did here, so an
  // unfrozen part keeps its joint limits.
  if (!rules_->keepsFrozenState || !isFreeze) return;
  isFreeze = false;
  if (engine::ConfigurableJoint* joint = configJoint.get()) {
    // A damaged part comes back with a weaker joint: at a health fraction of 0.4 and a default
    // break force of 1000 it tears at 400.
    const float t = GetPercentHealth();
    joint->setBreakForce(engine::lerp(0.0f, defConfigJointBreakForce, t));
    joint->setBreakTorque(engine::lerp(0.0f, defConfigJointBreakTorque, t));
  }
  ShowBloods(true);
}

// --- Blood ----------------------------------------------------------------------------

void MaterialBodyPart::ShowBloods(bool show) {
  // Entries may be gone or listed twice; the first are skipped, and setting the second again
  // changes nothing.
  for (const auto& ref : poolBloods)
    if (engine::GameObject* blood = ref.get()) blood->setActive(show);
}

void MaterialBodyPart::BleedingEffect(const engine::Vec3& posTrigger, int radiusEffect, float hardness) {
  if (!rules_->bleeds) {
    BaseBodyPartController::BleedingEffect(posTrigger, radiusEffect, hardness);
    return;
  }
  if (ArmourHolds()) return;
  BaseBodyPartController::BleedingEffect(posTrigger, radiusEffect, hardness);
  // Freezing hid the blood already listed, and a new object would show on the ice.
  if (!isFreeze) SpawnBloodEffectAtPos(posTrigger);
}

void MaterialBodyPart::SpawnBloodEffectAtPos(const engine::Vec3& posBlood) {
  engine::GameObject* blood = nullptr;
  // The first three wounds each make an object; the fourth finds three entries and picks one of
  // them to move.
  if (poolBloods.size() >= kMaxBloods) blood = poolBloods[engine::rng().index(poolBloods.size())].get();
  // A listed blood that is gone (removed by something else) is made again.
  if (!blood)
    if (engine::GameObject* prefab = BloodTemplate(gameObject())) blood = scene().instantiate(*prefab, &gameObject());
  if (!blood) return;
  if (rules_->bloodAtHitPoint) {
    engine::Vec3 local = transform().inverseTransformPoint(posBlood);
    // Flattens the point into the part's own plane; it can be set as a local position because the
    // blood is created as a child of the part.
    local.z = 0.0f;
    blood->transform().setLocalPosition(local);
  } else {
    const engine::Collider* own = defCollider.get();
    // Extents are half sizes, so a collider 0.6 high lowers the blood by 0.3; without a collider
    // it sits at the part's position.
    const float drop = own ? own->bounds().extents.y : 0.0f;
    blood->transform().setPosition(transform().position() - engine::Vec3(0.0f, drop, 0.0f));
  }
  poolBloods.emplace_back(blood);
}

// --- Injections, saws and blades -------------------------------------------------------

void MaterialBodyPart::InjectAcid(const engine::Vec3& /*posInject*/) {
  const int id = DrawInjectionId(sourceInjectAcids);
  HumanController* human = humanController.get();
  if (human) human->StopRevive();
  sourceInjectAcids.push_back(id);
  if (rules_->logsAcid) engine::log::warn("InjectAcid", &gameObject());
  if (!human || human->isDied) return;
  // The human may be gone when the delay ends, so the call holds a reference and looks it up again
  // instead of keeping the raw pointer.
  engine::Ref<HumanController> target(human);
  scene()
      .tweens()
      .delayedCall(kAcidDelay,
                   [target] {
                     if (HumanController* h = target.get()) h->Dead();
                   })
      .clock(engine::TweenClock::Game)
      .target(target)
      .owner(this);
}

void MaterialBodyPart::InjectDead(const engine::Vec3& /*posInject*/) {
  if (!rules_->diesOfDeathInjection) return;
  if (HumanController* human = humanController.get()) human->Dead();
}

void MaterialBodyPart::InjectZombie(const engine::Vec3& /*posInject*/) {
  if (!rules_->takesZombieLiquid) return;
  if (HumanController* human = humanController.get()) human->InjectZombieLiquid();
}

void MaterialBodyPart::InjectRevive(const engine::Vec3& /*posInject*/) {
  if (!rules_->revives) return;
  HumanController* human = humanController.get();
  // A human with isBreakedPart set gets nothing from the injection: no id is recorded and neither
  // fire nor ice is touched.
  if (!human || human->isBreakedPart) return;
  human->isDied = false;
  const int id = DrawInjectionId(sourceInjectRevives);
  StopBurn();
  UnFreeze();
  sourceInjectRevives.push_back(id);
  human->StartRevive();
  human->StopErode();
}

void MaterialBodyPart::OnRevivePartDone() {
  if (!rules_->revives) return;
  ShowBloods(false);
  UnFreeze();
  StopBurn();
}

// Armour with health takes the whole cut, even one larger than what it has left; the part is cut
// from the next call on. Both losses go through SetHealth, so the human's health and the partDeath
// rule are not consulted here.
void MaterialBodyPart::SawTrigger(const engine::Vec3& /*posTrigger*/, engine::GameObject* /*source*/) {
  if (ClothesPartController* piece = armor.get(); piece && piece->Health() > 0.0f) {
    piece->SetHealth(piece->Health() - rules_->sawOnArmour);
    return;
  }
  SetHealth(currentHealth - rules_->sawOnPart);
}

bool MaterialBodyPart::IsCanPierce() {
  switch (rules_->pierce) {
    case MaterialRules::Pierce::Always:
      return true;
    case MaterialRules::Pierce::Never:
      return false;
    case MaterialRules::Pierce::UnlessMetalArmour:
      break;
  }
  // Only the material counts here; unlike in ArmourHolds, the piece's health is not asked.
  ClothesPartController* piece = armor.get();
  return !piece || piece->GetMaterialObject() != MaterialType::Metal;
}

}  // namespace VelmoFramework
