/*
 * Pins the numbers and names of the game's enumerations, because stored data refers to them by
 * either one. A table of spot checks goes through numberOf, which picks the enumeration from its
 * name as text and resolves the entry in it. expectDense then checks the total count and that the
 * values run from zero without a gap. The remaining tests cover the one numbering with a gap, the
 * tolerant parsing of stored text and the type names. Adding an entry to an enumeration checked
 * here means raising its count as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/enums.hpp"
#include "framework/GameEnums.hpp"
#include "framework/MaterialConfig.hpp"
#include "framework/RemoteConfigMgr.hpp"

using VelmoFramework::MaterialName;
using VelmoFramework::RemoteKey;
using VelmoFramework::SoundID;

namespace {

// The views point at string literals, so the constexpr table owns no text and nothing can dangle.
struct Entry {
  std::string_view type;
  std::string_view name;
  std::int32_t number;
};

// Looks the name up in the enumeration called `type` and reports its number, or none.
std::optional<std::int32_t> numberOf(std::string_view type, std::string_view name) {
  // The argument's value is ignored; its type alone selects E. That is how the chain below turns a
  // type name known at run time into a compile-time enumeration.
  auto find = [&]<class E>(E) -> std::optional<std::int32_t> {
    const auto v = engine::enumFromName<E>(name);
    if (!v) return std::nullopt;
    // The number must also lead back to the same name.
    if (engine::enumName(*v) != name) return std::nullopt;
    return engine::toUnderlying(*v);
  };
  // An enumeration used in the spot checks needs a line in this chain. Without one the test fails
  // below with its name, and the empty result then fails the number check too.
  if (type == "ObjectID") return find(ObjectID{});
  if (type == "PrefabName") return find(PrefabName{});
  if (type == "UIName") return find(UIName{});
  if (type == "CategoryItemType") return find(CategoryItemType{});
  if (type == "ActionObjectType") return find(ActionObjectType{});
  if (type == "CategoryAction") return find(CategoryAction{});
  if (type == "BodyType") return find(BodyType{});
  if (type == "MaterialType") return find(MaterialType{});
  if (type == "SourceTakeDamage") return find(SourceTakeDamage{});
  if (type == "TeamLivingType") return find(TeamLivingType{});
  if (type == "MapName") return find(MapName{});
  if (type == "SoundID") return find(SoundID{});
  if (type == "CanvasType") return find(CanvasType{});
  if (type == "TutorialType") return find(TutorialType{});
  if (type == "CauseLeaveGame") return find(CauseLeaveGame{});
  if (type == "MaterialName") return find(MaterialName{});
  if (type == "RemoteKey") return find(RemoteKey{});
  ADD_FAILURE() << "no enumeration " << type;
  return std::nullopt;
}

// Values are stored by number, so a dropped or reordered entry shows up as a shifted
// number somewhere after it: the spot checks are spread over each list.
constexpr Entry kSpotChecks[] = {
    {"ObjectID", "Knife", 0},
    {"ObjectID", "CrossbowArrow", 6},
    {"ObjectID", "Shotgun", 11},
    {"ObjectID", "TomatoMan", 27},
    {"ObjectID", "PlasticMan", 28},
    {"ObjectID", "MetalMan", 29},
    {"ObjectID", "None", 35},
    {"ObjectID", "AlienBug", 98},
    {"ObjectID", "ZombieMan", 123},
    {"ObjectID", "PetrolGas", 137},
    {"ObjectID", "LevelWater", 138},
    {"ObjectID", "LevelAcid", 139},
    {"ObjectID", "LevelLava", 140},
    {"ObjectID", "Hwasong", 145},
    {"ObjectID", "TeslaCoil", 155},
    {"ObjectID", "WoolSheep", 157},
    {"ObjectID", "TitanDrillMan", 202},
    {"ObjectID", "Titan5", 212},
    {"ObjectID", "Snow", 213},
    {"ObjectID", "Rain", 214},
    {"ObjectID", "Sunny", 215},
    {"ObjectID", "Fog", 216},
    {"ObjectID", "DustStorm", 217},
    {"ObjectID", "GunRX78", 218},
    {"ObjectID", "RocketS400", 229},
    {"PrefabName", "BaseCube", 0},
    {"PrefabName", "CrossbowArrow", 12},
    {"PrefabName", "Rope", 43},
    {"PrefabName", "BlackHole", 68},
    {"PrefabName", "LaserBullet", 79},
    {"PrefabName", "WoolSheep", 82},
    {"PrefabName", "SnowSplash", 102},
    {"PrefabName", "BulletDrillMan", 105},
    {"UIName", "PopupRate", 4},
    {"UIName", "UISaveLoad", 6},
    {"UIName", "UIScreenMobData", 10},
    {"CategoryItemType", "Power", 5},
    {"CategoryItemType", "Weather", 11},
    {"ActionObjectType", "Record", 5},
    {"ActionObjectType", "Controll", 16},
    {"CategoryAction", "Anim", 2},
    {"BodyType", "Foot", 8},
    {"MaterialType", "Fabric", 6},
    {"SourceTakeDamage", "Explosion", 2},
    {"TeamLivingType", "None", 3},
    {"MapName", "Map5", 4},
    {"SoundID", "BulletNavalExplosion", 10},
    {"SoundID", "LaserShot", 11},
    {"CanvasType", "CanvasPopupGeneral", 4},
    {"TutorialType", "UsePower", 8},
    {"TutorialType", "UseYonduArrow", 11},
    {"CauseLeaveGame", "ShowAds", 2},
    {"MaterialName", "GrayScale", 0},
    {"RemoteKey", "NewItem", 4},
    {"RemoteKey", "HideItemIOS", 8},
};

// Checks that the value at place i has the number i. A failed count returns from this helper only,
// so the enumerations listed after it are still checked.
template <class E>
void expectDense(std::size_t count) {
  // Adds the enumeration's name to failures from this call, which would otherwise show the same
  // source line for each type.
  SCOPED_TRACE(std::string(engine::enumTypeName<E>()));
  const auto values = engine::enumValues<E>();
  ASSERT_EQ(values.size(), count);
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(engine::toUnderlying(values[i]), static_cast<std::int32_t>(i));
}

}  // namespace

TEST(GameEnums, NamesKeepTheirNumbers) {
  for (const auto& e : kSpotChecks) {
    SCOPED_TRACE(std::string(e.type) + "::" + std::string(e.name));
    // An empty optional equals no number, so a name that has been removed or respelled fails here
    // as well as one that has moved.
    EXPECT_EQ(numberOf(e.type, e.name), e.number);
  }
}

TEST(GameEnums, ValuesRunFromZeroInDeclarationOrder) {
  // The count is the last number plus one: RocketS400 is 229, so ObjectID has 230 values. An entry
  // added at the end passes the spot checks and is caught by this count.
  expectDense<ObjectID>(230);
  expectDense<PrefabName>(106);
  expectDense<CategoryItemType>(12);
  expectDense<ActionObjectType>(17);
  expectDense<CategoryAction>(3);
  expectDense<BodyType>(9);
  expectDense<MaterialType>(7);
  expectDense<SourceTakeDamage>(3);
  expectDense<TeamLivingType>(4);
  expectDense<MapName>(5);
  expectDense<SoundID>(12);
  expectDense<CanvasType>(5);
  expectDense<TutorialType>(12);
  expectDense<CauseLeaveGame>(3);
  expectDense<RemoteKey>(9);
}

TEST(GameEnums, UINameSkipsFive) {
  // The ten values are 0 to 4 and 6 to 10, so place and number part ways after the gap: place 4
  // holds 4 but place 5 holds 6. expectDense would fail on this enumeration.
  const auto values = engine::enumValues<UIName>();
  ASSERT_EQ(values.size(), 10u);
  EXPECT_FALSE(engine::enumIsDeclared(static_cast<UIName>(5)));
  // A number inside the range is still refused when no entry has it, so the parser has to look at
  // the declared values and not just at the bounds.
  EXPECT_EQ(engine::enumParse<UIName>("5"), std::nullopt);
  EXPECT_EQ(engine::enumParse<UIName>("6"), UIName::UISaveLoad);
  EXPECT_EQ(engine::toUnderlying(values[4]), 4);
  EXPECT_EQ(engine::toUnderlying(values[5]), 6);
}

TEST(GameEnums, StoredNamesParseTolerantly) {
  struct Case {
    std::string_view text;
    std::optional<ObjectID> expected;
  };
  // Blanks are dropped around the text but not inside it, so " katana " is found and "Metal Man"
  // is not. A number must belong to a declared value: 229 is the last, and 230 and -1 give
  // nothing.
  const Case cases[] = {
      {"metalman", ObjectID::MetalMan},  // saved maps ignore letter case
      {" katana ", ObjectID::Katana},    // surrounding blanks
      {"\tTNT\r\n", ObjectID::TNT},
      {"TVBLAST", ObjectID::TVBlast},
      {"29", ObjectID::MetalMan},  // mod files store the number
      {"229", ObjectID::RocketS400},
      {"230", std::nullopt},  // one past the end
      {"-1", std::nullopt},
      {"Metal Man", std::nullopt},
      {"MetalMan2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + std::string(c.text) + "\"");
    EXPECT_EQ(engine::enumParse<ObjectID>(c.text), c.expected);
  }
  // Two enumerations that share a name resolve in their own table.
  EXPECT_EQ(engine::enumParse<PrefabName>("crossbowarrow"), PrefabName::CrossbowArrow);
  // The same name stands for 12 in one enumeration and 6 in the other, so a stored number means
  // nothing without its type.
  EXPECT_EQ(engine::toUnderlying(PrefabName::CrossbowArrow), 12);
  EXPECT_EQ(engine::toUnderlying(ObjectID::CrossbowArrow), 6);
}

TEST(GameEnums, TypeNamesAreBare) {
  // Stored keys and log lines carry the bare type name, also for the namespaced ones.
  EXPECT_EQ(engine::enumTypeName<ObjectID>(), "ObjectID");
  EXPECT_EQ(engine::enumTypeName<SoundID>(), "SoundID");
  EXPECT_EQ(engine::enumTypeName<RemoteKey>(), "RemoteKey");
}
