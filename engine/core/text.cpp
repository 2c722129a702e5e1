/*
 * Converts floating-point numbers to and from text through std::to_chars and std::from_chars, and
 * adds small ASCII string helpers. The public float and double functions are thin wrappers: two
 * private templates do the work, so both widths share one set of rules. Parsing trims, normalises
 * the sign and demands that the whole text be consumed; only a number out of range takes the
 * detour through a digit scan that decides between infinity and zero. No state is kept between
 * calls.
 */
#include "engine/core/text.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace engine {

namespace {

template <class F>
std::string formatReal(F v, F plainMin, F plainMax) {
  // Handled before to_chars, which would write "nan" and "inf"; the sign of a NaN is dropped.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  const F mag = std::fabs(v);
  // Shortest digits either way; the plain form for everyday magnitudes so that 100000
  // does not come out as "1e+05", the exponent form where plain would be long.
  const auto fmt =
      (mag == F(0) || (mag >= plainMin && mag < plainMax)) ? std::chars_format::fixed : std::chars_format::scientific;
  const auto r = std::to_chars(buf, buf + sizeof buf, v, fmt);
  return std::string(buf, r.ptr);
}

// Rough decimal magnitude of a number that from_chars found out of range: positive when
// it overflowed, negative when it underflowed.
long long decimalMagnitude(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  long long mag = 0;
  bool seenNonZero = false;
  long long zerosAfterPoint = 0;
  bool afterPoint = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      afterPoint = true;
    } else if (c >= '0' && c <= '9') {
      if (!afterPoint) {
        if (seenNonZero || c != '0') {
          if (seenNonZero) ++mag;
          seenNonZero = true;
        }
      } else if (!seenNonZero) {
        if (c == '0') {
          ++zerosAfterPoint;
        } else {
          seenNonZero = true;
          mag = -zerosAfterPoint - 1;
        }
      }
    } else {
      break;
    }
  }
  long long exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      neg = s[i] == '-';
      ++i;
    }
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      // Stops growing at ten digits so that an endless exponent cannot overflow; the remaining
      // digits are still skipped.
      if (exp < 1000000000) exp = exp * 10 + (s[i] - '0');
    }
    if (neg) exp = -exp;
  }
  return mag + exp;
}

template <class F>
std::optional<F> parseReal(std::string_view text) {
  std::string_view s = trim(text);
  // from_chars rejects a leading '+', so it is removed here. A second sign must fail now, or "+-1"
  // would read as -1.
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  F value{};
  const char* first = s.data();
  const char* last = s.data() + s.size();
  const auto r = std::from_chars(first, last, value, std::chars_format::general);
  // Trailing characters fail, as in "1.5x". This comes before the range test because from_chars
  // also sets ptr past an out-of-range number.
  if (r.ptr != last) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    const bool neg = s[0] == '-';
    const F out = decimalMagnitude(s) > 0 ? std::numeric_limits<F>::infinity() : F(0);
    // The sign survives underflow too: "-1e-400" gives -0.0.
    return neg ? -out : out;
  }
  if (r.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

std::string formatFloat(float v) { return formatReal<float>(v, 1e-5f, 1e10f); }

std::string formatDouble(double v) { return formatReal<double>(v, 1e-5, 1e15); }

std::optional<float> parseFloat(std::string_view text) { return parseReal<float>(text); }

std::optional<double> parseDouble(std::string_view text) { return parseReal<double>(text); }

// Works on a copy, since the view is read-only. "1,234" therefore reads as 1.234, while "1,234.5"
// ends up with two points and fails.
std::optional<float> parseFloatLenient(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c == ',') c = '.';
  }
  return parseReal<float>(s);
}

std::optional<bool> parseBool(std::string_view text) {
  const std::string_view s = trim(text);
  if (equalsIgnoreCase(s, "true")) return true;
  if (equalsIgnoreCase(s, "false")) return false;
  return std::nullopt;
}

std::string toLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = toLowerAscii(c);
  return out;
}

std::string toUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = toUpperAscii(c);
  return out;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      // After a trailing separator start equals s.size(), which substr accepts, so "a," still
      // yields its final empty piece.
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

}  // namespace engine
