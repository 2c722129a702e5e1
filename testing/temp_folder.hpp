#pragma once
// Throw-away folders for tests: a fresh folder per fixture, removed with everything in it.
#include <filesystem>
#include <string_view>

// TempAssets stands in for the asset root of engine::Resources.
#include "engine/assets/resources.hpp"

namespace engine::testing {

// A new, empty folder under the system's temporary folder (TMPDIR), unique across processes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Writes `content` to `name` (relative, folders created), replacing any earlier file.
  void write(std::string_view name, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

// An asset folder ("assets" inside a TempFolder) with files written on demand.
class TempAssets {
 public:
  TempAssets();
  // Puts the asset root back to its default when it is still this folder.
  ~TempAssets();
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // `name` includes the extension, e.g. "Objects/knife.json".
  void write(std::string_view name, std::string_view content) const;

  // Makes this folder the asset root with fresh caches.
  void use() const;

 private:
  TempFolder folder_;
  std::filesystem::path root_;
};

// A TempAssets that is the asset root from construction on.
class TempAssetRoot : public TempAssets {
 public:
  TempAssetRoot() { use(); }
};

// Writes `content` to `file`, creating its folders and replacing any earlier file.
void writeFile(const std::filesystem::path& file, std::string_view content);

}  // namespace engine::testing
