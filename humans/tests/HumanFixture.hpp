#pragma once
// A headless world for the humans' tests: a physics scene with the game's root and data over
// an asset root that is the game's own, except for the item table, the character tables and
// any test templates a test writes; a floor whose top is at y = 0; TomatoMen dropped on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "engine/app/app.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/UltilsFuntion.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "humans/HumanTypes.hpp"
#include "sandbox/SandboxTypes.hpp"
#include "testing/temp_folder.hpp"

namespace VelmoFramework::testing {

inline constexpr const char* kTomatoMan = "Objects/Living/TomatoMan";
// The root stands this high above the soles.
inline constexpr float kRootHeight = 1.45f;

// Counts the two slots a head or torso break calls.
class CountingHuman : public HumanController {
 public:
  static void reflect(engine::Reflector<CountingHuman>& r) { r.base<HumanController>(); }
  void Dead() override { ++dead; }
  void DisableParentRb() override { ++disabledParent; }
  int dead = 0;
  int disabledParent = 0;
};

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The game's assets with the item table and the character tables replaced by the given
// texts (empty: the game's own) and extra files written beside them.
class HumanAssets {
 public:
  explicit HumanAssets(const std::string& items = {}, const std::string& tomatoTable = {},
                       const std::map<std::string, std::string>& extra = {}) {
    namespace fs = std::filesystem;
    const fs::path game = TUMBLE_ASSETS_DIR;
    for (const auto& entry : fs::directory_iterator(game)) {
      const auto name = entry.path().filename();
      if (name == "dataItems.csv" || name == "Characters") continue;
      fs::create_symlink(entry.path(), assets_.root() / name);
    }
    assets_.write("dataItems.csv", items.empty() ? ReadText(game / "dataItems.csv") : items);
    for (const auto& entry : fs::directory_iterator(game / "Characters"))
      assets_.write("Characters/" + entry.path().filename().string(), ReadText(entry.path()));
    if (!tomatoTable.empty()) assets_.write("Characters/dataTomatoMan.csv", tomatoTable);
    for (const auto& [name, text] : extra) assets_.write(name, text);
    assets_.use();
  }

 private:
  engine::testing::TempAssetRoot assets_;
};

inline void RegisterHumanTestTypes() {
  static const bool registered = [] {
    engine::registerEngineTypes();
    GameMgr::RegisterTypes();
    RegisterSandboxTypes();
    RegisterHumanTypes();
    engine::TypeRegistry::add<CountingHuman>("CountingHuman");
    engine::TypeRegistrations::runAll();
    return true;
  }();
  (void)registered;
}

class HumanWorld {
 public:
  explicit HumanWorld(float frameTime = 0.02f) : dt(frameTime) {
    RegisterHumanTestTypes();
    LayermaskConfig::InstallLayers();
    GameConfig::itemsLiving.clear();
    GameConfig::humansId.clear();
    world = scene.addSystem<engine::PhysicsWorld>(scene);
    root = scene.createObject("GameMgr")->addComponent<GameMgr>();
    root->gameDataMgr = std::make_unique<GameDataMgr>(root);
    floor = scene.createObject("Floor", engine::Vec3(0.0f, -0.5f, 0.0f), engine::identityQuat());
    floor->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Ground));
    auto* c = floor->addComponent<engine::BoxCollider>();
    c->setSize(engine::Vec3(40.0f, 1.0f, 3.0f));
    c->setFriction(0.9f);
  }
  ~HumanWorld() {
    GameConfig::itemsLiving.clear();
    GameConfig::humansId.clear();
  }

  // Placed as the registry places a living thing: its layer, then EndDrag. `drop` is the
  // height of the soles above the floor.
  template <class H = HumanController>
  H* Spawn(float x = 0.0f, float drop = 0.05f, float yaw = -90.0f, const char* path = kTomatoMan) {
    engine::GameObject* o = engine::TemplateLibrary::of(scene).instantiate(
        path, engine::Vec3(x, kRootHeight + drop, 0.0f), engine::euler(0.0f, yaw, 0.0f));
    if (!o) return nullptr;
    H* h = o->getComponent<H>();
    if (!h) return nullptr;
    h->SetInitLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Human));
    h->EndDrag();
    return h;
  }
  void Seconds(float s) {
    const int n = static_cast<int>(std::lround(s / dt));
    for (int i = 0; i < n; ++i) scene.frame(dt);
  }

  static engine::GameObject* PartObject(HumanController* h, const char* name) {
    return h->gameObject().findChild(name);
  }
  static float Y(HumanController* h, const char* part) { return PartObject(h, part)->transform().position().y; }
  // Upright: the head well above the hips and the hips above the feet.
  static bool Standing(HumanController* h) {
    return Y(h, "Head") > Y(h, "LowerBody") + 0.6f && Y(h, "LowerBody") > Y(h, "FootRight") + 0.6f;
  }

  float dt;
  engine::Scene scene;
  engine::PhysicsWorld* world = nullptr;
  GameMgr* root = nullptr;
  engine::GameObject* floor = nullptr;
};

}  // namespace VelmoFramework::testing
