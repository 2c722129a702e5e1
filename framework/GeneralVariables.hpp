#pragma once
// Session state of one run, owned by the root.
#include "framework/GameEnums.hpp"

namespace VelmoFramework {

class GameMgr;

class GeneralVariables {
 public:
  // `currentGameTime`: the scene's game time when the record is made (scaled seconds).
  GeneralVariables(GameMgr* gameMgr, float currentGameTime);

  GameMgr* gameMgr = nullptr;
  bool isPauseGame = false;
  bool isSlowMotion = false;
  float screenWidth = 0.0f;   // visible width in world units
  float screenHeight = 0.0f;  // visible height in world units
  bool isLockGameplay = false;
  int mapSelected = 0;
  // An advert came on screen; the touch loop ends any drag when it sees it, then clears it.
  bool isAdsShowOverlay = false;
  float markTimeEnterGame = 0.0f;  // game time at the start of the session
  bool isShowRateInSession = false;
  CauseLeaveGame causeLeaveGame = CauseLeaveGame::None;

  static inline bool isSnappingMode = false;
};

}  // namespace VelmoFramework
