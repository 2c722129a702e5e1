#pragma once
// The in-game HUD. While it is shown the sandbox's touch-input loop runs; its settings
// button opens the gameplay settings popup.
#include "engine/core/ref.hpp"
#include "framework/BaseUI.hpp"

namespace engine {
class Button;
}

namespace VelmoFramework {

class UIGameplay : public BaseUI {
 public:
  engine::Ref<engine::Button> btnSetting;  // "bt_setting"

  void InitScreen() override;
  void GetAllComponents() override;
  void SetUIEvents() override;
  void OnScreenShown() override;
  void OnScreenHidden() override;
};

}  // namespace VelmoFramework
