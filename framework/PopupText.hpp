#pragma once
// The toast: a screen with one text widget, the descendant "txt_content".
#include <string>

#include "engine/core/ref.hpp"
#include "framework/BaseUI.hpp"

namespace engine {
class UiText;
}

namespace VelmoFramework {

class PopupText : public BaseUI {
 public:
  engine::Ref<engine::UiText> txt_content;

  void GetAllComponents() override;
  // Nothing when the template has no "txt_content" text.
  void SetContent(const std::string& text);
  // Back to the pool (not forced).
  void Despawn();
};

}  // namespace VelmoFramework
