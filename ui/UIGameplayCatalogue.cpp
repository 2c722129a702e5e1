// The HUD's catalogue: tabs, group panels, item and mod buttons, the new-item strip and tags,
// and what a tap on them chooses.
#include <algorithm>
#include <string>

#include "engine/core/enums.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/sprites.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/AdsMgr.hpp"
#include "framework/AnalyticsLogMgr.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UltilsFuntionImage.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/WeatherMgr.hpp"
#include "ui/HudWidgets.hpp"
#include "ui/NewItemUI.hpp"
#include "ui/UIGameplay.hpp"

namespace VelmoFramework {

using hud::Data;
using hud::Gameplay;
using hud::RequestInterstitial;

namespace {

// One row ties a category to its tab. BuildCategory picks rows by the enum's numeric value, so the
// table has to keep the enum's order.
struct TabRow {
  CategoryItemType category;
  // Has to match the name of the tab object in the HUD, since the tab is searched for by this
  // text.
  const char* name;
  // Chooses more than the column: the tab map, the panel's parent and the panel and button
  // templates follow from it too.
  bool right;
};

// The tab of each category and the column it sits in.
constexpr TabRow kTabs[] = {
    {CategoryItemType::Living, "tabLive", false},
    {CategoryItemType::Stabbing, "tabStabbing", false},
    {CategoryItemType::FireArm, "tabGun", false},
    {CategoryItemType::Explosive, "tabExplosive", false},
    {CategoryItemType::Material, "tabMaterial", false},
    {CategoryItemType::Power, "bt_power", true},
    {CategoryItemType::Tool, "bt_tool", true},
    {CategoryItemType::Chemical, "tabChemical", false},
    {CategoryItemType::Vehicle, "tabVehicle", false},
    {CategoryItemType::Clothes, "tabClothes", false},
    {CategoryItemType::Mechanics, "tabMechanics", false},
    {CategoryItemType::Weather, "bt_weather", true},
};

engine::GameObject* Find(engine::Transform& root, std::string_view name) {
  engine::Transform* t = TransformExtension::FindTransformRecursive(root, name);
  return t ? &t->gameObject() : nullptr;
}

// Searches the whole subtree, not just direct children, and does nothing if the object or the name
// is missing.
void SetDescendantActive(engine::GameObject* o, std::string_view name, bool active) {
  if (!o) return;
  if (engine::GameObject* c = Find(o->transform(), name)) c->setActive(active);
}

void SetIcon(engine::GameObject& button, const engine::SpritePtr& sprite) {
  if (engine::GameObject* icon = Find(button.transform(), "icon"))
    if (auto* image = icon->getComponent<engine::UiImage>()) image->setSprite(sprite);
}

}  // namespace

// Lists the categories a mod may be shown under. Power, Tool, Weather and Clothes are left out,
// and a number outside the enum falls to the default as well.
bool UIGameplay::IsModCategory(CategoryItemType category) {
  switch (category) {
    case CategoryItemType::Living:
    case CategoryItemType::Stabbing:
    case CategoryItemType::FireArm:
    case CategoryItemType::Explosive:
    case CategoryItemType::Material:
    case CategoryItemType::Chemical:
    case CategoryItemType::Vehicle:
    case CategoryItemType::Mechanics:
      return true;
    default:
      return false;
  }
}

bool UIGameplay::IsNewItem(ObjectID id) const { return NewItemUI::IsNewItem(id); }

// Mod buttons are keyed by template id together with the mod's itemName, so two mods built on the
// same template keep separate highlights.
engine::GameObject* UIGameplay::ButtonHighlight(const ButtonKey& key) const {
  const auto it = dictButtonWeapons.find(key);
  if (it == dictButtonWeapons.end() || !it->second) return nullptr;
  return it->second->findChild("active");
}

// Builds one category from its tab down to its item buttons and registers it in
// dictMenuGroupItems. newCount is a running total carried from call to call, so the caller has to
// pass the same variable for each category.
void UIGameplay::BuildCategory(CategoryItemType g, int& newCount) {
  // No range check is made: g has to be one of the categories listed in the table.
  const TabRow& row = kTabs[static_cast<int>(g)];
  const bool right = row.right;
  MenuGroup group;
  engine::GameObject* column =
      right ? (rectContainTabItemTool ? &rectContainTabItemTool->gameObject() : nullptr) : goContainTabItemLeft.get();
  // A missing tab is logged but does not stop the build; the group's tab reference then stays
  // empty.
  if (engine::GameObject* tab = column ? Find(column->transform(), row.name) : nullptr) {
    group.tab = engine::Ref<engine::GameObject>(tab);
    (right ? dictTabMenuRight : dictTabMenuLeft)[g] = group.tab;
    // A tap passes forceActive as false, which is what makes OnClickTab request an interstitial.
    if (auto* button = tab->getComponent<engine::Button>()) button->addListener([this, g] { OnClickTab(g, false); });
  } else {
    engine::log::error(std::string("UIGameplay: the HUD has no tab \"") + row.name + "\"", &gameObject());
  }

  engine::RectTransform* parent = right ? rectContainMenuTool.get() : rectContainMenuItem.get();
  const engine::GameObject* panelPrefab = right ? menuToolPrefab.get() : menuItemPrefab.get();
  engine::GameObject* panel =
      parent && panelPrefab ? scene().instantiateLocal(*panelPrefab, &parent->gameObject()) : nullptr;
  // Without a panel there is no group container either, and the loop below then skips every item.
  if (panel) {
    group.panel = engine::Ref<engine::GameObject>(panel);
    if (engine::GameObject* header = Find(panel->transform(), "txt_group"))
      if (auto* text = header->getComponent<engine::UiText>()) text->setText(std::string(engine::enumName(g)));
    if (auto* rt = panel->getComponent<engine::RectTransform>()) rt->stretchToParent();
    if (engine::GameObject* items = Find(panel->transform(), "GroupItem"))
      group.groupItem = engine::Ref<engine::RectTransform>(items->getComponent<engine::RectTransform>());
  }

  GameDataMgr* data = Data();
  // With no game data the id list is empty, so the loop body that uses the data pointer is not
  // entered.
  const std::vector<ObjectID> ids = data ? data->GetWeaponsGroup(g) : std::vector<ObjectID>{};
  const engine::GameObject* buttonPrefab = right ? itemToolPrefab.get() : itemPrefab.get();
  engine::GameObject* groupItem = group.groupItem ? &group.groupItem->gameObject() : nullptr;
  engine::GameObject* strip = containMenuNewItemGroup.get();
  for (ObjectID id : ids) {
    const DataWeapon item = data->GetDataWeapon(id);
    // An item with no picture path gets no button and no entry in dictButtonWeapons.
    if (item.spriteUIPath.empty() || !groupItem || !buttonPrefab) continue;
    engine::GameObject* button = scene().instantiateLocal(*buttonPrefab, groupItem);
    if (!button) continue;
    button->setName(std::string(engine::enumName(id)) + "__" + button->name());
    // A hidden item still gets its button and its map entry, but the button is inactive and stays
    // out of the new-item strip.
    const bool hidden = data->IsHideItem(id);
    if (hidden) button->setActive(false);
    const engine::SpritePtr sprite = UltilsFuntionImage::LoadSpriteFromPath(item.spriteUIPath);
    SetIcon(*button, sprite);
    const bool isNew = IsNewItem(id);
    SetDescendantActive(button, "tagnew", isNew);
    if (auto* b = button->getComponent<engine::Button>()) b->addListener([this, g, id] { OnClickItem(g, id); });
    // One new item is enough to tag the tab; OnClickNewItem removes that tag again when no tagged
    // item is left in the category.
    if (isNew) SetDescendantActive(group.tab.get(), "tagnew", true);
    dictButtonWeapons[{id, ""}] = engine::Ref<engine::GameObject>(button);
    // Only items that are both visible and new are moved to the front and copied to the strip.
    if (hidden || !isNew) continue;
    // Each new item goes in front of the ones before it, so new items A and then B end up as B, A.
    button->setAsFirstSibling();
    ++newCount;
    if (!strip || !newItemPrefab) continue;
    engine::GameObject* stripButton = scene().instantiateLocal(*newItemPrefab, strip);
    if (!stripButton) continue;
    stripButton->setName(std::string(engine::enumName(id)) + "__" + stripButton->name());
    SetIcon(*stripButton, sprite);
    SetDescendantActive(stripButton, "tagnew", true);
    // The strip button is handed its id and gets no click listener here, unlike the button in the
    // panel.
    if (auto* ui = stripButton->getComponent<NewItemUI>()) ui->SetUp(id);
  }
  // Uses the total of all categories built so far, so the strip grows as they are added. An empty
  // category leaves the height alone.
  if (!ids.empty()) SetStripHeight(newCount);
  dictMenuGroupItems[g] = group;
}

// Takes the height from the number of children, so inactive buttons count too. It is the parent of
// the item group that is resized, and its width is kept.
void UIGameplay::SizePanel(const MenuGroup& group) const {
  engine::RectTransform* items = group.groupItem.get();
  if (!items) return;
  engine::RectTransform* holder = items->parentRect();
  if (!holder) return;
  const int n = static_cast<int>(items->gameObject().childCount());
  holder->setSizeDelta(engine::Vec2(holder->sizeDelta().x, PanelHeight(n)));
}

// Resizes the parent of the strip, not the strip itself, and keeps its width.
void UIGameplay::SetStripHeight(int count) const {
  engine::GameObject* strip = containMenuNewItemGroup.get();
  engine::RectTransform* holder =
      strip && strip->parent() ? strip->parent()->getComponent<engine::RectTransform>() : nullptr;
  if (holder) holder->setSizeDelta(engine::Vec2(holder->sizeDelta().x, StripHeight(count)));
}

// Opens a category from its tab. The two columns behave differently: a tab on the right toggles
// its panel, while one on the left always ends up open. forceActive only decides whether an
// interstitial is requested.
void UIGameplay::OnClickTab(CategoryItemType groupID, bool forceActive) {
  const std::string name(engine::enumName(groupID));
  engine::log::info("OnClickTab: " + name);
  if (!forceActive) RequestInterstitial();
  // Logged before the lookup, so a tap on a category that was never built is counted too.
  AnalyticsLogMgr::LogAnalyticsEvent("ClickCategory", {{"Category", name}});
  const auto it = dictMenuGroupItems.find(groupID);
  if (it == dictMenuGroupItems.end()) return;
  const MenuGroup& group = it->second;
  auto setHighlight = [](const engine::Ref<engine::GameObject>& tab, bool on) {
    if (engine::GameObject* t = tab.get())
      if (engine::GameObject* active = t->findChild("active")) active->setActive(on);
  };

  if (std::find(menuSideRight.begin(), menuSideRight.end(), groupID) != menuSideRight.end()) {
    // Has to be read before the loop below closes every tool panel; afterwards the answer would
    // always be no.
    const bool wasOpen = group.panel && group.panel->activeSelf();
    if (engine::RectTransform* tools = rectContainMenuTool.get()) {
      engine::GameObject& parent = tools->gameObject();
      for (size_t i = 0; i < parent.childCount(); ++i)
        if (engine::GameObject* c = parent.child(i); c->activeSelf()) c->setActive(false);
    }
    for (const auto& [c, tab] : dictTabMenuRight) setHighlight(tab, false);
    // A second tap on an open tool tab ends here with everything in the tool menu closed.
    if (wasOpen) {
      setHighlight(group.tab, false);
      if (group.panel) group.panel->setActive(false);
      return;
    }
    setHighlight(group.tab, true);
    if (group.panel) group.panel->setActive(true);
    ShowMenuItem(true);
    return;
  }

  // Only left-hand categories are remembered as selected; the right-hand branch has returned by
  // now.
  categorySelected = groupID;
  if (rectContainMenuItem) rectContainMenuItem->gameObject().setActive(true);
  // The action menu gives way to the item menu.
  if (rectContainMenuAction) rectContainMenuAction->gameObject().setActive(false);
  // The group map holds both columns, so an open tool panel is closed here too.
  for (const auto& [c, other] : dictMenuGroupItems)
    if (other.panel && other.panel->activeSelf()) other.panel->setActive(false);
  for (const auto& [c, tab] : dictTabMenuLeft) setHighlight(tab, false);
  setHighlight(group.tab, true);
  // Tapping the tab that is already open closes its panel above and reopens it here, so it stays
  // open.
  if (group.panel) group.panel->setActive(true);
  ShowMenuItem(true);
}

// A tap on the button of `key`: a re-tap toggles its highlight, another button becomes the
// new choice. `activeNow` is the highlight after the tap.
void UIGameplay::SelectButton(const ButtonKey& key, bool& activeNow, bool& newChoice) {
  engine::GameObject* highlight = ButtonHighlight(key);
  // The last key is kept even when its highlight is switched off. Taps on A, A, A, B therefore
  // give on as a new choice, off, on without a new choice, then A off and B on as a new choice.
  newChoice = lastWeaponSelected != key;
  if (!newChoice) {
    // The highlight itself is the memory of the toggle. If it cannot be found it counts as off, so
    // the tap turns the choice on.
    activeNow = !(highlight && highlight->activeSelf());
  } else {
    // A key with ObjectID::None means nothing has been chosen yet, so there is no old highlight to
    // clear.
    if (lastWeaponSelected != ButtonKey{ObjectID::None, ""})
      if (engine::GameObject* old = ButtonHighlight(lastWeaponSelected)) old->setActive(false);
    lastWeaponSelected = key;
    activeNow = true;
  }
  if (highlight) highlight->setActive(activeNow);
}

// SelectButton settles whether the item is now on or off, and the steps after it act on that
// result: the toast, the gameplay choice, the liquid panel, the event and finally the weather
// highlight.
void UIGameplay::OnClickItem(CategoryItemType category, ObjectID id) {
  AnalyticsLogMgr::LogAnalyticsEvent("ClickItem", {{"ItemId", std::string(engine::enumName(id))}});
  RequestInterstitial();
  GameplayMgr* gameplay = Gameplay();
  bool activeNow = false, newChoice = false;
  SelectButton({id, ""}, activeNow, newChoice);
  // The name is shown for a new choice only, not when the same item is switched off and on again.
  if (newChoice)
    if (GameDataMgr* data = Data()) ShowToast(data->GetDataWeapon(id).name);
  if (gameplay) {
    // An item switched off is replaced by the pair Living and None, which clears the choice in
    // gameplay.
    if (activeNow) gameplay->ClickItem(category, id);
    else gameplay->ClickItem(CategoryItemType::Living, ObjectID::None);
  }
  // This close must come before the level check: a level item reopens the panel just below, and in
  // the other order it would be shut again at once.
  if (category == CategoryItemType::Power) HidePanelChangeLevelLiquid();
  if (id == ObjectID::LevelWater || id == ObjectID::LevelAcid || id == ObjectID::LevelLava) {
    if (activeNow) ShowPanelChangeLevelLiquid(currentLevelLiquid);
    else HidePanelChangeLevelLiquid();
  }
  // Raised for taps that switch an item off as well as on; listeners get the id but not the new
  // state.
  if (GameEvents* events = GameEvents::Current()) events->onClickItem.raise(id);
  // For weather the highlight shows what is really running, not what was tapped. It is read after
  // ClickItem has handled the tap, and counts as off if there is no gameplay or weather manager.
  if (category == CategoryItemType::Weather && activeNow) {
    const bool shows = gameplay && gameplay->weatherMgr && gameplay->weatherMgr->IsWeatherActive(id);
    if (engine::GameObject* highlight = ButtonHighlight({id, ""})) highlight->setActive(shows);
  }
}

// Follows the same path as OnClickItem, with the mod's name in the button key and its record
// passed on to gameplay, since the template id alone does not tell which mod was tapped.
void UIGameplay::OnClickItemMob(CategoryItemType category, ObjectID id, const std::shared_ptr<DataMobFile>& mob) {
  if (!mob) return;
  AnalyticsLogMgr::LogAnalyticsEvent("ClickItemMob", {{"ItemId", std::string(engine::enumName(id))}});
  RequestInterstitial();
  bool activeNow = false, newChoice = false;
  SelectButton({id, mob->itemName}, activeNow, newChoice);
  if (newChoice) ShowToast(mob->itemName);
  if (GameplayMgr* gameplay = Gameplay()) {
    if (activeNow) gameplay->ClickItem(category, id, mob);
    else gameplay->ClickItem(CategoryItemType::Living, ObjectID::None);
  }
  if (category == CategoryItemType::Power) HidePanelChangeLevelLiquid();
  if (GameEvents* events = GameEvents::Current()) events->onClickItem.raise(id);
}

// Returns the mod's icon, decoding it again only when its bytes have changed. The cache is keyed
// by the record's address, so OnDeleteMobFileEvent has to drop the entry with the record.
engine::SpritePtr UIGameplay::ModIcon(const DataMobFile& mob) {
  auto [it, inserted] = modIcons_.try_emplace(&mob);
  IconCache& cache = it->second;
  // A null sprite is a valid cached answer: a refused icon is neither decoded nor warned about
  // again until its bytes change.
  if (!inserted && cache.bytes == mob.iconData) return cache.sprite;  // decoded once per content
  cache.bytes = mob.iconData;
  std::string error;
  cache.sprite = UltilsFuntionImage::CreateSpriteFromByteArray(mob.iconData, ImageLimits::ModIcon(), &error);
  if (!cache.sprite)
    engine::log::warn("UIGameplay: the icon of mod \"" + mob.itemName + "\" is refused (" + error +
                      "); its button keeps the template's icon");
  return cache.sprite;
}

// Can be called again whenever the mod list changes: mods that have a button are only refreshed,
// and the others get one if their template and category allow it.
void UIGameplay::LoadMobItems() {
  GameDataMgr* data = Data();
  if (!data) return;
  for (const std::shared_ptr<DataMobFile>& mob : data->dataMob) {
    if (!mob) continue;
    auto it = dictMobItems.find(mob);
    // An entry whose button reference is empty is treated like a missing one and gets a new
    // button.
    if (it == dictMobItems.end() || !it->second) {
      if (!IsMobTemplate(mob->idItem) || !IsModCategory(mob->category)) {
        // The insert succeeds only the first time for a record, so repeated loads do not repeat
        // the warning.
        if (refusedMods_.insert(mob.get()).second)
          engine::log::warn("UIGameplay: mod \"" + mob->itemName + "\" gets no button: template " +
                            std::string(engine::enumName(mob->idItem)) + ", category " +
                            std::to_string(static_cast<int>(mob->category)) + " is not one a mod is listed under");
        continue;
      }
      const auto group = dictMenuGroupItems.find(mob->category);
      // Nothing is stored on this path, so the mod is tried again on the next load.
      if (group == dictMenuGroupItems.end() || !group->second.groupItem || !itemPrefab) continue;
      engine::GameObject* button = scene().instantiateLocal(*itemPrefab, &group->second.groupItem->gameObject());
      if (!button) continue;
      const CategoryItemType category = mob->category;
      const ObjectID id = mob->idItem;
      // The listener holds the record weakly: it does not keep a deleted mod alive, and a tap
      // after the deletion does nothing.
      const std::weak_ptr<DataMobFile> weak = mob;
      if (auto* b = button->getComponent<engine::Button>())
        b->addListener([this, category, id, weak] {
          if (std::shared_ptr<DataMobFile> record = weak.lock()) OnClickItemMob(category, id, record);
        });
      dictButtonWeapons[{id, mob->itemName}] = engine::Ref<engine::GameObject>(button);
      // Covers both a missing entry and an empty one, and points the iterator at the new button
      // for the shared code below.
      it = dictMobItems.insert_or_assign(mob, engine::Ref<engine::GameObject>(button)).first;
      SetDescendantActive(button, "tagnew", false);
      // Done after the button is added, because the height comes from the child count.
      SizePanel(group->second);
    }
    engine::GameObject* button = it->second.get();
    // A refused icon comes back null, and the button then keeps the picture it has.
    if (const engine::SpritePtr icon = ModIcon(*mob)) SetIcon(*button, icon);
    // A mod not in use keeps its button, only inactive, so turning it on again needs no rebuild.
    button->setActive(mob->isUsing);
  }
}

// Takes a deleted mod out of everything that refers to it: its button, the key maps, the current
// choice and the caches. A mod that never got a button passes through the same steps without
// effect.
void UIGameplay::OnDeleteMobFileEvent(const std::shared_ptr<DataMobFile>& mob) {
  if (!mob) return;
  if (const auto it = dictMobItems.find(mob); it != dictMobItems.end()) {
    if (engine::GameObject* button = it->second.get()) scene().destroy(button);
    dictMobItems.erase(it);
  }
  const ButtonKey key{mob->idItem, mob->itemName};
  // The key goes with the button, so neither the next reset nor a tap reaches the dead one.
  dictButtonWeapons.erase(key);
  // Otherwise a later mod with the same id and name would be taken for a second tap on this one.
  if (lastWeaponSelected == key) lastWeaponSelected = {ObjectID::None, ""};
  // Gameplay may still hold the deleted mod as its choice, so that is cleared as well.
  if (GameplayMgr* gameplay = Gameplay(); gameplay && gameplay->mobFileSelected == mob)
    gameplay->ClickItem(CategoryItemType::Living, ObjectID::None);
  // Both containers use the raw address as key. A later record placed at the same address would
  // otherwise inherit this one's cached icon or its silenced warning.
  modIcons_.erase(mob.get());
  refusedMods_.erase(mob.get());
}

// Removes the tag from the item, then from its tab once no other item in the category has one.
// With three new items, the first two taps leave the tab tagged and the third clears it.
void UIGameplay::OnClickNewItem(ObjectID id) {
  if (const auto it = dictButtonWeapons.find({id, ""}); it != dictButtonWeapons.end())
    SetDescendantActive(it->second.get(), "tagnew", false);
  GameDataMgr* data = Data();
  if (!data) return;
  const CategoryItemType category = data->GetCategoryWeapon(id);
  for (ObjectID other : data->GetWeaponsGroup(category)) {
    const auto it = dictButtonWeapons.find({other, ""});
    if (it == dictButtonWeapons.end() || !it->second) continue;
    // Checks the tag's own flag, which stays set even while the panel around it is closed. The
    // first tag still on ends the search and keeps the tab's tag.
    if (engine::GameObject* tag = Find(it->second->transform(), "tagnew"); tag && tag->activeSelf()) return;
  }
  if (const auto group = dictMenuGroupItems.find(category); group != dictMenuGroupItems.end())
    SetDescendantActive(group->second.tab.get(), "tagnew", false);
}

}  // namespace VelmoFramework
