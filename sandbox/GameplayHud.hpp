#pragma once
// The arena's view of the HUD and the tutorial, which live in ui/, above the sandbox. UIGameplay
// and UITutorial implement these and hand themselves to GameplayMgr when they are created (and
// take themselves back when they go); until then GameplayMgr behaves as if no menu is open and
// every flip toggle is off.
#include "framework/GameEnums.hpp"

namespace VelmoFramework {

class IBaseActionObject;
class IGeneralObject;

class IGameplayHud {
 public:
  virtual ~IGameplayHud() = default;
  // True while the action menu shows or the whole HUD is hidden: a tap then drops nothing.
  virtual bool IsShowingMenuAction() = 0;
  // The HUD's flip toggle of a catalogue category.
  virtual bool categoryFlipStatus(CategoryItemType category) = 0;
  virtual void ShowMenuMiniAction(CategoryItemType category, IBaseActionObject* baseActionObject,
                                  IGeneralObject* generalObject) = 0;
  virtual void HideMenuMiniAction() = 0;
  // The action menu of a category, and hiding it.
  virtual void ShowMenuAction(CategoryItemType category) = 0;
  virtual void HideMenuAction() = 0;
  // The action menu and the item menu both go; the item menu comes back with ForceShowMenuItem.
  virtual void HideMenuActionAndMenuItem() = 0;
  virtual void ForceShowMenuItem() = 0;
  // Every control panel (team, range, human controls) goes.
  virtual void HideAllMenuControll() = 0;
};

class ITutorialScreen {
 public:
  virtual ~ITutorialScreen() = default;
  virtual void ForceShowTut(TutorialType tutType, bool isShowBtNextPrev) = 0;
};

}  // namespace VelmoFramework
