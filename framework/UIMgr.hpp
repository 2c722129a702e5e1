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

class UIMgr {
 public:
  explicit UIMgr(GameMgr* root) : gameMgr(root) {}

  GameMgr* gameMgr = nullptr;
  engine::Ref<UIHome> uiHome;
  engine::Ref<UIGameplay> uiGameplay;
  engine::Ref<UITutorial> uiTutorial;
  engine::Ref<UIControllHuman> uiControllHuman;
  engine::Ref<UIModEditor> uiModEditor;
};

}  // namespace VelmoFramework
