#pragma once
// The real HUD over Map1 with the sandbox's fixture items and the game's own TomatoMan, for
// the action menus, their dispatch and their option panels. ActionMenuCircle builds the HUD
// with the ring layout (a scoped setting override).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/rect_transform.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/RemoteConfigMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/UIMgr.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "humans/HumanController.hpp"
#include "humans/tests/HeldItemFixtures.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "tests/game_fixture.hpp"
#include "ui/UIGameplay.hpp"

namespace VelmoFramework::testing {

class ActionMenuArena : public ::testing::Test {
 public:
  using C = CategoryItemType;
  using A = ActionObjectType;

  void SetUp() override {
    RegisterSandboxFixtures();
    RegisterHeldItemFixtures();
    run = std::make_unique<GameRun>(data.path(), true, assets.root());
    ASSERT_TRUE(run->StartToHome());
    // No first-use page over the arena or the pad.
    for (TutorialType t : engine::enumValues<TutorialType>()) PrefsMgr::ShowTutDone(t);
    run->root().sceneMgr->LoadGameplay();
    run->Frames(2);
    mgr = run->root().gameplayMgr.get();
    ASSERT_NE(mgr, nullptr);
    hud = run->root().uiMgr->uiGameplay.get();
    ASSERT_NE(hud, nullptr);
    floorY = mgr->minBoundMap.y;
  }
  void TearDown() override { run.reset(); }

  // An open arena point, `i` steps along x.
  engine::Vec3 Open(int i) const { return engine::Vec3(-6.0f + 1.5f * float(i), floorY + 3.0f, 0.0f); }
  // Chooses `id` and drops it at open point `i`, settled.
  engine::GameObject* Drop(ObjectID id, int i) {
    mgr->ClickItem(run->root().gameDataMgr->GetCategoryWeapon(id), id);
    const std::size_t before = mgr->allObjects.size();
    mgr->SpawnItemAtPos(Open(i));
    if (mgr->allObjects.size() == before) return nullptr;
    run->Frames(20);
    return mgr->allObjects.back().first.get();
  }
  HumanController* DropHuman(int i) {
    engine::GameObject* o = Drop(ObjectID::TomatoMan, i);
    return o ? o->getComponent<HumanController>() : nullptr;
  }
  static engine::GameObject* Part(HumanController* h, const char* name = "UpperBody") {
    return h ? h->gameObject().findChild(name) : nullptr;
  }
  static BaseBodyPartController* PartOf(HumanController* h) {
    engine::GameObject* p = Part(h);
    return p ? p->getComponent<BaseBodyPartController>() : nullptr;
  }
  // A held-item stand-in (it may refuse a hand) outside the registry.
  HeldItemFixture* MakeHeld(int i, bool canHold = true) {
    engine::GameObject* prefab = engine::TemplateLibrary::of(run->scene()).load(held::kBlade);
    engine::GameObject* o = prefab ? run->scene().instantiate(*prefab, Open(i), engine::identityQuat()) : nullptr;
    auto* item = o ? o->getComponentInChildren<HeldItemFixture>(true) : nullptr;
    if (item) item->canHold = canHold;
    return item;
  }
  static IBaseActionObject* ActionOf(engine::GameObject* o) {
    return o ? o->getComponentInChildren<IBaseActionObject>(true) : nullptr;
  }

  // The selection as a tap (one object) or a rectangle (several, the first as objectSelected).
  void Select(std::vector<engine::GameObject*> objects, bool withObjectSelected = true) {
    mgr->multilObjectSelected.clear();
    for (engine::GameObject* o : objects) mgr->multilObjectSelected.emplace_back(o);
    mgr->objectSelected =
        engine::Ref<engine::GameObject>(withObjectSelected && !objects.empty() ? objects.front() : nullptr);
  }

  bool Lit(C c, A a) const {
    const engine::GameObject* h = hud->ActionHighlight({c, a});
    return h && h->activeSelf();
  }
  engine::GameObject* Button(C c, A a) const {
    const auto it = hud->dictButtonsActionUI.find({c, a});
    return it == hud->dictButtonsActionUI.end() || !it->second ? nullptr : &it->second->gameObject();
  }
  static bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }
  bool MenuShown() const { return hud->rectContainMenuAction->gameObject().activeSelf(); }
  int Lines(engine::log::Level level, std::string_view part) const {
    int n = 0;
    for (const auto& line : cap.lines()) n += line.level == level && line.text.find(part) != std::string::npos;
    return n;
  }

  TempDataDir data;
  SandboxFixtureAssets assets{FixtureHumans::TomatoMan};
  std::optional<RemoteConfigMgr::ScopedTestOverride> layout;
  std::unique_ptr<GameRun> run;
  GameplayMgr* mgr = nullptr;
  UIGameplay* hud = nullptr;
  float floorY = 0.0f;
  engine::log::Capture cap;
};

// The ring layout, built while the override stands.
class ActionMenuCircle : public ActionMenuArena {
 public:
  void SetUp() override {
    layout.emplace(RemoteKey::ShowNewMenuAction, std::int32_t{1});
    ActionMenuArena::SetUp();
  }
};

}  // namespace VelmoFramework::testing
