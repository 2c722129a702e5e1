/*
 * Runs the home screen: it registers itself with the UI manager, finds its widgets by name, wires
 * the play and rate buttons and fills the strip of new items. GetAllComponents must run before
 * SetUIEvents, which only wires buttons already found, and LoadPrefab before LoadItemNew, which
 * makes no buttons without the prefab. Managers are reached through GameMgr. The arena choice is
 * left in generalVariables, while the play button only asks the scene manager to load gameplay. A
 * missing widget or manager skips its own part and leaves the rest working.
 */
#include "ui/UIHome.hpp"

#include <string>

#include "engine/assets/templates.hpp"
#include "engine/core/enums.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprites.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/AnalyticsLogMgr.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UIMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "ui/NewItemUI.hpp"

namespace VelmoFramework {

namespace {

// Gives the object rather than its transform, or null when the name is not found, so each caller
// tests the result.
engine::GameObject* Find(engine::Transform& root, std::string_view name) {
  engine::Transform* t = TransformExtension::FindTransformRecursive(root, name);
  return t ? &t->gameObject() : nullptr;
}

}  // namespace

void UIHome::InitScreen() {
  BaseUI::InitScreen();
  if (GameMgr* root = GameMgr::instance(); root && root->uiMgr) {
    // Both references point to this one screen: the first by its concrete class, the second
    // through the interface.
    root->uiMgr->uiHome = engine::Ref<UIHome>(this);
    root->uiMgr->homeScreen = engine::Ref<IHomeScreen>(this);
  }
}

void UIHome::LoadPrefab() {
  BaseUI::LoadPrefab();
  // Loaded once and kept, because LoadItemNew copies it for every button.
  newItemPrefab = engine::Ref<engine::GameObject>(engine::TemplateLibrary::of(scene()).load("UI/newItemPrefab"));
}

// A name that is not found leaves its reference empty, and later code checks for that. Only a
// missing play button is logged.
void UIHome::GetAllComponents() {
  BaseUI::GetAllComponents();
  if (engine::GameObject* o = Find(transform(), "bt_playModeSandBox")) btnPlay = o->getComponent<engine::Button>();
  if (engine::GameObject* o = Find(transform(), "bt_rate")) btnRate = o->getComponent<engine::Button>();
  trContainEvents = Find(transform(), "containEvents");
  if (engine::GameObject* o = Find(transform(), "containMenuNewItem"))
    rectContainMenuNewItem = o->getComponent<engine::RectTransform>();
  if (!btnPlay) engine::log::error("UIHome: the screen has no play button \"bt_playModeSandBox\"", &gameObject());
}

void UIHome::SetUIEvents() {
  BaseUI::SetUIEvents();
  if (btnPlay) {
    // Captures nothing and looks the managers up at click time, so they need not exist yet when
    // the button is wired.
    btnPlay->addListener([] {
      if (GameMgr* root = GameMgr::instance(); root && root->sceneMgr) root->sceneMgr->LoadGameplay();
    });
  }
  if (btnRate) {
    btnRate->addListener([] {
      AnalyticsLogMgr::LogAnalyticsEvent("ClickButtonRateHome");
      GameMgr* root = GameMgr::instance();
      if (!root) return;
      // The store page comes next: the return from it asks for no app-open advert.
      if (root->generalVariables) root->generalVariables->causeLeaveGame = CauseLeaveGame::ShowAds;
      if (root->popupMgr) root->popupMgr->ShowPopup(UIName::PopupRate, CanvasType::CanvasPopupHome);
    });
  }
}

void UIHome::OnScreenShown() {
  // The camera is shared with play, so its view is set on every showing and not just once.
  BaseUI::OnScreenShown();
  // Whatever the arena's zoom left it at.
  if (GameMgr* root = GameMgr::instance(); root && root->mainCamera) root->mainCamera->fieldOfView = kHomeFieldOfView;
}

// The index is the choice's position among the children: with three choices, 1 gives off, on, off.
// An index outside the range turns every marker off but is still stored.
void UIHome::OnClickMap(int indexMap) {
  if (trContainEvents) {
    engine::GameObject* events = trContainEvents.get();
    for (size_t i = 0; i < events->childCount(); ++i) {
      engine::GameObject* choice = events->child(i);
      if (engine::GameObject* active = Find(choice->transform(), "active"))
        active->setActive(static_cast<int>(i) == indexMap);
    }
  }
  if (GameMgr* root = GameMgr::instance(); root && root->generalVariables)
    root->generalVariables->mapSelected = indexMap;
}

void UIHome::LoadItemNew() {
  GameMgr* root = GameMgr::instance();
  // Taken before the early return, so the time is set even when there is no item data.
  StartEnterGameTime = scene().time().time();
  if (!root || !root->gameDataMgr) return;
  GameDataMgr& data = *root->gameDataMgr;
  GameplayMgr* gameplay = root->gameplayMgr.get();
  engine::GameObject* group = rectContainMenuNewItem ? Find(rectContainMenuNewItem->transform(), "GroupItem") : nullptr;
  // Without the group the loop still runs but creates nothing, and the log line at the end reports
  // zero.
  if (!group) engine::log::error("UIHome: the new-item strip has no \"GroupItem\"", &gameObject());

  int count = 0;
  for (CategoryItemType category : engine::enumValues<CategoryItemType>()) {
    for (ObjectID id : data.GetWeaponsGroup(category)) {
      const DataWeapon row = data.GetDataWeapon(id);
      if (row.spriteUIPath.empty() || data.IsHideItem(id)) continue;
      // The gameplay manager decides when there is one; otherwise the widget class's own check is
      // used.
      if (!(gameplay ? gameplay->IsNewItem(id) : NewItemUI::IsNewItem(id))) continue;
      if (!group || !newItemPrefab) continue;
      engine::GameObject* button = scene().instantiateLocal(*newItemPrefab, group);
      if (!button) continue;
      // Counted only once the button exists, so the strip's height matches what was really
      // created.
      ++count;
      button->setName(std::string(engine::enumName(id)) + "__" + button->name());
      if (engine::GameObject* icon = Find(button->transform(), "icon"))
        if (auto* image = icon->getComponent<engine::UiImage>()) image->setSprite(engine::loadSprite(row.spriteUIPath));
      if (engine::GameObject* tag = Find(button->transform(), "tagnew")) tag->setActive(true);
      if (auto* ui = button->getComponent<NewItemUI>()) {
        ui->SetUp(id);
        // A list per id, because an item listed in more than one category gets a button in each.
        if (gameplay) gameplay->listNewItemUIBtns[id].push_back(engine::Ref<NewItemUI>(ui));
      }
    }
  }
  // The rectangle to resize is the group's parent, and only its height changes. Four buttons give
  // 4 * 0.5 * 105 + 30 = 240; five give 292.5, as the half row is not rounded up.
  if (group) {
    if (auto* strip = group->parent() ? group->parent()->getComponent<engine::RectTransform>() : nullptr)
      strip->setSizeDelta(engine::Vec2(strip->sizeDelta().x, StripHeight(count)));
  }
  engine::log::info("UIHome: " + std::to_string(count) + " new items on the strip");
}

}  // namespace VelmoFramework
