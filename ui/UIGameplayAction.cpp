// The HUD's action side: building the action menus (list or ring) and the mini bars,
// showing them with the selection's states, the ring's follow routine, and hiding.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/pointer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/RemoteConfigMgr.hpp"
#include "framework/UltilsFuntionImage.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "ui/HudWidgets.hpp"
#include "ui/UIGameplay.hpp"

namespace VelmoFramework {

using hud::Data;
using hud::Gameplay;

using hud::Find;
using hud::FindComponent;
using hud::SetActive;

namespace {

// A missing child or one without a UiText is skipped, so templates may leave out labels.
void SetText(engine::GameObject* root, std::string_view name, const std::string& text) {
  if (auto* label = FindComponent<engine::UiText>(root, name)) label->setText(text);
}

// Gives null when the prefab or the parent is missing, so callers test the result once instead of
// checking both inputs first.
engine::GameObject* Instantiate(engine::Scene& scene, const engine::Ref<engine::GameObject>& prefab,
                                engine::GameObject* parent) {
  return prefab && parent ? scene.instantiateLocal(*prefab, parent) : nullptr;
}

// An object without a RectTransform keeps the position its template gave it.
void Place(engine::GameObject& o, engine::Vec2 position) {
  if (auto* rt = o.getComponent<engine::RectTransform>()) rt->setAnchoredPosition(position);
}

float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

}  // namespace

// Adding kActionColumns - 1 before the integer division rounds the line count up: with 4 columns,
// 4 buttons take one line and 5 take (5 + 3) / 4 = 2. A row with no buttons has zero lines and is
// as high as the margin alone.
float UIGameplay::ActionRowHeight(int buttons) {
  const int lines = (buttons + kActionColumns - 1) / kActionColumns;
  return float(lines) * kActionRowPitch + kActionRowMargin;
}

// Spreads n buttons evenly. Sine goes to x and cosine to y, so button 0 sits at the top and the
// rest run clockwise: of 4 buttons, k = 1 is at 90 degrees, or (radius, 0). The max keeps n = 0
// from dividing by zero.
engine::Vec2 UIGameplay::InnerRingPosition(int k, int n) {
  const float b = Radians(float(k) * 360.0f / float(std::max(n, 1)));
  return {kActionInnerRadius * std::sin(b), kActionInnerRadius * std::cos(b)};
}

// Uses the same convention as the inner ring, zero at the top and clockwise, but takes the angle
// as given: 180 degrees lands at (0, -radius).
engine::Vec2 UIGameplay::OuterRingPosition(float degrees) {
  const float a = Radians(degrees);
  return {kActionOuterRadius * std::sin(a), kActionOuterRadius * std::cos(a)};
}

// Null means an unknown key, an empty button reference or a button with no "active" child. It uses
// find, not the index operator, so asking about an unknown key adds no entry.
engine::GameObject* UIGameplay::ActionHighlight(const ActionKey& key) const {
  const auto it = dictButtonsActionUI.find(key);
  if (it == dictButtonsActionUI.end() || !it->second) return nullptr;
  return it->second->gameObject().findChild("active");
}

void UIGameplay::SetActionHighlight(CategoryItemType category, ActionObjectType action, bool on) {
  SetActive(ActionHighlight({category, action}), on);
}

// Each mini action has one button in the left bar and one in the right; both are set here so the
// two copies agree.
void UIGameplay::SetMiniHighlight(CategoryItemType category, ActionObjectType action, bool on) {
  const auto it = dictButtonMiniActions.find({category, action});
  if (it == dictButtonMiniActions.end()) return;
  hud::SetChildActive(it->second.first.get(), "active", on);
  hud::SetChildActive(it->second.second.get(), "active", on);
}

// Both references that ShowMenuMiniAction fills must still resolve. The held object is kept as a
// Component, so it has to be cast back to the action interface here, and null means there is
// nothing to act on.
IBaseActionObject* UIGameplay::HeldActionObject() const {
  engine::Component* held = holdingAction_.get();
  return held && objectHolding ? dynamic_cast<IBaseActionObject*>(held) : nullptr;
}

void UIGameplay::BindActionButton(engine::GameObject& button, CategoryItemType category, ActionObjectType action,
                                  bool mini) {
  // A mini-bar button acts on the held object of the moment of the press.
  auto target = [this, mini]() { return mini ? HeldActionObject() : nullptr; };
  // The target is worked out when the listener runs, not when it is bound, because one mini button
  // serves whatever is held at that time. Buttons of the full menus pass null.
  if (auto* b = button.getComponent<engine::Button>())
    b->addListener([this, category, action, target] { OnClickAction(category, action, target()); });
  // Other actions are complete with the click; Active also needs to know when the press begins and
  // ends.
  if (action != ActionObjectType::Active) return;
  auto* trigger = button.getComponent<engine::EventTrigger>();
  // A trigger already on the template is reused, and one is added only where there is none.
  if (!trigger) trigger = button.addComponent<engine::EventTrigger>();
  trigger->add(engine::PointerKind::Down,
               [this, category, action, target] { OnPointerDownAction(category, action, target()); });
  // A cancelled Up (an advert card over the press, a focus loss) is a release too, so a
  // held gun never keeps firing.
  trigger->add(engine::PointerKind::Up,
               [this, category, action, target] { OnPointerUpAction(category, action, target()); });
}

// Runs as set-up for the whole action side: the menu style is settled first, because the
// container's shape, the panel offset and the choice of builder below depend on it.
void UIGameplay::BuildActionMenus() {
  engine::GameObject* container = rectContainMenuAction ? &rectContainMenuAction->gameObject() : nullptr;
  if (!container) return;
  // Any value above zero picks the ring; zero or less picks the list.
  isCircleMenuAction = RemoteConfigMgr::GetValueRemoteConfig<float>(RemoteKey::ShowNewMenuAction) > 0.0f;
  if (isCircleMenuAction) {
    engine::RectTransform& rt = *rectContainMenuAction;
    // With pivot and anchors at the centre, the anchored position is the offset of the ring's
    // middle from the parent's middle, which is what FollowStep moves each frame. As the two
    // anchors coincide, the size delta is the full size.
    rt.setPivot({0.5f, 0.5f});
    rt.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt.setSizeDelta({kCircleMenuSize, kCircleMenuSize});
  }
  rectContainPanelController =
      engine::Ref<engine::RectTransform>(FindComponent<engine::RectTransform>(container, "containPanelController"));
  // Only x depends on the menu style; the y from the layout is kept.
  if (engine::RectTransform* panels = rectContainPanelController.get())
    panels->setAnchoredPosition(
        {isCircleMenuAction ? kPanelControllerXCircle : kPanelControllerXList, panels->anchoredPosition().y});

  GameDataMgr* data = Data();
  if (!data) return;
  for (const auto& [category, actions] : data->dictActionOfCategoryItem) {
    std::vector<DataAction> rows;
    // One category whose actions cannot be read is logged and skipped, so the others still get
    // their menus. It then has no entry in dictMenuActionBars, and ShowMenuAction reports that
    // when asked for it.
    try {
      rows = data->GetActionsCategoryItem(category);
    } catch (const std::exception& e) {
      engine::log::error(
          std::string("UIGameplay: the action menu of ") + std::string(engine::enumName(category)) + ": " + e.what(),
          &gameObject());
      continue;
    }
    engine::GameObject* menu =
        isCircleMenuAction ? BuildMenuActionCircle(category, rows) : BuildMenuActionList(category, rows);
    if (!menu) continue;
    // Menus start hidden, and ShowMenuAction switches on one at a time.
    menu->setActive(false);
    dictMenuActionBars[category] = engine::Ref<engine::GameObject>(menu);
  }
  for (const auto& [category, actions] : data->dictMiniActionOfCategoryItem) {
    std::vector<DataAction> rows;
    // An action with no entry in dictDataActions is left out, and the rest keep their listed
    // order.
    for (ActionObjectType action : actions)
      if (const auto it = data->dictDataActions.find(action); it != data->dictDataActions.end())
        rows.push_back(it->second);
    BuildMiniActions(category, rows);
  }
}

// Groups neighbouring actions of the same kind into rows, then sets the heights from the buttons
// really made. Only neighbours are joined: kinds A, A, B, A give three rows of 2, 1 and 1 buttons,
// so the order of the data decides the grouping.
engine::GameObject* UIGameplay::BuildMenuActionList(CategoryItemType category, const std::vector<DataAction>& rows) {
  engine::GameObject* container = rectContainMenuAction ? &rectContainMenuAction->gameObject() : nullptr;
  engine::GameObject* menu = Instantiate(scene(), menuActionPrefab, container);
  engine::GameObject* content = menu ? Find(menu->transform(), "Content") : nullptr;
  // Without "Content" there is nowhere to put rows, so the bare menu is returned, or null if even
  // that could not be made.
  if (!content) return menu;
  struct Row {
    engine::GameObject* row;
    int buttons;
  };
  std::vector<Row> made;
  CategoryAction kind = CategoryAction::None;
  for (const DataAction& r : rows) {
    // A new row whenever the kind changes, and always before the first button, so a first
    // action of kind None still gets one.
    if (made.empty() || r.category != kind) {
      engine::GameObject* row = Instantiate(scene(), groupActionItem, content);
      if (!row) return menu;
      made.push_back({row, 0});
      kind = r.category;
    }
    engine::GameObject* button = Instantiate(scene(), itemActionPrefab, made.back().row);
    if (!button) continue;
    // Counted only after the button exists, so a failed one takes up no room in the row's height.
    ++made.back().buttons;
    button->setName(std::string(engine::enumName(r.actionId)) + "__" + button->name());
    if (!r.spritePath.empty())
      hud::SetChildSprite(button, "icon", UltilsFuntionImage::LoadSpriteFromPath(r.spritePath));
    SetText(button, "txt_item", r.name);
    hud::SetChildActive(button, "active", false);
    BindActionButton(*button, category, r.actionId, false);
    // The category is part of the key, because the same action can appear in several menus with a
    // separate button in each.
    dictButtonsActionUI[{category, r.actionId}] =
        engine::Ref<engine::RectTransform>(button->getComponent<engine::RectTransform>());
  }
  // The content is as high as its rows plus the gaps between them. Three rows with a spacing of 10
  // add 2 * 10 = 20 to the sum of the row heights.
  float total = 0.0f;
  for (const Row& r : made) {
    const float h = ActionRowHeight(r.buttons);
    if (auto* rt = r.row->getComponent<engine::RectTransform>()) rt->setSizeDelta({rt->sizeDelta().x, h});
    total += h;
  }
  const auto* layout = content->getComponent<engine::VerticalLayout>();
  const float spacing = layout ? layout->spacing : 0.0f;
  // The size is unsigned, so without this test an empty menu would turn size - 1 into a huge
  // number.
  if (!made.empty()) total += spacing * float(made.size() - 1);
  if (auto* rt = content->getComponent<engine::RectTransform>()) rt->setSizeDelta({rt->sizeDelta().x, total});
  return menu;
}

// Places ordinary actions evenly on the inner ring and the isOfRound2 ones on the outer ring at
// their own angle, each with a segment behind it.
engine::GameObject* UIGameplay::BuildMenuActionCircle(CategoryItemType category, const std::vector<DataAction>& rows) {
  engine::GameObject* container = rectContainMenuAction ? &rectContainMenuAction->gameObject() : nullptr;
  engine::GameObject* menu = Instantiate(scene(), menuActionCirclePrefab, container);
  if (!menu) return nullptr;
  const engine::Ref<engine::GameObject> segment(engine::TemplateLibrary::of(scene()).load("UI/partRound2Action"));
  // The inner count is needed before the loop, since the step between buttons is 360 / n.
  const int n = int(std::count_if(rows.begin(), rows.end(), [](const DataAction& r) { return !r.isOfRound2; }));
  int k = 0;
  for (const DataAction& r : rows) {
    engine::GameObject* button = Instantiate(scene(), itemActionPrefabCircle, menu);
    if (!button) continue;
    button->setName(std::string(engine::enumName(r.actionId)) + "__" + button->name());
    if (!r.spritePath.empty()) {
      const engine::SpritePtr sprite = UltilsFuntionImage::LoadSpriteFromPath(r.spritePath);
      // The highlighted look has its own icon and label, so both are filled twice; otherwise the
      // button would lose its picture or text when lit.
      hud::SetChildSprite(button, "icon", sprite);
      hud::SetChildSprite(button->findChild("active"), "icon", sprite);
    }
    SetText(button, "txt_item", r.name);
    SetText(button, "txt_item_active", r.name);
    hud::SetChildActive(button, "active", false);
    if (r.isOfRound2) {
      const engine::Vec2 at = OuterRingPosition(r.angleOfCircle);
      if (engine::GameObject* part = Instantiate(scene(), segment, menu)) {
        // Made after some of the buttons, the segment would come later in sibling draw order and
        // cover them; as first sibling it lies underneath.
        part->setAsFirstSibling();
        Place(*part, at);
        // The sign is turned because ring angles run clockwise and positive z rotation runs
        // counter-clockwise. An angle of 0 gives -90 and an angle of 90 gives -180.
        part->transform().setLocalEulerAngles(engine::Vec3(0.0f, 0.0f, -(r.angleOfCircle + 90.0f)));
      }
      Place(*button, at);
    } else {
      // k moves on only for inner buttons, so an outer action in the middle of the list leaves no
      // gap in the inner ring.
      Place(*button, InnerRingPosition(k++, n));
    }
    BindActionButton(*button, category, r.actionId, false);
    dictButtonsActionUI[{category, r.actionId}] =
        engine::Ref<engine::RectTransform>(button->getComponent<engine::RectTransform>());
  }
  return menu;
}

// Builds two matching bars per category: child 0 of the container holds the left one and child 1
// the right one, so at least two children are required. If either bar fails, nothing is registered
// and ShowMenuMiniAction finds no bars for the category.
void UIGameplay::BuildMiniActions(CategoryItemType category, const std::vector<DataAction>& rows) {
  engine::GameObject* mini = containMiniAction.get();
  if (!mini || mini->childCount() < 2) return;
  engine::TemplateLibrary& library = engine::TemplateLibrary::of(scene());
  const engine::Ref<engine::GameObject> leftPrefab(library.load("UI/leftMenuAction"));
  const engine::Ref<engine::GameObject> rightPrefab(library.load("UI/rightMenuAction"));
  engine::GameObject* right = Instantiate(scene(), rightPrefab, mini->child(1));
  engine::GameObject* left = Instantiate(scene(), leftPrefab, mini->child(0));
  if (!left || !right) return;
  for (engine::GameObject* bar : {left, right})
    if (auto* rt = bar->getComponent<engine::RectTransform>()) rt->stretchToParent();
  for (const DataAction& r : rows) {
    engine::GameObject* pair[2] = {nullptr, nullptr};
    for (int side = 0; side < 2; ++side) {
      engine::GameObject* button = Instantiate(scene(), itemActionPrefab, side == 0 ? left : right);
      if (!button) continue;
      // QuickHoldWeapon gets a fixed name because ShowMenuMiniAction looks the button up by it to
      // show or hide it.
      button->setName(r.actionId == ActionObjectType::QuickHoldWeapon
                          ? std::string("ActionQuickHold")
                          : std::string(engine::enumName(r.actionId)) + "__" + button->name());
      if (!r.spritePath.empty())
        hud::SetChildSprite(button, "icon", UltilsFuntionImage::LoadSpriteFromPath(r.spritePath));
      // The mini bars show icons only, so the label of the shared button template is switched off.
      SetActive(Find(button->transform(), "txt_item"), false);
      hud::SetChildActive(button, "active", false);
      BindActionButton(*button, category, r.actionId, true);
      pair[side] = button;
    }
    // A side whose button could not be made is stored as an empty reference, keeping the left and
    // right places fixed.
    dictButtonMiniActions[{category, r.actionId}] = {engine::Ref<engine::GameObject>(pair[0]),
                                                     engine::Ref<engine::GameObject>(pair[1])};
  }
  dictMenuMiniActions[category] = {engine::Ref<engine::GameObject>(left), engine::Ref<engine::GameObject>(right)};
}

// Opens the menu of one category and makes highlights and side panels match the selection. A
// single object shows its own states; with several, or with none, the panels close and the
// highlights are cleared.
void UIGameplay::ShowMenuAction(CategoryItemType categoryItem) {
  const auto menu = dictMenuActionBars.find(categoryItem);
  // Returns before anything is changed, so whatever menu was showing stays as it was.
  if (menu == dictMenuActionBars.end()) {
    engine::log::error("UIGameplay: no action menu for category " + std::string(engine::enumName(categoryItem)),
                       &gameObject());
    return;
  }
  GameplayMgr* gm = Gameplay();
  engine::GameObject* selected = gm ? gm->objectSelected.get() : nullptr;
  // This comes before the container is switched on below, because the follow routine opens by
  // hiding it. In list mode the action menu takes the place of the item menu instead.
  if (isCircleMenuAction) MakeMenuActionFollow(selected ? &selected->transform() : nullptr);
  else if (rectContainMenuItem) rectContainMenuItem->gameObject().setActive(false);

  if (rectContainMenuAction) rectContainMenuAction->gameObject().setActive(true);
  HidePanelSetTeam();
  // Everything goes off before the wanted menu goes on, so two categories never show together in
  // the shared container.
  for (const auto& [category, bar] : dictMenuActionBars) SetActive(bar.get(), false);
  SetActive(menu->second.get(), true);

  // A multi-selection list of zero or one entries still counts as single, provided there is a
  // selected object.
  const bool single = gm && gm->multilObjectSelected.size() <= 1 && selected;
  if (single) {
    if (auto* action = selected->getComponentInChildren<IBaseActionObject>(true)) {
      for (const auto& [a, on] : action->GetStateAllAction()) {
        // An action without a button in this menu is passed over entirely, which leaves its side
        // panel alone as well.
        if (!dictButtonsActionUI.count({categoryItem, a})) continue;
        SetActionHighlight(categoryItem, a, on);
        // These three actions have a settings panel that opens and closes with their state.
        if (a == ActionObjectType::AutoAttack) on ? ShowPanelChangeRangeAttack() : HidePanelRangeAttack();
        else if (a == ActionObjectType::ChangeGravity) on ? ShowPanelChangeGravity() : HidePanelChangeGravity();
        else if (a == ActionObjectType::Resize) on ? ShowPanelScale() : HidePanelScale();
      }
    }
    // Placed after the loop so that it has the last word: outside Living the range panel closes
    // even if the object reports AutoAttack as on.
    if (categoryItem != CategoryItemType::Living) HidePanelRangeAttack();
    return;
  }
  // From here on there is no single state to show, so the panels that edit one object are closed.
  HidePanelChangeGravity();
  HidePanelScale();
  HidePanelRangeAttack();
  if (categoryItem == CategoryItemType::Living) {
    // One object with a body part is enough: of three selected, a single match keeps the Controll
    // button visible.
    bool anyPart = false;
    if (gm)
      for (const auto& o : gm->multilObjectSelected)
        if (o && o->getComponentInChildren<BaseBodyPartController>(true)) anyPart = true;
    if (const auto it = dictButtonsActionUI.find({categoryItem, ActionObjectType::Controll});
        it != dictButtonsActionUI.end() && it->second)
      SetActive(&it->second->gameObject(), anyPart);
  }
  // Every category alike: a menu shown for several objects has no stale highlight.
  for (const auto& [key, button] : dictButtonsActionUI)
    if (key.first == categoryItem) SetActionHighlight(key.first, key.second, false);
}

// Starts tracking a new target. The old routine is stopped first, so two never move the container
// at once. A null target is allowed and makes FollowStep hide the menu and finish.
void UIGameplay::MakeMenuActionFollow(engine::Transform* target) {
  StopMenuActionFollow();
  actionFollowTarget = engine::Ref<engine::GameObject>(target ? &target->gameObject() : nullptr);
  // The target is already stored, but no routine is started while the HUD is inactive.
  if (!gameObject().activeInHierarchy()) return;
  corouActionFollow = startRoutine(ieActionFollowTarget());
}

void UIGameplay::StopMenuActionFollow() { stopRoutine(corouActionFollow); }

// Hides the container, then repeats FollowStep once a frame until it returns false.
engine::Routine UIGameplay::ieActionFollowTarget() {
  if (rectContainMenuAction) rectContainMenuAction->gameObject().setActive(false);
  while (FollowStep()) co_await engine::wait::nextFrame();
}

// Moves the menu to the target's place on screen. It returns false only when the target is gone,
// which ends the routine; every other obstacle just skips the frame.
bool UIGameplay::FollowStep() {
  engine::RectTransform* container = rectContainMenuAction.get();
  engine::GameObject* target = actionFollowTarget.get();
  if (!target) {
    if (container) container->gameObject().setActive(false);
    return false;
  }
  const engine::Camera* camera = engine::Camera::main(scene());
  engine::RectTransform* space = container ? container->parentRect() : nullptr;
  // A missing container also gives a null space, so past this line the container is known to
  // exist.
  if (!camera || !space) return true;
  const engine::Vec3 screen = camera->worldToScreenPoint(target->transform().position());
  engine::Vec2 local;
  // The anchored position is measured in the parent's space, so the screen point must be converted
  // before it is used.
  if (!space->screenToLocal(engine::Vec2(screen.x, screen.y), local)) return true;
  // Keeps the menu in its allowed area when the target nears or leaves the edge: with limits -300
  // and 300, an x of 450 becomes 300. Each minimum must not exceed its maximum, or std::clamp is
  // undefined.
  local.x = std::clamp(local.x, minXMenuAction, maxXMenuAction);
  local.y = std::clamp(local.y, minYMenuAction, maxYMenuAction);
  container->setAnchoredPosition(local);
  return true;
}

// Has no effect in list mode. In ring mode the follow routine stops along with the menu.
void UIGameplay::CloseMenuActionCircle() {
  if (!isCircleMenuAction) return;
  StopMenuActionFollow();
  if (rectContainMenuAction) rectContainMenuAction->gameObject().setActive(false);
}

// Hides the container and ends the follow in either mode, unlike CloseMenuActionCircle.
void UIGameplay::HideMenuAction() {
  engine::log::warn("HideMenuAction");
  if (rectContainMenuAction) rectContainMenuAction->gameObject().setActive(false);
  StopMenuActionFollow();
}

// In ring mode only the item menu is hidden: the ring stays by its target and keeps following it.
void UIGameplay::HideMenuActionAndMenuItem() {
  if (!isCircleMenuAction && rectContainMenuAction) rectContainMenuAction->gameObject().setActive(false);
  if (rectContainMenuItem) rectContainMenuItem->gameObject().setActive(false);
}

// Records what is held, then shows the bars of its category. The held references are what the mini
// buttons resolve on a press, so they are set even if the category turns out to have no bars.
void UIGameplay::ShowMenuMiniAction(CategoryItemType category, IBaseActionObject* held, IGeneralObject* general) {
  // A cross-cast from the interface to the engine component behind it. A null held object gives
  // null here and so clears both references.
  auto* component = dynamic_cast<engine::Component*>(held);
  holdingAction_ = engine::Ref<engine::Component>(component);
  objectHolding = engine::Ref<engine::GameObject>(component ? &component->gameObject() : nullptr);
  // All bars go off before the lookup, so a category without bars leaves none of the previous ones
  // showing.
  for (const auto& [c, bars] : dictMenuMiniActions) {
    SetActive(bars.first.get(), false);
    SetActive(bars.second.get(), false);
  }
  const auto it = dictMenuMiniActions.find(category);
  if (it == dictMenuMiniActions.end()) return;
  engine::GameObject* left = it->second.first.get();
  engine::GameObject* right = it->second.second.get();
  SetActive(left, true);
  SetActive(right, true);
  // Only the left bar is asked, because both bars are built from the same action list.
  if (general && left && left->findChild("ActionQuickHold")) {
    const bool canHold = general->IsHumanCanHold();
    hud::SetChildActive(left, "ActionQuickHold", canHold);
    hud::SetChildActive(right, "ActionQuickHold", canHold);
  }
  // Highlights are read from the held object's present state; without one there is nothing to read
  // and this is skipped.
  if (GameDataMgr* data = Data(); data && held)
    if (const auto list = data->dictMiniActionOfCategoryItem.find(category);
        list != data->dictMiniActionOfCategoryItem.end())
      for (ActionObjectType action : list->second) SetMiniHighlight(category, action, held->GetStateAction(action));
  if (engine::Animator* animator = animatorMiniAction.get()) animator->play("Show", 0.0f);
}

// The bars stay active and the animation takes them away. With the references cleared, a press in
// the meantime finds no held object and passes null.
void UIGameplay::HideMenuMiniAction() {
  if (engine::Animator* animator = animatorMiniAction.get()) animator->play("Hide", 0.0f);
  objectHolding = {};
  holdingAction_ = {};
}

}  // namespace VelmoFramework
