// The CSV reader: its tokeniser, header matching and cell conversions.
#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/tests/comma_locale.hpp"
#include "framework/CSVSerializer.hpp"
#include "framework/GameDataMgr.hpp"

using namespace VelmoFramework;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// One tokeniser case: the raw text and the rows it must give. The name is only printed when the
// case fails.
struct TokenCase {
  const char* name;
  std::string text;
  Rows rows;
};

// A record with the field kinds the tables do not use themselves.
struct Wide {
  std::int64_t big = 0;
  std::int16_t small = 0;
  std::int32_t count = 0;
  double precise = 0.0;
  std::vector<float> weights;
  std::vector<std::string> tags;
  std::vector<ObjectID> ids;

  // Pairs each header name with a member pointer. Columns are matched by these names and not by
  // position: the table in ArraysSplitAtEveryComma lists its columns in another order and still
  // fills the right members.
  static constexpr auto CsvFields() {
    return std::make_tuple(MakeCsvField("big", &Wide::big), MakeCsvField("small", &Wide::small),
                           MakeCsvField("count", &Wide::count), MakeCsvField("precise", &Wide::precise),
                           MakeCsvField("weights", &Wide::weights), MakeCsvField("tags", &Wide::tags),
                           MakeCsvField("ids", &Wide::ids));
  }
};

}  // namespace

TEST(CsvTokeniser, EdgeCases) {
  // C++ escaping sits on top of CSV escaping here: "\\n" reaches the tokeniser as a backslash and
  // an n, "\n" as a real line feed. An empty last cell is dropped unless it was quoted, so "a,b,"
  // gives two cells and a lone comma gives one, while a,"" keeps its second. A closing quote ends
  // its cell, so "ab"cd splits in two, whereas an opening quote after text carries on the same
  // cell.
  const TokenCase cases[] = {
      {"quoted separator", "a,\"b,c\",d", {{"a", "b,c", "d"}}},
      {"doubled quote", "\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
      {"backslash quote", "\"say \\\"hi\\\"\"", {{"say \"hi\""}}},
      {"backslash n", "\"one\\ntwo\",x", {{"one\ntwo", "x"}}},
      {"line feed inside quotes", "\"one\ntwo\",x\ny", {{"one\ntwo", "x"}, {"y"}}},
      {"CR LF inside quotes", "\"a\r\nb\"\r\nc", {{"a\r\nb"}, {"c"}}},
      {"text after closing quote", "\"ab\"cd,e", {{"ab", "cd", "e"}}},
      {"text before opening quote", "ab\"c,d\"", {{"abc,d"}}},
      {"trailing comma", "a,b,\nc", {{"a", "b"}, {"c"}}},
      {"empty middle cell", "a,,b", {{"a", "", "b"}}},
      {"empty quoted cell", "\"\",x", {{"", "x"}}},
      {"quoted empty last cell is kept", "a,\"\"", {{"a", ""}}},
      {"CR LF and blank lines", "a,b\r\n\r\n\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"lone CR ends a row", "a\rb", {{"a"}, {"b"}}},
      {"only blank lines", "\n\r\n\n", {}},
      {"empty text", "", {}},
      {"a lone comma", ",", {{""}}},
      {"backslash outside quotes is text", "a\\nb,c\\", {{"a\\nb", "c\\"}}},
      {"unclosed quote runs to the end", "a,\"b\nc", {{"a", "b\nc"}}},
      {"blanks are kept", " a , b ", {{" a ", " b "}}},
  };
  for (const TokenCase& c : cases) {
    // EXPECT and not ASSERT, so one failing case does not hide the ones after it.
    EXPECT_EQ(CSVSerializer::ParseCSV(c.text), c.rows) << c.name;
  }
}

TEST(CsvTokeniser, OtherSeparatorLeavesCommasInCells) {
  // With ';' as separator the comma is plain text, and quotes protect the ';' in the last cell
  // just as they protect commas by default.
  EXPECT_EQ(CSVSerializer::ParseCSV("a;b,c;\"d;e\"", ';'), (Rows{{"a", "b,c", "d;e"}}));
}

TEST(CsvTokeniser, RowsKnowTheLineTheyStartOn) {
  const CsvParse p = CSVSerializer::ParseCSVWithLines("h1,h2\r\n\r\n\"x\ny\",1\nlast\n");
  EXPECT_EQ(p.rows, (Rows{{"h1", "h2"}, {"x\ny", "1"}, {"last"}}));
  EXPECT_EQ(p.rowLines, (std::vector<int>{1, 3, 5}));
  EXPECT_FALSE(p.unclosedQuote);
  // The open cell still yields a row; this flag is how a caller learns that the quote never
  // closed.
  EXPECT_TRUE(CSVSerializer::ParseCSVWithLines("a,\"b").unclosedQuote);
}

TEST(CsvHeader, ExactNameOrLowerCaseKeyFeedsAField) {
  const std::string text =
      "Para 5,Sprite UI Path,PARA_1,id,Mass,groupType\n"
      "x,icon,first,Katana,2.5,Living\n";
  // A header feeds a field by its exact text or by a key without blanks, underscores and capitals:
  // "Para 5" becomes para5, "PARA_1" becomes para1. "Sprite UI Path" becomes spriteuipath, which
  // differs from the field name in case, so "icon" goes nowhere.
  const std::vector<DataWeapon> rows = CSVSerializer::Deserialize<DataWeapon>(text);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].para5, "x");
  EXPECT_EQ(rows[0].spriteUIPath, "");  // spriteUIPath needs its exact spelling
  EXPECT_EQ(rows[0].para1, "first");
  EXPECT_EQ(rows[0].id, ObjectID::Katana);
  EXPECT_EQ(rows[0].mass, 2.5f);
  EXPECT_EQ(rows[0].groupType, CategoryItemType::Living);

  const auto exact = CSVSerializer::Deserialize<DataWeapon>("spriteUIPath\n\"Sheet,icon\"\n");
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_EQ(exact[0].spriteUIPath, "Sheet,icon");
}

TEST(CsvHeader, ExactTextWinsOverAnEarlierNormalisedKey) {
  // "para1" is exact for column 1 but already taken as the key of column 0: reported, and
  // column 0 keeps feeding it.
  CsvReport report{"t.csv"};
  const auto rows = CSVSerializer::Deserialize<DataWeapon>("Para1,para1\nfirst,second\n", &report);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].para1, "first");
  // ASSERT on the size, because the next line indexes the list.
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0], "t.csv: line 1, column 2: header \"para1\" names a column already named");

  // The other order is fine: the exact text comes first and the key is then already there.
  CsvReport quiet;
  const auto other = CSVSerializer::Deserialize<DataWeapon>("para1,Para1\nfirst,second\n", &quiet);
  EXPECT_EQ(other[0].para1, "first");
  EXPECT_TRUE(quiet.ok());
}

TEST(CsvRecords, ShortRowsExtraCellsAndHeaderOnlyTables) {
  // Records survive rows of any length. "Foot" stops after one cell and keeps zeros for the rest;
  // the "Arm" row has six cells under four headers, and both the unknown column and the cells past
  // the header are ignored.
  const auto rows = CSVSerializer::Deserialize<DataCharacter>(
      "bodyType,mass,health,unused\n"
      "Foot\n"
      "Hand,,7\n"
      "Arm,1,2,3,4,5\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].bodyType, BodyType::Foot);
  EXPECT_EQ(rows[0].mass, 0.0f);
  EXPECT_EQ(rows[0].health, 0.0f);
  EXPECT_EQ(rows[1].mass, 0.0f);  // the empty middle cell leaves it at zero
  EXPECT_EQ(rows[1].health, 7.0f);
  EXPECT_EQ(rows[2].health, 2.0f);

  CsvReport report;
  // A header with no records is a valid empty table. Text without even a header is a problem, and
  // as this report was given no table name, the message has no prefix.
  EXPECT_TRUE(CSVSerializer::Deserialize<DataCharacter>("bodyType,mass,health\r\n\r\n", &report).empty());
  EXPECT_TRUE(report.ok());
  EXPECT_TRUE(CSVSerializer::Deserialize<DataCharacter>("", &report).empty());
  EXPECT_EQ(report.problems, std::vector<std::string>{"no header row"});
}

TEST(CsvCells, ConvertByFieldType) {
  struct Case {
    const char* cell;
    bool ok;
  };
  // Enumerations: exact declared name or declared number, blanks ignored.
  for (const auto& [cell, ok] : {Case{"Katana", true}, Case{" Katana\t", true}, Case{"1", true}, Case{"katana", false},
                                 Case{"230", false}, Case{"-1", false}, Case{"Kat ana", false}}) {
    // Starting from another item shows both outcomes: a good cell must change the value to Katana,
    // a rejected one must leave Bomb in place.
    ObjectID id = ObjectID::Bomb;
    EXPECT_EQ(CSVSerializer::SetValue(id, cell), ok) << cell;
    EXPECT_EQ(id, ok ? ObjectID::Katana : ObjectID::Bomb) << cell;
  }
  // Floats: '.' only.
  float f = -1.0f;
  EXPECT_TRUE(CSVSerializer::SetValue(f, " 1.25 "));
  EXPECT_EQ(f, 1.25f);
  EXPECT_TRUE(CSVSerializer::SetValue(f, "-2e1"));
  EXPECT_EQ(f, -20.0f);
  std::string error;
  EXPECT_FALSE(CSVSerializer::SetValue(f, "1,5", &error));
  // Still the value from "-2e1": a failed conversion must not write a partial result such as the 1
  // before the comma.
  EXPECT_EQ(f, -20.0f);
  EXPECT_EQ(error, "\"1,5\" is not a number (the decimal point is '.')");
  // 32-bit integers take no fraction; 64- and 16-bit ones round it to the nearest even.
  std::int32_t i = 0;
  EXPECT_TRUE(CSVSerializer::SetValue(i, "-12"));
  EXPECT_EQ(i, -12);
  EXPECT_FALSE(CSVSerializer::SetValue(i, "1.5"));
  // One more than the largest 32-bit value, 2147483647; it must fail and not wrap.
  EXPECT_FALSE(CSVSerializer::SetValue(i, "2147483648"));
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.51 is past the tie and
  // gives 3. The last cell is 2^53 + 1, which a double cannot hold: whole numbers must be read as
  // integers, or it would come back as 9007199254740992.
  const struct {
    const char* cell;
    std::int64_t big;
  } rounding[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"2.51", 3}, {"7", 7}, {"9007199254740993", 9007199254740993}};
  for (const auto& r : rounding) {
    std::int64_t big = 0;
    EXPECT_TRUE(CSVSerializer::SetValue(big, r.cell)) << r.cell;
    EXPECT_EQ(big, r.big) << r.cell;
  }
  std::int64_t big = 5;
  EXPECT_FALSE(CSVSerializer::SetValue(big, "1e30.0"));
  // This is 2^63, one past the 64-bit maximum; converting such a double to an integer would be
  // undefined, so the range has to be tested first.
  EXPECT_FALSE(CSVSerializer::SetValue(big, "9223372036854775808.0"));
  std::int16_t small = 0;
  EXPECT_TRUE(CSVSerializer::SetValue(small, "0.5"));
  EXPECT_EQ(small, 0);
  // The range applies to the rounded value: 32767.4 rounds down to the 16-bit maximum and fits,
  // 32767.6 would become 32768 and is refused.
  EXPECT_TRUE(CSVSerializer::SetValue(small, "32767.4"));
  EXPECT_EQ(small, 32767);
  EXPECT_FALSE(CSVSerializer::SetValue(small, "32767.6"));
  // Bools: true or false in any letter case.
  bool b = false;
  EXPECT_TRUE(CSVSerializer::SetValue(b, "TRUE"));
  EXPECT_TRUE(b);
  EXPECT_TRUE(CSVSerializer::SetValue(b, "False"));
  EXPECT_FALSE(b);
  EXPECT_FALSE(CSVSerializer::SetValue(b, "1"));
  // An empty cell leaves any field alone; text is kept as it is.
  f = 3.0f;
  // Success without a write, which is what lets empty cells in a table keep the field's default.
  EXPECT_TRUE(CSVSerializer::SetValue(f, ""));
  EXPECT_EQ(f, 3.0f);
  std::string s = "old";
  EXPECT_TRUE(CSVSerializer::SetValue(s, " keep  blanks "));
  EXPECT_EQ(s, " keep  blanks ");
}

TEST(CsvCells, ArraysSplitAtEveryComma) {
  // Quotes keep the commas through the tokeniser; the array conversion then splits the finished
  // cell again. That is why an element cannot itself contain a comma, and why "a,,b" gives three
  // tags with an empty one in the middle.
  const auto rows = CSVSerializer::Deserialize<Wide>(
      "weights,tags,ids,big,small,count,precise\n"
      "\"1,2.5\",\"a,,b\",\"Knife,Katana\",2.5,-3.5,4,0.1\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].weights, (std::vector<float>{1.0f, 2.5f}));
  EXPECT_EQ(rows[0].tags, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(rows[0].ids, (std::vector<ObjectID>{ObjectID::Knife, ObjectID::Katana}));
  EXPECT_EQ(rows[0].big, 2);
  EXPECT_EQ(rows[0].small, -4);
  EXPECT_EQ(rows[0].count, 4);
  // Exact equality holds only if the cell is read as a double; 0.1 read as a float and widened
  // would differ.
  EXPECT_EQ(rows[0].precise, 0.1);

  // One bad element rejects the whole cell.
  std::vector<float> weights{9.0f};
  EXPECT_FALSE(CSVSerializer::SetValue(weights, "1,x"));
  EXPECT_EQ(weights, std::vector<float>{9.0f});
}

TEST(CsvCells, BadCellsNameTableLineAndColumn) {
  CsvReport report{"Characters/bad.csv"};
  const auto rows = CSVSerializer::Deserialize<DataCharacter>(
      "bodyType,mass,health\n"
      "\n"
      "Head,heavy,10\n"
      "Neck,1,\"1,5\"\n",
      &report);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].mass, 0.0f);
  EXPECT_EQ(rows[0].health, 10.0f);
  EXPECT_EQ(rows[1].bodyType, BodyType::Head);  // left at zero
  EXPECT_EQ(report.problems,
            (std::vector<std::string>{
                "Characters/bad.csv: line 3, column 2 (mass): \"heavy\" is not a number (the decimal point is '.')",
                "Characters/bad.csv: line 4, column 1 (bodyType): \"Neck\" is not a declared BodyType",
                "Characters/bad.csv: line 4, column 3 (health): \"1,5\" is not a number (the decimal point is '.')",
            }));

  CsvReport open{"open.csv"};
  CSVSerializer::Deserialize<DataCharacter>("bodyType\n\"Head\n", &open);
  EXPECT_EQ(open.problems, std::vector<std::string>{"open.csv: a quoted cell never closes"});
}

TEST(CsvIdValue, FieldsTakeTheValueOfTheRowNamedAfterThem) {
  engine::log::Capture capture;
  CsvReport report{"settings.csv"};
  // The two numbers are the zero-based key and value columns. Each further row sets one field of a
  // single record, so a row without a key or with an unknown key is passed over silently. A field
  // without a row, here health, keeps zero and is only logged, not added to the report.
  const DataCharacter c = CSVSerializer::DeserializeIdValue<DataCharacter>(
      "key,value,note\n"
      "mass  ,2.5,trailing blanks go\n"
      ",9,no id\n"
      "bodyType,Foot\n"
      "other,1\n",
      0, 1, &report);
  EXPECT_EQ(c.mass, 2.5f);
  EXPECT_EQ(c.bodyType, BodyType::Foot);
  EXPECT_EQ(c.health, 0.0f);
  EXPECT_TRUE(report.ok());
  EXPECT_TRUE(capture.contains("Miss health"));
  EXPECT_FALSE(capture.contains("Miss mass"));

  // The value column may be another one; a bad value is reported with its line.
  CsvReport bad{"s.csv"};
  // Columns swapped: keys at index 1, values at index 0. The message counts from one and names the
  // value column, hence "column 1".
  const DataCharacter d = CSVSerializer::DeserializeIdValue<DataCharacter>("v,k\nx,mass\n", 1, 0, &bad);
  EXPECT_EQ(d.mass, 0.0f);
  EXPECT_EQ(bad.problems, std::vector<std::string>{
                              "s.csv: line 2, column 1 (mass): \"x\" is not a number (the decimal point is '.')"});
}

// --- Under a comma-decimal locale --------------------------------------------------------

namespace {

using CsvUnderCommaLocale = engine::testing::CommaLocale;

}  // namespace

TEST_F(CsvUnderCommaLocale, FloatCellsReadTheSame) {
  // The locale really is in force: the C library would read "0,5" and print a comma.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", 0.5);
  // ASSERT, since the checks below would prove nothing if the comma locale were not active.
  ASSERT_STREQ(buf, "0,5");
  ASSERT_EQ(std::strtod("0,5", nullptr), 0.5);

  CsvReport report{"t.csv"};
  // A parser that followed the locale would stop at the point and read 4 and 1234. Both fractions
  // are exact in binary, so plain equality is enough.
  const auto rows = CSVSerializer::Deserialize<DataCharacter>("bodyType,mass,health\nHead,4.5,1234.75\n", &report);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].mass, 4.5f);
  EXPECT_EQ(rows[0].health, 1234.75f);
  EXPECT_TRUE(report.ok());

  float f = 0.0f;
  // The reverse case: a comma stays invalid even where the C library accepts it.
  EXPECT_FALSE(CSVSerializer::SetValue(f, "4,5"));
  std::int64_t big = 0;
  EXPECT_TRUE(CSVSerializer::SetValue(big, "2.5"));
  EXPECT_EQ(big, 2);
}
