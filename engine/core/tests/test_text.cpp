// Text and JSON conversions, run under a comma-decimal locale to prove they ignore it.
#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <bit>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/random.hpp"
#include "engine/core/tests/comma_locale.hpp"
#include "engine/core/text.hpp"

using namespace engine;

namespace {

using TextLocale = engine::testing::CommaLocale;
using JsonLocale = engine::testing::CommaLocale;

// Comparing bit patterns keeps -0 apart from 0, which == on floats calls equal.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

// Guards the other locale tests: if the comma locale were not really in force, they would pass
// without proving anything. The C calls (snprintf, strtod, localeconv) and C++ streams read two
// separate settings, so both are checked here.
TEST_F(TextLocale, TheLocaleReallyUsesAComma) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", 0.5);
  EXPECT_STREQ(buf, "0,5");
  EXPECT_EQ(std::strtod("0,5", nullptr), 0.5);
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  // A new stream takes the global C++ locale, not the one setlocale sets. The dots in 1.234.567
  // show that digit grouping is active too, a second way for locale text to leak into output.
  std::ostringstream os;
  os << 0.5 << ' ' << 1234567;
  EXPECT_EQ(os.str(), "0,5 1.234.567");
}

TEST_F(TextLocale, HalfWritesWithADotAndParsesBack) {
  EXPECT_EQ(formatFloat(0.5f), "0.5");
  EXPECT_EQ(parseFloat("0.5"), 0.5f);
  // The strict parser refuses a comma outright even though strtod accepts it under this locale.
  // The lenient one reads it as the decimal point.
  EXPECT_EQ(parseFloat("0,5"), std::nullopt);
  EXPECT_EQ(parseFloatLenient("0,5"), 0.5f);
  EXPECT_EQ(parseFloatLenient("1,5"), 1.5f);
  EXPECT_EQ(parseDouble("0.25"), 0.25);
  EXPECT_EQ(dumpJson(Json{{"x", 0.5f}}), R"({"x":0.5})");
  EXPECT_EQ(parseJson(R"({"x":0.5})")->at("x").get<double>(), 0.5);
}

// The rule is the fewest digits that still read back as the same float. 123456789 has no exact
// float; the nearest is 123456792, and that is what gets written. 5 * 0.3f lands on a tie that
// rounds to exactly 1.5, so no stray digits appear. The smallest subnormal is about 1.4e-45, but
// one digit already identifies it, hence "1e-45".
TEST_F(TextLocale, FormatFloatShortestForms) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},
      {7.0f, "7"},
      {6.5f, "6.5"},
      {-2147483648.0f, "-2147483648"},
      {5 * 0.3f, "1.5"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {100000.0f, "100000"},
      {16777216.0f, "16777216"},
      {123456789.0f, "123456792"},
      {0.0001f, "0.0001"},
      {1e20f, "1e+20"},
      {1.5e-7f, "1.5e-07"},
      {3.4028235e38f, "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.v), c.text);
  EXPECT_EQ(formatDouble(0.1), "0.1");
  EXPECT_EQ(formatDouble(1e300), "1e+300");
}

// Random bit patterns reach subnormals, huge exponents and both signs, which evenly spread values
// would hardly touch. The fixed seed makes a failure repeat with the same inputs, and ASSERT stops
// at the first bad one instead of printing thousands.
TEST_F(TextLocale, EveryFloatRoundTripsBitExactly) {
  Random r(99);
  for (int i = 0; i < 200000; ++i) {
    const float f = std::bit_cast<float>(r.nextU32());
    // NaN has many bit patterns and the text "NaN" cannot tell which one it was, so a bitwise
    // comparison would not hold. Infinities stay in this loop.
    if (std::isnan(f)) continue;
    const std::string s = formatFloat(f);
    const auto back = parseFloat(s);
    ASSERT_TRUE(back.has_value()) << s;
    ASSERT_EQ(bits(*back), bits(f)) << s;
  }
  for (int i = 0; i < 20000; ++i) {
    const double d = std::bit_cast<double>(r.nextU64());
    // Infinities are skipped along with NaN here, unlike in the float loop.
    if (!std::isfinite(d)) continue;
    const auto back = parseDouble(formatDouble(d));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(d));
  }
}

// Well-formed numbers outside the float range still parse: too large gives a signed infinity
// (1e39, and 1e400, which overflows even a double) and too small gives zero. nullopt is kept for
// text that is not a number at all.
TEST_F(TextLocale, ParseFloatAcceptsTheInvariantForm) {
  struct Case {
    const char* text;
    float v;
  } ok[] = {
      {"1.5", 1.5f},
      {" 2.25 ", 2.25f},
      {"+3", 3.0f},
      {"-0.5", -0.5f},
      {"1e3", 1000.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"1E-2", 0.01f},
      {"\t7\n", 7.0f},
      {"-2147483648", -2147483648.0f},
      {"0.1", 0.1f},
      {"1e39", std::numeric_limits<float>::infinity()},
      {"-1e39", -std::numeric_limits<float>::infinity()},
      {"1e-50", 0.0f},
      {"1e400", std::numeric_limits<float>::infinity()},
      {"Infinity", std::numeric_limits<float>::infinity()},
      {"-infinity", -std::numeric_limits<float>::infinity()},
  };
  for (const auto& c : ok) {
    const auto v = parseFloat(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.v) << c.text;
  }
  EXPECT_TRUE(std::isnan(*parseFloat("NaN")));
  // -1e-400 is too small even for a double, yet its sign must survive. signbit is needed because
  // -0.0f == 0.0f would hide a lost minus.
  EXPECT_TRUE(std::signbit(*parseFloat("-1e-400")));
  // Whitespace is allowed around a number but not inside it ("1 000"), one sign is the limit, and
  // an exponent needs digits before it ("e5").
  for (const char* bad : {"", " ", "1,5", "1.5.2", "abc", "1.5x", "0x10", "++1", "+-1", "1 000", "e5", "-"}) {
    EXPECT_EQ(parseFloat(bad), std::nullopt) << "'" << bad << "'";
  }
  EXPECT_EQ(parseFloatLenient("1,234.5"), std::nullopt);  // every ',' becomes '.'
  EXPECT_EQ(parseFloatLenient(" -3,25 "), -3.25f);
  EXPECT_EQ(parseFloatLenient("2.5"), 2.5f);
}

TEST_F(TextLocale, Bools) {
  EXPECT_EQ(formatBool(true), "True");
  EXPECT_EQ(formatBool(false), "False");
  for (const char* t : {"true", "TRUE", "True", " tRuE "}) EXPECT_EQ(parseBool(t), true) << t;
  for (const char* f : {"false", "FALSE", "False\n"}) EXPECT_EQ(parseBool(f), false) << f;
  for (const char* bad : {"1", "0", "yes", "", "truee"}) EXPECT_EQ(parseBool(bad), std::nullopt) << bad;
}

// The target type sets the range and nothing wraps: 255 fits std::uint8_t, while 256 gives nullopt
// rather than 0. Unsigned types refuse "-1" but take "-0", whose value fits.
TEST_F(TextLocale, Ints) {
  EXPECT_EQ(parseInt<int>("42"), 42);
  EXPECT_EQ(parseInt<int>(" -17 "), -17);
  EXPECT_EQ(parseInt<int>("+7"), 7);
  EXPECT_EQ(parseInt<int>("-2147483648"), std::numeric_limits<int>::min());
  EXPECT_EQ(parseInt<int>("2147483647"), std::numeric_limits<int>::max());
  EXPECT_EQ(parseInt<int>("2147483648"), std::nullopt);
  EXPECT_EQ(parseInt<int>("-2147483649"), std::nullopt);
  // The magnitude 9223372036854775808 is one above the largest std::int64_t, so a parser that
  // reads the digits as positive and negates afterwards would overflow here.
  EXPECT_EQ(parseInt<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parseInt<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parseInt<std::uint64_t>("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parseInt<std::uint8_t>("255"), 255);
  EXPECT_EQ(parseInt<std::uint8_t>("256"), std::nullopt);
  EXPECT_EQ(parseInt<unsigned>("-0"), 0u);
  EXPECT_EQ(parseInt<unsigned>("-1"), std::nullopt);
  EXPECT_EQ(parseInt<std::int8_t>("-128"), -128);
  for (const char* bad : {"", "-", "+", "1.0", "1,0", "12a", "0x1F", "1 2", "--1"}) {
    EXPECT_EQ(parseInt<int>(bad), std::nullopt) << "'" << bad << "'";
  }
  // Evaluated by the compiler, so parseInt must stay constexpr. Calling a runtime library function
  // such as strtol on this path breaks the build rather than a test.
  static_assert(parseInt<int>(" 12 ") == 12);
  EXPECT_EQ(formatInt(std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(formatInt(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  // std::int8_t and std::uint8_t are character types that a stream would print as one raw byte;
  // formatInt has to write their numeric value.
  EXPECT_EQ(formatInt(std::int8_t{-128}), "-128");
  EXPECT_EQ(formatInt(std::uint8_t{200}), "200");
  EXPECT_EQ(formatInt(1234567), "1234567");  // no grouping in any locale
  EXPECT_EQ(formatInt(0), "0");
}

TEST(TextHelpers, TrimCompareSplit) {
  EXPECT_EQ(trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(trim(" \t "), "");
  EXPECT_EQ(trimEnd("  x  "), "  x");
  EXPECT_TRUE(equalsIgnoreCase("Metal", "mETAL"));
  EXPECT_FALSE(equalsIgnoreCase("Metal", "Metals"));
  EXPECT_FALSE(equalsIgnoreCase("\xC3\x84", "\xC3\xA4"));  // ASCII folding only
  // By raw bytes 'B' (66) sorts before 'a' (97), so this order appears only once case is folded.
  EXPECT_LT(compareIgnoreCase("apple", "Banana"), 0);
  EXPECT_GT(compareIgnoreCase("b", "A"), 0);
  EXPECT_EQ(compareIgnoreCase("ABC", "abc"), 0);
  // When one text is a prefix of the other, the shorter sorts first.
  EXPECT_LT(compareIgnoreCase("ab", "abc"), 0);
  EXPECT_EQ(toLower("AbC-1"), "abc-1");
  EXPECT_EQ(toUpper("AbC-1"), "ABC-1");
  using V = std::vector<std::string_view>;
  // n separators give n + 1 pieces, and empty pieces are kept. An empty text therefore yields one
  // empty piece, not an empty list, and a trailing comma adds an empty piece at the end.
  EXPECT_EQ(split("a,,b", ','), (V{"a", "", "b"}));
  EXPECT_EQ(split("", ','), (V{""}));
  EXPECT_EQ(split(",", ','), (V{"", ""}));
  EXPECT_EQ(split("a,b,", ','), (V{"a", "b", ""}));
  EXPECT_EQ(split("abc", ','), (V{"abc"}));
}

// JSON has no spelling for NaN, so it is written as null. Whole floats keep a ".0" while integers
// do not, which lets a reader tell 7.0 from 7.
TEST_F(JsonLocale, FloatsUseTheShortest32BitForm) {
  Json j = Json::object();
  j["a"] = toJson(0.1f);
  j["b"] = toJson(7.0f);
  j["c"] = 7;
  j["d"] = toJson(-2147483648.0f);
  j["e"] = toJson(1e20f);
  j["f"] = toJson(std::numeric_limits<float>::quiet_NaN());
  j["g"] = 1e300;  // beyond float: written as a double
  j["h"] = 0.1;    // a double is written as its 32-bit value
  EXPECT_EQ(dumpJson(j), R"({"a":0.1,"b":7.0,"c":7,"d":-2147483648.0,"e":1e+20,"f":null,"g":1e+300,"h":0.1})");
  const auto back = parseJson(dumpJson(j));
  ASSERT_TRUE(back);
  // The ".0" in the text is what makes the parser store a float again; without it "b" would come
  // back as an integer.
  EXPECT_TRUE(back->at("b").is_number_float());
  EXPECT_TRUE(back->at("c").is_number_integer());
  float f = 0;
  ASSERT_TRUE(readJson(back->at("a"), f));
  EXPECT_EQ(f, 0.1f);
}

// Keys must come out in the order they were read, here zeta before alpha, not sorted.
// 18446744073709551615 is the largest unsigned 64-bit value and would lose digits if it passed
// through a double.
TEST_F(JsonLocale, KeysKeepTheirOrderAndLayoutMatchesNlohmann) {
  const std::string text =
      R"({"zeta":1,"alpha":[true,false,null],"mid":{"x":"y","e":{},"a":[]},"n":-5,"u":18446744073709551615})";
  const auto j = parseJson(text);
  ASSERT_TRUE(j);
  EXPECT_EQ(dumpJson(*j), text);
  EXPECT_EQ(dumpJson(*j, 4), j->dump(4));
  // An indent of 0 is not the compact form: nlohmann still breaks lines, just without leading
  // spaces.
  EXPECT_EQ(dumpJson(*j, 0), j->dump(0));
}

TEST_F(JsonLocale, StringsAreUtf8WithoutBom) {
  // The explicit length 5 keeps the zero byte and the x after it; built from the bare literal, the
  // string would end at "nul".
  const std::string samples[] = {
      "plain",        "quote \" backslash \\ slash /",        "tab\tnew\nline\rcr\bbs\fff", std::string("nul\0x", 5),
      "\x01\x1f\x7f", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",  // ä € emoji
  };
  for (const std::string& s : samples) {
    const Json j = s;
    EXPECT_EQ(dumpJson(j), j.dump()) << s;
  }
  const std::string out = dumpJson(Json{{"k", "\xC3\xA4"}});
  EXPECT_NE(out.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(out, "{\"k\":\"\xC3\xA4\"}");
  // Broken UTF-8 is replaced, never thrown.
  EXPECT_EQ(dumpJson(Json("a\xFF"
                          "b")),
            "\"a\xEF\xBF\xBD"
            "b\"");
  // A lead byte with nothing after it becomes one replacement character, EF BF BD.
  EXPECT_EQ(dumpJson(Json("\xC3")), "\"\xEF\xBF\xBD\"");
  // ED A0 80 would encode a surrogate, which UTF-8 forbids. Its three bytes are replaced one by
  // one, giving three marks rather than one.
  EXPECT_EQ(dumpJson(Json("\xED\xA0\x80")), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");  // surrogate
}

// Failures are reported through an empty result and an optional text, not an exception. The text
// names the line for people to read and leaves out nlohmann's own "[json.exception" prefix.
TEST_F(JsonLocale, ParseErrorsComeBackAsText) {
  std::string error;
  EXPECT_FALSE(parseJson("{\"a\": 1,\n \"b\": }", &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_EQ(error.find("[json.exception"), std::string::npos) << error;
  EXPECT_FALSE(parseJson("", &error));
  EXPECT_FALSE(parseJson("[1e400]", &error));  // number overflow is not a parse_error in nlohmann
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(parseJson("{\"a\":\"\xFF\"}", &error));
  // The error argument may be left out. Text after the first complete value makes the whole parse
  // fail.
  EXPECT_FALSE(parseJson("[1,2]  x"));
  // The depth limit is inclusive: exactly kJsonMaxDepth nested arrays parse, one more is refused
  // with a message about nesting.
  EXPECT_FALSE(parseJson(std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']'), &error));
  EXPECT_NE(error.find("nesting"), std::string::npos);
  EXPECT_TRUE(parseJson(std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']')));
  EXPECT_TRUE(parseJson(R"(["[[[[", "\"[{"])"));  // brackets inside strings do not count
  // A leading byte order mark is accepted when reading, although dumpJson writes none.
  const auto withBom = parseJson("\xEF\xBB\xBF{\"a\":1}", &error);
  ASSERT_TRUE(withBom) << error;
  EXPECT_EQ(withBom->at("a"), 1);
}

TEST_F(JsonLocale, VectorsRotationsColours) {
  EXPECT_EQ(dumpJson(toJson(Vec2(1.5f, -2))), "[1.5,-2.0]");
  EXPECT_EQ(dumpJson(toJson(Vec3(0.1f, 0.2f, 0.3f))), "[0.1,0.2,0.3]");
  EXPECT_EQ(dumpJson(toJson(Color(1, 0.5f, 0, 0.25f))), "[1.0,0.5,0.0,0.25]");
  // A rotation is stored as three Euler angles in degrees, not as four quaternion components.
  EXPECT_EQ(dumpJson(toJson(euler(0, 90, 0))), "[0.0,90.0,0.0]");
  Vec3 v(9);
  ASSERT_TRUE(readJson(Json::parse("[1, 2.5, -3]"), v));
  EXPECT_EQ(v, Vec3(1, 2.5f, -3));
  Vec2 v2;
  ASSERT_TRUE(readJson(Json::parse("[4, 5]"), v2));
  EXPECT_EQ(v2, Vec2(4, 5));
  Quat q;
  ASSERT_TRUE(readJson(Json::parse("[-87.5, 90, 0]"), q));
  EXPECT_TRUE(approxEqual(q, euler(-87.5f, 90, 0)));
  Color c;
  // Three numbers are enough for a colour: alpha then becomes 1. Two or five are refused further
  // down.
  ASSERT_TRUE(readJson(Json::parse("[1, 0, 0.5]"), c));
  EXPECT_EQ(c, Color(1, 0, 0.5f, 1));
  // Failures leave the target alone.
  const Vec3 keep(7, 8, 9);
  v = keep;
  // In "[1, \"2\", 3]" the first element is valid, so a reader that stored values as it went would
  // leave v half changed. The values must be checked before the target is written.
  for (const char* bad : {"[1, 2]", "[1, 2, 3, 4]", "[1, \"2\", 3]", "{\"x\":1}", "5", "null"}) {
    EXPECT_FALSE(readJson(Json::parse(bad), v)) << bad;
    EXPECT_EQ(v, keep) << bad;
  }
  EXPECT_FALSE(readJson(Json::parse("[1, 2]"), c));
  EXPECT_FALSE(readJson(Json::parse("[1, 2, 3, 4, 5]"), c));
  float f = 3;
  EXPECT_FALSE(readJson(Json("1.5"), f));
  EXPECT_EQ(f, 3.0f);
  // 1e300 is a valid number beyond float range, so reading succeeds with infinity, the same rule
  // parseFloat follows for "1e39".
  ASSERT_TRUE(readJson(Json(1e300), f));
  EXPECT_TRUE(std::isinf(f));
}
