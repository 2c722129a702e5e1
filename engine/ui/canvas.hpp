#pragma once
// Screen-space canvases, canvas groups and rectangular masks.
//
// A canvas matches the width of its reference: it is `referenceWidth` units wide and
// referenceWidth * H / W units high, with W / referenceWidth pixels per unit. Its root
// rectangle is centred on the screen with its pivot in the middle. Canvases draw in order
// of sort order, ties in scene order; hits test the other way round.
//
// A canvas below another canvas is part of its parent's tree: its rectangle is laid out in
// the parent's rectangle like any element's, and it draws and takes hits in the parent's
// sibling order; its own sort order and reference width are not used.
#include "engine/core/object.hpp"
#include "engine/render/screen.hpp"

namespace engine {

class RectTransform;

// Sort orders of the game's canvases: screens, their popups, the general popup, loading,
// the file picker and the advert overlay, bottom to top.
namespace canvas_order {
inline constexpr int kScreen = 0;
inline constexpr int kPopup = 10;
inline constexpr int kPopupGeneral = 20;
inline constexpr int kLoading = 30;
inline constexpr int kFilePicker = 40;
inline constexpr int kAdvert = 100;
}  // namespace canvas_order

// Top canvases are scene roots (or under unmoved, unscaled objects).
class Canvas : public Component {
 public:
  static constexpr float kDefaultReferenceWidth = 1100.0f;
  static void reflect(Reflector<Canvas>& r);

  int sortOrder() const { return sortOrder_; }
  void setSortOrder(int order) { sortOrder_ = order; }
  float referenceWidth() const { return referenceWidth_; }
  void setReferenceWidth(float w);

  // Size in units and the pixels-per-unit factor, for the last screen size seen.
  Vec2 size() const { return size_; }
  float scaleFactor() const { return scale_; }
  Vec2 screenSize() const { return screen_; }
  RectTransform& rectTransform();

  // The nearest enabled canvas above this one, or null for a top canvas.
  Canvas* parentCanvas() const;
  bool nested() const { return parentCanvas() != nullptr; }
  // The top canvas this one belongs to (itself when it is one).
  Canvas* rootCanvas();
  // For a nested canvas: its rectangle is laid out by the parent's tree from now on.
  void handToParent();

  // Places the root rectangle for a screen of `screen` pixels and lays the tree out.
  void refresh(Vec2 screen);
  // Sets the size and scale for `screen` without touching the tree.
  void computeFor(Vec2 screen);

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  int sortOrder_ = 0;
  float referenceWidth_ = kDefaultReferenceWidth;
  Vec2 size_{kDefaultReferenceWidth, 600.0f};
  Vec2 screen_{0.0f};
  float scale_ = 1.0f;
};

// Alpha multiplies down the subtree; `interactable` false makes the widgets below ignore
// input; `blocksRaycasts` false lets hits pass through the whole subtree.
class CanvasGroup final : public Component {
 public:
  static void reflect(Reflector<CanvasGroup>& r);
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Clips the drawing and hit testing of its descendants to its rectangle (screen-aligned
// box of it, as a scissor). Nested masks intersect.
class RectMask final : public Component {
 public:
  static void reflect(Reflector<RectMask>& r);
};

// Product of the group alphas at and above `o` (inactive or disabled groups count as 1).
float groupAlpha(const GameObject& o);
// False when a group at or above `o` is not interactable.
bool groupsAllowInteraction(const GameObject& o);

}  // namespace engine
