#pragma once
// Locale-invariant text conversions. Data files use '.' as the decimal point whatever the
// process locale says, so nothing here calls printf, strtod, streams or std::stof; parse
// failures come back as an empty optional and never throw.
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// --- Writing ---------------------------------------------------------------------------

// Shortest text that reads back as the same 32-bit float: "0.1", "7", "6.5",
// "-2147483648". Plain notation for magnitudes in [1e-5, 1e10), exponent form outside
// ("1e+20"); "NaN", "Infinity", "-Infinity" for the special values.
std::string formatFloat(float v);
// The same rules for 64-bit values.
std::string formatDouble(double v);

template <std::integral T>
std::string formatInt(T v);

// "True" / "False", as saved parameter strings spell them.
constexpr std::string_view formatBool(bool v) { return v ? "True" : "False"; }

// --- Parsing ---------------------------------------------------------------------------

// '.' as decimal point, optional exponent, optional leading sign, surrounding blanks
// ignored; "NaN" and "Infinity" in any case. A value beyond the float range reads as
// infinity and one below it as zero. Anything else (',' included) fails.
std::optional<float> parseFloat(std::string_view text);
std::optional<double> parseDouble(std::string_view text);
// For editor fields typed in a comma locale: every ',' is taken as '.' first ("1,5").
std::optional<float> parseFloatLenient(std::string_view text);

// "true" / "false" in any letter case, surrounding blanks ignored.
std::optional<bool> parseBool(std::string_view text);

// Decimal integer with optional sign and surrounding blanks; fails on overflow.
template <std::integral T>
constexpr std::optional<T> parseInt(std::string_view text);

// --- Helpers ---------------------------------------------------------------------------

constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
constexpr char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char toUpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Strips ASCII blanks (space, tab, line breaks) from both ends.
constexpr std::string_view trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}
constexpr std::string_view trimEnd(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && isBlank(s[e - 1])) --e;
  return s.substr(0, e);
}

// ASCII case folding only; other bytes compare exactly.
constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
  }
  return true;
}
// Three-way ASCII case-insensitive order: negative, zero or positive.
constexpr int compareIgnoreCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(toLowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(toLowerAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);

// Every separator splits, so n separators give n + 1 pieces and "" gives one empty piece.
// The pieces view `s`.
std::vector<std::string_view> split(std::string_view s, char sep);

// --- Template definitions --------------------------------------------------------------

template <std::integral T>
std::string formatInt(T v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "1" : "0";
  } else {
    // Widen so that char-sized types print as numbers.
    using Wide = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
    Wide w = static_cast<Wide>(v);
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    bool neg = false;
    unsigned long long u;
    if constexpr (std::is_signed_v<T>) {
      neg = w < 0;
      u = neg ? 0ull - static_cast<unsigned long long>(w) : static_cast<unsigned long long>(w);
    } else {
      u = w;
    }
    do {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (neg) *--p = '-';
    return std::string(p, end);
  }
}

template <std::integral T>
constexpr std::optional<T> parseInt(std::string_view text) {
  static_assert(!std::is_same_v<T, bool>, "use parseBool");
  std::string_view s = trim(text);
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate the magnitude; the limit for negatives is one more than for positives.
  using U = unsigned long long;
  const U maxPos = static_cast<U>(std::numeric_limits<T>::max());
  U limit = maxPos;
  if constexpr (std::is_signed_v<T>) {
    if (neg) limit = maxPos + 1;
  } else {
    if (neg) limit = 0;  // "-0" only
  }
  U acc = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const U d = static_cast<U>(c - '0');
    if (d > limit || acc > (limit - d) / 10) return std::nullopt;
    acc = acc * 10 + d;
  }
  if constexpr (std::is_signed_v<T>) {
    if (neg) {
      if (acc == maxPos + 1) return std::numeric_limits<T>::min();
      return static_cast<T>(-static_cast<T>(acc));
    }
  }
  return static_cast<T>(acc);
}

}  // namespace engine
