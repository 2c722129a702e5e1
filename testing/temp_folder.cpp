/*
 * Makes unique folders for tests and points the engine's asset root at them. TempAssets keeps its
 * root inside a TempFolder, and use switches the engine over to it. On destruction the engine lets
 * go of the root first, then the TempFolder member deletes the files.
 */
#include "testing/temp_folder.hpp"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace engine::testing {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tumble-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("could not make a temporary folder from " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code remove_all does not throw on a file system error, which would end the
  // process from a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempFolder::write(std::string_view name, std::string_view content) const {
  writeFile(path_ / std::filesystem::path(name), content);
}

TempAssets::TempAssets() : root_(folder_ / "assets") { std::filesystem::create_directories(root_); }

TempAssets::~TempAssets() {
  // If another root has been set since, it and its caches stay untouched.
  if (Resources::root() != root_) return;
  Resources::setRoot({});
  Resources::clearCaches();
}

void TempAssets::write(std::string_view name, std::string_view content) const {
  writeFile(root_ / std::filesystem::path(name), content);
}

void TempAssets::use() const {
  Resources::setRoot(root_);
  Resources::clearCaches();
}

void writeFile(const std::filesystem::path& file, std::string_view content) {
  // A bare file name has an empty parent, which create_directories would reject.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace engine::testing
