#pragma once
// Resource path of every screen template, by UIName.
#include <array>
#include <string_view>
#include <utility>

#include "engine/core/enums.hpp"
#include "framework/GameEnums.hpp"

namespace VelmoFramework {

class UIConfig {
 public:
  UIConfig() = delete;

  // In the order the screen manager registers them.
  static constexpr std::array<std::pair<UIName, std::string_view>, 10> UIPrefabPath{{
      {UIName::UIGameplay, "UI/UIGameplay"},
      {UIName::UIHome, "UI/UIHome"},
      {UIName::PopupSettingGameplay, "UI/PopupSettingGameplay"},
      {UIName::UITutorial, "UI/UITutorial"},
      {UIName::PopupRate, "UI/PopupRate"},
      {UIName::UISaveLoad, "UI/UISaveLoad"},
      {UIName::UIControllHuman, "UI/UIControllHuman"},
      {UIName::UIChooseTemplate, "UI/UIChooseTemplate"},
      {UIName::UIModEditor, "UI/UIModEditor"},
      // The file is spelled "Mod" where the screen's name spells "Mob".
      {UIName::UIScreenMobData, "UI/UIScreenModData"},
  }};

  // The template path of a screen; empty for an undeclared value.
  static constexpr std::string_view PathOf(UIName name) {
    for (const auto& [ui, path] : UIPrefabPath)
      if (ui == name) return path;
    return {};
  }
};

namespace detail {
constexpr bool EveryScreenHasItsPath() {
  const auto values = engine::enumValues<UIName>();
  if (values.size() != UIConfig::UIPrefabPath.size()) return false;
  for (UIName v : values)
    if (UIConfig::PathOf(v).empty()) return false;
  return true;
}
static_assert(EveryScreenHasItsPath(), "every UIName needs a template path");
}  // namespace detail

}  // namespace VelmoFramework
