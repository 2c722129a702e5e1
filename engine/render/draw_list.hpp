#pragma once
// CPU side of a frame: renderers put items in a queue, the queue sorts them and writes the
// batched geometry (sprites, lines, particles, text share one vertex format) and mesh draws
// into a FrameGeometry the GL backend replays. Nothing here touches GL.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/geometry.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/screen.hpp"

namespace engine {

class Renderer;

struct BatchVertex {
  Vec3 position;
  Vec2 uv;
  std::uint32_t color;  // RGBA8, red in the lowest byte
};

inline std::uint32_t packColor(const Color& c) {
  auto b = [](float v) { return std::uint32_t(clamp01(v) * 255.0f + 0.5f); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}
inline Color unpackColor(std::uint32_t c) {
  return Color::fromBytes(std::uint8_t(c & 255), std::uint8_t((c >> 8) & 255), std::uint8_t((c >> 16) & 255),
                          std::uint8_t(c >> 24));
}

struct DrawCall {
  enum class Kind : std::uint8_t { Batch, Mesh };
  Kind kind = Kind::Batch;
  BlendMode blend = BlendMode::Alpha;
  const Texture* texture = nullptr;  // batches
  std::uint32_t firstIndex = 0, indexCount = 0;
  const Mesh* mesh = nullptr;  // meshes
  int submesh = 0;
  const Material* material = nullptr;
  Mat4 model{1.0f};
  std::optional<RectF> scissor;  // screen pixels, overlays only
};

struct FrameGeometry {
  std::vector<BatchVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<DrawCall> opaque;       // depth-tested, written
  std::vector<DrawCall> transparent;  // back to front
  void clear() {
    vertices.clear();
    indices.clear();
    opaque.clear();
    transparent.clear();
  }
  size_t drawCalls() const { return opaque.size() + transparent.size(); }
};

struct CameraView;

// Appends triangles to the open batch.
class GeometryWriter {
 public:
  GeometryWriter(FrameGeometry& g, const CameraView& view) : g_(g), view_(view) {}
  const CameraView& view() const { return view_; }
  // Corners in order bottom-left, bottom-right, top-right, top-left.
  void quad(const Vec3 (&p)[4], const Vec2 (&uv)[4], std::uint32_t color);
  void quad(const Vec3 (&p)[4], const Vec2 (&uv)[4], const std::uint32_t (&colors)[4]);
  // Two rows of points (left edge and right edge of a strip), joined into quads.
  void strip(const Vec3* left, const Vec3* right, const Vec2* uvLeft, const Vec2* uvRight, const std::uint32_t* colors,
             size_t count);
  // Raw vertices; returns the index of the first, for triangles().
  std::uint32_t vertices(const BatchVertex* v, size_t n);
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  FrameGeometry& geometry() { return g_; }

 private:
  FrameGeometry& g_;
  const CameraView& view_;
};

// What a camera sees this frame.
struct CameraView {
  Mat4 view{1.0f};
  Mat4 projection{1.0f};
  Mat4 viewProjection{1.0f};
  Vec3 position{0.0f};
  Vec3 forward{0.0f, 0.0f, 1.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint32_t cullingMask = ~0u;
  bool orthographic = false;
  float tanHalfFov = 0.5f;
  float orthographicSize = 5.0f;
  float pixelHeight = 608.0f;
  Vec4 planes[6];  // frustum, normals inward
  bool cull = true;

  void computePlanes();
  // False when the box lies wholly outside the frustum.
  bool visible(const Bounds& worldBounds) const;
  float depthOf(const Vec3& p) const { return glm::dot(p - position, forward); }
  // Screen pixels per world unit at a depth in front of the camera.
  float pixelsPerUnit(float depth) const {
    if (orthographic) return pixelHeight / (2.0f * std::max(orthographicSize, 1e-6f));
    return pixelHeight / (2.0f * std::max(depth, 1e-3f) * tanHalfFov);
  }
  // Unit vector from p towards the eye.
  Vec3 toEye(const Vec3& p) const { return orthographic ? -forward : normalizeSafe(position - p); }
};

class RenderQueue {
 public:
  RenderQueue() = default;
  void begin(const CameraView& view);
  const CameraView& view() const { return view_; }

  // Batched geometry: `r.emit(writer, tag)` is called later, in draw order.
  void addBatched(Renderer& r, std::uint32_t tag, const Texture* texture, BlendMode blend, float depth, int layer,
                  int order);
  // One submesh with its material.
  void addMesh(const Mesh& mesh, int submesh, const Material& material, const Mat4& model, float depth, int layer,
               int order);

  // Sorts and writes everything into `out` (cleared first).
  void build(FrameGeometry& out);
  size_t itemCount() const { return items_.size(); }

 private:
  struct Item {
    int layer;
    int order;
    float depth;
    std::uint32_t textureId;
    BlendMode blend;
    bool isMesh;
    bool opaque;
    std::uint32_t seq;
    Renderer* renderer;
    std::uint32_t tag;
    const Texture* texture;
    std::uint32_t meshIndex;
  };
  struct MeshItem {
    const Mesh* mesh;
    int submesh;
    const Material* material;
    Mat4 model;
  };
  CameraView view_;
  std::vector<Item> items_;
  std::vector<MeshItem> meshes_;
  std::vector<std::uint32_t> order_;
};

}  // namespace engine
