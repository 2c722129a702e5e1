/*
 * Picks the folder for persistent data and turns it into one normalised path. fromEnvironment()
 * gathers the candidates, resolve() takes the first usable one without reading the environment
 * itself, and the constructor makes it absolute where the system allows. The disk isn't changed
 * until ensure() is called.
 */
#include "engine/platform/data_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "engine/platform/files.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// An empty HOME counts as unset, and the user database is asked instead. If that fails too,
// resolve() ends at .tumble in the working directory.
std::string homeFolder() {
  std::string home = envOrEmpty("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

DataFolder::DataFolder(const fs::path& root) {
  std::error_code ec;
  fs::path p = root.empty() ? fs::path(".") : root;
  fs::path abs = fs::absolute(p, ec);
  if (!ec) p = abs;
  p = p.lexically_normal();
  // "/srv/x/../game/" ends up as "/srv/game". A lone "/" keeps its slash, because the loop stops
  // at one character.
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  text_ = s;
  root_ = fs::path(s);
}

DataFolder DataFolder::resolve(const DataFolderSources& src) {
  if (!src.commandLine.empty()) return DataFolder(src.commandLine);
  if (!src.envDataDir.empty()) return DataFolder(src.envDataDir);
  // The base-directory rules ignore a relative XDG_DATA_HOME.
  if (!src.xdgDataHome.empty() && src.xdgDataHome.front() == '/')
    return DataFolder(fs::path(src.xdgDataHome) / "tumble");
  if (!src.home.empty()) return DataFolder(fs::path(src.home) / ".local" / "share" / "tumble");
  return DataFolder(fs::path(".tumble"));
}

DataFolder DataFolder::fromEnvironment(std::string_view commandLineDir) {
  DataFolderSources src;
  src.commandLine = std::string(commandLineDir);
  src.envDataDir = envOrEmpty("TUMBLE_DATA_DIR");
  src.xdgDataHome = envOrEmpty("XDG_DATA_HOME");
  src.home = homeFolder();
  return resolve(src);
}

bool DataFolder::ensure(std::string* error) const { return files::createFolders(root_, error); }

}  // namespace engine
