#include "framework/AnalyticsLogMgr.hpp"

#include <chrono>

#include "engine/core/json.hpp"
#include "engine/core/log.hpp"

namespace VelmoFramework {

namespace {

struct Services {
  engine::Analytics* analytics = nullptr;
  engine::Attribution* attribution = nullptr;
  engine::RealClock clock;
};

Services& services() {
  static Services s;
  return s;
}

// Revenue is a double: written in full, and bad UTF-8 from an SDK replaced, not fatal.
std::string dumpLine(const engine::Json& j) { return j.dump(-1, ' ', false, engine::Json::error_handler_t::replace); }

engine::RealClock sinceNow() {
  const auto start = std::chrono::steady_clock::now();
  return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

}  // namespace

void AnalyticsLogMgr::Bind(engine::Analytics* analytics, engine::Attribution* attribution, engine::RealClock clock) {
  Services& s = services();
  s.analytics = analytics;
  s.attribution = attribution;
  s.clock = clock ? std::move(clock) : sinceNow();
}

void AnalyticsLogMgr::LogAnalyticsEvent(std::string_view customEventName) {
  if (engine::Analytics* a = services().analytics) a->logEvent(customEventName);
}

void AnalyticsLogMgr::LogAnalyticsEvent(std::string_view customEventName,
                                        const std::vector<std::pair<std::string, std::string>>& parameters) {
  if (engine::Analytics* a = services().analytics) a->logEvent(customEventName, parameters);
}

// The revenue records are written here rather than through the services' own revenue
// calls, which echo the ad-unit id to the log: unit ids are operator settings and stay out
// of it.
void AnalyticsLogMgr::TrackAdRevenue(const engine::AdInfo& info) {
  Services& s = services();
  if (s.analytics) {
    engine::Json params;
    params["ad_platform"] = std::string(kAdPlatform);
    params["ad_source"] = info.network;
    params["ad_unit_name"] = info.unit;
    params["ad_format"] = info.format;
    params["value"] = info.revenue;
    params["currency"] = "USD";
    engine::Json line;
    line["time"] = s.clock();
    line["name"] = "ad_impression";
    line["params"] = std::move(params);
    s.analytics->output().append(dumpLine(line));
  }
  engine::log::info(kRevenueTrace);
}

void AnalyticsLogMgr::TrackAttributionRevenue(const engine::AdInfo& info) {
  Services& s = services();
  if (s.attribution) {
    engine::Json line;
    line["time"] = s.clock();
    line["source"] = std::string(kAttributionSource);
    line["revenue"] = info.revenue;
    line["currency"] = "USD";
    line["network"] = info.network;
    line["unit"] = info.unit;
    line["placement"] = info.placement;
    s.attribution->output().append(dumpLine(line));
  }
  engine::log::info(kRevenueTrace);
}

void AnalyticsLogMgr::LogCustomEvent(std::string_view customEventName) { LogAnalyticsEvent(customEventName); }

void AnalyticsLogMgr::LogCustomEvent(std::string_view customEventName,
                                     const std::map<std::string, std::string>& values) {
  LogAnalyticsEvent(customEventName, {values.begin(), values.end()});
}

}  // namespace VelmoFramework
