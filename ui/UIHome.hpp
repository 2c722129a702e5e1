#pragma once
// The home screen: the first screen after start-up and the one the player comes back to.
// Its play button enters the sandbox; it shows the new-item strip and the arena choice.
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "framework/BaseUI.hpp"
#include "framework/UIMgr.hpp"

namespace engine {
class Button;
class RectTransform;
}  // namespace engine

namespace VelmoFramework {

class UIHome : public BaseUI, public IHomeScreen {
 public:
  static constexpr float kHomeFieldOfView = 25.0f;
  static constexpr float kStripRowHeight = 105.0f;
  static constexpr float kStripMargin = 30.0f;

  // Height of the strip's rectangle for `count` buttons: one row per two.
  static float StripHeight(int count) { return float(count) * 0.5f * kStripRowHeight + kStripMargin; }

  // Builds the new-item strip: one button per new, shown item with a sprite, in category
  // order then table order, under the strip's "GroupItem".
  void LoadItemNew() override;
  // Marks arena `indexMap` chosen: the next play enters it.
  void OnClickMap(int indexMap);

  engine::Ref<engine::Button> btnMod;   // bound by the mod-list screen's owner
  engine::Ref<engine::Button> btnPlay;  // "bt_playModeSandBox"
  engine::Ref<engine::Button> btnExit;
  engine::Ref<engine::Button> btnRate;                        // "bt_rate"
  engine::Ref<engine::GameObject> trContainEvents;            // "containEvents"
  engine::Ref<engine::RectTransform> rectContainMenuNewItem;  // "containMenuNewItem"
  engine::Ref<engine::GameObject> newItemPrefab;              // "UI/newItemPrefab"
  float StartEnterGameTime = 0.0f;

  void InitScreen() override;
  void OnScreenShown() override;
  void LoadPrefab() override;
  void GetAllComponents() override;
  void SetUIEvents() override;
};

}  // namespace VelmoFramework
