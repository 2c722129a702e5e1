#pragma once
// The persistent data folder: preferences, maps, mods, event logs and crash reports live here.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Where the folder may come from, first non-empty wins (XDG_DATA_HOME only when absolute).
struct DataFolderSources {
  std::string commandLine;  // --data-dir
  std::string envDataDir;   // TUMBLE_DATA_DIR
  std::string xdgDataHome;  // XDG_DATA_HOME, + "/tumble"
  std::string home;         // HOME, + "/.local/share/tumble"
};

class DataFolder {
 public:
  // Made absolute, without a trailing separator. Nothing is created yet.
  explicit DataFolder(const std::filesystem::path& root);

  static DataFolder resolve(const DataFolderSources& sources);
  // Reads the environment; `commandLineDir` is the --data-dir value or empty.
  static DataFolder fromEnvironment(std::string_view commandLineDir = {});

  const std::filesystem::path& path() const { return root_; }
  // The same as text, as the game builds "{folder}/map{n}".
  const std::string& str() const { return text_; }

  // Creates the folder when missing; the error names it.
  bool ensure(std::string* error = nullptr) const;

 private:
  std::filesystem::path root_;
  std::string text_;
};

}  // namespace engine
