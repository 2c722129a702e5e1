/*
 * Builds the hub and installs the default handlers of pause, resume and restart, which write the
 * pause flag before they change the scene's time scale. The handlers capture this hub and work
 * through plain pointers to the scene and the session state, so both must outlive the last raise.
 */
#include "framework/GameEvents.hpp"

#include "engine/core/scene.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/UltilsFuntion.hpp"

namespace VelmoFramework {

GameEvents* GameEvents::Current() {
  GameMgr* root = GameMgr::instance();
  return root ? root->gameEvents.get() : nullptr;
}

GameEvents::GameEvents(GameMgr* root, engine::Scene& scene, GeneralVariables& generalVariables, AdsMgr& adsMgr)
    : GameEvents(root, scene, generalVariables) {
  adsMgr_ = &adsMgr;
}

GameEvents::GameEvents(GameMgr* root, engine::Scene& scene, GeneralVariables& generalVariables)
    : gameMgr(root), scene_(&scene), generalVariables_(&generalVariables), adsMgr_(nullptr) {
  onPauseGame.setDefault([this] {
    generalVariables_->isPauseGame = true;
    UltilsFuntion::ChangeTimeScale(*scene_, 0.0f);
  });
  onResumeGame.setDefault([this] {
    generalVariables_->isPauseGame = false;
    UltilsFuntion::ChangeTimeScale(*scene_, 1.0f);
  });
  onRestart.setDefault([this] {
    generalVariables_->isPauseGame = false;
    UltilsFuntion::ChangeTimeScale(*scene_, 1.0f);
    // Looked up at each raise, since an advert manager built after the hub is not there at
    // construction. With none found, the banner is skipped.
    AdsMgr* ads = adsMgr_ ? adsMgr_ : (gameMgr ? gameMgr->adsMgr.get() : nullptr);
    if (ads) ads->ShowAds(AdsNetwork::Mediation, AdsType::Banner, AdditionAdsType::General);
  });
}

}  // namespace VelmoFramework
