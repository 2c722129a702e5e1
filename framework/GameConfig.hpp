#pragma once
// Tuning numbers, per-category action lists, tutorial texts and colours. Everything is
// fixed at build time except PathSaveModFile (set by the root at start-up) and the two
// living-item lists (filled once by the game-data tables while the item table loads).
// The tables are constant-initialised, so they are safe to read from any static context.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/geometry.hpp"
#include "engine/core/math.hpp"
#include "framework/GameEnums.hpp"

namespace VelmoFramework {

class GameConfig {
  using A = ActionObjectType;

 public:
  GameConfig() = delete;

  // --- Constants ---------------------------------------------------------------------
  static constexpr float TIME_HIDE_POPUP_TEXT = 3.0f;  // real seconds a toast stays
  static constexpr float DelayEnterGame = 4.0f;        // real seconds of the loading wait
  static constexpr float MinScaleObject = 0.3f;
  static constexpr float MaxScaleObject = 5.0f;
  static constexpr float MinZoomCamera = 15.0f;  // field of view, degrees
  static constexpr float MaxZoomCamera = 70.0f;
  static constexpr float DEFAULT_ZOOM_CAM_GAMEPLAY = 25.0f;
  static constexpr float deltaTimeDoubleClick = 0.4f;
  static constexpr float MinDistanceDragObject = 0.09f;
  static constexpr float PercentXYDragObject = 0.2f;
  static constexpr float MaxDeltaTimeTouchSpawnItem = 0.45f;
  static constexpr float MaxDeltaDistanceTouchClick = 0.035f;  // world units
  static constexpr float MaxDeltaTimeTouchDragSelect = 0.5f;
  static constexpr float MinDistanceConnectTool = 0.1f;
  static constexpr float TimeScaleSlowMotion = 0.2f;
  static constexpr float DefaultFixedDeltaTime = 0.02f;  // physics step at time scale 1
  static constexpr bool IsRenderInsideSafeArea = true;
  static constexpr float RadiusSyringeAutoFly = 5.0f;
  static constexpr float MinRangeHumanAutoAttack = 3.0f;
  static constexpr float MaxRangeHumanAutoAttack = 8.0f;
  static constexpr float MIN_ZOOM_MOD_EDITOR = 0.1f;
  static constexpr float MAX_ZOOM_MOD_EDITOR = 1.0f;
  static constexpr float DEFAULT_ZOOM_MOD_EDITOR = 0.35f;
  static constexpr float MIN_SCALE_TEXTURE_MOD = 0.15f;
  static constexpr float MAX_SCALE_TEXTURE_MOD = 1.85f;
  static constexpr std::string_view ModExtension = "tumblemob";  // without the dot
  static constexpr std::string_view LINK_RATE_ANDROID =
      "https://play.google.com/store/apps/details?id=com.velmo.tumble";
  static constexpr std::string_view LINK_RATE_IOS = "https://apps.apple.com/app/tumble/id6450000000";

  // Declared for completeness; nothing depends on them (the rate prompt reads its times
  // from the named settings instead).
  static constexpr bool IS_REALEASE = true;
  static constexpr int GAME_VERSION_CODE = 0;
  static constexpr float PARA_QUALITY_HIGH = 1.2f;
  static constexpr float PARA_QUALITY_MEDIUM = 1.0f;
  static constexpr float PARA_QUALITY_LOW = 0.8f;
  static constexpr float ANGLE_CAMERA = 0.0f;
  static constexpr bool IsBuildMapMode = false;
  static constexpr bool IsOffAds = false;
  static constexpr float TotalTimeInSecssionShowRate = 90.0f;
  static constexpr float TotalTimePlayShowRate = 300.0f;

  // --- Action lists by category ------------------------------------------------------
  // The full list fills the action menu of a selected object, the mini list the bar shown
  // while it is held. Power, Tool and Weather have none; no list holds Record or Crawl.
  static constexpr std::array actionLiving{A::Active, A::AutoAttack,   A::Controll, A::ChangeGravity, A::Flip,
                                           A::Resize, A::CameraFollow, A::SetTeam,  A::Freeze,        A::Clean,
                                           A::Walk,   A::Sit,          A::CleanAnim};
  static constexpr std::array miniActionLiving{A::Freeze};
  static constexpr std::array actionStabbing{A::Active, A::Freeze, A::ChangeGravity, A::CameraFollow,
                                             A::Flip,   A::Resize, A::Clean};
  static constexpr std::array miniActionStabbing{A::Active, A::Freeze, A::QuickHoldWeapon};
  static constexpr std::array actionFireArm{A::Active,       A::AutoAim, A::Freeze, A::ChangeGravity,
                                            A::CameraFollow, A::Flip,    A::Resize, A::Clean};
  static constexpr std::array miniActionFireArm{A::Active, A::AutoAim, A::Freeze, A::QuickHoldWeapon};
  static constexpr std::array actionExplosive{A::Active, A::Freeze, A::ChangeGravity, A::CameraFollow,
                                              A::Flip,   A::Resize, A::Clean};
  static constexpr std::array miniActionExplosive{A::Active, A::Freeze};
  static constexpr std::array actionMaterial{A::Freeze, A::ChangeGravity, A::CameraFollow,
                                             A::Flip,   A::Resize,        A::Clean};
  static constexpr std::array miniActionMaterial{A::Freeze};
  static constexpr std::array actionChemical{A::Active, A::Freeze, A::ChangeGravity, A::CameraFollow,
                                             A::Flip,   A::Resize, A::Clean};
  static constexpr std::array miniActionChemical{A::Active, A::Freeze};
  static constexpr std::array actionVehicle{A::Active, A::Freeze, A::ChangeGravity, A::CameraFollow,
                                            A::Flip,   A::Resize, A::Clean};
  static constexpr std::array miniActionVehicle{A::Active, A::Freeze};
  static constexpr std::array actionClothes{A::Freeze, A::ChangeGravity, A::CameraFollow, A::Flip, A::Resize, A::Clean};
  static constexpr std::array miniActionClothes{A::Freeze};
  static constexpr std::array actionMechanics{A::Active, A::Freeze, A::ChangeGravity, A::CameraFollow,
                                              A::Flip,   A::Resize, A::Clean};
  static constexpr std::array miniActionMechanics{A::Active, A::Freeze};

  // The lists above by category; empty for Power, Tool and Weather. The spans view the
  // static arrays, so every holder shares the same storage.
  static std::span<const ActionObjectType> ActionsOfCategory(CategoryItemType category);
  static std::span<const ActionObjectType> MiniActionsOfCategory(CategoryItemType category);

  // --- Grid, colours, screen ---------------------------------------------------------
  // The eight neighbours of a grid cell, in the order the pixel-colour test visits them.
  static constexpr std::array<engine::Vec2i, 8> IndexsAroundTile{
      engine::Vec2i(-1, 1), engine::Vec2i(-1, 0), engine::Vec2i(-1, -1), engine::Vec2i(1, 1),
      engine::Vec2i(1, 0),  engine::Vec2i(1, -1), engine::Vec2i(0, -1),  engine::Vec2i(0, 1)};
  static constexpr engine::Color ColorHighlightYellow = engine::Color::fromBytes(255, 255, 0, 50);
  static constexpr engine::Color ColorHighlightBlue = engine::Color::fromBytes(0, 104, 255, 90);
  // Reference resolution of the screens, in canvas units.
  static constexpr engine::Vec2 OriginScreenResolution{1100.0f, 600.0f};
  static constexpr engine::Color32 ColorOffBloom{222, 222, 222, 255};
  static constexpr engine::Vec2i MaxSizeIconMod{256, 256};  // pixels of a mod's icon
  static constexpr engine::Vec2i MaxSizeItemMod{64, 64};    // pixels of a mod part's drawing

  // --- Multiple selection ------------------------------------------------------------
  // The menu of the highest-ranked category is shown. Power, Tool and Weather are unranked.
  static constexpr std::array<std::pair<CategoryItemType, int>, 9> PriorityMenuActionCategory{{
      {CategoryItemType::Material, 0},
      {CategoryItemType::Clothes, 1},
      {CategoryItemType::Vehicle, 2},
      {CategoryItemType::Mechanics, 3},
      {CategoryItemType::Chemical, 4},
      {CategoryItemType::Explosive, 5},
      {CategoryItemType::Stabbing, 6},
      {CategoryItemType::FireArm, 7},
      {CategoryItemType::Living, 8},
  }};
  static std::optional<int> PriorityOfCategory(CategoryItemType category);
  // The ranked category with the highest rank among `categories`; unranked ones are
  // skipped, and a list without a ranked category gives none.
  static std::optional<CategoryItemType> MenuCategoryOf(std::span<const CategoryItemType> categories);

  // --- Tutorial ------------------------------------------------------------------------
  // Shown by the tutorial screen exactly as written.
  static constexpr std::array<std::pair<TutorialType, std::string_view>, 12> DescriptionTutorials{{
      {TutorialType::DropItem, "Select item and tap to drop object"},
      {TutorialType::HoldAndUseMiniBar, "Hold the item and use mini action"},
      {TutorialType::ShowMenuAction, "Double tap to character/item show menu action"},
      {TutorialType::HumanHoldWeapon, "Double tap to character/item and click active"},
      {TutorialType::MultilSelect, "Hold in 0.5s and drag to select multil object"},
      {TutorialType::HumanAutoAttack, "Double tap to character and click Auto attack"},
      {TutorialType::UseConnectTool, "Create links by selecting wire and pointing at items"},
      {TutorialType::ResizeObject, "Double tap to character/item and click resize"},
      {TutorialType::UsePower, "Choose power and click on map to use"},
      {TutorialType::ActiveSyringe, "Move syringe nearby tomato man and active to fly target"},
      {TutorialType::WearClothes, "Move clothes trigger human to wear it"},
      {TutorialType::UseYonduArrow, "Human can hold and active it to attack other living."},
  }};
  // The step's text; empty for an undeclared step.
  static std::string_view DescriptionTutorial(TutorialType type);

  // --- Filled at run time ------------------------------------------------------------
  // Every item whose data row has category Living, in table order.
  static inline std::vector<ObjectID> itemsLiving;
  // The living items whose data row marks them as humans, in table order.
  static inline std::vector<ObjectID> humansId;
  // Folder of the mod files: the persistent data folder + "/ModFiles/", set at start-up.
  static inline std::string PathSaveModFile;

  static std::string_view LinkRateGame() { return LINK_RATE_ANDROID; }
};

}  // namespace VelmoFramework
