#pragma once
// Resource paths. Assets are named by a path without extension ("Effects/effectBlood",
// "dataItems") relative to the asset root; each kind of asset tries its own extensions in
// a fixed order. Loaded results are cached for the whole run. A missing resource yields an
// empty result and one warning naming the path, however often it is asked for.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

enum class AssetKind : uint8_t { Template, Text, Sheet, Sound };

// Extensions a kind tries, in order: templates ".json"; text ".csv", ".txt", ".settings.json",
// ".json";
// sprite sheets ".sheet.json", ".png", ".jpg", ".jpeg"; sounds ".sound.json", ".wav", ".ogg".
std::span<const std::string_view> assetExtensions(AssetKind kind);
std::string_view assetKindName(AssetKind kind);

// JSON files of other kinds, which never hold a template.
std::span<const std::string_view> nonTemplateJsonSuffixes();
bool isTemplateFileName(std::string_view fileName);

class Resources {
 public:
  // The asset root: the explicit setting (the app's --assets), else the TUMBLE_ASSETS
  // environment variable, else the build's own assets folder. An empty path clears the
  // explicit setting.
  static void setRoot(std::filesystem::path dir);
  static std::filesystem::path root();

  // "a//b/./c" -> "a/b/c"; '\\' counts as '/'. Empty when the path is empty, absolute or
  // climbs out of the root with "..".
  static std::optional<std::string> normalize(std::string_view path);

  // The file behind a resource path of a kind: the first extension that exists. Empty when
  // there is none or the path is refused; never warns.
  static std::filesystem::path find(std::string_view path, AssetKind kind);

  // "assets/Objects/knife.json": the root folder's name and the file below it, for messages.
  static std::string displayName(const std::filesystem::path& file);

  // Logs "missing <kind> resource \"path\"" (or the refusal of an escaping path) the first
  // time a (kind, path) pair is reported; later reports are silent.
  static void warnMissing(AssetKind kind, std::string_view path);

  // Resource paths of every file of a kind below the root, sorted. Templates are the .json
  // files that carry no other kind's suffix; a path found under two extensions is listed once.
  static std::vector<std::string> list(AssetKind kind);

  // Forgets every cache and warning record (tests only; a run keeps its caches).
  static void clearCaches();
  // Caches of loaders in other files register their reset here; the id unregisters it.
  static uint64_t onClearCaches(std::function<void()> fn);
  static void removeClearHook(uint64_t id);
};

// Reads a whole file as bytes; empty when it cannot be read.
std::optional<std::string> readFileBytes(const std::filesystem::path& file);

// A cache of one asset kind, keyed by normalised resource path. Missing and refused paths
// are cached as null, so their warning is given once.
template <class T>
class ResourceCache {
 public:
  // Loads the file found for `path`; null means the file exists but could not be used (the
  // loader reports why).
  using Loader = std::function<std::shared_ptr<const T>(const std::filesystem::path& file, const std::string& path)>;

  ResourceCache(AssetKind kind, Loader loader) : kind_(kind), loader_(std::move(loader)) {
    hook_ = Resources::onClearCaches([this] { clear(); });
  }
  ~ResourceCache() { Resources::removeClearHook(hook_); }
  ResourceCache(const ResourceCache&) = delete;
  ResourceCache& operator=(const ResourceCache&) = delete;

  std::shared_ptr<const T> get(std::string_view path) {
    std::lock_guard lock(mutex_);
    std::string key(path);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    std::shared_ptr<const T> value;
    std::optional<std::string> norm = Resources::normalize(path);
    if (norm) {
      if (auto it = entries_.find(*norm); it != entries_.end()) {
        value = it->second;
      } else {
        std::filesystem::path file = Resources::find(*norm, kind_);
        if (file.empty()) Resources::warnMissing(kind_, *norm);
        else value = loader_(file, *norm);
        entries_.emplace(*norm, value);
      }
    } else {
      Resources::warnMissing(kind_, path);
    }
    entries_.emplace(std::move(key), value);
    return value;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  AssetKind kind_;
  Loader loader_;
  uint64_t hook_ = 0;
  std::recursive_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const T>> entries_;
};

// ---- asynchronous loads ----

// A load asked for now and completed on the main thread by the next frame.
template <class T>
class LoadRequest {
 public:
  bool done() const { return done_; }
  // The loaded value once done (empty for a missing resource).
  const T& result() const { return result_; }
  // Runs when the load completes, or at once when it already has.
  void then(std::function<void(const T&)> fn) {
    if (done_) fn(result_);
    else callbacks_.push_back(std::move(fn));
  }
  void complete(T value) {
    if (done_) return;
    result_ = std::move(value);
    done_ = true;
    auto cbs = std::move(callbacks_);
    callbacks_.clear();
    for (auto& cb : cbs) cb(result_);
  }

 private:
  bool done_ = false;
  T result_{};
  std::vector<std::function<void(const T&)>> callbacks_;
};

// Deferred loads waiting for the next frame. The frame loop drains it once per frame (the
// scene's template library does so in its event phase); jobs queued while draining wait
// for the next drain.
class LoadQueue {
 public:
  static void push(std::function<void()> job);
  // Runs the jobs queued before the call; returns how many ran.
  static size_t drain();
  static size_t pending();
};

}  // namespace engine
