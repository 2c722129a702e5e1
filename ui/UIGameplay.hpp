#pragma once
// The in-game HUD. While it is shown the sandbox's touch-input loop runs; its settings
// button opens the gameplay settings popup. It is the arena's view of the HUD from its
// creation to its removal; its menus and flip toggles have no effect yet (no menu open,
// every toggle off).
#include "engine/core/ref.hpp"
#include "framework/BaseUI.hpp"
#include "sandbox/GameplayHud.hpp"

namespace engine {
class Button;
}

namespace VelmoFramework {

class UIGameplay : public BaseUI, public IGameplayHud {
 public:
  engine::Ref<engine::Button> btnSetting;  // "bt_setting"

  void InitScreen() override;
  void GetAllComponents() override;
  void SetUIEvents() override;
  void OnScreenShown() override;
  void OnScreenHidden() override;
  void OnScreenRemoved() override;

  bool IsShowingMenuAction() override { return false; }
  bool categoryFlipStatus(CategoryItemType) override { return false; }
  void ShowMenuMiniAction(CategoryItemType, IBaseActionObject*, IGeneralObject*) override {}
  void HideMenuMiniAction() override {}
  void ShowMenuAction(CategoryItemType) override {}
  void HideMenuAction() override {}
  void HideMenuActionAndMenuItem() override {}
  void ForceShowMenuItem() override {}
  void HideAllMenuControll() override {}
};

}  // namespace VelmoFramework
