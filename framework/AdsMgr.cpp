/*
 * Routes each advert call to the adapter held for the network it names, then by advert type to the
 * matching method of that adapter. The constructor fills the map and Adapter is the shared lookup,
 * so a network without an entry makes a call do nothing or report not loaded. Show requests are
 * tallied on the way in, apart from what the adapter does with them.
 */
#include "framework/AdsMgr.hpp"

#include <utility>

namespace VelmoFramework {

AdsMgr::AdsMgr(GameMgr* root, AdsContext context) : gameMgr(root) {
  dictAdsNetwork.emplace(AdsNetwork::Secondary, std::make_unique<SecondaryAds>());
  // The context is moved into the mediation adapter and must not be read after this line.
  dictAdsNetwork.emplace(AdsNetwork::Mediation, std::make_unique<MediationAds>(std::move(context)));
}

BaseAds* AdsMgr::Adapter(AdsNetwork network) const {
  const auto it = dictAdsNetwork.find(network);
  return it == dictAdsNetwork.end() ? nullptr : it->second.get();
}

void AdsMgr::InitAds(AdsNetwork network) {
  if (BaseAds* ads = Adapter(network)) ads->Init();
}

void AdsMgr::RequestAds(AdsNetwork network, AdsType type, AdditionAdsType addition) {
  BaseAds* ads = Adapter(network);
  if (!ads) return;
  switch (type) {
    case AdsType::Banner:
      ads->RequestBanner(addition);
      break;
    case AdsType::Interstitial:
      ads->RequestInterstitial(addition);
      break;
    case AdsType::RewardVideo:
      ads->RequestRewardvideo(addition);
      break;
    default:
      break;
  }
}

void AdsMgr::ShowAds(AdsNetwork network, AdsType type, AdditionAdsType addition, std::function<void()> callbackReward,
                     std::function<void()> callinterClose) {
  // Counted before the adapter lookup, so a request for a network without an adapter still counts.
  // An undeclared type yields no index and is skipped, which keeps the array access in range.
  if (const auto i = engine::enumIndex(type)) ++requests_[*i];
  BaseAds* ads = Adapter(network);
  if (!ads) return;
  // Only the callback that fits the type is handed on: callinterClose for an interstitial,
  // callbackReward for a rewarded video. The other one is dropped uncalled.
  switch (type) {
    case AdsType::Banner:
      ads->ShowBanner(addition);
      break;
    case AdsType::Interstitial:
      ads->ShowInterstitial(addition, std::move(callinterClose));
      break;
    case AdsType::RewardVideo:
      ads->ShowRewardvideo(addition, std::move(callbackReward));
      break;
    case AdsType::OpenApp:
      ads->ShowOpenApp(addition);
      break;
    default:
      break;
  }
}

void AdsMgr::HideBanner(AdsNetwork network, AdditionAdsType addition) {
  if (BaseAds* ads = Adapter(network)) ads->HideBanner(addition);
}

bool AdsMgr::CheckAdsLoaded(AdsNetwork network, AdsType type, AdditionAdsType addition) const {
  const BaseAds* ads = Adapter(network);
  if (!ads) return false;
  switch (type) {
    case AdsType::Banner:
      return ads->IsBannerLoaded(addition);
    case AdsType::Interstitial:
      return ads->IsInterstitialLoaded(addition);
    case AdsType::RewardVideo:
      return ads->IsRewardVideoLoaded(addition);
    case AdsType::OpenApp:
      return ads->IsOpenAppLoaded(addition);
    default:
      return false;
  }
}

std::size_t AdsMgr::RequestCount(AdsType type) const {
  const auto i = engine::enumIndex(type);
  return i ? requests_[*i] : 0;
}

}  // namespace VelmoFramework
