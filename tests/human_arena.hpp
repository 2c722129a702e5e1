#pragma once
// The game's own TomatoMan among the sandbox's fixture items: rewrites the item table of a
// fixture asset root (tests/arena_fixture.hpp's, the benchmarks') so that its TomatoMan row
// is the game's, which names the real template and per-part table.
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

}  // namespace VelmoFramework::testing
