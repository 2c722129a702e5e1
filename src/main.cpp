// tumble: the game's executable.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/app/app.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/gallery.hpp"
#include "framework/GameStart.hpp"
#include "src/GameLayers.hpp"
#include "src/ScriptPlayer.hpp"
#include "src/demo.hpp"

// Exit code 2 means the arguments or the script were rejected before the app exists; 1 means the
// scene could not be built or a script ran out of frames. Otherwise the code comes from app.run,
// or from the script player when it failed.
int main(int argc, char** argv) {
  engine::CommandLine cl = engine::parseCommandLine(argc, argv);
  if (cl.help) {
    std::fputs(engine::commandLineHelp(), stdout);
    return 0;
  }
  if (!cl.error.empty()) {
    std::fprintf(stderr, "tumble: %s\n%s", cl.error.c_str(), engine::commandLineHelp());
    return 2;
  }
  // The whole script is checked before anything starts.
  std::optional<VelmoFramework::Script> script;
  if (!cl.config.script.empty()) {
    if (cl.config.demo || cl.config.uiGallery) {
      std::fprintf(stderr, "tumble: --script plays the game, not with --demo or --ui-gallery\n");
      return 2;
    }
    std::string error;
    script = VelmoFramework::LoadScript(cl.config.script, &error);
    if (!script) {
      std::fprintf(stderr, "tumble: %s\n", error.c_str());
      return 2;
    }
  }
  // The root has to be in place before the app and its scene load anything; an empty option keeps
  // the default.
  if (!cl.config.assetsDir.empty()) engine::Resources::setRoot(cl.config.assetsDir);

  engine::registerEngineTypes();
  VelmoFramework::RegisterGameTypes();
  // Only queued here: runAll on the next line makes the call, so this must come before it, and
  // both before templates are instantiated.
  engine::TypeRegistrations::add(&demo::registerTypes);
  engine::TypeRegistrations::runAll();

  engine::App app(cl.config);
  if (cl.config.uiGallery) {
    engine::ui::buildGallery(app.scene());
    return app.run();
  }
  if (cl.config.demo) {
    if (!demo::build(app.scene())) {
      engine::log::error("the demo's templates are missing or broken");
      return 1;
    }
    int rc = app.run();
    std::printf("%s\n", demo::summary(app.scene()).c_str());
    return rc;
  }
  if (!VelmoFramework::StartGame(app)) {
    engine::log::error("the game's scene is missing or broken");
    return 1;
  }
  if (!script) return app.run();
  // Added after StartGame succeeded and before run, so the player is there from the first frame.
  // The script is moved out and must not be read again.
  auto* player = app.scene().addSystem<VelmoFramework::ScriptPlayer>(app, std::move(*script));
  int rc = app.run();
  // A nonzero code from the app wins over the player's own.
  if (player->failed()) return rc ? rc : player->exitCode();  // it said why
  const int64_t budget = cl.config.frames;
  // A negative budget skips this check. With a budget of 300, an unfinished script is an error
  // once 300 frames are counted; a run that stopped earlier just returns rc.
  if (!player->finished() && budget >= 0 && app.framesInBudget() >= budget) {
    // A picture taken before the script ended shows the wrong thing.
    engine::log::error("script " + cl.config.script + ": the " + std::to_string(budget) + " frames ran out " +
                       (player->started() ? "in " + player->current() : "before the home screen was shown"));
    return rc ? rc : 1;
  }
  return rc;
}
