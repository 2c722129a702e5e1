#pragma once
// The tutorial screen; its pages and their marks come with the tutorial itself. It is the
// arena's tutorial from its creation to its removal; a forced page shows nothing yet.
#include "framework/BaseUI.hpp"
#include "sandbox/GameplayHud.hpp"

namespace VelmoFramework {

class UITutorial : public BaseUI, public ITutorialScreen {
 public:
  void InitScreen() override;
  void OnScreenRemoved() override;
  void ForceShowTut(TutorialType, bool) override {}
};

}  // namespace VelmoFramework
