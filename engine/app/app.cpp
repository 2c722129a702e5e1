#include "engine/app/app.hpp"

#include <dlfcn.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <thread>

#include "engine/app/particle_rays.hpp"
#include "engine/assets/templates.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/render_types.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/platform_screens.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
void onSignal(int) { g_interrupted = 1; }

void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// While SDL probes for a sound card, ALSA prints a dozen lines of its own to stderr where
// there is none (a virtual display, a server); the audio module's one "sound is off" line
// says enough. The library stays loaded, so SDL opens this same copy with the handler set.
void quietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  static void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) return;
  if (auto set = reinterpret_cast<int (*)(Handler)>(::dlsym(lib, "snd_lib_error_set_handler"))) set(&silentAlsaError);
}

template <class T>
bool parseNumber(const std::string& s, T& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Advances the services' clocks in the frame and flushes preferences at its end.
class PlatformSystem : public System {
 public:
  PlatformSystem(Platform& p, Scene& s) : platform_(p), scene_(s) {}
  void uiEvents() override { platform_.update(scene_.time().unscaledDelta()); }
  void endFrame() override { platform_.endFrame(); }

 private:
  Platform& platform_;
  Scene& scene_;
};

}  // namespace

const char* commandLineHelp() {
  return "usage: tumble [options]\n"
         "  --headless          no window, GL or audio; virtual clock\n"
         "  --frames N          run N frames, then quit\n"
         "  --frame-time S      frame time in seconds: the headless clock (default 1/90),\n"
         "                      and with a window a virtual clock in place of the real one\n"
         "  --screenshot FILE   write the last frame as PNG\n"
         "  --data-dir DIR      persistent data folder (or TUMBLE_DATA_DIR)\n"
         "  --assets DIR        asset folder (or TUMBLE_ASSETS)\n"
         "  --seed N            random seed\n"
         "  --fullscreen        start full screen\n"
         "  --offline           behave as if there were no network\n"
         "  --ui-gallery        show the widget gallery\n"
         "  --demo              run the engine demo scene instead of the game\n"
         "  --script FILE       play the steps in FILE from the home screen on (a review\n"
         "                      aid); --frames then counts from its first step\n"
         "  --help              this text\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  AppConfig& c = cl.config;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        cl.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") c.headless = true;
    else if (a == "--fullscreen") c.fullscreen = true;
    else if (a == "--offline") c.offline = true;
    else if (a == "--ui-gallery") c.uiGallery = true;
    else if (a == "--demo") c.demo = true;
    else if (a == "--help" || a == "-h") cl.help = true;
    else if (a == "--frames") {
      if (!value(v)) break;
      if (!parseNumber(v, c.frames) || c.frames < 0) cl.error = "--frames takes a whole number >= 0";
    } else if (a == "--frame-time") {
      if (!value(v)) break;
      if (!parseNumber(v, c.frameTime) || !(c.frameTime > 0.0f)) cl.error = "--frame-time takes seconds > 0";
      c.fixedFrameTime = true;
    } else if (a == "--seed") {
      if (!value(v)) break;
      uint64_t s = 0;
      if (!parseNumber(v, s)) cl.error = "--seed takes a whole number";
      else c.seed = s;
    } else if (a == "--screenshot" || a == "--data-dir" || a == "--assets" || a == "--script") {
      std::string& out = a == "--screenshot" ? c.screenshot
                         : a == "--data-dir" ? c.dataDir
                         : a == "--assets"   ? c.assetsDir
                                             : c.script;
      if (!value(out)) break;
      // An empty path would quietly mean the default (the user's real data folder).
      if (out.empty()) cl.error = a + " takes a path, not an empty text";
    } else {
      cl.error = "unknown option " + a;
    }
    if (!cl.error.empty()) break;
  }
  return cl;
}

CommandLine parseCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parseCommandLine(args);
}

static PlatformOptions platformOptions(const AppConfig& c) {
  PlatformOptions o;
  o.dataDir = c.dataDir;
  o.headless = c.headless;
  o.offline = c.offline;
  return o;
}

App::App(AppConfig config)
    : config_(std::move(config)),
      platform_(std::make_unique<Platform>(platformOptions(config_))),
      scene_(std::make_unique<Scene>()) {
  if (config_.seed) setSeed(*config_.seed);
  // Platform events come first in every frame.
  input_ = scene_->addSystem<InputSystem>();
  scene_->addSystem<PlatformSystem>(*platform_, *scene_);
  // Templates, and the queue that completes asynchronous loads by the next frame.
  TemplateLibrary::of(*scene_);
  auto* world = scene_->addSystem<PhysicsWorld>(*scene_);
  scene_->addSystem<PhysicsWorld2D>(*scene_);
  particleRays_ = std::make_unique<ParticleRays>(*world);
  setParticleCollisionQuery(*scene_, particleRays_.get());
  // Always present: it also drives animators, particles and trails when headless.
  RenderConfig rc;
  rc.headless = config_.headless;
  rc.window.width = config_.width;
  rc.window.height = config_.height;
  rc.window.fullscreen = config_.fullscreen;
  scene_->addSystem<UiSystem>(*scene_);
  render_ = scene_->addSystem<RenderSystem>(*scene_, rc);
  connectWindowEvents();
  // The advert card and the file picker are in-game screens over everything else.
  ui::installPlatformScreens(*scene_, *platform_);
  // Headless runs play into a silent device that still keeps time.
  if (!config_.headless) quietAlsa();
  Audio::init(config_.headless);
  AudioSystem::of(*scene_);
}

void App::connectWindowEvents() {
  // Touches arrive in window pixels; the game works in the internal screen frame.
  auto map = [this] { input_->setScreenMapping(Screen::windowSize(), Vec2i(Screen::width(), Screen::height())); };
  map();
  input_->windowResized.subscribe([map](Vec2i) { map(); });
  input_->quitRequest.subscribe([this] { quit_ = true; });
  input_->focusChanged.subscribe([this](bool focused) {
    if (!focused) platform_->onFocusLost();
    broadcastFocus(*scene_, focused);
  });
  input_->pauseChanged.subscribe([this](bool paused) { broadcastPause(*scene_, paused); });
}

void registerEngineTypes() {
  TypeRegistrations::add(&registerPhysicsTypes);
  TypeRegistrations::add(&registerPhysics2DTypes);
  TypeRegistrations::add(&registerUiTypes);
  TypeRegistrations::add(&registerAudioTypes);
  TypeRegistrations::add(&registerRenderTypes);
}

App::~App() {
  // The scene's objects talk to the systems while they go; the services outlive them.
  scene_.reset();
  particleRays_.reset();
  Audio::shutdown();
  platform_->onQuit();
}

void App::frame(float realDelta) {
  inFrame_ = true;
  scene_->frame(realDelta);
  inFrame_ = false;
  ++framesRun_;
}

int App::run() {
  int rc = 0;
  auto prevInt = std::signal(SIGINT, onSignal);
  auto prevTerm = std::signal(SIGTERM, onSignal);
  using clock = std::chrono::steady_clock;
  auto period = std::chrono::duration<double>(1.0 / std::max(1.0f, config_.targetFps));
  auto last = clock::now();
  auto next = last + period;
  while (!quit_ && !g_interrupted) {
    if (config_.frames >= 0 && !budgetHeld_ && framesInBudget() >= config_.frames) break;
    if (config_.headless) {
      frame(config_.frameTime);
      continue;
    }
    period = std::chrono::duration<double>(1.0 / std::max(1.0f, config_.targetFps));
    auto now = clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    // A scripted picture then shows the same moment however loaded the machine is.
    frame(config_.fixedFrameTime ? config_.frameTime : dt);
    // Pace to the target rate; after a long stall, start the schedule afresh.
    now = clock::now();
    if (next > now) std::this_thread::sleep_until(next);
    else if (now - next > period * 4) next = now;
    next += std::chrono::duration_cast<clock::duration>(period);
  }
  if (!config_.screenshot.empty()) {
    if (render_->headless()) log::warn("no window: the screenshot needs a display (try xvfb-run)");
    else if (std::string why; !render_->saveScreenshot(config_.screenshot, &why)) {
      // The reason names the file itself; say it once.
      const std::string named = config_.screenshot + ": ";
      if (why.starts_with(named)) why.erase(0, named.size());
      log::error("could not write the screenshot " + config_.screenshot + ": " + why);
      rc = 1;
    }
  }
  platform_->onQuit();
  std::signal(SIGINT, prevInt);
  std::signal(SIGTERM, prevTerm);
  return rc;
}

}  // namespace engine
