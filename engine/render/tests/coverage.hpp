#pragma once
// The picture a frame's batched geometry makes, without a GPU: for each pixel, the
// triangles covering its centre in the order the draw calls put them down (with their
// texture, blend and clip). Two frames with equal layers look the same under any blending.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/draw_list.hpp"

namespace engine::rtest {

struct PixelLayer {
  const Texture* texture = nullptr;
  BlendMode blend = BlendMode::Alpha;
  std::array<std::uint32_t, 3> triangle{};  // vertex indices
  bool operator==(const PixelLayer&) const = default;
};

// Row-major, `width` x `height` pixels from the bottom left.
inline std::vector<std::vector<PixelLayer>> pixelLayers(const FrameGeometry& g, int width, int height) {
  std::vector<std::vector<PixelLayer>> px(size_t(width) * size_t(height));
  auto edge = [](Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
  for (const DrawCall& c : g.transparent) {
    if (c.kind != DrawCall::Kind::Batch) continue;
    for (std::uint32_t k = c.firstIndex; k + 3 <= c.firstIndex + c.indexCount; k += 3) {
      std::array<std::uint32_t, 3> t{g.indices[k], g.indices[k + 1], g.indices[k + 2]};
      Vec2 a(g.vertices[t[0]].position), b(g.vertices[t[1]].position), d(g.vertices[t[2]].position);
      Vec2 lo = glm::min(a, glm::min(b, d)), hi = glm::max(a, glm::max(b, d));
      int x0 = std::max(0, int(std::floor(lo.x))), x1 = std::min(width - 1, int(std::ceil(hi.x)));
      int y0 = std::max(0, int(std::floor(lo.y))), y1 = std::min(height - 1, int(std::ceil(hi.y)));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          Vec2 p(float(x) + 0.5f, float(y) + 0.5f);
          if (c.scissor && !c.scissor->contains(p)) continue;
          float e0 = edge(a, b, p), e1 = edge(b, d, p), e2 = edge(d, a, p);
          bool inside = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
          if (inside) px[size_t(y) * size_t(width) + size_t(x)].push_back({c.texture, c.blend, t});
        }
    }
  }
  return px;
}

}  // namespace engine::rtest
