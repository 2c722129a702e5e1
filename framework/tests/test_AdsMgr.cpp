// Adverts against the scripted SDK on a scene clock: the interstitial throttle in game
// time, the load back-off, the close, display and revenue paths, initialisation from any
// entry point, and the operator settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/adverts.hpp"
#include "engine/platform/analytics.hpp"
#include "framework/AdsConfig.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/AnalyticsLogMgr.hpp"
#include "framework/GameContext.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/RemoteConfigMgr.hpp"
#include "framework/TimeMgr.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;
using engine::AdFormat;

namespace {

// 1/16 s frames add up exactly, so a wait ends on the frame its deadline names.
constexpr float kFrame = 0.0625f;
// The revenue test searches every log line for the key and the interstitial id, so these texts
// must not occur in ordinary messages.
const std::string kKey = "sdk-key-7Qx2";
const std::string kInter = "inter-unit-93af";
const std::string kReward = "reward-unit-51c0";
const std::string kBanner = "banner-unit-0d4e";
// Count compares whole entries of the SDK's call record, so the wording and spacing here must
// equal what the SDK writes.
const std::string kLoadInter = "load INTER " + kInter;
const std::string kShowInter = "show INTER " + kInter;

// Fills only the Android table, because unit lookups read that one. OpenApp gets no id, so its
// entry stays empty.
AdsConfig TestConfig() {
  AdsConfig c;
  c.MediationSdkKey = kKey;
  c.AdsKeyAndroid[{AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General}] = kInter;
  c.AdsKeyAndroid[{AdsNetwork::Mediation, AdsType::RewardVideo, AdditionAdsType::General}] = kReward;
  c.AdsKeyAndroid[{AdsNetwork::Mediation, AdsType::Banner, AdditionAdsType::General}] = kBanner;
  return c;
}

// What the root would hand the advert manager, driven frame by frame.
struct Rig {
  // The scene, SDK, variables and remote settings are declared before the manager because it
  // receives pointers to them.
  engine::Scene scene;
  GameContext context{GameServices{.scene = &scene}};
  engine::ScriptedAdverts sdk;
  GeneralVariables vars{nullptr, 0.0f};
  RemoteConfigMgr remote;
  std::unique_ptr<AdsMgr> ads;

  Rig() {
    // The throttle mark is static. Without this reset, the time of an advert shown by an earlier
    // test could hold back the first one here.
    TimeMgr::Reset();
    // The remote settings are reached through a function, so a test can change rig.remote after
    // the manager is built and still affect the next request.
    ads = std::make_unique<AdsMgr>(nullptr, AdsContext{&sdk, &scene, &vars, [this] { return &remote; }, TestConfig()});
  }
  ~Rig() {
    // The manager goes first, while everything it points to is alive, and only then are the static
    // marks cleared for the next test.
    ads.reset();
    TimeMgr::Reset();
  }

  float Now() const { return scene.time().time(); }
  // The clock moves before the SDK answers, so events raised by the SDK's update see the time of
  // the new frame.
  void Frame() {
    scene.frame(kFrame);
    sdk.update(kFrame);
  }
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest whole frame: 3 s / 0.0625 gives 48 frames. Counting frames
    // rather than reading the clock lets the run end while game time is stopped.
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) Frame();
  }
  void RunUntil(float gameTime) {
    // Stops on the first frame at or after gameTime. The guard ends the loop after 100000 frames,
    // which is 6250 s of play, in case the clock stands still.
    for (int guard = 0; Now() < gameTime && guard < 100000; ++guard) Frame();
  }
  // The frames still run and the SDK is still updated with kFrame, but at time scale 0 Now() does
  // not move. The scale goes back to 1, not to an earlier value.
  void Pause(float realSeconds) {
    scene.time().setTimeScale(0.0f);
    Run(realSeconds);
    scene.time().setTimeScale(1.0f);
  }
  // Network arrives: the SDK comes up and both units load.
  void StartUp() {
    ads->InitAds(AdsNetwork::Mediation);
    // One frame lets the SDK finish initialising, and the second answers the load requests that
    // follow from it.
    Run(2 * kFrame);
  }
  // Goes through the manager, so the throttle, the switches and the readiness check all apply. The
  // empty argument is the reward callback, which an interstitial does not need.
  void ShowInter(std::function<void()> onClose = {}) {
    ads->ShowAds(AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General, {}, std::move(onClose));
  }
  // The user closes the advert on screen and the next one loads.
  void CloseShowing() {
    sdk.closeShowing();
    // The first frame delivers the close and requests the next load; the second makes that load
    // ready.
    Run(2 * kFrame);
  }
  long Count(const std::string& call) const { return std::count(sdk.calls().begin(), sdk.calls().end(), call); }
  // Asks the SDK itself, not the manager's CheckAdsLoaded, so a test can tell the two apart.
  bool InterReady() const { return sdk.isReady(AdFormat::Interstitial, kInter); }
};

// The stand-in SDK answers requests on its next update; a rig per test keeps the static
// marks from leaking across tests.
class AdsTest : public ::testing::Test {
 protected:
  Rig rig;
};

}  // namespace

// Builds its own rig for each case instead of using the fixture, since every gap needs a clock and
// a throttle mark that start afresh.
TEST(AdsThrottle, RequestsFiftyNineSecondsApartShowOneAndSixtyShowTwo) {
  struct Case {
    float gap;
    long shows;
  };
  // 59.9375 is one frame short of 60, so the second and third cases sit on either side of the
  // limit and show that exactly 60 s is enough.
  for (const Case c : {Case{59.0f, 1}, Case{59.9375f, 1}, Case{60.0f, 2}, Case{75.0f, 2}}) {
    SCOPED_TRACE(c.gap);
    Rig rig;
    rig.StartUp();
    // No frame runs between this reading and the show, so it equals the mark that the throttle
    // measures from.
    const float first = rig.Now();
    rig.ShowInter();
    ASSERT_TRUE(rig.sdk.isShowing());
    rig.CloseShowing();
    ASSERT_TRUE(rig.InterReady()) << "the next advert loads after the close";
    rig.RunUntil(first + c.gap);
    // If the clock had missed the exact frame, the two boundary cases would no longer test the
    // boundary.
    ASSERT_FLOAT_EQ(rig.Now(), first + c.gap);
    rig.ShowInter();
    EXPECT_EQ(rig.Count(kShowInter), c.shows);
  }
}

TEST_F(AdsTest, EnteringPlayRestartsTheIntervalAndAPauseDoesNotShortenIt) {
  rig.StartUp();
  rig.Run(100.0f);
  // What entering play does to the mark.
  TimeMgr::lastTimeShowInter = rig.Now();
  const float entered = rig.Now();
  // The SDK has had an advert ready for 100 s, so only the fresh mark can refuse this request.
  rig.ShowInter();
  EXPECT_EQ(rig.Count(kShowInter), 0) << "no advert in the first 60 s of play";

  // Five minutes is well beyond the 60 s interval, so a throttle on real time would allow the next
  // request.
  rig.Pause(300.0f);
  EXPECT_FLOAT_EQ(rig.Now(), entered) << "game time stands still while paused";
  // This is the last frame inside the interval; the refused request here must not move the mark,
  // or the one at 60 s would fail too.
  rig.RunUntil(entered + 59.9375f);
  rig.ShowInter();
  EXPECT_EQ(rig.Count(kShowInter), 0) << "five paused minutes do not count";

  rig.RunUntil(entered + 60.0f);
  rig.ShowInter();
  EXPECT_EQ(rig.Count(kShowInter), 1);
  // A successful show writes the game time of the request into the mark, which starts the next
  // interval.
  EXPECT_FLOAT_EQ(TimeMgr::lastTimeShowInter, entered + 60.0f);
}

TEST_F(AdsTest, NotReadyShowsNothingAndKeepsTheMark) {
  rig.StartUp();
  // Takes the loaded advert away at the SDK. No interstitial has been shown yet, so the throttle
  // is open and only readiness can stop the request.
  rig.sdk.setReady(AdFormat::Interstitial, kInter, false);
  EXPECT_FALSE(rig.ads->CheckAdsLoaded(AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General));
  rig.ShowInter();
  rig.Frame();
  EXPECT_EQ(rig.Count(kShowInter), 0);
  EXPECT_FALSE(rig.sdk.isShowing());
  // If the mark were written before the readiness check, a request that showed nothing would block
  // adverts for the next 60 s.
  EXPECT_EQ(TimeMgr::lastTimeShowInter, TimeMgr::kNever);
  EXPECT_EQ(rig.vars.causeLeaveGame, CauseLeaveGame::None);

  // The next request, once one is ready, is not held back by the skipped one.
  rig.sdk.setReady(AdFormat::Interstitial, kInter, true);
  EXPECT_TRUE(rig.ads->CheckAdsLoaded(AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General));
  // Hardly any game time has passed since the refused request, so this show succeeds only because
  // the mark was left alone.
  rig.ShowInter();
  EXPECT_EQ(rig.Count(kShowInter), 1);
}

TEST_F(AdsTest, AShownAdvertMarksTheCauseTheOverlayAndClosesIntoTheCallbackThenAReload) {
  rig.StartUp();
  int closed = 0;
  // No count is ever -1, so the comparison below fails if the callback never ran.
  long loadsWhenClosed = -1;
  rig.ShowInter([&] {
    ++closed;
    // Records the number of loads at the moment the callback runs, which lets the test compare the
    // order of the callback and the reload.
    loadsWhenClosed = rig.Count(kLoadInter);
  });
  // The cause is set during the request itself, before any frame runs; the overlay flag has to
  // wait for the SDK's next update.
  EXPECT_EQ(rig.vars.causeLeaveGame, CauseLeaveGame::ShowAds);
  EXPECT_FALSE(rig.vars.isAdsShowOverlay) << "set when the SDK reports it displayed";
  rig.Frame();
  EXPECT_TRUE(rig.vars.isAdsShowOverlay);

  const long loadsBefore = rig.Count(kLoadInter);
  rig.sdk.closeShowing();
  // One frame carries both the close callback and the new load request. The answer to that load
  // needs one more.
  rig.Frame();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(loadsWhenClosed, loadsBefore) << "the callback runs before the reload";
  EXPECT_EQ(rig.Count(kLoadInter), loadsBefore + 1);
  rig.Frame();
  EXPECT_TRUE(rig.InterReady());

  // The callback belonged to that advert only.
  rig.RunUntil(TimeMgr::lastTimeShowInter + 60.0f);
  // This request has no callback, so one left over from the first advert would raise closed to 2.
  rig.ShowInter();
  rig.CloseShowing();
  EXPECT_EQ(closed, 1);
}

TEST_F(AdsTest, AFailedDisplayReloads) {
  rig.StartUp();
  // Arranges for the next show of this unit to fail. The SDK reports the failure on its next
  // update, so the reload is seen after one frame and the advert is ready after two.
  rig.sdk.failNextShow(kInter, engine::ad_error::kInternal);
  const long loadsBefore = rig.Count(kLoadInter);
  rig.ShowInter();
  rig.Frame();
  EXPECT_FALSE(rig.sdk.isShowing());
  // The flag follows the displayed event, which a failed show does not send; a flag left on would
  // have no close event to clear it.
  EXPECT_FALSE(rig.vars.isAdsShowOverlay);
  EXPECT_EQ(rig.Count(kLoadInter), loadsBefore + 1);
  rig.Frame();
  EXPECT_TRUE(rig.InterReady());
}

TEST_F(AdsTest, AThrowingCloseCallbackIsLoggedAndTheNextAdvertStillLoads) {
  engine::log::Capture log;
  rig.StartUp();
  // The exception has to be caught on the way out of the SDK's update. If it escaped, it would end
  // the test and skip the reload that comes after the callback.
  rig.ShowInter([] { throw std::runtime_error("screen gone"); });
  rig.Frame();
  rig.CloseShowing();
  EXPECT_TRUE(log.contains("MediationAds: the interstitial close callback failed: screen gone"));
  EXPECT_TRUE(rig.InterReady());
}

TEST_F(AdsTest, LoadFailuresBackOffInGameTimeAndASuccessResetsTheCount) {
  using L = engine::ScriptedAdverts::Load;
  const L fail{engine::ad_error::kNoFill, 0.0};
  // Ten loads in order: seven failures, a success, then a failure and a success. The first success
  // must reset the back-off before the ninth load fails.
  rig.sdk.scriptLoads(kInter, {fail, fail, fail, fail, fail, fail, fail, L{}, fail, L{}});
  engine::log::Capture log;
  const std::string failed = "Interstitial failed to load with error code: NO_FILL";

  // Game time of each load request and of each failure report.
  std::vector<float> loads, failures;
  // Stamps each new load request and failure line with the current game time. It must run after
  // every frame, or an event would get the time of a later one.
  auto watch = [&] {
    while (static_cast<long>(loads.size()) < rig.Count(kLoadInter)) loads.push_back(rig.Now());
    const auto texts = log.texts();
    while (failures.size() < static_cast<std::size_t>(std::count(texts.begin(), texts.end(), failed)))
      failures.push_back(rig.Now());
  };
  // Runs until n loads have been requested. The guard of 10000 frames is 625 s, well above the 190
  // s that the seven waits add up to.
  auto runUntilLoads = [&](std::size_t n) {
    for (int guard = 0; loads.size() < n && guard < 10000; ++guard) {
      rig.Frame();
      watch();
    }
  };
  rig.ads->InitAds(AdsNetwork::Mediation);
  runUntilLoads(1);
  // Stops on the very frame of the first failure, so the pause below falls inside the first 2 s
  // wait.
  for (int guard = 0; failures.empty() && guard < 10; ++guard) {
    rig.Frame();
    watch();
  }
  ASSERT_EQ(failures.size(), 1u);
  // A pause in the middle of a wait holds it.
  rig.Pause(30.0f);
  EXPECT_EQ(rig.Count(kLoadInter), 1);
  runUntilLoads(8);
  ASSERT_EQ(loads.size(), 8u);
  ASSERT_EQ(failures.size(), 7u);
  // These are RetryDelay(1) to RetryDelay(7): the first failure waits 2 s rather than 1, and the
  // limit of 64 is reached at the sixth.
  const float expected[] = {2, 4, 8, 16, 32, 64, 64};
  // Measured from the failure report to the next request, so the time the SDK takes to answer is
  // not part of the wait.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(loads[i + 1] - failures[i], expected[i]) << "failure " << i + 1;
  rig.Frame();
  ASSERT_TRUE(rig.InterReady());
  // Adapter gives a general adapter pointer; the cast holds because the Mediation network is
  // served by MediationAds.
  EXPECT_EQ(static_cast<MediationAds*>(rig.ads->Adapter(AdsNetwork::Mediation))->interstitialRetryAttempt, 0);

  // After the success the next failure waits 2 s again.
  rig.ShowInter();
  // Closes at the SDK directly, because the rig's CloseShowing runs two frames without calling
  // watch and the times would be stamped late.
  rig.sdk.closeShowing();
  runUntilLoads(10);
  ASSERT_EQ(loads.size(), 10u);
  ASSERT_EQ(failures.size(), 8u);
  EXPECT_FLOAT_EQ(loads[9] - failures[7], 2.0f);
}

TEST_F(AdsTest, RevenueGoesToAnalyticsAsAdImpressionAndToAttributionWithoutLoggingIds) {
  engine::testing::TempFolder temp;
  const std::filesystem::path folder = temp.path();
  // Analytics and attribution write to files in the temporary folder, which the test reads back.
  // The fixed clock is separate from the scene's.
  engine::Analytics analytics(folder, [] { return 12.5; });
  engine::Attribution attribution(folder, [] { return 12.5; });
  // The rig's own context has neither service, so the revenue records can only be written through
  // this later one.
  auto revenue = std::make_unique<GameContext>(
      GameServices{.analytics = &analytics, .attribution = &attribution, .clock = [] { return 12.5; }});
  // Set before the SDK starts, so the first interstitial already earns this amount.
  rig.sdk.config().revenue = 0.0375;
  engine::log::Capture log;

  rig.StartUp();
  rig.ShowInter();
  rig.Frame();
  revenue.reset();

  // Reads a file with one JSON object per line. A line that does not parse throws and fails the
  // test.
  auto lines = [](const std::filesystem::path& file) {
    std::vector<engine::Json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(engine::Json::parse(line));
    return out;
  };
  const auto events = lines(analytics.file());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["name"], "ad_impression");
  const engine::Json& p = events[0]["params"];
  std::vector<std::string> names;
  for (const auto& [k, v] : p.items()) names.push_back(k);
  // Compares lists, so a change in the order of the parameters fails as well as a missing name.
  EXPECT_EQ(names,
            (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name", "ad_format", "value", "currency"}));
  EXPECT_EQ(p["ad_platform"], std::string(AnalyticsLogMgr::kAdPlatform));
  EXPECT_EQ(p["ad_source"], "Scripted");
  EXPECT_EQ(p["ad_unit_name"], kInter);
  EXPECT_EQ(p["ad_format"], "INTER");
  ASSERT_TRUE(p["value"].is_number());
  EXPECT_DOUBLE_EQ(p["value"].get<double>(), 0.0375);
  EXPECT_EQ(p["currency"], "USD");

  const auto records = lines(attribution.file());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["source"], std::string(AnalyticsLogMgr::kAttributionSource));
  EXPECT_DOUBLE_EQ(records[0]["revenue"].get<double>(), 0.0375);
  EXPECT_EQ(records[0]["currency"], "USD");
  EXPECT_EQ(records[0]["network"], "Scripted");
  EXPECT_EQ(records[0]["unit"], kInter);

  EXPECT_TRUE(log.contains("Interstitial revenue paid"));
  EXPECT_TRUE(log.contains(AnalyticsLogMgr::kRevenueTrace));
  // The unit id belongs in the two record files, checked above, but neither it nor the SDK key may
  // appear in any log line.
  for (const std::string& line : log.texts()) {
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    EXPECT_EQ(line.find(kInter), std::string::npos) << line;
  }
  std::filesystem::remove_all(folder);
}

TEST_F(AdsTest, ARequestBeforeTheNetworkStartsTheSdkOnceAndShowsNothing) {
  rig.ShowInter();
  rig.ShowInter();
  // The whole call record is compared, so a second initialise or an early load or show would fail
  // here.
  EXPECT_EQ(rig.sdk.calls(), (std::vector<std::string>{"initialise"}));
  EXPECT_EQ(rig.sdk.sdkKey(), kKey);
  EXPECT_FALSE(rig.sdk.isShowing());
  EXPECT_EQ(rig.vars.causeLeaveGame, CauseLeaveGame::None);

  // The first load fails: handlers subscribed twice would retry twice.
  rig.sdk.scriptLoads(kInter, {{engine::ad_error::kNoFill, 0.0}});
  rig.Frame();
  rig.ads->InitAds(AdsNetwork::Mediation);  // the network arrives afterwards
  // Long enough for the 2 s wait and the answer to the retry. With handlers subscribed twice there
  // would be a third load.
  rig.Run(3.0f);
  EXPECT_EQ(rig.Count("initialise"), 1);
  EXPECT_EQ(rig.Count(kLoadInter), 2) << "the first load and one retry";
  EXPECT_EQ(rig.Count("load REWARDED " + kReward), 1);
  rig.ShowInter();
  // The two early requests showed nothing and left no mark, so this one is not held back for 60 s.
  EXPECT_EQ(rig.Count(kShowInter), 1);
}

TEST_F(AdsTest, AnSdkBroughtUpElsewhereStillGetsItsUnitsLoaded) {
  // Starts the SDK without the manager. InitAds then finds it already running and must request the
  // loads itself, as there is no start left to wait for.
  rig.sdk.initialise();
  rig.Frame();
  ASSERT_TRUE(rig.sdk.isInitialised());
  rig.ads->InitAds(AdsNetwork::Mediation);
  rig.Frame();
  EXPECT_TRUE(rig.InterReady());
  EXPECT_TRUE(rig.sdk.isReady(AdFormat::Rewarded, kReward));
}

TEST_F(AdsTest, BannersOpenAppAndTheSecondaryNetworkShowNothing) {
  rig.StartUp();
  // The two kinds differ in their setup: the banner has a unit id in TestConfig, while OpenApp has
  // an empty one.
  for (AdsType t : {AdsType::Banner, AdsType::OpenApp}) {
    rig.ads->ShowAds(AdsNetwork::Mediation, t, AdditionAdsType::General);
  }
  // Walks the enum itself, so a kind added later is tested here without a change.
  for (AdsType t : engine::enumValues<AdsType>()) {
    rig.ads->ShowAds(AdsNetwork::Secondary, t, AdditionAdsType::General);
    EXPECT_FALSE(rig.ads->CheckAdsLoaded(AdsNetwork::Secondary, t, AdditionAdsType::General));
  }
  rig.Frame();
  EXPECT_FALSE(rig.sdk.isShowing());
  EXPECT_EQ(rig.Count(kShowInter), 0);
  EXPECT_FALSE(rig.vars.isAdsShowOverlay);
  EXPECT_EQ(rig.vars.causeLeaveGame, CauseLeaveGame::None);
  EXPECT_FALSE(rig.ads->CheckAdsLoaded(AdsNetwork::Mediation, AdsType::OpenApp, AdditionAdsType::General));
  EXPECT_TRUE(rig.ads->CheckAdsLoaded(AdsNetwork::Mediation, AdsType::Banner, AdditionAdsType::General))
      << "a banner counts as requested once the SDK is started";
  // Requests are counted by kind over both networks, even when nothing shows: one banner on
  // Mediation and one on Secondary make 2, while the interstitial was asked for on Secondary only.
  EXPECT_EQ(rig.ads->RequestCount(AdsType::Banner), 2u);
  EXPECT_EQ(rig.ads->RequestCount(AdsType::Interstitial), 1u);
}

TEST_F(AdsTest, TheSwitchesTurnKindsOff) {
  rig.StartUp();
  // The switch is read when an advert is requested, so this change after start-up takes effect at
  // once.
  rig.remote.Android_config.ads_show_inter = 0;
  rig.ShowInter();
  EXPECT_EQ(rig.Count(kShowInter), 0);
  // The Android record serves every platform.
  rig.remote.Android_config.ads_show_inter = 1;
  rig.remote.Ios_config.ads_show_inter = 0;
  // Shows straight away because the request refused by the switch left the throttle mark
  // untouched.
  rig.ShowInter();
  EXPECT_EQ(rig.Count(kShowInter), 1);
}

TEST_F(AdsTest, RewardedAdvertsRewardOnceAndReload) {
  rig.StartUp();
  int rewards = 0;
  ASSERT_TRUE(rig.ads->CheckAdsLoaded(AdsNetwork::Mediation, AdsType::RewardVideo, AdditionAdsType::General));
  // The reward callback is the fourth argument; the close callback is left out.
  rig.ads->ShowAds(AdsNetwork::Mediation, AdsType::RewardVideo, AdditionAdsType::General, [&] { ++rewards; });
  EXPECT_EQ(rig.vars.causeLeaveGame, CauseLeaveGame::ShowAds);
  EXPECT_EQ(rig.Count("show REWARDED " + kReward), 1);
  rig.Frame();
  EXPECT_TRUE(rig.vars.isAdsShowOverlay);
  rig.CloseShowing();
  EXPECT_EQ(rewards, 1);
  // One load at start-up and one after the close.
  EXPECT_EQ(rig.Count("load REWARDED " + kReward), 2);
  EXPECT_TRUE(rig.sdk.isReady(AdFormat::Rewarded, kReward));
  // Rewarded adverts are not throttled.
  rig.ads->ShowAds(AdsNetwork::Mediation, AdsType::RewardVideo, AdditionAdsType::General, [&] { ++rewards; });
  rig.CloseShowing();
  EXPECT_EQ(rewards, 2);
}

TEST(AdsLifetime, PendingRetriesAndLateEventsAfterTheManagerGoesDoNothing) {
  Rig rig;
  rig.sdk.scriptLoads(kInter, {{engine::ad_error::kNoFill, 0.0}});
  rig.StartUp();  // the load failed; a retry waits
  const long loads = rig.Count(kLoadInter);
  rig.ads.reset();
  // Passes the 2 s at which the retry was due. A retry that outlived the manager would add a load
  // or run on a destroyed object.
  rig.Run(5.0f);
  EXPECT_EQ(rig.Count(kLoadInter), loads);
}

TEST(AdsLifetime, WithoutAnSdkRequestsAreCountedAndNothingLoads) {
  GeneralVariables vars(nullptr, 0.0f);
  // Built without an SDK, scene or settings, so every call below has to cope with their absence.
  AdsMgr ads;
  ads.InitAds(AdsNetwork::Mediation);
  ads.ShowAds(AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General);
  for (AdsType t : {AdsType::Interstitial, AdsType::RewardVideo, AdsType::OpenApp})
    EXPECT_FALSE(ads.CheckAdsLoaded(AdsNetwork::Mediation, t, AdditionAdsType::General));
  EXPECT_EQ(ads.RequestCount(AdsType::Interstitial), 1u);
}

// The delay is 2 to the power of the attempt, held at 64 from attempt 6 on. Attempt 0 gives 1 s,
// which the back-off test never sees because its first failure already counts as attempt 1.
TEST(AdsRetry, DelayDoublesUpToSixtyFour) {
  const float expected[] = {1, 2, 4, 8, 16, 32, 64, 64, 64};
  for (int attempt = 0; attempt < 9; ++attempt) EXPECT_EQ(MediationAds::RetryDelay(attempt), expected[attempt]);
}

// --- Settings file ---------------------------------------------------------------------

TEST(AdsSettings, DefaultsAreEmptyWithTheSevenUnitsPerPlatform) {
  const AdsConfig c;
  EXPECT_TRUE(c.MediationSdkKey.empty());
  EXPECT_TRUE(c.AttributionAppKey.empty());
  for (const AdsKeyTable* t : {&c.AdsKeyAndroid, &c.AdsKeyIOS}) {
    // The keys are present from the start with empty ids, and Secondary OpenApp has no entry at
    // all.
    ASSERT_EQ(t->size(), 7u);
    EXPECT_EQ(t->count({AdsNetwork::Secondary, AdsType::OpenApp, AdditionAdsType::General}), 0u);
    for (const auto& [key, id] : *t) EXPECT_TRUE(id.empty());
  }
  EXPECT_EQ(AdsConfig::Interstitial_Delay, 60.0f);
  EXPECT_EQ(AdsConfig::RewardVideo_Delay, 0.0f);
}

TEST(AdsSettings, ReadsEveryFieldAndTheAndroidTableServesLookups) {
  std::vector<std::string> problems;
  // The interstitial has a different id in each table, so the value that UnitId returns shows
  // which table it read.
  const AdsConfig c = AdsConfig::Parse(R"({
      "MediationSdkKey": "K1",
      "AdsKeyAndroid": {"Mediation": {"Interstitial": {"General": "a-inter"}, "OpenApp": {"General": "a-open"}}},
      "AdsKeyIOS": {"Mediation": {"Interstitial": {"General": "i-inter"}}},
      "PartnerInterstitialSlotId": "P", "SecondaryAndroidAppId": "SA", "SecondaryIosAppId": "SI",
      "AttributionAppKey": "AK"})",
                                       "ads.json", &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(c.MediationSdkKey, "K1");
  EXPECT_EQ(c.PartnerInterstitialSlotId, "P");
  EXPECT_EQ(c.SecondaryAndroidAppId, "SA");
  EXPECT_EQ(c.SecondaryIosAppId, "SI");
  EXPECT_EQ(c.AttributionAppKey, "AK");
  EXPECT_EQ(c.UnitId(AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General), "a-inter");
  EXPECT_EQ(c.UnitId(AdsNetwork::Mediation, AdsType::OpenApp, AdditionAdsType::General), "a-open");
  // The text gives no banner, and the lookup answers with an empty id instead of failing.
  EXPECT_EQ(c.UnitId(AdsNetwork::Mediation, AdsType::Banner, AdditionAdsType::General), "");
  EXPECT_EQ(c.AdsKeyIOS.at({AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General}), "i-inter");
}

TEST(AdsSettings, BadPartsAreNamedWithoutTheirValuesAndTheRestIsRead) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each text holds one fault next to a valid AttributionAppKey, which shows that reading goes on
  // after the fault. Nested faults are named by their dotted path.
  const Case cases[] = {
      {R"({"MediationSdkKey": 5, "AttributionAppKey": "AK"})", "ads.json: \"MediationSdkKey\" must be text"},
      {R"({"AdsKeyAndroid": {"Admob": {}}, "AttributionAppKey": "AK"})",
       "\"AdsKeyAndroid.Admob\" is not an advert network"},
      {R"({"AdsKeyAndroid": {"Mediation": {"Native": {"General": "x"}}}, "AttributionAppKey": "AK"})",
       "\"AdsKeyAndroid.Mediation.Native\" is not an advert kind"},
      {R"({"AdsKeyAndroid": {"Mediation": {"Banner": {"Home": "x"}}}, "AttributionAppKey": "AK"})",
       "\"AdsKeyAndroid.Mediation.Banner.Home\" is not an advert placement"},
      {R"({"AdsKeyAndroid": {"Mediation": {"Banner": {"General": 7}}}, "AttributionAppKey": "AK"})",
       "\"AdsKeyAndroid.Mediation.Banner.General\" must be text"},
      {R"({"AdsKeyAndroid": [], "AttributionAppKey": "AK"})", "\"AdsKeyAndroid\" must be an object"},
      {R"({"SdkKey": "x", "AttributionAppKey": "AK"})", "unknown setting \"SdkKey\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> problems;
    const AdsConfig read = AdsConfig::Parse(c.text, "ads.json", &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(c.message), std::string::npos) << problems[0];
    EXPECT_EQ(read.AttributionAppKey, "AK");
    // Still the seven default keys: an unknown name adds no entry and a bad value removes none.
    EXPECT_EQ(read.AdsKeyAndroid.size(), 7u);
  }
}

TEST(AdsSettings, BrokenJsonLeavesEverythingEmptyAndQuotesNoText) {
  // The three texts are cut off inside a string, have a stray second string, and are valid JSON
  // that is not an object.
  for (const char* text :
       {R"({"MediationSdkKey": "s3cr3t-k3y)", R"({"MediationSdkKey": "s3cr3t-k3y" "x"})", "[1, 2]"}) {
    SCOPED_TRACE(text);
    std::vector<std::string> problems;
    const AdsConfig read = AdsConfig::Parse(text, "Settings/ads.json", &problems);
    ASSERT_EQ(problems.size(), 1u);
    // Searching backwards from position 0 matches only at the start, so the message must begin
    // with the file name.
    EXPECT_EQ(problems[0].rfind("Settings/ads.json: ", 0), 0u) << problems[0];
    // A parser's error message can quote the input around the fault, which would carry the key
    // into the log.
    EXPECT_EQ(problems[0].find("s3cr3t"), std::string::npos) << problems[0];
    EXPECT_TRUE(read.MediationSdkKey.empty());
  }
}

// Puts the default asset root back after a test that swapped it.
struct DefaultAssetRoot {
  // Runs even when an ASSERT leaves the test early. The caches are cleared too, so that assets
  // read from the temporary root are not served to later tests.
  ~DefaultAssetRoot() {
    engine::Resources::setRoot({});
    engine::Resources::clearCaches();
  }
};

TEST(AdsSettings, LoadsTheAssetAndAnAbsentOneGivesEmptySettings) {
  // Declared before the temporary assets, so it is destroyed after them and the default root is
  // what later tests see.
  DefaultAssetRoot restore;
  engine::testing::TempAssets assets;
  assets.use();
  {
    engine::log::Capture log;
    const AdsConfig absent = AdsConfig::Load();
    EXPECT_TRUE(absent.MediationSdkKey.empty());
    EXPECT_TRUE(
        log.contains("AdsConfig: no advert settings at \"Settings/ads\"; the SDK key and ad-unit ids are empty"));
  }
  assets.write("Settings/ads.json", R"({"MediationSdkKey": "from-file", "Extra": 1})");
  // Makes the second Load look at the disk again rather than rely on what was cached while the
  // file was absent.
  engine::Resources::clearCaches();
  engine::log::Capture log;
  const AdsConfig read = AdsConfig::Load();
  EXPECT_EQ(read.MediationSdkKey, "from-file");
  bool named = false;
  for (const std::string& line : log.texts()) {
    EXPECT_EQ(line.find("from-file"), std::string::npos) << line;
    // Both names must stand on the same line; finding them on two separate lines would not tell an
    // operator which file to correct.
    named = named || (line.find("ads.json") != std::string::npos && line.find("\"Extra\"") != std::string::npos);
  }
  EXPECT_TRUE(named) << "the problem names the file and the setting";
}

// The shipped file holds no account value: only the local stand-in's two unit names, which
// let its interstitial and rewarded cards load.
TEST(AdsSettings, TheShippedFileHoldsEveryUnitAndOnlyTheLocalUnitNames) {
  DefaultAssetRoot restore;
  engine::Resources::setRoot({});
  // Drops anything cached from another root, so that the shipped file itself is read.
  engine::Resources::clearCaches();
  engine::log::Capture log;
  const AdsConfig shipped = AdsConfig::Load();
  // Problems in the settings are logged, so having no line at Warn or above means the file was
  // read without complaint.
  for (const engine::log::Line& line : log.lines()) EXPECT_LT(line.level, engine::log::Level::Warn) << line.text;
  // Starts from the seven empty default units. Comparing whole tables then also catches an id
  // filled in for some other unit.
  AdsConfig expected;
  expected.AdsKeyAndroid[{AdsNetwork::Mediation, AdsType::Interstitial, AdditionAdsType::General}] =
      "local-interstitial";
  expected.AdsKeyAndroid[{AdsNetwork::Mediation, AdsType::RewardVideo, AdditionAdsType::General}] = "local-rewarded";
  EXPECT_EQ(shipped.AdsKeyAndroid, expected.AdsKeyAndroid);
  EXPECT_EQ(shipped.AdsKeyIOS, expected.AdsKeyIOS);
  EXPECT_TRUE(shipped.MediationSdkKey.empty());
}
