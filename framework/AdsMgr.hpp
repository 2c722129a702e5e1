#pragma once
// The only door to adverts: each request goes to the adapter of the network it names.
// Every caller in the game names the mediation network; the secondary one shows nothing.
// Built without an SDK (the default), requests are counted and nothing ever shows.
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>

#include "framework/BaseAds.hpp"
#include "framework/MediationAds.hpp"
#include "framework/SecondaryAds.hpp"

namespace VelmoFramework {

class GameMgr;

class AdsMgr {
 public:
  explicit AdsMgr(GameMgr* root = nullptr, AdsContext context = {});
  AdsMgr(const AdsMgr&) = delete;
  AdsMgr& operator=(const AdsMgr&) = delete;

  // Start-up calls it for the mediation network once the device has a network.
  void InitAds(AdsNetwork network);
  // Banner, interstitial or rewarded load; other kinds do nothing.
  void RequestAds(AdsNetwork network, AdsType type, AdditionAdsType addition);
  void ShowAds(AdsNetwork network, AdsType type, AdditionAdsType addition, std::function<void()> callbackReward = {},
               std::function<void()> callinterClose = {});
  void HideBanner(AdsNetwork network, AdditionAdsType addition);
  bool CheckAdsLoaded(AdsNetwork network, AdsType type, AdditionAdsType addition) const;
  void ReloadBanner(AdsNetwork, AdditionAdsType) {}

  // How many show requests of a kind were made, shown or not.
  std::size_t RequestCount(AdsType type) const;
  // The adapter of a network; null for an undeclared one.
  BaseAds* Adapter(AdsNetwork network) const;

  GameMgr* gameMgr = nullptr;
  std::map<AdsNetwork, std::unique_ptr<BaseAds>> dictAdsNetwork;

 private:
  std::array<std::size_t, engine::enumCount<AdsType>()> requests_{};
};

}  // namespace VelmoFramework
