/*
 * Looks up the toast's text widget once by name, keeps a reference to it for SetContent, and
 * returns the toast to its pool on request.
 */
#include "framework/PopupText.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/graphic.hpp"
#include "framework/SimplePool.hpp"
#include "framework/TransformExtension.hpp"

namespace VelmoFramework {

void PopupText::GetAllComponents() {
  BaseUI::GetAllComponents();
  engine::Transform* tr = TransformExtension::FindTransformRecursive(transform(), "txt_content");
  engine::UiText* text = tr ? tr->gameObject().getComponent<engine::UiText>() : nullptr;
  // Covers both a missing descendant and one without a text component; either way the reference
  // stays empty and SetContent does nothing.
  if (!text) engine::log::error("PopupText: no text widget \"txt_content\"", &gameObject());
  txt_content = engine::Ref<engine::UiText>(text);
}

void PopupText::SetContent(const std::string& text) {
  if (engine::UiText* t = txt_content.get()) t->setText(text);
}

void PopupText::Despawn() { SimplePool::Despawn(&gameObject(), false); }

}  // namespace VelmoFramework
