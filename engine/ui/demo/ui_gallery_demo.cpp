// Shows the widget gallery in a window, or renders it for a number of frames and writes
// the last one as PNG.
//   ui_gallery_demo [out.png [frames]]
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/gallery.hpp"
#include "engine/ui/ui_system.hpp"

int main(int argc, char** argv) {
  using namespace engine;
  std::string out = argc > 1 ? argv[1] : "";
  // Without an output path the count is -1 and the loop runs until the user quits; with one it
  // defaults to 60 frames.
  int frames = out.empty() ? -1 : 60;
  if (argc > 2) {
    std::string_view a = argv[2];
    if (std::from_chars(a.data(), a.data() + a.size(), frames).ec != std::errc() || frames < 1) {
      std::fprintf(stderr, "ui_gallery_demo: bad frame count \"%s\"\n", argv[2]);
      return 2;
    }
  }
  Scene scene;
  auto* input = scene.addSystem<InputSystem>();
  scene.addSystem<UiSystem>(scene);
  RenderConfig cfg;
  cfg.headless = false;
  auto* rs = scene.addSystem<RenderSystem>(scene, cfg);
  // A window was asked for, but the render system can still come up headless, and then there is
  // nothing to show or capture.
  if (rs->headless()) {
    log::error("ui_gallery_demo: no window or GL context");
    return 1;
  }
  ui::buildGallery(scene);
  for (int i = 0; frames < 0 || i < frames; ++i) {
    // Renewed before each frame, because the window may have been resized since the last one.
    input->setScreenMapping(Screen::windowSize(), Vec2i(Screen::width(), Screen::height()));
    scene.frame(1.0f / 60.0f);
    // Leaving early still falls through to the screenshot below when a path was given.
    if (input->quitRequested() || input->backPressed()) break;
  }
  if (out.empty()) return 0;
  std::string err;
  // Saved after the loop, while the scene and its GL context are still alive.
  if (!rs->saveScreenshot(out, &err)) {
    log::error(err);
    return 1;
  }
  log::info("ui_gallery_demo: wrote " + out + " (" + std::to_string(rs->stats().drawCalls) + " draw calls)");
  return 0;
}
