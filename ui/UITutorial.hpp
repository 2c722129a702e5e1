#pragma once
// The tutorial: a carousel popup of one page per tutorial step, with a row of dots, the
// page's description and next, previous and close buttons. Openers show it and then call
// ForceShowTut on the copy they were given; every page shown is marked done in the
// preferences, which keeps the first-use pages from coming back. The screen is the arena's
// tutorial from its creation to its removal.
//
// Its animator plays "show" on every showing; close plays "hide", whose last event
// "Despawn" returns the popup to its pool (without a "hide" state close returns it at once),
// so no invisible copy is left swallowing touches.
#include <map>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "framework/BaseUI.hpp"
#include "framework/GameEnums.hpp"
#include "sandbox/GameplayHud.hpp"

namespace engine {
class Animator;
class Button;
class RectTransform;
class UiText;
}  // namespace engine

namespace VelmoFramework {

class UITutorial : public BaseUI, public ITutorialScreen {
 public:
  static constexpr float kSlideSeconds = 0.2f;

  // The pages' scale on a screen of that size: 1 unless the screen is wider than the
  // reference 1100:600, then in proportion to its height.
  static float PageScale(float width, float height);

  engine::Ref<engine::Button> btNext;                 // "bt_next"
  engine::Ref<engine::Button> btPrev;                 // "bt_prev"
  engine::Ref<engine::Button> btClose;                // "bt_close"
  engine::Ref<engine::RectTransform> rectContentTut;  // "contentTut": the pages, in carousel order
  engine::Ref<engine::UiText> txtDesciptionTut;       // "txtDesciptionTut"
  engine::Ref<engine::GameObject> trContainDots;      // "containDots": a dot per page, lit by its first child
  engine::Ref<engine::GameObject> dotPrefab;          // "UI/dotUI"
  engine::Ref<engine::Animator> animator;
  int currentIndexTut = 0;
  engine::Vec2 posTutLeft{-1000.0f, 0.0f};
  engine::Vec2 posTutRight{1000.0f, 0.0f};
  std::map<TutorialType, engine::Ref<engine::GameObject>> dictTutObjects;

  void InitScreen() override;
  void OnScreenRemoved() override;
  void GetAllComponents() override;
  void SetUIEvents() override;
  void OnScreenShown() override;

  // Shows the page of `tutType` alone or with the carousel's buttons and dots. A step
  // without a page is logged and the popup goes back to its pool.
  void ForceShowTut(TutorialType tutType, bool isShowBtNextPrev) override;
  // Settles page `index` at the centre with its dot lit and its text, and marks its step done.
  void SnapToTut(int index);
  // Slides to the next (previous) page, wrapping, after settling a slide still running.
  void NextTut();
  void PrevTut();
  // The close button: the tutorial counts as seen, then "hide" plays.
  void Close();
  // Back to the pool.
  void Despawn();

 private:
  void Slide(int step, const engine::Vec2& incomingAt);
  int PageCount() const;
  engine::GameObject* Page(int index) const;
};

}  // namespace VelmoFramework
