#pragma once
// The one way the game reads and writes the player's preferences. Keys come from
// PrefConfig; the values live in the platform's key-value store, which the frame loop
// flushes atomically.
//
// How a value is kept, by the type asked for:
//   int    the store's integer; absent reads the row's default
//   float  the store's float, kept to 7 significant digits (123456.789 reads 123456.8)
//   bool   the text "True" or "False"; reads true exactly when the key exists, so even a
//          written false reads true (the game only ever writes true)
//   other  (text, double, 64-bit) the value's invariant text form
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/text.hpp"
#include "engine/platform/preferences.hpp"
#include "framework/GameEnums.hpp"
#include "framework/PrefConfig.hpp"

namespace VelmoFramework {

class PrefsMgr {
 public:
  PrefsMgr() = delete;

  // The store of the service context (GameContext): the platform's under the game's root,
  // an in-memory one under a bare root. Without a context: null, with a warning naming
  // `caller`; reads then give the key's default and writes are dropped.
  static engine::Preferences* Store(std::string_view caller = "PrefsMgr");

  template <class T, class... Args>
  static T GetValue(PrefKeyDeclare key, const Args&... args);
  template <class T, class... Args>
  static void SetValue(PrefKeyDeclare key, const T& value, const Args&... args);
  // Int and float keys: stores the current value (default when absent) plus `value`.
  // Any other type does nothing.
  template <class T, class... Args>
  static void AddValue(PrefKeyDeclare key, const T& value, const Args&... args);

  static bool IsShowTutorial() { return GetValue<bool>(PrefKeyDeclare::ShowTut); }
  static void SetIsShowTutorial(bool value) { SetValue<bool>(PrefKeyDeclare::ShowTut, value); }
  static bool IsShowTutType(TutorialType tutType) { return GetValue<bool>(PrefKeyDeclare::ShowTutPart, tutType); }
  static void ShowTutDone(TutorialType tutType) { SetValue<bool>(PrefKeyDeclare::ShowTutPart, true, tutType); }
  static bool IsRateGame() { return GetValue<bool>(PrefKeyDeclare::RateGame); }
  static void SetIsRateGame(bool value) { SetValue<bool>(PrefKeyDeclare::RateGame, value); }
  static float TotalTimePlay() { return GetValue<float>(PrefKeyDeclare::TotalTimePlay); }
  static void SetTotalTimePlay(float seconds) { SetValue<float>(PrefKeyDeclare::TotalTimePlay, seconds); }
  static int TotalShowRate() { return GetValue<int>(PrefKeyDeclare::TotalShowRate); }
  static void SetTotalShowRate(int count) { SetValue<int>(PrefKeyDeclare::TotalShowRate, count); }
  // New until the item's "newitem_" key exists; nothing writes that key yet.
  static bool IsNewItem(ObjectID id) {
    const engine::Preferences* store = Store("PrefsMgr.IsNewItem");
    return !store || !store->has(PrefConfig::KeyOf(PrefKeyDeclare::NewItem, id));
  }
  // A tap on a new item leaves its mark: the catalogue clears it on its own.
  static void ClickNewItem(ObjectID) {}

 private:
  template <class T>
  static constexpr bool isInt32 = std::is_same_v<T, std::int32_t>;
};

// --- Template definitions ----------------------------------------------------------------

template <class T, class... Args>
T PrefsMgr::GetValue(PrefKeyDeclare key, const Args&... args) {
  const PrefKeyInfo& info = PrefConfig::Info(key);
  const std::string k = PrefConfig::KeyOf(key, args...);
  const engine::Preferences* store = Store("PrefsMgr.GetValue");
  if constexpr (std::is_same_v<T, bool>) {
    return store && store->has(k);
  } else if constexpr (isInt32<T>) {
    const std::int32_t fallback = engine::parseInt<std::int32_t>(info.defaultValue).value_or(0);
    return store ? store->getInt(k, fallback) : fallback;
  } else if constexpr (std::is_same_v<T, float>) {
    const float fallback = engine::parseFloat(info.defaultValue).value_or(0.0f);
    return store ? store->getFloat(k, fallback) : fallback;
  } else {
    const std::string text = store && store->has(k) ? store->getString(k) : std::string(info.defaultValue);
    if constexpr (std::is_same_v<T, std::string>) {
      return text;
    } else if constexpr (std::is_same_v<T, double>) {
      return engine::parseDouble(text).value_or(0.0);
    } else if constexpr (std::is_integral_v<T>) {
      return engine::parseInt<T>(text).value_or(T{});
    } else {
      static_assert(sizeof(T) == 0, "preferences hold ints, floats, bools, doubles, integers and text");
      return T{};
    }
  }
}

template <class T, class... Args>
void PrefsMgr::SetValue(PrefKeyDeclare key, const T& value, const Args&... args) {
  const std::string k = PrefConfig::KeyOf(key, args...);
  engine::Preferences* store = Store("PrefsMgr.SetValue");
  if (!store) return;
  if constexpr (std::is_same_v<T, bool>) {
    store->setString(k, engine::formatBool(value));
  } else if constexpr (isInt32<T>) {
    store->setInt(k, value);
  } else if constexpr (std::is_same_v<T, float>) {
    store->setFloat(k, value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    store->setString(k, value);
  } else if constexpr (std::is_same_v<T, double>) {
    store->setString(k, engine::formatDouble(value));
  } else if constexpr (std::is_integral_v<T>) {
    store->setString(k, engine::formatInt(value));
  } else {
    static_assert(sizeof(T) == 0, "preferences hold ints, floats, bools, doubles, integers and text");
  }
}

template <class T, class... Args>
void PrefsMgr::AddValue(PrefKeyDeclare key, const T& value, const Args&... args) {
  if constexpr (isInt32<T>) {
    // Wraps like the store's own 32-bit counter would, instead of overflowing.
    const auto sum =
        static_cast<std::uint32_t>(GetValue<std::int32_t>(key, args...)) + static_cast<std::uint32_t>(value);
    SetValue<std::int32_t>(key, static_cast<std::int32_t>(sum), args...);
  } else if constexpr (std::is_same_v<T, float>) {
    SetValue<float>(key, GetValue<float>(key, args...) + value, args...);
  }
}

}  // namespace VelmoFramework
