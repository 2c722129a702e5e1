#pragma once
// The saved-map manager: built by the root at start-up, last of its managers (through the
// factory the sandbox registers), and holding only the root so far. Nothing is saved or
// loaded yet.
namespace VelmoFramework {

class GameMgr;

class SaveLoadMapMgr {
 public:
  explicit SaveLoadMapMgr(GameMgr* root) : gameMgr(root) {}
  SaveLoadMapMgr(const SaveLoadMapMgr&) = delete;
  SaveLoadMapMgr& operator=(const SaveLoadMapMgr&) = delete;

  GameMgr* gameMgr = nullptr;
};

}  // namespace VelmoFramework
