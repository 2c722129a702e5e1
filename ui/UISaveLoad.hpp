#pragma once
// The map-slot screen: saves the arena to a numbered slot and loads it back. Going home
// hides it.
#include "framework/BaseUI.hpp"

namespace VelmoFramework {

class UISaveLoad : public BaseUI {};

}  // namespace VelmoFramework
