#pragma once
// Saved maps: the arena's placed objects written to and read from numbered files in the
// persistent data folder. Built by the root at start-up, last of its managers.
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
