#pragma once
// The saved-map manager: built by the root at start-up, last of its managers (through the
// factory the sandbox registers). It writes the arena's registry to a numbered slot file,
// "{data folder}/map{n}", as one line of JSON, and reads a slot back as checked records for
// GameplayMgr::LoadMap to recreate. Slot files are player files: a read never writes, a
// save replaces only its own slot, atomically, and a file that cannot be read is refused
// with a message and left as it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "framework/GameEnums.hpp"
#include "framework/PrefabConfig.hpp"

namespace engine {
class GameObject;
}

namespace VelmoFramework {

class GameMgr;

// One placed object of a saved map, or one direct child of it (a child record has an empty
// id, objectName and objectType, and no children). The file's keys come in the order
// id, objectName, objectType, pos, rot, scale, gravityScale, mass, childObjects,
// listActiveActions, paras; the members keep the respawn's first five in front.
struct ModelObjectData {
  std::string id;          // the ObjectID's or PrefabName's name; empty: not recreated
  std::string objectName;  // the object's name in the arena
  engine::Vec3 pos{0.0f};  // local position; a root is placed at z = 0, a child keeps its z
  engine::Vec3 rot{0.0f};  // local Euler angles, degrees
  engine::Vec3 scale{1.0f};
  std::string objectType;  // "ObjectID" or "PrefabName"
  float gravityScale = 1.0f;
  float mass = 1.0f;
  std::vector<ModelObjectData> childObjects;
  std::vector<ActionObjectType> listActiveActions;
  std::vector<std::string> paras;
};

struct ModelMapData {
  std::vector<ModelObjectData> objects;
};

// Declared with the saved records and never written or read.
ENGINE_ENUM(ActionApplyToHuman, std::int32_t, (ApplyClothes)(ApplyAccessory))
struct ModelActionApplyToHuman {
  ActionApplyToHuman applyType = ActionApplyToHuman::ApplyClothes;
  std::string originObject;
  std::string targetApply;
  std::string targetBodyPart;
};
struct ModelBodyPartData {};

// --- The record text (SaveLoadMapFormat.cpp: no scene behind it) ------------------------

// Limits of the check a saved map passes before anything is spawned.
struct SavedMapLimits {
  static constexpr std::size_t kMaxRecords = 2000;
  static constexpr float kMaxDistance = 1000.0f;  // from the origin
  static constexpr float kMaxScale = 100.0f;      // per component, in magnitude; 0 is refused too
  static constexpr std::size_t kMaxNameBytes = 256;
};

// Compact, one line; numbers in the shortest text that reads back as the same float.
std::string MapDataToText(const ModelMapData& map);

// Whether a registered template stands behind a key; none takes every key.
using TemplateCheck = std::function<bool(const ResourceKey& key)>;

// A saved map read and checked. A record that fails the check is left in its place as an
// empty record (recreated by nothing), so records keep their numbers in `objects`.
struct SavedMapRead {
  bool readable = false;  // false: nothing loads; `why` says what is wrong with the text
  std::string why;
  ModelMapData map;
  // Per refused record: its number and the reason, in file order; records past the cap
  // are counted in `overCap` instead.
  std::vector<std::pair<std::size_t, std::string>> refused;
  std::size_t overCap = 0;
  std::size_t Skipped() const { return refused.size() + overCap; }
};

// Parses the text and checks each record. Empty text is an empty map; anything but a JSON
// object whose `objects` is an array is unreadable.
SavedMapRead ReadMapText(std::string_view text, const TemplateCheck& hasTemplate = {});

// --- The manager -----------------------------------------------------------------------

class SaveLoadMapMgr {
 public:
  using Registry = std::vector<std::pair<engine::Ref<engine::GameObject>, std::optional<ResourceKey>>>;

  explicit SaveLoadMapMgr(GameMgr* root) : gameMgr(root) {}
  SaveLoadMapMgr(const SaveLoadMapMgr&) = delete;
  SaveLoadMapMgr& operator=(const SaveLoadMapMgr&) = delete;

  // "{data folder}/map{n}"; empty without a data folder.
  std::string MapPath(int indexMap) const;

  // Renames every registered object that exists "Object_{k}" in registry order, then writes
  // their records to the slot. False, with "Map {n} could not be saved" shown, when the
  // slot could not be written; the previous file is then as it was.
  bool SaveMap(const Registry& objectsInMap, int indexMap);
  // The records of the registry as SaveMap writes them (renaming included).
  ModelMapData BuildMapData(const Registry& objectsInMap);

  enum class SlotState { Missing, Unreadable, Read };
  struct SlotRead {
    SlotState state = SlotState::Missing;
    SavedMapRead read;
  };
  // Reads and checks slot n, touching nothing on disk: a missing slot is Missing; a slot
  // that is not a regular file, is over the player-file cap, or whose text is unreadable is
  // Unreadable (logged with the reason).
  SlotRead ReadSlot(int indexMap);
  // The slot's map, or none when it is missing or unreadable.
  std::optional<ModelMapData> GetDataMap(int indexMap);

  GameMgr* gameMgr = nullptr;
};

}  // namespace VelmoFramework
