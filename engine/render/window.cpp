/*
 * Opens an SDL window with an OpenGL 3.3 core context and wraps the calls made on it. create()
 * starts the video subsystem, then the window, then the context, and returns null with a message
 * in `error` if a step fails. It tells the gpu layer when a context is alive, and the destructor
 * withdraws that before deleting the context.
 */
#include "engine/render/window.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/render/gpu.hpp"

namespace engine {

std::unique_ptr<Window> Window::create(const WindowConfig& cfg, std::string* error) {
  auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video init failed");
  // SDL reads these attributes when it creates the window and context, so they have to be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (cfg.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (cfg.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::unique_ptr<Window> w(new Window());
  w->window_ =
      SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg.width, cfg.height, flags);
  if (!w->window_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail("cannot open a window");
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    // Copy the message before cleaning up, since later SDL calls can replace it.
    std::string why = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (error) *error = why;
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  SDL_GL_SetSwapInterval(cfg.vsync ? 1 : 0);
  w->fullscreen_ = cfg.fullscreen;
  gpu::setContextAlive(true);
  return w;
}

Window::~Window() {
  // Goes first, so the gpu layer knows before the context disappears.
  gpu::setContextAlive(false);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// In pixels, which on high-DPI displays can exceed the window's size in screen units.
Vec2i Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::setFullscreen(bool on) {
  if (on == fullscreen_) return;
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  fullscreen_ = on;
}

float Window::dpi() const {
  float d = 0.0f;
  int display = SDL_GetWindowDisplayIndex(window_);
  // An unknown display, a failed query or a zero result all fall through to 96.
  if (display >= 0 && SDL_GetDisplayDPI(display, &d, nullptr, nullptr) == 0 && d > 0.0f) return d;
  return 96.0f;
}

}  // namespace engine
