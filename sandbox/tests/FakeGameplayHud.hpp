#pragma once
// A stand-in for the HUD and the tutorial that records what the arena asks of them and can
// report an open action menu or a flip toggle that is on.
#include <set>
#include <utility>
#include <vector>

#include "sandbox/GameplayHud.hpp"
#include "sandbox/GameplayMgr.hpp"

namespace VelmoFramework::testing {

class FakeGameplayHud : public IGameplayHud, public ITutorialScreen {
 public:
  // Hands itself to `mgr` for its lifetime.
  explicit FakeGameplayHud(GameplayMgr& mgr) : mgr_(mgr) {
    mgr_.hud = this;
    mgr_.tutorial = this;
  }
  ~FakeGameplayHud() override {
    if (mgr_.hud == this) mgr_.hud = nullptr;
    if (mgr_.tutorial == this) mgr_.tutorial = nullptr;
  }
  FakeGameplayHud(const FakeGameplayHud&) = delete;
  FakeGameplayHud& operator=(const FakeGameplayHud&) = delete;

  bool IsShowingMenuAction() override {
    ++menuQueries;
    return menuOpen;
  }
  bool categoryFlipStatus(CategoryItemType category) override { return flipOn.contains(category); }
  void ShowMenuMiniAction(CategoryItemType category, IBaseActionObject*, IGeneralObject*) override {
    miniShown.push_back(category);
  }
  void HideMenuMiniAction() override { ++miniHidden; }
  void ShowMenuAction(CategoryItemType category) override { menusShown.push_back(category); }
  void HideMenuAction() override { ++menuHidden; }
  void HideMenuActionAndMenuItem() override { ++menuAndItemMenuHidden; }
  void ForceShowMenuItem() override { ++itemMenuShown; }
  void HideAllMenuControll() override { ++controlPanelsHidden; }
  void ForceShowTut(TutorialType tutType, bool isShowBtNextPrev) override {
    tutorials.emplace_back(tutType, isShowBtNextPrev);
  }

  bool menuOpen = false;
  std::set<CategoryItemType> flipOn;
  int menuQueries = 0;
  std::vector<CategoryItemType> miniShown;
  int miniHidden = 0;
  std::vector<CategoryItemType> menusShown;
  int menuHidden = 0;
  int menuAndItemMenuHidden = 0;
  int itemMenuShown = 0;
  int controlPanelsHidden = 0;
  std::vector<std::pair<TutorialType, bool>> tutorials;

 private:
  GameplayMgr& mgr_;
};

}  // namespace VelmoFramework::testing
