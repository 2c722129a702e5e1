#include "framework/BaseUI.hpp"

namespace VelmoFramework {

// There is one scene, so the screen has nothing to do to survive scene loads.
void BaseUI::InitScreen() {
  LoadPrefab();
  GetAllComponents();
  SetUIEvents();
  AddDelegateEvent();
}

void BaseUI::OnScreenRemoved() { RemoveDelegateEvent(); }

}  // namespace VelmoFramework
