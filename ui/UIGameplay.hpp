#pragma once
// The in-game HUD: the catalogue (one tab and one panel of item buttons per category, plus
// the mod items' buttons), the new-item strip, the slides that open and shut them, the toast
// and the liquid-level panel. Every show resets it and starts the sandbox's touch-input
// loop, every hide stops the loop. It is the arena's view of the HUD from its creation to
// its removal. It also holds the action menus (a list in the catalogue's place, or a ring that
// follows the selected object), the mini bars of a held object and the option panels.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/render/sprites.hpp"
#include "framework/BaseUI.hpp"
#include "framework/DataMobFile.hpp"
#include "framework/GameDataMgr.hpp"
#include "sandbox/GameplayHud.hpp"

namespace engine {
class Animator;
class Button;
class RectTransform;
class Slider;
class Transform;
class UiText;
}  // namespace engine

namespace VelmoFramework {

class UIGameplay : public BaseUI, public IGameplayHud {
 public:
  // A catalogue button's key: built-in items under (id, ""), mod items under (template, name).
  using ButtonKey = std::pair<ObjectID, std::string>;
  struct MenuGroup {
    engine::Ref<engine::GameObject> tab;
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::RectTransform> groupItem;
  };

  static constexpr float kSlideDuration = 0.3f;
  static constexpr float kPanelRowHeight = 83.0f;
  static constexpr float kPanelMargin = 150.0f;
  static constexpr int kPanelColumns = 3;
  static constexpr float kStripCell = 65.0f;
  static constexpr float kStripSpacing = 10.0f;
  static constexpr float kStripMargin = 130.0f;

  // A menu or mini-bar button: (category, action).
  using ActionKey = std::pair<CategoryItemType, ActionObjectType>;
  using DataAction = VelmoFramework::DataAction;

  // The action menus' geometry.
  static constexpr float kActionRowPitch = 116.0f;
  static constexpr float kActionRowMargin = 40.0f;
  static constexpr int kActionColumns = 3;
  static constexpr float kActionInnerRadius = 130.0f;
  static constexpr float kActionOuterRadius = 213.0f;
  static constexpr float kCircleMenuSize = 350.0f;
  static constexpr float kPanelControllerXCircle = 450.0f;
  static constexpr float kPanelControllerXList = 350.0f;
  static constexpr float kRangeAttackMin = 6.0f;
  static constexpr float kRangeAttackMax = 16.0f;

  // Height of a list menu's row of `buttons` buttons: one line of 116 per three, plus 40.
  static float ActionRowHeight(int buttons);
  // Where a ring button sits: the k-th of n inner buttons, or an outer one at `degrees`
  // (clockwise from straight up).
  static engine::Vec2 InnerRingPosition(int k, int n);
  static engine::Vec2 OuterRingPosition(float degrees);

  // Height of a group panel's content for `buttons` buttons: one row of 83 per three.
  static float PanelHeight(int buttons);
  // Height of the strip's content for `count` new items: one row per two, rounded down.
  static float StripHeight(int count);
  // The categories a mod record may be listed under: the left-side ones with a panel.
  static bool IsModCategory(CategoryItemType category);

  engine::Ref<engine::Button> btnSetting;  // "bt_setting"

  // Fields in the order the HUD declares them.
  engine::Ref<engine::GameObject> goContainTabItemLeft;
  engine::Ref<engine::RectTransform> rectContainTabItemTool;
  engine::Ref<engine::RectTransform> rectContainMenuItem;
  engine::Ref<engine::RectTransform> rectContainMenuTool;
  engine::Ref<engine::RectTransform> rectContainMenuAction;
  engine::Ref<engine::RectTransform> rectContainMenuNewItem;
  engine::Ref<engine::RectTransform> rectBottomRight;
  engine::Ref<engine::GameObject> goBottomRight;
  engine::Ref<engine::GameObject> goBottomLeft;
  engine::Ref<engine::GameObject> goMiddleRight;
  engine::Ref<engine::GameObject> goTopRight;
  bool isShowingAllMenu = true;
  bool isShowingItemMenu = false;
  bool isShowingItemTool = false;
  bool isShowingMenuNewItem = false;
  std::map<CategoryItemType, MenuGroup> dictMenuGroupItems;
  std::map<CategoryItemType, engine::Ref<engine::GameObject>> dictTabMenuRight;
  std::map<CategoryItemType, engine::Ref<engine::GameObject>> dictTabMenuLeft;
  std::vector<CategoryItemType> menuSideRight{CategoryItemType::Power, CategoryItemType::Tool,
                                              CategoryItemType::Weather};
  int targetYHideMenuItem = 850;
  int targetYShowMenuItem = -2;
  float targetYHideMenuItemTool = 0.0f;
  float targetYShowMenuItemTool = 189.0f;
  float targetXHideMenuNewItem = -32.5f;
  float targetXShowMenuNewItem = -180.0f;
  std::map<ButtonKey, engine::Ref<engine::GameObject>> dictButtonWeapons;
  ButtonKey lastWeaponSelected{ObjectID::None, ""};
  bool cacheStatusMenuItem = false;
  engine::Ref<engine::Animator> animatorToastText;
  engine::Ref<engine::UiText> txt_contentToast;
  std::map<CategoryItemType, bool> categoryFlipStatusMap;
  CategoryItemType categorySelected = CategoryItemType::Living;
  float minXMenuAction = 0.0f;
  float maxXMenuAction = 0.0f;
  float minYMenuAction = 0.0f;
  float maxYMenuAction = 0.0f;
  float currentLevelLiquid = 1.0f;
  std::map<std::shared_ptr<DataMobFile>, engine::Ref<engine::GameObject>> dictMobItems;

  // Widgets found with the rest; the action menu fills its own.
  engine::Ref<engine::GameObject> btShowHideMenuItem;     // "bt_ShowHideMenuItem"
  engine::Ref<engine::GameObject> btShowHideMenuTool;     // "bt_showhideTool"
  engine::Ref<engine::GameObject> btShowHideMenuNewItem;  // "bt_showHideNewItem"
  engine::Ref<engine::GameObject> btShowHideAll;          // "bt_ShowHideAll"
  engine::Ref<engine::GameObject> btPauseResume;          // "bt_PauseResume"
  engine::Ref<engine::GameObject> btSlowMotion;           // "bt_SlowMotion"
  engine::Ref<engine::GameObject> btFlip;                 // "bt_flip"
  engine::Ref<engine::GameObject> panelResizeObject;
  engine::Ref<engine::GameObject> panelChangeGravity;
  engine::Ref<engine::GameObject> panelChangeRangeAttack;
  engine::Ref<engine::GameObject> panelSetTeam;
  engine::Ref<engine::GameObject> panelChangeLevelLiquid;  // "panelChangeLevel"
  engine::Ref<engine::Slider> sliderChangeLevelLiquid;     // "SliderLevelWater"
  engine::Ref<engine::GameObject> goToast;                 // "Toast"
  engine::Ref<engine::Animator> animatorMiniAction;        // on "containMiniAction"
  engine::Ref<engine::GameObject> containMiniAction;
  engine::Ref<engine::GameObject> containMenuNewItemGroup;  // the strip's "GroupItem"
  // The held object of the mini bars; the action menu sets it.
  engine::Ref<engine::GameObject> objectHolding;

  // Templates loaded at creation.
  engine::Ref<engine::GameObject> itemPrefab, itemToolPrefab, menuItemPrefab, menuToolPrefab, newItemPrefab;
  engine::Ref<engine::GameObject> menuActionPrefab, menuActionCirclePrefab, itemActionPrefab, itemActionPrefabCircle,
      groupActionItem;

  // The action menus, chosen once at creation: the ring when ShowNewMenuAction is above 0.
  bool isCircleMenuAction = false;
  engine::Ref<engine::RectTransform> rectContainPanelController;  // "containPanelController"
  std::map<CategoryItemType, engine::Ref<engine::GameObject>> dictMenuActionBars;
  std::map<ActionKey, engine::Ref<engine::RectTransform>> dictButtonsActionUI;
  // (left bar, right bar) and (left button, right button).
  std::map<CategoryItemType, std::pair<engine::Ref<engine::GameObject>, engine::Ref<engine::GameObject>>>
      dictMenuMiniActions;
  std::map<ActionKey, std::pair<engine::Ref<engine::GameObject>, engine::Ref<engine::GameObject>>>
      dictButtonMiniActions;
  engine::RoutineHandle corouActionFollow;
  engine::Ref<engine::GameObject> actionFollowTarget;
  // The option panels' widgets; team button i stands for TeamLivingType i.
  std::map<TeamLivingType, engine::Ref<engine::GameObject>> dictButtonSetTeams;
  engine::Ref<engine::Slider> sliderGravity;      // "SliderGravity"
  engine::Ref<engine::UiText> txt_Gravity;        // "txt_gravityScale"
  engine::Ref<engine::Slider> sliderRangeAttack;  // "SliderRangeAttack"
  engine::Ref<engine::UiText> txt_radiusAttack;   // "txt_radiusAttack"

  void InitScreen() override;
  void LoadPrefab() override;
  void GetAllComponents() override;
  void SetUIEvents() override;
  void AddDelegateEvent() override;
  void RemoveDelegateEvent() override;
  void OnScreenStart() override;
  void OnScreenShown() override;
  void OnScreenHidden() override;
  void OnScreenRemoved() override;

  void ResetUI();
  void LoadMobItems();
  void OnClickTab(CategoryItemType groupID, bool forceActive);
  void OnClickItem(CategoryItemType category, ObjectID id);
  void OnClickItemMob(CategoryItemType category, ObjectID id, const std::shared_ptr<DataMobFile>& mob);
  void ShowMenuItem(bool isShow);
  void ShowMenuItemTool(bool isShow);
  void ShowMenuNewItem(bool isShow);
  void ShowToast(const std::string& content);
  bool IsNewItem(ObjectID id) const;
  void OnDeleteMobFileEvent(const std::shared_ptr<DataMobFile>& mob);
  void OnClickNewItem(ObjectID id);

  // The liquid-level panel and the hides of the other option panels.
  void ShowPanelChangeLevelLiquid(float currentLevel);
  void HidePanelChangeLevelLiquid();
  void OnSliderLevelLiquidChange(float value);
  void HidePanelScale();
  void HidePanelChangeGravity();
  void HidePanelRangeAttack();
  void HidePanelSetTeam();

  // The arena's view.
  bool IsShowingMenuAction() override;
  bool categoryFlipStatus(CategoryItemType category) override;
  void ShowMenuMiniAction(CategoryItemType category, IBaseActionObject* held, IGeneralObject* general) override;
  void HideMenuMiniAction() override;
  void ShowMenuAction(CategoryItemType categoryItem) override;
  void HideMenuAction() override;
  void HideMenuActionAndMenuItem() override;
  void ForceShowMenuItem() override;
  void HideAllMenuControll() override;

  // Building the action menus (at creation; tests build fixture tables with them). Each
  // returns the menu it made under the container, or null without a template.
  engine::GameObject* BuildMenuActionList(CategoryItemType category, const std::vector<DataAction>& rows);
  engine::GameObject* BuildMenuActionCircle(CategoryItemType category, const std::vector<DataAction>& rows);
  void BuildMiniActions(CategoryItemType category, const std::vector<DataAction>& rows);

  // Following the selected object with the ring.
  void MakeMenuActionFollow(engine::Transform* target);
  void StopMenuActionFollow();
  // One frame of the follow: the container placed at the target's clamped screen point, or
  // hidden (false: the routine ends) once the target is gone.
  bool FollowStep();
  // Closes the ring (nothing with the list).
  void CloseMenuActionCircle();

  // The dispatch of action buttons; `target` is the held object's for mini-bar buttons.
  void OnClickAction(CategoryItemType categoryItem, ActionObjectType actionType, IBaseActionObject* target);
  void OnPointerDownAction(CategoryItemType categoryItem, ActionObjectType actionType, IBaseActionObject* target);
  void OnPointerUpAction(CategoryItemType categoryItem, ActionObjectType actionType, IBaseActionObject* target);
  // Puts the object the finger last pressed into the hand of an unarmed living human
  // within 1 unit, when a hand can hold it.
  void QuickHoldWeapon();
  // Hands the human of the selection to the control pad.
  void Controll(bool several);

  // The option panels.
  void ShowPanelSetTeam();
  void UpdatePanelSetTeam(TeamLivingType targetTeam);
  void OnClickSetTeam(TeamLivingType teamType);
  void ShowPanelChangeGravity();
  void OnSliderGravityChange(float value);
  void ShowPanelChangeRangeAttack();
  void OnSliderRangeAttackChange(float value);
  void ShowPanelScale();

  // The "active" highlight (a direct child) of an action button, or null.
  engine::GameObject* ActionHighlight(const ActionKey& key) const;

  // The "active" highlight (a direct child) of a catalogue button, or null.
  engine::GameObject* ButtonHighlight(const ButtonKey& key) const;

 private:
  void BuildCategory(CategoryItemType g, int& newCount);
  void SizePanel(const MenuGroup& group) const;
  void SetStripHeight(int count) const;
  void SelectButton(const ButtonKey& key, bool& activeNow, bool& newChoice);
  engine::SpritePtr ModIcon(const DataMobFile& mob);
  IBaseActionObject* HeldActionObject() const;
  void BuildActionMenus();
  void FindPanelWidgets();
  void BindActionButton(engine::GameObject& button, CategoryItemType category, ActionObjectType action, bool mini);
  void SetActionHighlight(CategoryItemType category, ActionObjectType action, bool on);
  void SetMiniHighlight(CategoryItemType category, ActionObjectType action, bool on);
  engine::Routine ieActionFollowTarget();

  struct IconCache {
    std::vector<std::uint8_t> bytes;
    engine::SpritePtr sprite;  // null: refused, the template's icon stays
  };
  std::map<const DataMobFile*, IconCache> modIcons_;
  std::set<const DataMobFile*> refusedMods_;
  engine::Ref<engine::Component> holdingAction_;  // the held object's action component
};

}  // namespace VelmoFramework
