/*
 * Turns extensionless resource paths into files under one asset folder, and keeps the process-wide
 * state around loading them. A lookup cleans the path with normalize(), joins it to root(), then
 * tries the extensions of the requested kind until a regular file turns up. Root override,
 * reported warnings, cache hooks and queued load jobs are shared, each behind its own mutex. Hooks
 * and jobs are taken out under the lock and called after it is released, so they can call back
 * into the same functions without deadlock.
 */
#include "engine/assets/resources.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "engine/core/log.hpp"

#ifndef TUMBLE_ASSETS_DIR
#define TUMBLE_ASSETS_DIR "assets"
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 1> kTemplateExt{".json"};
// Order matters: list() strips the first suffix that matches, so with ".json" ahead of
// ".settings.json" the file "audio.settings.json" would be listed as "audio.settings" instead of
// "audio".
constexpr std::array<std::string_view, 4> kTextExt{".csv", ".txt", ".settings.json", ".json"};
// Earlier entries win in find(): with both "hero.sheet.json" and "hero.png" present, "hero"
// resolves to the JSON file.
constexpr std::array<std::string_view, 4> kSheetExt{".sheet.json", ".png", ".jpg", ".jpeg"};
constexpr std::array<std::string_view, 3> kSoundExt{".sound.json", ".wav", ".ogg"};
// Animation clips and controllers are read by the animator, never as templates.
constexpr std::array<std::string_view, 5> kOtherJson{".sheet.json", ".sound.json", ".settings.json", ".anim.json",
                                                     ".controller.json"};

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

struct RootState {
  std::mutex mutex;
  fs::path explicitRoot;
};
RootState& rootState() {
  // A function-local static is built on first use, so other static initialisers can call in here
  // before this file's globals would be ready.
  static RootState s;
  return s;
}

struct WarnState {
  std::mutex mutex;
  std::set<std::string, std::less<>> reported;
};
WarnState& warnState() {
  static WarnState s;
  return s;
}

struct ClearHooks {
  std::mutex mutex;
  // Ids start at 1, so 0 is free for callers to mean "no hook". The map is ordered by id, which
  // makes hooks run in registration order.
  uint64_t next = 1;
  std::map<uint64_t, std::function<void()>> hooks;
};
ClearHooks& clearHooks() {
  static ClearHooks h;
  return h;
}

struct Queue {
  std::mutex mutex;
  std::vector<std::function<void()>> jobs;
};
Queue& loadQueue() {
  static Queue q;
  return q;
}

}  // namespace

std::span<const std::string_view> assetExtensions(AssetKind kind) {
  switch (kind) {
    case AssetKind::Template:
      return kTemplateExt;
    case AssetKind::Text:
      return kTextExt;
    case AssetKind::Sheet:
      return kSheetExt;
    case AssetKind::Sound:
      return kSoundExt;
  }
  return {};
}

std::string_view assetKindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::Template:
      return "template";
    case AssetKind::Text:
      return "text";
    case AssetKind::Sheet:
      return "sprite sheet";
    case AssetKind::Sound:
      return "sound";
  }
  return "asset";
}

std::span<const std::string_view> nonTemplateJsonSuffixes() { return kOtherJson; }

bool isTemplateFileName(std::string_view name) {
  if (!endsWith(name, ".json")) return false;
  for (auto s : kOtherJson)
    if (endsWith(name, s)) return false;
  return true;
}

void Resources::setRoot(fs::path dir) {
  auto& s = rootState();
  std::lock_guard lock(s.mutex);
  s.explicitRoot = std::move(dir);
}

// Precedence is setRoot(), then a non-empty TUMBLE_ASSETS variable, then the compiled-in default.
// Passing an empty path to setRoot() therefore drops the override.
fs::path Resources::root() {
  {
    auto& s = rootState();
    std::lock_guard lock(s.mutex);
    if (!s.explicitRoot.empty()) return s.explicitRoot;
  }
  if (const char* env = std::getenv("TUMBLE_ASSETS"); env && *env) return fs::path(env);
  return fs::path(TUMBLE_ASSETS_DIR);
}

// Rebuilds the path from its parts, accepting both slash styles and dropping empty and "." parts:
// "ui\\.//icons/" becomes "ui/icons". Any ".." is refused outright, even in "a/../b", which would
// stay inside the folder. A path with nothing left, such as "" or ".", is refused too.
std::optional<std::string> Resources::normalize(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  size_t i = 0;
  bool first = true;
  // Running to i == size() handles the empty part after a trailing separator; substr() accepts
  // that position.
  while (i <= path.size()) {
    size_t j = i;
    while (j < path.size() && path[j] != '/' && path[j] != '\\') ++j;
    std::string_view part = path.substr(i, j - i);
    if (first && part.empty() && j < path.size()) return std::nullopt;  // leading separator: absolute
    first = false;
    if (part == "..") return std::nullopt;
    if (part.find(':') != std::string_view::npos) return std::nullopt;  // drive letters, URLs
    if (part.find('\0') != std::string_view::npos) return std::nullopt;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    i = j + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

fs::path Resources::find(std::string_view path, AssetKind kind) {
  std::optional<std::string> norm = normalize(path);
  if (!norm) return {};
  fs::path base = root();
  for (auto ext : assetExtensions(kind)) {
    std::string name = *norm + std::string(ext);
    // Without this check the template path "hero.sheet" would open "hero.sheet.json", which
    // belongs to another kind.
    if (kind == AssetKind::Template && !isTemplateFileName(name)) continue;
    fs::path file = base / name;
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return file;
  }
  return {};
}

// Shortens a path for messages: with root "/data/assets", "/data/assets/ui/a.png" gives
// "assets/ui/a.png". A file outside the root keeps its full path.
std::string Resources::displayName(const fs::path& file) {
  fs::path base = root().lexically_normal();
  if (base.filename().empty() && base.has_parent_path()) base = base.parent_path();  // "assets/"
  std::string baseName = base.filename().string();
  fs::path rel = file.lexically_normal().lexically_relative(base);
  std::string r = rel.generic_string();
  if (r.empty() || r == "." || r.starts_with("..")) return file.generic_string();
  return baseName.empty() ? r : baseName + "/" + r;
}

void Resources::warnMissing(AssetKind kind, std::string_view path) {
  std::string key(assetKindName(kind));
  key += '|';
  key += path;
  {
    auto& w = warnState();
    std::lock_guard lock(w.mutex);
    // insert() reports false for a key already present, so each kind and path pair is logged once
    // until clearCaches() empties the set.
    if (!w.reported.insert(std::move(key)).second) return;
  }
  if (normalize(path)) {
    log::warn("missing " + std::string(assetKindName(kind)) + " resource \"" + std::string(path) + "\"");
  } else {
    log::warn("refused " + std::string(assetKindName(kind)) + " resource path \"" + std::string(path) +
              "\": it must stay inside the asset folder");
  }
}

std::vector<std::string> Resources::list(AssetKind kind) {
  std::vector<std::string> out;
  fs::path base = root();
  std::error_code ec;
  fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec), end;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    std::string rel = it->path().lexically_relative(base).generic_string();
    std::string name = it->path().filename().string();
    for (auto ext : assetExtensions(kind)) {
      if (!endsWith(name, ext)) continue;
      if (kind == AssetKind::Template && !isTemplateFileName(name)) continue;
      out.push_back(rel.substr(0, rel.size() - ext.size()));
      break;
    }
  }
  std::sort(out.begin(), out.end());
  // Several files can share one name, as "hero.png" and "hero.sheet.json" do; unique() drops only
  // neighbours, so the sort must come first.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void Resources::clearCaches() {
  {
    auto& w = warnState();
    std::lock_guard lock(w.mutex);
    w.reported.clear();
  }
  std::vector<std::function<void()>> hooks;
  {
    auto& h = clearHooks();
    std::lock_guard lock(h.mutex);
    for (auto& [id, fn] : h.hooks) hooks.push_back(fn);
  }
  for (auto& fn : hooks) fn();
}

uint64_t Resources::onClearCaches(std::function<void()> fn) {
  auto& h = clearHooks();
  std::lock_guard lock(h.mutex);
  uint64_t id = h.next++;
  h.hooks.emplace(id, std::move(fn));
  return id;
}

void Resources::removeClearHook(uint64_t id) {
  auto& h = clearHooks();
  std::lock_guard lock(h.mutex);
  h.hooks.erase(id);
}

// Returns nullopt when the file can't be opened, measured or read in full; an empty file gives an
// empty string instead.
std::optional<std::string> readFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  data.resize(static_cast<size_t>(size));
  in.seekg(0, std::ios::beg);
  if (size > 0 && !in.read(data.data(), size)) return std::nullopt;
  return data;
}

void LoadQueue::push(std::function<void()> job) {
  auto& q = loadQueue();
  std::lock_guard lock(q.mutex);
  q.jobs.push_back(std::move(job));
}

size_t LoadQueue::drain() {
  std::vector<std::function<void()>> jobs;
  {
    auto& q = loadQueue();
    std::lock_guard lock(q.mutex);
    // Swapping empties the shared queue at once, so a job pushed by a running job waits for the
    // next drain() and can't prolong this one.
    jobs.swap(q.jobs);
  }
  for (auto& job : jobs) {
    try {
      job();
    } catch (const std::exception& e) {
      log::error(std::string("asset load failed: ") + e.what());
    }
  }
  return jobs.size();
}

// Counts waiting jobs only: those a drain() has already taken are not included, even if they
// haven't run yet.
size_t LoadQueue::pending() {
  auto& q = loadQueue();
  std::lock_guard lock(q.mutex);
  return q.jobs.size();
}

}  // namespace engine
