/*
 * Reads advert SDK keys and ad-unit ids from a JSON text asset and looks the ids up. A new
 * AdsConfig already has an empty entry for each unit in kUnits, and Parse fills in what the text
 * provides. Bad entries are skipped one by one and described in a list, so one mistake does not
 * cost the other settings. Load wraps Parse with the asset lookup and logs that list.
 */
#include "framework/AdsConfig.hpp"

#include <optional>

#include "engine/assets/resources.hpp"
#include "engine/assets/textasset.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"

namespace VelmoFramework {

namespace {

using engine::Json;

// The units each table holds: every mediation kind, and the secondary network's three.
constexpr AdsUnitKey kUnits[] = {
    {AdsNetwork::Mediation, AdsType::Banner, AdditionAdsType::General},
    {AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General},
    {AdsNetwork::Mediation, AdsType::RewardVideo, AdditionAdsType::General},
    {AdsNetwork::Mediation, AdsType::OpenApp, AdditionAdsType::General},
    {AdsNetwork::Secondary, AdsType::Banner, AdditionAdsType::General},
    {AdsNetwork::Secondary, AdsType::Interstitial, AdditionAdsType::General},
    {AdsNetwork::Secondary, AdsType::RewardVideo, AdditionAdsType::General},
};

// Starting with every unit in kUnits present means that a unit left out of the settings still has
// an entry, with an empty id.
AdsKeyTable emptyTable() {
  AdsKeyTable t;
  for (const AdsUnitKey& k : kUnits) t.emplace(k, std::string());
  return t;
}

class Reader {
 public:
  Reader(std::string_view source, std::vector<std::string>* problems) : source_(source), problems_(problems) {}

  // A null list is allowed and drops the message; parsing goes on just the same.
  void problem(const std::string& what) const {
    if (problems_) problems_->push_back(std::string(source_) + ": " + what);
  }

  // Messages quote names only: a value may be a key.
  void text(const Json& j, const char* name, std::string& out) const {
    // On a wrong type, out is left untouched and the problem is noted.
    if (j.is_string()) out = j.get<std::string>();
    else problem(std::string("\"") + name + "\" must be text; it stays empty");
  }

  // Walks three nested levels: network, advert kind, placement. The path grows with each level, so
  // a message names the exact spot, in the form table.network.kind.placement. A bad name or type
  // skips that branch alone, and its siblings are still read.
  void table(const Json& j, const char* name, AdsKeyTable& out) const {
    if (!j.is_object()) {
      problem(std::string("\"") + name + "\" must be an object of networks; its ids stay empty");
      return;
    }
    for (const auto& [networkName, kinds] : j.items()) {
      const std::string at = std::string(name) + "." + networkName;
      const std::optional<AdsNetwork> network = engine::enumFromName<AdsNetwork>(networkName);
      if (!network) {
        problem("\"" + at + "\" is not an advert network; ignored");
        continue;
      }
      if (!kinds.is_object()) {
        problem("\"" + at + "\" must be an object of advert kinds; ignored");
        continue;
      }
      for (const auto& [typeName, placements] : kinds.items()) {
        const std::string atType = at + "." + typeName;
        const std::optional<AdsType> type = engine::enumFromName<AdsType>(typeName);
        if (!type) {
          problem("\"" + atType + "\" is not an advert kind; ignored");
          continue;
        }
        if (!placements.is_object()) {
          problem("\"" + atType + "\" must be an object of placements; ignored");
          continue;
        }
        for (const auto& [additionName, id] : placements.items()) {
          const std::string atUnit = atType + "." + additionName;
          const std::optional<AdditionAdsType> addition = engine::enumFromName<AdditionAdsType>(additionName);
          if (!addition) {
            problem("\"" + atUnit + "\" is not an advert placement; ignored");
            continue;
          }
          if (!id.is_string()) {
            problem("\"" + atUnit + "\" must be text; it stays empty");
            continue;
          }
          // Overwrites the empty entry or adds a new one: a combination of valid names that kUnits
          // lacks is accepted and stored, not reported.
          out[AdsUnitKey{*network, *type, *addition}] = id.get<std::string>();
        }
      }
    }
  }

 private:
  // Neither member is owned. The source text and the list must outlive the Reader, which holds
  // here because Parse keeps it as a local.
  std::string_view source_;
  std::vector<std::string>* problems_;
};

}  // namespace

AdsConfig::AdsConfig() : AdsKeyAndroid(emptyTable()), AdsKeyIOS(emptyTable()) {}

// Returns a usable config whatever the text holds. Text that does not parse, or whose top level is
// not an object, gives the defaults and one problem; otherwise each setting is handled by itself.
AdsConfig AdsConfig::Parse(std::string_view text, std::string_view source, std::vector<std::string>* problems) {
  AdsConfig config;
  const Reader reader(source, problems);
  std::string error;
  const std::optional<Json> parsed = engine::parseJson(text, &error);
  if (!parsed) {
    // Only the position: the parser's own text quotes what it last read.
    reader.problem("not valid JSON (" + error.substr(0, error.find(':')) + "); every advert setting stays empty");
    return config;
  }
  if (!parsed->is_object()) {
    reader.problem("must hold a JSON object; every advert setting stays empty");
    return config;
  }
  // Setting names must match exactly, case included. A misspelt one is reported instead of
  // silently leaving its setting empty.
  for (const auto& [name, value] : parsed->items()) {
    if (name == "MediationSdkKey") reader.text(value, "MediationSdkKey", config.MediationSdkKey);
    else if (name == "AdsKeyAndroid") reader.table(value, "AdsKeyAndroid", config.AdsKeyAndroid);
    else if (name == "AdsKeyIOS") reader.table(value, "AdsKeyIOS", config.AdsKeyIOS);
    else if (name == "PartnerInterstitialSlotId")
      reader.text(value, "PartnerInterstitialSlotId", config.PartnerInterstitialSlotId);
    else if (name == "SecondaryAndroidAppId") reader.text(value, "SecondaryAndroidAppId", config.SecondaryAndroidAppId);
    else if (name == "SecondaryIosAppId") reader.text(value, "SecondaryIosAppId", config.SecondaryIosAppId);
    else if (name == "AttributionAppKey") reader.text(value, "AttributionAppKey", config.AttributionAppKey);
    else reader.problem("unknown setting \"" + name + "\" ignored");
  }
  return config;
}

AdsConfig AdsConfig::Load(std::string_view path) {
  const engine::TextAssetPtr asset = engine::TextAssets::load(path);
  // A missing asset is a warning and yields the defaults, while faults inside an existing one are
  // logged below as errors, one line each.
  if (!asset) {
    engine::log::warn("AdsConfig: no advert settings at \"" + std::string(path) +
                      "\"; the SDK key and ad-unit ids are empty");
    return AdsConfig();
  }
  std::vector<std::string> problems;
  AdsConfig config = Parse(asset->text, engine::Resources::displayName(asset->file), &problems);
  for (const std::string& p : problems) engine::log::error("AdsConfig: " + p);
  return config;
}

// A unit that is not in the table reads the same as one with an empty id, so callers need a single
// check for empty. kNone is static because a reference to it is returned. A reference to a found
// id lasts as long as its table entry, so copy it if the config may go first.
const std::string& AdsConfig::UnitId(AdsNetwork network, AdsType type, AdditionAdsType addition) const {
  static const std::string kNone;
  const auto it = AdsKeyAndroid.find(AdsUnitKey{network, type, addition});
  return it == AdsKeyAndroid.end() ? kNone : it->second;
}

}  // namespace VelmoFramework
