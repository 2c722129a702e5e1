#pragma once
// The SDL window with its GL 3.3 core context. Never made in headless runs.
#include <memory>
#include <string>

#include "engine/core/math.hpp"

struct SDL_Window;

namespace engine {

struct WindowConfig {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool resizable = true;
  bool vsync = false;
  std::string title = "Tumble";
};

class Window {
 public:
  // Null with a reason when SDL video or the GL context cannot be had.
  static std::unique_ptr<Window> create(const WindowConfig& config, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdlWindow() const { return window_; }
  // Drawable size in pixels.
  Vec2i drawableSize() const;
  void swap();
  void setTitle(const std::string& title);
  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  float dpi() const;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
};

}  // namespace engine
