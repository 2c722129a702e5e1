/*
 * Keeps one process-wide record of render size, window size and dpi, which the setters write and
 * the getters and coordinate mappings read. The size setters clamp to at least 1, so the mappings
 * never divide by zero. internalSizeFor only computes a size; a caller has to pass the result to
 * setSize for it to take effect.
 */
#include "engine/render/screen.hpp"

#include <algorithm>

namespace engine {
namespace {
struct ScreenState {
  int width = 1080;
  int height = 608;
  int windowWidth = 1280;
  int windowHeight = 720;
  float dpi = 96.0f;
};
ScreenState& state() {
  static ScreenState s;
  return s;
}
}  // namespace

Vec2i Screen::internalSizeFor(int w, int h) {
  if (w <= 0 || h <= 0) return {std::max(w, 1), std::max(h, 1)};
  if (w < 1080) return {w, h};
  // A 1280 x 720 window gives 720 * 1080 / 1280 = 607.5, which rounds to the even 608.
  double scaled = double(h) * 1080.0 / double(w);
  int hh = int(roundHalfEven(scaled));
  return {1080, std::max(hh, 1)};
}

int Screen::width() { return state().width; }
int Screen::height() { return state().height; }
float Screen::dpi() { return state().dpi; }

void Screen::setSize(int width, int height) {
  state().width = std::max(width, 1);
  state().height = std::max(height, 1);
}

void Screen::setDpi(float dpi) { state().dpi = dpi > 0.0f ? dpi : 96.0f; }

void Screen::setWindowSize(int width, int height) {
  state().windowWidth = std::max(width, 1);
  state().windowHeight = std::max(height, 1);
}

Vec2i Screen::windowSize() { return {state().windowWidth, state().windowHeight}; }

void Screen::reset() { state() = ScreenState{}; }

Vec2 Screen::windowToScreen(const Vec2& p) {
  const auto& s = state();
  float sx = float(s.width) / float(s.windowWidth);
  float sy = float(s.height) / float(s.windowHeight);
  // The flip uses the window height, so it has to come before the scaling.
  return {p.x * sx, (float(s.windowHeight) - p.y) * sy};
}

Vec2 Screen::screenToWindow(const Vec2& p) {
  const auto& s = state();
  float sx = float(s.windowWidth) / float(s.width);
  float sy = float(s.windowHeight) / float(s.height);
  return {p.x * sx, float(s.windowHeight) - p.y * sy};
}

}  // namespace engine
