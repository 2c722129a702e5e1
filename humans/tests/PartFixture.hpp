#pragma once
// The handling tests' world: the humans' world with an arena registry and a HUD stand-in that
// records what the mini bars were shown for, and a TomatoMan whose human and parts record the
// slots that later work fills (the same template with the recording types put in).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "humans/tests/HumanFixture.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/tests/FakeGameplayHud.hpp"

namespace VelmoFramework::testing {

inline constexpr const char* kRecordingMan = "HumanTests/RecordingMan";
inline constexpr const char* kArmourPiece = "HumanTests/ArmourPiece";

// Records the human slots the action menu and the finger reach.
class RecordingHuman : public HumanController {
 public:
  static void reflect(engine::Reflector<RecordingHuman>& r) { r.base<HumanController>(); }
  void CheckActiveParachute() override { calls.push_back("CheckActiveParachute"); }
  bool PickAccessoryNearest(float radius) override {
    calls.push_back("PickAccessoryNearest " + engine::formatFloat(radius));
    return accessoryNearby;
  }
  bool PickWeaponNearest(float radius) override {
    calls.push_back("PickWeaponNearest " + engine::formatFloat(radius));
    return false;
  }
  void DropWeapon() override { calls.push_back("DropWeapon"); }
  void AutoAttack(bool isActive) override { calls.push_back(std::string("AutoAttack ") + (isActive ? "on" : "off")); }
  void RunAnimWalk() override { calls.push_back("RunAnimWalk"); }
  void RunAnimSit() override { calls.push_back("RunAnimSit"); }
  void RunAnimCrawl() override { calls.push_back("RunAnimCrawl"); }
  void CleanAnim() override { calls.push_back("CleanAnim"); }
  void FlipAllPart(bool isRight) override {
    calls.push_back(std::string("FlipAllPart ") + (isRight ? "right" : "left"));
  }
  void ChangeTeam(TeamLivingType teamType) override {
    calls.push_back("ChangeTeam " + std::string(engine::enumName(teamType)));
  }
  bool Called(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }

  bool accessoryNearby = false;
  std::vector<std::string> calls;
};

// Records the effect forms a restore asks for and the break force it handles.
class RecordingPart : public BaseBodyPartController {
 public:
  static void reflect(engine::Reflector<RecordingPart>& r) { r.base<BaseBodyPartController>(); }
  void Freeze(BaseBodyPartController* source) override { calls.push_back(source ? "Freeze(part)" : "Freeze(none)"); }
  void Freeze() override { calls.push_back("Freeze()"); }
  void StartBurn(BaseBodyPartController* source) override {
    calls.push_back(source ? "StartBurn(part)" : "StartBurn(none)");
  }
  void StartBurn() override { calls.push_back("StartBurn()"); }
  void HandleJointBreak(float breakForce) override {
    calls.push_back("HandleJointBreak " + engine::formatFloat(breakForce));
    BaseBodyPartController::HandleJointBreak(breakForce);
  }
  std::vector<std::string> calls;
};

// The mini bars' stand-in also keeps what they were shown for.
class RecordingHud : public FakeGameplayHud {
 public:
  using FakeGameplayHud::FakeGameplayHud;
  void ShowMenuMiniAction(CategoryItemType category, IBaseActionObject* action, IGeneralObject* general) override {
    FakeGameplayHud::ShowMenuMiniAction(category, action, general);
    miniFor.emplace_back(action, general);
  }
  std::vector<std::pair<IBaseActionObject*, IGeneralObject*>> miniFor;
};

inline void RegisterPartTestTypes() {
  static const bool registered = [] {
    engine::TypeRegistry::add<RecordingHuman>("RecordingHuman");
    engine::TypeRegistry::add<RecordingPart>("RecordingPart");
    return true;
  }();
  (void)registered;
}

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// TomatoMan with the recording types, and an armour piece with 5 health of metal.
inline std::map<std::string, std::string> PartTestFiles() {
  std::string man = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Objects/Living/TomatoMan.json");
  man = Replaced(man, "\"type\": \"HumanController\"", "\"type\": \"RecordingHuman\"");
  man = Replaced(man, "\"type\": \"BodyPartTomato\"", "\"type\": \"RecordingPart\"");
  return {{"HumanTests/RecordingMan.json", man},
          {"HumanTests/ArmourPiece.json",
           R"({"name": "ArmourPiece", "components": [)"
           R"({"type": "ClothesPartController", "objectID": "MilitaryVest", "health": 5, "materialType": "Metal"}]})"}};
}

// The game's item table with a row for the armour piece.
inline std::string ItemsWithArmour() {
  std::string items = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv");
  // The game's own row for the id gives way to the fixture's.
  if (const size_t at = items.find("\nMilitaryVest,"); at != std::string::npos)
    items.erase(at + 1, items.find('\n', at + 1) - at);
  return items + "MilitaryVest,Military Vest,2,0,Clothes,,HumanTests/ArmourPiece,0,false,false,,,,,\n";
}

struct PartTest : ::testing::Test {
  PartTest() {
    RegisterHumanTestTypes();
    RegisterPartTestTypes();
    gameplay = w.scene.createObject("Gameplay")->addComponent<GameplayMgr>();
    hud = std::make_unique<RecordingHud>(*gameplay);
  }
  RecordingHuman* Spawn(float x = 0.0f, float drop = 0.05f, float yaw = -90.0f) {
    return w.Spawn<RecordingHuman>(x, drop, yaw, kRecordingMan);
  }
  static RecordingPart* Part(HumanController* h, const char* name) {
    return HumanWorld::PartObject(h, name)->getComponent<RecordingPart>();
  }
  ClothesPartController* Armour() {
    engine::GameObject* o = engine::TemplateLibrary::of(w.scene).instantiate(
        kArmourPiece, engine::Vec3(5.0f, 5.0f, 0.0f), engine::identityQuat());
    return o ? o->getComponent<ClothesPartController>() : nullptr;
  }

  HumanAssets assets{ItemsWithArmour(), {}, PartTestFiles()};
  HumanWorld w;
  GameplayMgr* gameplay = nullptr;
  std::unique_ptr<RecordingHud> hud;
};

}  // namespace VelmoFramework::testing
