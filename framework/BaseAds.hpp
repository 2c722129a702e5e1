#pragma once
// Advert kinds and the base of the advert adapters. The base does nothing: it only keeps
// the callbacks a show hands it, so an adapter with no SDK behind it answers every request
// with nothing shown and nothing loaded.
#include <functional>
#include <utility>

#include "engine/core/enums.hpp"

namespace VelmoFramework {

ENGINE_ENUM(AdsNetwork, int, (Secondary)(Mediation))
ENGINE_ENUM(AdsType, int, (Banner)(Interstitial)(RewardVideo)(OpenApp))
ENGINE_ENUM(AdditionAdsType, int, (General))

class BaseAds {
 public:
  BaseAds() = default;
  virtual ~BaseAds() = default;
  BaseAds(const BaseAds&) = delete;
  BaseAds& operator=(const BaseAds&) = delete;

  virtual void Init() {}
  virtual void RequestBanner(AdditionAdsType) {}
  virtual void RequestInterstitial(AdditionAdsType) {}
  virtual void RequestRewardvideo(AdditionAdsType) {}
  virtual void ShowBanner(AdditionAdsType) {}
  virtual void HideBanner(AdditionAdsType) {}
  virtual void ShowInterstitial(AdditionAdsType, std::function<void()> onClose) {
    callbackInterstitialClose = std::move(onClose);
  }
  virtual void ShowRewardvideo(AdditionAdsType, std::function<void()> onReward) {
    callbackRewardvideoDone = std::move(onReward);
  }
  virtual void ShowOpenApp(AdditionAdsType) {}
  virtual bool IsBannerLoaded(AdditionAdsType) const { return false; }
  virtual bool IsInterstitialLoaded(AdditionAdsType) const { return false; }
  virtual bool IsRewardVideoLoaded(AdditionAdsType) const { return false; }
  virtual bool IsOpenAppLoaded(AdditionAdsType) const { return false; }

  std::function<void()> callbackRewardvideoDone;
  std::function<void()> callbackInterstitialClose;
  AdsNetwork adsNetwork = AdsNetwork::Secondary;
};

}  // namespace VelmoFramework
