#include "framework/AnalyticsLogMgr.hpp"

#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "framework/GameContext.hpp"

namespace VelmoFramework {

namespace {

// The context's services for `caller`; null without a context.
GameServices* services(std::string_view caller) {
  GameContext* context = GameContext::require(caller);
  return context ? &context->services() : nullptr;
}

// Revenue is a double: written in full, and bad UTF-8 from an SDK replaced, not fatal.
std::string dumpLine(const engine::Json& j) { return j.dump(-1, ' ', false, engine::Json::error_handler_t::replace); }

}  // namespace

void AnalyticsLogMgr::LogAnalyticsEvent(std::string_view customEventName) {
  GameServices* s = services("AnalyticsLogMgr.LogAnalyticsEvent");
  if (s && s->analytics) s->analytics->logEvent(customEventName);
}

void AnalyticsLogMgr::LogAnalyticsEvent(std::string_view customEventName,
                                        const std::vector<std::pair<std::string, std::string>>& parameters) {
  GameServices* s = services("AnalyticsLogMgr.LogAnalyticsEvent");
  if (s && s->analytics) s->analytics->logEvent(customEventName, parameters);
}

// The revenue records are written here rather than through the services' own revenue
// calls, which echo the ad-unit id to the log: unit ids are operator settings and stay out
// of it.
void AnalyticsLogMgr::TrackAdRevenue(const engine::AdInfo& info) {
  GameContext* context = GameContext::require("AnalyticsLogMgr.TrackAdRevenue");
  if (context && context->services().analytics) {
    engine::Json params;
    params["ad_platform"] = std::string(kAdPlatform);
    params["ad_source"] = info.network;
    params["ad_unit_name"] = info.unit;
    params["ad_format"] = info.format;
    params["value"] = info.revenue;
    params["currency"] = "USD";
    engine::Json line;
    line["time"] = context->realTime();
    line["name"] = "ad_impression";
    line["params"] = std::move(params);
    context->services().analytics->output().append(dumpLine(line));
  }
  engine::log::info(kRevenueTrace);
}

void AnalyticsLogMgr::TrackAttributionRevenue(const engine::AdInfo& info) {
  GameContext* context = GameContext::require("AnalyticsLogMgr.TrackAttributionRevenue");
  if (context && context->services().attribution) {
    engine::Json line;
    line["time"] = context->realTime();
    line["source"] = std::string(kAttributionSource);
    line["revenue"] = info.revenue;
    line["currency"] = "USD";
    line["network"] = info.network;
    line["unit"] = info.unit;
    line["placement"] = info.placement;
    context->services().attribution->output().append(dumpLine(line));
  }
  engine::log::info(kRevenueTrace);
}

void AnalyticsLogMgr::LogCustomEvent(std::string_view customEventName) { LogAnalyticsEvent(customEventName); }

void AnalyticsLogMgr::LogCustomEvent(std::string_view customEventName,
                                     const std::map<std::string, std::string>& values) {
  LogAnalyticsEvent(customEventName, {values.begin(), values.end()});
}

}  // namespace VelmoFramework
