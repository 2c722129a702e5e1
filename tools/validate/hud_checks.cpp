/*
 * Reports names the HUD's templates lack and entries of its two tables that don't resolve. Each
 * check appends lines to a vector and goes on, so one run can list many problems. checkHud first
 * tests the small templates, chosen by their path, then leaves unless the root carries a
 * UIGameplay; from there it tests the whole HUD tree, where a missing option panel is reported by
 * the name list and passed over by the deeper panel checks. The table checks read their CSV files
 * from the asset root and share no state with checkHud.
 */
#include "tools/validate/hud_checks.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "engine/assets/resources.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/sprites.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/CSVSerializer.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameDataMgr.hpp"
#include "ui/UIGameplay.hpp"

namespace tumble_validate {

namespace {

// An animator's states, read from a live copy of its object in a scene of its own (the
// controller file loads when the copy is enabled).
bool HasStates(const engine::GameObject& owner, std::initializer_list<const char*> states) {
  // The copy lives in this local scene, so the animator pointer is used only inside the function
  // and just the answer leaves it.
  engine::Scene scene;
  engine::GameObject* copy = scene.instantiate(owner);
  const auto* animator = copy ? copy->getComponent<engine::Animator>() : nullptr;
  // A failed copy, a missing animator and a missing state all give false, so the caller can't tell
  // them apart and reports one line.
  if (!animator) return false;
  for (const char* s : states)
    if (!animator->hasState(s)) return false;
  return true;
}

// The action menus' pieces, which the HUD loads by these paths and fills by these names.
void checkActionTemplates(std::string_view path, const engine::GameObject& root, std::vector<std::string>& out) {
  const std::string where = std::string(path) + ": " + root.name() + ": ";
  // findChild accepts only a child directly under `o`, while `need` below searches the whole
  // subtree, so an "icon" one level deeper would pass `need` and fail here. `at` is the message's
  // prefix, which lets a nested object be named.
  auto needDirect = [&](const engine::GameObject& o, const char* child, const std::string& at) {
    if (!o.findChild(child)) out.push_back(at + "no direct child \"" + child + "\"");
  };
  auto need = [&](const char* name) {
    if (!root.findRecursive(name)) out.push_back(where + "no \"" + name + "\"");
  };
  if (path == "UI/ItemActionPrefab" || path == "UI/ItemActionPrefabCircle") {
    if (!root.getComponent<engine::Button>()) out.push_back(where + "not a button");
    needDirect(root, "icon", where);
    needDirect(root, "active", where);
    need("txt_item");
  }
  // The circle template has been through the block above too, so a missing "active" is already
  // reported and is skipped here.
  if (path == "UI/ItemActionPrefabCircle") {
    need("txt_item_active");
    if (const engine::GameObject* active = root.findChild("active")) needDirect(*active, "icon", where + "active: ");
  }
  if (path == "UI/menuActionPrefab") {
    const engine::GameObject* content = root.findRecursive("Content");
    if (!content || !content->getComponent<engine::VerticalLayout>())
      out.push_back(where + "no \"Content\" with a vertical layout");
  }
  if (path == "UI/GroupActionItem") {
    const auto* grid = root.getComponent<engine::GridLayout>();
    if (!grid || grid->columns != VelmoFramework::UIGameplay::kActionColumns)
      out.push_back(where + "no grid layout of 3 columns");
  }
  // The bars' buttons go in as direct children, so the bar itself lays them out.
  if ((path == "UI/leftMenuAction" || path == "UI/rightMenuAction") && !root.getComponent<engine::LayoutGroup>())
    out.push_back(where + "no layout group for its buttons");
}

// The option panels of the action menu.
void checkActionPanels(const std::string& where, const engine::GameObject& root, std::vector<std::string>& out) {
  // A missing panel gives no line here, since checkHud's name list reports it; the panels below
  // are treated alike.
  if (const engine::GameObject* teams = root.findRecursive("panelSetTeam")) {
    // The count and the children are tested apart: with five children there is one line for the
    // count, and the loop still tests all five.
    if (teams->childCount() != 4)
      out.push_back(where + "panelSetTeam: " + std::to_string(teams->childCount()) +
                    " children, expected 4 (Red, Green, Yellow, None)");
    for (std::size_t i = 0; i < teams->childCount(); ++i) {
      const engine::GameObject* button = teams->child(i);
      if (!button->getComponent<engine::Button>())
        out.push_back(where + "panelSetTeam/" + button->name() + ": not a button");
      if (!button->findChild("active"))
        out.push_back(where + "panelSetTeam/" + button->name() + ": no direct child \"active\"");
    }
  }
  // The last field tells where the label is searched: under the slider itself when true, anywhere
  // under the panel when false.
  const std::tuple<const char*, const char*, const char*, bool> sliders[] = {
      {"panelChangeGravity", "SliderGravity", "txt_gravityScale", true},
      {"panelChangeRangeAttack", "SliderRangeAttack", "txt_radiusAttack", false}};
  for (const auto& [panelName, sliderName, labelName, underSlider] : sliders) {
    const engine::GameObject* panel = root.findRecursive(panelName);
    if (!panel) continue;
    const engine::GameObject* slider = panel->findRecursive(sliderName);
    if (!slider || !slider->getComponent<engine::Slider>())
      out.push_back(where + panelName + ": no \"" + sliderName + "\" with a Slider");
    // With no slider, a label that belongs under it has no place to be searched, so a gravity
    // panel without SliderGravity gives two lines. The range panel's label can still be found,
    // because its search starts at the panel.
    const engine::GameObject* labelRoot = underSlider ? slider : panel;
    const engine::GameObject* label = labelRoot ? labelRoot->findRecursive(labelName) : nullptr;
    if (!label || !label->getComponent<engine::UiText>())
      out.push_back(where + (underSlider ? std::string(panelName) + "/" + sliderName : std::string(panelName)) +
                    ": no text \"" + labelName + "\"");
  }
  if (const engine::GameObject* container = root.findRecursive("containMenuAction"))
    if (!container->findRecursive("containPanelController"))
      out.push_back(where + "containMenuAction: no \"containPanelController\"");
}

}  // namespace

// Takes any template: the checks by path come first and need no UIGameplay, the rest apply only
// when the root has one. Neither part stops at the first problem.
std::vector<std::string> checkHud(std::string_view path, const engine::GameObject& root) {
  std::vector<std::string> out;
  const std::string where = std::string(path) + ": ";
  checkActionTemplates(path, root, out);
  // The catalogue's pieces, which the HUD loads by these paths.
  if (path == "UI/ItemPrefab" || path == "UI/ItemToolPrefab") {
    if (!root.findRecursive("icon")) out.push_back(where + root.name() + ": no \"icon\"");
    if (!root.findChild("active")) out.push_back(where + root.name() + ": no direct child \"active\"");
    if (!root.findRecursive("tagnew")) out.push_back(where + root.name() + ": no \"tagnew\"");
  }
  if (path == "UI/menuItemPrefab" || path == "UI/menuToolPrefab" || path == "UI/newItemPrefab") {
    const char* names[] = {"txt_group", "GroupItem"};
    const char* strip[] = {"icon", "tagnew"};
    // newItemPrefab is held to the second list, the two menu templates to the first. The spans
    // only view the arrays above, which therefore have to outlive the loop.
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
  // These are searched under bottomRight alone, so a button of that name elsewhere in the HUD
  // doesn't count.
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
  // A button that isn't found is passed over, since its absence is the business of the checks
  // above.
  for (const auto& [button, children] : direct)
    if (const engine::GameObject* b = find(button))
      for (const char* child : children)
        if (!b->findChild(child)) out.push_back(where + button + ": no direct child \"" + child + "\"");
  // Each tab is paired with the column it has to be in; one in the wrong column counts as missing.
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
    // A missing column leaves each of its tabs unfound: without containTabItemRight there are
    // three lines here, for bt_power, bt_tool and bt_weather, besides the one from the name list.
    if (!t) {
      out.push_back(where + "no tab \"" + tab + "\" under \"" + column + "\"");
      continue;
    }
    if (!t->getComponent<engine::Button>()) out.push_back(where + tab + ": not a button");
    if (!t->findChild("active")) out.push_back(where + tab + ": no direct child \"active\"");
    if (!t->findRecursive("tagnew")) out.push_back(where + tab + ": no \"tagnew\"");
  }
  checkActionPanels(where, root, out);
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
  // An empty path means the row names no sprite, and it passes. A path shared by two rows is tried
  // for each, so a bad one gives a line per row.
  for (const auto& row : VelmoFramework::CSVSerializer::Deserialize<VelmoFramework::DataWeapon>(*text, &ignored))
    if (!row.spriteUIPath.empty() && !engine::loadSprite(row.spriteUIPath))
      out.push_back("dataItems.csv: " + std::string(engine::enumName(row.id)) + ": spriteUIPath \"" + row.spriteUIPath +
                    "\" is no sprite");
  return out;
}

// Goes through the data twice: first by row, to index the actions and try their sprites, then by
// category, to match each category's list from GameConfig against that index.
std::vector<std::string> checkActionTable() {
  std::vector<std::string> out;
  const std::optional<std::string> text = engine::readFileBytes(engine::Resources::root() / "dataAction.csv");
  if (!text) return out;
  VelmoFramework::CsvReport report;  // the table's own problems are the table check's
  // Unlike in checkItemSprites, the report is used afterwards: its RowLabel names the row in
  // messages and is given a count from 1, so index 0 is RowLabel(1).
  const auto rows = VelmoFramework::CSVSerializer::Deserialize<VelmoFramework::DataAction>(*text, &report);
  std::map<ActionObjectType, std::size_t> rowOf;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // emplace keeps the first row of an action that appears twice, so the category checks below
    // use that one, while the sprite test still covers both rows.
    rowOf.emplace(rows[i].actionId, i);
    if (!rows[i].spritePath.empty() && !engine::loadSprite(rows[i].spritePath))
      out.push_back("dataAction.csv: " + report.RowLabel(i + 1) + ": " +
                    std::string(engine::enumName(rows[i].actionId)) + ": spritePath \"" + rows[i].spritePath +
                    "\" is no sprite");
  }
  for (CategoryItemType c : engine::enumValues<CategoryItemType>()) {
    const auto list = VelmoFramework::GameConfig::ActionsOfCategory(c);
    if (list.empty()) continue;
    const std::string category(engine::enumName(c));
    // Made anew for each category, so the same angle in two categories is no clash.
    std::map<float, ActionObjectType> angles;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const auto it = rowOf.find(list[k]);
      if (it == rowOf.end()) {
        out.push_back("dataAction.csv: " + category + ": no row for " + std::string(engine::enumName(list[k])));
        continue;
      }
      const VelmoFramework::DataAction& row = rows[it->second];
      // Only the head of the list is held to this; a None further down passes.
      if (k == 0 && row.category == CategoryAction::None)
        out.push_back("dataAction.csv: " + report.RowLabel(it->second + 1) + ": " + category + ": its first action " +
                      std::string(engine::enumName(row.actionId)) +
                      " has kind None, so the list menu opens no row for it");
      // Rows off the outer ring can't clash there, so their angles are never entered.
      if (!row.isOfRound2) continue;
      // emplace leaves an entry that is already there and returns it: with 45, 90 and 45 in the
      // list, the third fails and its line names the first action as the one it clashes with.
      // Floats are compared exactly, so 45 and 45.5 are different angles.
      const auto [at, fresh] = angles.emplace(row.angleOfCircle, row.actionId);
      if (!fresh)
        out.push_back("dataAction.csv: " + report.RowLabel(it->second + 1) + ": " + category + ": " +
                      std::string(engine::enumName(row.actionId)) + " shares the outer-ring angle " +
                      engine::formatFloat(row.angleOfCircle) + " with " + std::string(engine::enumName(at->second)));
    }
  }
  return out;
}

}  // namespace tumble_validate
