// The saved map's text on its own: what is written, that it reads back exactly in any
// locale, and which texts and records the check refuses before anything is spawned.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/random.hpp"
#include "engine/core/tests/comma_locale.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"

using namespace VelmoFramework;
using engine::Vec3;

namespace {

// A valid record whose fields are set away from the values a sparse record reads back with
// (gravityScale and mass would be 1, the lists empty), so a field dropped on the way shows up in a
// comparison. The child sets only its position and leaves the rest as constructed.
ModelObjectData Knife() {
  ModelObjectData d;
  d.id = "Knife";
  d.objectName = "Object_0";
  d.objectType = "ObjectID";
  d.pos = Vec3(1.5f, -2.25f, 0.75f);
  d.rot = Vec3(0.0f, 90.0f, 12.5f);
  d.scale = Vec3(1.0f, -1.0f, 2.0f);
  d.gravityScale = 0.5f;
  d.mass = 3.0f;
  // Written as 3 then 2, so a writer that sorted the actions would be caught.
  d.listActiveActions = {ActionObjectType::Freeze, ActionObjectType::AutoAim};
  d.paras = {"True", "0.1"};
  ModelObjectData child;
  child.pos = Vec3(0.0f, 0.5f, -0.3f);
  d.childObjects.push_back(child);
  return d;
}

// Compares with exact equality, no tolerance, and descends into the children. The ASSERT on the
// child count leaves only the current call, which keeps the loop from indexing past the end of the
// shorter list.
void ExpectSame(const ModelObjectData& a, const ModelObjectData& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.objectName, b.objectName);
  EXPECT_EQ(a.objectType, b.objectType);
  EXPECT_EQ(a.pos, b.pos);
  EXPECT_EQ(a.rot, b.rot);
  EXPECT_EQ(a.scale, b.scale);
  EXPECT_EQ(a.gravityScale, b.gravityScale);
  EXPECT_EQ(a.mass, b.mass);
  EXPECT_EQ(a.listActiveActions, b.listActiveActions);
  EXPECT_EQ(a.paras, b.paras);
  ASSERT_EQ(a.childObjects.size(), b.childObjects.size());
  for (size_t i = 0; i < a.childObjects.size(); ++i) ExpectSame(a.childObjects[i], b.childObjects[i]);
}

// One record of `fields` (JSON members, without braces) in a map of its own.
std::string MapOf(const std::string& fields) { return "{\"objects\":[{" + fields + "}]}"; }
// The smallest accepted placement: pos has no z, which reads as 0, while rot needs all three of
// its members.
const std::string kPlace = R"("pos":{"x":1,"y":2},"rot":{"x":0,"y":0,"z":0},"scale":{"x":1,"y":1,"z":1})";
// Must stay below kPlace, because globals of one source file are initialised in the order they are
// defined. On its own this is a complete record that passes the check, so the refusal cases can
// start from it and spoil one thing.
const std::string kKnife = R"("id":"Knife","objectName":"k","objectType":"ObjectID",)" + kPlace;

}  // namespace

TEST(SavedMapText, IsOneLineWithTheKeysInTheirOrder) {
  const std::string text = MapDataToText(ModelMapData{{Knife()}});
  EXPECT_EQ(text.find('\n'), std::string::npos);
  const std::vector<std::string> keys{
      "\"id\"",   "\"objectName\"",   "\"objectType\"",        "\"pos\"",  "\"rot\"", "\"scale\"", "\"gravityScale\"",
      "\"mass\"", "\"childObjects\"", "\"listActiveActions\"", "\"paras\""};
  // Each search starts at the previous key's position instead of at 0, which makes the loop test
  // order and not just presence.
  size_t at = 0;
  for (const std::string& k : keys) {
    const size_t found = text.find(k, at);
    ASSERT_NE(found, std::string::npos) << k << " in order in " << text;
    at = found;
  }
  // Actions as their numbers, parameters as text, the z of every position.
  EXPECT_NE(text.find("\"listActiveActions\":[3,2]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"pos\":{\"x\":1.5,\"y\":-2.25,\"z\":0.75}"), std::string::npos) << text;
  // This is the child's position. A whole number still gets its ".0", and -0.3f is written in its
  // short form, not as the longer decimal it has when widened to double.
  EXPECT_NE(text.find("\"pos\":{\"x\":0.0,\"y\":0.5,\"z\":-0.3}"), std::string::npos) << text;
}

class SavedMapInCommaLocale : public engine::testing::CommaLocale {};

// Every number comes back as the same 32-bit float, whatever the locale's decimal point.
TEST_F(SavedMapInCommaLocale, NumbersReadBackBitForBit) {
  // A fixed seed gives the same 300 records on every run, so a failure can be repeated.
  engine::Random rng(7);
  ModelMapData map;
  for (int i = 0; i < 300; ++i) {
    ModelObjectData d = Knife();
    // Dividing by 1.7 gives values with long binary fractions. It also keeps x within about 353
    // and y within about 295, near enough to the origin that the reader accepts the record.
    d.pos =
        Vec3(rng.floatRange(-600.0f, 600.0f), rng.floatRange(-500.0f, 500.0f), rng.floatRange(-100.0f, 100.0f)) / 1.7f;
    d.rot = Vec3(rng.floatRange(0.0f, 360.0f), rng.floatRange(0.0f, 360.0f), rng.floatRange(0.0f, 360.0f));
    // The sizes stay under 100, above which a scale is refused. The negative y is a mirrored
    // object and has to be accepted, and 1/3 has no finite decimal form.
    d.scale = Vec3(rng.floatRange(0.01f, 99.0f), -rng.floatRange(0.01f, 99.0f), 1.0f / 3.0f);
    d.mass = rng.floatRange(1e-6f, 1e6f);
    // So small that a fixed number of decimals would print it as zero; it survives only if the
    // writer keeps significant digits.
    d.gravityScale = -rng.floatRange(0.0f, 1e-30f);
    d.childObjects[0].pos = Vec3(rng.floatRange(-1.0f, 1.0f), 1e-7f, rng.floatRange(-1.0f, 1.0f));
    map.objects.push_back(d);
  }
  const std::string text = MapDataToText(map);
  const SavedMapRead read = ReadMapText(text);
  ASSERT_TRUE(read.readable) << read.why;
  EXPECT_TRUE(read.refused.empty());
  ASSERT_EQ(read.map.objects.size(), map.objects.size());
  for (size_t i = 0; i < map.objects.size(); ++i) ExpectSame(read.map.objects[i], map.objects[i]);
}

TEST(SavedMapRead, TextsThatLoadNothing) {
  // Valid text to cut pieces from, so the truncated cases differ from a loadable map only in where
  // they end.
  const std::string good = MapDataToText(ModelMapData{{Knife(), Knife()}});
  struct Case {
    std::string name;
    std::string text;
  };
  // The random bytes get an explicit length because a plain C string would stop at the null inside
  // them. In the broken UTF-8 case, 0xC3 announces a two-byte character but "(" is no continuation
  // byte.
  std::vector<Case> cases{
      {"top level list", "[" + good + "]"},
      {"top level text", "\"objects\""},
      {"objects not a list", R"({"objects":{"0":{}}})"},
      {"no objects", R"({"object":[]})"},
      {"random bytes", std::string("\x8f\x01\xff{\"objects\":[]}\x00\x13", 20)},
      {"broken UTF-8 in a name", "{\"objects\":[{\"id\":\"\xc3(\"}]}"},
      {"nesting past the limit", std::string(600, '[') + std::string(600, ']')},
      {"nested objects past the limit", "{\"objects\":[" + std::string(600, '{') + std::string(600, '}') + "]}"}};
  // The shortest cut leaves just the opening brace, the longest lacks only the closing one. Even
  // that last text must load nothing, not the two records it holds in full.
  for (size_t cut : {size_t(1), good.size() / 3, good.size() / 2, good.size() - 1})
    cases.push_back({"truncated at " + std::to_string(cut), good.substr(0, cut)});
  for (const Case& c : cases) {
    const SavedMapRead read = ReadMapText(c.text);
    EXPECT_FALSE(read.readable) << c.name;
    EXPECT_FALSE(read.why.empty()) << c.name;
    EXPECT_TRUE(read.map.objects.empty()) << c.name;
  }
  // Empty text is the exception: it counts as a readable map without objects, not as a failure.
  const SavedMapRead empty = ReadMapText("");
  EXPECT_TRUE(empty.readable);
  EXPECT_TRUE(empty.map.objects.empty());
}

// Each record is checked on its own: a refused one stays in its place, empty, and the
// others load.
TEST(SavedMapRead, RecordsTheCheckRefuses) {
  struct Case {
    const char* name;
    std::string fields;
  };
  const std::string place = kPlace;
  // Most entries append a second copy of a key to the good record. That can replace a value but
  // not remove a key, so "no pos" cuts the text before pos instead. The limits are met closely:
  // (800, 600.5) lies about 1000.3 from the origin though each coordinate is below 1000, and 1e39
  // fits a double but not a float.
  const std::vector<Case> cases{
      {"id not text", R"("id":5,"objectName":"k","objectType":"ObjectID",)" + place},
      {"name not text", R"("id":"Knife","objectName":["k"],"objectType":"ObjectID",)" + place},
      {"unknown objectType", R"("id":"Knife","objectName":"k","objectType":"MapName",)" + place},
      {"undeclared id", R"("id":"NotAnItem","objectName":"k","objectType":"ObjectID",)" + place},
      {"undeclared number", R"("id":"99999","objectName":"k","objectType":"ObjectID",)" + place},
      {"the None id", R"("id":"None","objectName":"k","objectType":"ObjectID",)" + place},
      {"an ObjectID as a PrefabName", R"("id":"Knife","objectName":"k","objectType":"PrefabName",)" + place},
      {"no template", R"("id":"Katana","objectName":"k","objectType":"ObjectID",)" + place},
      {"no pos", kKnife.substr(0, kKnife.find(",\"pos\"")) + R"(,"rot":{"x":0,"y":0,"z":0})"},
      {"pos not an object", kKnife + R"(,"pos":[1,2])"},
      {"pos.x as text", kKnife + R"(,"pos":{"x":"NaN","y":0})"},
      {"pos.x beyond the float range", kKnife + R"(,"pos":{"x":1e39,"y":0})"},
      {"rot without z", kKnife + R"(,"rot":{"x":0,"y":0})"},
      {"far from the origin", kKnife + R"(,"pos":{"x":800,"y":600.5})"},
      {"scale 0", kKnife + R"(,"scale":{"x":1,"y":0,"z":1})"},
      {"scale above 100", kKnife + R"(,"scale":{"x":1,"y":1,"z":-100.5})"},
      {"gravity as text", kKnife + R"(,"gravityScale":"1")"},
      {"mass 0", kKnife + R"(,"mass":0)"},
      {"name of 257 bytes",
       R"("id":"Knife","objectType":"ObjectID","objectName":")" + std::string(257, 'n') + "\"," + place},
      {"actions not a list", kKnife + R"(,"listActiveActions":3)"},
      {"an action as text", kKnife + R"(,"listActiveActions":["Freeze"])"},
      {"paras not a list", kKnife + R"(,"paras":"True")"},
      {"a parameter as a number", kKnife + R"(,"paras":["True",1])"},
      {"children not a list", kKnife + R"(,"childObjects":{})"},
      {"a child far away", kKnife + R"(,"childObjects":[{)" + place + R"(},{"pos":{"x":2000,"y":0},)" +
                               R"("rot":{"x":0,"y":0,"z":0},"scale":{"x":1,"y":1,"z":1}}])"},
  };
  // Answers false for Katana alone, so that otherwise valid record is refused for want of a
  // template and the other cases depend on the reader's own checks.
  const TemplateCheck noKatana = [](const ResourceKey& key) { return !(key == ResourceKey(ObjectID::Katana)); };
  for (const Case& c : cases) {
    // Later keys win in nlohmann's parser, so a case's own key overrides the good one.
    const std::string text =
        "{\"objects\":[{" + kKnife + "},{" + c.fields + "},{" + kKnife + R"(,"objectName":"last"}]})";
    // The bad record sits between two good ones, which shows that reading continues past it and
    // that the third record keeps index 2.
    const SavedMapRead read = ReadMapText(text, noKatana);
    ASSERT_TRUE(read.readable) << c.name << ": " << read.why;
    ASSERT_EQ(read.map.objects.size(), 3u) << c.name;
    // Has to be an ASSERT, since the next line reads refused[0]. Each entry pairs the record's
    // index with the reason.
    ASSERT_EQ(read.refused.size(), 1u) << c.name;
    EXPECT_EQ(read.refused[0].first, 1u) << c.name;
    EXPECT_TRUE(read.map.objects[1].id.empty()) << c.name;
    EXPECT_EQ(read.map.objects[0].id, "Knife") << c.name;
    EXPECT_EQ(read.map.objects[2].objectName, "last") << c.name;
  }
}

TEST(SavedMapRead, MissingOptionalKeysTakeTheirDefaults) {
  // The unknown nested key must be skipped without harm. Of the three action numbers only 3 is
  // declared, so 999 and -1 vanish without the record being refused.
  const SavedMapRead read =
      ReadMapText(MapOf(kKnife + R"(,"unknownKey":{"deep":[1,2]},"listActiveActions":[999,3,-1])"));
  ASSERT_TRUE(read.readable);
  // The message reads refused[0] only when the assertion fails, and then the list is not empty.
  ASSERT_TRUE(read.refused.empty()) << read.refused[0].second;
  const ModelObjectData& d = read.map.objects.at(0);
  EXPECT_EQ(d.pos, Vec3(1.0f, 2.0f, 0.0f));
  EXPECT_EQ(d.gravityScale, 1.0f);
  EXPECT_EQ(d.mass, 1.0f);
  EXPECT_TRUE(d.childObjects.empty());
  EXPECT_TRUE(d.paras.empty());
  // Undeclared actions are dropped, the declared one kept.
  EXPECT_EQ(d.listActiveActions, std::vector<ActionObjectType>{ActionObjectType::Freeze});
  // A record with no id loads nothing and is no fault.
  const SavedMapRead blank = ReadMapText(MapOf(kPlace));
  EXPECT_TRUE(blank.refused.empty());
  EXPECT_TRUE(blank.map.objects.at(0).id.empty());
}

TEST(SavedMapRead, AtMostTwoThousandRecordsAreKept) {
  std::string text = "{\"objects\":[";
  // The comma goes before every record but the first, as JSON allows no trailing one.
  for (int i = 0; i < 2500; ++i) text += (i ? ",{" : "{") + kKnife + "}";
  text += "]}";
  const SavedMapRead read = ReadMapText(text);
  ASSERT_TRUE(read.readable);
  EXPECT_EQ(read.map.objects.size(), SavedMapLimits::kMaxRecords);
  // 2500 records minus the 2000 kept. Going over the cap does not make the text unreadable, and as
  // no record here is refused, Skipped() gives the same 500.
  EXPECT_EQ(read.overCap, 500u);
  EXPECT_EQ(read.Skipped(), 500u);
}
