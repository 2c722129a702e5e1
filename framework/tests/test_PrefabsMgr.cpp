// The template registry with typed keys, and the sprite registry.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "framework/PrefabConfig.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SpriteConfig.hpp"
#include "framework/SpriteMgr.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;
using engine::GameObject;

namespace {

// Fills only the two fields the registry tests rely on, and leaves the rest of the row as default
// construction gives it. The path is taken by value and moved, so literals and temporaries both
// work.
DataWeapon Row(ObjectID id, std::string prefabPath) {
  DataWeapon row;
  row.id = id;
  row.prefabPath = std::move(prefabPath);
  return row;
}

// A registry over a throw-away asset folder, counting how often each path is loaded.
class PrefabsTest : public ::testing::Test {
 protected:
  // Weapons/katana gets a row in Init but no file here. The missing-template test depends on that
  // gap, so adding the file would break it. The bodies are empty objects, because the tests look
  // at identity, names and load counts, not at content.
  void SetUp() override {
    for (const char* path :
         {"Effects/ElectricShock", "Weapons/chainsaw", "Maps/map3", "Effects/BloodSplash1", "Effects/BloodSplash2",
          "Effects/BloodSplash3", "Effects/BloodSplash4", "ModTemplate/templateModTomato"})
      assets.write(std::string(path) + ".json", "{}");
    assets.use();
    mgr.Init({Row(ObjectID::Chainsaw, "Weapons/chainsaw"), Row(ObjectID::Katana, "Weapons/katana")});
  }
  // The resource root and caches are static and outlive the fixture. Without this reset, a later
  // test could look into a folder that is gone or get entries cached from it.
  void TearDown() override {
    engine::Resources::setRoot({});
    engine::Resources::clearCaches();
  }

  engine::testing::TempAssets assets;
  engine::Scene scene;
  // The loader lambda in mgr uses both scene and this map through the captured this, so both are
  // declared before mgr and destroyed after it.
  std::map<std::string, int> loads;
  PrefabsMgr mgr{nullptr, [this](std::string_view path) {
                   // Counted before the load, so an attempt that finds no file is counted as well.
                   ++loads[std::string(path)];
                   return engine::TemplateLibrary::of(scene).load(path);
                 }};
};

}  // namespace

TEST(ResourceKey, TheEnumerationTypeIsPartOfTheKey) {
  EXPECT_EQ(ResourceKey(PrefabName::LightningExplosion), ResourceKey(PrefabName::LightningExplosion));
  // Equality has to look at the enumeration type as well as the number. The mixed pairs here must
  // differ even where their numbers agree.
  EXPECT_FALSE(ResourceKey(PrefabName::LightningExplosion) == ResourceKey(ObjectID::Chainsaw));
  EXPECT_FALSE(ResourceKey(PrefabName::BaseCube) == ResourceKey(MapName::Map1));
  EXPECT_FALSE(ResourceKey(MapName::Map5) == ResourceKey(ObjectID::Chainsaw));
  // Distinct in an ordered map too, whatever the numbers.
  std::map<ResourceKey, int> m{{PrefabName::TextureFreeze, 1}, {MapName::Map5, 2}, {ObjectID::LightSaberRed, 3}};
  // An ordering that compared numbers alone would merge keys of equal value and leave fewer than
  // three entries.
  EXPECT_EQ(m.size(), 3u);
  EXPECT_EQ(ResourceKey(PrefabName::LightningExplosion).ToString(), "PrefabName.LightningExplosion");
  // A value without an enumerator still prints, with its number in place of the name: 9 gives
  // "MapName.9".
  EXPECT_EQ(ResourceKey(static_cast<MapName>(9)).ToString(), "MapName.9");
}

TEST(PrefabConfig, EveryPrefabNameAndArenaHasItsPath) {
  const auto& table = PrefabConfig::PrefabPath();
  // The five map rows come after the 106 prefab rows. ASSERT ends the test on a wrong size, before
  // back() is called on what might be an empty table.
  ASSERT_EQ(table.size(), 106u + 5u);
  for (const auto& e : table) EXPECT_FALSE(e.path.empty()) << e.key.ToString();
  // Paths can't be derived from enumerator names: this one leads to a file called ElectricShock,
  // and the case of the first letter varies too, as in bulletDrillMan.
  EXPECT_EQ(PrefabConfig::PathOf(PrefabName::LightningExplosion), "Effects/ElectricShock");
  EXPECT_EQ(PrefabConfig::PathOf(PrefabName::BulletNavalTurret), "Bullets/BulletNaval");
  EXPECT_EQ(PrefabConfig::PathOf(PrefabName::EbombExplosion), "Effects/ExplosionEffects/EBombExplosion");
  EXPECT_EQ(PrefabConfig::PathOf(PrefabName::BulletDrillMan), "Bullets/bulletDrillMan");
  EXPECT_EQ(table.back().key, ResourceKey(MapName::Map5));
  EXPECT_EQ(table.back().path, "Maps/map5");
  EXPECT_EQ(PrefabConfig::ModTemplatePath().size(), 4u);
}

TEST_F(PrefabsTest, SameNumberOfDifferentTypesGivesDifferentTemplates) {
  GameObject* shock = mgr.GetPrefab(PrefabName::LightningExplosion);
  GameObject* saw = mgr.GetPrefab(ObjectID::Chainsaw);
  ASSERT_NE(shock, nullptr);
  ASSERT_NE(saw, nullptr);
  EXPECT_NE(shock, saw);
  // The stub file holds no name, so the template's name comes from the last part of its path.
  EXPECT_EQ(shock->name(), "ElectricShock");
  EXPECT_EQ(saw->name(), "chainsaw");
  EXPECT_TRUE(scene.isInStorage(*shock)) << "a template is a prototype, never a live object";
  GameObject* map = mgr.GetPrefab(MapName::Map3);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(loads["Maps/map3"], 1);
}

TEST_F(PrefabsTest, ATemplateIsLoadedOnceAndAgainOnlyWhenDestroyed) {
  GameObject* first = mgr.GetPrefab(PrefabName::LightningExplosion);
  EXPECT_EQ(mgr.GetPrefab(PrefabName::LightningExplosion), first);
  EXPECT_EQ(loads["Effects/ElectricShock"], 1);
  // SetUp registered 113 rows, yet just the one requested path has reached the loader.
  EXPECT_EQ(loads.size(), 1u) << "registration loads nothing";

  scene.destroy(first);
  scene.frame(0.02f);
  // The new pointer is not compared with the old one: first is no longer valid to use, and the
  // allocator may hand out the same address again. The load count is what proves the rebuild.
  GameObject* rebuilt = mgr.GetPrefab(PrefabName::LightningExplosion);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_FALSE(rebuilt->destroyed());
  EXPECT_EQ(loads["Effects/ElectricShock"], 2);
}

TEST_F(PrefabsTest, AMissingTemplateIsEmptyAndAskedForAgain) {
  engine::log::Capture log;
  // Unlike a found template, an empty result is not kept. The second request goes to the loader
  // again, hence two loads but a single warning.
  EXPECT_EQ(mgr.GetPrefab(ObjectID::Katana), nullptr);
  EXPECT_EQ(mgr.GetPrefab(ObjectID::Katana), nullptr);
  EXPECT_EQ(loads["Weapons/katana"], 2);
  int warnings = 0;
  // The comparison yields 0 or 1, so the sum is the number of log lines that mention the path.
  for (const auto& line : log.lines()) warnings += line.text.find("Weapons/katana") != std::string::npos;
  EXPECT_EQ(warnings, 1) << "the library names the path once";
  EXPECT_EQ(mgr.GetPrefab(PrefabName::BulletPistol), nullptr) << "registered, but no file";
}

// Separates two outcomes a caller must tell apart: a key without a row throws, while a row whose
// file is absent gives null.
TEST_F(PrefabsTest, AKeyThatWasNeverRegisteredThrows) {
  EXPECT_THROW(mgr.GetPrefab(ObjectID::Knife), MissingKeyError);
  EXPECT_THROW(mgr.GetPrefab(static_cast<MapName>(7)), MissingKeyError);
  EXPECT_THROW(mgr.GetPrefab(TeamLivingType::Red), MissingKeyError);
  EXPECT_THROW(mgr.GetModTemplatePrefab(ObjectID::Knife), MissingKeyError);
  EXPECT_NE(mgr.GetModTemplatePrefab(ObjectID::TomatoMan), nullptr);
  EXPECT_EQ(mgr.GetModTemplatePrefab(ObjectID::Shotgun), nullptr) << "registered, but no file";
  EXPECT_THROW(mgr.GetPrefab(ObjectID::TomatoMan), MissingKeyError) << "mod templates are a lookup of their own";
}

TEST_F(PrefabsTest, RegistrationKeepsTheFirstRowAndStartsAfreshEachTime) {
  EXPECT_EQ(mgr.dictPrefabs.size(), 106u + 5u + 2u);
  EXPECT_EQ(mgr.dictModPrefabs.size(), 4u);
  engine::log::Capture log;
  mgr.Init({Row(ObjectID::Chainsaw, "Weapons/chainsaw"), Row(ObjectID::Chainsaw, "Weapons/other")});
  // Two rows with one id collapse into a single entry, and both weapon rows from SetUp are
  // dropped: 113 becomes 112.
  EXPECT_EQ(mgr.dictPrefabs.size(), 106u + 5u + 1u);
  EXPECT_EQ(mgr.dictPrefabs.at(ObjectID::Chainsaw).resoucePath, "Weapons/chainsaw");
  EXPECT_TRUE(log.contains("PrefabsMgr: ObjectID.Chainsaw is registered twice; keeping \"Weapons/chainsaw\""));
  EXPECT_THROW(mgr.GetPrefab(ObjectID::Katana), MissingKeyError) << "the old rows are gone";
}

TEST_F(PrefabsTest, TheBloodSplashDrawIsEvenOverTheFourTemplates) {
  // The fixed seed makes the draw sequence repeatable, so the tolerance below can't fail at
  // random.
  engine::Random random(1234);
  std::map<GameObject*, int> counts;
  const int draws = 8000;
  for (int i = 0; i < draws; ++i) ++counts[mgr.GetRandomBloodSplash(random)];
  ASSERT_EQ(counts.size(), 4u);
  for (PrefabName p :
       {PrefabName::BloodSplash1, PrefabName::BloodSplash2, PrefabName::BloodSplash3, PrefabName::BloodSplash4}) {
    // Templates are cached, so this is the same pointer the draws returned and can serve as the
    // key into counts.
    GameObject* t = mgr.GetPrefab(p);
    ASSERT_TRUE(counts.contains(t)) << ResourceKey(p).ToString();
    // A quarter each; 5 standard deviations is about 190.
    EXPECT_NEAR(counts[t], draws / 4, 190) << ResourceKey(p).ToString();
  }
}

// ---- sprites ----

TEST(SpriteMgr, TeamFlagsComeFromTheFlagSheetAndAreCached) {
  // Drops sheets that earlier tests may have cached, so the flags are read afresh from the default
  // root.
  engine::Resources::clearCaches();
  SpriteMgr sprites(nullptr);
  ASSERT_EQ(SpriteConfig::SpritePaths().size(), 3u);
  const std::map<TeamLivingType, std::string> names{{TeamLivingType::Red, "flags_red"},
                                                    {TeamLivingType::Green, "flags_green"},
                                                    {TeamLivingType::Yellow, "flags_yellow"}};
  for (const auto& [team, name] : names) {
    engine::SpritePtr s = sprites.GetSprite(team);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->name, name);
    EXPECT_EQ(sprites.GetSprite(team), s);
  }
  EXPECT_NE(sprites.GetSprite(TeamLivingType::Red), sprites.GetSprite(TeamLivingType::Green));
  EXPECT_THROW(sprites.GetSprite(TeamLivingType::None), MissingKeyError);
  // A prefab key converts to ResourceKey just as a team does, but the sprite registry has no row
  // for it.
  EXPECT_THROW(sprites.GetSprite(PrefabName::BaseCube), MissingKeyError);
}

TEST(SpriteMgr, ASpriteThatCannotBeFoundStaysEmpty) {
  engine::testing::TempAssets empty;
  empty.use();
  {
    // The inner block ends the manager and the log capture before the root is restored below.
    engine::log::Capture log;
    SpriteMgr sprites(nullptr);
    EXPECT_EQ(sprites.GetSprite(TeamLivingType::Red), nullptr);
    // Even when the sheet turns up later, the cached miss stands.
    empty.write("UI/flags.sheet.json", R"({"sprites": [{"name": "flags_red", "size": [4, 4], "shapes": []}]})");
    // This differs from PrefabsMgr, which asks for a missing template again on each request.
    EXPECT_EQ(sprites.GetSprite(TeamLivingType::Red), nullptr);
    // Entries appear on request: the configuration has three rows, but only the one asked for is
    // held, with its empty result.
    EXPECT_EQ(sprites.dictSprites.size(), 1u);
    EXPECT_FALSE(log.lines().empty()) << "the missing sheet is reported";
  }
  engine::Resources::setRoot({});
  engine::Resources::clearCaches();
}
