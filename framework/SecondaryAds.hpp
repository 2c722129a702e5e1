#pragma once
// The second advert network's adapter. No SDK of its own is wired in, so it keeps every
// behaviour of the base: requests show nothing and nothing ever reports loaded.
#include "framework/BaseAds.hpp"

namespace VelmoFramework {

class SecondaryAds : public BaseAds {
 public:
  SecondaryAds() { adsNetwork = AdsNetwork::Secondary; }
};

}  // namespace VelmoFramework
