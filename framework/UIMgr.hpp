#pragma once
// Direct handles to the main screens. Each screen stores itself here in its own creation
// step, so a field is empty until that screen is first shown; screens are pooled and never
// destroyed by the screen system, but the handles still test false if one is.
#include "engine/core/ref.hpp"

namespace VelmoFramework {

class GameMgr;
class UIHome;
class UIGameplay;
class UITutorial;
class UIControllHuman;
class UIModEditor;

// What the start-up asks of the home screen, which lives in a folder above: UIHome
// implements it and stores itself as UIMgr::homeScreen next to uiHome.
class IHomeScreen {
 public:
  // Builds the home screen's new-item strip.
  virtual void LoadItemNew() = 0;

 protected:
  ~IHomeScreen() = default;
};

class UIMgr {
 public:
  explicit UIMgr(GameMgr* root) : gameMgr(root) {}

  GameMgr* gameMgr = nullptr;
  engine::Ref<UIHome> uiHome;
  engine::Ref<IHomeScreen> homeScreen;
  engine::Ref<UIGameplay> uiGameplay;
  engine::Ref<UITutorial> uiTutorial;
  engine::Ref<UIControllHuman> uiControllHuman;
  engine::Ref<UIModEditor> uiModEditor;
};

}  // namespace VelmoFramework
