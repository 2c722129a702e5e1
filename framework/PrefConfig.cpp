/*
 * Turns a preference key into its stored text: Info finds the row for the key, and Format fills
 * the row's placeholders with arguments already converted to text. A key without a row and a
 * placeholder without an argument both throw, so a malformed key is not used silently.
 */
#include "framework/PrefConfig.hpp"

#include <stdexcept>

#include "framework/MissingKeyError.hpp"

namespace VelmoFramework {

const std::map<PrefKeyDeclare, PrefKeyInfo>& PrefConfig::KeyPrefs() {
  static const std::map<PrefKeyDeclare, PrefKeyInfo> table{
      {PrefKeyDeclare::FirstPlay, {"firstplay", "True"}},      {PrefKeyDeclare::SessionPlay, {"sessionPlay", "0"}},
      {PrefKeyDeclare::ShowTut, {"showtut", "False"}},         {PrefKeyDeclare::ShowTutPart, {"showtut{0}", "False"}},
      {PrefKeyDeclare::RateGame, {"rated", "False"}},          {PrefKeyDeclare::TotalTimePlay, {"totalTimePlay", "0"}},
      {PrefKeyDeclare::TotalShowRate, {"totalShowrate", "0"}}, {PrefKeyDeclare::NewItem, {"newitem_{0}", "True"}},
  };
  return table;
}

const PrefKeyInfo& PrefConfig::Info(PrefKeyDeclare key) {
  const auto& table = KeyPrefs();
  const auto it = table.find(key);
  if (it == table.end()) {
    throw MissingKeyError("no preference key for PrefKeyDeclare " + TextOf(key));
  }
  return it->second;
}

std::string PrefConfig::Format(std::string_view format, std::span<const std::string> args) {
  std::string out;
  out.reserve(format.size() + 16);
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // Doubled braces are tested first, so "{{0}}" comes out as "{0}" and is not filled.
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out.push_back(c);
      ++i;
      continue;
    }
    if (c == '{') {
      const std::size_t close = format.find('}', i + 1);
      if (close != std::string_view::npos) {
        if (const auto n = engine::parseInt<std::size_t>(format.substr(i + 1, close - i - 1))) {
          // "showtut{0}" formatted with no arguments ends here, since index 0 needs at least one.
          if (*n >= args.size()) {
            throw std::invalid_argument("key format \"" + std::string(format) + "\" needs argument " +
                                        engine::formatInt(*n));
          }
          out += args[*n];
          // Jumps to the closing brace, and the loop's increment steps past it: "newitem_{0}" with
          // "7" gives "newitem_7".
          i = close;
          continue;
        }
      }
    }
    // Also takes a lone brace or one whose content is not a number, which is copied as it stands.
    out.push_back(c);
  }
  return out;
}

}  // namespace VelmoFramework
