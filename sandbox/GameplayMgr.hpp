#pragma once
// The sandbox controller: one component on the scene's gameplay root, reached as
// GameMgr::instance()->gameplayMgr. It owns the registry of everything placed in the arena
// and the pool of the 13 human layers, enters play on an arena and empties the sandbox
// again. The gameplay root is inactive in the scene until the root activates it, so this
// component is created only once the root and its managers exist.
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "framework/GameEnums.hpp"
#include "framework/GameplayFlow.hpp"
#include "framework/PrefabConfig.hpp"

namespace engine {
class Camera;
}

namespace VelmoFramework {

class IGameplayHud;
class ITutorialScreen;
class NewItemUI;

ENGINE_ENUM(HandPointerDownResult, std::int32_t, (None)(Object)(ItemUI)(Move)(MultilSelect))

class GameplayMgr : public engine::Component, public IGameplayFlow {
 public:
  static constexpr int kHumanLayerCount = 13;

  // The physics layers "Human", "Human1" ... "Human12", in that order.
  static std::array<int, kHumanLayerCount> HumanLayers();

  // Enter play on arena `indexMap` (a MapName): the sandbox is reset, the arena is taken
  // from the pool at the origin, its bounds are copied and the touch-input loop starts.
  void EnterGame(int indexMap) override;
  // Leave play: pause and slow motion off, time scale 1, every placed object destroyed,
  // human layers freed, the reset event fired, the arena back in the pool.
  void ResetGame() override;
  // Destroys every registered object, frees all 13 human layers and fires the reset event.
  void ClearEverything();
  // Registers a placed root object with its id (an ObjectID or PrefabName), or none.
  void AddObjectToList(engine::GameObject* obj, std::optional<ResourceKey> id = std::nullopt);
  // An item is new when the preferences and the new-item setting both say so.
  bool IsNewItem(ObjectID id) const;

  // The per-frame touch-input loop (it handles no gesture yet); starting it again restarts it.
  void StartCheckInputAction();
  void StopCheckInputAction();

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
  std::vector<engine::Ref<engine::GameObject>> livingObjects;
  // In registration order.
  std::vector<std::pair<engine::Ref<engine::GameObject>, std::optional<ResourceKey>>> allObjects;
  std::map<ObjectID, std::vector<engine::Ref<engine::GameObject>>> ObjectByTypes;
  engine::Ref<engine::GameObject> objectSelected;
  bool isCamFollowingObject = false;
  CategoryItemType categorySelected = CategoryItemType::Living;
  ObjectID itemSelected = ObjectID::None;
  engine::RoutineHandle corouCamFollow;
  engine::RoutineHandle corouInputAction;
  std::map<ObjectID, std::vector<engine::Ref<NewItemUI>>> listNewItemUIBtns;
  bool isClearLiving = false;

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

  void onCreate() override;

 private:
  engine::Routine ieCheckInputAction();
};

}  // namespace VelmoFramework
