#pragma once
// The effects' world: the humans' world with Map1 in place of its floor, the template
// registry, the event hub and an arena registry, over the fixture table of
// assets/Tests/HumanEffects (the game's TomatoMan, armour pieces, a gun). Its humans record
// the slots other work fills (EffectsHuman); items record being let go (LetGoRecorder,
// ActiveItem, the latter kept active while attacking).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/tween.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PrefabsMgr.hpp"
#include "humans/BodyPartTomato.hpp"
#include "humans/ClothesPartController.hpp"
#include "humans/tests/HumanFixture.hpp"
#include "humans/tests/PartFixture.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/WaterPoolController.hpp"

namespace VelmoFramework::testing {

inline constexpr const char* kEffectsMan = "HumanEffectsTests/EffectsMan";
inline constexpr const char* kRecordingGun = "HumanEffectsTests/RecordingGun";
inline constexpr const char* kActiveItem = "HumanEffectsTests/ActiveItem";
inline constexpr const char* kWaterPool = "Tests/HumanEffects/waterPool";
inline constexpr const char* kArmorPiece = "Tests/HumanEffects/armor";
inline constexpr const char* kTrousersPiece = "Tests/HumanEffects/trousers";
inline constexpr const char* kFullSuit = "Tests/HumanEffects/fullSuit";
// Map1's floor top.
inline constexpr float kMapFloorY = -5.0f;

// Records the slots of the walking, holding and attacking work that these operations call.
class EffectsHuman : public HumanController {
 public:
  static void reflect(engine::Reflector<EffectsHuman>& r) { r.base<HumanController>(); }
  void AutoAttack(bool isActive) override { calls.push_back(isActive ? "AutoAttack on" : "AutoAttack off"); }
  void StopAutoAttack() override { calls.push_back("StopAutoAttack"); }
  void AnimWalkTween() override { calls.push_back("AnimWalkTween"); }
  void HoldWeapon(engine::GameObject* weapon) override {
    held.push_back(weapon ? weapon->name() : "(none)");
    if (holdForReal) HumanController::HoldWeapon(weapon);
  }
  bool holdForReal = false;  // also take the item into the hand
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }
  std::vector<std::string> calls;
  std::vector<std::string> held;
};

// An item that counts being let go by a human.
class LetGoRecorder : public BaseObjectController {
 public:
  static void reflect(engine::Reflector<LetGoRecorder>& r) { r.base<BaseObjectController>(); }
  void HumanDrop() override {
    ++drops;
    BaseObjectController::HumanDrop();
  }
  int drops = 0;
};

// The same, kept active (and unattached) while its holder attacks.
class ActiveItem : public LetGoRecorder, public IActiveWhileAutoAttack {
 public:
  static void reflect(engine::Reflector<ActiveItem>& r) { r.base<LetGoRecorder>(); }
};

inline void RegisterEffectsTestTypes() {
  static const bool registered = [] {
    RegisterHumanTestTypes();
    engine::TypeRegistry::add<EffectsHuman>("EffectsHuman");
    engine::TypeRegistry::add<LetGoRecorder>("LetGoRecorder");
    engine::TypeRegistry::add<ActiveItem>("ActiveItem");
    return true;
  }();
  (void)registered;
}

inline std::string FixtureText(const char* name) {
  return ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Tests/HumanEffects" / name);
}

// The recording human (TomatoMan with its human type swapped) and the recording items.
inline std::map<std::string, std::string> EffectsTestFiles() {
  const std::string man = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Objects/Living/TomatoMan.json");
  const std::string gun = FixtureText("gun.json");
  return {{"HumanEffectsTests/EffectsMan.json",
           Replaced(man, "\"type\": \"HumanController\"", "\"type\": \"EffectsHuman\"")},
          {"HumanEffectsTests/RecordingGun.json",
           Replaced(gun, "\"type\": \"BaseObjectController\"", "\"type\": \"LetGoRecorder\"")},
          {"HumanEffectsTests/ActiveItem.json",
           Replaced(Replaced(gun, "\"type\": \"BaseObjectController\"", "\"type\": \"ActiveItem\""), "\"Gun\"",
                    "\"ActiveItem\"")}};
}

class EffectsWorld {
 public:
  // `tomatoTable`: the per-part table's text (empty: the game's own).
  explicit EffectsWorld(const std::string& tomatoTable = {})
      : EffectsWorld(FixtureText("dataItems.csv"), tomatoTable, EffectsTestFiles()) {}
  // The same world over another item table and other test files.
  EffectsWorld(const std::string& items, const std::string& tomatoTable,
               const std::map<std::string, std::string>& files)
      : assets_(items, tomatoTable, files) {
    RegisterEffectsTestTypes();
    w_ = std::make_unique<HumanWorld>();
    engine::Scene& s = w_->scene;
    s.destroyImmediate(w_->floor);
    w_->floor = engine::TemplateLibrary::of(s).instantiate("Maps/map1", engine::Vec3(0.0f), engine::identityQuat());
    gameplay = s.createObject("Gameplay")->addComponent<GameplayMgr>();
    GameMgr* root = w_->root;
    root->generalVariables = std::make_unique<GeneralVariables>(root, 0.0f);
    root->gameEvents = std::make_unique<GameEvents>(root, s, *root->generalVariables);
    root->prefabMgr = std::make_unique<PrefabsMgr>(root, s);
    root->prefabMgr->Init(root->gameDataMgr->dataItems);
  }

  HumanWorld& w() { return *w_; }
  engine::Scene& scene() { return w_->scene; }
  void Seconds(float s) { w_->Seconds(s); }
  float Now() { return w_->scene.time().time(); }

  // A recording TomatoMan dropped on Map1's floor at `x`.
  EffectsHuman* Spawn(float x = 0.0f, float yaw = -90.0f) {
    return w_->Spawn<EffectsHuman>(x, kMapFloorY + 0.05f, yaw, kEffectsMan);
  }
  // Spawned and stood up.
  EffectsHuman* Standing(float x = 0.0f) {
    EffectsHuman* h = Spawn(x);
    Seconds(1.5f);
    return h;
  }
  static BodyPartTomato* Part(HumanController* h, const char* name) {
    return HumanWorld::PartObject(h, name)->getComponent<BodyPartTomato>();
  }
  engine::GameObject* Place(const char* path, const engine::Vec3& at) {
    return engine::TemplateLibrary::of(w_->scene).instantiate(path, at, engine::identityQuat());
  }
  ClothesPartController* Piece(const char* path) {
    engine::GameObject* o = Place(path, engine::Vec3(15.0f, 5.0f, 0.0f));
    return o ? o->getComponent<ClothesPartController>() : nullptr;
  }
  // A pool whose water box (2 x 1 x 1.5 at full level) sits centred at `at`, at `level`.
  engine::GameObject* Pool(const engine::Vec3& at, float level) {
    engine::GameObject* o = Place(kWaterPool, at - engine::Vec3(0.0f, 0.5f * level, 0.0f));
    if (!o) return o;
    // Picked as its level item is, so that its first frame leaves it shown.
    if (auto* pool = o->getComponentInChildren<WaterPoolController>()) pool->OnClickItem(ObjectID::LevelWater);
    o->transform().setLocalScale(engine::Vec3(1.0f, level, 1.0f));
    return o;
  }
  void Pause(bool paused) { w_->scene.time().setTimeScale(paused ? 0.0f : 1.0f); }
  void Destroy(engine::GameObject* o) {
    w_->scene.destroy(o);
    w_->scene.flushDestroyed();
  }

  GameplayMgr* gameplay = nullptr;

 private:
  HumanAssets assets_;
  std::unique_ptr<HumanWorld> w_;
};

inline size_t WarningsWith(const engine::log::Capture& log, std::string_view text) {
  size_t n = 0;
  for (const auto& line : log.lines())
    if (line.level == engine::log::Level::Warn && line.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace VelmoFramework::testing
