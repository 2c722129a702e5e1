/*
 * Loads the item, action and body-part tables, indexes them by id and answers the game's questions
 * about them. The constructor runs LoadData, which gathers faults in the data into reports, logs
 * them and keeps them in problems_ instead of stopping. Lookups that need a row throw
 * MissingKeyError when it is absent. The new and hidden item lists and the mod files come later,
 * through their own load calls.
 */
#include "framework/GameDataMgr.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/assets/resources.hpp"
#include "engine/assets/textasset.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"
#include "framework/GameConfig.hpp"
#include "framework/RemoteConfigMgr.hpp"

namespace VelmoFramework {

namespace {

// Falls back to the number when the value has no declared name, so a message still identifies it.
template <engine::NamedEnum E>
std::string NameOf(E v) {
  const std::string_view name = engine::enumName(v);
  return name.empty() ? engine::formatInt(engine::toUnderlying(v)) : std::string(name);
}

// Reads one table asset; the report names the file it came from. Null when the asset is
// missing, which the caller reports in its own words.
template <CsvRecord T>
std::optional<std::vector<T>> ReadTable(std::string_view path, CsvReport& report) {
  // The path stands in as the table's name until the asset is found, so a report on a missing
  // table still says which one.
  report.table = std::string(path);
  const engine::TextAssetPtr asset = engine::TextAssets::load(path);
  if (!asset) return std::nullopt;
  report.table = engine::Resources::displayName(asset->file);
  return CSVSerializer::Deserialize<T>(asset->text, &report);
}

// Only these get an entry in the two action maps. GetActionsCategoryItem therefore throws for
// Power, Tool and Weather instead of returning an empty list.
constexpr CategoryItemType kCategoriesWithActions[] = {
    CategoryItemType::Living,    CategoryItemType::Stabbing, CategoryItemType::FireArm,
    CategoryItemType::Explosive, CategoryItemType::Material, CategoryItemType::Chemical,
    CategoryItemType::Vehicle,   CategoryItemType::Clothes,  CategoryItemType::Mechanics,
};

// Hidden temporaries of atomic writes that never reached their rename.
bool IsWriteTemporary(const std::string& name) {
  // ".a.tmp-1" matches. ".tumblemob" does not, as it lacks the ".tmp-" part, so a mod with an
  // empty name is still loaded.
  return name.size() > 1 && name[0] == '.' && name.find(".tmp-") != std::string::npos;
}

}  // namespace

// The tables are read before the constructor returns. A missing table leaves a line in problems_
// and its rows empty.
GameDataMgr::GameDataMgr(GameMgr* root) : gameMgr(root) { LoadData(); }

void GameDataMgr::Report(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    // Logged before the move on the next line, which may leave the string empty.
    engine::log::error(line);
    problems_.push_back(std::move(line));
  }
}

// The order matters: items come first because their rows name the body-part tables, and the action
// rows must be indexed before the action lists are checked against them.
void GameDataMgr::LoadData() {
  problems_.clear();

  CsvReport itemsReport;
  if (auto rows = ReadTable<DataWeapon>(kItemsTable, itemsReport)) dataItems = std::move(*rows);
  else itemsReport.Add("missing table");
  CsvReport actionsReport;
  const auto actionRows = ReadTable<DataAction>(kActionsTable, actionsReport);
  if (actionRows) dataActions = *actionRows;
  else actionsReport.Add("missing table");

  for (std::size_t r = 0; r < dataItems.size(); ++r) {
    const DataWeapon& row = dataItems[r];
    const std::string where = itemsReport.RowLabel(r + 1);
    // emplace keeps the row already there, so the first row of an id wins. Skipping the rest keeps
    // a repeated id from entering the living and human lists a second time.
    if (!dictDataItems.emplace(row.id, row).second) {
      itemsReport.Add(where + ": " + NameOf(row.id) + " already has a row");
      continue;
    }
    if (row.groupType != CategoryItemType::Living) continue;
    GameConfig::itemsLiving.push_back(row.id);
    // An empty para3 means not a human and is no fault. A text that is not a boolean is reported
    // and also leaves the item out of humansId.
    if (!row.para3.empty()) {
      const std::optional<bool> human = engine::parseBool(row.para3);
      if (!human) itemsReport.Add(where + " (para3): \"" + row.para3 + "\" is not true or false");
      else if (*human) GameConfig::humansId.push_back(row.id);
    }
    if (!row.para5.empty()) {
      CsvReport partsReport;
      if (auto parts = ReadTable<DataCharacter>(row.para5, partsReport)) {
        for (std::size_t p = 0; p < parts->size(); ++p) {
          const BodyType part = (*parts)[p].bodyType;
          // Compares each row with those before it and stops at the first match, giving one
          // message per repeated row. Three Arm rows in a table produce messages for the second
          // and third only.
          for (std::size_t q = 0; q < p; ++q) {
            if ((*parts)[q].bodyType == part) {
              partsReport.Add(partsReport.RowLabel(p + 1) + ": " + NameOf(part) + " already has a row");
              break;
            }
          }
        }
        // Moved only after the duplicate check, which still reads the rows. The body-part problems
        // are reported at once, so they precede the item and action problems in problems_.
        dictCsvDataChar.emplace(row.id, std::move(*parts));
        Report(std::move(partsReport.problems));
      } else {
        itemsReport.Add(where + " (para5): " + NameOf(row.id) + " names the missing body-part table \"" + row.para5 +
                        "\"");
      }
    }
  }

  // A repeated body part keeps its first row.
  for (const auto& [id, rows] : dictCsvDataChar) {
    std::map<BodyType, DataCharacter> byPart;
    // The full row list stays in dictCsvDataChar for the totals, while this map serves lookups of
    // a single part.
    for (const DataCharacter& part : rows) byPart.emplace(part.bodyType, part);
    dictDataCharacters.emplace(id, std::move(byPart));
  }

  for (std::size_t r = 0; r < dataActions.size(); ++r) {
    const DataAction& row = dataActions[r];
    if (!dictDataActions.emplace(row.actionId, row).second) {
      actionsReport.Add(actionsReport.RowLabel(r + 1) + ": " + NameOf(row.actionId) + " already has a row");
    }
  }

  std::set<ActionObjectType> unlisted;
  for (const CategoryItemType category : kCategoriesWithActions) {
    const std::span<const ActionObjectType> actions = GameConfig::ActionsOfCategory(category);
    const std::span<const ActionObjectType> mini = GameConfig::MiniActionsOfCategory(category);
    // Both maps hold views of the static arrays in GameConfig, so nothing is copied and the views
    // stay valid.
    dictActionOfCategoryItem[category] = actions;
    dictMiniActionOfCategoryItem[category] = mini;
    // A listed action without a row would break its menu at the first tap; one message
    // per action, however many lists name it.
    for (const auto list : {actions, mini}) {
      for (const ActionObjectType action : list) {
        // Without an action table every listed action would be reported, so the single "missing
        // table" line stands for them all. The insert comes last because it changes the set and
        // must run only for actions that lack a row.
        if (actionRows && !dictDataActions.contains(action) && unlisted.insert(action).second) {
          actionsReport.Add("no row for " + NameOf(action) + ", which an action list names");
        }
      }
    }
  }

  Report(std::move(itemsReport.problems));
  Report(std::move(actionsReport.problems));
}

// --- Item rows ---------------------------------------------------------------------------

GameDataMgr::DataWeapon GameDataMgr::GetDataWeapon(ObjectID weaponID) const {
  const auto it = dictDataItems.find(weaponID);
  if (it == dictDataItems.end()) throw MissingKeyError("no item row for ObjectID " + NameOf(weaponID));
  return it->second;
}

// Does not throw for an unknown id but answers FireArm. Scanning from the front gives the first
// row of a repeated id, in agreement with dictDataItems.
CategoryItemType GameDataMgr::GetCategoryWeapon(ObjectID id) const {
  for (const DataWeapon& row : dataItems) {
    if (row.id == id) return row.groupType;
  }
  return CategoryItemType::FireArm;
}

// Reads the row list and not the map, so the ids come in table order. A category without items
// gives an empty list.
std::vector<ObjectID> GameDataMgr::GetWeaponsGroup(CategoryItemType groupId) const {
  std::vector<ObjectID> ids;
  for (const DataWeapon& row : dataItems) {
    if (row.groupType == groupId) ids.push_back(row.id);
  }
  return ids;
}

// An item is hidden by its own row or by the Android setting. The row is looked up first, so an id
// without one throws even if the setting names it.
bool GameDataMgr::IsHideItem(ObjectID weaponID) const {
  const auto it = dictDataItems.find(weaponID);
  if (it == dictDataItems.end()) throw MissingKeyError("no item row for ObjectID " + NameOf(weaponID));
  return it->second.isHideItem ||
         std::find(hideItemsAndroid.begin(), hideItemsAndroid.end(), weaponID) != hideItemsAndroid.end();
}

// Searches the list that LoadDataItemNew fills from the setting.
bool GameDataMgr::IsNewItem(ObjectID id) const {
  return std::find(newItems.begin(), newItems.end(), id) != newItems.end();
}

// --- Actions -----------------------------------------------------------------------------

GameDataMgr::DataAction GameDataMgr::GetDataActionItem(ActionObjectType actiontype) const {
  const auto it = dictDataActions.find(actiontype);
  if (it == dictDataActions.end()) throw MissingKeyError("no action row for " + NameOf(actiontype));
  return it->second;
}

// Keeps the order of the category's list. A single listed action without a row makes the whole
// call throw, which is the case LoadData reports in advance.
std::vector<GameDataMgr::DataAction> GameDataMgr::GetActionsCategoryItem(CategoryItemType category) const {
  const auto it = dictActionOfCategoryItem.find(category);
  if (it == dictActionOfCategoryItem.end()) throw MissingKeyError("no action list for category " + NameOf(category));
  std::vector<DataAction> rows;
  rows.reserve(it->second.size());
  for (const ActionObjectType action : it->second) rows.push_back(GetDataActionItem(action));
  return rows;
}

// --- Characters --------------------------------------------------------------------------

const std::vector<GameDataMgr::DataCharacter>& GameDataMgr::CharacterRows(ObjectID characterType) const {
  const auto it = dictCsvDataChar.find(characterType);
  if (it == dictCsvDataChar.end()) throw MissingKeyError("no body-part table for " + NameOf(characterType));
  return it->second;
}

GameDataMgr::DataCharacter GameDataMgr::GetDataPartCharacter(ObjectID characterType, BodyType bodyType) const {
  const auto it = dictDataCharacters.find(characterType);
  // The two lookups throw different messages, so the log tells a character without a table from a
  // table without that part.
  if (it == dictDataCharacters.end()) throw MissingKeyError("no body-part table for " + NameOf(characterType));
  const auto part = it->second.find(bodyType);
  if (part == it->second.end()) {
    throw MissingKeyError("the body-part table of " + NameOf(characterType) + " has no " + NameOf(bodyType) + " row");
  }
  return part->second;
}

float GameDataMgr::PartMass(ObjectID characterType, BodyType bodyType) const {
  return GetDataPartCharacter(characterType, bodyType).mass;
}

// Adds up the rows as the table lists them, so a repeated body part counts each time, whereas
// PartMass sees only its first row.
float GameDataMgr::GetMassCharacter(ObjectID characterType) const {
  float sum = 0.0f;
  for (const DataCharacter& part : CharacterRows(characterType)) sum += part.mass;
  return sum;
}

float GameDataMgr::GetTotalHealthCharacter(ObjectID characterType) const {
  float sum = 0.0f;
  for (const DataCharacter& part : CharacterRows(characterType)) sum += part.health;
  return sum;
}

// Both parts need a row, or the lookup throws. Arm 1.5 and Hand 0.5 give 2.
float GameDataMgr::GetTotalMassHand(ObjectID characterType) const {
  return PartMass(characterType, BodyType::Arm) + PartMass(characterType, BodyType::Hand);
}

float GameDataMgr::GetTotalMassLeg(ObjectID characterType) const {
  return PartMass(characterType, BodyType::UpperLeg) + PartMass(characterType, BodyType::LowerLeg) +
         PartMass(characterType, BodyType::Foot);
}

// --- Lists from the named settings -------------------------------------------------------

std::vector<ObjectID> GameDataMgr::ParseItemList(std::string_view text, bool logEach) {
  std::vector<ObjectID> ids;
  for (const std::string_view piece : engine::split(text, ',')) {
    // An empty setting has nothing to trace; a blank line in the log helps nobody.
    if (logEach && !piece.empty()) engine::log::info(piece);
    // Case is ignored and a name that is no ObjectID is dropped without a message:
    // "knife,nothing,Shotgun" gives Knife and Shotgun.
    if (const std::optional<ObjectID> id = engine::enumParse<ObjectID>(piece, /*ignoreCase=*/true)) ids.push_back(*id);
  }
  return ids;
}

void GameDataMgr::LoadDataItemNew() {
  // Makes the load happen once, so a second call cannot append the same ids again. The settings
  // must therefore be ready before the first call.
  if (isLoadedItemNew) return;
  isLoadedItemNew = true;
  const std::vector<ObjectID> ids =
      ParseItemList(RemoteConfigMgr::GetValueRemoteConfig<std::string>(RemoteKey::NewItem));
  newItems.insert(newItems.end(), ids.begin(), ids.end());
}

// One flag covers both lists, which are read together. Only the Android pieces are written to the
// log.
void GameDataMgr::LoadDataItemHide() {
  if (isLoadedItemHide) return;
  isLoadedItemHide = true;
  const std::vector<ObjectID> android =
      ParseItemList(RemoteConfigMgr::GetValueRemoteConfig<std::string>(RemoteKey::HideItemAndroid), /*logEach=*/true);
  hideItemsAndroid.insert(hideItemsAndroid.end(), android.begin(), android.end());
  const std::vector<ObjectID> ios =
      ParseItemList(RemoteConfigMgr::GetValueRemoteConfig<std::string>(RemoteKey::HideItemIOS));
  hideItemsIOS.insert(hideItemsIOS.end(), ios.begin(), ios.end());
}

// --- Mod files ---------------------------------------------------------------------------

bool GameDataMgr::IsMobFileExits(std::string_view fileName) const {
  // Compares with the name inside the record, not the name of the file on disk. The null test is
  // needed because AddMobFile stores whatever pointer it is given.
  return std::any_of(dataMob.begin(), dataMob.end(),
                     [&](const std::shared_ptr<DataMobFile>& m) { return m && m->itemName == fileName; });
}

void GameDataMgr::AddMobFile(std::shared_ptr<DataMobFile> mobFile) { dataMob.push_back(std::move(mobFile)); }

int GameDataMgr::LoadDataMob() { return LoadDataMob(GameConfig::PathSaveModFile); }

// Appends to dataMob and returns how many records this call added; those already there stay. One
// unusable file costs only itself: it is logged and the loop goes on.
int GameDataMgr::LoadDataMob(const std::string& folder) {
  namespace files = engine::files;
  // Before start-up sets the folder, or before the first mod is saved, there is nothing to read.
  if (folder.empty() || !files::exists(folder)) return 0;
  files::ListOptions options;
  options.includeHidden = true;   // a mod with an empty name is stored as ".tumblemob"
  options.includeSpecial = true;  // a pipe or device among them is refused by name below
  std::string error;
  const std::optional<std::vector<files::Path>> entries = files::list(folder, options, &error);
  // A folder that cannot be listed returns 0 just like an empty one, and only the log tells them
  // apart.
  if (!entries) {
    engine::log::warn("mod files not loaded: " + error);
    return 0;
  }
  int added = 0;
  for (const files::Path& file : *entries) {
    // Skipped before reading and without a warning, so an unfinished write is never taken for a
    // mod.
    if (IsWriteTemporary(file.filename().string())) continue;
    error.clear();
    // A file above the cap fails here and is skipped like one that cannot be read.
    const std::optional<std::string> text = files::readText(file, kMaxMobFileBytes, &error);
    if (!text) {
      engine::log::warn("mod file skipped: " + error);
      continue;
    }
    std::shared_ptr<DataMobFile> record = ReadDataMobFile(*text, &error);
    if (!record) {
      // The path is added because the messages of ReadDataMobFile describe only the content.
      engine::log::warn("mod file skipped: " + file.string() + ": " + error);
      continue;
    }
    dataMob.push_back(std::move(record));
    ++added;
  }
  return added;
}

}  // namespace VelmoFramework
