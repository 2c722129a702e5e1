#pragma once
// The game's own TomatoMan among the sandbox's fixture items: rewrites the item table of a
// fixture asset root (tests/arena_fixture.hpp's, the benchmarks') so that its TomatoMan row
// is the game's, which names the real template and per-part table; and the game's rows of a
// category beside them.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/resources.hpp"

namespace VelmoFramework::testing {

// Call before the game is built on `root`; true when the game's row was found.
inline bool UseGameTomatoMan(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  const fs::path table = root / "dataItems.csv";
  std::ifstream fixture(table);
  std::ifstream game(fs::path(TUMBLE_ASSETS_DIR) / "dataItems.csv");
  std::string line, gameRow;
  while (std::getline(game, line))
    if (line.starts_with("TomatoMan,")) gameRow = line;
  if (gameRow.empty()) return false;
  std::ostringstream out;
  while (std::getline(fixture, line)) out << (line.starts_with("TomatoMan,") ? gameRow : line) << '\n';
  fixture.close();
  fs::remove(table);  // a link into the game's folder: replaced, never written through
  std::ofstream(table) << out.str();
  engine::Resources::clearCaches();
  return true;
}

// Appends the game's rows of item category `group` (the Clothes, say) that the fixture table
// lacks; call before the game is built on `root`, after UseGameTomatoMan. How many it added.
inline int AddGameRowsOf(const std::filesystem::path& root, const std::string& group) {
  namespace fs = std::filesystem;
  const fs::path table = root / "dataItems.csv";
  const auto id = [](const std::string& row) { return row.substr(0, row.find(',')); };
  const auto groupOf = [](const std::string& row) {
    size_t at = 0;
    for (int i = 0; i < 4 && at != std::string::npos; ++i) at = row.find(',', at) + 1;
    return at == 0 ? std::string() : row.substr(at, row.find(',', at) - at);
  };
  std::ifstream fixture(table);
  std::ostringstream out;
  std::string line, known = ",";
  while (std::getline(fixture, line)) {
    out << line << '\n';
    known += id(line) + ",";
  }
  fixture.close();
  std::ifstream game(fs::path(TUMBLE_ASSETS_DIR) / "dataItems.csv");
  int added = 0;
  while (std::getline(game, line))
    if (groupOf(line) == group && known.find("," + id(line) + ",") == std::string::npos) {
      out << line << '\n';
      ++added;
    }
  fs::remove(table);  // may be a link into the game's folder: replaced, never written through
  std::ofstream(table) << out.str();
  engine::Resources::clearCaches();
  return added;
}

}  // namespace VelmoFramework::testing
