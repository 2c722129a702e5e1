#pragma once
// The ad-mediation adapter: initialises the SDK with the operator's key, keeps one
// interstitial and one rewarded advert loading or ready at all times (each close, display
// failure or load failure leads to a new load; failed loads back off 2, 4, 8 ... 64 s of game
// time), throttles interstitials in game time, and passes revenue reports on to analytics
// and attribution. Banners are ready to be created but nothing creates one; app-open
// adverts are not offered.
//
// Initialisation is idempotent and every path into it goes through Init, so the SDK's
// events are subscribed once however early or often a request arrives.
#include <functional>
#include <string>

#include "engine/core/ref.hpp"
#include "engine/platform/adverts.hpp"
#include "framework/AdsConfig.hpp"
#include "framework/BaseAds.hpp"
#include "framework/RemoteConfigMgr.hpp"

namespace engine {
class Scene;
}

namespace VelmoFramework {

class GeneralVariables;

// What the adapters need from the rest of the program.
struct AdsContext {
  engine::Adverts* sdk = nullptr;  // null: nothing ever loads or shows
  engine::Scene* scene = nullptr;  // its game clock throttles and delays the retries
  GeneralVariables* generalVariables = nullptr;
  // Asked at each request, since the settings manager is built after the advert manager.
  std::function<const RemoteConfigMgr*()> remoteConfig;
  AdsConfig config;
};

class MediationAds : public BaseAds, private engine::AdListener {
 public:
  explicit MediationAds(AdsContext context);
  ~MediationAds() override;

  // Subscribes to the SDK once, gives it the key and starts initialising; later calls
  // change nothing.
  void Init() override;
  void RequestInterstitial(AdditionAdsType addition) override;
  void RequestRewardvideo(AdditionAdsType addition) override;
  void ShowBanner(AdditionAdsType addition) override;
  void HideBanner(AdditionAdsType addition) override;
  // Shows when the SDK is up, the switch allows it, InterDelay seconds of game time have
  // passed since the last one (or since play was entered) and the unit is ready.
  void ShowInterstitial(AdditionAdsType addition, std::function<void()> onClose) override;
  void ShowRewardvideo(AdditionAdsType addition, std::function<void()> onReward) override;
  bool IsBannerLoaded(AdditionAdsType) const override { return isBannerRequested; }
  bool IsInterstitialLoaded(AdditionAdsType addition) const override;
  bool IsRewardVideoLoaded(AdditionAdsType addition) const override;

  void InitializeInterstitialAds(AdditionAdsType addition);
  void InitializeRewardedAds(AdditionAdsType addition);
  void InitializeBannerAds(AdditionAdsType addition);
  void InitializeOpenapp(AdditionAdsType) {}
  void LoadInterstitial(AdditionAdsType addition);
  void LoadRewardedAd(AdditionAdsType addition);

  const std::string& GetIdAds(AdsType type, AdditionAdsType addition) const;
  // Banner height in screen pixels for a screen of `screenDpi`.
  float GetBannerHeight(float screenDpi) const;

  // Game seconds before the next load after `attempt` failed loads in a row.
  static float RetryDelay(int attempt);

  bool isBannerRequested = false;
  int interstitialRetryAttempt = 0;
  int rewardedRetryAttempt = 0;

 private:
  void onInitialised() override;
  void onLoaded(engine::AdFormat format, const engine::AdInfo& info) override;
  void onLoadFailed(engine::AdFormat format, const std::string& unit, const engine::AdError& error) override;
  void onDisplayed(engine::AdFormat format, const engine::AdInfo& info) override;
  void onDisplayFailed(engine::AdFormat format, const engine::AdInfo& info, const engine::AdError& error) override;
  void onClicked(engine::AdFormat format, const engine::AdInfo& info) override;
  void onHidden(engine::AdFormat format, const engine::AdInfo& info) override;
  void onRewardReceived(const engine::AdInfo& info, const engine::AdReward& reward) override;
  void onRevenuePaid(engine::AdFormat format, const engine::AdInfo& info) override;

  // The not-initialised branch: true when the SDK is up; otherwise starts it and is false.
  bool SdkReady();
  void OnSdkInitialised();
  // The Android record, which serves every platform; null before the settings exist.
  const RemoteConfigMgr::ModelConfigGameServer* Switches() const;
  float GameTime() const;
  void AfterGameSeconds(float seconds, std::function<void()> fn);
  bool IsUnit(const std::string& unit, AdsType type) const;

  AdsContext context_;
  engine::LifePtr life_;
  bool initStarted_ = false;
  bool sdkReadyHandled_ = false;
  bool interstitialSubscribed_ = false;
  bool rewardedSubscribed_ = false;
  bool bannerSubscribed_ = false;
  mutable bool warnedNoSdk_ = false;
  mutable bool warnedNoSettings_ = false;
};

}  // namespace VelmoFramework
