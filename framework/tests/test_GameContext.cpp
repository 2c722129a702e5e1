// The service context: a root's serves from its creation step until the root is destroyed,
// contexts made later serve over earlier ones, and without any the static call forms log
// and give a default.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "framework/AnalyticsLogMgr.hpp"
#include "framework/AutoDespawnLeaveGame.hpp"
#include "framework/GameContext.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/UltilsFuntion.hpp"

using namespace VelmoFramework;

namespace {

// The scene holds the object and the caller only borrows the pointer, which must not be used after
// Destroy has run on it. Creating the component is enough to put the root in service; no frame is
// stepped first.
GameMgr* MakeRoot(engine::Scene& scene) { return scene.createObject("GameMgr")->addComponent<GameMgr>(); }

// Asks for the destruction and flushes it at once, so the checks that follow see the root gone
// without stepping a frame. The root pointer is dead on return.
void Destroy(engine::Scene& scene, GameMgr* root) {
  scene.destroy(&root->gameObject());
  scene.flushDestroyed();
}

}  // namespace

TEST(GameContext, AfterTheRootIsDestroyedEveryStaticFormLogsAndGivesADefault) {
  engine::Scene scene;
  GameMgr* root = MakeRoot(scene);
  ASSERT_EQ(GameMgr::instance(), root);
  // The stored 3 and the time scale 0.5 differ from what the calls below give or ask for without a
  // game. A read that still reached the dead root's preferences would give 3 instead of 0.
  PrefsMgr::SetValue<std::int32_t>(PrefKeyDeclare::SessionPlay, 3);
  UltilsFuntion::ChangeTimeScale(0.5f);
  ASSERT_EQ(PrefsMgr::GetValue<std::int32_t>(PrefKeyDeclare::SessionPlay), 3);
  ASSERT_FLOAT_EQ(scene.time().timeScale(), 0.5f);
  Destroy(scene, root);

  EXPECT_EQ(GameMgr::instance(), nullptr);
  EXPECT_EQ(GameContext::current(), nullptr);
  // One row for each static form: call runs it and checks its default where it returns one, logged
  // is the text it must leave in the log, and form names the row in a failure message.
  struct Case {
    const char* form;
    std::function<void()> call;
    std::string logged;
  };
  const Case cases[] = {
      {"PrefsMgr::GetValue", [] { EXPECT_EQ(PrefsMgr::GetValue<std::int32_t>(PrefKeyDeclare::SessionPlay), 0); },
       "PrefsMgr.GetValue: no game is running"},
      {"PrefsMgr::SetValue", [] { PrefsMgr::SetValue<float>(PrefKeyDeclare::TotalTimePlay, 2.0f); },
       "PrefsMgr.SetValue: no game is running"},
      {"PrefsMgr::IsNewItem", [] { EXPECT_TRUE(PrefsMgr::IsNewItem(ObjectID::Knife)); },
       "PrefsMgr.IsNewItem: no game is running"},
      {"UltilsFuntion::ChangeTimeScale", [] { UltilsFuntion::ChangeTimeScale(0.0f); },
       "ChangeTimeScale: no game is running"},
      {"UltilsFuntion::isClickOverUI", [] { EXPECT_FALSE(UltilsFuntion::isClickOverUI()); },
       "isClickOverUI: no game is running"},
      {"UltilsFuntion::IsOutScreen", [] { EXPECT_FALSE(UltilsFuntion::IsOutScreen()); },
       "IsOutScreen: no game is running"},
      {"AnalyticsLogMgr::LogAnalyticsEvent", [] { AnalyticsLogMgr::LogAnalyticsEvent("DropItem"); },
       "AnalyticsLogMgr.LogAnalyticsEvent: no game is running"},
      {"AnalyticsLogMgr::TrackAdRevenue", [] { AnalyticsLogMgr::TrackAdRevenue(engine::AdInfo{}); },
       "AnalyticsLogMgr.TrackAdRevenue: no game is running"},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps a line logged by an earlier form from passing for the one
    // expected here.
    engine::log::Capture log;
    c.call();
    EXPECT_TRUE(log.contains(c.logged)) << c.form;
  }
  // The table called ChangeTimeScale(0.0f), so a call that still reached this scene would have
  // left 0 here. The scene outlives its root, which makes the read valid.
  EXPECT_FLOAT_EQ(scene.time().timeScale(), 0.5f) << "the scene the dead root served is left alone";

  // A self-returning object made now joins no hub and goes quietly.
  engine::GameObject* loose = scene.createObject("loose");
  loose->addComponent<AutoDespawnLeaveGame>();
  scene.destroy(loose);
  scene.flushDestroyed();
}

TEST(GameContext, EachBareRootHasPreferencesOfItsOwn) {
  engine::Scene scene;
  GameMgr* first = MakeRoot(scene);
  PrefsMgr::AddValue<std::int32_t>(PrefKeyDeclare::SessionPlay, 4);
  Destroy(scene, first);
  // The new root's pointer is not kept, because the static call below finds the root through the
  // current context. Reading 0 instead of 4 shows that the first root's value went with it.
  MakeRoot(scene);
  EXPECT_EQ(PrefsMgr::GetValue<std::int32_t>(PrefKeyDeclare::SessionPlay), 0);
}

TEST(GameContext, ALaterContextServesOverAnEarlierOneUntilItGoes) {
  engine::Scene scene;
  engine::Scene other;
  // Made before the root, so the root's own context is the later one and covers it. Only the scene
  // is filled in, which is why instance() gives null once this context serves again.
  auto outer = std::make_unique<GameContext>(GameServices{.scene = &other});
  GameMgr* root = MakeRoot(scene);
  EXPECT_EQ(GameMgr::instance(), root);
  EXPECT_EQ(UltilsFuntion::GetScene(), &scene);
  Destroy(scene, root);
  EXPECT_EQ(GameMgr::instance(), nullptr);
  EXPECT_EQ(UltilsFuntion::GetScene(), &other);

  // One made earlier may go first; the newer one keeps serving, then none does.
  auto inner = std::make_unique<GameContext>(GameServices{.scene = &scene});
  // The contexts go out of stack order here: removing the older one must leave current() on inner,
  // not on null or on the context just freed.
  outer.reset();
  EXPECT_EQ(GameContext::current(), inner.get());
  inner.reset();
  EXPECT_EQ(GameContext::current(), nullptr);
}

TEST(GameContext, AHostIsOfferedOnlyWhileItsOfferLives) {
  bool quit = false;
  {
    // The offer is made before the scene, so at the closing brace the scene and its root go first
    // and the offer last. The quit callback refers to the local flag, which is declared outside
    // the block and outlives both.
    GameContext::HostOffer offer(GameHost{nullptr, [&] { quit = true; }, {}});
    engine::Scene scene;
    GameMgr* root = MakeRoot(scene);
    EXPECT_TRUE(GameContext::OfferedHost().quit);
    // The root was given no host directly; the flag turns true because the call reaches the
    // offered callback.
    root->QuitApplication();
    EXPECT_TRUE(quit);
  }
  EXPECT_FALSE(GameContext::OfferedHost().quit);
}
