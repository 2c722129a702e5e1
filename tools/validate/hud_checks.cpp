#include "tools/validate/hud_checks.hpp"

#include <filesystem>
#include <optional>
#include <span>

#include "engine/assets/resources.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/sprites.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/CSVSerializer.hpp"
#include "framework/GameDataMgr.hpp"
#include "ui/UIGameplay.hpp"

namespace tumble_validate {

namespace {

// An animator's states, read from a live copy of its object in a scene of its own (the
// controller file loads when the copy is enabled).
bool HasStates(const engine::GameObject& owner, std::initializer_list<const char*> states) {
  engine::Scene scene;
  engine::GameObject* copy = scene.instantiate(owner);
  const auto* animator = copy ? copy->getComponent<engine::Animator>() : nullptr;
  if (!animator) return false;
  for (const char* s : states)
    if (!animator->hasState(s)) return false;
  return true;
}

}  // namespace

std::vector<std::string> checkHud(std::string_view path, const engine::GameObject& root) {
  std::vector<std::string> out;
  const std::string where = std::string(path) + ": ";
  // The catalogue's pieces, which the HUD loads by these paths.
  if (path == "UI/ItemPrefab" || path == "UI/ItemToolPrefab") {
    if (!root.findRecursive("icon")) out.push_back(where + root.name() + ": no \"icon\"");
    if (!root.findChild("active")) out.push_back(where + root.name() + ": no direct child \"active\"");
    if (!root.findRecursive("tagnew")) out.push_back(where + root.name() + ": no \"tagnew\"");
  }
  if (path == "UI/menuItemPrefab" || path == "UI/menuToolPrefab" || path == "UI/newItemPrefab") {
    const char* names[] = {"txt_group", "GroupItem"};
    const char* strip[] = {"icon", "tagnew"};
    for (const char* name : path == "UI/newItemPrefab" ? std::span<const char*>(strip) : std::span<const char*>(names))
      if (!root.findRecursive(name)) out.push_back(where + root.name() + ": no \"" + name + "\"");
  }
  if (!root.getComponent<VelmoFramework::UIGameplay>()) return out;
  auto find = [&root](std::string_view name) { return root.findRecursive(name); };
  const char* named[] = {"containTabItemLeft", "containTabItemRight",
                         "containMenuItem",    "containMenuAction",
                         "bottomLeft",         "bottomRight",
                         "middleRight",        "topRight",
                         "containMenuTool",    "bt_ShowHideMenuItem",
                         "bt_showhideTool",    "bt_ShowHideAll",
                         "bt_PauseResume",     "panelResizeObject",
                         "panelChangeGravity", "panelChangeRangeAttack",
                         "panelChangeLevel",   "Toast",
                         "panelSetTeam",       "bt_SlowMotion",
                         "containMiniAction",  "bt_flip",
                         "bt_setting",         "bt_clearLiving",
                         "bt_clearAll",        "bt_undo",
                         "bt_tutorial"};
  for (const char* name : named)
    if (!find(name)) out.push_back(where + "no \"" + name + "\"");
  const engine::GameObject* bottomRight = find("bottomRight");
  if (bottomRight) {
    if (!bottomRight->findRecursive("bt_showHideNewItem"))
      out.push_back(where + "bottomRight: no \"bt_showHideNewItem\"");
    const engine::GameObject* strip = bottomRight->findRecursive("containMenuNewItem");
    if (!strip || !strip->findRecursive("GroupItem"))
      out.push_back(where + "bottomRight: no \"containMenuNewItem\" with a \"GroupItem\"");
  }
  if (const engine::GameObject* level = find("panelChangeLevel")) {
    const engine::GameObject* slider = level->findRecursive("SliderLevelWater");
    if (!slider || !slider->getComponent<engine::Slider>())
      out.push_back(where + "panelChangeLevel: no \"SliderLevelWater\" with a Slider");
  }
  if (const engine::GameObject* toast = find("Toast")) {
    if (!toast->findRecursive("txt_toast")) out.push_back(where + "Toast: no \"txt_toast\"");
    if (!toast->getComponent<engine::Animator>()) out.push_back(where + "Toast: no animator");
  }
  // Looked up among the direct children only.
  const std::pair<const char*, std::vector<const char*>> direct[] = {{"bt_ShowHideMenuItem", {"icon"}},
                                                                     {"bt_showhideTool", {"icon"}},
                                                                     {"bt_showHideNewItem", {"icon"}},
                                                                     {"bt_SlowMotion", {"icon"}},
                                                                     {"bt_ShowHideAll", {"icon_hide", "icon_show"}},
                                                                     {"bt_PauseResume", {"icon_pause", "icon_resume"}}};
  for (const auto& [button, children] : direct)
    if (const engine::GameObject* b = find(button))
      for (const char* child : children)
        if (!b->findChild(child)) out.push_back(where + button + ": no direct child \"" + child + "\"");
  const std::pair<const char*, const char*> tabs[] = {
      {"tabLive", "containTabItemLeft"},      {"tabStabbing", "containTabItemLeft"},
      {"tabGun", "containTabItemLeft"},       {"tabExplosive", "containTabItemLeft"},
      {"tabMaterial", "containTabItemLeft"},  {"bt_power", "containTabItemRight"},
      {"bt_tool", "containTabItemRight"},     {"tabChemical", "containTabItemLeft"},
      {"tabVehicle", "containTabItemLeft"},   {"tabClothes", "containTabItemLeft"},
      {"tabMechanics", "containTabItemLeft"}, {"bt_weather", "containTabItemRight"}};
  for (const auto& [tab, column] : tabs) {
    const engine::GameObject* c = find(column);
    const engine::GameObject* t = c ? c->findRecursive(tab) : nullptr;
    if (!t) {
      out.push_back(where + "no tab \"" + tab + "\" under \"" + column + "\"");
      continue;
    }
    if (!t->getComponent<engine::Button>()) out.push_back(where + tab + ": not a button");
    if (!t->findChild("active")) out.push_back(where + tab + ": no direct child \"active\"");
    if (!t->findRecursive("tagnew")) out.push_back(where + tab + ": no \"tagnew\"");
  }
  if (const engine::GameObject* mini = find("containMiniAction")) {
    if (mini->childCount() != 2) out.push_back(where + "containMiniAction: expected two children (the two bars)");
    if (!HasStates(*mini, {"Show", "Hide"}))
      out.push_back(where + "containMiniAction: no animator with the states \"Show\" and \"Hide\"");
  }
  return out;
}

std::vector<std::string> checkItemSprites() {
  std::vector<std::string> out;
  const std::optional<std::string> text = engine::readFileBytes(engine::Resources::root() / "dataItems.csv");
  if (!text) return out;
  VelmoFramework::CsvReport ignored;  // the table's own problems are the table check's
  for (const auto& row : VelmoFramework::CSVSerializer::Deserialize<VelmoFramework::DataWeapon>(*text, &ignored))
    if (!row.spriteUIPath.empty() && !engine::loadSprite(row.spriteUIPath))
      out.push_back("dataItems.csv: " + std::string(engine::enumName(row.id)) + ": spriteUIPath \"" + row.spriteUIPath +
                    "\" is no sprite");
  return out;
}

}  // namespace tumble_validate
