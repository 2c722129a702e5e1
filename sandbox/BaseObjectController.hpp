#pragma once
// The component on the root of nearly every placeable item that is not a human or a body part.
// It gives each operation of IGeneralObject, IBaseActionObject and ISaveLoadObject a base
// behaviour: the action-state map, highlight by "_Color", pin, gravity switch, resize, flip,
// finger hold and drop, human pick-up and drop, auto-aim and zero-gravity mode. Subclasses
// override what they need and call the base first where their own rules say so.
//
// The engine's hooks drive the item's own: creation -> InitObject, enabling -> OnSpawn,
// disabling -> OnDespawn, the first frame -> OnFirstFrame, destruction -> OnRemoved. Every
// rigid-body step is skipped when the item has no body, and nothing is kept across frames
// but handles.
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/tween.hpp"
#include "framework/GameEnums.hpp"
#include "framework/GameEvents.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace engine {
class ConfigurableJoint;
class FixedJoint;
class Renderer;
class RigidBody;
}  // namespace engine

namespace VelmoFramework {

class GameplayMgr;

class BaseObjectController : public engine::Component,
                             public IGeneralObject,
                             public IBaseActionObject,
                             public ISaveLoadObject {
 public:
  static void reflect(engine::Reflector<BaseObjectController>& r);

  // The eight actions every item starts with, in map order, all off.
  static constexpr ActionObjectType kInitialActions[] = {ActionObjectType::Active,  ActionObjectType::Freeze,
                                                         ActionObjectType::Record,  ActionObjectType::CameraFollow,
                                                         ActionObjectType::Resize,  ActionObjectType::ChangeGravity,
                                                         ActionObjectType::AutoAim, ActionObjectType::QuickHoldWeapon};
  // Auto-aim: the re-target period (game seconds), the share of the way turned per update,
  // and the height above the ground it lifts the item to.
  static constexpr float kAimPeriod = 0.3f;
  static constexpr float kAimTurn = 0.1f;
  static constexpr float kAimLift = 1.0f;

  // --- Fields ---------------------------------------------------------------------------
  ObjectID objectID = ObjectID::None;  // set on the template
  int defConstraints = 0;              // engine::freeze bits at creation
  engine::Ref<engine::RigidBody> mRigidbody;
  engine::Ref<engine::FixedJoint> fixedJointPin;
  engine::Ref<engine::ConfigurableJoint> autoAimJoint;
  engine::Ref<engine::GameObject> goHighlight;  // optional, set on the template
  int initLayer = 0;
  float initMass = 0.0f;
  engine::Vec3 initScale{1.0f};
  engine::Vec3 initLocalEuler{0.0f};
  float damage = 0.0f;
  bool isHolding = false;
  bool isHumanHolding = false;
  ActionStates dictStatusActions;
  engine::TweenHandle tweenAim;
  // Fired with the item's object when it is removed; a destroyed subscriber is never called.
  OnDestroyGameobjet onDestroyThis;
  // Every active MeshRenderer and SpriteRenderer of the item, with its "_Color" at creation.
  std::vector<engine::Ref<engine::Renderer>> allMeshChilds;
  // The engine has no skinned renderer: these stay empty.
  std::vector<engine::Ref<engine::Renderer>> allSkinMeshChilds;
  std::vector<engine::Color> initMeshColors;
  std::vector<engine::Color> initSkinMeshColors;
  float maxScaleSize = 2.0f;
  bool isOffGravity = false;
  float cacheMass = 0.0f;

  // --- Virtual operations, in slot order ------------------------------------------------
  virtual void InitObject();
  virtual void OnSpawn() {}
  virtual void OnDespawn() {}
  virtual void OnFirstFrame() {}
  virtual void CreateMainHighlightObject();
  void ShowHighLight(const engine::Color& colorOverlay) override;
  void HideHighLight() override;
  void Active() override {}
  void Deactive() override {}
  void Freeze() override {}
  MaterialType GetMaterialObject() override { return MaterialType::Concrete; }
  void HoldObject() override;
  void DropObject() override;
  void SawExit(engine::GameObject* /*source*/) override {}
  void SawTrigger(const engine::Vec3& /*posTrigger*/, engine::GameObject* /*source*/) override {}
  void StartBurn() override {}
  void StopBurn() override {}
  void UnFreeze() override {}
  // One override serves IGeneralObject and IBaseActionObject alike.
  void HoldActive() override {}
  void BeginDrag() override;
  void EndDrag() override;
  bool IsFiring() override { return false; }
  void Flip() override;
  void FlipVerticle() override {}
  bool IsVerticleObject() override { return false; }
  void Pin(bool isPin) override;
  void ChangeGravity(float gravityScale) override;
  virtual void OnResizing(float /*scale*/, BaseObjectController* /*source*/) {}
  void AutoAim(bool isActive, float rangeAttack, float offsetAngleAim) override;
  void Resize(float scale) override;
  void Clear() override;
  void AutoAttack(bool /*isActive*/) override {}
  void SetTeam(TeamLivingType /*teamLivingType*/) override {}
  void RunAnimWalk(bool /*isActive*/) override {}
  void RunAnimSit(bool /*isActive*/) override {}
  void RunAnimCrawl(bool /*isActive*/) override {}
  void ClearAnim() override {}
  // False, with a warning, for an action the map does not hold.
  bool GetStateAction(ActionObjectType actionType) override;
  CategoryItemType GetCategoryItem() override;
  void CameraFollow(bool isFollow) override;
  void ShowResize(bool isShow) override;
  virtual void OnRemoved();
  bool IsHumanCanHold() override { return false; }
  int GetHumanHandHoldType() override { return 0; }
  engine::Vec3 GetOffsetHumanHold() override;
  float GetAngleOffsetHumanHold() override;
  void HumanPickup(int layerHuman, HumanController* humanScript) override;
  void HumanDrop() override;
  // One override serves IGeneralObject and IBaseActionObject alike.
  void StopHoldActive() override {}
  void ChangeRangeAttack(float /*radius*/) override {}
  void ForceSetScale(bool /*pivotXGreaterZero*/, bool /*pivotYGreaterZero*/) override {}
  bool IsCanPierce() override { return false; }
  void CheckAutoAttack() override {}
  std::optional<std::vector<std::string>> GetParasObject() override { return std::nullopt; }
  void SetParasObject(const std::vector<std::string>& /*paras*/, const ModelObjectData& /*dataObject*/) override {}

  // --- Interface members a subclass does not change -------------------------------------
  ActionStates GetStateAllAction() final { return dictStatusActions; }
  void ShowChangeGravity(bool isShow) final;
  float GetCurrentGravity() final { return 1.0f; }
  // Only classes with an attack range answer; the base gives 0 with a warning.
  float GetCurrentRadiusAttack() final;
  float GetWeightObject() final;
  float GetMassObject() final;
  ObjectID GetObjectId() final { return objectID; }
  void TurnOffGravityScale() final;
  void TurnOnGravityScale() final;
  void CreateAutoAimJoint();

  // --- Engine hooks ---------------------------------------------------------------------
  void onCreate() final { InitObject(); }
  void onEnable() final { OnSpawn(); }
  void onStart() final { OnFirstFrame(); }
  void onDisable() final { OnDespawn(); }
  void onDestroy() final { OnRemoved(); }

 protected:
  // Sets an entry of the action-state map, appending it when missing.
  void SetStateAction(ActionObjectType actionType, bool on);
  // The arena registry, when play is set up; null in a bare scene.
  static GameplayMgr* Gameplay();

 private:
  void DestroyAutoAimJoint();
  void KillAimTween();
  void AimRetarget(float rangeAttack);
  void AimTurn();

  // The auto-aim tween's state: the live object aimed at and the angles about z.
  engine::Ref<engine::GameObject> aimTarget_;
  float aimTargetAngle_ = 0.0f;
  float aimCurrentAngle_ = 0.0f;
};

}  // namespace VelmoFramework
