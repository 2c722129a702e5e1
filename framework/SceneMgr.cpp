/*
 * Each switch sets the time scale, swaps the canvas pairs and popups, replaces the back-key
 * watcher and, last, hands over to the gameplay flow. Both return at once without a root, while a
 * missing popup manager or gameplay flow skips just its own step. The watchers are routines
 * started on the root, and their handles are kept so the next switch can stop them.
 */
#include "framework/SceneMgr.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/input/input.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GameplayFlow.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/TimeMgr.hpp"
#include "framework/UltilsFuntion.hpp"

namespace VelmoFramework {

void SceneMgr::LoadSceneHome() {
  if (!gameMgr) return;
  engine::log::info("SceneMgr: home");
  engine::Scene& scene = gameMgr->scene();
  UltilsFuntion::ChangeTimeScale(scene, 1.0f);
  if (PopupMgr* popups = gameMgr->popupMgr.get()) {
    popups->ActiveCanvasHome();
    popups->DeactiveCanvasGameplay();
    popups->ShowPopup(UIName::UIHome, CanvasType::CanvasMainHome);
    popups->HidePopUp(UIName::UIGameplay);
    popups->HidePopUp(UIName::UITutorial);
    popups->HidePopUp(UIName::UISaveLoad);
  }
  // Both watchers are stopped before the new one starts, even when going home from home. Otherwise
  // two would poll side by side, and the overwritten handle could no longer stop the older one.
  StopWatchers();
  corouCheckInputHome = gameMgr->startRoutine(ieCheckInputHome());
  if (IGameplayFlow* gameplay = gameMgr->gameplayFlow.get()) gameplay->ResetGame();
  else engine::log::error("SceneMgr: no GameplayMgr to reset");
}

void SceneMgr::LoadGameplay() {
  if (!gameMgr) return;
  GeneralVariables* vars = gameMgr->generalVariables.get();
  // Without the shared variables, play starts on map 0.
  const int map = vars ? vars->mapSelected : 0;
  engine::log::info("SceneMgr: play on map " + engine::formatInt(map));
  engine::Scene& scene = gameMgr->scene();
  UltilsFuntion::ChangeTimeScale(scene, 1.0f);
  TimeMgr::lastTimeShowInter = scene.time().time();
  if (PopupMgr* popups = gameMgr->popupMgr.get()) {
    popups->ActiveCanvasGameplay();
    popups->DeactiveCanvasHome();
    popups->HidePopUp(UIName::UIHome);
    popups->ShowPopup(UIName::UIGameplay, CanvasType::CanvasGameplay);
  }
  if (vars) vars->isLockGameplay = false;
  StopWatchers();
  corouCheckInputGameplay = gameMgr->startRoutine(ieCheckInputGameplay());
  if (IGameplayFlow* gameplay = gameMgr->gameplayFlow.get()) gameplay->EnterGame(map);
  else engine::log::error("SceneMgr: no GameplayMgr to enter play with");
}

// Uses the root unchecked; both callers have returned already if it is null.
void SceneMgr::StopWatchers() {
  gameMgr->GameStopCoroutine(corouCheckInputGameplay);
  gameMgr->GameStopCoroutine(corouCheckInputHome);
}

bool SceneMgr::BackPressed() const {
  const engine::InputSystem* input = gameMgr->scene().system<engine::InputSystem>();
  return input && input->backPressed();
}

engine::Routine SceneMgr::ieCheckInputHome() {
  // This wait counts game time, so the switch sets the time scale to 1 before starting the
  // routine; at scale 0 the guard would not run out.
  co_await engine::wait::seconds(kBackKeyGuardSeconds);
  for (;;) {
    if (BackPressed()) {
      gameMgr->QuitApplication();
      co_return;
    }
    co_await engine::wait::nextFrame();
  }
}

engine::Routine SceneMgr::ieCheckInputGameplay() {
  co_await engine::wait::seconds(kBackKeyGuardSeconds);
  for (;;) {
    // Read and dropped: the back key does nothing in play.
    (void)BackPressed();
    co_await engine::wait::nextFrame();
  }
}

}  // namespace VelmoFramework
