// Renders the demo scene for a number of frames and writes the last one as PNG.
//   render_demo out.png [frames]
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "demo_scene.hpp"
#include "engine/core/log.hpp"
#include "engine/render/render_system.hpp"

int main(int argc, char** argv) {
  using namespace engine;
  if (argc < 2) {
    std::fprintf(stderr, "usage: render_demo out.png [frames]\n");
    // Exit code 2 means bad arguments; failures while running return 1.
    return 2;
  }
  int frames = 60;
  if (argc > 2) {
    std::string_view a = argv[2];
    // Empty text and numbers too large for an int set an error code, and zero or a negative count
    // is caught by the second test.
    if (std::from_chars(a.data(), a.data() + a.size(), frames).ec != std::errc() || frames < 1) {
      std::fprintf(stderr, "render_demo: bad frame count \"%s\"\n", argv[2]);
      return 2;
    }
  }
  Scene scene;
  RenderConfig cfg;
  cfg.headless = false;
  auto* rs = scene.addSystem<RenderSystem>(scene, cfg);
  // A real context was asked for, but the system can still end up headless, and then there is
  // nothing to capture.
  if (rs->headless()) {
    log::error("render_demo: no window or GL context");
    return 1;
  }
  std::string err;
  if (!demo::buildDemoScene(scene, &err)) {
    log::error(err);
    return 1;
  }
  // The step is fixed, so the default 60 frames simulate one second however long they take to
  // draw.
  for (int i = 0; i < frames; ++i) scene.frame(1.0f / 60.0f);
  if (!rs->saveScreenshot(argv[1], &err)) {
    log::error(err);
    return 1;
  }
  log::info(std::string("render_demo: wrote ") + argv[1] + " (" + std::to_string(rs->stats().drawCalls) +
            " draw calls)");
  return 0;
}
