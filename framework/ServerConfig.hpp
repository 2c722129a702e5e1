#pragma once
// Where the config-server client would go: a configuration server holding one JSON server
// configuration per platform, and an asset-bundle server. The addresses are settings read
// from a file that ships with the game, and are empty unless the operator sets them; with
// an empty address nothing is requested. Nothing in the game reads them yet.
#include <string>
#include <string_view>
#include <vector>

namespace VelmoFramework {

class ServerConfig {
 public:
  static constexpr std::string_view kSettingsPath = "Settings/server";
  static constexpr std::string_view kConfigPathAndroid = "/Adc/sandbox_android.json";
  static constexpr std::string_view kConfigPathIos = "/Adc/sandbox_ios.json";

  // Base addresses such as "https://config.example.com"; a trailing '/' is dropped.
  std::string configServer;
  std::string assetBundleServer;

  // The full addresses; empty while their server is not set.
  std::string URL_CONFIG_ANDROID() const;
  std::string URL_CONFIG_IOS() const;
  std::string URL_ASSET_BUNDLE() const;

  // A setting that cannot be read stays empty and adds one message, starting with
  // `source`, to *problems.
  static ServerConfig Parse(std::string_view text, std::string_view source, std::vector<std::string>* problems);
  // The settings file at the resource path, its problems logged; empty when it is absent.
  static ServerConfig Load(std::string_view path = kSettingsPath);
};

}  // namespace VelmoFramework
