#pragma once
// The sandbox controller: one component on the scene's gameplay root, reached as
// GameMgr::instance()->gameplayMgr. It owns the registry of everything placed in the arena
// and the pool of the 13 human layers, enters play on an arena and empties the sandbox
// again. The gameplay root is inactive in the scene until the root activates it, so this
// component is created only once the root and its managers exist.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/geometry.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/tween.hpp"
#include "engine/physics/physics_world.hpp"
#include "framework/GameEnums.hpp"
#include "framework/GameplayFlow.hpp"
#include "framework/PrefabConfig.hpp"

namespace engine {
class Camera;
class ConfigurableJoint;
class InputSystem;
class SpriteRenderer;
}  // namespace engine

namespace VelmoFramework {

class HumanController;
class IGameplayHud;
class IGeneralObject;
class RectMultilSelectController;
class ITutorialScreen;
class NewItemUI;
class WeatherMgr;
struct DataMobFile;
struct ModelObjectData;

ENGINE_ENUM(HandPointerDownResult, std::int32_t, (None)(Object)(ItemUI)(Move)(MultilSelect))

// One gesture of the touch-input loop, made fresh by each run. An empty hit has no collider.
struct InputActionState {
  engine::RaycastHit hitMousePos;  // the main ray through the finger; the drag's ground test too
  bool isTouchNoMove = true;       // never more than the click distance from startTouchDown
  float timeTouchDown = 0.0f;      // game time
  engine::RaycastHit hitTargetConnect;
  engine::Vec3 startTouchDown{0.0f};
  engine::Vec3 worldTouchPos{0.0f};  // the finger on the arena's plane; kept while rays miss
  engine::Vec3 sphereCastCheckPos{0.0f};
  engine::Ray staticCamRay{};
  engine::Vec3 startPosCam{0.0f};
  engine::Vec3 posTouchDownCamStatic{0.0f};
  engine::RaycastHit hitResult;  // what the press met
  engine::RaycastHit hitResultStatic;
  int fingerId1Touch = -1;
  // The colliders hitMousePos, hitResult and hitTargetConnect met, to tell in a later frame
  // whether they still exist.
  engine::Ref<engine::Collider> hitMousePosCollider;
  engine::Ref<engine::Collider> hitResultCollider;
  engine::Ref<engine::Collider> hitTargetConnectCollider;
  engine::Vec3 currentPosCam{0.0f};  // the pan's target for the main camera
  float startDistane2Touch = 0.0f;   // the pinch's finger distance at its start
  float startCameraSize = 0.0f;      // the main camera's field of view at the pinch's start
  bool isStartScale = false;         // a pinch is in progress
};

// A hit kept from an earlier frame, while the collider it met still exists; else empty.
engine::RaycastHit KeptHit(const engine::RaycastHit& hit, const engine::Ref<engine::Collider>& collider);

class GameplayMgr : public engine::Component, public IGameplayFlow {
 public:
  static constexpr int kHumanLayerCount = 13;
  // Per non-material id, the drops allowed since play was entered.
  static constexpr std::size_t kMaxDropsOfOneItem = 11;
  // The spawn spot check: casts start this far behind the tap (along -z) and run this far,
  // so they reach just past the arena's mid-plane.
  static constexpr float kSpawnCastBack = 20.0f;
  static constexpr float kSpawnCastLength = 21.0f;

  static void reflect(engine::Reflector<GameplayMgr>& r);

  // The physics layers "Human", "Human1" ... "Human12", in that order.
  static std::array<int, kHumanLayerCount> HumanLayers();
  // The running game's registry, once play is set up; null in a bare scene.
  static GameplayMgr* Current();
  // The spawn yaw of a catalogue category.
  static float SpawnYawOfCategory(CategoryItemType category);

  // Enter play on arena `indexMap` (a MapName): the sandbox is reset, the arena is taken
  // from the pool at the origin, its bounds are copied and the touch-input loop starts.
  void EnterGame(int indexMap) override;
  // Leave play: pause and slow motion off, time scale 1, every placed object destroyed,
  // human layers freed, the reset event fired, the arena back in the pool.
  void ResetGame() override;
  // Destroys every registered object, frees all 13 human layers and fires the reset event.
  void ClearEverything();
  // Debug drawing of the arena's boxes; off unless a developer turns it on.
  static inline bool debugDrawBounds = false;
  // The twelve edges of `bounds` as debug lines, shown only while debug drawing is on.
  void DrawBounds(const engine::Bounds& bounds, const engine::Color& color, float duration);

  // The catalogue choice. Weather drops nothing: it is applied by the HUD.
  void ClickItem(CategoryItemType category, ObjectID id);
  void ClickItem(CategoryItemType category, ObjectID id, std::shared_ptr<DataMobFile> mob);

  // The tap-to-drop spawn at a world point (z = 0).
  void SpawnItemAtPos(const engine::Vec3& pos);
  // Respawns one saved record; none (and one log line naming the record) when it cannot.
  engine::GameObject* SpawnItemAtPos(const ModelObjectData& data);
  // Saved maps (SaveLoadMapMgr.cpp): the registry written to slot `indexMap`, and the
  // slot's objects added to the arena (read, checked, then recreated in two passes).
  void SavecurrentMap(int indexMap);
  void LoadMap(int indexMap);
  // Drops `id` at a random free point of the view (up to 25 tries).
  void SpawnItemRandomPos(ObjectID id);
  void SpawnPowerItemAtPos(const engine::Vec3& pos);
  void DespawnPowerItem();

  // Registers a placed root object with its id (an ObjectID or PrefabName), or none. An
  // object registered again keeps its first id and place.
  void AddObjectToList(engine::GameObject* obj, std::optional<ResourceKey> id = std::nullopt);
  // Unregisters it; the human layer the registry handed it goes back to the pool.
  void RemoveObjectToList(engine::GameObject* obj);
  int CountObjectInMap(ObjectID id) const;
  int CountObjectInMapOfCategory(CategoryItemType category) const;
  // The spawn rotation (x, y) of an item, by its category.
  engine::Vec2 GetItemSelectedRotation(ObjectID id) const;
  // An item is new when the preferences and the new-item setting both say so.
  bool IsNewItem(ObjectID id) const;

  // The per-frame touch-input loop; starting it again restarts it with a fresh gesture.
  void StartCheckInputAction();
  void StopCheckInputAction();
  // One frame of the loop on `state`, as the routine runs it (the benchmarks time it alone).
  void InputActionFrame(InputActionState& state);
  // The object cast under a finger: a sphere of `radius` from `posCast` along +z, 30 units,
  // on the selectable layers.
  engine::RaycastHit CheckCastObject(const engine::Vec3& posCast);
  // A finger move and the release of a gesture.
  void MoveSelectObject(InputActionState& state);
  void EndSelectObject(InputActionState& state);

  // The selection: each selected object loses its tint and the list empties (objectSelected
  // stays); the single selection's tint and menu; a double tap in empty space.
  void ClearMultilSelected();
  void ShowMenuActionSingleObject();
  // The menu of the highest-ranked category in the selection (a later object wins ties;
  // Power, Tool and Weather never win); living objects check their auto-attack. No tint.
  void ShowMenuActionMultilObject();
  void DoubleClickInSpace();

  // Deletion and undo (GameplayMgrSelection.cpp). The distinct humans of the selected body
  // parts, in selection order; exactly one becomes objectSelected.
  int GetTotalHumanSelected();
  // Deletes the selection: a body part takes its whole human, a clothes piece its outfit,
  // anything else goes alone; each human layer handed out goes back once. The list empties.
  void DestroyObjectSelected();
  // Destroys the newest registered object that still exists, giving back its human layer.
  void Undo();
  // Destroys every living thing and refills the 13 human layers in order; the registry keeps
  // its entries.
  void ClearLiving();

  // The connection tools (GameplayMgrConnect.cpp). The live tool, on itemSelected: a joint on
  // the pressed body, joined to the released-on body or, without one, to a fixed point; its
  // visual spawned from the pool and registered under the tool's id. A release on the
  // pressed collider, or within reach 0.1, makes nothing.
  void MakeConnection2Object(const engine::RaycastHit& hitResult, const engine::RaycastHit& hitTargetConnect,
                             const engine::Vec3& touchPos);
  // The restored tool: the joint rebuilt on trRoot's body like the live one, with the saved
  // anchors (local to each end) and length; trTarget none for the fixed point. A bar's or
  // spring's line ends at `drawnEnd` on the target (its centre when the list had none).
  // Registers nothing.
  void MakeConnection2Object(ObjectID idTool, engine::GameObject* toolObject, engine::Transform* trRoot,
                             engine::Transform* trTarget, const engine::Vec3& anchorPos,
                             const engine::Vec3& connectAnchorPos, const engine::Vec2& fixedPosConnect, float length,
                             const std::optional<engine::Vec3>& drawnEnd = std::nullopt);
  // A tool's joint settings: the common ones, the linear limit at `length`, the motions, the
  // drives and the break values of its row (the steel bar's times 100).
  static void ConfigureToolJoint(engine::ConfigurableJoint& joint, ObjectID idTool, float length);
  static bool IsConnectionTool(ObjectID id);

  // Lets go of whatever the finger drags and forgets the gesture's pointer state.
  void ForceDropObject();
  // The pause and resume handlers (subscribed while enabled): pause lets go of the dragged
  // body and keeps the pointer state.
  void PauseGame();
  void ResumeGame();

  engine::Ref<engine::Camera> mainCam;
  engine::Ref<engine::Camera> subMainCam;
  HandPointerDownResult resultPointerDown = HandPointerDownResult::None;
  std::array<int, kHumanLayerCount> configLayerHuman{};
  // Entry 0 is the next layer handed out.
  std::vector<int> layerHumanAvailables;
  engine::Ref<engine::GameObject> goMap;
  engine::Vec3 minBoundMap{0.0f};
  engine::Vec3 maxBoundMap{0.0f};
  float screenRatio = 0.0f;
  float defMainCamFOVSize = 0.0f;
  engine::Vec3 offSetCamFOVSize{0.0f};    // set on the scene
  engine::Ref<engine::Camera> camStatic;  // set on the scene
  std::vector<engine::Ref<engine::GameObject>> livingObjects;
  // In registration order.
  std::vector<std::pair<engine::Ref<engine::GameObject>, std::optional<ResourceKey>>> allObjects;
  std::map<ObjectID, std::vector<engine::Ref<engine::GameObject>>> ObjectByTypes;
  engine::Ref<engine::ConfigurableJoint> configJointObj;  // set on the scene
  engine::Ref<engine::GameObject> objectSelected;
  engine::Ref<engine::GameObject> holdingObject;
  engine::Ref<engine::GameObject> lastObjectSelected;
  float lastTimeObjectSelected = 0.0f;
  bool isCamFollowingObject = false;
  CategoryItemType categorySelected = CategoryItemType::Living;
  ObjectID itemSelected = ObjectID::None;
  std::shared_ptr<DataMobFile> mobFileSelected;
  engine::Ref<engine::GameObject> lineConnectPreview;
  engine::TweenHandle tweenRangeAttackFollow;
  engine::Ref<engine::GameObject> itemPowerTemp;
  engine::Ref<engine::SpriteRenderer> rectangeMultilSelect;
  std::vector<engine::Ref<engine::GameObject>> multilObjectSelected;
  engine::RoutineHandle corouCamFollow;
  // The root of the human under player control; the stick calls the IHuman on it.
  engine::Ref<engine::GameObject> humanSelected;
  engine::RoutineHandle corouInputAction;
  std::map<ObjectID, std::vector<engine::Ref<NewItemUI>>> listNewItemUIBtns;
  engine::Ref<WeatherMgr> weatherMgr;  // empty until the scene has weather
  float offSetSphereCastCheck = -15.0f;
  engine::Vec3 worldTouchPos{0.0f};
  float radius = 0.12f;
  bool isClearLiving = false;

  // Which human layer the registry handed to which object (only items that use one up).
  std::vector<std::pair<engine::Ref<engine::GameObject>, int>> layersHandedOut;

  // The HUD and the tutorial, once they have handed themselves over (none before).
  IGameplayHud* hud = nullptr;
  ITutorialScreen* tutorial = nullptr;

  // Stops the camera follow routine, if any.
  void DisableCamFollow();
  // The nearest registered living thing within `radius` of `trTarget`, other than `excludeObj`:
  // alive when `isLiving`, on the side `trTarget` faces when `isFront`.
  engine::Transform* FindNearestLiveObject(engine::Transform* trTarget, float radius, engine::GameObject* excludeObj,
                                           bool isLiving, bool isFront);
  // The same, skipping `originTeam`'s members unless it is None; distances in x and y only.
  engine::Transform* FindNearestLiveObject(engine::Transform* trTarget, float radius, engine::GameObject* excludeObj,
                                           TeamLivingType originTeam, bool isLiving);
  // The nearest registered living human within `radius` in x and y (GameplayMgrQueries.cpp).
  engine::Transform* FindNearestHuman(engine::Transform* trTarget, float radius);
  // The same, other than `excludeObj`, skipping `originTeam`'s members unless it is None.
  engine::Transform* FindNearestHumanLive(engine::Transform* trTarget, float radius, engine::GameObject* excludeObj,
                                          TeamLivingType originTeam);
  // The object of the selectable 2D collider nearest `posTarget`, strictly within `radius`,
  // whose own object reports `id`; the first of equals.
  engine::GameObject* FindObjectNearest(ObjectID id, const engine::Vec2& posTarget, float radius);
  // A registered object by its name, or "name/child" for its direct child; none when either
  // is missing.
  engine::GameObject* GetObjectInMap(std::string_view objName);
  // Moves the main camera towards the mean of the targets every frame, replacing a running
  // follow; the follow ends once none of them exists.
  void MakeCameraFollow(std::vector<engine::Ref<engine::GameObject>> targets);
  // A tween that puts `goOrigin` on `goTarget` at every update; once the target is gone it
  // kills tweenRangeAttackFollow and hides `goOrigin`. The caller keeps it.
  engine::TweenHandle TweenObjectFollowTarget(engine::GameObject* goOrigin, engine::GameObject* goTarget);
  // A routine, for the caller to start, putting `goOrigin` on `goTarget` every frame while both exist.
  static engine::Routine ieMakeObjectFollowTarget(engine::Ref<engine::GameObject> goOrigin,
                                                  engine::Ref<engine::GameObject> goTarget);

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  engine::Routine ieInputAction();
  engine::Routine ieCamFollow(std::vector<engine::Ref<engine::GameObject>> targets);
  void TouchDown(InputActionState& state, const engine::Vec2& screenPos);
  void ObjectPress(InputActionState& state);
  void EmptyPress(InputActionState& state);
  // The press gestures beside the drag (GameplayMgrPress.cpp).
  void PowerTouchDown(InputActionState& state);
  void TogglePausedSelection(engine::GameObject* bodyObj, IGeneralObject* general);
  engine::GameObject* DoubleTapSelection(engine::GameObject* bodyObj);
  void ToolPress(InputActionState& state);
  void LongPress(InputActionState& state);
  void SteerPowerItem(InputActionState& state);
  void DrawToolLine(InputActionState& state);
  void SizeRectangle(InputActionState& state);
  void ToolRelease(InputActionState& state);
  void HideRectangle();
  RectMultilSelectController* Rectangle();
  // Casts the main ray through the finger; on a hit the finger's arena point follows it.
  bool TrackFinger(InputActionState& state, const engine::Vec2& screenPos);
  // The one release of the drag joint: the dragged body goes free and a dragged living
  // thing's EndDrag runs once.
  void ReleaseDragJoint();
  // Two-finger frames, the pinch, and the pan (GameplayMgrPinchPan.cpp).
  void TwoTouches(InputActionState& state, const engine::InputSystem& input);
  void PinchStart(InputActionState& state, const engine::InputSystem& input);
  void PinchUpdate(InputActionState& state, const engine::InputSystem& input);
  void PanStart(InputActionState& state, const engine::RaycastHit& staticHit);
  void PanCamera(InputActionState& state);
  float GameTime();
  // Copies the template of `id` at a pose and lets its creation run; a copy whose creation
  // throws is destroyed and none is returned.
  engine::GameObject* CreateItem(ObjectID id, const engine::Vec3& pos, const engine::Quat& rot);
  // The spot check of the tap spawn: true when the spot is free.
  bool IsSpotFree(const engine::Vec3& pos);
  void HandOutLayer(engine::GameObject* obj, int layer);
  void GiveBackLayer(engine::GameObject* obj);
  void ShowTutorial(TutorialType step);
  float RotationSpawnZ(ObjectID id) const;
  bool flipOn(engine::GameObject* obj) const;
};

}  // namespace VelmoFramework
