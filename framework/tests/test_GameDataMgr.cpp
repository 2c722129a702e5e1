// The game-data tables over small fixture tables, the shipped tables, and the mod-file loader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameDataMgr.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;
namespace fs = std::filesystem;

namespace {

// The ".." is left in the path for the file system to resolve, so the assets folder itself must
// exist for the fixtures to be found.
const fs::path kFixtures = fs::path(TUMBLE_ASSETS_DIR) / ".." / "framework" / "tests" / "fixtures";

// Points the resource root at a folder and starts the static lists afresh.
class TablesTest : public ::testing::Test {
 protected:
  // Must run before a GameDataMgr is built, since the constructor reads the tables. The caches are
  // cleared so that nothing read under the former root is served again, and the two lists because
  // they are static and would carry ids over from an earlier test.
  void UseRoot(const fs::path& root) {
    engine::Resources::setRoot(root);
    engine::Resources::clearCaches();
    GameConfig::itemsLiving.clear();
    GameConfig::humansId.clear();
  }
  // Undoes UseRoot for whatever test runs next in the same process: an empty root, empty caches
  // and empty static lists.
  void TearDown() override {
    engine::Resources::setRoot({});
    engine::Resources::clearCaches();
    GameConfig::itemsLiving.clear();
    GameConfig::humansId.clear();
  }
};

class FixtureTables : public TablesTest {
 protected:
  // Runs before each test body, so a test on this fixture can build its GameDataMgr in its first
  // line.
  void SetUp() override { UseRoot(kFixtures / "Good"); }
};

}  // namespace

TEST_F(FixtureTables, LoadWithoutProblems) {
  const GameDataMgr data(nullptr);
  // The streamed front() is evaluated only when the check fails, which means the list has an
  // entry, so it is never called on an empty list.
  EXPECT_TRUE(data.problems().empty()) << data.problems().front();
  EXPECT_EQ(data.dataItems.size(), 8u);
  EXPECT_EQ(data.dataActions.size(), 17u);
  // The list and the map having the same size shows that no two action rows share a key.
  EXPECT_EQ(data.dictDataActions.size(), 17u);

  const DataWeapon knife = data.GetDataWeapon(ObjectID::Knife);
  EXPECT_EQ(knife.name, "Knife");
  // Plain equality works for these floats because 0.5, -45 and 30.5 have exact binary forms.
  EXPECT_EQ(knife.mass, 0.5f);
  EXPECT_EQ(knife.rotationSpawnZ, -45.0f);
  EXPECT_EQ(knife.spriteUIPath, "Sprites/Items,knife");
  EXPECT_EQ(data.GetDataActionItem(ActionObjectType::Walk).angleOfCircle, 30.5f);
  EXPECT_EQ(data.GetDataActionItem(ActionObjectType::Active).spritePath, "Sheet,active");
}

TEST_F(FixtureTables, CharacterSumsCountEachBodyPartOnce) {
  const GameDataMgr data(nullptr);
  // 5.5 + 12 + 10 + 9 + 4 + 1.5 + 13 + 10 + 5.25, in table order.
  EXPECT_EQ(data.GetMassCharacter(ObjectID::TomatoMan), 70.25f);
  EXPECT_EQ(data.GetTotalHealthCharacter(ObjectID::TomatoMan), 680.0f);
  EXPECT_EQ(data.GetTotalMassHand(ObjectID::TomatoMan), 5.5f);
  // 28.25 is 13 + 10 + 5.25, the last three terms of the sum above. The terms are multiples of
  // 0.25, so the float sums come out exact and can be compared with equality.
  EXPECT_EQ(data.GetTotalMassLeg(ObjectID::TomatoMan), 28.25f);
  EXPECT_EQ(data.GetDataPartCharacter(ObjectID::TomatoMan, BodyType::Foot).health, 50.0f);
  // Written with other header spellings, CR LF ends and a blank line, rows out of order.
  EXPECT_EQ(data.dictCsvDataChar.at(ObjectID::MetalMan).size(), 9u);
  EXPECT_EQ(data.GetMassCharacter(ObjectID::MetalMan), 85.0f);
  // With the rows out of order, a lookup that went by position instead of by body type would give
  // another part's numbers here.
  EXPECT_EQ(data.GetDataPartCharacter(ObjectID::MetalMan, BodyType::Head).mass, 6.0f);
  EXPECT_EQ(data.GetDataPartCharacter(ObjectID::MetalMan, BodyType::UpperBody).health, 300.0f);
}

TEST_F(FixtureTables, MissingRowsThrowNamingWhatWasAsked) {
  const GameDataMgr data(nullptr);
  // WoodMan's row has an empty para5, so it has no body-part table.
  EXPECT_FALSE(data.dictCsvDataChar.contains(ObjectID::WoodMan));
  // Written as try and catch because the message is checked as well as the type. FAIL ends the
  // test if the call returns, and an exception of another type passes this handler and fails the
  // test in gtest.
  try {
    (void)data.GetMassCharacter(ObjectID::WoodMan);
    FAIL() << "no table, no sum";
  } catch (const MissingKeyError& e) {
    EXPECT_STREQ(e.what(), "no body-part table for WoodMan");
  }
  // These ids fail for want of a body-part table: the first through the lookup of a single part,
  // the second through a sum. Neither may answer with a zero.
  EXPECT_THROW((void)data.GetDataPartCharacter(ObjectID::AlienBug, BodyType::Head), MissingKeyError);
  EXPECT_THROW((void)data.GetTotalMassHand(ObjectID::Knife), MissingKeyError);
  try {
    (void)data.GetDataWeapon(ObjectID::RocketS400);
    FAIL() << "no row";
  } catch (const MissingKeyError& e) {
    EXPECT_STREQ(e.what(), "no item row for ObjectID RocketS400");
  }
  // 999 lies beyond the last declared ObjectID, 229. It must end in the same error as a declared
  // id without a row.
  EXPECT_THROW((void)data.GetDataWeapon(static_cast<ObjectID>(999)), MissingKeyError);
  // An item without a row is an error here too, not an item that counts as shown.
  EXPECT_THROW((void)data.IsHideItem(ObjectID::Pistol), MissingKeyError);
}

TEST_F(FixtureTables, CategoryQueries) {
  const GameDataMgr data(nullptr);
  EXPECT_EQ(data.GetCategoryWeapon(ObjectID::TomatoMan), CategoryItemType::Living);
  EXPECT_EQ(data.GetCategoryWeapon(ObjectID::Bomb), CategoryItemType::Explosive);
  // RocketS400 has no item row in this table, so GetDataWeapon throws for it, yet the category
  // query answers FireArm. Callers cannot use this query to learn whether an item has a row.
  EXPECT_EQ(data.GetCategoryWeapon(ObjectID::RocketS400), CategoryItemType::FireArm);
  // The ids come back in table order, and a category without rows gives an empty list instead of
  // an error.
  EXPECT_EQ(data.GetWeaponsGroup(CategoryItemType::Stabbing),
            (std::vector<ObjectID>{ObjectID::Knife, ObjectID::Katana}));
  EXPECT_TRUE(data.GetWeaponsGroup(CategoryItemType::Weather).empty());
  // The row flag alone hides the bomb: the setting lists are still empty.
  EXPECT_TRUE(data.hideItemsAndroid.empty());
  EXPECT_TRUE(data.IsHideItem(ObjectID::Bomb));
  EXPECT_FALSE(data.IsHideItem(ObjectID::Knife));
}

TEST_F(FixtureTables, LivingAndHumanListsFollowTableOrder) {
  // Nothing is read from this object: building it fills the static lists checked below. The exact
  // comparison holds because UseRoot emptied them beforehand.
  const GameDataMgr data(nullptr);
  EXPECT_EQ(GameConfig::itemsLiving,
            (std::vector<ObjectID>{ObjectID::TomatoMan, ObjectID::AlienBug, ObjectID::MetalMan, ObjectID::WoodMan}));
  // "TRUE" and "true" mark humans; "false" and an empty para3 do not.
  EXPECT_EQ(GameConfig::humansId, (std::vector<ObjectID>{ObjectID::TomatoMan, ObjectID::MetalMan}));
}

TEST_F(FixtureTables, CategoryMapsViewTheConfigLists) {
  const GameDataMgr data(nullptr);
  EXPECT_EQ(data.dictActionOfCategoryItem.size(), 9u);
  EXPECT_EQ(data.dictMiniActionOfCategoryItem.size(), 9u);
  // Comparing the data pointers shows that the map holds a view of the config list and not a copy.
  // A change to the config list is therefore seen through the map, and the list must outlive the
  // manager.
  EXPECT_EQ(data.dictActionOfCategoryItem.at(CategoryItemType::Living).data(), GameConfig::actionLiving.data());
  EXPECT_EQ(data.dictActionOfCategoryItem.at(CategoryItemType::Living).size(), GameConfig::actionLiving.size());
  EXPECT_EQ(data.dictMiniActionOfCategoryItem.at(CategoryItemType::FireArm).data(),
            GameConfig::miniActionFireArm.data());
  EXPECT_EQ(data.dictActionOfCategoryItem.at(CategoryItemType::Mechanics).data(), GameConfig::actionMechanics.data());
  // These three are what is left of the twelve categories after the nine with a list. They have no
  // key at all, so the query throws instead of giving an empty list.
  for (const CategoryItemType none : {CategoryItemType::Power, CategoryItemType::Tool, CategoryItemType::Weather}) {
    EXPECT_FALSE(data.dictActionOfCategoryItem.contains(none));
    EXPECT_FALSE(data.dictMiniActionOfCategoryItem.contains(none));
    EXPECT_THROW((void)data.GetActionsCategoryItem(none), MissingKeyError);
  }
  // Here the ids of the config list are resolved to full action rows, in the list's order.
  const std::vector<DataAction> material = data.GetActionsCategoryItem(CategoryItemType::Material);
  // A fatal check, because the loop indexes both lists with one counter and material[0] is read
  // after it.
  ASSERT_EQ(material.size(), GameConfig::actionMaterial.size());
  for (std::size_t i = 0; i < material.size(); ++i) EXPECT_EQ(material[i].actionId, GameConfig::actionMaterial[i]);
  EXPECT_EQ(material[0].name, "Freeze");
}

TEST_F(FixtureTables, SettingListsSkipBadNamesAndFillOnce) {
  // The unknown name is dropped without ending the parse, and the blank and the small letter in "
  // katana" do not matter.
  EXPECT_EQ(GameDataMgr::ParseItemList("Knife,NoSuchItem, katana"),
            (std::vector<ObjectID>{ObjectID::Knife, ObjectID::Katana}));
  // Six pieces give four ids: the empty piece and the undeclared 999 are dropped, 35 is read as
  // the number of None, and the repeated Knife stays. Code that uses such a list must cope with
  // None and with duplicates.
  EXPECT_EQ(GameDataMgr::ParseItemList("METALMAN,,Knife,knife,35,999"),
            (std::vector<ObjectID>{ObjectID::MetalMan, ObjectID::Knife, ObjectID::Knife, ObjectID::None}));
  EXPECT_TRUE(GameDataMgr::ParseItemList("").empty());

  GameDataMgr data(nullptr);
  EXPECT_FALSE(data.isLoadedItemNew);
  // The first call fills the list and the second must add nothing, or the size below would be 56
  // instead of 28. Building the manager does not load the list, as the flag shows.
  data.LoadDataItemNew();
  data.LoadDataItemNew();
  EXPECT_TRUE(data.isLoadedItemNew);
  ASSERT_EQ(data.newItems.size(), 28u);  // every name of the built-in setting, once
  EXPECT_EQ(data.newItems.front(), ObjectID::TitanSonar);
  EXPECT_EQ(data.newItems.back(), ObjectID::TankM1128);
  EXPECT_TRUE(data.IsNewItem(ObjectID::SnowMan));
  EXPECT_FALSE(data.IsNewItem(ObjectID::Knife));

  data.LoadDataItemHide();
  // The flag is set although both lists stay empty, so it records that loading has run. An empty
  // list does not mean that it has not.
  EXPECT_TRUE(data.isLoadedItemHide);
  EXPECT_TRUE(data.hideItemsAndroid.empty());
  EXPECT_TRUE(data.hideItemsIOS.empty());
}

TEST_F(TablesTest, BrokenTablesReportTableLineAndColumn) {
  UseRoot(kFixtures / "Broken");
  // Must come before the manager, because the tables are read and their problems logged during
  // construction.
  engine::log::Capture capture;
  const GameDataMgr data(nullptr);
  const std::vector<std::string> expected = {
      "Broken/dataItems.csv: line 2, column 3 (mass): \"0,5\" is not a number (the decimal point is '.')",
      "Broken/dataItems.csv: line 3, column 5 (groupType): \"Stabing\" is not a declared CategoryItemType",
      "Broken/dataItems.csv: line 6, column 9 (isHideItem): \"maybe\" is not true or false",
      "Broken/dataItems.csv: line 4: Knife already has a row",
      "Broken/dataItems.csv: line 5 (para3): \"yes\" is not true or false",
      "Broken/dataItems.csv: line 5 (para5): TomatoMan names the missing body-part table \"Characters/noSuchTable\"",
      "Broken/Characters/dataTwice.csv: line 4, column 3 (health): \"x\" is not a number (the decimal point is '.')",
      "Broken/Characters/dataTwice.csv: line 3: Head already has a row",
      "Broken/dataAction.csv: line 1, column 3: header \"name\" names a column already named",
      "Broken/dataAction.csv: line 4: Active already has a row",
  };
  // Looks for each line anywhere in the problems, so neither their order nor further entries
  // matter. Each problem must be both kept in problems() and written to the log.
  for (const std::string& line : expected) {
    EXPECT_NE(std::find(data.problems().begin(), data.problems().end(), line), data.problems().end()) << line;
    EXPECT_TRUE(capture.contains(line)) << "logged: " << line;
  }
  // Listed actions without a row are named once each, however many lists hold them.
  const auto missingActive = std::count_if(data.problems().begin(), data.problems().end(), [](const std::string& p) {
    return p.find("no row for AutoAim") != std::string::npos;
  });
  // The check is for exactly one: none would mean the gap went unreported, and more would mean it
  // was repeated for each list that holds AutoAim.
  EXPECT_EQ(missingActive, 1);
  // The first Knife row stays; its bad mass cell is left at zero.
  EXPECT_EQ(data.GetDataWeapon(ObjectID::Knife).name, "Knife");
  EXPECT_EQ(data.GetDataWeapon(ObjectID::Knife).mass, 0.0f);
  EXPECT_EQ(data.GetDataActionItem(ActionObjectType::Active).name, "Active");
  // TomatoMan is missing from this list because its para3 cell says "yes", which is reported and
  // does not count as true.
  EXPECT_EQ(GameConfig::humansId, std::vector<ObjectID>{ObjectID::MetalMan});
  // The first of two Head rows is the one looked up; the sums still walk both.
  EXPECT_EQ(data.GetDataPartCharacter(ObjectID::MetalMan, BodyType::Head).mass, 5.0f);
  // The 12 is made up of the 5 of the first Head row and 7 from the other rows. A duplicate body
  // part is reported but still weighs in the sum.
  EXPECT_EQ(data.GetMassCharacter(ObjectID::MetalMan), 12.0f);
}

TEST_F(TablesTest, MissingTablesAreReported) {
  UseRoot(kFixtures / "NoSuchFolder");
  const GameDataMgr data(nullptr);
  // The whole list is compared, so a missing action table gives one message and no further line
  // for each action that the config lists name.
  EXPECT_EQ(data.problems(), (std::vector<std::string>{"dataItems: missing table", "dataAction: missing table"}));
  EXPECT_TRUE(data.dataItems.empty());
  // The fixture row for Knife says Stabbing. FireArm is the answer given when there is no row, as
  // for RocketS400 above.
  EXPECT_EQ(data.GetCategoryWeapon(ObjectID::Knife), CategoryItemType::FireArm);
}

// --- The shipped tables ------------------------------------------------------------------

TEST_F(TablesTest, ShippedTablesLoadCleanly) {
  UseRoot(TUMBLE_ASSETS_DIR);
  const GameDataMgr data(nullptr);
  EXPECT_TRUE(data.problems().empty()) << data.problems().front();
  // One action row per action, in declaration order.
  ASSERT_EQ(data.dataActions.size(), engine::enumCount<ActionObjectType>());
  // The position in the table must equal the position in the enumeration. A row inserted or moved
  // in the shipped file fails here even if each action still has its row.
  for (std::size_t i = 0; i < data.dataActions.size(); ++i) {
    EXPECT_EQ(data.dataActions[i].actionId, engine::enumValues<ActionObjectType>()[i]);
    EXPECT_FALSE(data.dataActions[i].name.empty());
  }
  // The list layout opens a row only when the kind changes from None.
  for (const auto& [category, actions] : data.dictActionOfCategoryItem) {
    // front() needs a list with at least one entry, so a category with an empty action list must
    // not be in this map.
    EXPECT_NE(data.GetDataActionItem(actions.front()).category, CategoryAction::None) << engine::enumName(category);
  }
  // Items are sorted by category, so each category's rows form one run.
  std::vector<CategoryItemType> runs;
  // Notes the category each time it changes from one row to the next. Rows of Living, Living,
  // Stabbing leave the two entries Living and Stabbing.
  for (const DataWeapon& row : data.dataItems) {
    if (runs.empty() || runs.back() != row.groupType) runs.push_back(row.groupType);
  }
  // Sorting goes by the declared number of the category. If Living came back after Stabbing, the
  // runs would be Living, Stabbing, Living and this check would fail.
  EXPECT_TRUE(std::is_sorted(runs.begin(), runs.end()));
  EXPECT_EQ(std::adjacent_find(runs.begin(), runs.end()), runs.end());
}

TEST_F(TablesTest, ShippedHumanBodiesArePlausible) {
  UseRoot(TUMBLE_ASSETS_DIR);
  // Sums over the parts of one table, with the head's mass kept apart so that its share of the
  // whole can be checked.
  struct Body {
    float mass = 0.0f;
    float health = 0.0f;
    float head = 0.0f;
  };
  // Reads one body-part table straight through the serializer, without a GameDataMgr, so it needs
  // no item row that names the table. The checks inside do not stop the test, and each carries the
  // path because the lambda runs for three tables.
  auto read = [](const char* path) {
    CsvReport report;
    const auto asset = engine::Resources::find(path, engine::AssetKind::Text);
    EXPECT_FALSE(asset.empty()) << path;
    // An unreadable file becomes an empty text, so it shows up as a wrong row count below instead
    // of stopping here.
    const auto rows = CSVSerializer::Deserialize<DataCharacter>(engine::files::readText(asset).value_or(""), &report);
    EXPECT_TRUE(report.ok()) << path;
    EXPECT_EQ(rows.size(), 9u) << path;
    Body body;
    std::vector<BodyType> seen;
    for (const DataCharacter& part : rows) {
      body.mass += part.mass;
      body.health += part.health;
      if (part.bodyType == BodyType::Head) body.head = part.mass;
      EXPECT_GT(part.mass, 0.0f) << path;
      EXPECT_GT(part.health, 0.0f) << path;
      seen.push_back(part.bodyType);
    }
    // Sorting brings equal parts next to each other, where adjacent_find sees them. With nine rows
    // and nine declared body types, no repeat also means that no part is missing.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << path << ": a body part twice";
    return body;
  };
  const Body tomato = read("Characters/dataTomatoMan");
  const Body plastic = read("Characters/dataPlasticMan");
  const Body metal = read("Characters/dataMetalMan");
  for (const Body& b : {tomato, plastic, metal}) {
    // The 0.1 beyond 60 and 80 lets a total that misses a bound by float rounding still pass.
    EXPECT_GE(b.mass, 59.9f);
    EXPECT_LE(b.mass, 80.1f);
    // Allows the head 7 to 9 percent of the body: for a mass of 70, between 4.9 and 6.3.
    EXPECT_NEAR(b.head / b.mass, 0.08f, 0.01f);
  }
  EXPECT_GT(metal.mass, tomato.mass);
  EXPECT_GT(metal.health, tomato.health);
  EXPECT_GT(metal.health, plastic.health);
}

// --- Mod files ---------------------------------------------------------------------------

namespace {

// gtest builds a new fixture object for each test, so each one gets a folder of its own, while the
// item tables come from the Good fixtures.
class ModFiles : public FixtureTables {
 protected:
  void Write(const std::string& name, const std::string& text) {
    std::string error;
    // A failed ASSERT returns from this helper only, which must return void for it. The calling
    // test goes on and is marked as failed.
    ASSERT_TRUE(engine::files::writeText(folder.path() / name, text, &error)) << error;
  }
  engine::testing::TempFolder folder;
};

}  // namespace

TEST_F(ModFiles, LoadsTheTemplatesAndSkipsTheRest) {
  // Written before a.tumblemob on purpose for the order check below: the records must come out by
  // file name, not in the order of writing.
  Write("b.tumblemob", R"({"idItem":29,"itemName":"Steel Guy","parts":[],"unknownKey":1})");
  Write("a.tumblemob", R"({"idItem":11,"itemName":"Boom"})");
  Write(".tumblemob", R"({"idItem":27,"itemName":""})");  // a mod saved with an empty name
  Write("c.tumblemob", R"({"idItem":5,"itemName":"Chainsaw mod"})");
  Write("d.tumblemob", R"({"idItem":999,"itemName":"Future"})");
  Write("e.tumblemob", R"({"idItem":"29","itemName":"Quoted id"})");
  Write("f.tumblemob", R"({"idItem":28,"itemName":7})");
  Write("g.tumblemob", "{\"idItem\":28,");
  Write("h.tumblemob", "[1,2]");
  Write("notes.txt", R"({"idItem":28,"itemName":"Any name is read"})");
  // Valid content with a template id, so its name alone must keep it out. The leading dot is not
  // what decides, as .tumblemob is loaded.
  Write(".b.tumblemob.tmp-12-3", R"({"idItem":28,"itemName":"Half written"})");
  // The name alone is as long as the limit, and the JSON around it pushes the file over. The
  // record is otherwise acceptable, so size is the one ground for refusing it.
  Write("huge.tumblemob", "{\"idItem\":28,\"itemName\":\"" + std::string(GameDataMgr::kMaxMobFileBytes, 'x') + "\"}");
  // A folder that bears the extension must not be read or counted as a mod.
  ASSERT_TRUE(engine::files::createFolders(folder.path() / "sub.tumblemob"));

  engine::log::Capture capture;
  GameDataMgr data(nullptr);
  // The four are .tumblemob, a.tumblemob, b.tumblemob and notes.txt. The extension is therefore no
  // condition for loading, and an empty item name is accepted.
  EXPECT_EQ(data.LoadDataMob(folder.path().string()), 4);
  std::vector<std::string> names;
  for (const auto& m : data.dataMob) names.push_back(m->itemName);
  EXPECT_EQ(names, (std::vector<std::string>{"", "Boom", "Steel Guy", "Any name is read"}));
  // Index 2 is b.tumblemob after sorting, whose idItem 29 is the number of MetalMan.
  EXPECT_EQ(data.dataMob[2]->idItem, ObjectID::MetalMan);
  for (const char* skipped :
       {"c.tumblemob", "d.tumblemob", "e.tumblemob", "f.tumblemob", "g.tumblemob", "h.tumblemob", "huge.tumblemob"}) {
    const auto lines = capture.texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.starts_with("mod file skipped: ") && l.find(skipped) != std::string::npos;
    })) << skipped;
  }
  EXPECT_FALSE(capture.contains("Half written"));
}

TEST_F(ModFiles, ANamedPipeAmongThemIsRefusedAtOnceAndTheRestLoad) {
  Write("a.tumblemob", R"({"idItem":11,"itemName":"Boom"})");
  // By name the pipe falls between the two good files, so loading the second one shows that the
  // loader went on past it.
  const fs::path pipe = folder.path() / "b.tumblemob";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  Write("c.tumblemob", R"({"idItem":29,"itemName":"Steel Guy"})");

  engine::log::Capture capture;
  GameDataMgr data(nullptr);
  // Opening a pipe for reading blocks until a writer comes, so the loader runs on its own thread
  // and this one keeps a time limit. The future from std::async waits in its destructor, so a
  // stuck loader has to be released before the test can end.
  auto loaded = std::async(std::launch::async, [&] { return data.LoadDataMob(folder.path().string()); });
  if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Release a reader stuck on the pipe, so the test fails instead of hanging.
    int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    // With O_NONBLOCK the open returns -1 at once if nobody is reading the pipe. If a reader is
    // waiting, the open lets it proceed and the close then gives it the end of the file.
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << "the mod loader waited on a named pipe";
  }
  // get() waits for the loader to finish, so it must come before data.dataMob and the captured
  // lines are read on this thread.
  EXPECT_EQ(loaded.get(), 2);
  ASSERT_EQ(data.dataMob.size(), 2u);
  EXPECT_EQ(data.dataMob[0]->itemName, "Boom");
  EXPECT_EQ(data.dataMob[1]->itemName, "Steel Guy");
  const auto lines = capture.texts();
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), "mod file skipped: cannot read " + pipe.string() + ": not a regular file"),
      1);
}

TEST_F(ModFiles, MissingFolderIsAFirstRun) {
  engine::log::Capture capture;
  GameDataMgr data(nullptr);
  // A folder that does not exist gives zero records and no log line, unlike a file that cannot be
  // used.
  EXPECT_EQ(data.LoadDataMob((folder.path() / "ModFiles/").string()), 0);
  EXPECT_EQ(data.LoadDataMob(std::string()), 0);
  EXPECT_TRUE(data.dataMob.empty());
  EXPECT_TRUE(capture.lines().empty());

  // The no-argument form reads the configured folder.
  const std::string saved = GameConfig::PathSaveModFile;
  // The path is static and shared by the whole process, so it is put back at the end. No fatal
  // check stands in between that could leave the test early.
  GameConfig::PathSaveModFile = folder.path().string() + "/ModFiles/";
  // The ModFiles folder was missing until now, so this relies on writeText creating it.
  Write("ModFiles/x.tumblemob", R"({"idItem":27,"itemName":"x"})");
  EXPECT_EQ(data.LoadDataMob(), 1);
  GameConfig::PathSaveModFile = saved;
}

TEST_F(ModFiles, NameChecksAreExact) {
  GameDataMgr data(nullptr);
  EXPECT_FALSE(data.IsMobFileExits("Untitled"));
  auto record = std::make_shared<DataMobFile>();
  record->idItem = ObjectID::Shotgun;
  record->itemName = "Untitled";
  data.AddMobFile(record);
  EXPECT_TRUE(data.IsMobFileExits("Untitled"));
  // Letter case and a trailing blank count here, unlike in the item names that ParseItemList
  // reads.
  EXPECT_FALSE(data.IsMobFileExits("untitled"));
  EXPECT_FALSE(data.IsMobFileExits("Untitled "));
  // Compares pointers: the manager appends the caller's record itself, so later changes to it are
  // seen through the list.
  EXPECT_EQ(data.dataMob.back(), record);
}

// The catalogue fields: the icon's bytes, the category by number and the listing flag.
TEST(DataMobFileReader, ReadsTheCatalogueFieldsOrRefusesTheRecord) {
  // item tells whether a record is expected. If so, the last three fields are compared; if not,
  // why must equal the error and those fields are not looked at.
  struct Case {
    const char* text;
    bool item;
    const char* why;
    std::vector<std::uint8_t> icon;
    CategoryItemType category;
    bool isUsing;
  };
  // The first row fixes what absent fields mean: no icon, Living, and in use. The others probe the
  // borders: bytes 0 and 255 are kept while 256 and -1 are refused, and category 11 is the last
  // one declared. A null iconData counts as absent.
  const Case cases[] = {
      {R"({"idItem":27})", true, "", {}, CategoryItemType::Living, true},
      {R"({"idItem":27,"iconData":[137,80,0,255],"category":1,"isUsing":false})",
       true,
       "",
       {137, 80, 0, 255},
       CategoryItemType::Stabbing,
       false},
      {R"({"idItem":27,"category":11,"iconData":null})", true, "", {}, CategoryItemType::Weather, true},
      {R"({"idItem":27,"category":99})", false, "category 99 is not a category", {}, CategoryItemType::Living, true},
      {R"({"idItem":27,"category":-1})", false, "category -1 is not a category", {}, CategoryItemType::Living, true},
      {R"({"idItem":27,"category":"Living"})",
       false,
       "category is not a whole number",
       {},
       CategoryItemType::Living,
       true},
      {R"({"idItem":27,"iconData":[256]})", false, "iconData holds a non-byte", {}, CategoryItemType::Living, true},
      {R"({"idItem":27,"iconData":[-1]})", false, "iconData holds a non-byte", {}, CategoryItemType::Living, true},
      {R"({"idItem":27,"iconData":"iVBOR"})", false, "iconData is not an array", {}, CategoryItemType::Living, true},
      {R"({"idItem":27,"isUsing":1})", false, "isUsing is not true or false", {}, CategoryItemType::Living, true},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto record = ReadDataMobFile(c.text, &error);
    // Fatal, because the checks below use the record. The first case that goes the wrong way
    // therefore ends the whole table.
    ASSERT_EQ(record != nullptr, c.item) << c.text << " " << error;
    if (!record) {
      EXPECT_EQ(error, c.why) << c.text;
      continue;
    }
    EXPECT_EQ(record->iconData, c.icon) << c.text;
    EXPECT_EQ(record->category, c.category) << c.text;
    EXPECT_EQ(record->isUsing, c.isUsing) << c.text;
  }
}

TEST(DataMobFileReader, ReadsOnlyTemplatesWithDeclaredIds) {
  struct Case {
    const char* text;
    bool item;
    const char* why;
  };
  // An absent idItem reads as 0, which is Knife and no template. 18446744073709551615 is the
  // largest unsigned 64-bit number and must be refused under its full value, not wrapped to -1.
  // 28.0 is refused for its form although its value is whole, and a leading UTF-8 byte order mark
  // is skipped.
  const Case cases[] = {
      {R"({"idItem":27})", true, ""},
      {R"({"itemName":null,"idItem":11})", true, ""},
      {R"({})", false, "template Knife holds no mod item"},
      {R"({"idItem":-1})", false, "idItem -1 is not an item"},
      {R"({"idItem":18446744073709551615})", false, "idItem 18446744073709551615 is not an item"},
      {R"({"idItem":28.0})", false, "idItem is not a whole number"},
      {R"({"idItem":true})", false, "idItem is not a whole number"},
      {R"({"idItem":28,"itemName":["a"]})", false, "itemName is not a text"},
      {"", false, ""},
      {"\xEF\xBB\xBF{\"idItem\":28}", true, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto record = ReadDataMobFile(c.text, &error);
    // Not fatal, as the record is never dereferenced here, so the remaining cases still run.
    EXPECT_EQ(record != nullptr, c.item) << c.text;
    if (!c.item) {
      EXPECT_FALSE(error.empty()) << c.text;
      // A row with an empty why asks only that some error text is given and leaves its wording
      // open.
      if (*c.why) {
        EXPECT_EQ(error, c.why) << c.text;
      }
    }
  }
}
