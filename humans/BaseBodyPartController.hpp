#pragma once
// The component on each of a human's fourteen part objects. It owns the part's health and
// its joint to the neighbour: as health falls the joint's swing range opens toward mid +- d
// and its break force and torque fall toward 0, so at zero health the engine tears the
// limb off under its own weight. It is also what the rest of the game touches when it
// touches a human; most human-level operations forward to the part's HumanController.
//
// Engine hooks: creation -> InitPart, enabling -> OnSpawn, disabling -> OnDespawn,
// destruction -> OnRemoved, the first frame -> OnFirstFrame; joint breaks and contacts
// come through the physics listeners. Operations of later work exist and do nothing.
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/physics/contact.hpp"
#include "engine/physics/joint.hpp"
#include "framework/GameEnums.hpp"
#include "humans/ClothesPartController.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace engine {
class Collider;
class Renderer;
class RigidBody;
}  // namespace engine

namespace VelmoFramework {

class HumanController;

// A body part's saved parameters, read and checked before any of them is applied.
struct SavedPartState {
  static constexpr int kMaxWounds = 5;
  // At least the five values before the wounds; two more per stored wound.
  static constexpr size_t kLeadingValues = 5;
  static constexpr size_t kValues = kLeadingValues + 2 * kMaxWounds;
  bool broken = false;
  float health = 0.0f;
  bool frozen = false;
  bool burning = false;
  int wounds = 0;
  std::array<engine::Vec2, kMaxWounds> woundPoints{};  // local x and y
};

class BaseBodyPartController : public engine::Component,
                               public IDamage,
                               public IBodyPartSendEvent,
                               public IEffectHuman,
                               public IGeneralObject,
                               public IBaseActionObject,
                               public ISaveLoadObject,
                               public ISavedParasCheck,
                               public IHumanBodyPart,
                               public engine::ContactListener,
                               public engine::JointBreakListener {
 public:
  static void reflect(engine::Reflector<BaseBodyPartController>& r);

  // The twelve status keys, in the order creation adds them.
  static constexpr ActionObjectType kStatusKeys[] = {
      ActionObjectType::Active,  ActionObjectType::AutoAttack,    ActionObjectType::Freeze,
      ActionObjectType::SetTeam, ActionObjectType::Record,        ActionObjectType::CameraFollow,
      ActionObjectType::Walk,    ActionObjectType::Sit,           ActionObjectType::Crawl,
      ActionObjectType::Resize,  ActionObjectType::ChangeGravity, ActionObjectType::Controll};
  // Break limits at full health per unit of the character's table mass.
  static constexpr float kBreakForcePerMass = 440.0f;
  static constexpr float kBreakTorquePerMass = 600.0f;
  // Resuming with the part further than this share of its rest distance breaks it.
  static constexpr float kResumeStretch = 1.2f;
  // The swing spread at zero health, either side of the middle of the limits (degrees).
  static float SpreadOf(BodyType bodyType);
  // The range a resize is clamped to.
  static constexpr float kMinScale = 0.5f;
  static constexpr float kMaxScale = 3.0f;
  // The break force a restored broken flag is handled with.
  static constexpr float kRestoredBreakForce = 100000.0f;
  // How far from the part a pool's water puts fire out before it starts.
  static constexpr float kLiquidRadius = 5.0f;

  // --- Fields ---------------------------------------------------------------------------
  engine::Ref<HumanController> humanController;    // template, else found at creation
  BodyType bodyType = BodyType::Head;              // template
  MaterialType materialType = MaterialType::Meat;  // template
  engine::Ref<engine::RigidBody> mRigidbody;
  engine::Ref<engine::RigidBody> connectedRB;
  engine::Ref<engine::Collider> defCollider;
  engine::Ref<engine::ConfigurableJoint> configJoint;
  engine::Ref<engine::ConfigurableJoint> configJointFreeze;
  engine::Ref<engine::FixedJoint> fixedJointPin;
  std::vector<engine::Ref<BaseBodyPartController>> partsConnected;
  std::vector<engine::Ref<engine::Renderer>> allMeshChilds;
  // The engine has no skinned renderer: stays empty.
  std::vector<engine::Ref<engine::Renderer>> allSkinMeshChilds;
  engine::Color currentColor{1.0f, 1.0f, 1.0f, 1.0f};
  std::vector<engine::RoutineHandle> corouErodes;
  std::vector<engine::RoutineHandle> corouRevives;
  std::vector<int> sourceInjectAcids;
  std::vector<int> sourceInjectRevives;
  ActionStates dictStatusActions;
  engine::SoftJointLimit lowAngularXLimitTmp;
  engine::SoftJointLimit highAngularXLimitTmp;
  engine::SoftJointLimit defLowAngularXLimit;
  engine::SoftJointLimit defHighAngularXLimit;
  float maxLowerAngle = 0.0f;
  float maxUpperAngle = 0.0f;
  engine::Vec3 initScale{1.0f};
  engine::Quat initTargetRotation{1.0f, 0.0f, 0.0f, 0.0f};
  float initMass = 0.0f;
  float initTotalMassHuman = 0.0f;
  float cacheGravity = 0.0f;
  float cacheMass = 0.0f;
  bool isHolding = false;
  bool isOffGravity = false;
  bool isBurning = false;
  bool isFreeze = false;
  bool isBreaked = false;
  float defConfigJointBreakForce = 0.0f;
  float defConfigJointBreakTorque = 0.0f;
  float defDistanceConfigJointConnectedBody = 0.0f;
  // The armour piece worn and a lower body's trousers.
  engine::Ref<ClothesPartController> armor;
  engine::Ref<ClothesPartController> lowerbodyTrousers;
  float currentHealth = 0.0f;
  float maxHealth = 0.0f;
  engine::JointMotion defaultAngularXMotion = engine::JointMotion::Free;
  engine::JointMotion defaultAngularYMotion = engine::JointMotion::Free;
  engine::JointMotion defaultAngularZMotion = engine::JointMotion::Free;
  int cntPosBleeding = 0;
  engine::Vec3 posTriggerBleedings[5] = {};
  engine::Ref<BaseBodyPartController> sourceChangeGravity;
  bool isResizing = false;
  engine::Vec3 anchorPos{0.0f};
  engine::Vec3 connectedAnchorPos{0.0f};
  // The joint's rest rotation at creation, given back on every re-attach.
  engine::Quat initRestRotation{1.0f, 0.0f, 0.0f, 0.0f};

  // --- Virtual operations, in slot order ------------------------------------------------
  virtual void InitPart();
  virtual void OnSpawn();
  virtual void OnDespawn();
  virtual void OnRemoved() {}
  virtual void OnFirstFrame() {}
  virtual void OnPauseGame() {}
  virtual void OnResumeGame();
  virtual void CreateMainHighlightObject();
  void ShowHighLight(const engine::Color& colorOverlay) override;
  void HideHighLight() override;
  CategoryItemType GetCategoryItem() override { return CategoryItemType::Living; }
  // The armour's material while it has health left, else the part's own.
  MaterialType GetMaterialObject() override;
  ObjectID GetObjectId() override;
  void Register(HumanController* parentScript) override;
  virtual HumanController* GetHumanControll() { return humanController.get(); }
  engine::GameObject* GetParentObject() override;
  // A list that RestoreParas refuses changes nothing and is logged as an error naming the
  // object; it never throws.
  void SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) override;
  std::optional<std::vector<std::string>> GetParasObject() override;
  // Whether RestoreParas would take the list.
  std::string CheckParasObject(const std::vector<std::string>& paras) override;
  virtual void SetStatusAction(ActionObjectType actionObjectType, bool isActive);
  bool GetStateAction(ActionObjectType actionType) override;
  ActionStates GetStateAllAction() override { return dictStatusActions; }
  float GetCurrentRadiusAttack() override;
  float GetWeightObject() override;
  float GetMassObject() override;
  float GetCurrentGravity() override;
  virtual void SetMotion(engine::JointMotion xMotion, engine::JointMotion yMotion, engine::JointMotion zMotion);
  virtual void SetAngularMotion(engine::JointMotion angularXMotion, engine::JointMotion angularYMotion,
                                engine::JointMotion angularZMotion);
  // Euler degrees in the joint's local frame, from the joint's rest pose.
  virtual void SetTargetRotationJoint(const engine::Vec3& targetRotation, float positionSpring, float positionDamper);
  bool IsHumanCanHold() override { return false; }
  // Not asked of body parts: 0 with a warning.
  int GetHumanHandHoldType() override;
  engine::Vec3 GetOffsetHumanHold() override;
  float GetAngleOffsetHumanHold() override;
  void FlipVerticle() override {}
  virtual bool IsBreakedPart() { return isBreaked; }
  virtual void HandleJointBreak(float breakForce);
  // The engine broke `joint` (the part's own or its freeze joint): the base handling, unless a
  // variant answers the engine itself.
  virtual void AnswerJointBreak(float breakForce, engine::Joint* /*joint*/) { HandleJointBreak(breakForce); }
  virtual void OnContactBegin(const engine::Collision& collision);
  virtual void OnContactEnd(const engine::Collision& collision);
  void Clear() override;
  void ClearAnim() override;
  void RunAnimWalk(bool isActive) override;
  void RunAnimSit(bool isActive) override;
  void RunAnimCrawl(bool isActive) override;
  virtual void ApplyEffectToTexture() {}
  // A clothes piece put on the part: trousers on a lower body are kept apart from its armour
  // (replacing older trousers); a full suit takes the trousers' place; anything else replaces
  // the armour worn, and on a foot switches the foot's own collider off.
  virtual void ApplyArmor(ClothesPartController* clothesPart, ClothesType clothesType);
  // Stores the wound point in the part's local space while fewer than five are stored.
  void BleedingEffect(const engine::Vec3& posTrigger, int radiusEffect, float hardness) override;
  // Armour with health left takes the whole hit; otherwise the part's health drops.
  void TakeDamage(float damage, const engine::Vec3& posTrigger, SourceTakeDamage source) override;
  void TurnOnGravityScale() override;
  void TurnOffGravityScale() override;
  virtual void TurnOnGravityScale(BaseBodyPartController* source);
  virtual void TurnOffGravityScale(BaseBodyPartController* source);
  void InjectAcid(const engine::Vec3& /*posInject*/) override {}
  void InjectDead(const engine::Vec3& /*posInject*/) override {}
  void InjectZombie(const engine::Vec3& /*posInject*/) override {}
  void InjectRevive(const engine::Vec3& /*posInject*/) override {}
  virtual void OnRevivePartDone() {}
  void SawTrigger(const engine::Vec3& /*posTrigger*/, engine::GameObject* /*source*/) override {}
  void SawExit(engine::GameObject* /*source*/) override {}
  void BeginDrag() override {}
  void EndDrag() override {}
  bool IsCanPierce() override { return false; }
  virtual bool IsParentDied();
  void HumanPickup(int /*layerHuman*/, HumanController* /*humanScript*/) override {}
  void HumanDrop() override {}
  void HoldObject() override;
  void DropObject() override;
  void Active() override;
  void Deactive() override;
  // One override serves IGeneralObject and IBaseActionObject alike.
  void HoldActive() override {}
  void StopHoldActive() override {}
  void AutoAttack(bool isActive) override;
  void AutoAim(bool /*isActive*/, float /*rangeAttack*/, float /*offsetAngleAim*/) override {}
  void ChangeGravity(float gravityScale) override;
  void ShowChangeGravity(bool isShow) override { SetStatusAction(ActionObjectType::ChangeGravity, isShow); }
  void Flip() override;
  // The part, or for a head the whole human, to `scale` clamped to [kMinScale, kMaxScale].
  void Resize(float scale) override;
  virtual void OnResizing(float scale, BaseBodyPartController* source);
  void ShowResize(bool isShow) override { SetStatusAction(ActionObjectType::Resize, isShow); }
  void CameraFollow(bool isFollow) override;
  void SetTeam(TeamLivingType /*teamLivingType*/) override {}
  // The shared freeze step alone.
  void Freeze(BaseBodyPartController* source) override;
  // The shared freeze step: the cyan tint and, while the part's joint holds it to a
  // neighbour, a second fully locked joint on the same neighbour with the joint's current
  // break limits. No flag, no spread.
  void Freeze() override;
  // The shared thaw step: the tint and the freeze joint go.
  void UnFreeze() override;
  bool IsFiring() override { return isBurning; }
  // The shared ignite step: nothing while burning or in liquid; otherwise IgniteStep.
  void StartBurn(BaseBodyPartController* source) override;
  // What the shared ignite step changes once neither holds: revive routines stopped, 10
  // health lost, the part thawed.
  void IgniteStep();
  // A body part does not catch fire this way.
  void StartBurn() override;
  void StopBurn() override {}
  // A part already pinned keeps its one pin.
  void Pin(bool isPin) override;
  void ChangeRangeAttack(float radius) override;
  void CheckAutoAttack() override;
  // One override serves IGeneralObject and IEffectHuman alike: the human's.
  void LostControll(float timeDelayDead) override;

  // --- Not virtual ----------------------------------------------------------------------
  bool IsVerticleObject() override { return false; }
  void ForceSetScale(bool pivotXGreaterZero, bool pivotYGreaterZero) override;
  // The human's team; None without a human. Writing asks the human to change team.
  TeamLivingType HumanTeam() const;
  void SetHumanTeam(TeamLivingType value);
  void ResetToDefaultAngularMotion();
  // Nothing to flip: the joints' limits are the same facing either way.
  void FlipHingeJointLimit(bool /*isRight*/) {}
  // Checks the whole list first and applies it only when every value is good; otherwise
  // changes nothing and gives the reason (empty on success).
  std::string RestoreParas(const std::vector<std::string>& paras);
  // The list checked and read, or none with the reason in *why.
  static std::optional<SavedPartState> ReadParas(const std::vector<std::string>& paras, std::string* why);
  void StopAllCorouRevive();
  // A water collider within kLiquidRadius carries a pool whose level is above 0.
  bool IsInLiquid();
  void StopAllCorouErode() {}
  bool IsTextureCleared() const { return false; }
  engine::Vec3 GetRandomPosInTexture() const { return transform().position(); }
  float Health() const { return currentHealth; }
  void SetHealth(float value);
  float GetPercentHealth() const;
  // Re-attaches the joint to the remembered neighbour with the rest frame and anchors it
  // had at creation; a joint already attached is left alone.
  void EnableJoint();
  // The limb is no longer held by its neighbour: the joint leaves the simulation (it is
  // never held to a world point).
  void DisableJoint();

  // --- Engine hooks ---------------------------------------------------------------------
  void onCreate() final { InitPart(); }
  void onEnable() final { OnSpawn(); }
  void onStart() final { OnFirstFrame(); }
  void onDisable() final { OnDespawn(); }
  void onDestroy() final { OnRemoved(); }
  void onCollisionEnter(const engine::Collision& c) final { OnContactBegin(c); }
  void onCollisionExit(const engine::Collision& c) final { OnContactEnd(c); }
  void onJointBreak(float force, engine::Joint* joint) final;

 private:
  // One gravity switch here and along the links, skipping the part it came from; and the
  // same started by a neighbour, which also reaches the human's root body.
  void SwitchGravity(bool on);
  void SwitchGravityFrom(bool on, BaseBodyPartController* source);
  // Three motion modes of the joint from index `first` (0 linear, 3 angular).
  void SetJointMotions(int first, std::initializer_list<engine::JointMotion> motions);
  // The interpolation of health toward the template's limits: t in [0, 1].
  float HealthRatio() const;
  // The part's own joint gave way (not the freeze joint): its human no longer revives.
  void MarkLimbTorn();
};

}  // namespace VelmoFramework
