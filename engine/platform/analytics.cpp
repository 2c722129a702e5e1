/*
 * Turns game events and ad revenue into single JSON lines for two outputs, analytics and
 * attribution, each with its own file and clock. A tracking call stamps the time, fills an ordered
 * JSON object, logs it and hands the dumped text to JsonLinesFile::append. That creates the
 * folder, rotates the file if the limit would be passed, then opens, writes and closes it, so no
 * descriptor stays open between events.
 */
#include "engine/platform/analytics.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"

namespace engine {
namespace {

using nlohmann::ordered_json;
namespace fs = std::filesystem;

// An empty clock is replaced by one that counts from this call. It uses steady_clock, so a change
// of the system time can't make event times jump.
RealClock orSinceNow(RealClock clock) {
  if (clock) return clock;
  auto start = std::chrono::steady_clock::now();
  return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

// Indent -1 keeps the whole value on one line, and JSON escapes line breaks inside strings, which
// is what append needs of its input.
std::string dumpLine(const ordered_json& j) {
  // Player-supplied text may be bad UTF-8; replace rather than lose the event.
  return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace

JsonLinesFile::JsonLinesFile(fs::path file, std::uintmax_t rotateAt) : file_(std::move(file)), rotateAt_(rotateAt) {}

bool JsonLinesFile::append(std::string_view line) {
  std::string error;
  auto fail = [&](std::string why) {
    if (!warned_) log::warn("event log: " + why);
    warned_ = true;
    return false;
  };
  if (!files::createFolders(file_.parent_path(), &error)) return fail(error);

  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file_, ec);
  // The 1 is for the line break. With a limit of 100, a 90-byte file still takes a 9-byte line but
  // rotates for a 10-byte one. A missing file sets ec and skips this. An empty one isn't rotated,
  // so a line longer than the limit still gets written.
  if (!ec && size > 0 && size + line.size() + 1 > rotateAt_) {
    fs::path old = file_;
    old += ".1";
    fs::rename(file_, old, ec);
    if (ec) return fail("cannot rotate " + file_.string() + ": " + ec.message());
  }

  int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return fail("cannot write " + file_.string() + ": " + std::generic_category().message(errno));
  std::string out(line);
  out += '\n';
  // One write with O_APPEND: a line is never interleaved or split by another writer.
  const char* p = out.data();
  std::size_t left = out.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // close may change errno, so the write error is kept for the message.
  int err = errno;
  ::close(fd);
  if (!ok) return fail("cannot write " + file_.string() + ": " + std::generic_category().message(err));
  warned_ = false;
  return true;
}

Analytics::Analytics(const fs::path& dataFolder, RealClock clock)
    : out_(dataFolder / kFileName), clock_(orSinceNow(std::move(clock))) {}

void Analytics::logEvent(std::string_view name, const EventParams& params) {
  // Starts as an object because a default ordered_json is null, and an event without parameters
  // would then show null instead of {}. A repeated key keeps its first position and takes the last
  // value.
  ordered_json p = ordered_json::object();
  for (const auto& [k, v] : params) p[k] = v;
  ordered_json line;
  line["time"] = clock_();
  line["name"] = std::string(name);
  line["params"] = p;
  log::info("analytics: " + std::string(name) + " " + dumpLine(p));
  out_.append(dumpLine(line));
}

void Analytics::trackAdRevenue(const AdInfo& info) {
  ordered_json p;
  p["ad_platform"] = adPlatform_;
  p["ad_source"] = info.network;
  p["ad_unit_name"] = info.unit;
  p["ad_format"] = info.format;
  p["value"] = info.revenue;
  p["currency"] = "USD";
  ordered_json line;
  line["time"] = clock_();
  line["name"] = "ad_impression";
  line["params"] = p;
  log::info("analytics: ad_impression " + dumpLine(p));
  out_.append(dumpLine(line));
}

Attribution::Attribution(const fs::path& dataFolder, RealClock clock)
    : out_(dataFolder / kFileName), clock_(orSinceNow(std::move(clock))) {}

void Attribution::trackAdRevenue(const AdInfo& info) {
  ordered_json line;
  line["time"] = clock_();
  line["source"] = source_;
  line["revenue"] = info.revenue;
  line["currency"] = "USD";
  line["network"] = info.network;
  line["unit"] = info.unit;
  line["placement"] = info.placement;
  const std::string text = dumpLine(line);
  log::info("attribution: ad revenue " + text);
  out_.append(text);
}

}  // namespace engine
