#pragma once
// The tutorial screen; its pages and their marks come with the tutorial itself.
#include "framework/BaseUI.hpp"

namespace VelmoFramework {

class UITutorial : public BaseUI {
 public:
  void InitScreen() override;
};

}  // namespace VelmoFramework
