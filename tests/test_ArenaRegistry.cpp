// The arena registry inside the running game: entering and leaving play, and what the
// registry, its human layers and its counts hold across them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene.hpp"
#include "framework/GameEvents.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/MapController.hpp"
#include "sandbox/tests/FakeGameplayHud.hpp"
#include "tests/game_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

// Counts the reset events it hears.
struct ResetCounter : engine::Component {
  int resets = 0;
};

class ArenaRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run.StartToHome());
    mgr = run.root().gameplayMgr.get();
    ASSERT_NE(mgr, nullptr);
  }
  TempDataDir data;
  GameRun run{data.path()};
  GameplayMgr* mgr = nullptr;
};

}  // namespace

TEST_F(ArenaRegistry, EnteringAndLeavingPlay) {
  auto* counter = run.scene().createObject("counter")->addComponent<ResetCounter>();
  run.root().gameEvents->onResetGame.subscribe(counter, [counter] { ++counter->resets; });

  mgr->EnterGame(static_cast<int>(MapName::Map1));
  engine::GameObject* arena = mgr->goMap.get();
  ASSERT_NE(arena, nullptr);
  EXPECT_TRUE(arena->activeInHierarchy());
  EXPECT_EQ(arena->transform().position(), engine::Vec3(0.0f));
  const MapController* map = arena->getComponent<MapController>();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(mgr->minBoundMap, map->GetMinBoundMap());
  EXPECT_EQ(mgr->maxBoundMap, map->GetMaxBoundMap());
  EXPECT_TRUE(mgr->corouInputAction.running());
  EXPECT_EQ(counter->resets, 1);  // entering resets first

  // Something in play to clear away.
  engine::Ref<engine::GameObject> placed(run.scene().createObject("placed"));
  mgr->AddObjectToList(placed.get(), ResourceKey(ObjectID::Pistol));
  mgr->layerHumanAvailables.erase(mgr->layerHumanAvailables.begin());
  mgr->ClickItem(CategoryItemType::FireArm, ObjectID::Pistol);
  mgr->isCamFollowingObject = true;
  run.scene().time().setTimeScale(0.2f);

  mgr->ResetGame();
  run.Frames(1);
  EXPECT_EQ(counter->resets, 2);
  EXPECT_EQ(mgr->layerHumanAvailables, std::vector<int>(mgr->configLayerHuman.begin(), mgr->configLayerHuman.end()));
  EXPECT_EQ(mgr->itemSelected, ObjectID::None);
  EXPECT_TRUE(mgr->allObjects.empty());
  EXPECT_TRUE(mgr->livingObjects.empty());
  EXPECT_TRUE(mgr->ObjectByTypes.empty());
  EXPECT_FALSE(mgr->goMap);
  EXPECT_FALSE(arena->activeSelf());  // back in its pool
  EXPECT_FALSE(mgr->isCamFollowingObject);
  EXPECT_FALSE(mgr->corouInputAction.running());
  EXPECT_FLOAT_EQ(run.scene().time().timeScale(), 1.0f);
  EXPECT_FALSE(placed);

  // The next entry takes the same arena from the pool.
  mgr->EnterGame(static_cast<int>(MapName::Map1));
  EXPECT_EQ(mgr->goMap.get(), arena);
}

TEST_F(ArenaRegistry, TheInputRoutineRestartsAndStops) {
  mgr->EnterGame(static_cast<int>(MapName::Map1));
  const engine::RoutineHandle first = mgr->corouInputAction;
  mgr->StartCheckInputAction();
  EXPECT_FALSE(first.running());  // the running one was stopped first
  EXPECT_TRUE(mgr->corouInputAction.running());
  mgr->StopCheckInputAction();
  EXPECT_FALSE(mgr->corouInputAction.running());
}

// The HUD and the tutorial hand themselves to the arena when they are created.
TEST_F(ArenaRegistry, TheHudAndTheTutorialRegisterThemselves) {
  run.root().sceneMgr->LoadGameplay();
  run.Frames(2);
  ASSERT_NE(mgr->hud, nullptr);
  EXPECT_FALSE(mgr->hud->IsShowingMenuAction());
  for (CategoryItemType c : engine::enumValues<CategoryItemType>()) EXPECT_FALSE(mgr->hud->categoryFlipStatus(c));
  run.root().popupMgr->ShowPopup(UIName::UITutorial, CanvasType::CanvasPopupGameplay);
  EXPECT_NE(mgr->tutorial, nullptr);
}
