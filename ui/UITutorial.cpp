#include "ui/UITutorial.hpp"

#include "framework/GameMgr.hpp"
#include "framework/UIMgr.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

void UITutorial::InitScreen() {
  BaseUI::InitScreen();
  GameMgr* root = GameMgr::instance();
  if (root && root->uiMgr) root->uiMgr->uiTutorial = engine::Ref<UITutorial>(this);
  if (root && root->gameplayMgr) root->gameplayMgr->tutorial = this;
}

void UITutorial::OnScreenRemoved() {
  BaseUI::OnScreenRemoved();
  if (GameMgr* root = GameMgr::instance(); root && root->gameplayMgr && root->gameplayMgr->tutorial == this)
    root->gameplayMgr->tutorial = nullptr;
}

}  // namespace VelmoFramework
