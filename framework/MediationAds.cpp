/*
 * Turns game requests for adverts into SDK calls and SDK events back into game callbacks, reloads
 * and analytics. Init attaches this object as the SDK's listener; once the SDK is up,
 * OnSdkInitialised marks the rewarded and interstitial kinds as subscribed and starts their first
 * loads. From then on the event handlers keep the cycle going: a hidden advert or a failed display
 * loads again at once, a failed load after a growing delay. Showing passes through SDK readiness,
 * the remote switches and, for full-screen adverts, a game-time throttle whose timestamps live in
 * TimeMgr. The General unit of each kind is the one whose events are followed up.
 */
#include "framework/MediationAds.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "framework/AnalyticsLogMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/TimeMgr.hpp"

namespace VelmoFramework {

namespace {

using engine::AdFormat;

// Caps the backoff at 2^6 = 64 seconds, and keeps the shift in RetryDelay small however many loads
// fail in a row.
constexpr int kMaxRetryPower = 6;

// A callback runs once: taken out of its slot first, so one that throws or asks for the
// next advert cannot run twice. What it throws stops with it.
void RunOnce(std::function<void()>& slot, const char* what) {
  std::function<void()> fn = std::move(slot);
  // A moved-from std::function is left in an unspecified state, so the slot is cleared explicitly.
  // This must come before the call, because fn may put a new callback in the same slot.
  slot = nullptr;
  if (!fn) return;
  try {
    fn();
  } catch (const std::exception& e) {
    engine::log::error(std::string("MediationAds: the ") + what + " callback failed: " + e.what());
  } catch (...) {
    engine::log::error(std::string("MediationAds: the ") + what + " callback failed");
  }
}

}  // namespace

// life_ is shared with the delayed retries, so the token can outlive this object and still tell
// them that it is gone.
MediationAds::MediationAds(AdsContext context)
    : context_(std::move(context)), life_(std::make_shared<engine::LifeToken>()) {
  adsNetwork = AdsNetwork::Mediation;
}

MediationAds::~MediationAds() {
  // Pending retries die with this token.
  life_->alive = false;
  // The SDK holds a raw pointer to this listener, so it is detached before the object goes.
  // Without a started Init there is nothing to detach. The SDK itself must still exist here.
  if (initStarted_ && context_.sdk) context_.sdk->setListener(nullptr);
}

// Doubles with each failure: attempt 1 gives 2 s, attempt 3 gives 8 s, attempt 6 and anything
// above give 64 s. Zero or a negative attempt clamps to 1 s.
float MediationAds::RetryDelay(int attempt) {
  const int power = std::clamp(attempt, 0, kMaxRetryPower);
  return static_cast<float>(1 << power);
}

const std::string& MediationAds::GetIdAds(AdsType type, AdditionAdsType addition) const {
  return context_.config.UnitId(adsNetwork, type, addition);
}

// Compares with the General unit alone, so events for a unit of another addition do not match and
// lead to no reload or callback.
bool MediationAds::IsUnit(const std::string& unit, AdsType type) const {
  return unit == GetIdAds(type, AdditionAdsType::General);
}

// Null means the settings do not exist yet, and callers treat that as switched off. The provider
// is asked again on every call, so adverts become possible as soon as the settings appear. The
// warning is logged once, as this runs on each request.
const RemoteConfigMgr::ModelConfigGameServer* MediationAds::Switches() const {
  const RemoteConfigMgr* settings = context_.remoteConfig ? context_.remoteConfig() : nullptr;
  if (!settings) {
    if (!warnedNoSettings_) engine::log::warn("MediationAds: no advert switches yet; nothing is shown");
    warnedNoSettings_ = true;
    return nullptr;
  }
  return &settings->GetConfigPlatform();
}

float MediationAds::GameTime() const { return context_.scene ? context_.scene->time().time() : 0.0f; }

// The callbacks passed in capture a raw this, so the tween is tied to life_ and must not fire
// after destruction. On the game clock the wait follows game time. Without a scene there is no
// clock and fn is dropped.
void MediationAds::AfterGameSeconds(float seconds, std::function<void()> fn) {
  if (!context_.scene) return;
  context_.scene->tweens().delayedCall(seconds, std::move(fn)).clock(engine::TweenClock::Game).ownerToken(life_);
}

// --- Initialisation ------------------------------------------------------------------------

void MediationAds::Init() {
  BaseAds::Init();
  isBannerRequested = true;
  if (!context_.sdk) {
    if (!warnedNoSdk_) engine::log::warn("MediationAds: no advert SDK; adverts are off");
    warnedNoSdk_ = true;
    return;
  }
  // Requests that arrive while the SDK is still starting come through here again by way of
  // SdkReady. The flag stops them from initialising it a second time.
  if (initStarted_) return;
  initStarted_ = true;
  // The listener is attached and the key set before initialise(), so an initialised event raised
  // during that call is not lost.
  context_.sdk->setListener(this);
  context_.sdk->setSdkKey(context_.config.MediationSdkKey);
  context_.sdk->initialise();
  // Someone else brought the SDK up before: its initialised event has been and gone.
  if (context_.sdk->isInitialised()) OnSdkInitialised();
}

// A false result means the caller's request is dropped, not queued, even if Init brings the SDK up
// on the spot. The caller has to ask again later.
bool MediationAds::SdkReady() {
  if (context_.sdk && context_.sdk->isInitialised()) return true;
  Init();
  return false;
}

void MediationAds::onInitialised() { OnSdkInitialised(); }

void MediationAds::OnSdkInitialised() {
  // Reached both from the SDK's event and from the direct check in Init. The flag is set before
  // the loads start, so whichever comes second does nothing.
  if (sdkReadyHandled_) return;
  sdkReadyHandled_ = true;
  engine::log::info("MediationAds: the advert SDK is initialised");
  InitializeOpenapp(AdditionAdsType::General);
  InitializeRewardedAds(AdditionAdsType::General);
  InitializeInterstitialAds(AdditionAdsType::General);
}

void MediationAds::InitializeInterstitialAds(AdditionAdsType addition) {
  if (!SdkReady()) return;
  // The handlers ignore this kind until the flag is set, so it goes up before the load whose
  // events they must see. The rewarded and banner versions follow the same order.
  if (addition == AdditionAdsType::General) interstitialSubscribed_ = true;
  LoadInterstitial(addition);
}

void MediationAds::InitializeRewardedAds(AdditionAdsType addition) {
  if (!SdkReady()) return;
  if (addition == AdditionAdsType::General) rewardedSubscribed_ = true;
  LoadRewardedAd(addition);
}

void MediationAds::InitializeBannerAds(AdditionAdsType addition) {
  if (!SdkReady()) return;
  if (addition == AdditionAdsType::General) bannerSubscribed_ = true;
  const std::string& unit = GetIdAds(AdsType::Banner, addition);
  context_.sdk->createBanner(unit);
  context_.sdk->setBannerColour(0x000000FFu);
  isBannerRequested = true;
}

void MediationAds::LoadInterstitial(AdditionAdsType addition) {
  if (context_.sdk) context_.sdk->load(AdFormat::Interstitial, GetIdAds(AdsType::Interstitial, addition));
}

void MediationAds::LoadRewardedAd(AdditionAdsType addition) {
  if (context_.sdk) context_.sdk->load(AdFormat::Rewarded, GetIdAds(AdsType::RewardVideo, addition));
}

// --- Requests ------------------------------------------------------------------------------

void MediationAds::RequestInterstitial(AdditionAdsType addition) {
  const auto* switches = Switches();
  // The switch must be exactly 1; any other value counts as off, here and in the other switch
  // checks.
  if (!switches || switches->ads_show_inter != 1) return;
  BaseAds::RequestInterstitial(addition);
  LoadInterstitial(addition);
}

void MediationAds::RequestRewardvideo(AdditionAdsType addition) {
  const auto* switches = Switches();
  if (!switches || switches->ads_show_reward != 1) return;
  BaseAds::RequestRewardvideo(addition);
  LoadRewardedAd(addition);
}

void MediationAds::ShowBanner(AdditionAdsType addition) {
  if (!SdkReady()) return;
  const auto* switches = Switches();
  if (!switches || switches->ads_show_banner != 1) return;
  context_.sdk->showBanner(GetIdAds(AdsType::Banner, addition));
}

// Not gated by the switches, so a banner can still be taken down after banners are switched off or
// before the settings exist.
void MediationAds::HideBanner(AdditionAdsType addition) {
  BaseAds::HideBanner(addition);
  if (context_.sdk) context_.sdk->hideBanner(GetIdAds(AdsType::Banner, addition));
}

void MediationAds::ShowInterstitial(AdditionAdsType addition, std::function<void()> onClose) {
  if (!SdkReady()) return;
  const auto* switches = Switches();
  if (!switches || switches->ads_show_inter != 1) return;
  // Game time: a paused game does not bring the next advert closer.
  const double interDelay = RemoteConfigMgr::GetValueRemoteConfig<double>(RemoteKey::InterDelay);
  const float now = GameTime();
  // With InterDelay 30 and the last advert at 100, a request at 120 is refused (30 > 20) and one
  // at 130 goes through (30 > 30 is false).
  if (interDelay > static_cast<double>(now) - static_cast<double>(TimeMgr::lastTimeShowInter)) return;
  BaseAds::ShowInterstitial(addition, std::move(onClose));
  const std::string& unit = GetIdAds(AdsType::Interstitial, addition);
  if (!context_.sdk->isReady(AdFormat::Interstitial, unit)) return;
  // The cause and the time are recorded before show(), so anything that runs during that call
  // already sees them. They come after the readiness test, so an advert that was not ready does
  // not restart the delay.
  if (context_.generalVariables) context_.generalVariables->causeLeaveGame = CauseLeaveGame::ShowAds;
  TimeMgr::lastTimeShowInter = now;
  context_.sdk->show(AdFormat::Interstitial, unit);
}

void MediationAds::ShowRewardvideo(AdditionAdsType addition, std::function<void()> onReward) {
  if (!SdkReady()) return;
  const auto* switches = Switches();
  if (!switches || switches->ads_show_reward != 1) return;
  const float now = GameTime();
  // Uses its own timestamp, so rewarded adverts and interstitials do not delay one another.
  // Exactly RewardVideo_Delay seconds is enough to pass.
  if (static_cast<double>(now) - static_cast<double>(TimeMgr::lastTimeShowReward) < AdsConfig::RewardVideo_Delay)
    return;
  BaseAds::ShowRewardvideo(addition, std::move(onReward));
  const std::string& unit = GetIdAds(AdsType::RewardVideo, addition);
  if (!context_.sdk->isReady(AdFormat::Rewarded, unit)) return;
  if (context_.generalVariables) context_.generalVariables->causeLeaveGame = CauseLeaveGame::ShowAds;
  context_.sdk->show(AdFormat::Rewarded, unit);
  TimeMgr::lastTimeShowReward = now;
}

bool MediationAds::IsInterstitialLoaded(AdditionAdsType addition) const {
  return context_.sdk && context_.sdk->isReady(AdFormat::Interstitial, GetIdAds(AdsType::Interstitial, addition));
}

bool MediationAds::IsRewardVideoLoaded(AdditionAdsType addition) const {
  return context_.sdk && context_.sdk->isReady(AdFormat::Rewarded, GetIdAds(AdsType::RewardVideo, addition));
}

// The SDK's height is taken as units of one pixel at 160 dpi: a height of 50 on a 320 dpi screen
// gives 320 / 160 * 50 = 100 pixels. Without an SDK the height is 0.
float MediationAds::GetBannerHeight(float screenDpi) const {
  return context_.sdk ? screenDpi / 160.0f * context_.sdk->bannerHeight() : 0.0f;
}

// --- SDK events ----------------------------------------------------------------------------
// Each handler reacts only to its own unit, except "displayed", which any full-screen
// advert of a subscribed kind reports.

void MediationAds::onLoaded(AdFormat format, const engine::AdInfo& info) {
  if (format == AdFormat::Interstitial && interstitialSubscribed_ && IsUnit(info.unit, AdsType::Interstitial)) {
    engine::log::info("Interstitial loaded");
    // Ends the run of failures, so the next failed load waits 2 s again instead of continuing the
    // old backoff.
    interstitialRetryAttempt = 0;
  } else if (format == AdFormat::Rewarded && rewardedSubscribed_ && IsUnit(info.unit, AdsType::RewardVideo)) {
    engine::log::info("Rewarded ad loaded");
    rewardedRetryAttempt = 0;
  } else if (format == AdFormat::Banner && bannerSubscribed_ && IsUnit(info.unit, AdsType::Banner)) {
    engine::log::info("Banner ad loaded");
  }
}

void MediationAds::onLoadFailed(AdFormat format, const std::string& unit, const engine::AdError& error) {
  if (format == AdFormat::Interstitial && interstitialSubscribed_ && IsUnit(unit, AdsType::Interstitial)) {
    // Counted before the delay is computed, so the first failure waits RetryDelay(1) = 2 s. Each
    // kind keeps its own count, and a failing interstitial does not slow down the rewarded
    // retries.
    ++interstitialRetryAttempt;
    const float delay = RetryDelay(interstitialRetryAttempt);
    engine::log::warn("Interstitial failed to load with error code: " + error.name);
    AfterGameSeconds(delay, [this] { LoadInterstitial(AdditionAdsType::General); });
  } else if (format == AdFormat::Rewarded && rewardedSubscribed_ && IsUnit(unit, AdsType::RewardVideo)) {
    ++rewardedRetryAttempt;
    const float delay = RetryDelay(rewardedRetryAttempt);
    engine::log::warn("Rewarded ad failed to load with error code: " + error.name);
    AfterGameSeconds(delay, [this] { LoadRewardedAd(AdditionAdsType::General); });
  } else if (format == AdFormat::Banner && bannerSubscribed_ && IsUnit(unit, AdsType::Banner)) {
    engine::log::warn("Banner ad failed to load with error code: " + error.name);
  }
}

void MediationAds::onDisplayed(AdFormat format, const engine::AdInfo&) {
  const bool subscribed = (format == AdFormat::Interstitial && interstitialSubscribed_) ||
                          (format == AdFormat::Rewarded && rewardedSubscribed_);
  if (subscribed && context_.generalVariables) context_.generalVariables->isAdsShowOverlay = true;
}

// Reloads at once and leaves the retry count alone; the backoff applies to failed loads, and if
// this new load fails, onLoadFailed takes over.
void MediationAds::onDisplayFailed(AdFormat format, const engine::AdInfo& info, const engine::AdError& error) {
  if (format == AdFormat::Interstitial && interstitialSubscribed_ && IsUnit(info.unit, AdsType::Interstitial)) {
    LoadInterstitial(AdditionAdsType::General);
  } else if (format == AdFormat::Rewarded && rewardedSubscribed_ && IsUnit(info.unit, AdsType::RewardVideo)) {
    engine::log::warn("Rewarded ad failed to display with error code: " + error.name);
    LoadRewardedAd(AdditionAdsType::General);
  }
}

void MediationAds::onClicked(AdFormat format, const engine::AdInfo& info) {
  if (format == AdFormat::Banner && bannerSubscribed_ && IsUnit(info.unit, AdsType::Banner)) {
    if (context_.generalVariables) context_.generalVariables->causeLeaveGame = CauseLeaveGame::ShowAds;
    engine::log::info("Banner ad clicked");
  }
}

void MediationAds::onHidden(AdFormat format, const engine::AdInfo& info) {
  if (format == AdFormat::Interstitial && interstitialSubscribed_ && IsUnit(info.unit, AdsType::Interstitial)) {
    // RunOnce contains whatever the callback throws, so the reload on the next line happens even
    // when the game's close handler fails.
    RunOnce(callbackInterstitialClose, "interstitial close");
    LoadInterstitial(AdditionAdsType::General);
  } else if (format == AdFormat::Rewarded && rewardedSubscribed_ && IsUnit(info.unit, AdsType::RewardVideo)) {
    engine::log::info("Rewarded ad dismissed");
    LoadRewardedAd(AdditionAdsType::General);
  }
}

// The reward is granted on this event, not on closing: an advert dismissed without it runs no
// reward callback. The next load is left to onHidden.
void MediationAds::onRewardReceived(const engine::AdInfo& info, const engine::AdReward&) {
  if (!rewardedSubscribed_ || !IsUnit(info.unit, AdsType::RewardVideo)) return;
  RunOnce(callbackRewardvideoDone, "reward");
  engine::log::info("Rewarded ad received reward");
}

void MediationAds::onRevenuePaid(AdFormat format, const engine::AdInfo& info) {
  if (format == AdFormat::Interstitial && interstitialSubscribed_ && IsUnit(info.unit, AdsType::Interstitial)) {
    engine::log::info("Interstitial revenue paid");
  } else if (format == AdFormat::Rewarded && rewardedSubscribed_ && IsUnit(info.unit, AdsType::RewardVideo)) {
    engine::log::info("Rewarded ad revenue paid");
  } else if (format == AdFormat::Banner && bannerSubscribed_ && IsUnit(info.unit, AdsType::Banner)) {
    engine::log::info("Banner ad revenue paid");
  } else {
    // Revenue from an unsubscribed kind or a foreign unit stops here, so neither tracker below
    // counts it.
    return;
  }
  AnalyticsLogMgr::TrackAdRevenue(info);
  AnalyticsLogMgr::TrackAttributionRevenue(info);
}

}  // namespace VelmoFramework
