// tumble_validate [ASSET_DIR]: loads every template (with its bases and references), every
// CSV table and every sprite sheet under the asset folder, printing one line per problem
// with the file and key. Exits 1 when anything is wrong, 2 when the folder cannot be used.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/sheet.hpp"
#include "engine/assets/templates.hpp"
#include "engine/assets/textasset.hpp"
#include "engine/core/log.hpp"
#include "humans/tests/HeldItemFixtures.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "src/GameLayers.hpp"
#include "src/demo.hpp"
#include "testing/fixture_components.hpp"
#include "tools/validate/arena_checks.hpp"
#include "tools/validate/chain_checks.hpp"
#include "tools/validate/hud_checks.hpp"
#include "tools/validate/human_checks.hpp"
#include "tools/validate/item_checks.hpp"
#include "tools/validate/power_checks.hpp"
#include "tools/validate/projectile_checks.hpp"
#include "tools/validate/shatter_checks.hpp"
#include "tools/validate/shot_checks.hpp"
#include "tools/validate/tutorial_checks.hpp"
#include "tools/validate/weather_checks.hpp"

namespace {

// Reads the whole table into memory and puts its display name before each message from checkCsv,
// so a line in the output can be traced to its file. A file that cannot be read gives one problem
// line of its own instead of stopping the run.
std::vector<std::string> checkTable(const std::filesystem::path& file) {
  std::string name = engine::Resources::displayName(file);
  std::optional<std::string> bytes = engine::readFileBytes(file);
  if (!bytes) return {name + ": cannot be read"};
  std::vector<std::string> out;
  for (const std::string& msg : engine::checkCsv(*bytes)) out.push_back(name + ": " + msg);
  return out;
}

// Component types (and start-up tables such as layer names) the assets rely on. Engine
// modules and the game add their registration functions here.
constexpr engine::TypeRegistration kRegistrations[] = {
    &engine::fixtures::registerFixtureComponents,        // the templates under assets/Tests
    &demo::registerTypes,                                // assets/Demo
    &VelmoFramework::testing::RegisterSandboxFixtures,   // assets/Tests/Sandbox
    &VelmoFramework::testing::RegisterHeldItemFixtures,  // assets/Tests/Humans
};

// Does the whole job and gives the exit code. The order matters: the asset folder is chosen, then
// the types are registered, then the templates are loaded, then the folder is walked for tables
// and sheets. Problems are gathered along the way and printed together at the end.
int run(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [ASSET_DIR]\n", argv[0]);
    return 2;
  }
  // Has to come before root() and list(), which both work from the folder set here. Without an
  // argument the engine's own default root is kept.
  if (argc == 2) engine::Resources::setRoot(argv[1]);
  fs::path root = engine::Resources::root();
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    std::fprintf(stderr, "%s: not a folder\n", root.string().c_str());
    return 2;
  }
  engine::log::setConsoleLevel(engine::log::Level::Warn);
  engine::registerEngineTypes();
  VelmoFramework::RegisterGameTypes();
  // These are only added here and take effect in runAll, which must finish before the first
  // template is loaded, because the templates rely on the component types being known.
  for (auto fn : kRegistrations) engine::TypeRegistrations::add(fn);
  engine::TypeRegistrations::runAll();

  std::vector<std::string> problems;
  // Drops repeated messages while `problems` keeps the order of first appearance. For example, two
  // tutorial screens that both find "UI/dotUI" without a child give the same text, which is
  // printed and counted once.
  std::set<std::string> seen;
  auto report = [&](const std::string& msg) {
    if (seen.insert(msg).second) problems.push_back(msg);
  };

  std::vector<std::string> templates = engine::Resources::list(engine::AssetKind::Template);
  {
    // The library belongs to this scene, and the prototypes it hands out are used only inside this
    // block. The scene also holds the short-lived objects checkTutorial creates.
    engine::Scene scene;
    auto& library = engine::TemplateLibrary::of(scene);
    for (const std::string& path : templates) {
      const std::vector<std::string> loadProblems = library.check(path);
      for (const std::string& msg : loadProblems) report(msg);
      // The checks below need a prototype that loaded without problems, so a broken template
      // reports only its load messages here. It still stays in `templates`, so checkItemTemplates
      // sees it and the summary counts it.
      if (!loadProblems.empty()) continue;
      if (const engine::GameObject* proto = library.load(path)) {
        for (const std::string& msg : tumble_validate::checkArena(path, *proto)) report(msg);
        for (const std::string& msg : tumble_validate::checkChains(path, *proto)) report(msg);
        for (const std::string& msg : tumble_validate::checkMeshDestroy(path, *proto)) report(msg);
        for (const std::string& msg : tumble_validate::checkHuman(path, *proto)) report(msg);
        for (const std::string& msg : tumble_validate::checkWeather(path, *proto)) report(msg);
        for (const std::string& msg : tumble_validate::checkPowers(path, *proto)) report(msg);
        for (const std::string& msg : tumble_validate::checkShots(path, *proto)) report(msg);
        for (const std::string& msg : tumble_validate::checkProjectiles(path, *proto)) report(msg);
        for (const std::string& msg : tumble_validate::checkTutorial(path, *proto, scene)) report(msg);
        for (const std::string& msg : tumble_validate::checkHud(path, *proto)) report(msg);
      }
    }
    // These run once, after the loop, since they work on the full list or take no template at all.
    for (const std::string& msg : validate::checkItemTemplates(templates, library)) report(msg);
    for (const std::string& msg : tumble_validate::checkHumanRows()) report(msg);
    for (const std::string& msg : tumble_validate::checkItemSprites()) report(msg);
    for (const std::string& msg : tumble_validate::checkActionTable()) report(msg);
  }

  // Files checked by their own kind's loader, by name suffix.
  struct FileCheck {
    std::string_view suffix;
    std::vector<std::string> (*check)(const fs::path& file);
    size_t count = 0;
  };
  // The summary reads the counts by position, tables from entry 0 and sheets from entry 1, so a
  // new kind belongs after these two.
  FileCheck checks[] = {
      {".csv", &checkTable},
      {".sheet.json", &engine::checkSheetFile},
  };
  // With the error_code overloads a failed step ends the walk instead of throwing, and `ec` is
  // still set for the report below.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from `ec`, so that a file whose status cannot be read is skipped without ending
    // the walk.
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    std::string name = it->path().filename().string();
    for (FileCheck& c : checks) {
      // The suffix is matched against the whole file name: "walk.sheet.json" is a sheet, while
      // "walk.json" matches nothing and is passed over.
      if (!name.ends_with(c.suffix)) continue;
      // Counted before checking, so a file with problems is part of the total too.
      ++c.count;
      for (const std::string& msg : c.check(it->path())) report(msg);
      break;
    }
  }
  if (ec) report(root.string() + ": " + ec.message());

  for (const std::string& msg : problems) std::printf("%s\n", msg.c_str());
  std::printf("%zu templates, %zu tables, %zu sprite sheets: %zu problem%s\n", templates.size(), checks[0].count,
              checks[1].count, problems.size(), problems.size() == 1 ? "" : "s");
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // An exception from the engine or the standard library ends with 2, so that 1 keeps meaning that
  // problems were found and printed.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tumble_validate: %s\n", e.what());
    return 2;
  }
}
