#pragma once
// The operator's advert account settings: the mediation SDK key, the ad-unit ids by
// (network, kind, placement), the partner and secondary app ids and the attribution key.
// They are read at start from a settings file that ships with the game; everything is
// empty when the file is absent. None of these values is ever written to the log or shown:
// messages about the file name the setting, never its value.
#include <compare>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/BaseAds.hpp"

namespace VelmoFramework {

struct AdsUnitKey {
  AdsNetwork network = AdsNetwork::Mediation;
  AdsType type = AdsType::Interstitial;
  AdditionAdsType addition = AdditionAdsType::General;
  friend auto operator<=>(const AdsUnitKey&, const AdsUnitKey&) = default;
};

using AdsKeyTable = std::map<AdsUnitKey, std::string>;

class AdsConfig {
 public:
  // Resource path of the settings file (a JSON text asset).
  static constexpr std::string_view kSettingsPath = "Settings/ads";
  static constexpr float Interstitial_Delay = 60.0f;
  static constexpr float RewardVideo_Delay = 0.0f;

  // Every text empty; both tables hold their seven units, each with an empty id.
  AdsConfig();

  // Reads the settings text. A part that cannot be read keeps its empty default and adds
  // one message, starting with `source`, to *problems; the rest is still read.
  static AdsConfig Parse(std::string_view text, std::string_view source, std::vector<std::string>* problems);
  // The settings file at the resource path, its problems logged; all empty when it is absent.
  static AdsConfig Load(std::string_view path = kSettingsPath);

  // The id in the Android table, which serves every platform; empty when there is none.
  const std::string& UnitId(AdsNetwork network, AdsType type, AdditionAdsType addition) const;

  std::string MediationSdkKey;
  AdsKeyTable AdsKeyAndroid;
  AdsKeyTable AdsKeyIOS;
  std::string PartnerInterstitialSlotId;
  std::string SecondaryAndroidAppId;
  std::string SecondaryIosAppId;
  std::string AttributionAppKey;
};

}  // namespace VelmoFramework
