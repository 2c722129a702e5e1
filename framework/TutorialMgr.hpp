#pragma once
// Kept for the root's field only: the tutorial itself is a screen (UITutorial), and nothing
// builds this manager, so GameMgr::tutorialMgr stays empty.
namespace VelmoFramework {

class GameMgr;

class TutorialMgr {
 public:
  explicit TutorialMgr(GameMgr* root) : gameMgr(root) {}

  GameMgr* gameMgr = nullptr;
};

}  // namespace VelmoFramework
