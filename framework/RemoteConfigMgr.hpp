#pragma once
// Named settings and the per-platform advert records. Each setting has the name a
// remote-config service would deliver it under and a built-in default; nothing is fetched,
// so every setting reads its default.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/core/enums.hpp"

namespace VelmoFramework {

class GameMgr;

ENGINE_ENUM(
    RemoteKey, std::int32_t,
    (InterDelay)(TotalTimeplayShowrate)(TimeplayInSessionShowrate)(RateLimit)(NewItem)(OffAdsMenuAction)(ShowNewMenuAction)(HideItemAndroid)(HideItemIOS))

// A setting's value as its default is typed.
using RemoteValue = std::variant<std::int32_t, float, std::string>;

struct RemoteSetting {
  std::string remoteName;
  RemoteValue defaultValue;
};

// A key without an entry, or a default asked for as a type it does not convert to: both
// are bugs in the caller, never caused by outside data.
class RemoteConfigError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class RemoteConfigMgr {
 public:
  // Per-platform server settings. Every field starts at zero or empty; LoadDefaultConfig
  // sets the advert switches and the (unread) interstitial delay.
  struct ModelConfigGameServer {
    std::string version_name;
    std::int32_t version_code = 0;
    std::int32_t ads_show_banner = 0;
    std::int32_t ads_show_inter = 0;
    std::int32_t ads_show_native = 0;
    std::int32_t ads_show_reward = 0;
    std::int32_t inter_start = 0;
    std::int32_t inter_delay = 0;
    std::string ads_banner;
    std::string ads_inter;
    std::string ads_native;
    std::string ads_reward;
    std::string ads_account;
    std::string product;
    std::int32_t update_mode = 0;
    std::string update_tile;
    std::string update_message;
    std::string update_action;
    std::string update_link;
    std::int32_t update_is_ads = 0;
    std::int32_t banner_reload = 0;
    std::int32_t event_inter_play = 0;

    bool operator==(const ModelConfigGameServer&) const = default;
  };

  // For tests only: while it lives, the key reads `value` instead of its default. Nothing a
  // player can reach (no file, no command line) makes one. Overrides nest; each restores
  // what was read before it.
  class ScopedTestOverride {
   public:
    ScopedTestOverride(RemoteKey key, RemoteValue value);
    ~ScopedTestOverride();
    ScopedTestOverride(const ScopedTestOverride&) = delete;
    ScopedTestOverride& operator=(const ScopedTestOverride&) = delete;

   private:
    RemoteKey key_;
    std::optional<RemoteValue> previous_;
  };

  explicit RemoteConfigMgr(GameMgr* root = nullptr);

  // Both platform records get the same defaults.
  void LoadDefaultConfig();
  // The Android record, on every platform.
  const ModelConfigGameServer& GetConfigPlatform() const { return Android_config; }
  // No remote source is read; kept as the hooks a fetch would use.
  void UpdateConfig() {}
  void FetchComplete() {}

  // Every setting: remote name and built-in default. Filled on first use.
  static const std::map<RemoteKey, RemoteSetting>& dictKeysRemoteConfig();

  // The key's default converted to T, for T a 32- or 64-bit signed integer, float, double
  // or std::string: a whole number converts to a floating type, a floating value rounds to
  // the nearest integer (halves to even) when it fits, numbers become invariant text
  // (60.0 -> "60") and text is parsed invariantly. Any other T gives its zero value.
  // Throws RemoteConfigError for an unknown key or a default that does not convert.
  template <class T>
  static T GetValueRemoteConfig(RemoteKey keyRemote);

  GameMgr* gameMgr = nullptr;
  ModelConfigGameServer Ios_config;
  ModelConfigGameServer Android_config;

 private:
  static std::int64_t readInteger(RemoteKey key, std::int64_t min, std::int64_t max, const char* typeName);
  static double readDouble(RemoteKey key);
  static float readFloat(RemoteKey key);
  static std::string readText(RemoteKey key);
};

namespace remote_detail {
template <class T>
inline constexpr bool isSignedWord =
    std::is_integral_v<T>&& std::is_signed_v<T> && !std::is_same_v<T, bool> && (sizeof(T) == 4 || sizeof(T) == 8);
}  // namespace remote_detail

template <class T>
T RemoteConfigMgr::GetValueRemoteConfig(RemoteKey keyRemote) {
  using V = std::remove_cv_t<T>;
  if constexpr (remote_detail::isSignedWord<V>) {
    return static_cast<V>(readInteger(keyRemote, static_cast<std::int64_t>(std::numeric_limits<V>::min()),
                                      static_cast<std::int64_t>(std::numeric_limits<V>::max()),
                                      sizeof(V) == 4 ? "int" : "long"));
  } else if constexpr (std::is_same_v<V, float>) {
    return readFloat(keyRemote);
  } else if constexpr (std::is_same_v<V, double>) {
    return readDouble(keyRemote);
  } else if constexpr (std::is_same_v<V, std::string>) {
    return readText(keyRemote);
  } else {
    return V{};
  }
}

}  // namespace VelmoFramework
