#pragma once
// The map-slot screen: so far a screen with no content of its own, registered so the scene
// can name it; going home hides it. It saves and loads nothing yet.
#include "framework/BaseUI.hpp"

namespace VelmoFramework {

class UISaveLoad : public BaseUI {};

}  // namespace VelmoFramework
