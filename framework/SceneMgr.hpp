#pragma once
// Switches the one scene between its home half and its gameplay half (two canvas pairs),
// and watches the back key. Going home shows the home screen and empties the sandbox;
// entering play shows the HUD and starts the sandbox on the chosen arena. Exactly one
// back-key watcher runs after either switch; both run on the root, so they live as long as
// the application.
#include "engine/core/routine.hpp"

namespace VelmoFramework {

class GameMgr;

class SceneMgr {
 public:
  // The back key is ignored for this long (game time) after each switch.
  static constexpr float kBackKeyGuardSeconds = 0.2f;

  explicit SceneMgr(GameMgr* root) : gameMgr(root) {}
  SceneMgr(const SceneMgr&) = delete;
  SceneMgr& operator=(const SceneMgr&) = delete;

  // Time scale 1; the home pair on, the gameplay pair off; the home screen shown and the
  // HUD, tutorial and map-slot screens hidden; the home watcher; the sandbox reset.
  void LoadSceneHome();
  // Time scale 1; the interstitial interval counts from now; the gameplay pair on, the
  // home pair off; the HUD shown; the gameplay watcher; the chosen arena entered.
  void LoadGameplay();

  GameMgr* gameMgr = nullptr;
  // Kept after they are stopped; stopping a finished watcher does nothing.
  engine::RoutineHandle corouCheckInputHome;
  engine::RoutineHandle corouCheckInputGameplay;

 private:
  // After the guard, the back key quits the application.
  engine::Routine ieCheckInputHome();
  // After the guard, the back key is read and does nothing: in play it has no effect.
  engine::Routine ieCheckInputGameplay();
  bool BackPressed() const;
  void StopWatchers();
};

}  // namespace VelmoFramework
