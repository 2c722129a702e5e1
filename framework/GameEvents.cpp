#include "framework/GameEvents.hpp"

#include "engine/core/scene.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/UltilsFuntion.hpp"

namespace VelmoFramework {

GameEvents::GameEvents(GameMgr* root, engine::Scene& scene, GeneralVariables& generalVariables, AdsMgr& adsMgr)
    : gameMgr(root), scene_(&scene), generalVariables_(&generalVariables), adsMgr_(&adsMgr) {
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
    adsMgr_->ShowAds(AdsNetwork::Mediation, AdsType::Banner, AdditionAdsType::General);
  });
}

}  // namespace VelmoFramework
