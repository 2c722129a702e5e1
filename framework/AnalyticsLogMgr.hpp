#pragma once
// The one door to the analytics and attribution services: named events with text
// parameters, and the revenue of each advert shown. The services are those of the service
// context (GameContext): the platform's under the game's root; a context without them
// sends events nowhere, and without a context a call logs that no game is running. Nothing
// is reported back to the caller.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/adverts.hpp"
#include "engine/platform/analytics.hpp"

namespace VelmoFramework {

class AnalyticsLogMgr {
 public:
  AnalyticsLogMgr() = delete;

  // The texts this program gives the services for the mediation SDK.
  static constexpr std::string_view kAdPlatform = "local_mediation";
  static constexpr std::string_view kAttributionSource = "local_mediation";
  // Written after each revenue report; it names no unit.
  static constexpr std::string_view kRevenueTrace = "AnalyticsLogMgr: advert revenue reported";

  static void LogAnalyticsEvent(std::string_view customEventName);
  // One text parameter per pair, in the given order.
  static void LogAnalyticsEvent(std::string_view customEventName,
                                const std::vector<std::pair<std::string, std::string>>& parameters);
  // "ad_impression": ad_platform, ad_source, ad_unit_name, ad_format, value (a number),
  // currency "USD".
  static void TrackAdRevenue(const engine::AdInfo& info);
  // One revenue record in USD with the network, unit and placement.
  static void TrackAttributionRevenue(const engine::AdInfo& info);
  // Custom events go to the same service; parameters in name order.
  static void LogCustomEvent(std::string_view customEventName);
  static void LogCustomEvent(std::string_view customEventName, const std::map<std::string, std::string>& values);
};

}  // namespace VelmoFramework
