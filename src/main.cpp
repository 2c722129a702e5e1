// tumble: the game's executable.
#include <cstdio>

#include "engine/app/app.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/gallery.hpp"
#include "framework/GameStart.hpp"
#include "src/GameLayers.hpp"
#include "src/demo.hpp"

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
  if (!cl.config.assetsDir.empty()) engine::Resources::setRoot(cl.config.assetsDir);

  engine::registerEngineTypes();
  VelmoFramework::RegisterGameTypes();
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
  return app.run();
}
