#pragma once
// The base of every screen. Screens come from the pool and are never destroyed by the
// screen system, so the creation steps (InitScreen) run once per screen object, while the
// shown and hidden hooks run on every show and hide. A screen overrides the steps it needs
// and calls the base version first.
//
// The engine's lifecycle drives the screen hooks: created -> InitScreen, enabled ->
// OnScreenShown, started -> OnScreenStart, disabled -> OnScreenHidden, destroyed ->
// OnScreenRemoved.
#include "engine/core/object.hpp"

namespace VelmoFramework {

class BaseUI : public engine::Component {
 public:
  // Runs LoadPrefab, GetAllComponents, SetUIEvents and AddDelegateEvent, in that order.
  virtual void InitScreen();
  virtual void OnScreenStart() {}
  virtual void OnScreenShown() {}
  virtual void OnScreenHidden() {}
  // Runs RemoveDelegateEvent.
  virtual void OnScreenRemoved();

  // Templates the screen needs.
  virtual void LoadPrefab() {}
  // Child widgets found by name.
  virtual void GetAllComponents() {}
  // Button and slider callbacks.
  virtual void SetUIEvents() {}
  virtual void ButtonOnclickDefaultEvent() {}
  // Subscriptions to the event hub, and their removal.
  virtual void AddDelegateEvent() {}
  virtual void RemoveDelegateEvent() {}
  virtual void MoveUpContent() {}
  virtual void AlignFooterWithBanner() {}

  void onCreate() final { InitScreen(); }
  void onEnable() final { OnScreenShown(); }
  void onStart() final { OnScreenStart(); }
  void onDisable() final { OnScreenHidden(); }
  void onDestroy() final { OnScreenRemoved(); }
};

}  // namespace VelmoFramework
