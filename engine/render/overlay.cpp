#include "engine/render/overlay.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/registry.hpp"

namespace engine {

namespace {

bool emptyBox(const RectF& r) { return !(r.width > 0.0f && r.height > 0.0f); }

// Shared pixels are what matters, so boxes that only touch do not overlap.
bool overlapping(const RectF& a, const RectF& b) {
  if (emptyBox(a) || emptyBox(b)) return false;
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

RectF hullOf(const RectF& a, const RectF& b) {
  if (emptyBox(a)) return b;
  if (emptyBox(b)) return a;
  float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return RectF(x0, y0, x1 - x0, y1 - y0);
}

// What a call can cover on screen: its vertices' box, inside its clip.
RectF coverOf(const DrawCall& c, const FrameGeometry& g) {
  if (c.indexCount == 0) return RectF();
  Vec2 lo(1e30f), hi(-1e30f);
  const std::uint32_t* idx = g.indices.data() + c.firstIndex;
  for (std::uint32_t k = 0; k < c.indexCount; ++k) {
    const Vec3& p = g.vertices[idx[k]].position;
    lo = glm::min(lo, Vec2(p));
    hi = glm::max(hi, Vec2(p));
  }
  if (c.scissor) {
    // The pixels the GL scissor keeps: its corner rounded down, its size up.
    const Vec2 at(std::floor(c.scissor->x), std::floor(c.scissor->y));
    const Vec2 size(std::ceil(std::max(0.0f, c.scissor->width)), std::ceil(std::max(0.0f, c.scissor->height)));
    lo = glm::max(lo, at);
    hi = glm::min(hi, at + size);
  }
  return RectF(lo.x, lo.y, std::max(0.0f, hi.x - lo.x), std::max(0.0f, hi.y - lo.y));
}

bool sameState(const DrawCall& a, const DrawCall& b) {
  return a.texture == b.texture && a.blend == b.blend && a.scissor == b.scissor;
}

// Reused between frames, so merging allocates nothing once warm.
struct MergeScratch {
  std::vector<RectF> cover;     // per call
  std::vector<int> next;        // per call: the next call of its batch, or -1
  std::vector<int> head, tail;  // per batch
  std::vector<RectF> hull;      // per batch: the box around its calls
  std::vector<std::uint32_t> indices;
  std::vector<DrawCall> calls;
};

}  // namespace

GeometryWriter& OverlayWriter::begin(const Texture* texture, BlendMode blend) {
  if (!texture) texture = Texture::white().get();
  if (open_) {
    DrawCall& c = g_.transparent.back();
    c.indexCount = std::uint32_t(g_.indices.size()) - c.firstIndex;
    if (c.texture == texture && c.blend == blend && c.scissor == scissor_) return writer_;
  }
  if (open_ && g_.transparent.back().indexCount == 0) g_.transparent.pop_back();
  DrawCall c;
  c.kind = DrawCall::Kind::Batch;
  c.texture = texture;
  c.blend = blend;
  c.scissor = scissor_;
  c.firstIndex = std::uint32_t(g_.indices.size());
  g_.transparent.push_back(c);
  open_ = true;
  return writer_;
}

void OverlayWriter::quad(const Texture* texture, const Vec3 (&p)[4], const Vec2 (&uv)[4], std::uint32_t color,
                         BlendMode blend) {
  begin(texture, blend).quad(p, uv, color);
}

void OverlayWriter::flush() {
  if (open_) {
    DrawCall& c = g_.transparent.back();
    c.indexCount = std::uint32_t(g_.indices.size()) - c.firstIndex;
    if (c.indexCount == 0) g_.transparent.pop_back();
    open_ = false;
  }
  if (merge_) mergeSegment();
  segmentStart_ = g_.transparent.size();
}

// Greedy and order-preserving: a call joins the latest earlier batch of its state when no
// call of the batches after that one overlaps it, else it opens a batch at the end. Within
// a batch calls keep their order, and any two calls that overlap keep theirs.
void OverlayWriter::mergeSegment() {
  const size_t first = std::min(segmentStart_, g_.transparent.size());
  const size_t n = g_.transparent.size() - first;
  if (n < 2) return;
  thread_local MergeScratch s;
  const DrawCall* calls = g_.transparent.data() + first;
  s.cover.resize(n);
  s.next.assign(n, -1);
  s.head.clear();
  s.tail.clear();
  s.hull.clear();
  for (size_t i = 0; i < n; ++i) {
    const RectF box = coverOf(calls[i], g_);
    s.cover[i] = box;
    int target = -1;
    for (size_t b = s.head.size(); b-- > 0;) {
      if (sameState(calls[s.head[b]], calls[i])) {
        target = int(b);
        break;
      }
      if (!overlapping(s.hull[b], box)) continue;
      bool blocked = false;
      for (int m = s.head[b]; m >= 0 && !blocked; m = s.next[size_t(m)]) blocked = overlapping(s.cover[size_t(m)], box);
      if (blocked) break;
    }
    if (target < 0) {
      s.head.push_back(int(i));
      s.tail.push_back(int(i));
      s.hull.push_back(box);
    } else {
      s.next[size_t(s.tail[size_t(target)])] = int(i);
      s.tail[size_t(target)] = int(i);
      s.hull[size_t(target)] = hullOf(s.hull[size_t(target)], box);
    }
  }
  if (s.head.size() == n) return;
  const std::uint32_t base = calls[0].firstIndex;
  s.indices.clear();
  s.calls.clear();
  for (int h : s.head) {
    DrawCall c = calls[size_t(h)];
    c.firstIndex = base + std::uint32_t(s.indices.size());
    for (int m = h; m >= 0; m = s.next[size_t(m)]) {
      const DrawCall& part = calls[size_t(m)];
      const std::uint32_t* from = g_.indices.data() + part.firstIndex;
      s.indices.insert(s.indices.end(), from, from + part.indexCount);
    }
    c.indexCount = base + std::uint32_t(s.indices.size()) - c.firstIndex;
    s.calls.push_back(c);
  }
  std::copy(s.indices.begin(), s.indices.end(), g_.indices.begin() + std::ptrdiff_t(base));
  g_.transparent.resize(first);
  g_.transparent.insert(g_.transparent.end(), s.calls.begin(), s.calls.end());
}

ScreenOverlay::~ScreenOverlay() { detachOverlay(); }

void ScreenOverlay::attachOverlay(Scene& scene) {
  if (overlayScene_) return;
  overlayScene_ = &scene;
  RenderRegistry::of(scene).overlays.add(this, overlaySlot_);
}

void ScreenOverlay::detachOverlay() {
  if (!overlayScene_) return;
  RenderRegistry::of(*overlayScene_).overlays.remove(overlaySlot_);
  overlayScene_ = nullptr;
}

}  // namespace engine
