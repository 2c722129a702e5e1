#include "sandbox/GameplayMgr.hpp"

#include <algorithm>
#include <string>

#include "engine/core/layers.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/UltilsFuntion.hpp"
#include "sandbox/MapController.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

namespace {

const engine::Quat kNoRotation(1.0f, 0.0f, 0.0f, 0.0f);

}  // namespace

std::array<int, GameplayMgr::kHumanLayerCount> GameplayMgr::HumanLayers() {
  std::array<int, kHumanLayerCount> layers{};
  for (int i = 0; i < kHumanLayerCount; ++i)
    layers[i] = engine::Layers::nameToLayer(i == 0 ? std::string("Human") : "Human" + std::to_string(i));
  return layers;
}

void GameplayMgr::onCreate() {
  GameMgr* root = GameMgr::instance();
  if (root) {
    root->gameplayMgr = engine::Ref<GameplayMgr>(this);
    root->gameplayFlow = engine::Ref<IGameplayFlow>(this);
  } else engine::log::error("GameplayMgr: created before the root");

  mainCam = root ? root->mainCamera : engine::Ref<engine::Camera>();
  if (!mainCam) mainCam = engine::Ref<engine::Camera>(engine::Camera::main(scene()));
  if (mainCam) subMainCam = engine::Ref<engine::Camera>(mainCam->gameObject().getComponentInChildren<engine::Camera>(true));
  const float h = float(engine::Screen::height());
  screenRatio = h > 0.0f ? float(engine::Screen::width()) / h : 0.0f;
  configLayerHuman = HumanLayers();
  for (int i = 0; i < kHumanLayerCount; ++i)
    if (configLayerHuman[i] < 0) engine::log::error("GameplayMgr: the layer table has no human layer " + std::to_string(i));
  defMainCamFOVSize = mainCam ? mainCam->fieldOfView : 0.0f;
  engine::log::info("GameplayMgr: ready with " + std::to_string(kHumanLayerCount) + " human layers");
}

void GameplayMgr::EnterGame(int indexMap) {
  ResetGame();
  GameMgr* root = GameMgr::instance();
  const MapName map = static_cast<MapName>(indexMap);
  engine::log::info("GameplayMgr: entering " + ResourceKey(map).ToString());
  engine::GameObject* prefab = nullptr;
  try {
    if (root && root->prefabMgr) prefab = root->prefabMgr->GetPrefab(map);
  } catch (const std::exception& e) {
    engine::log::error(std::string("GameplayMgr: no arena: ") + e.what());
  }
  if (prefab) {
    goMap = engine::Ref<engine::GameObject>(SimplePool::Spawn(prefab, engine::Vec3(0.0f), kNoRotation));
    if (goMap) {
      if (const MapController* bounds = goMap->getComponent<MapController>()) {
        minBoundMap = bounds->GetMinBoundMap();
        maxBoundMap = bounds->GetMaxBoundMap();
      } else {
        engine::log::error("GameplayMgr: the arena has no MapController", goMap.get());
      }
    }
  } else {
    engine::log::error("GameplayMgr: no arena template for " + ResourceKey(map).ToString());
  }
  StartCheckInputAction();
}

void GameplayMgr::ResetGame() {
  GameMgr* root = GameMgr::instance();
  isClearLiving = false;
  if (root && root->generalVariables) {
    root->generalVariables->isPauseGame = false;
    root->generalVariables->isSlowMotion = false;
  }
  UltilsFuntion::ChangeTimeScale(scene(), 1.0f);
  ClearEverything();
  itemSelected = ObjectID::None;
  livingObjects.clear();
  allObjects.clear();
  ObjectByTypes.clear();
  objectSelected = {};
  stopRoutine(corouCamFollow);
  isCamFollowingObject = false;
  // Every routine of the component ends here, the touch-input loop included.
  stopAllRoutines();
  resultPointerDown = HandPointerDownResult::None;
  if (engine::GameObject* map = goMap.get()) SimplePool::Despawn(map, false);
  goMap = {};
  engine::log::info("GameplayMgr: reset");
}

void GameplayMgr::ClearEverything() {
  for (auto& [obj, id] : allObjects)
    if (engine::GameObject* o = obj.get()) scene().destroy(o);
  layerHumanAvailables.assign(configLayerHuman.begin(), configLayerHuman.end());
  GameMgr* root = GameMgr::instance();
  if (root && root->gameEvents && root->gameEvents->onResetGame.hasSubscribers()) root->gameEvents->onResetGame.raise();
  allObjects.clear();
}

void GameplayMgr::AddObjectToList(engine::GameObject* obj, std::optional<ResourceKey> id) {
  if (!obj) return;
  engine::Ref<engine::GameObject> ref(obj);
  auto it = std::find_if(allObjects.begin(), allObjects.end(), [&](const auto& e) { return e.first == ref; });
  if (it == allObjects.end()) allObjects.emplace_back(ref, std::move(id));
  else it->second = std::move(id);
}

bool GameplayMgr::IsNewItem(ObjectID id) const {
  GameMgr* root = GameMgr::instance();
  return PrefsMgr::IsNewItem(id) && root && root->gameDataMgr && root->gameDataMgr->IsNewItem(id);
}

void GameplayMgr::StartCheckInputAction() {
  stopRoutine(corouInputAction);
  if (!gameObject().activeInHierarchy()) return;
  corouInputAction = startRoutine(ieCheckInputAction());
}

void GameplayMgr::StopCheckInputAction() { stopRoutine(corouInputAction); }

engine::Routine GameplayMgr::ieCheckInputAction() {
  // Runs once a frame while play lasts and reads nothing yet: no touch gesture is handled.
  for (;;) co_await engine::wait::nextFrame();
}

}  // namespace VelmoFramework

namespace VelmoFramework {

void GameplayMgr::DisableCamFollow() {
  stopRoutine(corouCamFollow);
  isCamFollowingObject = false;
}

namespace {

// The walk the nearest-living queries share: each candidate found becomes the best and shrinks
// the search radius to `shrink(entry)`, so the nearest wins and among equal distances the later
// entry does.
template <class Pass, class Shrink>
engine::Transform* NearestLiving(const std::vector<engine::Ref<engine::GameObject>>& living, const engine::Vec3& from,
                                 float radius, engine::GameObject* excludeObj, Pass pass, Shrink shrink) {
  engine::Transform* best = nullptr;
  for (const auto& entry : living) {
    engine::GameObject* go = entry.get();
    if (!go || go == excludeObj) continue;
    const engine::Vec3 at = go->transform().position();
    if (engine::distance(at, from) > radius) continue;
    ILiveObject* live = go->getComponent<ILiveObject>();
    if (!pass(go, live)) continue;
    best = &go->transform();
    radius = shrink(at);
  }
  return best;
}

}  // namespace

engine::Transform* GameplayMgr::FindNearestLiveObject(engine::Transform* trTarget, float radius,
                                                      engine::GameObject* excludeObj, bool isLiving, bool isFront) {
  if (!trTarget) return nullptr;
  const engine::Vec3 from = trTarget->position();
  const float facing = trTarget->localScale().x;
  return NearestLiving(
      livingObjects, from, radius, excludeObj,
      [&](engine::GameObject* go, ILiveObject* live) {
        if (isLiving && live && live->IsDied()) return false;
        return !isFront || (go->transform().position().x - from.x) * facing > 0.0f;
      },
      [&](const engine::Vec3& at) { return engine::distance(at, from); });
}

engine::Transform* GameplayMgr::FindNearestLiveObject(engine::Transform* trTarget, float radius,
                                                      engine::GameObject* excludeObj, TeamLivingType originTeam,
                                                      bool isLiving) {
  if (!trTarget) return nullptr;
  const engine::Vec3 from = trTarget->position();
  return NearestLiving(
      livingObjects, from, radius, excludeObj,
      [&](engine::GameObject*, ILiveObject* live) {
        if (isLiving && live && live->IsDied()) return false;
        return originTeam == TeamLivingType::None || !live || live->GetTeamType() != originTeam;
      },
      [&](const engine::Vec3& at) { return engine::distanceXY(at, from); });
}

}  // namespace VelmoFramework
