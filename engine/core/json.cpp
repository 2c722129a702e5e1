/*
 * Writes JSON values as text, parses text back, and converts floats, vectors, rotations, colours
 * and curves to and from JSON. dumpJson recurses through a value while appending to one string;
 * parseJson checks the nesting depth before it lets the library parse, and reports failure as an
 * empty optional. The composite converters are built on the float ones, with readFloats handling
 * fixed-size arrays. The readers here return false on a wrong shape and assign their output only
 * after everything was read, so a caller's previous value survives a failure.
 */
#include "engine/core/json.hpp"

#include <cmath>
#include <limits>

#include "engine/core/curve.hpp"
#include "engine/core/text.hpp"

namespace engine {

namespace {

void appendHex4(std::string& out, unsigned v) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out += kHex[(v >> 4) & 0xF];
  out += kHex[v & 0xF];
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is broken
// (overlong forms, surrogates and code points past U+10FFFF count as broken).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
  // Goes through unsigned char because plain char may be signed, which would make the range
  // comparisons below fail for bytes from 0x80 up.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  const std::size_t left = s.size() - i;
  const auto cont = [&](std::size_t k) { return (b(k) & 0xC0) == 0x80; };
  if (c < 0x80) return 1;
  // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  // Testing left first keeps cont from reading past the end of the text.
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

// Appends s as a quoted JSON string. Valid UTF-8 is copied unescaped and broken bytes are
// replaced, so the output is valid UTF-8 whatever s holds.
void appendString(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            appendHex4(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const std::size_t n = utf8SequenceLength(s, i);
    if (n == 0) {
      // These bytes are U+FFFD, the replacement character. Only one input byte is skipped, so
      // decoding resumes at the next possible start: E2 82 41 yields two replacements and then
      // "A".
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  out += '"';
}

void appendNumberFloat(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";  // JSON has no NaN or infinity
    return;
  }
  // Values in float range are narrowed before formatting, so a number that began as a float is
  // printed as that float and not with the extra digits of its double form. Larger ones keep
  // double formatting, as the narrowing would overflow.
  const std::string text = std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())
                               ? formatFloat(static_cast<float>(d))
                               : formatDouble(d);
  out += text;
  // Keep it a float when read back: "7" would come back as an integer.
  if (text.find_first_of(".eE") == std::string::npos) out += ".0";
}

void newline(std::string& out, int indent, int level) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

// Appends j at the given nesting level. A negative indent gives compact output on one line; zero
// or more puts each element on its own line, indented by indent * level spaces.
void dumpValue(std::string& out, const Json& j, int indent, int level) {
  switch (j.type()) {
    case Json::value_t::object: {
      if (j.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (indent >= 0) newline(out, indent, level + 1);
        appendString(out, it.key());
        out += indent >= 0 ? ": " : ":";
        dumpValue(out, it.value(), indent, level + 1);
      }
      // The closing bracket goes back to the level of the line that opened it, one less than the
      // members.
      if (indent >= 0) newline(out, indent, level);
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (j.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& v : j) {
        if (!first) out += ',';
        first = false;
        if (indent >= 0) newline(out, indent, level + 1);
        dumpValue(out, v, indent, level + 1);
      }
      if (indent >= 0) newline(out, indent, level);
      out += ']';
      return;
    }
    case Json::value_t::string:
      appendString(out, j.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      out += j.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      out += formatInt(j.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      out += formatInt(j.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
      appendNumberFloat(out, j.get<double>());
      return;
    // JSON has no binary type, so the bytes become an array of numbers, kept on one line at any
    // indent.
    case Json::value_t::binary: {
      out += '[';
      bool first = true;
      for (const auto byte : j.get_binary()) {
        if (!first) out += ',';
        first = false;
        out += formatInt(static_cast<unsigned>(byte));
      }
      out += ']';
      return;
    }
    case Json::value_t::null:
    // A discarded value marks a failed parse in the library; it is written as null so the output
    // stays valid JSON.
    case Json::value_t::discarded:
      out += "null";
      return;
  }
}

// Nesting depth of brackets outside strings; stops counting once past the limit.
bool nestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With limit 2, "[[1]]" passes and "[[[" fails at the third bracket. Bracket kinds are not
      // matched here; that is left to the parser.
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

template <int N>
bool readFloats(const Json& j, float (&out)[N], int minCount = N) {
  // Accepts from minCount to N elements. Longer arrays are refused, not cut short.
  if (!j.is_array() || static_cast<int>(j.size()) < minCount || static_cast<int>(j.size()) > N) return false;
  const int n = static_cast<int>(j.size());
  // Elements are collected here first, so a bad element in the middle leaves out untouched.
  float tmp[N] = {};
  for (int i = 0; i < n; ++i) {
    if (!readJson(j[static_cast<std::size_t>(i)], tmp[i])) return false;
  }
  for (int i = 0; i < n; ++i) out[i] = tmp[i];  // missing trailing components keep defaults
  return true;
}

}  // namespace

std::string dumpJson(const Json& j, int indent) {
  std::string out;
  dumpValue(out, j, indent, 0);
  return out;
}

std::optional<Json> parseJson(std::string_view text, std::string* error) {
  // Runs before the parse so that overly nested text never reaches the library. error may be null
  // and is written only on failure.
  if (!nestingWithin(text, kJsonMaxDepth)) {
    if (error) *error = "nesting deeper than " + formatInt(kJsonMaxDepth) + " levels";
    return std::nullopt;
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    if (error) {
      // Drop the "[json.exception.parse_error.101] " prefix: the rest says what and where.
      std::string_view msg = e.what();
      // A message without the bracketed prefix is kept whole.
      if (!msg.empty() && msg[0] == '[') {
        const auto close = msg.find("] ");
        if (close != std::string_view::npos) msg.remove_prefix(close + 2);
      }
      *error = std::string(msg);
    }
    return std::nullopt;
  }
}

// Stored as a floating-point number even for whole values, so dumpJson writes 7 as "7.0".
Json toJson(float v) { return Json(static_cast<double>(v)); }
Json toJson(const Vec2& v) { return Json::array({toJson(v.x), toJson(v.y)}); }
Json toJson(const Vec3& v) { return Json::array({toJson(v.x), toJson(v.y), toJson(v.z)}); }
// Rotations are written as three Euler angles, and the Quat reader turns them back with euler().
Json toJson(const Quat& q) { return toJson(toEuler(q)); }
Json toJson(const Color& c) { return Json::array({toJson(c.r), toJson(c.g), toJson(c.b), toJson(c.a)}); }

// Writes all four numbers of each key, in the order that the Curve reader expects.
Json toJson(const Curve& c) {
  Json keys = Json::array();
  for (const CurveKey& k : c.keys()) {
    keys.push_back(Json::array({toJson(k.time), toJson(k.value), toJson(k.inTangent), toJson(k.outTangent)}));
  }
  Json j = Json::object();
  j["interp"] = toJson(c.interp());
  j["wrap"] = toJson(c.wrap());
  j["keys"] = std::move(keys);
  return j;
}

bool readJson(const Json& j, float& out) {
  if (!j.is_number()) return false;
  if (j.is_number_float()) {
    const double d = j.get<double>();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Converting a double outside float's range is undefined behaviour in C++, so such values
    // become infinity explicitly: 1e39 reads as +infinity.
    if (d > static_cast<double>(std::numeric_limits<float>::max())) {
      out = inf;
    } else if (d < -static_cast<double>(std::numeric_limits<float>::max())) {
      out = -inf;
    } else {
      out = static_cast<float>(d);
    }
  } else if (j.is_number_unsigned()) {
    // Integers are accepted as floats too. Unsigned ones are read separately because values above
    // the int64 maximum would not fit the signed branch.
    out = static_cast<float>(j.get<std::uint64_t>());
  } else {
    out = static_cast<float>(j.get<std::int64_t>());
  }
  return true;
}

bool readJson(const Json& j, Vec2& out) {
  float f[2];
  if (!readFloats(j, f)) return false;
  out = Vec2(f[0], f[1]);
  return true;
}

bool readJson(const Json& j, Vec3& out) {
  float f[3];
  if (!readFloats(j, f)) return false;
  out = Vec3(f[0], f[1], f[2]);
  return true;
}

bool readJson(const Json& j, Quat& out) {
  Vec3 e;
  if (!readJson(j, e)) return false;
  out = euler(e);
  return true;
}

bool readJson(const Json& j, Color& out) {
  // Alpha starts at 1, so a three-element colour is opaque: [1, 0, 0] reads as (1, 0, 0, 1).
  float f[4] = {0, 0, 0, 1};
  if (!readFloats(j, f, 3)) return false;
  out = Color(f[0], f[1], f[2], f[3]);
  return true;
}

bool readJson(const Json& j, Curve& out) {
  float constantValue;
  // A bare number is shorthand for a constant curve; anything else must be an object.
  if (readJson(j, constantValue)) {
    out = Curve::constant(constantValue);
    return true;
  }
  if (!j.is_object()) return false;
  // These defaults apply when the object leaves out a setting. Without "keys" the result is an
  // empty curve, which evaluates to 0.
  CurveInterp interp = CurveInterp::Hermite;
  CurveWrap wrap = CurveWrap::Clamp;
  std::vector<CurveKey> keys;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "interp") {
      if (!readJson(it.value(), interp)) return false;
    } else if (it.key() == "wrap") {
      if (!readJson(it.value(), wrap)) return false;
    } else if (it.key() == "keys") {
      if (!it.value().is_array()) return false;
      for (const Json& k : it.value()) {
        float f[4] = {0, 0, 0, 0};
        // A key is [time, value] with flat tangents, or all four numbers. Three are refused, since
        // that would give an arriving slope without a leaving one.
        if (!readFloats(k, f, 2) || k.size() == 3) return false;
        keys.push_back(CurveKey{f[0], f[1], f[2], f[3]});
      }
    } else {
      return false;  // unknown key
    }
  }
  // The constructor sorts the keys, so they may be listed in any order.
  out = Curve(std::move(keys), interp, wrap);
  return true;
}

}  // namespace engine
