/*
 * Gives the meat part its visible and lethal reactions on top of the steps of
 * BaseBodyPartController. Fire and ice exclude each other: lighting a part thaws it, and freezing
 * it puts the fire out. Both travel through SpreadLater, which calls the same reaction on the
 * linked parts after a delay, and the isBurning and isFreeze flags end the spread at parts already
 * reached. Death and revival belong to the whole human, so the part passes them to its
 * HumanController. Wounds and saws ask the armour first.
 */
#include "humans/BodyPartTomato.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "engine/physics/collider.hpp"
#include "framework/GameMgr.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "humans/HumanController.hpp"

namespace VelmoFramework {

namespace {

constexpr const char* kFireEffectName = "fireParticle";

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

engine::GameObject* BloodTemplate(engine::GameObject& part) {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->prefabMgr) {
    engine::log::warn("BodyPartTomato: no templates to bleed with", &part);
    return nullptr;
  }
  // A missing template is logged and becomes null, so the wound goes without blood and the
  // exception does not leave the hit handling.
  try {
    return root->prefabMgr->GetPrefab(PrefabName::BloodEffect);
  } catch (const MissingKeyError& e) {
    engine::log::error(std::string("BodyPartTomato: ") + e.what(), &part);
    return nullptr;
  }
}

}  // namespace

void BodyPartTomato::reflect(engine::Reflector<BodyPartTomato>& r) { r.base<BaseBodyPartController>(); }

void BodyPartTomato::InitPart() {
  BaseBodyPartController::InitPart();
  materialType = MaterialType::Meat;
  // The flames are optional: a part without that child keeps an empty reference, and each use
  // tests it.
  engine::Transform* fire = TransformExtension::FindTransformRecursive(transform(), kFireEffectName);
  goFireEffect = engine::Ref<engine::GameObject>(fire ? &fire->gameObject() : nullptr);
}

void BodyPartTomato::OnSpawn() {
  BaseBodyPartController::OnSpawn();
  if (engine::GameObject* fire = goFireEffect.get()) fire->setActive(false);
}

void BodyPartTomato::OnDespawn() {
  BaseBodyPartController::OnDespawn();
  scene().tweens().kill(this);
}

// Redraws until the id is not in the list, so each entry stays distinct.
int BodyPartTomato::DrawInjectionId(const std::vector<int>& taken) {
  int id = 0;
  do id = engine::rng().intRange(0, kInjectionIds);
  while (std::find(taken.begin(), taken.end(), id) != taken.end());
  return id;
}

void BodyPartTomato::SpreadLater(float delay, BaseBodyPartController* source,
                                 std::function<void(BaseBodyPartController&)> effect) {
  // Held as a reference because the source may be deleted during the delay. The links are read
  // when the delay ends, not now. Skipping the source keeps the effect moving outward: in a chain
  // A, B, C, a part B lit by A passes the fire to C only.
  engine::Ref<BaseBodyPartController> from(source);
  scene()
      .tweens()
      .delayedCall(delay,
                   [this, from, effect = std::move(effect)] {
                     for (const auto& ref : partsConnected)
                       if (BaseBodyPartController* p = ref.get(); p && p != from.get()) effect(*p);
                   })
      .clock(engine::TweenClock::Game)
      .owner(this);
}

// --- Fire -----------------------------------------------------------------------------

void BodyPartTomato::StartBurn(BaseBodyPartController* source) {
  // A burning part changes nothing either way, so its liquid test (a physics query) is skipped.
  if (isBurning || IsInLiquid()) return;
  IgniteStep();
  // Set before the spread is scheduled: where links form a loop, the fire that comes back finds
  // the flag and stops.
  isBurning = true;
  if (engine::GameObject* fire = goFireEffect.get()) fire->setActive(true);
  corouBurn = startRoutine(BurnTexture());
  StopAllCorouRevive();
  SetHealth(currentHealth - kBurnCost);
  UnFreeze();
  SpreadLater(kFireSpreadDelay, source, [this](BaseBodyPartController& p) { p.StartBurn(this); });
}

engine::Routine BodyPartTomato::BurnTexture() {
  // Dead comes ahead of the wait, so the death does not depend on the routine running its full
  // time.
  if (HumanController* human = humanController.get()) human->Dead();
  co_await engine::wait::seconds(engine::rng().floatRange(kBurnWaitMin, kBurnWaitMax));
}

void BodyPartTomato::StopBurn() {
  if (!isBurning) return;
  isBurning = false;
  if (engine::GameObject* fire = goFireEffect.get()) fire->setActive(false);
  stopRoutine(corouBurn);
  corouBurn = {};
}

// --- Ice ------------------------------------------------------------------------------

void BodyPartTomato::Freeze(BaseBodyPartController* source) {
  // Also ends the spread, since a part already frozen schedules nothing further.
  if (isFreeze) return;
  // The base form adds the locking joint and the tint; the rest here is particular to meat.
  BaseBodyPartController::Freeze();
  isFreeze = true;
  StopBurn();
  ShowBloods(false);
  StopAllCorouRevive();
  SpreadLater(kIceSpreadDelay, source, [this](BaseBodyPartController& p) { p.Freeze(this); });
}

void BodyPartTomato::UnFreeze() {
  // Runs even when the flag is clear, so the tint and any lock are removed in every case.
  BaseBodyPartController::UnFreeze();
  if (!isFreeze) return;
  isFreeze = false;
  if (engine::ConfigurableJoint* joint = configJoint.get()) {
    // The thawed joint is only as strong as the part is healthy: a share of 0.5 and a default
    // break force of 1000 give 500. Lerp clamps the share, so the default is never exceeded.
    const float t = GetPercentHealth();
    joint->setBreakForce(Lerp(0.0f, defConfigJointBreakForce, t));
    joint->setBreakTorque(Lerp(0.0f, defConfigJointBreakTorque, t));
  }
  ShowBloods(true);
}

// --- Blood ----------------------------------------------------------------------------

void BodyPartTomato::ShowBloods(bool show) {
  for (const auto& ref : poolBloods)
    if (engine::GameObject* blood = ref.get()) blood->setActive(show);
}

void BodyPartTomato::BleedingEffect(const engine::Vec3& posTrigger, int radiusEffect, float hardness) {
  // Armour with health left takes the wound whole: neither the base step nor the blood runs.
  if (ClothesPartController* piece = armor.get(); piece && piece->Health() > 0.0f) return;
  BaseBodyPartController::BleedingEffect(posTrigger, radiusEffect, hardness);
  // A frozen part still goes through the base step but gets no new blood, as ice hides it.
  if (!isFreeze) SpawnBloodEffectAtPos(posTrigger);
}

void BodyPartTomato::SpawnBloodEffectAtPos(const engine::Vec3& /*posBlood*/) {
  engine::GameObject* blood = nullptr;
  // Below the limit the pointer stays null and a new blood is made; at the limit a random listed
  // one is used.
  if (poolBloods.size() >= kMaxBloods) blood = poolBloods[engine::rng().index(poolBloods.size())].get();
  // A listed blood that is gone (removed by something else) is made again.
  if (!blood)
    if (engine::GameObject* prefab = BloodTemplate(gameObject())) blood = scene().instantiate(*prefab, &gameObject());
  if (!blood) return;
  const engine::Collider* own = defCollider.get();
  // Half the collider's height puts the blood at the lower edge: a part at y 2 with an extent of
  // 0.25 gets it at 1.75. Without a collider it sits at the part's position.
  const float drop = own ? own->bounds().extents.y : 0.0f;
  blood->transform().setPosition(transform().position() - engine::Vec3(0.0f, drop, 0.0f));
  poolBloods.emplace_back(blood);
}

// --- Injections, saws and blades -------------------------------------------------------

void BodyPartTomato::InjectAcid(const engine::Vec3& /*posInject*/) {
  const int id = DrawInjectionId(sourceInjectAcids);
  HumanController* human = humanController.get();
  if (human) human->StopRevive();
  sourceInjectAcids.push_back(id);
  engine::log::warn("InjectAcid", &gameObject());
  // A dead human still has its revival stopped and the id recorded; only the delayed death is left
  // out.
  if (!human || human->isDied) return;
  // The human may be deleted before the delay ends, so the call looks it up again through the
  // reference.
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

void BodyPartTomato::InjectDead(const engine::Vec3& /*posInject*/) {
  if (HumanController* human = humanController.get()) human->Dead();
}

void BodyPartTomato::InjectZombie(const engine::Vec3& /*posInject*/) {
  if (HumanController* human = humanController.get()) human->InjectZombieLiquid();
}

void BodyPartTomato::InjectRevive(const engine::Vec3& /*posInject*/) {
  HumanController* human = humanController.get();
  // The refusal comes before any change, so a human with a broken part keeps its state.
  if (!human || human->isBreakedPart) return;
  human->isDied = false;
  const int id = DrawInjectionId(sourceInjectRevives);
  // Fire and ice are cleared on this part only, before the revival of the whole human starts.
  StopBurn();
  UnFreeze();
  sourceInjectRevives.push_back(id);
  human->StartRevive();
  human->StopErode();
}

void BodyPartTomato::OnRevivePartDone() {
  ShowBloods(false);
  UnFreeze();
  StopBurn();
}

void BodyPartTomato::SawTrigger(const engine::Vec3& /*posTrigger*/, engine::GameObject* /*source*/) {
  if (ClothesPartController* piece = armor.get(); piece && piece->Health() > 0.0f) {
    // One cut goes to the armour or to the part, never both: damage beyond the armour's remaining
    // health is not carried over, and the part is first cut by the next trigger.
    piece->SetHealth(piece->Health() - kSawOnArmour);
    return;
  }
  SetHealth(currentHealth - kSawCut);
}

bool BodyPartTomato::IsCanPierce() {
  ClothesPartController* piece = armor.get();
  // Decided by material alone: a bare part and one under non-metal armour can be pierced.
  return !piece || piece->GetMaterialObject() != MaterialType::Metal;
}

}  // namespace VelmoFramework
