#pragma once
// The screen the game sees: the internal render size (pixels, origin bottom left, y up),
// the dpi, and the mapping from window pixels into it.
#include "engine/core/math.hpp"

namespace engine {

// A rectangle by its lower-left corner and size.
struct RectF {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

  constexpr RectF() = default;
  constexpr RectF(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool contains(const Vec2& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  bool operator==(const RectF&) const = default;
};

class Screen {
 public:
  // Internal size for a window: at least 1080 wide renders at 1080 wide with the height in
  // proportion (halves to even); narrower windows render at their own size.
  static Vec2i internalSizeFor(int windowWidth, int windowHeight);

  static int width();
  static int height();
  static Vec2 size() { return Vec2(float(width()), float(height())); }
  static float dpi();
  // The safe area is the whole screen.
  static RectF safeArea() { return RectF(0, 0, float(width()), float(height())); }

  // Set by the window (or a test). Headless runs keep the default 1080 x 608.
  static void setSize(int width, int height);
  static void setDpi(float dpi);
  static void setWindowSize(int width, int height);
  static Vec2i windowSize();
  static void reset();

  // Window pixel (origin top left, y down) -> screen pixel (origin bottom left, y up).
  static Vec2 windowToScreen(const Vec2& windowPixel);
  static Vec2 screenToWindow(const Vec2& screenPixel);
};

}  // namespace engine
