#pragma once
// Rectangles of the widget tree. A RectTransform sits beside the object's Transform and
// drives its local position: the pivot's place relative to the parent rectangle's pivot,
// in canvas units. The canvas's own transform scales units to screen pixels, so an
// element's Transform::position() is its pivot's screen pixel (origin bottom left, y up).
//
// Anchors are fractions of the parent rectangle; the anchored position is the pivot's
// offset from the pivot-weighted point of the anchor box; the size delta is the size minus
// the anchor box's size. A direct write to the Transform's local position (a move, or a
// re-parent that keeps the world pose) is adopted into the anchored position at the next
// sync, so either way of placing an element sticks.
#include <array>
#include <limits>

#include "engine/core/object.hpp"
#include "engine/render/screen.hpp"

namespace engine {

class Canvas;

// A position written [x, y] or [x, y, z] in templates.
struct PlanarPosition {
  Vec3 v{0.0f};
};
template <>
struct FieldCodec<PlanarPosition> {
  static bool read(const Json& j, PlanarPosition& out, LoadContext& ctx);
  static void copy(PlanarPosition& d, const PlanarPosition& s, const CloneMap&) { d = s; }
};

class RectTransform final : public Component {
 public:
  static void reflect(Reflector<RectTransform>& r);

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 anchoredPosition() const { return Vec2(anchoredPos_.v); }
  Vec3 anchoredPosition3D() const { return anchoredPos_.v; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  // Corners of the rectangle relative to the anchor box's corners.
  Vec2 offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
  Vec2 offsetMax() const { return anchoredPosition() + sizeDelta_ * (Vec2(1.0f) - pivot_); }

  void setAnchorMin(Vec2 v);
  void setAnchorMax(Vec2 v);
  void setAnchors(Vec2 min, Vec2 max);
  void setPivot(Vec2 v);
  void setAnchoredPosition(Vec2 v);
  void setAnchoredPosition3D(Vec3 v);
  void setSizeDelta(Vec2 v);
  // Moving one corner keeps the other: size delta and anchored position are recomputed.
  void setOffsetMin(Vec2 v);
  void setOffsetMax(Vec2 v);
  // Per-component setters: a NaN component keeps its value.
  void setAnchoredPositionKeep(float x, float y, float z = std::numeric_limits<float>::quiet_NaN());
  void setSizeDeltaKeep(float x, float y);
  // Anchors over the whole parent and both offsets zero.
  void stretchToParent();
  // Size in units along both axes, whatever the anchors.
  void setSize(Vec2 size);
  void setWidth(float w);
  void setHeight(float h);

  // The rectangle in local units around the pivot: x = -pivot.x * width, and so on.
  RectF rect() const;
  Vec2 size() const;
  // The same, told the parent rectangle's size (tree walks that carry it down).
  Vec2 sizeWithin(Vec2 parentSize) const {
    return drivenByCanvas_ ? sizeDelta_ : (anchorMax_ - anchorMin_) * parentSize + sizeDelta_;
  }
  RectF rectWithin(Vec2 parentSize) const {
    Vec2 s = sizeWithin(parentSize);
    return RectF(-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y);
  }
  float width() const { return size().x; }
  float height() const { return size().y; }
  RectTransform* parentRect() const;
  // The parent rectangle's size (for a canvas root, or without a parent, zero).
  Vec2 parentSize() const;

  // Screen pixels: the pivot, and the corners (bottom left, top left, top right, bottom
  // right) through scale and rotation.
  Vec3 worldPosition() const;
  void setWorldPosition(Vec3 screenPixel);
  std::array<Vec3, 4> worldCorners() const;
  // Screen-space bounding box of the corners.
  RectF screenRect() const;
  // Screen pixel -> local units with the pivot as origin; false when the transform is
  // degenerate (zero scale).
  bool screenToLocal(Vec2 screen, Vec2& local) const;
  bool containsScreenPoint(Vec2 screen) const;

  // The root canvas above (or on) this element, and its units-to-pixels factor (1 without).
  Canvas* canvas() const;
  float scaleFactor() const;

  // Writes the layout into the Transform's local position (adopting outside writes first).
  void sync();
  // The same for the whole subtree below, in pre-order.
  void syncTree();
  // sync() told the parent rectangle and its size (tree walks that carry them down).
  void syncWithin(const RectTransform* parent, Vec2 parentSize) { syncWith(parent, parentSize); }

  // Set by a canvas on its own root rectangle, which the canvas places itself.
  void setDrivenByCanvas(bool d) { drivenByCanvas_ = d; }
  // A canvas root of `size` units around a centred pivot; the caller syncs the tree.
  void setRootRect(Vec2 size);
  bool drivenByCanvas() const { return drivenByCanvas_; }

  void onEnable() override;
  void copyFrom(const Component& source) override;

 private:
  Vec3 computeLocalPosition() const;
  // With the parent rectangle and its size already known (tree walks pass them down).
  Vec3 computeLocalPosition(const RectTransform* parent, Vec2 parentSize) const;
  void adoptOutsideWrite();
  void adoptOutsideWrite(const RectTransform* parent, Vec2 parentSize);
  void syncWith(const RectTransform* parent, Vec2 parentSize);
  void syncTreeWith(const RectTransform* parent, Vec2 parentSize);
  void changedShape();  // size or pivot changed: children move too

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  PlanarPosition anchoredPos_;
  Vec2 sizeDelta_{100.0f, 100.0f};

  bool drivenByCanvas_ = false;
  bool hasWritten_ = false;
  Vec3 written_{0.0f};  // the local position this rect last wrote
};

}  // namespace engine
