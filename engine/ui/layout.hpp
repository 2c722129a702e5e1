#pragma once
// Layout groups place their active children (inactive ones are skipped but stay children).
// The UI system lays out every active group before events and again before drawing, so
// adding, removing, reordering, activating or deactivating children shows at the next
// layout; layoutNow() does it at once. Children are anchored to the group's top left.
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/object.hpp"

namespace engine {

class RectTransform;

ENGINE_ENUM(
    ChildAlignment, std::uint8_t,
    (UpperLeft)(UpperCenter)(UpperRight)(MiddleLeft)(MiddleCenter)(MiddleRight)(LowerLeft)(LowerCenter)(LowerRight))
ENGINE_ENUM(GridCorner, std::uint8_t, (UpperLeft)(UpperRight)(LowerLeft)(LowerRight))
ENGINE_ENUM(GridAxis, std::uint8_t, (Horizontal)(Vertical))

class LayoutGroup : public Component {
 public:
  static void reflect(Reflector<LayoutGroup>& r);

  // Left, right, top, bottom, in units.
  Vec4 padding{0.0f};
  ChildAlignment childAlignment = ChildAlignment::UpperLeft;
  // Size this rectangle to the children along these axes before placing them.
  bool fitWidth = false;
  bool fitHeight = false;

  // The children that take part, in order (a buffer of the group's, valid until the next
  // call, so a layout allocates nothing once warm).
  const std::vector<RectTransform*>& layoutChildren() const;
  // The size the children need, padding included.
  virtual Vec2 preferredSize() const = 0;
  // Places the children.
  virtual void layout() = 0;
  // Fits (when asked) and places now.
  void layoutNow();
  // Applies fitWidth / fitHeight.
  void applyFit();

 protected:
  // Fraction along the free space that the alignment puts the block at (0 left / top).
  Vec2 alignmentFraction() const;
  // Puts a child's top-left corner at `topLeft` (x right, y down from the group's top
  // left) with size `size`.
  static void place(RectTransform& child, Vec2 topLeft, Vec2 size);
  Vec2 innerSize() const;

 private:
  mutable std::vector<RectTransform*> children_;
};

class GridLayout : public LayoutGroup {
 public:
  static void reflect(Reflector<GridLayout>& r);
  Vec2 cellSize{100.0f, 100.0f};
  Vec2 spacing{0.0f};
  GridCorner startCorner = GridCorner::UpperLeft;
  GridAxis startAxis = GridAxis::Horizontal;
  // Fixed column count; 0 fits as many as the width allows.
  int columns = 0;

  int columnCount(int childCount) const;
  Vec2 preferredSize() const override;
  void layout() override;
};

class VerticalLayout : public LayoutGroup {
 public:
  static void reflect(Reflector<VerticalLayout>& r);
  float spacing = 0.0f;
  // Children take the inner width.
  bool controlChildWidth = false;
  Vec2 preferredSize() const override;
  void layout() override;
};

class HorizontalLayout : public LayoutGroup {
 public:
  static void reflect(Reflector<HorizontalLayout>& r);
  float spacing = 0.0f;
  // Children take the inner height.
  bool controlChildHeight = false;
  Vec2 preferredSize() const override;
  void layout() override;
};

}  // namespace engine
