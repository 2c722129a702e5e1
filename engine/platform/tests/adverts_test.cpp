/*
 * Pins down the events, their order and the readiness state that LocalAdverts and ScriptedAdverts
 * show to a listener. LocalAdverts follows the delays in its config, while ScriptedAdverts lets
 * the test dictate load results, readiness, show failures and closing. A test calls an operation,
 * advances time through update(), where the results are expected to arrive, and then compares the
 * Recorder's lines as a whole list, so an extra, missing or reordered event fails it. Time is
 * whatever dt the test passes in, so delays of several seconds cost no waiting.
 */
#include "engine/platform/adverts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/core/log.hpp"

namespace engine {
namespace {

// Writes every event as one line, with the stand-in's clock when it fired.
class Recorder : public AdListener {
 public:
  // Without a clock source each recorded time is 0, which suits tests that compare only the
  // events.
  explicit Recorder(const StandInAdverts* ads = nullptr) : ads_(ads) {}

  void onInitialised() override { add("initialised"); }
  void onLoaded(AdFormat f, const AdInfo& i) override { add("loaded " + key(f, i.unit)); }
  void onLoadFailed(AdFormat f, const std::string& unit, const AdError& e) override {
    add("loadFailed " + key(f, unit) + " " + e.name);
  }
  void onDisplayed(AdFormat f, const AdInfo& i) override { add("displayed " + key(f, i.unit) + " " + i.placement); }
  void onDisplayFailed(AdFormat f, const AdInfo& i, const AdError& e) override {
    add("displayFailed " + key(f, i.unit) + " " + e.name);
  }
  void onClicked(AdFormat f, const AdInfo& i) override { add("clicked " + key(f, i.unit)); }
  void onHidden(AdFormat f, const AdInfo& i) override { add("hidden " + key(f, i.unit)); }
  void onRewardReceived(const AdInfo& i, const AdReward& r) override {
    add("reward " + i.unit + " " + r.label + " " + std::to_string(r.amount));
  }
  // The text line leaves out the amount, network and placement, so the whole AdInfo is kept for
  // tests that check them.
  void onRevenuePaid(AdFormat f, const AdInfo& i) override {
    add("revenue " + key(f, i.unit));
    revenues.push_back(i);
  }

  std::vector<std::string> events;
  std::vector<double> times;
  std::vector<AdInfo> revenues;
  bool offThread = false;

 private:
  static std::string key(AdFormat f, const std::string& unit) { return std::string(adFormatName(f)) + " " + unit; }
  void add(std::string e) {
    // The constructing thread counts as the main one. A callback from another thread only sets a
    // flag, which the test has to check itself.
    if (std::this_thread::get_id() != mainThread_) offThread = true;
    events.push_back(std::move(e));
    times.push_back(ads_ ? ads_->now() : 0.0);
  }
  const StandInAdverts* ads_;
  std::thread::id mainThread_ = std::this_thread::get_id();
};

void run(Adverts& ads, double seconds, double dt = 0.05) {
  for (double t = 0; t < seconds - 1e-9; t += dt) ads.update(dt);
}

class LocalAdvertsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ads.setListener(&rec);
    ads.setSdkKey("local-key");
  }
  // Leaves the unit ready and the event list empty, so a test sees only what it causes itself. The
  // waits just exceed the fixture's delays: 1.05 s against 1.0 for initialising, and 0.3 s against
  // 0.25 for loading. Only the event lines are cleared; times and revenues keep their earlier
  // entries.
  void initialiseAndLoad(AdFormat f, const std::string& unit) {
    ads.initialise();
    run(ads, 1.05);
    ads.load(f, unit);
    run(ads, 0.3);
    ASSERT_TRUE(ads.isReady(f, unit));
    rec.events.clear();
  }

  // Declaration order matters: ads takes the presenter's address and rec takes that of ads, and
  // members are constructed from top to bottom.
  HeadlessAdPresenter presenter;
  LocalAdverts ads{&presenter, AdvertsConfig{1.0, 0.25, 1.5, 0.25, "Local", {"coins", 5}}};
  Recorder rec{&ads};
};

// Covers repeated calls both while initialising is pending and after it has finished. The last run
// lasts 2 s, long enough for a wrongly restarted 1 s delay to fire a second event.
TEST_F(LocalAdvertsTest, InitialiseFiresOnceAfterItsDelay) {
  ads.initialise();
  ads.initialise();
  EXPECT_FALSE(ads.isInitialised());
  run(ads, 0.9);
  EXPECT_TRUE(rec.events.empty());
  run(ads, 0.2);
  ads.initialise();
  run(ads, 2.0);
  EXPECT_EQ(rec.events, std::vector<std::string>{"initialised"});
  EXPECT_TRUE(ads.isInitialised());
  EXPECT_EQ(ads.sdkKey(), "local-key");
}

// Two initialise() calls must still give a single line about the key, at Debug level. No captured
// line may be a warning, whatever its text, and initialising has to complete all the same.
TEST_F(LocalAdvertsTest, AMissingKeyIsOneDebugLineNotAWarning) {
  log::setDebugEnabled(true);
  log::Capture cap;
  ads.setSdkKey("");
  ads.initialise();
  ads.initialise();
  run(ads, 2.0);
  log::setDebugEnabled(false);
  int keyLines = 0;
  for (const log::Line& l : cap.lines()) {
    EXPECT_NE(l.level, log::Level::Warn) << l.text;
    if (l.text.find("without an SDK key") != std::string::npos) {
      ++keyLines;
      EXPECT_EQ(l.level, log::Level::Debug);
    }
  }
  EXPECT_EQ(keyLines, 1);
  EXPECT_TRUE(ads.isInitialised());
}

// Follows one interstitial from load to timed closing. The advert stops being ready as soon as it
// is shown, and revenue is reported right after the display. At 1.4 s it must still be up, and by
// 2.4 s the 1.5 s limit has closed it. In the recorded times, index 2 is the display event, after
// initialising and loading.
TEST_F(LocalAdvertsTest, InterstitialLifeCycleEachEventOnce) {
  ads.initialise();
  run(ads, 1.05);
  ads.load(AdFormat::Interstitial, "inter");
  ads.load(AdFormat::Interstitial, "inter");  // joins the pending load
  EXPECT_FALSE(ads.isReady(AdFormat::Interstitial, "inter"));
  run(ads, 0.3);
  EXPECT_TRUE(ads.isReady(AdFormat::Interstitial, "inter"));

  ads.show(AdFormat::Interstitial, "inter", "General");
  EXPECT_TRUE(ads.isShowing());
  EXPECT_TRUE(presenter.showing());
  EXPECT_EQ(presenter.lastCard().unit, "inter");
  EXPECT_EQ(presenter.lastCard().closesAfter, 1.5);
  EXPECT_FALSE(ads.isReady(AdFormat::Interstitial, "inter"));
  const std::size_t before = rec.events.size();
  // The two events are the initialising and the load. The display is reported by a later update(),
  // so a caller is not re-entered from its own show() call.
  EXPECT_EQ(before, 2u);  // nothing fires inside show()
  run(ads, 1.4);
  EXPECT_TRUE(ads.isShowing());
  run(ads, 1.0);
  EXPECT_FALSE(ads.isShowing());
  EXPECT_FALSE(presenter.showing());
  EXPECT_EQ(rec.events, (std::vector<std::string>{"initialised", "loaded INTER inter", "displayed INTER inter General",
                                                  "revenue INTER inter", "hidden INTER inter"}));
  EXPECT_FALSE(rec.offThread);
  ASSERT_EQ(rec.revenues.size(), 1u);
  EXPECT_EQ(rec.revenues[0].revenue, 0.25);
  EXPECT_EQ(rec.revenues[0].network, "Local");
  EXPECT_EQ(rec.revenues[0].format, "INTER");
  EXPECT_EQ(rec.revenues[0].placement, "General");
  // Closed by time: about 1.5 s after it appeared.
  EXPECT_NEAR(rec.times.back() - rec.times[2], 1.5, 0.11);
}

// Closing takes effect at once, before the next update(). The 3 s run then passes the 1.5 s limit,
// so a timer left alive would produce a second hidden event, and the final tap does the same check
// for a close handler the presenter might still hold.
TEST_F(LocalAdvertsTest, TapClosesOnceAndLateHandlersAreIgnored) {
  initialiseAndLoad(AdFormat::Interstitial, "inter");
  ads.show(AdFormat::Interstitial, "inter");
  run(ads, 0.5);
  presenter.tapClose();
  EXPECT_FALSE(ads.isShowing());
  run(ads, 3.0);
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "hidden INTER inter"), 1);
  presenter.tapClose();
  run(ads, 0.1);
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "hidden INTER inter"), 1);
}

// The replacement presenter closes after 0.4 s, so being closed at 0.5 s proves the tap did it and
// not the advert's own 1.5 s limit. The presentation counts show that the fixture's presenter was
// bypassed.
TEST_F(LocalAdvertsTest, HeadlessPresenterCanTapByItself) {
  HeadlessAdPresenter quick(0.4);
  ads.setPresenter(&quick);
  initialiseAndLoad(AdFormat::Interstitial, "inter");
  ads.show(AdFormat::Interstitial, "inter");
  run(ads, 0.5);
  EXPECT_FALSE(ads.isShowing());
  EXPECT_EQ(quick.presentations(), 1);
  EXPECT_EQ(presenter.presentations(), 0);
  EXPECT_EQ(rec.events.back(), "hidden INTER inter");
}

// The reward has to come before the hidden event, so a game that resumes on hidden already knows
// what the player earned. Label and amount, coins and 5, come from the fixture's config.
TEST_F(LocalAdvertsTest, RewardedGivesRewardBeforeHiddenAndReportsClicks) {
  initialiseAndLoad(AdFormat::Rewarded, "rv");
  ads.show(AdFormat::Rewarded, "rv", "General");
  run(ads, 0.1);
  presenter.tapCard();
  run(ads, 0.1);
  presenter.tapClose();
  run(ads, 0.1);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"displayed REWARDED rv General", "revenue REWARDED rv",
                                                  "clicked REWARDED rv", "reward rv coins 5", "hidden REWARDED rv"}));
}

// Covers three refusals: before initialising, for a unit that was not loaded, and while another
// advert is up. Refusals arrive as events like other results. Loading a second format during a
// show is allowed; only showing it is refused.
TEST_F(LocalAdvertsTest, FailuresCarryTheirCodes) {
  ads.load(AdFormat::Interstitial, "inter");  // before initialising
  ads.show(AdFormat::Interstitial, "inter");
  run(ads, 0.05);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"loadFailed INTER inter NOT_INITIALISED",
                                                  "displayFailed INTER inter NOT_INITIALISED"}));
  rec.events.clear();
  initialiseAndLoad(AdFormat::Interstitial, "inter");
  ads.show(AdFormat::Interstitial, "other");
  ads.show(AdFormat::Interstitial, "inter");
  ads.load(AdFormat::Rewarded, "rv");
  // The 0.3 s completes the rewarded load while the interstitial, with its 1.5 s limit, is still
  // on screen.
  run(ads, 0.3);
  ads.show(AdFormat::Rewarded, "rv");  // one full-screen advert at a time
  run(ads, 0.05);
  // The displayed line ends in a space because show() was given no placement and the Recorder
  // still appends the separator.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"displayFailed INTER other AD_NOT_READY", "displayed INTER inter ",
                                                  "revenue INTER inter", "loaded REWARDED rv",
                                                  "displayFailed REWARDED rv ALREADY_SHOWING"}));
  // Refused while another shows: it stays ready for later.
  EXPECT_TRUE(ads.isReady(AdFormat::Rewarded, "rv"));
}

// Loading a unit that is already ready reports it again within one 0.05 s step instead of waiting
// out the 0.25 s load delay. The banner calls must add no event, even through the general load()
// and show(), so the count stays at 1.
TEST_F(LocalAdvertsTest, LoadWhenReadyAnswersAgainAndBannersDoNothing) {
  initialiseAndLoad(AdFormat::Interstitial, "inter");
  ads.load(AdFormat::Interstitial, "inter");
  run(ads, 0.05);
  EXPECT_EQ(rec.events, std::vector<std::string>{"loaded INTER inter"});
  ads.createBanner("banner");
  ads.showBanner("banner");
  ads.load(AdFormat::Banner, "banner");
  ads.show(AdFormat::Banner, "banner");
  run(ads, 1.0);
  EXPECT_EQ(rec.events.size(), 1u);
  EXPECT_FALSE(ads.isShowing());
  EXPECT_EQ(ads.bannerHeight(), 0.0f);
}

TEST(ScriptedAdverts, RetryWithGrowingDelayUntilLoaded) {
  // The game's pattern: a failed load retries after 2^n seconds.
  ScriptedAdverts ads;
  // Each entry is an error code and the delay before the answer; code 0 means the load succeeds.
  // Entries are used up in order, one for each load.
  ads.scriptLoads("inter", {{ad_error::kNoFill, 0.1}, {ad_error::kNoNetwork, 0.1}, {0, 0.2}});
  struct Game : Recorder {
    using Recorder::Recorder;
    void onInitialised() override {
      Recorder::onInitialised();
      ads->load(AdFormat::Interstitial, "inter");
    }
    void onLoadFailed(AdFormat f, const std::string& u, const AdError& e) override {
      Recorder::onLoadFailed(f, u, e);
      // The counter goes up first, so the waits are 2 s, then 4 s, and stop growing at 64 s. The
      // callback only notes the deadline; the loop below issues the load.
      retryAt = self->now() + std::pow(2.0, std::min(6, ++attempts));
    }
    void onLoaded(AdFormat f, const AdInfo& i) override {
      Recorder::onLoaded(f, i);
      attempts = 0;
    }
    ScriptedAdverts* ads = nullptr;
    const ScriptedAdverts* self = nullptr;
    int attempts = 0;
    double retryAt = -1;
  } game(&ads);
  game.ads = &ads;
  game.self = &ads;
  ads.setListener(&game);
  ads.initialise();
  // 200 steps of 0.05 s give 10 s, enough for the whole script: 0.1 + 2 + 0.1 + 4 + 0.2, about 6.4
  // s.
  for (int i = 0; i < 200; ++i) {
    ads.update(0.05);
    if (game.retryAt >= 0 && ads.now() >= game.retryAt) {
      // Cleared before loading so that one failure leads to one retry; -1 means none is pending.
      game.retryAt = -1;
      ads.load(AdFormat::Interstitial, "inter");
    }
  }
  EXPECT_EQ(game.events, (std::vector<std::string>{"initialised", "loadFailed INTER inter NO_FILL",
                                                   "loadFailed INTER inter NO_NETWORK", "loaded INTER inter"}));
  ASSERT_EQ(game.times.size(), 4u);
  // Each gap is the retry wait plus the scripted delay of the load that follows it. The 0.11
  // allows for deadlines being noticed only on 0.05 s steps.
  EXPECT_NEAR(game.times[2] - game.times[1], 2.0 + 0.1, 0.11);
  EXPECT_NEAR(game.times[3] - game.times[2], 4.0 + 0.2, 0.11);
  EXPECT_EQ(ads.calls(),
            (std::vector<std::string>{"initialise", "load INTER inter", "load INTER inter", "load INTER inter"}));
}

TEST(ScriptedAdverts, ScriptsReadinessShowFailuresAndRevenue) {
  AdvertsConfig cfg{0.0, 0.0, 0.0, 1.75, "Scripted", {"gems", 2}};
  ScriptedAdverts ads(cfg);
  Recorder rec(&ads);
  ads.setListener(&rec);
  ads.initialise();
  // A zero step moves no time but still delivers what is due, so this test needs no delays.
  ads.update(0.0);
  ads.setReady(AdFormat::Interstitial, "inter", true);
  EXPECT_TRUE(ads.isReady(AdFormat::Interstitial, "inter"));
  ads.failNextShow("inter", ad_error::kInternal);
  ads.show(AdFormat::Interstitial, "inter", "General");
  ads.update(0.0);
  // Set again so that the second show does not depend on whether the failed one used up the
  // readiness.
  ads.setReady(AdFormat::Interstitial, "inter", true);
  ads.show(AdFormat::Interstitial, "inter", "General");
  ads.update(0.0);
  ASSERT_TRUE(ads.isShowing());
  ads.update(100.0);  // no time limit by default: the test decides when it closes
  ASSERT_TRUE(ads.isShowing());
  ads.closeShowing();
  ads.update(0.0);
  EXPECT_EQ(rec.events,
            (std::vector<std::string>{"initialised", "displayFailed INTER inter INTERNAL_ERROR",
                                      "displayed INTER inter General", "revenue INTER inter", "hidden INTER inter"}));
  // Two shows but one payment: the failed show must not report revenue.
  ASSERT_EQ(rec.revenues.size(), 1u);
  EXPECT_EQ(rec.revenues[0].revenue, 1.75);
  EXPECT_EQ(rec.revenues[0].network, "Scripted");
}

// An event goes to the listener that is set when update() delivers it, not the one set when the
// load was requested. The earlier initialising is not replayed to the new listener.
TEST(ScriptedAdverts, ListenerMayBeAbsentOrReplaced) {
  ScriptedAdverts ads;
  ads.initialise();
  ads.update(0.0);  // no listener: state still advances
  EXPECT_TRUE(ads.isInitialised());
  ads.load(AdFormat::Rewarded, "rv");
  Recorder rec;
  ads.setListener(&rec);
  ads.update(0.0);
  EXPECT_EQ(rec.events, std::vector<std::string>{"loaded REWARDED rv"});
  EXPECT_TRUE(ads.isReady(AdFormat::Rewarded, "rv"));
}

// A code without a name keeps its number in the text, sign included, so -1009 gives ERROR_-1009.
TEST(AdErrors, NamesForKnownAndUnknownCodes) {
  EXPECT_EQ(adErrorName(ad_error::kNoFill), "NO_FILL");
  EXPECT_EQ(adErrorName(ad_error::kNotInitialised), "NOT_INITIALISED");
  EXPECT_EQ(adErrorName(-1009), "ERROR_-1009");
  EXPECT_EQ(makeAdError(ad_error::kBadUnit).name, "INVALID_AD_UNIT");
}

}  // namespace
}  // namespace engine
