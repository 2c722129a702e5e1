/*
 * Turns presses on the control pad into calls on the HumanController of the currently selected
 * human. InitScreen publishes the pad through UIMgr, GetAllComponents finds the buttons, and
 * SetUIEvents then attaches the handlers to those it found. The pad stores no human: each jump or
 * active press asks Steered() again, so a changed selection takes effect at the next press.
 */
#include "ui/UIControllHuman.hpp"

#include "engine/ui/pointer.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/SimplePool.hpp"
#include "framework/UIMgr.hpp"
#include "humans/HumanController.hpp"
#include "ui/HudWidgets.hpp"

namespace VelmoFramework {

using hud::Gameplay;

namespace {

// Null when there is no arena, no selected human, or no HumanController on it; callers must test
// the result.
HumanController* Steered() {
  GameplayMgr* gm = Gameplay();
  engine::GameObject* human = gm ? gm->humanSelected.get() : nullptr;
  return human ? human->getComponent<HumanController>() : nullptr;
}

}  // namespace

void UIControllHuman::InitScreen() {
  BaseUI::InitScreen();
  if (GameMgr* root = GameMgr::instance(); root && root->uiMgr)
    root->uiMgr->uiControllHuman = engine::Ref<UIControllHuman>(this);
}

void UIControllHuman::GetAllComponents() {
  BaseUI::GetAllComponents();
  engine::GameObject* self = &gameObject();
  btnJump = engine::Ref<engine::Button>(hud::FindComponent<engine::Button>(self, "bt_jump"));
  btnActive = engine::Ref<engine::Button>(hud::FindComponent<engine::Button>(self, "bt_active"));
  btnClose = engine::Ref<engine::Button>(hud::FindComponent<engine::Button>(self, "bt_close"));
  // The highlight is looked up as a child of the button, so it stays null when the button is
  // missing.
  if (btnActive) goActive = engine::Ref<engine::GameObject>(btnActive->gameObject().findChild("active"));
}

void UIControllHuman::SetUIEvents() {
  BaseUI::SetUIEvents();
  if (btnClose) btnClose->addListener([this] { OnClickClose(); });
  if (btnJump) btnJump->addListener([this] { OnClickJump(); });
  if (engine::Button* active = btnActive.get()) {
    active->addListener([this] { OnClickActive(); });
    auto* trigger = active->gameObject().getComponent<engine::EventTrigger>();
    // Press and release need an EventTrigger; one is added only if the button has none, so an
    // existing one is reused.
    if (!trigger) trigger = active->gameObject().addComponent<engine::EventTrigger>();
    trigger->add(engine::PointerKind::Down, [this] { OnPointerDownActive(); });
    trigger->add(engine::PointerKind::Up, [this] { OnPointerUpActive(); });
  }
}

void UIControllHuman::OnClickJump() {
  if (HumanController* human = Steered()) human->Jump();
}

void UIControllHuman::OnClickActive() {
  HumanController* human = Steered();
  // With no human to steer, on is false and the highlight is switched off.
  const bool on = human && human->DirectActive();
  hud::SetActive(goActive.get(), on);
}

void UIControllHuman::OnClickClose() {
  if (GameMgr* root = GameMgr::instance(); root && root->popupMgr)
    root->popupMgr->ShowPopup(UIName::UIGameplay, CanvasType::CanvasGameplay);
  if (GameplayMgr* gm = Gameplay()) gm->DisableCamFollow();
  // Comes last: the HUD is requested and the camera released while the pad is still in use.
  SimplePool::Despawn(&gameObject(), false);
}

}  // namespace VelmoFramework
