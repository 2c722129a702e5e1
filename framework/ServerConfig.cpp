/*
 * Turns the shipped settings text into two base server addresses and builds the full addresses
 * from them on request. Load fetches the text asset, Parse maps its JSON members onto the fields
 * and collects messages, and Load then logs these. No failure is fatal: whatever cannot be read
 * leaves its address empty, which callers see as not set.
 */
#include "framework/ServerConfig.hpp"

#include <optional>

#include "engine/assets/resources.hpp"
#include "engine/assets/textasset.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"

namespace VelmoFramework {

namespace {

// Removes every trailing slash, so "host//" becomes "host" and a lone "/" becomes empty, which
// counts as not set.
std::string withoutTrailingSlashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// An empty base must give an empty result; otherwise the bare path would look like an address that
// had been set. After Parse the base has no trailing slash and the path constants begin with one,
// so exactly one separates them.
std::string join(const std::string& base, std::string_view path) {
  return base.empty() ? std::string() : base + std::string(path);
}

}  // namespace

std::string ServerConfig::URL_CONFIG_ANDROID() const { return join(configServer, kConfigPathAndroid); }
std::string ServerConfig::URL_CONFIG_IOS() const { return join(configServer, kConfigPathIos); }
std::string ServerConfig::URL_ASSET_BUNDLE() const { return assetBundleServer; }

ServerConfig ServerConfig::Parse(std::string_view text, std::string_view source, std::vector<std::string>* problems) {
  ServerConfig config;
  auto problem = [&](const std::string& what) {
    if (problems) problems->push_back(std::string(source) + ": " + what);
  };
  std::string error;
  const std::optional<engine::Json> parsed = engine::parseJson(text, &error);
  // Nothing is thrown or returned as an error here: the caller gets a default config and learns
  // the cause from the problem list, if it passed one.
  if (!parsed || !parsed->is_object()) {
    problem(parsed ? "must hold a JSON object; the server addresses stay empty"
                   : "not valid JSON (" + error.substr(0, error.find(':')) + "); the server addresses stay empty");
    return config;
  }
  for (const auto& [name, value] : parsed->items()) {
    // A null `out` marks a name that is not a setting. Each member is judged alone, so one bad
    // value does not discard the other address.
    std::string* out = name == "ConfigServer"        ? &config.configServer
                       : name == "AssetBundleServer" ? &config.assetBundleServer
                                                     : nullptr;
    if (!out) {
      problem("unknown setting \"" + name + "\" ignored");
    } else if (!value.is_string()) {
      problem("\"" + name + "\" must be text; it stays empty");
    } else {
      *out = withoutTrailingSlashes(value.get<std::string>());
    }
  }
  return config;
}

ServerConfig ServerConfig::Load(std::string_view path) {
  const engine::TextAssetPtr asset = engine::TextAssets::load(path);
  if (!asset) {
    engine::log::warn("ServerConfig: no server settings at \"" + std::string(path) + "\"; the addresses are empty");
    return ServerConfig();
  }
  std::vector<std::string> problems;
  ServerConfig config = Parse(asset->text, engine::Resources::displayName(asset->file), &problems);
  for (const std::string& p : problems) engine::log::error("ServerConfig: " + p);
  return config;
}

}  // namespace VelmoFramework
