#pragma once
// The preference keys: callers name a PrefKeyDeclare value (and, for per-item or per-step
// keys, the value it concerns) and this table turns it into the stored key text and a
// default. A key format's {0} is filled with the text form of the caller's argument; an
// enumeration's text form is its name, so "showtut{0}" with ResizeObject is
// "showtutResizeObject".
#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/enums.hpp"
#include "engine/core/text.hpp"

namespace VelmoFramework {

// The numbers are kept as they were: the gaps are keys the game no longer has.
ENGINE_ENUM(PrefKeyDeclare, std::int32_t,
            (FirstPlay, 0)(SessionPlay, 2)(ShowTut, 8)(ShowTutPart, 9)(RateGame, 10)(TotalTimePlay, 11)(TotalShowRate,
                                                                                                        12)(NewItem,
                                                                                                            13))

struct PrefKeyInfo {
  std::string_view format;        // composite format with {0}
  std::string_view defaultValue;  // text form of the default
};

class PrefConfig {
 public:
  PrefConfig() = delete;

  static const std::map<PrefKeyDeclare, PrefKeyInfo>& KeyPrefs();
  // Throws MissingKeyError for a value without a row.
  static const PrefKeyInfo& Info(PrefKeyDeclare key);

  // The stored key text for `key` with its arguments.
  template <class... Args>
  static std::string KeyOf(PrefKeyDeclare key, const Args&... args) {
    const std::array<std::string, sizeof...(Args)> texts{TextOf(args)...};
    return Format(Info(key).format, texts);
  }

  // "{n}" takes argument n, "{{" and "}}" are single braces, anything else is kept.
  // Throws std::invalid_argument when a placeholder has no argument.
  static std::string Format(std::string_view format, std::span<const std::string> args);

  // Text form of a key argument: names for enumerations (the number for an undeclared
  // value), invariant numbers, "True"/"False", text as it is.
  template <class T>
  static std::string TextOf(const T& value) {
    if constexpr (engine::NamedEnum<T>) {
      const std::string_view name = engine::enumName(value);
      return name.empty() ? engine::formatInt(engine::toUnderlying(value)) : std::string(name);
    } else if constexpr (std::is_same_v<T, bool>) {
      return std::string(engine::formatBool(value));
    } else if constexpr (std::is_integral_v<T>) {
      return engine::formatInt(value);
    } else if constexpr (std::is_same_v<T, float>) {
      return engine::formatFloat(value);
    } else if constexpr (std::is_same_v<T, double>) {
      return engine::formatDouble(value);
    } else {
      static_assert(std::is_convertible_v<const T&, std::string_view>, "no text form for this key argument");
      return std::string(std::string_view(value));
    }
  }
};

}  // namespace VelmoFramework
