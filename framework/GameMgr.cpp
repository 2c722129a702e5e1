#include "framework/GameMgr.hpp"

#include <exception>
#include <utility>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/render/camera.hpp"
#include "framework/BaseUI.hpp"
#include "framework/PopupText.hpp"

namespace VelmoFramework {

void GameMgr::reflect(engine::Reflector<GameMgr>& r) {
  r.field("gameplayObject", &GameMgr::gameplayObject).field("mainCamera", &GameMgr::mainCamera);
}

void GameMgr::RegisterTypes() {
  engine::TypeRegistry::add<GameMgr>("GameMgr");
  engine::TypeRegistry::add<BaseUI>("BaseUI");
  engine::TypeRegistry::add<PopupText>("PopupText");
}

GameMgr::~GameMgr() {
  // The other components' destroy hooks of the same teardown have run by now; the
  // managers go last to first, so none outlives one it was built with.
  while (!owned_.empty()) owned_.pop_back();
  if (instance == this) instance = nullptr;
}

void GameMgr::onCreate() { instance = this; }

void GameMgr::DelayAction(float seconds, std::function<void()> callback) {
  if (!callback) return;
  // Held weakly: once the root is destroyed the call is dropped, since what it would touch
  // is being torn down with it.
  engine::Ref<GameMgr> root(this);
  scene().afterRealSeconds(seconds, [root, callback = std::move(callback)] {
    if (!root) return;
    try {
      callback();
    } catch (const std::exception& e) {
      engine::log::error(std::string("GameMgr.DelayAction: the callback failed: ") + e.what());
    } catch (...) {
      engine::log::error("GameMgr.DelayAction: the callback failed");
    }
  });
}

engine::Routine GameMgr::ieDelayAction(float seconds, std::function<void()> callback) {
  co_await engine::wait::seconds(seconds);
  if (callback) callback();
}

engine::RoutineHandle GameMgr::DelayActionUseCoroutine(float seconds, std::function<void()> callback) {
  return startRoutine(ieDelayAction(seconds, std::move(callback)));
}

engine::Routine GameMgr::ieEndOfFrame(std::function<void()> callback) {
  co_await engine::wait::endOfFrame();
  if (callback) callback();
}

engine::RoutineHandle GameMgr::DelayActionFixedUpdate(std::function<void()> callback) {
  return startRoutine(ieEndOfFrame(std::move(callback)));
}

engine::RoutineHandle GameMgr::WaitEndOfFrame(std::function<void()> callback) {
  return startRoutine(ieEndOfFrame(std::move(callback)));
}

engine::Routine GameMgr::ieCountDown(float interval, float deltatime, std::function<void(float)> callbackStep,
                                     std::function<void()> callbackDone) {
  float remain = interval;
  while (remain > 0.0f) {
    if (!(deltatime > 0.0f)) {
      engine::log::warn("GameMgr.StartCountDownt: a step of " + engine::formatFloat(deltatime) +
                        " s never ends the countdown; it ends now");
      break;
    }
    remain -= deltatime;
    co_await engine::wait::seconds(deltatime);
    if (callbackStep) callbackStep(remain);
  }
  if (callbackDone) callbackDone();
}

engine::RoutineHandle GameMgr::StartCountDownt(float interval, float deltatime,
                                               std::function<void(float)> callbackStep,
                                               std::function<void()> callbackDone) {
  return startRoutine(ieCountDown(interval, deltatime, std::move(callbackStep), std::move(callbackDone)));
}

engine::Routine GameMgr::ieLoadObjectAsync(std::string path, std::function<void(const TemplateRequest&)> callback) {
  TemplateRequest request = engine::TemplateLibrary::of(scene()).loadAsync(path);
  while (!request->done()) co_await engine::wait::nextFrame();
  if (callback) callback(request);
}

engine::RoutineHandle GameMgr::LoadObjectAsync(std::string path, std::function<void(const TemplateRequest&)> callback) {
  return startRoutine(ieLoadObjectAsync(std::move(path), std::move(callback)));
}

void GameMgr::GameStopCoroutine(const engine::RoutineHandle& handle) { stopRoutine(handle); }

void GameMgr::GameStopAllCoroutine(const engine::RoutineHandle&) { stopAllRoutines(); }

}  // namespace VelmoFramework
