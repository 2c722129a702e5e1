#pragma once
// The contract between the sandbox, the HUD and whatever is placed in the arena. Callers find
// these on an object's components (getComponent<IGeneralObject>() and the like) and never name
// the class behind them. Pure interfaces: no data, no default bodies. A class that implements
// two interfaces sharing an operation (HoldActive, StopHoldActive, EndDrag, LostControll)
// serves both with one override.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/geometry.hpp"
#include "engine/core/math.hpp"
#include "framework/GameEnums.hpp"

namespace engine {
class GameObject;
class Joint;
class RigidBody;
class Transform;
}  // namespace engine

namespace VelmoFramework {

class BaseBodyPartController;
class HumanController;
class VehiclePart;
struct DataMobFile;
struct ModelObjectData;

// The action-state map of an object, in insertion order.
using ActionStates = std::vector<std::pair<ActionObjectType, bool>>;

// What every draggable object offers.
class IGeneralObject {
 public:
  virtual ~IGeneralObject() = default;
  virtual void HoldObject() = 0;
  virtual void DropObject() = 0;
  virtual MaterialType GetMaterialObject() = 0;
  virtual void StartBurn() = 0;
  virtual void Freeze() = 0;
  virtual void UnFreeze() = 0;
  virtual void StopBurn() = 0;
  virtual void SawTrigger(const engine::Vec3& posTrigger, engine::GameObject* source) = 0;
  virtual void SawExit(engine::GameObject* source) = 0;
  virtual void HoldActive() = 0;
  virtual void StopHoldActive() = 0;
  virtual void BeginDrag() = 0;
  virtual void EndDrag() = 0;
  virtual bool IsFiring() = 0;
  virtual CategoryItemType GetCategoryItem() = 0;
  virtual float GetCurrentGravity() = 0;
  virtual void ShowHighLight(const engine::Color& colorOverlay) = 0;
  virtual void HideHighLight() = 0;
  virtual bool IsHumanCanHold() = 0;
  virtual engine::Vec3 GetOffsetHumanHold() = 0;
  virtual int GetHumanHandHoldType() = 0;
  virtual float GetAngleOffsetHumanHold() = 0;
  virtual void HumanPickup(int layerHuman, HumanController* humanScript) = 0;
  virtual void HumanDrop() = 0;
  virtual float GetCurrentRadiusAttack() = 0;
  virtual float GetWeightObject() = 0;
  virtual float GetMassObject() = 0;
  virtual void FlipVerticle() = 0;
  virtual bool IsVerticleObject() = 0;
  // true: that axis is not mirrored.
  virtual void ForceSetScale(bool pivotXGreaterZero, bool pivotYGreaterZero) = 0;
  virtual ObjectID GetObjectId() = 0;
  virtual bool IsCanPierce() = 0;
  virtual void TurnOffGravityScale() = 0;
  virtual void TurnOnGravityScale() = 0;
};

// The action-menu operations, called on every selected object.
class IBaseActionObject {
 public:
  virtual ~IBaseActionObject() = default;
  virtual void Active() = 0;
  virtual void Deactive() = 0;
  virtual void Pin(bool isPin) = 0;
  virtual void ChangeGravity(float gravityScale) = 0;
  virtual void ShowChangeGravity(bool isShow) = 0;
  virtual void Resize(float scale) = 0;
  virtual void ShowResize(bool isShow) = 0;
  virtual void Flip() = 0;
  virtual void Clear() = 0;
  virtual void AutoAttack(bool isActive) = 0;
  virtual void CameraFollow(bool isFollow) = 0;
  virtual void SetTeam(TeamLivingType teamLivingType) = 0;
  virtual void RunAnimWalk(bool isActive) = 0;
  virtual void RunAnimSit(bool isActive) = 0;
  virtual void RunAnimCrawl(bool isActive) = 0;
  virtual void ClearAnim() = 0;
  virtual void AutoAim(bool isActive, float rangeAttack, float offsetAngleAim) = 0;
  virtual bool GetStateAction(ActionObjectType actionType) = 0;
  virtual ActionStates GetStateAllAction() = 0;
  virtual void ChangeRangeAttack(float radius) = 0;
  virtual void HoldActive() = 0;
  virtual void StopHoldActive() = 0;
  virtual void CheckAutoAttack() = 0;
};

// Saved-map parameters: each value in its text form; none saves an empty list.
class ISaveLoadObject {
 public:
  virtual ~ISaveLoadObject() = default;
  virtual std::optional<std::vector<std::string>> GetParasObject() = 0;
  virtual void SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) = 0;
};

// Beside ISaveLoadObject: whether saved parameters can be restored in full (the list's shape
// and the objects it names), asked by the loader before SetParasObject; empty when they can,
// else the reason. A list refused here counts as an object the load could not restore.
class ISavedParasCheck {
 public:
  virtual ~ISavedParasCheck() = default;
  virtual std::string CheckParasObject(const std::vector<std::string>& paras) = 0;
};

// A marker: the object's direct children are saved with it.
class ISaveChildObject {
 public:
  virtual ~ISaveChildObject() = default;
};

// Living things.
class ILiveObject {
 public:
  virtual ~ILiveObject() = default;
  virtual bool IsDied() = 0;
  virtual TeamLivingType GetTeamType() = 0;
  virtual void EndDrag() = 0;
  virtual void SetInitLayer(int layer) = 0;
  virtual engine::Vec3 GetRandomPosBody() = 0;
  virtual void LostControll(float timeDelayDead) = 0;
  virtual void Dead() = 0;
};

class IDamage {
 public:
  virtual ~IDamage() = default;
  virtual void TakeDamage(float damage, const engine::Vec3& posTrigger, SourceTakeDamage sourceTakeDamage) = 0;
};

// Effects on body parts.
class IEffectHuman {
 public:
  virtual ~IEffectHuman() = default;
  virtual void BleedingEffect(const engine::Vec3& posTrigger, int radiusEffect, float hardness) = 0;
  virtual void StartBurn(BaseBodyPartController* source) = 0;
  virtual void Freeze(BaseBodyPartController* source) = 0;
  virtual void LostControll(float timeDelayDead) = 0;
  virtual void InjectAcid(const engine::Vec3& posInject) = 0;
  virtual void InjectDead(const engine::Vec3& posInject) = 0;
  virtual void InjectZombie(const engine::Vec3& posInject) = 0;
  virtual void InjectRevive(const engine::Vec3& posInject) = 0;
};

// A body part attaches itself to its human.
class IBodyPartSendEvent {
 public:
  virtual ~IBodyPartSendEvent() = default;
  virtual void Register(HumanController* parentScript) = 0;
};

// Projectiles: fly with that damage and size, ignoring bodies on excludeLayer and the listed
// objects.
class IBullet {
 public:
  virtual ~IBullet() = default;
  virtual void StartMove(float damageBullet, float scale, int excludeLayer,
                         const std::vector<engine::GameObject*>& ignoreObjects) = 0;
};

// Accessories worn on a body part.
class IAccessoryObject {
 public:
  virtual ~IAccessoryObject() = default;
  virtual bool IsAppliedToBodyPart() = 0;
  virtual BodyType TargetBodyPartApply() = 0;
  virtual void ApplyAccessoryToHuman(engine::GameObject* accessory, engine::GameObject* bodyPart) = 0;
};

// Weapons held with both hands: where the second hand holds, in the weapon's local space.
class ITwoHandHoldWeapon {
 public:
  virtual ~ITwoHandHoldWeapon() = default;
  virtual engine::Vec3 GetOffsetPoint2Connected() = 0;
};

// A marker: shoulder-fired rocket weapons.
class IRocket {
 public:
  virtual ~IRocket() = default;
};

// A marker: items a human keeps active, unattached, while it auto-attacks.
class IActiveWhileAutoAttack {
 public:
  virtual ~IActiveWhileAutoAttack() = default;
};

// Connection-tool visuals that follow a joint between two bodies or to a fixed point.
class IToolConnect {
 public:
  virtual ~IToolConnect() = default;
  virtual void MakeConnection(engine::Joint* jointConnected, engine::RigidBody* trTarget1, engine::RigidBody* trTarget2,
                              const engine::Vec3& anchorPos, const engine::Vec3& connectAnchorPos) = 0;
  virtual void MakeConnection(engine::Joint* jointConnected, engine::Transform* trTarget1, const engine::Vec3& fixedPos,
                              const engine::Vec3& anchorPos) = 0;
};

class IVehicleController {
 public:
  virtual ~IVehicleController() = default;
  virtual void BreakPart(VehiclePart* part) = 0;
  virtual void TurnOffGravityAllPart() = 0;
  virtual void TurnOnGravityAllPart() = 0;
};

// Applies a mod-file record to a freshly spawned object.
class IApplyMobData {
 public:
  virtual ~IApplyMobData() = default;
  virtual void ApplyMobData(const DataMobFile& dataMob) = 0;
};

}  // namespace VelmoFramework
