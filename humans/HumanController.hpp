#pragma once
// The component on the root of every jointed human. Creation reads the character's item row
// and per-part table and assembles the body from the fourteen named parts; the human then
// stands only by an upward force on the head and a downward force on each foot, re-blended
// toward their targets every 0.02 s of game time, while a second timer checks every
// `delayChangeState` seconds whether the feet touch anything. The targets follow the ground
// state and the human's health.
//
// The root carries a collider-less body tied to "MiddleBody" by a joint of its own (linear
// motion locked, swing about x free); no part's joint refers to the root, so health scaling,
// freezing and detaching never touch that tie.
//
// Engine hooks: creation -> BuildBody, enabling -> OnSpawn, disabling -> OnDespawn, the
// first frame -> OnFirstFrame, every frame -> TurnToFollowTarget, destruction -> OnRemoved.
// Every timer is owned by the human, so none outlives it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/tween.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEnums.hpp"
#include "humans/BodyPartKey.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace engine {
class ConfigurableJoint;
class ConstantForce;
class Joint;
class RigidBody;
}  // namespace engine

namespace VelmoFramework {

class BaseBodyPartController;
class IJetpackFlight;

class HumanController : public engine::Component,
                        public ILiveObject,
                        public IHuman,
                        public ISaveLoadObject,
                        public ISaveChildObject,
                        public ISavedParasCheck,
                        public IApplyMobData {
 public:
  static void reflect(engine::Reflector<HumanController>& r);

  // Balance blend period (game seconds) and the shares of the way moved per blend.
  static constexpr float kBlendPeriod = 0.02f;
  static constexpr float kHeadBlend = 0.2f;
  static constexpr float kFootBlend = 0.3f;
  static constexpr float kYawBlend = 0.05f;
  // Every pose drives its joint with this spring and damper.
  static constexpr float kPoseSpring = 10000.0f;
  static constexpr float kPoseDamper = 1000.0f;
  // Seated, the head is held up by this share of its default force.
  static constexpr float kSitHeadShare = 3.5f;
  // The root's yaw when facing right (-90) or left (+90).
  static constexpr float SideYaw(bool isRight) { return isRight ? -90.0f : 90.0f; }

  // --- Fields ---------------------------------------------------------------------------
  DataWeapon dataCharacter;
  ObjectID characterType = ObjectID::TomatoMan;  // template
  TeamLivingType currentTeam = TeamLivingType::None;
  MaterialType bodyMaterial = MaterialType::None;
  OrderedMap<BodyPartKey, engine::Ref<engine::RigidBody>> dictRigibodyParts;
  OrderedMap<BodyPartKey, engine::Ref<engine::ConstantForce>> dictConstantForceParts;
  OrderedMap<BodyType, float> dictDefaultForceParts;
  OrderedMap<BodyType, float> dictTargetForceParts;
  OrderedMap<engine::Ref<engine::GameObject>, engine::Ref<engine::GameObject>> dictAccessoriesBody;
  std::vector<engine::Ref<BaseBodyPartController>> baseBodyParts;
  std::vector<engine::Ref<engine::Joint>> jointConnectWeapons;
  BodyPartKey targetPullDown1{BodyType::Foot, true};
  BodyPartKey targetPullDown2{BodyType::Foot, false};
  engine::Ref<engine::GameObject> trFootLeft, trFootRight;
  engine::Ref<engine::GameObject> trLowerBody;
  engine::Ref<engine::GameObject> trHandLeft, trHandRight;
  engine::Ref<engine::GameObject> trPointLeftHoldWeapon, trPointRightHoldWeapon;
  engine::Ref<engine::GameObject> teamFlag;
  engine::Ref<engine::GameObject> holdingWeapon;
  engine::Ref<engine::GameObject> goRangeAttack;
  engine::Ref<engine::GameObject> followTarget;  // template (none)
  float rotateSpeed = 5.0f;
  float delayChangeState = 0.15f;  // template
  float currentRadiusAttack = 0.0f;
  float lastTimeChangeState = 0.0f;
  int initLayer = 0;
  int totalFootCollision = 0;
  engine::Vec3 initScale{1.0f};
  bool isRightSide = false;
  bool isDied = false;
  bool isBreakedPart = false;
  bool isPlayerHolding = false;
  bool isUsingJetpack = false;
  bool isLostControll = false;
  bool isConnectedChair = false;
  bool canMove = false;
  bool isAttacking = false;
  bool isAddForceBackToHand = false;
  bool isWalking = false;
  bool isCrawling = false;
  bool isCrawlDown = false;
  bool isHoldWeapon = false;
  engine::RoutineHandle corouAutoAttack;
  engine::TweenHandle tweenBalance;
  engine::TweenHandle tweenWalkAnimation;
  engine::TweenHandle tweenCheckOnGround;
  engine::TweenHandle tweenUpdateForceHead;
  engine::TweenHandle tweenDelayDead;
  engine::TweenHandle tweenAttack;
  float currentHealth = 0.0f, maxHealth = 0.0f;
  bool _isOnGround = false;
  bool isWalkLegRight = false;
  float scaleForceWalk = 1.2f;
  engine::Vec3 localRotation{0.0f};
  engine::Vec3 dirAnim{0.0f, 0.0f, 1.0f};
  float tweenWalkAnimTime = 0.15f;
  float delayTimeTweenWalk = 0.4f;
  float defHeadForce = 30.0f;
  float currentHeadForce = 40.0f;
  engine::Ref<engine::ConfigurableJoint> targetJointAim;

  // --- Interface operations -------------------------------------------------------------
  bool IsDied() final { return isDied; }
  TeamLivingType GetTeamType() final { return currentTeam; }
  void EndDrag() override;
  void SetInitLayer(int layer) final { initLayer = layer; }
  // A point on the segment from the head's body to the lower body; the root's position
  // when either is missing.
  engine::Vec3 GetRandomPosBody() override;
  // Once: the attack stops, the limbs flail, and Dead follows after `timeDelayDead` seconds
  // of game time; a second call leaves the first deadline standing.
  void LostControll(float timeDelayDead) override;
  // Once: the human goes limp (every constant force off, timers killed, the root body and
  // its tie gone, the flag hidden); an item kept active while attacking is let go.
  void Dead() override;
  // [isHoldWeapon, the held item's name or "", isDied].
  std::optional<std::vector<std::string>> GetParasObject() override;
  // Checks the three values first and applies nothing when one is malformed; a hold whose
  // item is not in the arena, or has no body or no item interface, is skipped. Each problem
  // is one warning naming the human; never throws.
  void SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) override;
  // The list's shape, and that a held item's name finds a registered object.
  std::string CheckParasObject(const std::vector<std::string>& paras) override;
  void ApplyMobData(const DataMobFile& /*dataMob*/) override {}

  // --- Own virtual operations, in slot order (empty ones come with later work) ----------
  virtual void DisableParentRb() {}
  virtual void BuildBody();
  virtual void IgnoreCollision(bool ignore);
  virtual void OnSpawn();
  virtual void OnDespawn();
  virtual void OnFirstFrame();
  virtual void ResetPara();
  virtual void BeginDrag();
  virtual void DespawnThis();
  void OnJoystickHold(const engine::Vec2& direction, float magnitude) override;
  virtual void FlipAllPart(bool isRight);
  virtual void StopAnimWalk();
  virtual void RunAnimWalk();
  virtual void RunAnimSit();
  virtual void RunAnimCrawl();
  virtual void CalculateDirection();
  virtual void AnimWalkTween();
  // One update of a walk step's swing, v running from 1 to -1.
  void WalkSwing(float v);
  // A step's swing tween: after delayTimeTweenWalk, `swing` runs over tweenWalkAnimTime of game
  // time from `from` to `to`, then the other leg's step follows through AnimWalkTween.
  void StartStepSwing(float from, float to, std::function<void(float)> swing);
  virtual void OnChangeLegWalk();
  virtual void AnimHandAttackTween();
  virtual void AnimHandHoldGunAttackTween();
  virtual void AnimCrawlTween();
  virtual void ResetHandAnim();
  virtual void CleanAnim();
  virtual void StartUpdateConstanceForce();
  virtual void StopUpdateContanceForce();
  virtual void ResetConstanceForce(engine::ConstantForce* constantForce);
  virtual void Jump();
  virtual bool PickAccessoryNearest(float radius);
  virtual bool ApplyAccessories(engine::GameObject* accessory, engine::GameObject* bodyPart,
                                const engine::Vec3& offsetLocalPos);
  // True when an item was taken into the hand.
  virtual bool PickWeaponNearest(float radius);
  virtual bool IsHoldingWeapon();
  // A null object, one that is not an item or one without a body is refused with a warning
  // and leaves the hand free.
  virtual void HoldWeapon(engine::GameObject* weapon);
  virtual void DropWeapon();
  virtual void DisableAllJoint();
  virtual void EnableAllJoint();
  virtual void StopAutoAttack();
  virtual void AutoAttack(bool isActive);
  virtual void TurnToFollowTarget();
  virtual void InjectZombieLiquid() {}
  // The balance comes back: every part's constant force enabled and zeroed, the root body
  // and its tie rebuilt at MiddleBody when Dead took them, the timers restarted, every part
  // thawed. The health and the hidden flag stay as they are.
  virtual void StartRevive();
  virtual void StopRevive();
  virtual void StopErode();
  virtual void StartAimTarget();
  virtual void StopAimTarget();
  virtual void AimTarget(const engine::Vec3& posTarget);
  // Gravity of every part and of the root body.
  virtual void TurnOffGravityAllPart();
  virtual void TurnOnGravityAllPart();
  virtual void TakeDamage(float /*damage*/) {}
  virtual void CheckActiveParachute();
  // The new Active status of the first part; false for a dead human.
  virtual bool DirectActive();

  // --- Non-virtual operations -----------------------------------------------------------
  bool IsOnGround() const { return _isOnGround; }
  void SetIsOnGround(bool value);
  // Stores the value and scales the head and foot targets by the health ratio.
  float Health() const { return currentHealth; }
  void SetHealth(float value);
  // The share of maxHealth below which a human of this material dies; 0: never by health.
  static float DeathShare(MaterialType material);
  // The health is strictly below the material's death share (never without a maxHealth).
  bool BelowDeathShare() const;
  // The transform of the part under `key`, or null with a warning when the human lacks it.
  engine::Transform* GetPart(const BodyPartKey& key) const;
  // The part's object, or null when the human has no such part.
  engine::GameObject* GetBodyPart(BodyType bodyType, bool isRight) const;
  // `rb` is the body of the human's left part of that type.
  bool CheckBodyPartIsLeft(BodyType bodyType, const engine::RigidBody* rb) const;
  float GetTotalMassCharacter() const;
  float GetTotalMassLeg(bool side) const;
  float GetTotalMassHand(bool side) const;
  // The table's arm and hand of the character plus the held item's mass: what a punching arm
  // carries.
  float GetTotalMassHandHoldWeapon();
  // The walk's leg factor: the leg's mass x the root's signed x scale x 9.81 x k x scaleForceWalk.
  float LegFactor(bool side, float k) const;
  // The first worn accessory that carries I, in wearing order; null when none does.
  template <class I>
  I* FirstWorn() const {
    for (const auto& [part, accessory] : dictAccessoriesBody)
      if (engine::GameObject* worn = accessory.get())
        if (I* found = worn->getComponent<I>()) return found;
    return nullptr;
  }
  // One blend of the root's yaw toward its side's, unless it is there already.
  void TurnTowardSide();
  // One status of every part.
  void SetStatusAllParts(ActionObjectType action, bool isActive);
  void UpdateDictDefaultForcePart(BodyType /*bodyType*/) {}
  void HideRangeAttack();
  // Virtual so that the call can be seen.
  virtual void ChangeTeam(TeamLivingType teamType);
  // The layer of currentTeam (initLayer for None) on the root's tree and the held item's.
  void ApplyTeamLayer();
  // The auto-attack routine: its first run in the calling frame, then one after every
  // physics step (HumanAutoAttack.cpp).
  engine::Routine ieAutoAttack();
  // The player's finger on one of the parts: the root turns freely while held and is held in
  // the arena's plane again (engine::freeze bits 88) once let go.
  void HoldObject();
  void DropObject();
  // A held item's destroyed callback: the hand lets go as on a drop.
  void OnDestroyHoldWeapon(engine::GameObject* goWeapon);
  // HoldWeapon on the registered object of that name (GameplayMgr::GetObjectInMap), as a
  // saved map restores a held item; a name that names nothing is refused with a warning.
  void HoldWeaponInMap(std::string_view objName);
  // The whole human to a uniform scale, growing or shrinking from its soles: the root sits at
  // the hips, so scaling about it alone would push the feet into the ground.
  void ScaleFromSoles(float scale);
  void OnRemoved();

  // The part controller of a key, or null.
  BaseBodyPartController* Part(const BodyPartKey& key) const;
  // The human's table mass, or 0 when it has no table.
  float TableMass() const { return tableMass_; }

  // --- Engine hooks ---------------------------------------------------------------------
  void onCreate() final { BuildBody(); }
  void onEnable() final { OnSpawn(); }
  void onStart() final { OnFirstFrame(); }
  void onUpdate() final { TurnToFollowTarget(); }
  void onDisable() final { OnDespawn(); }
  void onDestroy() final { OnRemoved(); }

 protected:
  // One run of each timer.
  void CheckOnGround();
  void UpdateForceHead();
  engine::RigidBody* RootBody() const;
  engine::ConstantForce* Force(const BodyPartKey& key) const;
  // The root's collider-less body and its tie to MiddleBody as the template has them, with
  // the root moved to MiddleBody first and every part left where it is.
  void RebuildRootBody();
  // The sit pose lasts until CleanAnim clears the parts' Sit status.
  bool IsSitting() const;

 private:
  float tableMass_ = 0.0f;
  // The held item whose destroyed callback is subscribed, and the subscription.
  engine::Ref<engine::GameObject> heldSubscribed_;
  engine::EventToken heldSubscription_;
};

}  // namespace VelmoFramework
