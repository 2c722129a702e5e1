#pragma once
// The saved-map manager: built by the root at start-up, last of its managers (through the
// factory the sandbox registers), and holding only the root so far. Nothing is saved or
// loaded yet.
#include <string>

#include "engine/core/math.hpp"

namespace VelmoFramework {

class GameMgr;

// One placed object of a saved map, as far as respawning it reads it; the rest of the record
// comes with saving and loading maps.
struct ModelObjectData {
  std::string id;          // the ObjectID's name
  std::string objectName;  // the object's name in the arena
  engine::Vec3 pos{0.0f};
  engine::Vec3 rot{0.0f};  // local Euler angles, degrees
  engine::Vec3 scale{1.0f};
};

class SaveLoadMapMgr {
 public:
  explicit SaveLoadMapMgr(GameMgr* root) : gameMgr(root) {}
  SaveLoadMapMgr(const SaveLoadMapMgr&) = delete;
  SaveLoadMapMgr& operator=(const SaveLoadMapMgr&) = delete;

  GameMgr* gameMgr = nullptr;
};

}  // namespace VelmoFramework
