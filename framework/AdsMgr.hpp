#pragma once
// Advert requests. This is the interface the game calls; until the advert service behind
// it is built, a request is only counted (nothing is shown and no callback runs) and no
// advert ever reports ready.
#include <array>
#include <cstddef>
#include <functional>

#include "engine/core/enums.hpp"

namespace VelmoFramework {

class GameMgr;

ENGINE_ENUM(AdsNetwork, int, (Secondary)(Mediation))
ENGINE_ENUM(AdsType, int, (Banner)(Interstitial)(RewardVideo)(OpenApp))
ENGINE_ENUM(AdditionAdsType, int, (General))

class AdsMgr {
 public:
  explicit AdsMgr(GameMgr* root = nullptr) : gameMgr(root) {}

  void ShowAds(AdsNetwork network, AdsType type, AdditionAdsType addition,
               std::function<void()> onReward = {}, std::function<void()> onClose = {}) {
    (void)network;
    (void)addition;
    (void)onReward;
    (void)onClose;
    ++requests_[index(type)];
  }
  bool CheckAdsLoaded(AdsNetwork, AdsType, AdditionAdsType) const { return false; }

  // How many requests of a kind were made.
  std::size_t RequestCount(AdsType type) const { return requests_[index(type)]; }

  GameMgr* gameMgr = nullptr;

 private:
  static std::size_t index(AdsType t) { return engine::enumIndex(t).value_or(0); }
  std::array<std::size_t, engine::enumCount<AdsType>()> requests_{};
};

}  // namespace VelmoFramework
