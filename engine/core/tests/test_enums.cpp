/*
 * Checks the enum macros and the lookups built on them: name from value, value from name, tolerant
 * parsing, conversion from integers, declaration index and JSON. Several enums at the top are
 * shaped for one hazard, such as a gap, an alias, a narrow or unsigned underlying type, or names
 * differing in case alone. Some checks are static assertions, so breaking compile-time use stops
 * the build, and the tests cover the lookups at run time. Exact lookup and tolerant parsing have
 * different rules, and JSON reading follows the exact ones for names.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/curve.hpp"
#include "engine/core/enums.hpp"
#include "engine/core/json.hpp"

namespace enumtest {

// Without explicit values the numbering starts at 0, so the numeric texts parsed below run from 0
// for Wood to 3 for Rubber.
ENGINE_ENUM(Material, int, (Wood)(Metal)(Glass)(Rubber))

// A gap: no value 5.
ENGINE_ENUM(UIName, int, (Home, 0)(Play, 1)(Shop, 2)(Settings, 3)(Pause, 4)(Loading, 6)(Popup))

// Small signed underlying type with negative values and an alias.
ENGINE_ENUM(Tilt, std::int8_t, (Down, -3)(Level, 0)(Flat, 0)(Up, 100))

// Names that differ only in letter case.
ENGINE_ENUM(Gun, unsigned, (Ak47)(AK47)(Uzi))

// A table attached to an enum declared elsewhere.
enum class Legacy : short { A = 10, B = 20 };
// Only the names are listed; the values 10 and 20 come from the enum itself, so the table must
// name existing enumerators.
ENGINE_ENUM_TABLE(Legacy, (A)(B))

// The size of the game's largest enumeration.
ENGINE_ENUM(ObjectID, int, (Item000)(Item001)(Item002)(Item003)(Item004)(Item005)(Item006)(Item007)(Item008)(Item009)(Item010)(Item011)(Item012)(Item013)(Item014)(Item015)(Item016)(Item017)(Item018)(Item019)(Item020)(Item021)(Item022)(Item023)(Item024)(Item025)(Item026)(Item027)(Item028)(Item029)(Item030)(Item031)(Item032)(Item033)(Item034)(None)(Item036)(Item037)(Item038)(Item039)(Item040)(Item041)(Item042)(Item043)(Item044)(Item045)(Item046)(Item047)(Item048)(Item049)(Item050)(Item051)(Item052)(Item053)(Item054)(Item055)(Item056)(Item057)(Item058)(Item059)(Item060)(Item061)(Item062)(Item063)(Item064)(Item065)(Item066)(Item067)(Item068)(Item069)(Item070)(Item071)(Item072)(Item073)(Item074)(Item075)(Item076)(Item077)(Item078)(Item079)(Item080)(Item081)(Item082)(Item083)(Item084)(Item085)(Item086)(Item087)(Item088)(Item089)(Item090)(Item091)(Item092)(Item093)(Item094)(Item095)(Item096)(Item097)(Item098)(Item099)(Item100)(Item101)(Item102)(Item103)(Item104)(Item105)(Item106)(Item107)(Item108)(Item109)(Item110)(Item111)(Item112)(Item113)(Item114)(Item115)(Item116)(Item117)(Item118)(Item119)(Item120)(Item121)(Item122)(Item123)(Item124)(Item125)(Item126)(Item127)(Item128)(Item129)(Item130)(Item131)(Item132)(Item133)(Item134)(Item135)(Item136)(Item137)(Item138)(Item139)(Item140)(Item141)(Item142)(Item143)(Item144)(Item145)(Item146)(Item147)(Item148)(Item149)(Item150)(Item151)(Item152)(Item153)(Item154)(Item155)(Item156)(Item157)(Item158)(Item159)(Item160)(Item161)(Item162)(Item163)(Item164)(Item165)(Item166)(Item167)(Item168)(Item169)(Item170)(Item171)(Item172)(Item173)(Item174)(Item175)(Item176)(Item177)(Item178)(Item179)(Item180)(Item181)(Item182)(Item183)(Item184)(Item185)(Item186)(Item187)(Item188)(Item189)(Item190)(Item191)(Item192)(Item193)(Item194)(Item195)(Item196)(Item197)(Item198)(Item199)(Item200)(Item201)(Item202)(Item203)(Item204)(Item205)(Item206)(Item207)(Item208)(Item209)(Item210)(Item211)(Item212)(Item213)(Item214)(Item215)(Item216)(Item217)(Item218)(Item219)(Item220)(Item221)(Item222)(Item223)(Item224)(Item225)(Item226)(Item227)(Item228)(Item229))

}  // namespace enumtest

namespace other::deeper {
// A char enum in a nested namespace: the lookups called from outside must still find its table,
// and its values must be treated as numbers.
ENGINE_ENUM(Side, char, (Left, 'L')(Right, 'R'))
}

using namespace enumtest;
using engine::enumCount;
using engine::enumFromInt;
using engine::enumFromName;
using engine::enumIndex;
using engine::enumName;
using engine::enumParse;
using engine::enumTypeName;
using engine::enumValues;

// Everything is usable at compile time.
static_assert(enumName(Material::Metal) == "Metal");
static_assert(enumFromName<Material>("Glass") == Material::Glass);
static_assert(enumParse<Material>(" metal ") == Material::Metal);
static_assert(!enumParse<UIName>("5").has_value());
static_assert(enumCount<ObjectID>() == 230);
static_assert(enumName(ObjectID::None) == "None");
// None stands in the slot where Item035 would be, so it is the 36th entry and gets 35 by counting.
static_assert(static_cast<int>(ObjectID::None) == 35);
static_assert(enumTypeName<ObjectID>() == "ObjectID");
static_assert(engine::NamedEnum<other::deeper::Side>);
// The concept has to reject types without a table, so templates constrained by it do not take
// plain integers.
static_assert(!engine::NamedEnum<int>);

TEST(Enums, NamesRoundTripExactly) {
  for (const Material m : enumValues<Material>()) {
    EXPECT_EQ(enumFromName<Material>(enumName(m)), m);
  }
  EXPECT_EQ(enumFromName<Material>("metal"), std::nullopt);   // case-sensitive
  EXPECT_EQ(enumFromName<Material>(" Metal"), std::nullopt);  // no trimming
  EXPECT_EQ(enumFromName<Material>("Metals"), std::nullopt);
  EXPECT_EQ(enumFromName<Material>(""), std::nullopt);
  EXPECT_EQ(enumName(static_cast<Material>(42)), "");
}

TEST(Enums, TolerantParse) {
  struct Case {
    const char* text;
    std::optional<Material> value;
  } cases[] = {
      {" metal ", Material::Metal},
      {"GLASS", Material::Glass},
      {"\tRubber\n", Material::Rubber},
      {"1", Material::Metal},
      {" 3 ", Material::Rubber},
      {"+2", Material::Glass},
      {"4", std::nullopt},
      {"-1", std::nullopt},
      {"1.0", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"Met al", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  // Whitespace is trimmed before both name and number matching. A number must be a whole integer
  // equal to a declared value, so 4 fails as one past Rubber, 1.0 fails on the point, and the
  // twenty-digit text fails rather than wrapping. The text is printed in quotes to make spaces
  // visible when a case fails.
  for (const auto& c : cases) EXPECT_EQ(enumParse<Material>(c.text), c.value) << "'" << c.text << "'";
  // Exact-case mode still trims and takes numbers.
  EXPECT_EQ(enumParse<Material>(" Metal ", false), Material::Metal);
  EXPECT_EQ(enumParse<Material>("metal", false), std::nullopt);
  EXPECT_EQ(enumParse<Material>("2", false), Material::Glass);
}

TEST(Enums, GapsAreNotDeclared) {
  // Popup has no explicit value and follows Loading, so it is 7. The count is of declared names,
  // so it is also 7, not the 8 that a full range from 0 to 7 would give.
  EXPECT_EQ(enumCount<UIName>(), 7u);
  EXPECT_EQ(static_cast<int>(UIName::Popup), 7);
  EXPECT_EQ(enumFromInt<UIName>(5), std::nullopt);
  EXPECT_EQ(enumFromInt<UIName>(6), UIName::Loading);
  EXPECT_EQ(enumParse<UIName>("5"), std::nullopt);
  EXPECT_EQ(enumParse<UIName>("7"), UIName::Popup);
  EXPECT_FALSE(engine::enumIsDeclared(static_cast<UIName>(5)));
  EXPECT_EQ(enumName(static_cast<UIName>(5)), "");
  // The index is the position in the declaration, not the value: Loading is 6 but stands sixth, at
  // index 5.
  EXPECT_EQ(enumIndex(UIName::Loading), 5u);
}

TEST(Enums, ValuesInDeclarationOrderWithAliases) {
  const auto values = enumValues<Tilt>();
  // The alias keeps its own entry, so there are four entries for three distinct values.
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], Tilt::Down);
  EXPECT_EQ(values[3], Tilt::Up);
  EXPECT_EQ(static_cast<int>(Tilt::Down), -3);
  EXPECT_EQ(enumName(Tilt::Flat), "Level");  // alias: first declared name
  EXPECT_EQ(enumFromName<Tilt>("Flat"), Tilt::Level);
  // Level and Flat are both 0 and cannot be told apart once stored, so the index is that of the
  // first, 1.
  EXPECT_EQ(enumIndex(Tilt::Flat), 1u);
  EXPECT_EQ(enumParse<Tilt>("-3"), Tilt::Down);
  EXPECT_EQ(enumParse<Tilt>("100"), Tilt::Up);
  EXPECT_EQ(enumParse<Tilt>("128"), std::nullopt);  // outside int8_t
  EXPECT_EQ(enumFromInt<Tilt>(356), std::nullopt);  // would wrap to 100 in int8_t
  EXPECT_EQ(enumFromInt<Tilt>(-3LL), Tilt::Down);
}

TEST(Enums, ExactCaseWinsOverFoldedMatch) {
  EXPECT_EQ(enumParse<Gun>("AK47"), Gun::AK47);
  EXPECT_EQ(enumParse<Gun>("Ak47"), Gun::Ak47);
  EXPECT_EQ(enumParse<Gun>("ak47"), Gun::Ak47);  // first declared of the folded matches
  EXPECT_EQ(enumParse<Gun>("uZI"), Gun::Uzi);
  // Minus zero is still zero and fits the unsigned type; -1 must be refused, not turned into a
  // huge value.
  EXPECT_EQ(enumParse<Gun>("-0"), Gun::Ak47);
  EXPECT_EQ(enumParse<Gun>("-1"), std::nullopt);
}

TEST(Enums, TableForAnExistingEnumAndOtherNamespaces) {
  EXPECT_EQ(enumName(Legacy::B), "B");
  EXPECT_EQ(enumParse<Legacy>("20"), Legacy::B);
  // Numbers are matched against values, not positions, so 1 does not select B.
  EXPECT_EQ(enumParse<Legacy>("1"), std::nullopt);
  EXPECT_EQ(enumTypeName<Legacy>(), "Legacy");
  using other::deeper::Side;
  EXPECT_EQ(enumName(Side::Right), "Right");
  EXPECT_EQ(enumParse<Side>("left"), Side::Left);
  EXPECT_EQ(enumParse<Side>("82"), Side::Right);  // 'R'
  EXPECT_EQ(enumTypeName<Side>(), "Side");
  EXPECT_EQ(enumName(engine::CurveInterp::Hermite), "Hermite");  // declared inside engine
}

TEST(Enums, TwoHundredThirtyValues) {
  const auto values = enumValues<ObjectID>();
  ASSERT_EQ(values.size(), 230u);
  for (int i = 0; i < 230; ++i) {
    const ObjectID id = values[static_cast<std::size_t>(i)];
    // Checks that the values run from 0 without a gap, which lets i serve as both value and index
    // below.
    ASSERT_EQ(static_cast<int>(id), i);
    const std::string name = i == 35 ? std::string("None")
                                     : "Item" +
                                           std::string(i < 10    ? "00"
                                                       : i < 100 ? "0"
                                                                 : "") +
                                           std::to_string(i);
    ASSERT_EQ(enumName(id), name);
    ASSERT_EQ(enumFromName<ObjectID>(name), id);
    ASSERT_EQ(enumParse<ObjectID>(" " + engine::toLower(name) + " "), id);
    ASSERT_EQ(enumParse<ObjectID>(std::to_string(i)), id);
    ASSERT_EQ(enumIndex(id), static_cast<std::size_t>(i));
  }
  EXPECT_EQ(enumParse<ObjectID>("230"), std::nullopt);
  EXPECT_EQ(enumParse<ObjectID>("Item230"), std::nullopt);
  // The number 35 belongs to None, so the regular name for it does not exist.
  EXPECT_EQ(enumFromName<ObjectID>("Item035"), std::nullopt);
}

TEST(Enums, JsonUsesNames) {
  EXPECT_EQ(engine::dumpJson(engine::toJson(Material::Glass)), "\"Glass\"");
  EXPECT_EQ(engine::dumpJson(engine::toJson(static_cast<UIName>(5))), "5");  // undeclared: number
  Material m = Material::Wood;
  EXPECT_TRUE(engine::readJson(engine::Json("Rubber"), m));
  EXPECT_EQ(m, Material::Rubber);
  EXPECT_TRUE(engine::readJson(engine::Json(1), m));
  EXPECT_EQ(m, Material::Metal);
  EXPECT_FALSE(engine::readJson(engine::Json("rubber"), m));  // authored data: exact names
  EXPECT_FALSE(engine::readJson(engine::Json(9), m));
  // A floating-point number is refused even when it is whole; the integer 1 above was accepted.
  EXPECT_FALSE(engine::readJson(engine::Json(1.0), m));
  EXPECT_FALSE(engine::readJson(engine::Json(nullptr), m));
  // Four failed reads later the target still holds the last good value.
  EXPECT_EQ(m, Material::Metal);
}
