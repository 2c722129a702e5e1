// Shows the advert card or the file browser screen over the widget gallery in a window, or
// renders a number of frames and writes the last one as PNG. The browser lists a sample
// folder made for the run, never the user's own.
//   platform_screens_demo advert|picker [out.png [frames [WIDTHxHEIGHT]]]
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/gallery.hpp"
#include "engine/ui/platform_screens.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Platform events first in the frame, as in the application.
struct PlatformTick : System {
  PlatformTick(Platform& p, Scene& s) : platform(p), scene(s) {}
  void uiEvents() override { platform.update(scene.time().unscaledDelta()); }
  Platform& platform;
  Scene& scene;
};

void makeSampleHome(const fs::path& home) {
  for (const char* f : {"Desktop", "Documents", "Downloads", "Pictures/Holidays 2023", "Pictures/Screenshots"})
    fs::create_directories(home / f);
  for (const char* f : {"beach.png", "sunset.jpg", "cat.png", "IMG_0042.JPG", "notes.txt",
                        "mountain_lake_panorama_at_dawn_exported_from_the_camera_app_full_resolution_copy.jpeg"})
    std::ofstream(home / "Pictures" / f) << "sample";
}

bool parseInt(std::string_view s, int& out) {
  return std::from_chars(s.data(), s.data() + s.size(), out).ec == std::errc() && out > 0;
}

int run(const std::string& mode, const std::string& out, int frames, Vec2i window, const fs::path& tmp) {
  makeSampleHome(tmp / "home");
  PlatformOptions options;
  options.dataDir = (tmp / "data").string();
  options.headless = true;  // opens no web pages
  Platform platform(options);
  platform.setFilePicker(
      std::make_unique<BrowserFilePicker>(tmp / "home" / "Pictures", defaultQuickPlaces(tmp / "home", tmp / "data")));
  LocalAdverts* ads = platform.localAdverts();
  ads->config().initDelay = 0.0;
  ads->config().loadDelay = 0.0;
  ads->config().displayTime = 5.0;
  ads->setSdkKey("demo");
  ads->initialise();

  Scene scene;
  auto* input = scene.addSystem<InputSystem>();
  scene.addSystem<PlatformTick>(platform, scene);
  scene.addSystem<UiSystem>(scene);
  RenderConfig cfg;
  cfg.headless = false;
  cfg.window.width = window.x;
  cfg.window.height = window.y;
  auto* rs = scene.addSystem<RenderSystem>(scene, cfg);
  if (rs->headless()) {
    log::error("platform_screens_demo: no window or GL context");
    return 1;
  }
  ui::buildGallery(scene);
  ui::PlatformScreens* screens = ui::installPlatformScreens(scene, platform);

  // The screen under review comes back a second after it is closed, until the window goes.
  double again = 0.0;
  bool selected = false;
  for (int i = 0; frames < 0 || i < frames; ++i) {
    input->setScreenMapping(Screen::windowSize(), Vec2i(Screen::width(), Screen::height()));
    scene.frame(1.0f / 60.0f);
    if (input->quitRequested() || input->backPressed()) break;
    const bool up = mode == "advert" ? screens->advertCard().showing() : screens->filePicker().showing();
    if (!up && (again -= 1.0 / 60.0) <= 0.0) {
      if (mode == "advert") {
        // Loads answer at the next frame; show as soon as one is in.
        if (!ads->isReady(AdFormat::Interstitial, "inter")) {
          ads->load(AdFormat::Interstitial, "inter");
        } else {
          ads->show(AdFormat::Interstitial, "inter", "demo");
          again = 1.0;
        }
      } else {
        again = 1.0;
        platform.filePicker().request("image/*", [](const std::string& path) {
          log::info(path.empty() ? "picker: cancelled" : "picker: chose " + path);
        });
        selected = false;
      }
    }
    // For the picture, a file is selected as a tap would.
    if (!out.empty() && mode == "picker" && !selected && screens->filePicker().showing()) {
      if (GameObject* row = screens->filePicker().entryRow(3)) row->getComponent<Button>()->click();
      selected = true;
    }
  }
  if (out.empty()) return 0;
  std::string err;
  if (!rs->saveScreenshot(out, &err)) {
    log::error(err);
    return 1;
  }
  log::info("platform_screens_demo: wrote " + out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "advert" && mode != "picker") {
    std::fprintf(stderr, "usage: platform_screens_demo advert|picker [out.png [frames]]\n");
    return 2;
  }
  std::string out = argc > 2 ? argv[2] : "";
  int frames = out.empty() ? -1 : 30;
  if (argc > 3 && !parseInt(argv[3], frames)) {
    std::fprintf(stderr, "platform_screens_demo: bad frame count \"%s\"\n", argv[3]);
    return 2;
  }
  Vec2i window(1280, 720);
  if (argc > 4) {
    std::string_view a = argv[4];
    auto x = a.find('x');
    if (x == std::string_view::npos || !parseInt(a.substr(0, x), window.x) || !parseInt(a.substr(x + 1), window.y)) {
      std::fprintf(stderr, "platform_screens_demo: bad window size \"%s\"\n", argv[4]);
      return 2;
    }
  }
  std::string pattern = (fs::temp_directory_path() / "tumble-screens-demo-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("platform_screens_demo: temporary folder");
    return 1;
  }
  int rc = run(mode, out, frames, window, pattern);
  std::error_code ec;
  fs::remove_all(pattern, ec);
  return rc;
}
