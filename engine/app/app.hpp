#pragma once
// The application: command line, the scene, and the frame loop (real-time paced, or
// headless on a virtual clock so a run is deterministic and as fast as the CPU allows).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene.hpp"

namespace engine {

struct AppConfig {
  bool headless = false;
  int64_t frames = -1;             // -1: until quit
  float frameTime = 1.0f / 90.0f;  // headless virtual frame time
  bool fixedFrameTime = false;     // --frame-time given: a window's frames advance by it too
  float targetFps = 90.0f;
  std::string screenshot;
  std::string dataDir;
  std::string assetsDir;
  std::optional<uint64_t> seed;
  bool fullscreen = false;
  bool offline = false;
  bool uiGallery = false;
  bool demo = false;
  // A file the game plays steps from (a review aid); the engine only hands it on.
  std::string script;
  int width = 1280;
  int height = 720;
};

struct CommandLine {
  AppConfig config;
  std::string error;  // non-empty when the arguments were wrong
  bool help = false;
};
CommandLine parseCommandLine(const std::vector<std::string>& args);
CommandLine parseCommandLine(int argc, char** argv);
const char* commandLineHelp();

class Platform;
class RenderSystem;
class InputSystem;
class ParticleCollisionQuery;

// Adds every engine module's component types to the registrations the templates use; call
// before TypeRegistrations::runAll().
void registerEngineTypes();

class App {
 public:
  explicit App(AppConfig config);
  ~App();

  const AppConfig& config() const { return config_; }
  Scene& scene() { return *scene_; }
  // Preferences, data folder, adverts, analytics and the other local services.
  Platform& platform() { return *platform_; }
  RenderSystem& render() { return *render_; }
  InputSystem& input() { return *input_; }

  // One frame of the given real duration.
  void frame(float realDelta);
  // Runs until quit or the frame budget is spent; returns the exit code.
  int run();
  void requestQuit() { quit_ = true; }
  // The real-time loop paces itself to this rate from its next frame on (at least 1).
  void setTargetFps(float fps) { config_.targetFps = fps; }
  bool quitting() const { return quit_; }
  int64_t framesRun() const { return framesRun_; }
  // The frame budget (--frames) counts from here: called during a frame, the budget's frames
  // are the ones after it; between frames, the next ones. It also ends a hold.
  void restartFrameBudget() {
    budgetStart_ = framesRun_ + (inFrame_ ? 1 : 0);
    budgetHeld_ = false;
  }
  // No frame counts against the budget until the next restart (a game that starts its own
  // count later, such as a scripted start).
  void holdFrameBudget() { budgetHeld_ = true; }
  // Frames run since the budget last started (all of them when it never restarted).
  int64_t framesInBudget() const { return framesRun_ - budgetStart_; }

 private:
  AppConfig config_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Scene> scene_;
  RenderSystem* render_ = nullptr;
  InputSystem* input_ = nullptr;
  std::unique_ptr<ParticleCollisionQuery> particleRays_;

  void connectWindowEvents();
  bool quit_ = false;
  bool inFrame_ = false;
  bool budgetHeld_ = false;
  int64_t framesRun_ = 0;
  int64_t budgetStart_ = 0;
};

}  // namespace engine
