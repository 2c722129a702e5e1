#pragma once
// A headless application running the game's own scene and assets, with a fresh data folder
// and a scripted network. Frames are 1/16 s, which add up exactly in binary, so a wait
// ends on the very frame its deadline names.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/app.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/rect_transform.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GameStart.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "src/GameLayers.hpp"
#include "testing/temp_folder.hpp"

namespace VelmoFramework::testing {

inline constexpr float kFrame = 0.0625f;
// The loading wait ends on the first frame whose real time passes 4 s.
inline constexpr int kFramesToHome = 65;

// A data folder of its own, removed at the end.
using TempDataDir = engine::testing::TempFolder;

class GameRun {
 public:
  // `online`: what the device's network reports from the first frame on. `assets`: the
  // asset folder, the game's own by default.
  explicit GameRun(const std::filesystem::path& dataDir, bool online = true,
                   const std::filesystem::path& assets = TUMBLE_ASSETS_DIR) {
    engine::Resources::setRoot(assets);
    engine::Resources::clearCaches();
    static const bool registered = [] {
      engine::registerEngineTypes();
      RegisterGameTypes();
      engine::TypeRegistrations::runAll();
      return true;
    }();
    (void)registered;
    LayermaskConfig::InstallLayers();  // before the app builds its worlds
    engine::AppConfig c;
    c.headless = true;
    c.frameTime = kFrame;
    c.dataDir = dataDir.string();
    app = std::make_unique<engine::App>(c);
    SetOnline(online);
  }
  ~GameRun() {
    app.reset();
    engine::Screen::reset();
  }

  bool Start() { return StartGame(*app); }
  void SetOnline(bool online) {
    app->platform().reachability().setOverride(online ? engine::Reach::LocalNetwork : engine::Reach::None);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(kFrame);
  }
  // Starts the game and runs the loading wait to its end.
  bool StartToHome() {
    if (!Start()) return false;
    Frames(kFramesToHome);
    return true;
  }
  // A key press held for one frame.
  void PressKey(engine::Key key) {
    app->input().injectKey(key, true);
    Frames(1);
    app->input().injectKey(key, false);
    Frames(1);
  }
  // A tap on the middle of the named object's rectangle, down and up a frame apart.
  bool Tap(std::string_view name) {
    engine::GameObject* o = Find(name);
    if (!o) return false;
    auto* rect = o->getComponent<engine::RectTransform>();
    if (!rect) return false;
    const engine::Vec2 at = rect->screenRect().center();
    app->input().injectTouchDown(0, at);
    Frames(1);
    app->input().injectTouchUp(0, at);
    Frames(1);
    return true;
  }
  // An active object of the scene by name, searched from each root.
  engine::GameObject* Find(std::string_view name) const {
    engine::Scene& s = app->scene();
    for (size_t i = 0; i < s.rootCount(); ++i) {
      engine::GameObject* r = s.root(i);
      if (r->name() == name && r->activeInHierarchy()) return r;
      if (engine::Transform* t = TransformExtension::FindTransformRecursive(r->transform(), name))
        if (t->gameObject().activeInHierarchy()) return &t->gameObject();
    }
    return nullptr;
  }
  engine::GameObject* Root(std::string_view name) const { return app->scene().findRoot(name); }
  engine::Scene& scene() { return app->scene(); }
  GameMgr& root() const { return *GameMgr::instance(); }

  std::unique_ptr<engine::App> app;
};

}  // namespace VelmoFramework::testing
