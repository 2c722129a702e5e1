/*
 * Positions a group's active children in a grid, a column or a row, and can first resize the group
 * to fit them. layoutNow() runs applyFit() before layout(), because placement reads the group's
 * size through innerSize(). The layouts work in coordinates that run down from the group's top
 * left, and place() alone converts these to anchored positions with y up. The fit and the
 * placement both collect children through layoutChildren(), which refills one shared buffer.
 */
#include "engine/ui/layout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_cast.hpp"

namespace engine {

void LayoutGroup::reflect(Reflector<LayoutGroup>& r) {
  r.field("padding", &LayoutGroup::padding)
      .field("childAlignment", &LayoutGroup::childAlignment)
      .field("fitWidth", &LayoutGroup::fitWidth)
      .field("fitHeight", &LayoutGroup::fitHeight);
}

const std::vector<RectTransform*>& LayoutGroup::layoutChildren() const {
  std::vector<RectTransform*>& out = children_;
  out.clear();
  const GameObject& o = gameObject();
  for (size_t i = 0; i < o.childCount(); ++i) {
    GameObject* c = o.child(i);
    if (c->destroyed() || !c->activeSelf()) continue;
    if (auto* r = ui_detail::exactComponent<RectTransform>(*c)) out.push_back(r);
  }
  return out;
}

// Relies on the enum's order, three columns by three rows: MiddleRight is 5, so 5 % 3 = 2 gives x
// 1.0 and 5 / 3 = 1 gives y 0.5.
Vec2 LayoutGroup::alignmentFraction() const {
  int i = static_cast<int>(childAlignment);
  return Vec2(float(i % 3) * 0.5f, float(i / 3) * 0.5f);
}

// Goes negative when the padding exceeds the rectangle, or when the group has no RectTransform.
Vec2 LayoutGroup::innerSize() const {
  auto* r = ui_detail::exactComponent<RectTransform>(gameObject());
  Vec2 s = r ? r->size() : Vec2(0.0f);
  return s - Vec2(padding.x + padding.y, padding.z + padding.w);
}

// Both anchors share one point, so sizeDelta is the child's whole size. With topLeft (10, 20),
// size (100, 50) and a centred pivot the position is (60, -45). Values are written only when they
// differ, so a settled layout leaves its children untouched.
void LayoutGroup::place(RectTransform& child, Vec2 topLeft, Vec2 size) {
  const Vec2 corner(0.0f, 1.0f);
  if (child.anchorMin() != corner || child.anchorMax() != corner) child.setAnchors(corner, corner);
  if (child.sizeDelta() != size) child.setSizeDelta(size);
  Vec2 p = child.pivot();
  Vec2 pos(topLeft.x + p.x * size.x, -topLeft.y - (1.0f - p.y) * size.y);
  if (child.anchoredPosition() != pos) child.setAnchoredPosition(pos);
}

void LayoutGroup::applyFit() {
  if (!fitWidth && !fitHeight) return;
  auto* r = ui_detail::exactComponent<RectTransform>(gameObject());
  if (!r) return;
  Vec2 want = preferredSize(), have = r->size();
  Vec2 size(fitWidth ? want.x : have.x, fitHeight ? want.y : have.y);
  if (size != have) r->setSize(size);
}

void LayoutGroup::layoutNow() {
  applyFit();
  layout();
}

// ---- grid ----

void GridLayout::reflect(Reflector<GridLayout>& r) {
  r.base<LayoutGroup>()
      .field("cellSize", &GridLayout::cellSize)
      .field("spacing", &GridLayout::spacing)
      .field("startCorner", &GridLayout::startCorner)
      .field("startAxis", &GridLayout::startAxis)
      .field("columns", &GridLayout::columns);
}

int GridLayout::columnCount(int n) const {
  int cols = columns;
  if (cols <= 0) {
    float pitch = cellSize.x + spacing.x;
    // There is one gap fewer than there are columns, so a spacing is added to the width before
    // dividing: width 320 with cells of 100 and gaps of 10 gives 330 / 110 = 3. The small term
    // keeps rounding from losing an exact fit.
    cols = pitch > 0.0f ? int(std::floor((innerSize().x + spacing.x + 1e-3f) / pitch)) : 1;
  }
  return std::clamp(cols, 1, std::max(n, 1));
}

Vec2 GridLayout::preferredSize() const {
  int n = int(layoutChildren().size());
  // A fixed count is not limited to the number of children here, so four columns with two children
  // still ask for four cells of width, while layout() centres or aligns only the two in use.
  int cols = columns > 0 ? columns : columnCount(n);
  int rows = n > 0 ? (n + cols - 1) / cols : 0;
  auto extent = [](int count, float cell, float gap) {
    return count > 0 ? float(count) * cell + float(count - 1) * gap : 0.0f;
  };
  return Vec2(padding.x + padding.y + extent(cols, cellSize.x, spacing.x),
              padding.z + padding.w + extent(rows, cellSize.y, spacing.y));
}

void GridLayout::layout() {
  const auto& kids = layoutChildren();
  int n = int(kids.size());
  if (n == 0) return;
  int cols = columnCount(n);
  // Rounds up, so a part-filled last row counts: 7 children in 3 columns need 3 rows.
  int rows = (n + cols - 1) / cols;
  if (startAxis == GridAxis::Vertical) {
    // Column-major: fill each column top to bottom first.
    cols = std::min(cols, (n + rows - 1) / rows);
  }
  Vec2 block(float(cols) * cellSize.x + float(cols - 1) * spacing.x,
             float(rows) * cellSize.y + float(rows - 1) * spacing.y);
  // The free space is negative when the block is too large, and the overflow is then shared out by
  // the same fraction: centred, it sticks out equally on both sides.
  Vec2 origin = Vec2(padding.x, padding.z) + (innerSize() - block) * alignmentFraction();
  bool right = startCorner == GridCorner::UpperRight || startCorner == GridCorner::LowerRight;
  bool lower = startCorner == GridCorner::LowerLeft || startCorner == GridCorner::LowerRight;
  for (int i = 0; i < n; ++i) {
    int c = startAxis == GridAxis::Horizontal ? i % cols : i / rows;
    int r = startAxis == GridAxis::Horizontal ? i / cols : i % rows;
    // Mirrors the cell within the block: with 3 columns, column 0 becomes 2.
    if (right) c = cols - 1 - c;
    if (lower) r = rows - 1 - r;
    Vec2 tl = origin + Vec2(float(c) * (cellSize.x + spacing.x), float(r) * (cellSize.y + spacing.y));
    place(*kids[size_t(i)], tl, cellSize);
  }
}

// ---- lists ----

void VerticalLayout::reflect(Reflector<VerticalLayout>& r) {
  r.base<LayoutGroup>()
      .field("spacing", &VerticalLayout::spacing)
      .field("controlChildWidth", &VerticalLayout::controlChildWidth);
}

Vec2 VerticalLayout::preferredSize() const {
  const auto& kids = layoutChildren();
  float w = 0.0f, h = 0.0f;
  for (size_t i = 0; i < kids.size(); ++i) {
    Vec2 s = kids[i]->size();
    w = std::max(w, s.x);
    h += s.y + (i ? spacing : 0.0f);
  }
  // Children take their width from the group here, so the present width is handed back and
  // fitWidth changes nothing.
  if (controlChildWidth) w = innerSize().x;
  return Vec2(w + padding.x + padding.y, h + padding.z + padding.w);
}

void VerticalLayout::layout() {
  const auto& kids = layoutChildren();
  if (kids.empty()) return;
  Vec2 inner = innerSize();
  Vec2 af = alignmentFraction();
  float total = 0.0f;
  for (size_t i = 0; i < kids.size(); ++i) total += kids[i]->size().y + (i ? spacing : 0.0f);
  // With an inner height of 200 and children of 50 and 30 spaced by 10, the total is 90, so middle
  // alignment starts 55 below the top padding.
  float y = padding.z + (inner.y - total) * af.y;
  for (RectTransform* k : kids) {
    Vec2 s = k->size();
    if (controlChildWidth) s.x = inner.x;
    float x = padding.x + (inner.x - s.x) * af.x;
    place(*k, Vec2(x, y), s);
    y += s.y + spacing;
  }
}

void HorizontalLayout::reflect(Reflector<HorizontalLayout>& r) {
  r.base<LayoutGroup>()
      .field("spacing", &HorizontalLayout::spacing)
      .field("controlChildHeight", &HorizontalLayout::controlChildHeight);
}

Vec2 HorizontalLayout::preferredSize() const {
  const auto& kids = layoutChildren();
  float w = 0.0f, h = 0.0f;
  for (size_t i = 0; i < kids.size(); ++i) {
    Vec2 s = kids[i]->size();
    h = std::max(h, s.y);
    w += s.x + (i ? spacing : 0.0f);
  }
  // As in the vertical list, the group's own height is returned, so fitHeight has no effect on it.
  if (controlChildHeight) h = innerSize().y;
  return Vec2(w + padding.x + padding.y, h + padding.z + padding.w);
}

void HorizontalLayout::layout() {
  const auto& kids = layoutChildren();
  if (kids.empty()) return;
  Vec2 inner = innerSize();
  Vec2 af = alignmentFraction();
  float total = 0.0f;
  for (size_t i = 0; i < kids.size(); ++i) total += kids[i]->size().x + (i ? spacing : 0.0f);
  float x = padding.x + (inner.x - total) * af.x;
  for (RectTransform* k : kids) {
    Vec2 s = k->size();
    // The child then fills the inner height, which leaves no free space for the vertical alignment
    // below.
    if (controlChildHeight) s.y = inner.y;
    float y = padding.z + (inner.y - s.y) * af.y;
    place(*k, Vec2(x, y), s);
    x += s.x + spacing;
  }
}

}  // namespace engine
