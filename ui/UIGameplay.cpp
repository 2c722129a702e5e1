/*
 * Runs the in-game HUD: finds its widgets by name, wires their events, slides its menus with
 * tweens and resets it all on each show. InitScreen registers the HUD with UIMgr and the arena,
 * and OnScreenRemoved withdraws the arena's pointer. The event and show steps read the references
 * GetAllComponents fills, so that has to run before them. The isShowing flags carry the menus'
 * state between calls and are set when a slide starts, not when it ends. Widgets that were not
 * found stay null and are skipped where they are used.
 */
#include "ui/UIGameplay.hpp"

#include <string>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UIMgr.hpp"
#include "framework/UltilsFuntion.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "ui/UITutorial.hpp"

namespace VelmoFramework {

namespace {

engine::GameObject* Find(engine::Transform& root, std::string_view name) {
  engine::Transform* t = TransformExtension::FindTransformRecursive(root, name);
  return t ? &t->gameObject() : nullptr;
}

// Gives an empty Ref both when no object has the name and when the object lacks the component, so
// callers need a single test.
template <class T>
engine::Ref<T> FindComponent(engine::Transform& root, std::string_view name) {
  engine::GameObject* o = Find(root, name);
  return engine::Ref<T>(o ? o->getComponent<T>() : nullptr);
}

void SetActive(const engine::Ref<engine::GameObject>& o, bool active) {
  if (engine::GameObject* g = o.get()) g->setActive(active);
}

void SetChildActive(const engine::Ref<engine::GameObject>& o, std::string_view child, bool active) {
  if (engine::GameObject* g = o.get())
    if (engine::GameObject* c = g->findChild(child)) c->setActive(active);
}

// The toggle's "icon" (a direct child) turned about Z at once.
void TurnIcon(const engine::Ref<engine::GameObject>& button, float degrees) {
  if (engine::GameObject* b = button.get())
    if (engine::GameObject* icon = b->findChild("icon"))
      icon->transform().setLocalEulerAngles(engine::Vec3(0.0f, 0.0f, degrees));
}

}  // namespace

// Adding kPanelColumns - 1 before dividing rounds up, so a part-filled row gets full height: 7
// buttons give (7 + 2) / 3 = 3 rows and 3 * 83 + 150 = 399.
float UIGameplay::PanelHeight(int buttons) {
  const int rows = (buttons + kPanelColumns - 1) / kPanelColumns;
  return float(rows) * kPanelRowHeight + kPanelMargin;
}

// Spacing lies only between rows, hence half - 1 gaps: 6 items make 3 rows, 3 * 65 + 2 * 10 + 130
// = 345.
float UIGameplay::StripHeight(int count) {
  const int half = count / 2;
  return float(half) * kStripCell + float(half - 1) * kStripSpacing + kStripMargin;
}

void UIGameplay::InitScreen() {
  GameMgr* root = GameMgr::instance();
  if (root && root->uiMgr) root->uiMgr->uiGameplay = engine::Ref<UIGameplay>(this);
  // The arena keeps a plain pointer to the HUD, which is why OnScreenRemoved has to clear it.
  if (root && root->gameplayMgr) root->gameplayMgr->hud = this;
  else engine::log::warn("UIGameplay: created before the arena controller");
  BaseUI::InitScreen();

  // The drop-item tutorial is opened only while the preferences do not yet record it as shown.
  // ShowPopup may return null, so the result is tested before its component is used.
  if (!PrefsMgr::IsShowTutType(TutorialType::DropItem) && root && root->popupMgr) {
    if (engine::GameObject* popup = root->popupMgr->ShowPopup(UIName::UITutorial, CanvasType::CanvasPopupGameplay))
      if (auto* tutorial = popup->getComponent<UITutorial>()) tutorial->ForceShowTut(TutorialType::DropItem, false);
  }
  // Enters every category as not flipped, so the map starts out complete.
  for (CategoryItemType c : engine::enumValues<CategoryItemType>()) categoryFlipStatusMap[c] = false;

  // The box that keeps the circular action menu on screen, in canvas units.
  const float width = float(engine::Screen::width());
  const float height = float(engine::Screen::height());
  // The canvas width is fixed by the configured resolution and the height follows the screen's
  // aspect. For a configured width of 1920 on a 2400 x 1080 screen, halfW is 960 and halfH is 960
  // * 1080 / 2400 = 432, so the menu's centre may move within ±790 across and ±262 up and down. A
  // screen width of 0 would divide by zero, so halfH then falls back to halfW.
  const float halfW = GameConfig::OriginScreenResolution.x / 2.0f;
  const float halfH = width > 0.0f ? halfW * height / width : halfW;
  minXMenuAction = 170.0f - halfW;
  maxXMenuAction = halfW - 170.0f;
  minYMenuAction = 170.0f - halfH;
  maxYMenuAction = halfH - 170.0f;
}

void UIGameplay::OnScreenRemoved() {
  BaseUI::OnScreenRemoved();
  // Clears the pointer only if it still names this HUD; otherwise removing an old HUD would cut
  // off one that registered after it.
  if (GameMgr* root = GameMgr::instance(); root && root->gameplayMgr && root->gameplayMgr->hud == this)
    root->gameplayMgr->hud = nullptr;
}

void UIGameplay::LoadPrefab() {
  BaseUI::LoadPrefab();
  engine::TemplateLibrary& library = engine::TemplateLibrary::of(scene());
  auto load = [&library](const char* path) { return engine::Ref<engine::GameObject>(library.load(path)); };
  itemPrefab = load("UI/ItemPrefab");
  itemToolPrefab = load("UI/ItemToolPrefab");
  menuItemPrefab = load("UI/menuItemPrefab");
  menuToolPrefab = load("UI/menuToolPrefab");
  newItemPrefab = load("UI/newItemPrefab");
  menuActionPrefab = load("UI/menuActionPrefab");
  menuActionCirclePrefab = load("UI/menuActionCirclePrefab");
  itemActionPrefab = load("UI/ItemActionPrefab");
  itemActionPrefabCircle = load("UI/ItemActionPrefabCircle");
  groupActionItem = load("UI/GroupActionItem");
}

void UIGameplay::GetAllComponents() {
  BaseUI::GetAllComponents();
  engine::Transform& t = transform();
  auto object = [&t](std::string_view name) { return engine::Ref<engine::GameObject>(Find(t, name)); };
  goContainTabItemLeft = object("containTabItemLeft");
  rectContainTabItemTool = FindComponent<engine::RectTransform>(t, "containTabItemRight");
  rectContainMenuItem = FindComponent<engine::RectTransform>(t, "containMenuItem");
  rectContainMenuAction = FindComponent<engine::RectTransform>(t, "containMenuAction");
  goBottomLeft = object("bottomLeft");
  goBottomRight = object("bottomRight");
  rectBottomRight = FindComponent<engine::RectTransform>(t, "bottomRight");
  goMiddleRight = object("middleRight");
  goTopRight = object("topRight");
  rectContainMenuTool = FindComponent<engine::RectTransform>(t, "containMenuTool");
  btShowHideMenuItem = object("bt_ShowHideMenuItem");
  btShowHideMenuTool = object("bt_showhideTool");
  // These two are searched for under bottomRight instead of the whole HUD, so a same-named object
  // elsewhere cannot be picked up.
  if (goBottomRight) {
    btShowHideMenuNewItem = engine::Ref<engine::GameObject>(Find(goBottomRight->transform(), "bt_showHideNewItem"));
    rectContainMenuNewItem = FindComponent<engine::RectTransform>(goBottomRight->transform(), "containMenuNewItem");
  }
  btShowHideAll = object("bt_ShowHideAll");
  btPauseResume = object("bt_PauseResume");
  panelResizeObject = object("panelResizeObject");
  containMiniAction = object("containMiniAction");
  BuildActionMenus();
  panelChangeGravity = object("panelChangeGravity");
  panelChangeRangeAttack = object("panelChangeRangeAttack");
  panelChangeLevelLiquid = object("panelChangeLevel");
  if (panelChangeLevelLiquid)
    sliderChangeLevelLiquid = FindComponent<engine::Slider>(panelChangeLevelLiquid->transform(), "SliderLevelWater");
  goToast = object("Toast");
  if (goToast) {
    animatorToastText = engine::Ref<engine::Animator>(goToast->getComponent<engine::Animator>());
    txt_contentToast = FindComponent<engine::UiText>(goToast->transform(), "txt_toast");
  }
  panelSetTeam = object("panelSetTeam");
  btSlowMotion = object("bt_SlowMotion");
  if (containMiniAction)
    animatorMiniAction = engine::Ref<engine::Animator>(containMiniAction->getComponent<engine::Animator>());
  btFlip = object("bt_flip");
  FindPanelWidgets();
  // Depends on the strip container found above under bottomRight; without it the group stays null
  // and is reported below.
  if (rectContainMenuNewItem)
    containMenuNewItemGroup = engine::Ref<engine::GameObject>(Find(rectContainMenuNewItem->transform(), "GroupItem"));

  btnSetting = FindComponent<engine::Button>(t, "bt_setting");
  if (!btnSetting) engine::log::error("UIGameplay: the HUD has no settings button \"bt_setting\"", &gameObject());
  // Each entry pairs a widget's path with whether it was found. A missing one is only logged, and
  // setup goes on with the null reference.
  const std::pair<const char*, bool> required[] = {
      {"containTabItemLeft", bool(goContainTabItemLeft)},
      {"containTabItemRight", bool(rectContainTabItemTool)},
      {"containMenuItem", bool(rectContainMenuItem)},
      {"containMenuTool", bool(rectContainMenuTool)},
      {"containMenuAction", bool(rectContainMenuAction)},
      {"bottomRight/containMenuNewItem/GroupItem", bool(containMenuNewItemGroup)},
      {"panelChangeLevel/SliderLevelWater", bool(sliderChangeLevelLiquid)},
      {"Toast/txt_toast", bool(txt_contentToast)},
  };
  for (const auto& [name, found] : required)
    if (!found) engine::log::error(std::string("UIGameplay: the HUD has no \"") + name + "\"", &gameObject());
}

void UIGameplay::SetUIEvents() {
  BaseUI::SetUIEvents();
  // Passed by reference to every BuildCategory call, so the categories share one running value.
  int newCount = 0;
  for (CategoryItemType g : engine::enumValues<CategoryItemType>()) BuildCategory(g, newCount);
  if (btnSetting) {
    // Captures nothing and fetches GameMgr at press time, so the listener does not depend on this
    // HUD's lifetime.
    btnSetting->addListener([] {
      if (GameMgr* root = GameMgr::instance(); root && root->popupMgr)
        root->popupMgr->ShowPopup(UIName::PopupSettingGameplay, CanvasType::CanvasPopupGameplay);
    });
  }
  if (sliderChangeLevelLiquid)
    sliderChangeLevelLiquid->onValueChanged().subscribe(this, [this](float v) { OnSliderLevelLiquidChange(v); });
}

void UIGameplay::AddDelegateEvent() {
  BaseUI::AddDelegateEvent();
  GameEvents* events = GameEvents::Current();
  // With no current GameEvents nothing is subscribed, and RemoveDelegateEvent makes the same
  // check.
  if (!events) return;
  events->onClickNewItem.subscribe(this, [this](ObjectID id) { OnClickNewItem(id); });
  events->onDeleteMobFile.subscribe(this, [this](std::shared_ptr<DataMobFile> mob) { OnDeleteMobFileEvent(mob); });
}

void UIGameplay::RemoveDelegateEvent() {
  BaseUI::RemoveDelegateEvent();
  if (GameEvents* events = GameEvents::Current()) {
    // Subscriptions are keyed by this, so only this HUD's handlers are dropped. Any event added in
    // AddDelegateEvent needs its line here too, or its lambda could run with a dead this.
    events->onClickNewItem.unsubscribeAll(this);
    events->onDeleteMobFile.unsubscribeAll(this);
  }
}

void UIGameplay::OnScreenStart() {
  BaseUI::OnScreenStart();
  if (btFlip) btFlip->setAsLastSibling();
  for (const auto& [category, group] : dictMenuGroupItems) SizePanel(group);
}

void UIGameplay::OnScreenShown() {
  BaseUI::OnScreenShown();
  // Goes first, because it clears the pause state and closes the menus that the steps below set up
  // again.
  ResetUI();
  if (GameMgr* root = GameMgr::instance(); root && root->gameplayMgr) root->gameplayMgr->StartCheckInputAction();
  LoadMobItems();
  ShowMenuItemTool(false);
  // ResetUI leaves isShowingMenuNewItem false through HideAllMenuControll, so the negation opens
  // the new-item strip on each show.
  ShowMenuNewItem(!isShowingMenuNewItem);
}

void UIGameplay::OnScreenHidden() {
  BaseUI::OnScreenHidden();
  // During shutdown the root or the arena may already be gone.
  if (GameMgr* root = GameMgr::instance(); root && root->gameplayMgr) root->gameplayMgr->StopCheckInputAction();
}

void UIGameplay::ResetUI() {
  // Selects Living before the hides below, so the HUD starts from a known tab whatever was chosen
  // last time.
  OnClickTab(CategoryItemType::Living, true);
  HideAllMenuControll();
  if (rectContainMenuAction) rectContainMenuAction->gameObject().setActive(false);
  isShowingAllMenu = true;
  SetChildActive(btShowHideAll, "icon_show", false);
  SetChildActive(btShowHideAll, "icon_hide", true);
  SetChildActive(btPauseResume, "icon_pause", true);
  SetChildActive(btPauseResume, "icon_resume", false);
  if (btSlowMotion)
    if (engine::GameObject* icon = btSlowMotion->findChild("icon"))
      if (auto* image = icon->getComponent<engine::UiImage>()) image->setColor(engine::Color::white());
  // The pair (None, "") means no button is selected. The old highlight has to be switched off
  // before the key is cleared, since the key is what finds it.
  if (lastWeaponSelected != ButtonKey{ObjectID::None, ""})
    if (engine::GameObject* highlight = ButtonHighlight(lastWeaponSelected)) highlight->setActive(false);
  lastWeaponSelected = {ObjectID::None, ""};
  SetActive(goBottomLeft, true);
  SetActive(goBottomRight, true);
  SetActive(goTopRight, true);
  cacheStatusMenuItem = false;
  // The time scale and the two flags below change together; resetting only one side would leave
  // the HUD showing a running game while time is still stopped or slowed, or the reverse.
  UltilsFuntion::ChangeTimeScale(scene(), 1.0f);
  if (GameMgr* root = GameMgr::instance(); root && root->generalVariables) {
    root->generalVariables->isPauseGame = false;
    root->generalVariables->isSlowMotion = false;
  }
  SetActive(goToast, false);
  if (engine::Animator* mini = animatorMiniAction.get()) {
    // At the first show the bars' animator is enabled after the HUD: it has its states a
    // frame later.
    if (mini->hasState("Hide")) mini->play("Hide", 1.0f);
    else
      scene()
          .tweens()
          .delayedCall(0.0f,
                       [animator = animatorMiniAction] {
                         // The deferred call holds a Ref and tests it again, as the animator may
                         // be gone by the time it runs.
                         if (engine::Animator* a = animator.get()) a->play("Hide", 1.0f);
                       })
          .clock(engine::TweenClock::Real)
          .owner(this);
  }
  // Drops the held object from the previous show, so the mini bars start without one.
  objectHolding = {};
  currentLevelLiquid = 1.0f;
}

// Slides the catalogue between y = -2 (shown) and y = 850 (hidden) while the icon turns at once.
void UIGameplay::ShowMenuItem(bool isShow) {
  TurnIcon(btShowHideMenuItem, isShow ? 0.0f : 180.0f);
  if (engine::RectTransform* rt = rectContainMenuItem.get()) {
    // Ends a slide still under way; otherwise a quick second press would leave two tweens pulling
    // the panel towards different targets.
    engine::killTweens(*rt);
    engine::tweenAnchoredY(*rt, float(isShow ? targetYShowMenuItem : targetYHideMenuItem), kSlideDuration);
  }
  isShowingItemMenu = isShow;
}

// Opening and closing are not mirror images. Opening ends by selecting the Tool tab through
// OnClickTab; closing hides the liquid panel and switches off the tabs and panels of the
// right-side categories directly.
void UIGameplay::ShowMenuItemTool(bool isShow) {
  engine::log::info(std::string("On Click ShowMenuItemTool ") + (isShow ? "True" : "False"));
  TurnIcon(btShowHideMenuTool, isShow ? 0.0f : 180.0f);
  if (engine::RectTransform* rt = rectContainTabItemTool.get()) {
    engine::killTweens(*rt);
    // Only the height is animated, from 0 to 189 when opening; the current width is passed back
    // unchanged.
    const float height = isShow ? targetYShowMenuItemTool : targetYHideMenuItemTool;
    engine::tweenSizeDelta(*rt, engine::Vec2(rt->sizeDelta().x, height), kSlideDuration);
  }
  isShowingItemTool = isShow;
  if (isShow) {
    OnClickTab(CategoryItemType::Tool, true);
    return;
  }
  HidePanelChangeLevelLiquid();
  for (CategoryItemType c : menuSideRight) {
    // Uses find because operator[] would insert an empty group for a category that has none, and
    // OnScreenStart walks that map.
    const auto it = dictMenuGroupItems.find(c);
    if (it == dictMenuGroupItems.end()) continue;
    SetChildActive(it->second.tab, "active", false);
    SetActive(it->second.panel, false);
  }
}

void UIGameplay::ShowMenuNewItem(bool isShow) {
  engine::log::info(std::string("On Click ShowMenuNewItem ") + (isShow ? "True" : "False"));
  TurnIcon(btShowHideMenuNewItem, isShow ? -90.0f : 90.0f);
  if (engine::RectTransform* rt = rectBottomRight.get()) {
    engine::killTweens(*rt);
    // Moves the whole bottomRight container, to x = -180 when shown and x = -32.5 when hidden, not
    // just the strip inside it.
    engine::tweenAnchoredX(*rt, isShow ? targetXShowMenuNewItem : targetXHideMenuNewItem, kSlideDuration);
  }
  isShowingMenuNewItem = isShow;
}

// Only makes the container active again; its slide position and isShowingItemMenu stay as they
// were.
void UIGameplay::ForceShowMenuItem() {
  if (rectContainMenuItem) rectContainMenuItem->gameObject().setActive(true);
}

// Closes the right-hand menus and the option panels. The left catalogue and the action menu are
// untouched, which is why ResetUI hides the action menu itself.
void UIGameplay::HideAllMenuControll() {
  ShowMenuItemTool(false);
  ShowMenuNewItem(false);
  HidePanelScale();
  HidePanelChangeGravity();
  HidePanelRangeAttack();
  HidePanelChangeLevelLiquid();
  HidePanelSetTeam();
}

// Also true while isShowingAllMenu is false, even with no action menu open, so callers cannot take
// true to mean that the action container is visible.
bool UIGameplay::IsShowingMenuAction() {
  const bool actionShown = rectContainMenuAction && rectContainMenuAction->gameObject().activeSelf();
  return actionShown || !isShowingAllMenu;
}

// A category missing from the map counts as not flipped, and asking does not add it.
bool UIGameplay::categoryFlipStatus(CategoryItemType category) {
  const auto it = categoryFlipStatusMap.find(category);
  return it != categoryFlipStatusMap.end() && it->second;
}

void UIGameplay::ShowToast(const std::string& content) {
  // ResetUI leaves the toast inactive, so it has to be switched on before its animation is played.
  // A second toast restarts the animation and replaces the text.
  if (goToast && !goToast->activeSelf()) goToast->setActive(true);
  if (animatorToastText) animatorToastText->play("Show", 0.0f);
  if (txt_contentToast) txt_contentToast->setText(content);
}

// The slider opens at 0 whatever level is passed in.
void UIGameplay::ShowPanelChangeLevelLiquid(float /*currentLevel*/) {
  SetActive(panelChangeLevelLiquid, true);
  if (sliderChangeLevelLiquid) sliderChangeLevelLiquid->setValue(0.0f);
}

void UIGameplay::HidePanelChangeLevelLiquid() { SetActive(panelChangeLevelLiquid, false); }

// Subscribers are told before currentLevelLiquid is updated, so one that reads the field during
// the event still sees the previous level and should use the value it is given.
void UIGameplay::OnSliderLevelLiquidChange(float value) {
  if (GameEvents* events = GameEvents::Current(); events && events->onChangeLevelLiquid.hasSubscribers())
    events->onChangeLevelLiquid.raise(value);
  currentLevelLiquid = value;
}

// This and the hides below only deactivate their panel, so they may be called when it is already
// hidden or was not found.
void UIGameplay::HidePanelScale() { SetActive(panelResizeObject, false); }
void UIGameplay::HidePanelChangeGravity() { SetActive(panelChangeGravity, false); }
void UIGameplay::HidePanelRangeAttack() { SetActive(panelChangeRangeAttack, false); }
void UIGameplay::HidePanelSetTeam() { SetActive(panelSetTeam, false); }

}  // namespace VelmoFramework
