#pragma once
// The game's data tables: one row per placeable item ("dataItems"), one per object action
// ("dataAction") and, for every living thing that names one in its para5, a table of its
// body parts. Read once when the root builds the manager; every query is valid from then on.
// Also keeps the new and hidden item lists taken from the named settings, and the player's
// mod-file records.
//
// The tables ship with the game, so a query for something without a row is a bug in the data
// or the caller and throws MissingKeyError naming what was asked for. Problems found while
// loading (a missing table, a cell that does not convert, a repeated id) are logged as errors
// naming the table, line and column, and kept in problems() for tests and tools.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "framework/CSVSerializer.hpp"
#include "framework/DataMobFile.hpp"
#include "framework/GameEnums.hpp"
#include "framework/MissingKeyError.hpp"

namespace VelmoFramework {

class GameMgr;

// One item row.
struct DataWeapon {
  ObjectID id{};
  std::string name;
  float mass = 0.0f;
  float damage = 0.0f;
  CategoryItemType groupType{};
  // "sheet,sprite" picks a named sprite of a sheet (the cell is then quoted).
  std::string spriteUIPath;
  std::string prefabPath;
  float rotationSpawnZ = 0.0f;  // degrees
  bool isHideItem = false;
  bool isCanModEditor = false;
  // Free parameters, parsed by each item's class.
  std::string para1;
  std::string para2;
  std::string para3;
  std::string para4;
  std::string para5;

  static constexpr auto CsvFields() {
    return std::make_tuple(
        MakeCsvField("id", &DataWeapon::id), MakeCsvField("name", &DataWeapon::name),
        MakeCsvField("mass", &DataWeapon::mass), MakeCsvField("damage", &DataWeapon::damage),
        MakeCsvField("groupType", &DataWeapon::groupType), MakeCsvField("spriteUIPath", &DataWeapon::spriteUIPath),
        MakeCsvField("prefabPath", &DataWeapon::prefabPath),
        MakeCsvField("rotationSpawnZ", &DataWeapon::rotationSpawnZ),
        MakeCsvField("isHideItem", &DataWeapon::isHideItem),
        MakeCsvField("isCanModEditor", &DataWeapon::isCanModEditor), MakeCsvField("para1", &DataWeapon::para1),
        MakeCsvField("para2", &DataWeapon::para2), MakeCsvField("para3", &DataWeapon::para3),
        MakeCsvField("para4", &DataWeapon::para4), MakeCsvField("para5", &DataWeapon::para5));
  }
};

// One action row.
struct DataAction {
  ActionObjectType actionId{};
  std::string name;
  std::string spritePath;
  CategoryAction category{};
  bool isTwoState = false;
  bool isOfRound2 = false;     // outer ring of the circular menu
  float angleOfCircle = 0.0f;  // degrees, for outer-ring buttons

  static constexpr auto CsvFields() {
    return std::make_tuple(
        MakeCsvField("actionId", &DataAction::actionId), MakeCsvField("name", &DataAction::name),
        MakeCsvField("spritePath", &DataAction::spritePath), MakeCsvField("category", &DataAction::category),
        MakeCsvField("isTwoState", &DataAction::isTwoState), MakeCsvField("isOfRound2", &DataAction::isOfRound2),
        MakeCsvField("angleOfCircle", &DataAction::angleOfCircle));
  }
};

// One body part of a character; left and right limbs share the row of their BodyType.
struct DataCharacter {
  BodyType bodyType{};
  float mass = 0.0f;
  float health = 0.0f;

  static constexpr auto CsvFields() {
    return std::make_tuple(MakeCsvField("bodyType", &DataCharacter::bodyType),
                           MakeCsvField("mass", &DataCharacter::mass), MakeCsvField("health", &DataCharacter::health));
  }
};

class GameDataMgr {
 public:
  using DataWeapon = VelmoFramework::DataWeapon;
  using DataAction = VelmoFramework::DataAction;
  using DataCharacter = VelmoFramework::DataCharacter;

  static constexpr std::string_view kItemsTable = "dataItems";
  static constexpr std::string_view kActionsTable = "dataAction";
  // Mod files larger than this are skipped unread.
  static constexpr std::uintmax_t kMaxMobFileBytes = 4u * 1024u * 1024u;

  // Keeps the root and reads every table at once.
  explicit GameDataMgr(GameMgr* gameMgr);

  // --- Item rows -------------------------------------------------------------------------
  DataWeapon GetDataWeapon(ObjectID weaponID) const;
  // The first row's category; FireArm for an id without a row.
  CategoryItemType GetCategoryWeapon(ObjectID id) const;
  // Ids of every row of the category, in table order.
  std::vector<ObjectID> GetWeaponsGroup(CategoryItemType groupId) const;
  // The row's flag, or the id is in the Android hidden list (the row must exist).
  bool IsHideItem(ObjectID weaponID) const;
  bool IsNewItem(ObjectID id) const;

  // --- Actions ---------------------------------------------------------------------------
  DataAction GetDataActionItem(ActionObjectType actiontype) const;
  // The rows of the category's action-menu list, in list order. Power, Tool and Weather
  // have no list.
  std::vector<DataAction> GetActionsCategoryItem(CategoryItemType category) const;

  // --- Characters ------------------------------------------------------------------------
  DataCharacter GetDataPartCharacter(ObjectID characterType, BodyType bodyType) const;
  // Sums over the character's rows, each BodyType once.
  float GetMassCharacter(ObjectID characterType) const;
  float GetTotalHealthCharacter(ObjectID characterType) const;
  float GetTotalMassHand(ObjectID characterType) const;  // Arm + Hand
  float GetTotalMassLeg(ObjectID characterType) const;   // UpperLeg + LowerLeg + Foot

  // --- Lists from the named settings (each filled once) ----------------------------------
  void LoadDataItemNew();
  void LoadDataItemHide();
  // Comma-separated ObjectID names, letter case and surrounding blanks ignored; a piece
  // that names no item is skipped and duplicates stay. With logEach every piece is logged.
  static std::vector<ObjectID> ParseItemList(std::string_view text, bool logEach = false);

  // --- Mod files -------------------------------------------------------------------------
  bool IsMobFileExits(std::string_view fileName) const;
  void AddMobFile(std::shared_ptr<DataMobFile> mobFile);
  // Appends the record of every readable mod file in GameConfig::PathSaveModFile, in name
  // order. A missing folder is a first run; a bad or oversized file is skipped with a log
  // line. Returns how many records were added.
  int LoadDataMob();
  // The same over a given folder.
  int LoadDataMob(const std::string& folder);

  // Problems found by the last LoadData, one line each.
  const std::vector<std::string>& problems() const { return problems_; }

  // --- Fields ----------------------------------------------------------------------------
  GameMgr* gameMgr = nullptr;
  std::vector<DataWeapon> dataItems;
  std::map<ObjectID, DataWeapon> dictDataItems;
  std::vector<DataAction> dataActions;
  std::map<ActionObjectType, DataAction> dictDataActions;
  std::map<ObjectID, std::vector<DataCharacter>> dictCsvDataChar;
  std::map<ObjectID, std::map<BodyType, DataCharacter>> dictDataCharacters;
  // Views of the very lists in GameConfig.
  std::map<CategoryItemType, std::span<const ActionObjectType>> dictActionOfCategoryItem;
  std::map<CategoryItemType, std::span<const ActionObjectType>> dictMiniActionOfCategoryItem;
  std::vector<ObjectID> newItems;
  bool isLoadedItemNew = false;
  std::vector<ObjectID> hideItemsAndroid;
  std::vector<ObjectID> hideItemsIOS;
  bool isLoadedItemHide = false;
  std::vector<std::shared_ptr<DataMobFile>> dataMob;
  std::shared_ptr<DataMobFile> mobFileLoaded;

 private:
  void LoadData();
  void Report(std::vector<std::string> lines);
  const std::vector<DataCharacter>& CharacterRows(ObjectID characterType) const;
  float PartMass(ObjectID characterType, BodyType bodyType) const;

  std::vector<std::string> problems_;
};

}  // namespace VelmoFramework
