/*
 * Gives each of the six material members one constant row of MaterialRules, which
 * MaterialRules::Of hands out by PartMember. The rest is the zombie's own behaviour, which a row
 * cannot hold. InitPart has to find the mouth collider before a contact can lead to a bite. A torn
 * joint either kills the human or changes the keys of its foot pulls, which HumanController reads
 * when it applies forces.
 */
#include "humans/BodyPartVariants.hpp"

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/collider.hpp"
#include "framework/TransformExtension.hpp"
#include "humans/HumanController.hpp"

namespace VelmoFramework {

namespace {

using Rules = MaterialRules;
using engine::TweenClock;

constexpr const char* kFire = "fireParticle";

// Where the six members differ: one row each.
const Rules kTomato{
    .material = MaterialType::Meat,
    .fireEffect = kFire,
    .impactFactor = 1.0f,
    .impact = Rules::Impact::SharedStepAndHuman,
    .impactKills = true,
    .catchesFireOnContact = true,
    .damagesHuman = true,
    .partDeath = Rules::PartDeath::BelowHalfHealth,
    .tornJoint = Rules::TornJoint::BleedAndDie,
    .bleeds = true,
    .sawOnArmour = 10.0f,
    .sawOnPart = 10000.0f,
    .pierce = Rules::Pierce::UnlessMetalArmour,
    .burn = Rules::Burn::Meat,
    .fireSpreadClock = TweenClock::Game,
    .keepsFrozenState = true,
    .logsAcid = true,
    .diesOfDeathInjection = true,
    .takesZombieLiquid = true,
    .revives = true,
};

// Fields left out of a row keep the defaults of MaterialRules; here these include material,
// logsAcid and diesOfDeathInjection, which the tomato row sets. The initialisers must stay in the
// order the struct declares them.
const Rules kZombie{
    .fireEffect = kFire,
    .impactFactor = 0.5f,
    .impact = Rules::Impact::OwnRule,
    .impactKills = false,
    .catchesFireOnContact = true,
    .damagesHuman = true,
    .partDeath = Rules::PartDeath::HeadOrTrunkAtZero,
    .tornJoint = Rules::TornJoint::BleedZombie,
    .bleeds = true,
    .bloodAtHitPoint = true,
    .sawOnArmour = 10.0f,
    .sawOnPart = 10000.0f,
    .pierce = Rules::Pierce::UnlessMetalArmour,
    .burn = Rules::Burn::Meat,
    .fireSpreadClock = TweenClock::Game,
    .keepsFrozenState = true,
    .takesZombieLiquid = true,
    .revives = true,
};

const Rules kPlastic{
    .fireEffect = kFire,
    .meltEffect = "plasticSmeltEffect",
    .impactFactor = 9.0f,
    .impact = Rules::Impact::OwnRule,
    .damagesHuman = false,
    .tornJoint = Rules::TornJoint::DieWithoutBase,
    .sawOnArmour = 30.0f,
    .sawOnPart = 150.0f,
    .pierce = Rules::Pierce::Never,
    .burn = Rules::Burn::Melting,
    .fireSpreadClock = TweenClock::Real,
    .logsStopBurn = true,
    .keepsFrozenState = true,
    .logsAcid = true,
};

// The only row with Pierce::Always. It names a melt effect but no fire effect.
const Rules kSnowMan{
    .material = MaterialType::Fabric,
    .meltEffect = "snowSmeltEffect",
    .impactFactor = 9.0f,
    .impact = Rules::Impact::OwnRule,
    .damagesHuman = false,
    .tornJoint = Rules::TornJoint::DieWithoutBase,
    .sawOnArmour = 30.0f,
    .sawOnPart = 150.0f,
    .pierce = Rules::Pierce::Always,
    .burn = Rules::Burn::Melting,
    .fireSpreadClock = TweenClock::Real,
    .answersFiring = false,
    .logsStopBurn = true,
    .keepsFrozenState = true,
    .logsAcid = true,
};

const Rules kWood{
    .material = MaterialType::Wood,
    .fireEffect = kFire,
    .fireAmongDirectChildren = true,
    .impactFactor = 9.0f,
    .impact = Rules::Impact::OwnRule,
    .damagesHuman = true,
    .tornJoint = Rules::TornJoint::DieWithoutBase,
    .sawOnArmour = 30.0f,
    .sawOnPart = 150.0f,
    .pierce = Rules::Pierce::Never,
    .burn = Rules::Burn::Meat,
    .fireSpreadClock = TweenClock::Real,
};

// Both saw figures are 30, so armour makes no difference to them, while the tomato row goes from
// 10 to 10000.
const Rules kMetal{
    .material = MaterialType::Metal,
    .impactFactor = 0.5f,
    .impact = Rules::Impact::OwnRule,
    .catchesFireOnContact = false,
    .damagesHuman = true,
    .tornJoint = Rules::TornJoint::BaseHandlingOnly,
    .sawOnArmour = 30.0f,
    .sawOnPart = 30.0f,
    .pierce = Rules::Pierce::Never,
    .burn = Rules::Burn::Never,
    .answersFiring = false,
};

}  // namespace

const MaterialRules& MaterialRules::Of(PartMember member) {
  switch (member) {
    case PartMember::Tomato:
      return kTomato;
    case PartMember::Zombie:
      return kZombie;
    case PartMember::Plastic:
      return kPlastic;
    case PartMember::SnowMan:
      return kSnowMan;
    case PartMember::Wood:
      return kWood;
    // Metal leaves the switch for the final return, so a value outside the enum also gets the
    // metal row and no path ends without a result.
    case PartMember::Metal:
      break;
  }
  return kMetal;
}

// --- The zombie -------------------------------------------------------------------------

void BodyPartZombie::InitPart() {
  MaterialBodyPart::InitPart();
  // Only a head looks for a mouth. TryBite turns away other parts, and also a head whose mouth was
  // not found.
  if (bodyType != BodyType::Head) return;
  engine::Transform* mouth = TransformExtension::FindTransformRecursive(transform(), "colliderMouth");
  colliderMouth = engine::Ref<engine::Collider>(mouth ? mouth->gameObject().getComponent<engine::Collider>() : nullptr);
}

void BodyPartZombie::OnContactBegin(const engine::Collision& collision) {
  MaterialBodyPart::OnContactBegin(collision);
  // Runs after the base has dealt with the contact, so TryBite sees isDied as this contact left
  // it.
  TryBite(collision);
}

void BodyPartZombie::TryBite(const engine::Collision& collision) {
  HumanController* human = humanController.get();
  engine::Collider* mouth = colliderMouth.get();
  if (bodyType != BodyType::Head || !human || human->isDied || !mouth) return;
  // The count is tested before contact 0 is read. Only that first contact matters: a mouth that
  // touches at a later contact of the same collision does not bite.
  if (collision.contactCount < 1 || collision.contact(0).thisCollider != mouth) return;
  engine::GameObject* other = collision.otherObject;
  if (!other || !other->getComponent<IEffectHuman>()) return;
  auto* bitten = other->getComponent<BaseBodyPartController>();
  if (!bitten || bitten->GetMaterialObject() != MaterialType::Meat) return;
  // A draw of 14 bites and 15 does not. Drawing this late means that contacts which could not bite
  // use up no random numbers.
  if (engine::rng().intRange(0, 100) >= kBiteChance) return;
  if (auto* damage = other->getComponent<IDamage>())
    damage->TakeDamage(kBiteDamage, collision.contact(0).point, SourceTakeDamage::Trigger);
}

void BodyPartZombie::OnZombieJointTorn() {
  HumanController* human = humanController.get();
  if (!human) return;
  const bool right = !human->CheckBodyPartIsLeft(bodyType, mRigidbody.get());
  // Each side's foot pull moves up its own leg: the first slot is the right foot's.
  BodyPartKey& pull = right ? human->targetPullDown1 : human->targetPullDown2;
  switch (bodyType) {
    case BodyType::Head:
    case BodyType::UpperBody:
    case BodyType::MiddleBody:
    case BodyType::LowerBody:
      human->Dead();
      break;
    // A torn right shin sets targetPullDown1 to {UpperLeg, true}; from then on UpdateForceHead
    // pulls that thigh down in place of the foot. pull is a reference, so the assignment changes
    // the human itself.
    case BodyType::LowerLeg:
      pull = BodyPartKey{BodyType::UpperLeg, right};
      break;
    case BodyType::Foot:
      pull = BodyPartKey{BodyType::LowerLeg, right};
      break;
    // Arms, hands and upper legs end here: Dead is not called and the pulls stay as they are.
    default:
      break;
  }
}

}  // namespace VelmoFramework
