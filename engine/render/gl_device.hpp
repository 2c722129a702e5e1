#pragma once
// The GL 3.3 core backend: shaders, buffers, texture and mesh uploads, render targets, and
// the replay of FrameGeometry. Needs a current context; created by the render system only.
#include <cstdint>
#include <set>
#include <vector>

#include "engine/render/draw_list.hpp"

namespace engine {

struct LightSetup {
  Vec3 direction{0.3f, -0.5f, 1.0f};  // where the light travels
  Color color{0.8f, 0.8f, 0.8f, 1.0f};
  Color ambient{0.45f, 0.45f, 0.5f, 1.0f};
  int pointCount = 0;
  Vec4 pointPosRange[4];
  Color pointColor[4];
};

class GlDevice {
 public:
  GlDevice();
  ~GlDevice();
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;
  bool ok() const { return ok_; }

  // Binds a render target (its size decides the pixel grid) and clears inside `viewport`.
  void beginTarget(const Texture& target, const RectF& viewport, bool clearColor, bool clearDepth, const Color& color);
  void draw(const FrameGeometry& g, const Mat4& viewProjection, const LightSetup& lights);
  // Screen-space pass: pixels from the bottom left, no depth.
  void drawOverlay(const FrameGeometry& g, const Texture& target);
  // Scales a target into the window's framebuffer.
  void present(const Texture& source, int windowWidth, int windowHeight);
  void finishTarget(const Texture& target);
  void finish();
  // Logs each kind of GL error once.
  void checkErrors();

  int drawCalls() const { return drawCalls_; }
  void resetCounters() { drawCalls_ = 0; }

 private:
  void bindTexture(const Texture* t, int unit);
  void ensureTarget(const Texture& t);
  void ensureMesh(const Mesh& m);
  void drawMesh(const DrawCall& c, const Mat4& viewProjection, const LightSetup& lights, bool transparent);
  void setBlend(BlendMode b);
  void uploadBatch(const FrameGeometry& g);

  bool ok_ = false;
  std::set<std::uint32_t> reported_;
  std::uint32_t batchProgram_ = 0, meshProgram_ = 0;
  std::uint32_t batchVao_ = 0, batchVbo_ = 0, batchIbo_ = 0;
  int drawCalls_ = 0;
  struct BatchLoc {
    int viewProj = -1, tex = -1;
  } bl_;
  struct MeshLoc {
    int model = -1, viewProj = -1, normalMat = -1, texST = -1, tex = -1, color = -1, lit = -1, lightDir = -1,
        lightColor = -1, ambient = -1, pointCount = -1, pointPos = -1, pointColor = -1;
  } ml_;
};

}  // namespace engine
