#pragma once
// The render module's share of the frame: animators (animate phase), particles and trails
// (particles phase), and drawing every camera then the screen overlays (present phase).
// Headless it opens no window and makes no GL context; everything but the GPU still runs.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/window.hpp"

namespace engine {

class Camera;
class GlDevice;
class DebugLines;

struct RenderConfig {
  bool headless = true;
  WindowConfig window;
};

struct FrameStats {
  int cameras = 0;
  int drawCalls = 0;  // batches plus mesh draws, overlays included
  int batches = 0;
  int meshDraws = 0;
  size_t vertices = 0;
  size_t triangles = 0;
};

class RenderSystem : public System {
 public:
  // A failed window or context logs the reason and leaves the system headless.
  explicit RenderSystem(Scene& scene, RenderConfig config = {});
  ~RenderSystem() override;

  bool headless() const { return device_ == nullptr; }
  Window* window() const { return window_.get(); }

  void animate() override;
  void particles() override;
  void present() override;

  // Builds every camera's draw lists and the overlays, and draws them when there is a GPU.
  // present() calls it when there is a window; headless runs call it when they need lists.
  void render();
  const FrameStats& stats() const { return stats_; }
  // Blocks until the GPU has finished everything submitted (benchmarks).
  void waitForGpu();
  // One camera's sorted, batched lists, built now.
  void buildCamera(Camera& camera, FrameGeometry& out);
  // Overlay lists, built now.
  void buildOverlays(FrameGeometry& out);

  // The last rendered frame at the internal size, top row first, alpha forced opaque.
  bool capture(std::vector<std::uint8_t>& rgba, int& width, int& height);
  bool saveScreenshot(const std::string& path, std::string* error = nullptr);
  const TexturePtr& frameTexture() const { return frame_; }

  // Development aid: a line drawn for `seconds` of real time (one frame when 0).
  void debugLine(const Vec3& a, const Vec3& b, const Color& color = Color::white(), float seconds = 0.0f);

  // Matches the screen and frame sizes to the window (called by present()).
  void refreshSize();

 private:
  void drawCamera(Camera& camera);
  Scene& scene_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<GlDevice> device_;
  std::unique_ptr<DebugLines> debug_;
  TexturePtr frame_;
  RenderQueue queue_;
  FrameGeometry geometry_;
  FrameStats stats_;
};

}  // namespace engine
