#pragma once
// The control pad that stands in for the HUD while a human is steered: jump, pick up or drop,
// close, and the stick (VirtualJoystick, steering GameplayMgr::humanSelected on its own).
// Closing brings the HUD back and stops the camera following; humanSelected keeps its value.
#include "engine/core/ref.hpp"
#include "framework/BaseUI.hpp"

namespace engine {
class Button;
class EventTrigger;
class GameObject;
}  // namespace engine

namespace VelmoFramework {

class UIControllHuman : public BaseUI {
 public:
  engine::Ref<engine::Button> btnJump;       // "bt_jump"
  engine::Ref<engine::Button> btnActive;     // "bt_active"
  engine::Ref<engine::GameObject> goActive;  // its child "active"
  engine::Ref<engine::Button> btnClose;      // "bt_close"

  void InitScreen() override;
  void GetAllComponents() override;
  void SetUIEvents() override;

  void OnClickJump();
  // The highlight shows exactly when the human's pick-up is on after the toggle.
  void OnClickActive();
  // Kept for the button's press and release: they do nothing.
  void OnPointerDownActive() {}
  void OnPointerUpActive() {}
  void OnClickClose();
};

}  // namespace VelmoFramework
