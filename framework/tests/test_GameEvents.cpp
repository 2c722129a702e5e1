/*
 * Raises the events of a GameEvents hub and checks what subscribers see, in which order they run
 * and what the hub's own defaults change. The fixture builds a scene, session variables, ads and
 * the hub over them, and every subscription is tied to a component of that scene. Handlers mostly
 * write to captured locals or append to a shared call list, which is then compared as a whole to
 * prove order and absence in one check. The last two tests need no hub: they check the start
 * values of the session records and the static time marks.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/TimeMgr.hpp"
#include "framework/UltilsFuntion.hpp"

using namespace VelmoFramework;

namespace {

struct Listener : engine::Component {};

// Member order matters: the hub is built from the scene, the variables and the ads, so these are
// declared first. Destruction runs in reverse, so the hub goes before the things it was given.
struct HubTest : ::testing::Test {
  engine::Scene scene;
  GeneralVariables vars{nullptr, 0.0f};
  AdsMgr ads;
  GameEvents events{nullptr, scene, vars, ads};
  std::vector<std::string> calls;

  // The scene owns the object and its component, so the returned pointer is good only until that
  // object is destroyed.
  Listener* listener(const std::string& name) { return scene.createObject(name)->addComponent<Listener>(); }
  // The sound's pause is process-wide: start and end from a fresh one, whatever ran before.
  void SetUp() override { engine::Audio::shutdown(); }
  void TearDown() override { engine::Audio::shutdown(); }
};

TEST_F(HubTest, PauseSubscriberSeesTheDefaultsEffect) {
  bool sawPause = false;
  // Neither value can be a real scale or step, so a handler that never ran fails the checks below.
  float sawScale = -1.0f, sawStep = -1.0f;
  bool sawAudio = false;
  events.onPauseGame.subscribe(listener("part"), [&] {
    sawPause = vars.isPauseGame;
    sawScale = scene.time().timeScale();
    sawStep = scene.time().fixedDelta();
    sawAudio = engine::Audio::paused();
  });
  events.onPauseGame();
  EXPECT_TRUE(sawPause);
  EXPECT_FLOAT_EQ(sawScale, 0.0f);
  // Pausing sets the scale to 0 but leaves the fixed step at 0.02; the step is not scaled down to
  // 0 with it.
  EXPECT_FLOAT_EQ(sawStep, 0.02f);
  EXPECT_TRUE(sawAudio);

  // Starts at the opposite of the expected value, so a resume handler that is never called is
  // noticed.
  bool resumedPause = true;
  float resumedScale = -1.0f;
  events.onResumeGame.subscribe(listener("gun"), [&] {
    resumedPause = vars.isPauseGame;
    resumedScale = scene.time().timeScale();
  });
  events.onResumeGame();
  EXPECT_FALSE(resumedPause);
  EXPECT_FLOAT_EQ(resumedScale, 1.0f);
  EXPECT_FALSE(engine::Audio::paused());
}

// Defaults are part of raising the event, not entries in its subscriber list: the count is 0, yet
// the pause still takes effect.
TEST_F(HubTest, DefaultsRunWithNoSubscriberAndAreNotCounted) {
  EXPECT_FALSE(events.onPauseGame.hasSubscribers());
  EXPECT_EQ(events.onPauseGame.count(), 0u);
  events.onPauseGame();
  EXPECT_TRUE(vars.isPauseGame);
  EXPECT_FLOAT_EQ(scene.time().timeScale(), 0.0f);

  // Raised from the paused state, so the flag, the scale and the fixed step are seen coming back.
  // After the pause and the restart together, one banner and no interstitial have been requested.
  events.onRestart();
  EXPECT_FALSE(vars.isPauseGame);
  EXPECT_FLOAT_EQ(scene.time().timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(scene.time().fixedDelta(), 0.02f);
  EXPECT_EQ(ads.RequestCount(AdsType::Banner), 1u);
  EXPECT_EQ(ads.RequestCount(AdsType::Interstitial), 0u);

  // The events without defaults do nothing to the session.
  vars.isPauseGame = true;
  // The flag was set by hand just before, so a default that cleared it would show, and the banner
  // count must stay at the 1 left by the restart.
  events.onResetGame();
  events.onHideRangeAttack();
  EXPECT_TRUE(vars.isPauseGame);
  EXPECT_EQ(ads.RequestCount(AdsType::Banner), 1u);
}

// The HUD raises resume and then puts slow motion back; a subscriber that does the same
// after the default ends at 0.2, which only holds because defaults run first.
struct SlowMotionHud : engine::Component {
  GeneralVariables* vars = nullptr;
};

// The scale goes 0.2, then 0 on pause, then 1 from the resume default, then 0.2 from the
// subscriber. With the subscriber first, the default would leave it at 1.
TEST_F(HubTest, PauseThenResumeWithSlowMotionEndsAtPointTwo) {
  vars.isSlowMotion = true;
  UltilsFuntion::ChangeTimeScale(scene, 0.2f);
  auto* hud = scene.createObject("hud")->addComponent<SlowMotionHud>();
  events.onResumeGame.subscribe(hud, [this] {
    if (vars.isSlowMotion) UltilsFuntion::ChangeTimeScale(scene, 0.2f);
  });

  events.onPauseGame();
  EXPECT_FLOAT_EQ(scene.time().timeScale(), 0.0f);
  events.onResumeGame();
  EXPECT_FALSE(vars.isPauseGame);
  EXPECT_FLOAT_EQ(scene.time().timeScale(), 0.2f);
  // The fixed step follows the slow motion scale: 0.02 * 0.2 = 0.004.
  EXPECT_FLOAT_EQ(scene.time().fixedDelta(), 0.004f);
  EXPECT_FALSE(engine::Audio::paused());
}

// The event is raised twice, once between destroy and flush and once after the flush, because the
// owner must count as dead in both states.
TEST_F(HubTest, DestroyedSubscribersAreNeverCalled) {
  Listener* gone = listener("gone");
  Listener* stays = listener("stays");
  events.onResetGame.subscribe(gone, [&] { calls.push_back("gone"); });
  events.onResetGame.subscribe(stays, [&] { calls.push_back("stays"); });
  scene.destroy(&gone->gameObject());  // dead at once, though its teardown waits
  events.onResetGame();
  scene.flushDestroyed();  // and after the memory is gone
  events.onResetGame();
  EXPECT_EQ(calls, (std::vector<std::string>{"stays", "stays"}));
  // The entry of the dead owner is no longer counted.
  EXPECT_EQ(events.onResetGame.count(), 1u);
}

TEST_F(HubTest, ASubscriberDestroyedDuringDispatchIsSkipped) {
  Listener* killer = listener("killer");
  Listener* victim = listener("victim");
  // A Ref is needed because the killer runs again on the second raise, when the victim is already
  // freed. It then yields null, where a raw pointer would dangle.
  const engine::Ref<engine::GameObject> victimObject = victim->gameObject().ref();
  events.onClickItem.subscribe(killer, [&](ObjectID) {
    calls.push_back("killer");
    if (engine::GameObject* v = victimObject.get()) scene.destroyImmediate(v);  // freed at once
  });
  events.onClickItem.subscribe(victim, [&](ObjectID) { calls.push_back("victim"); });
  // The killer subscribed first, so it frees the victim before the victim's turn in this same
  // raise. The second raise shows that nothing of it is left behind.
  events.onClickItem(ObjectID::Knife);
  events.onClickItem(ObjectID::Knife);
  EXPECT_EQ(calls, (std::vector<std::string>{"killer", "killer"}));
}

TEST_F(HubTest, SubscribingAndUnsubscribingDuringDispatch) {
  Listener* a = listener("a");
  Listener* b = listener("b");
  Listener* late = listener("late");
  // Declared before subscribing because the handler captures it by reference. It is read only
  // during a raise, by which time the assignment has filled it in.
  engine::EventToken selfToken;
  selfToken = events.onHideRangeAttack.subscribe(a, [&] {
    calls.push_back("a");
    events.onHideRangeAttack.unsubscribe(selfToken);
    events.onHideRangeAttack.subscribe(late, [&] { calls.push_back("late"); });
  });
  events.onHideRangeAttack.subscribe(b, [&] { calls.push_back("b"); });

  events.onHideRangeAttack();  // "late" joined during this dispatch: next time
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  calls.clear();
  // The first handler removed itself in the previous raise, and "late" was added behind "b", which
  // gives b, late.
  events.onHideRangeAttack();
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "late"}));

  // Removing another live subscriber mid-dispatch takes effect from the next raise.
  Listener* c = listener("c");
  // Unlike a destroyed owner, which is skipped at once, an unsubscribed live one still gets the
  // raise in progress: remover, c, then remover alone. The second raise unsubscribes the same
  // token again, which changes nothing.
  engine::EventToken cToken;
  events.onResetGame.subscribe(b, [&] {
    calls.push_back("remover");
    events.onResetGame.unsubscribe(cToken);
  });
  cToken = events.onResetGame.subscribe(c, [&] { calls.push_back("c"); });
  calls.clear();
  events.onResetGame();
  events.onResetGame();
  EXPECT_EQ(calls, (std::vector<std::string>{"remover", "c", "remover"}));
}

TEST_F(HubTest, SubscriptionOrderUnsubscribeAllAndArguments) {
  Listener* pool = listener("pool");
  Listener* weather = listener("weather");
  std::vector<std::pair<std::string, ObjectID>> got;
  // The weather listener was created second but subscribes first, so the result shows that calls
  // follow subscription order and not object order.
  events.onClickItem.subscribe(weather, [&](ObjectID id) { got.emplace_back("weather", id); });
  events.onClickItem.subscribe(pool, [&](ObjectID id) { got.emplace_back("pool", id); });
  events.onClickItem.subscribe(pool, [&](ObjectID id) { got.emplace_back("pool2", id); });
  events.onClickItem(ObjectID::LevelWater);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], std::make_pair(std::string("weather"), ObjectID::LevelWater));
  EXPECT_EQ(got[1].first, "pool");
  EXPECT_EQ(got[2].first, "pool2");

  // One call drops both subscriptions of this owner and leaves those of other owners alone.
  events.onClickItem.unsubscribeAll(pool);
  got.clear();
  events.onClickItem(ObjectID::Snow);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, "weather");

  float level = 0.0f;
  events.onChangeLevelLiquid.subscribe(pool, [&](float v) { level = v; });
  events.onChangeLevelLiquid(0.75f);
  EXPECT_FLOAT_EQ(level, 0.75f);

  auto record = std::make_shared<DataMobFile>();
  record->itemName = "mine";
  std::string name;
  int index = -1;
  events.onChangeMobFile.subscribe(weather, [&](std::shared_ptr<DataMobFile> m, int i) {
    name = m->itemName;
    index = i;
  });
  events.onChangeMobFile(record, 4);
  EXPECT_EQ(name, "mine");
  EXPECT_EQ(index, 4);
}

// The refused subscription returns a token that tests false and logs one line. The later raise
// neither calls the handler nor logs anything more.
TEST_F(HubTest, NullOwnerIsRefused) {
  engine::log::Capture capture;
  Listener* none = nullptr;
  EXPECT_FALSE(events.onResetGame.subscribe(none, [&] { calls.push_back("x"); }));
  events.onResetGame();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(capture.lines().size(), 1u);
}

// --- Session records --------------------------------------------------------------------

TEST(SessionRecords, GeneralVariablesStartState) {
  // The second constructor argument comes back as markTimeEnterGame; the other fields checked
  // start at zero, false, null or None.
  const GeneralVariables v(nullptr, 12.5f);
  EXPECT_EQ(v.gameMgr, nullptr);
  EXPECT_FALSE(v.isPauseGame);
  EXPECT_FALSE(v.isSlowMotion);
  EXPECT_EQ(v.screenWidth, 0.0f);
  EXPECT_EQ(v.screenHeight, 0.0f);
  EXPECT_FALSE(v.isLockGameplay);
  EXPECT_EQ(v.mapSelected, 0);
  EXPECT_FALSE(v.isAdsShowOverlay);
  EXPECT_FLOAT_EQ(v.markTimeEnterGame, 12.5f);
  EXPECT_FALSE(v.isShowRateInSession);
  EXPECT_EQ(v.causeLeaveGame, CauseLeaveGame::None);
  // A static member, so this checks a value shared by the whole process, not one belonging to the
  // record above.
  EXPECT_FALSE(GeneralVariables::isSnappingMode);
}

// The marks are static and outlive a test, so it resets them at the start and again near the end.
TEST(SessionRecords, TimeMgrMarks) {
  TimeMgr::Reset();
  // lowest() is the most negative float. min() would be a tiny positive number and would make an
  // ad look as if it had just been shown.
  EXPECT_EQ(TimeMgr::lastTimeShowInter, std::numeric_limits<float>::lowest());
  EXPECT_EQ(TimeMgr::lastTimeShowReward, -3.4028235e38f);
  // "Never shown" is far enough in the past that any interval has passed.
  EXPECT_GT(0.0f - TimeMgr::lastTimeShowInter, 60.0f);

  // The first argument sets the game-time mark; the second sets both unscaled marks, which
  // therefore start equal.
  TimeMgr::MarkStartUp(1.5f, 2.5f);
  EXPECT_FLOAT_EQ(TimeMgr::markTimeEnterGame, 1.5f);
  EXPECT_FLOAT_EQ(TimeMgr::markUnscaledTimeEnterGame, 2.5f);
  EXPECT_FLOAT_EQ(TimeMgr::markUnscaledTimePlayGameMap, 2.5f);
  TimeMgr::lastTimeShowInter = 30.0f;
  TimeMgr::Reset();
  EXPECT_EQ(TimeMgr::lastTimeShowInter, TimeMgr::kNever);
  EXPECT_EQ(TimeMgr::markTimeEnterGame, 0.0f);
}

}  // namespace
