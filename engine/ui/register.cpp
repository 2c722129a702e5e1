/*
 * Enters the UI component types in the TypeRegistry by name, then registers the UI animation
 * bindings.
 */
#include "engine/core/reflect.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_animation.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

void registerUiTypes() {
  TypeRegistry::add<RectTransform>("RectTransform");
  TypeRegistry::add<Canvas>("Canvas");
  TypeRegistry::add<CanvasGroup>("CanvasGroup");
  TypeRegistry::add<RectMask>("RectMask");
  // The registered name is given apart from the C++ type: UiImage and UiText are entered as
  // "Image" and "Text". Renaming a class therefore leaves its registered name alone, while
  // changing a string here changes the name the type is found by.
  TypeRegistry::add<UiImage>("Image");
  TypeRegistry::add<UiText>("Text");
  TypeRegistry::add<Button>("Button");
  TypeRegistry::add<Toggle>("Toggle");
  TypeRegistry::add<Slider>("Slider");
  TypeRegistry::add<Dropdown>("Dropdown");
  TypeRegistry::add<InputField>("InputField");
  TypeRegistry::add<ScrollView>("ScrollView");
  TypeRegistry::add<GridLayout>("GridLayout");
  TypeRegistry::add<VerticalLayout>("VerticalLayout");
  TypeRegistry::add<HorizontalLayout>("HorizontalLayout");
  TypeRegistry::add<EventTrigger>("EventTrigger");
  registerUiAnimationBindings();
}

}  // namespace engine
