#include "ui/UITutorial.hpp"

#include "framework/GameMgr.hpp"
#include "framework/UIMgr.hpp"

namespace VelmoFramework {

void UITutorial::InitScreen() {
  BaseUI::InitScreen();
  if (GameMgr* root = GameMgr::instance(); root && root->uiMgr) root->uiMgr->uiTutorial = engine::Ref<UITutorial>(this);
}

}  // namespace VelmoFramework
