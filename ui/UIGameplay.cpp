#include "ui/UIGameplay.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UIMgr.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework {

void UIGameplay::InitScreen() {
  BaseUI::InitScreen();
  GameMgr* root = GameMgr::instance();
  if (root && root->uiMgr) root->uiMgr->uiGameplay = engine::Ref<UIGameplay>(this);
  if (root && root->gameplayMgr) root->gameplayMgr->hud = this;
  else engine::log::warn("UIGameplay: created before the arena controller");
}

void UIGameplay::OnScreenRemoved() {
  BaseUI::OnScreenRemoved();
  if (GameMgr* root = GameMgr::instance(); root && root->gameplayMgr && root->gameplayMgr->hud == this)
    root->gameplayMgr->hud = nullptr;
}

void UIGameplay::GetAllComponents() {
  BaseUI::GetAllComponents();
  if (engine::Transform* t = TransformExtension::FindTransformRecursive(transform(), "bt_setting"))
    btnSetting = t->gameObject().getComponent<engine::Button>();
  if (!btnSetting) engine::log::error("UIGameplay: the HUD has no settings button \"bt_setting\"", &gameObject());
}

void UIGameplay::SetUIEvents() {
  BaseUI::SetUIEvents();
  if (!btnSetting) return;
  btnSetting->addListener([] {
    if (GameMgr* root = GameMgr::instance(); root && root->popupMgr)
      root->popupMgr->ShowPopup(UIName::PopupSettingGameplay, CanvasType::CanvasPopupGameplay);
  });
}

void UIGameplay::OnScreenShown() {
  BaseUI::OnScreenShown();
  if (GameMgr* root = GameMgr::instance(); root && root->gameplayMgr) root->gameplayMgr->StartCheckInputAction();
}

void UIGameplay::OnScreenHidden() {
  BaseUI::OnScreenHidden();
  if (GameMgr* root = GameMgr::instance(); root && root->gameplayMgr) root->gameplayMgr->StopCheckInputAction();
}

}  // namespace VelmoFramework
