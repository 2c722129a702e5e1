#pragma once
// Analytics and attribution, kept locally: each event is one JSON line appended to a file in
// the data folder and echoed to the log. Files rotate past a size limit, keeping one old copy
// ("<name>.1"). Nothing is ever sent anywhere.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/adverts.hpp"

namespace engine {

// Appends whole lines; the folder is created on the first write.
class JsonLinesFile {
 public:
  static constexpr std::uintmax_t kRotateAt = 1024u * 1024u;

  explicit JsonLinesFile(std::filesystem::path file, std::uintmax_t rotateAt = kRotateAt);
  // `line` must not contain a line break. A failed write warns once until one succeeds.
  bool append(std::string_view line);
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::uintmax_t rotateAt_;
  bool warned_ = false;
};

using EventParams = std::vector<std::pair<std::string, std::string>>;
// Real time in seconds; by default, time since the service was made.
using RealClock = std::function<double()>;

class Analytics {
 public:
  static constexpr std::string_view kFileName = "analytics.jsonl";

  explicit Analytics(const std::filesystem::path& dataFolder, RealClock clock = {});

  // {"time": t, "name": name, "params": {...}} with the parameters in the given order.
  void logEvent(std::string_view name, const EventParams& params = {});
  // "ad_impression" with ad_platform, ad_source, ad_unit_name, ad_format, a numeric "value"
  // and currency "USD".
  void trackAdRevenue(const AdInfo& info);

  void setAdPlatform(std::string name) { adPlatform_ = std::move(name); }
  const std::filesystem::path& file() const { return out_.file(); }
  JsonLinesFile& output() { return out_; }

 private:
  JsonLinesFile out_;
  RealClock clock_;
  std::string adPlatform_ = "local_mediation";
};

class Attribution {
 public:
  static constexpr std::string_view kFileName = "attribution.jsonl";

  explicit Attribution(const std::filesystem::path& dataFolder, RealClock clock = {});

  // {"time", "source", "revenue", "currency": "USD", "network", "unit", "placement"}.
  void trackAdRevenue(const AdInfo& info);
  void setSource(std::string source) { source_ = std::move(source); }
  const std::filesystem::path& file() const { return out_.file(); }
  JsonLinesFile& output() { return out_; }

 private:
  JsonLinesFile out_;
  RealClock clock_;
  std::string source_ = "local_mediation";
};

}  // namespace engine
