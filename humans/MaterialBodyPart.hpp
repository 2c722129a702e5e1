#pragma once
// The shared body of the six material parts (BodyPartTomato, BodyPartZombie, BodyPartPlastic,
// BodyPartSnowMan, BodyPartWood, BodyPartMetal). They are near-copies of the meat part: one
// row of MaterialRules per member says where a member differs (the rows are in
// BodyPartVariants.cpp), and the operations here read it.
//
// Contacts: above 90 x initMass an impact damages the part (and, by the member's rule, the
// human); above 180 x initMass it kills the human unless the member shrugs that off; a
// burnable member catches fire from a burning object it touches.
//
// Every delayed call here belongs to the part: disabling or destroying the part (or its
// human, which takes the part with it) drops them before they touch anything, real-time fire
// spreads included.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/tween.hpp"
#include "humans/BaseBodyPartController.hpp"

namespace VelmoFramework {

enum class PartMember { Tomato, Zombie, Plastic, SnowMan, Wood, Metal };

struct MaterialRules {
  // How an impact above the damage threshold is taken: the shared damage step plus the
  // human's health (meat), or through the member's own TakeDamage.
  enum class Impact { SharedStepAndHuman, OwnRule };
  // What kills the human in TakeDamage once the hit reached the part.
  enum class PartDeath { None, BelowHalfHealth, HeadOrTrunkAtZero };
  // The answer to the engine tearing a joint of the part.
  enum class TornJoint {
    BleedAndDie,       // both sides bleed at the anchor, the human dies, then the base handling
    BleedZombie,       // both sides bleed, the zombie's own deaths and leg pulls, the base handling
    DieWithoutBase,    // the human dies; the base handling runs only when the part calls it itself
    BaseHandlingOnly,  // the base handling
  };
  enum class Burn {
    Meat,     // flames (or melting), the kept burn routine, the spread
    Melting,  // as Meat, without the second stop of the revive routines; the routine not kept
    Never,    // the shared ignite step alone: health and a thaw on every ignition
  };
  enum class Pierce { UnlessMetalArmour, Always, Never };

  std::optional<MaterialType> material;  // set at creation; none: the template's
  const char* fireEffect = nullptr;      // the flames' object name; none: no flames
  bool fireAmongDirectChildren = false;  // else at any depth
  const char* meltEffect = nullptr;      // the melting shown while burning; none: no melting
  // Impacts.
  float impactFactor = 1.0f;
  Impact impact = Impact::SharedStepAndHuman;
  bool impactKills = true;
  bool catchesFireOnContact = true;
  // TakeDamage once no armour piece with health remains.
  bool damagesHuman = true;
  PartDeath partDeath = PartDeath::None;
  TornJoint tornJoint = TornJoint::BaseHandlingOnly;
  // Wounds: blood objects (none under armour with health) or the shared step only.
  bool bleeds = false;
  bool bloodAtHitPoint = false;
  float sawOnArmour = 0.0f;
  float sawOnPart = 0.0f;
  Pierce pierce = Pierce::Never;
  // Fire and ice.
  Burn burn = Burn::Never;
  engine::TweenClock fireSpreadClock = engine::TweenClock::Game;
  bool answersFiring = true;  // IsFiring: whether burning sets fire to what touches it
  bool logsStopBurn = false;
  bool keepsFrozenState = false;  // the meat freeze (flag, fire out, blood hidden, spread); else the shared steps
  // Injections.
  bool logsAcid = false;
  bool diesOfDeathInjection = false;
  bool takesZombieLiquid = false;
  bool revives = false;

  static const MaterialRules& Of(PartMember member);
};

class MaterialBodyPart : public BaseBodyPartController {
 public:
  static void reflect(engine::Reflector<MaterialBodyPart>& r);

  // Game seconds from a part catching fire or freezing to its linked parts doing so (fire on
  // the member's clock), and from an acid injection to the human's death.
  static constexpr float kFireSpreadDelay = 0.2f;
  static constexpr float kIceSpreadDelay = 0.075f;
  static constexpr float kAcidDelay = 0.5f;
  // Health a part loses on catching fire in its own step (the shared step takes as much).
  static constexpr float kBurnCost = 10.0f;
  // Impacts above these multiples of initMass damage the part, and kill the human.
  static constexpr float kImpactDamagePerMass = 90.0f;
  static constexpr float kImpactDeathPerMass = 180.0f;
  // A torn joint's wound at its anchor, on both sides.
  static constexpr int kTornWoundRadius = 5;
  static constexpr float kTornWoundHardness = 0.8f;
  static constexpr std::size_t kMaxBloods = 3;
  // Injection ids run from 0 to this, excluded.
  static constexpr int kInjectionIds = 1000000;
  // The wait after the burn routine's one pass, game seconds.
  static constexpr float kBurnWaitMin = 0.1f;
  static constexpr float kBurnWaitMax = 0.2f;

  explicit MaterialBodyPart(PartMember member) : member_(member), rules_(&MaterialRules::Of(member)) {}
  PartMember member() const { return member_; }
  const MaterialRules& rules() const { return *rules_; }

  // --- Fields ---------------------------------------------------------------------------
  engine::Ref<engine::GameObject> goFireEffect;          // the flames, found at creation
  engine::Ref<engine::GameObject> goPlasticSmeltEffect;  // the melting, found at creation
  // The blood objects spawned, in spawn order; an object moved by a later wound is listed
  // again.
  std::vector<engine::Ref<engine::GameObject>> poolBloods;
  int currentStageBurn = 0;  // not used
  engine::RoutineHandle corouBurn;

  // --- Operations -----------------------------------------------------------------------
  void InitPart() override;
  // The flames and the melting are hidden on every enable; burning and frozen flags stay.
  void OnSpawn() override;
  // Pending spreads and the acid death are dropped.
  void OnDespawn() override;
  void HandleJointBreak(float breakForce) override;
  void AnswerJointBreak(float breakForce, engine::Joint* joint) override;
  void OnContactBegin(const engine::Collision& collision) override;
  void TakeDamage(float damage, const engine::Vec3& posTrigger, SourceTakeDamage source) override;
  using BaseBodyPartController::StartBurn;
  void StartBurn(BaseBodyPartController* source) override;
  void StopBurn() override;
  bool IsFiring() override { return rules_->answersFiring && isBurning; }
  using BaseBodyPartController::Freeze;
  void Freeze(BaseBodyPartController* source) override;
  // The shared thaw; a part that keeps the frozen state also gets its health-scaled break
  // limits back and shows its blood again.
  void UnFreeze() override;
  void InjectAcid(const engine::Vec3& posInject) override;
  void BleedingEffect(const engine::Vec3& posTrigger, int radiusEffect, float hardness) override;
  // A new blood object while fewer than three are listed, else a random listed one moved;
  // either sits at the part lowered by half its collider's height, or (zombie) at the hit
  // point in the part's plane.
  void SpawnBloodEffectAtPos(const engine::Vec3& posBlood);
  void InjectDead(const engine::Vec3& posInject) override;
  void InjectZombie(const engine::Vec3& posInject) override;
  void InjectRevive(const engine::Vec3& posInject) override;
  void OnRevivePartDone() override;
  void SawTrigger(const engine::Vec3& posTrigger, engine::GameObject* source) override;
  bool IsCanPierce() override;

  // An id from 0 to kInjectionIds - 1 that `taken` does not hold.
  static int DrawInjectionId(const std::vector<int>& taken);

 protected:
  // The zombie's own steps after a torn joint's bleeding: deaths and the legs' pull-downs.
  virtual void OnZombieJointTorn() {}
  bool ArmourHolds() const;

 private:
  // The burn routine's one pass: the human dies, then a short wait.
  engine::Routine BurnTexture();
  // After `delay` seconds of `clock`, `effect` on every linked part but `source`.
  void SpreadLater(float delay, engine::TweenClock clock, BaseBodyPartController* source,
                   std::function<void(BaseBodyPartController&)> effect);
  void ShowBloods(bool show);
  void ShowFire(bool show);
  // Both sides of the joint bleed at its anchor.
  void BleedAtAnchor();

  PartMember member_;
  const MaterialRules* rules_;
};

}  // namespace VelmoFramework
