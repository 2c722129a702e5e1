/*
 * Supplies the registration callback that ties the UI component classes to their names;
 * RegisterUITypes only hands that callback to the engine's type registrations.
 */
#include "ui/UITypes.hpp"

#include "engine/assets/templates.hpp"
#include "ui/ItemUITutorialType.hpp"
#include "ui/NewItemUI.hpp"
#include "ui/PopupSettingGameplay.hpp"
#include "ui/UIControllHuman.hpp"
#include "ui/UIGameplay.hpp"
#include "ui/UIHome.hpp"
#include "ui/UISaveLoad.hpp"
#include "ui/UITutorial.hpp"

namespace VelmoFramework {

namespace {

// The screens the start-up shows and the home screen's new-item buttons.
void RegisterComponents() {
  // Each string is the key by which templates name the component, so changing one means changing
  // the templates that use it.
  engine::TypeRegistry::add<UIHome>("UIHome");
  engine::TypeRegistry::add<UIGameplay>("UIGameplay");
  engine::TypeRegistry::add<PopupSettingGameplay>("PopupSettingGameplay");
  engine::TypeRegistry::add<UITutorial>("UITutorial");
  engine::TypeRegistry::add<UISaveLoad>("UISaveLoad");
  engine::TypeRegistry::add<NewItemUI>("NewItemUI");
  engine::TypeRegistry::add<ItemUITutorialType>("ItemUITutorialType");
  engine::TypeRegistry::add<UIControllHuman>("UIControllHuman");
}

}  // namespace

void RegisterUITypes() { engine::TypeRegistrations::add(&RegisterComponents); }

}  // namespace VelmoFramework
