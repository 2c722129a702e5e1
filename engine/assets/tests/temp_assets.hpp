#pragma once
// A throw-away asset folder for tests: files written on demand, removed at the end.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/assets/resources.hpp"

namespace engine::testing {

class TempAssets {
 public:
  TempAssets() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("tumble-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)) / "assets";
    std::filesystem::create_directories(root_);
  }
  ~TempAssets() {
    std::error_code ec;
    std::filesystem::remove_all(root_.parent_path(), ec);
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // `name` includes the extension, e.g. "Objects/knife.json".
  void write(std::string_view name, std::string_view content) const {
    std::filesystem::path file = root_ / std::filesystem::path(name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  // Makes this folder the asset root with fresh caches.
  void use() const {
    Resources::setRoot(root_);
    Resources::clearCaches();
  }

 private:
  std::filesystem::path root_;
};

}  // namespace engine::testing
