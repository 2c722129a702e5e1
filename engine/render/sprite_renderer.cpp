/*
 * Turns a sprite, its draw mode and its size into textured quads. In a frame collect() runs first,
 * drops what cannot be seen and queues one batched item; emit() is called later for that item,
 * cuts the local rectangle with buildSpriteQuads and sends the corners to the writer in world
 * space. Flips mirror about the local origin, where the pivot sits, and bounds() and emit() must
 * apply them alike or culling would not match the picture.
 */
#include "engine/render/sprite_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/codecs.hpp"

namespace engine {
namespace {
struct Segment {
  float p0, p1, uv0, uv1;
};

// One axis: [lo, hi] in local units, border sizes in pixels, the sprite's extent in pixels
// and its texture span.
void segments(float lo, float hi, float borderA, float borderB, float spritePx, float uvLo, float uvHi, float scale,
              SpriteDrawMode mode, std::vector<Segment>& out) {
  out.clear();
  float len = hi - lo;
  float sign = len < 0.0f ? -1.0f : 1.0f;
  float total = std::abs(len);
  float a = borderA * scale, b = borderB * scale;
  // Borders wider than the span shrink together: two of 0.1 in a span of 0.1 get k = 0.5 and
  // become 0.05 each, leaving no centre. Their texture spans stay whole.
  if (a + b > total && a + b > 0.0f) {
    float k = total / (a + b);
    a *= k;
    b *= k;
  }
  float uvPerPx = spritePx > 0.0f ? (uvHi - uvLo) / spritePx : 0.0f;
  float uvA = uvLo + borderA * uvPerPx, uvB = uvHi - borderB * uvPerPx;
  auto push = [&](float from, float to, float u0, float u1) {
    // Drops empty pieces, such as a border of zero or a centre squeezed out by the borders.
    if (to - from <= 1e-7f) return;
    out.push_back({lo + sign * from, lo + sign * to, u0, u1});
  };
  push(0.0f, a, uvLo, uvA);
  float c0 = a, c1 = total - b;
  if (mode == SpriteDrawMode::Tiled) {
    float tile = (spritePx - borderA - borderB) * scale;
    if (tile <= 1e-6f) {
      push(c0, c1, uvA, uvB);
    } else {
      // Caps the count so a tiny tile on a huge rectangle cannot explode.
      int n = 0;
      // With a 100 px sprite, 10 px borders and scale 0.01, a span of 2 units has its centre from
      // 0.1 to 1.9, filled by tiles of 0.8, 0.8 and 0.2; the last takes a quarter of the centre's
      // texture span.
      for (float x = c0; x < c1 - 1e-6f && n < 4096; x += tile, ++n) {
        float e = std::min(x + tile, c1);
        push(x, e, uvA, uvA + (uvB - uvA) * ((e - x) / tile));
      }
    }
  } else {
    push(c0, c1, uvA, uvB);
  }
  push(total - b, total, uvB, uvHi);
}
}  // namespace

void buildSpriteQuads(const Sprite& s, const RectF& rect, SpriteDrawMode mode, float borderScale,
                      std::vector<SpriteQuad>& out) {
  out.clear();
  RectF uv = s.uvRect();
  if (mode == SpriteDrawMode::Simple || (mode == SpriteDrawMode::Sliced && !s.hasBorder())) {
    out.push_back({rect.min(), rect.max(), uv.min(), uv.max()});
    return;
  }
  thread_local std::vector<Segment> xs, ys;
  segments(rect.x, rect.x + rect.width, s.border.x, s.border.z, s.rect.width, uv.x, uv.x + uv.width, borderScale, mode,
           xs);
  auto xsCopy = xs;
  segments(rect.y, rect.y + rect.height, s.border.y, s.border.w, s.rect.height, uv.y, uv.y + uv.height, borderScale,
           mode, ys);
  for (auto& y : ys)
    for (auto& x : xsCopy) out.push_back({Vec2(x.p0, y.p0), Vec2(x.p1, y.p1), Vec2(x.uv0, y.uv0), Vec2(x.uv1, y.uv1)});
}

void SpriteRenderer::reflect(Reflector<SpriteRenderer>& r) {
  r.base<Renderer>()
      .field("sprite", &SpriteRenderer::sprite_)
      .field("color", &SpriteRenderer::color_)
      .field("flipX", &SpriteRenderer::flipX_)
      .field("flipY", &SpriteRenderer::flipY_)
      .field("drawMode", &SpriteRenderer::drawMode_)
      .field("size", &SpriteRenderer::size_);
}

void SpriteRenderer::setSprite(SpritePtr s) { sprite_ = std::move(s); }

RectF SpriteRenderer::localRect() const {
  if (!sprite_) return RectF();
  Vec2 sz = drawMode_ == SpriteDrawMode::Simple ? sprite_->size() : size_;
  // The pivot is a fraction of the size and lands on the local origin: size 2 x 1 with pivot (0.5,
  // 0) starts at (-1, 0).
  Vec2 lo = -sprite_->pivot * sz;
  return RectF(lo.x, lo.y, sz.x, sz.y);
}

Bounds SpriteRenderer::bounds() const {
  const Transform& t = transform();
  RectF r = localRect();
  Vec3 lo(std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), 0.0f);
  Vec3 hi(std::max(r.x, r.x + r.width), std::max(r.y, r.y + r.height), 0.0f);
  // Mirroring [-1, 3] gives [-3, 1]: the ends swap before both change sign, so lo stays the
  // smaller.
  if (flipX_) std::swap(lo.x, hi.x), lo.x = -lo.x, hi.x = -hi.x;
  if (flipY_) std::swap(lo.y, hi.y), lo.y = -lo.y, hi.y = -hi.y;
  const Mat4& m = t.localToWorld();
  Bounds b(Vec3(m * Vec4(lo, 1.0f)), Vec3(0.0f));
  // A rotated sprite needs all its corners in the box; corner 0 has already seeded it.
  for (int i = 1; i < 4; ++i) {
    Vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, 0.0f);
    b.encapsulate(Vec3(m * Vec4(c, 1.0f)));
  }
  return b;
}

void SpriteRenderer::collect(RenderQueue& q) {
  if (!sprite_ || !sprite_->texture || !shouldDraw(q.view())) return;
  const Material& mat = drawMaterial();
  if (color_.a * mat.color().a <= 0.0f) return;
  Bounds b = bounds();
  if (!q.view().visible(b)) return;
  q.addBatched(*this, 0, sprite_->texture.get(),
               mat.shader().blend == BlendMode::Additive ? BlendMode::Additive : BlendMode::Alpha,
               q.view().depthOf(b.center), sortingLayerIndex_, sortingOrder_);
}

void SpriteRenderer::emit(GeometryWriter& w, std::uint32_t) {
  const Mat4& m = transform().localToWorld();
  std::uint32_t c = packColor(color_ * drawMaterial().color());
  float sx = flipX_ ? -1.0f : 1.0f, sy = flipY_ ? -1.0f : 1.0f;
  // The sprite is used without a check here: collect() queues nothing when it is null, so it has
  // to stay set until the item is emitted.
  buildSpriteQuads(*sprite_, localRect(), drawMode_, 1.0f / sprite_->pixelsPerUnit, scratch_);
  for (const SpriteQuad& sq : scratch_) {
    Vec3 p[4] = {Vec3(sq.min.x * sx, sq.min.y * sy, 0), Vec3(sq.max.x * sx, sq.min.y * sy, 0),
                 Vec3(sq.max.x * sx, sq.max.y * sy, 0), Vec3(sq.min.x * sx, sq.max.y * sy, 0)};
    for (auto& v : p) v = Vec3(m * Vec4(v, 1.0f));
    Vec2 uv[4] = {sq.uvMin, Vec2(sq.uvMax.x, sq.uvMin.y), sq.uvMax, Vec2(sq.uvMin.x, sq.uvMax.y)};
    w.quad(p, uv, c);
  }
}

}  // namespace engine
