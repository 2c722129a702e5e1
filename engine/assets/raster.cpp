/*
 * Draws vector paths into a float RGBA canvas with antialiased edges. A Path records commands,
 * flatten() turns them into straight-edged contours, and strokeOutline() turns contours into
 * overlapping polygons when a line is wanted. Fills and strokes then meet in fillPolygons(), which
 * applies the canvas transform and builds edges, and rasterize() measures how much of each pixel
 * they cover and blends the paint in. Canvas pixels are premultiplied throughout; pixel() and
 * toImage() convert back to straight alpha. The scratch rows cover_ and run_ are shared by all
 * draws and must be all zero whenever a new row starts.
 */
#include "engine/assets/raster.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

// ---- Affine2 ----

Affine2 Affine2::operator*(const Affine2& o) const {
  // Composes so that o acts first and this transform second. The linear part has columns (a, b)
  // and (c, d), and (e, f) is the translation.
  return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

Affine2 Affine2::inverse() const {
  const float det = determinant();
  // A transform that flattens the plane has no inverse; a default Affine2 is returned instead of
  // dividing by almost zero.
  if (std::fabs(det) < 1e-12f) return {};
  const float id = 1.0f / det;
  Affine2 r;
  r.a = d * id;
  r.b = -b * id;
  r.c = -c * id;
  r.d = a * id;
  // The new translation is the inverted linear part applied to (-e, -f), so it needs r.a to r.d
  // set first.
  r.e = -(r.a * e + r.c * f);
  r.f = -(r.b * e + r.d * f);
  return r;
}

float Affine2::maxScale() const {
  // Largest singular value of [[a c] [b d]].
  const float p = a * a + b * b, q = c * c + d * d, r = a * c + b * d;
  // p, q and r are the entries of the matrix times its transpose, and mean + dev is its larger
  // eigenvalue. A scale by (3, 2) gives p 9, q 4, r 0, then 6.5 + 2.5 = 9 and the root 3.
  const float mean = 0.5f * (p + q);
  const float dev = std::sqrt(std::max(0.0f, 0.25f * (p - q) * (p - q) + r * r));
  return std::sqrt(mean + dev);
}

Affine2 Affine2::rotate(float degrees) {
  const float r = degrees * kDeg2Rad;
  const float cs = std::cos(r), sn = std::sin(r);
  return {cs, sn, -sn, cs, 0, 0};
}

Affine2 Affine2::rotateAbout(float degrees, const Vec2& o) {
  // Read right to left: move o to the origin, turn, move back. The point o itself stays fixed.
  return translate(o.x, o.y) * rotate(degrees) * translate(-o.x, -o.y);
}

// ---- Paint ----

Paint Paint::solid(const Color& c) {
  Paint p;
  p.color = c;
  return p;
}

Paint Paint::linear(const Vec2& from, const Vec2& to, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = Kind::Linear;
  p.start = from;
  p.end = to;
  p.stops = std::move(stops);
  // at() needs ascending offsets. The stable sort keeps stops of equal offset in the order given,
  // so two stops at 0.5 make a hard edge from the first colour to the second.
  std::stable_sort(p.stops.begin(), p.stops.end(), [](auto& x, auto& y) { return x.offset < y.offset; });
  return p;
}

Paint Paint::radial(const Vec2& center, const Vec2& radius, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = Kind::Radial;
  // A radial paint keeps its centre in start and leaves end unused.
  p.start = center;
  p.radius = radius;
  p.stops = std::move(stops);
  std::stable_sort(p.stops.begin(), p.stops.end(), [](auto& x, auto& y) { return x.offset < y.offset; });
  return p;
}

bool Paint::opaque() const {
  if (kind == Kind::Solid || stops.empty()) return color.a >= 1.0f;
  for (auto& s : stops)
    if (s.color.a < 1.0f) return false;
  return true;
}

namespace {
Vec4 premul(const Color& c) {
  const float a = clamp01(c.a);
  return Vec4(clamp01(c.r) * a, clamp01(c.g) * a, clamp01(c.b) * a, a);
}
}  // namespace

// Returns a premultiplied colour for a point in the paint's own coordinates. A gradient without
// stops paints nothing.
Vec4 Paint::at(const Vec2& p) const {
  if (kind == Kind::Solid || stops.empty()) return premul(kind == Kind::Solid ? color : Color::clear());
  float t = 0.0f;
  if (kind == Kind::Linear) {
    const Vec2 dir = end - start;
    const float len2 = glm::dot(dir, dir);
    // Projects p onto the gradient line, 0 at start and 1 at end. When both points coincide, t is
    // 0 everywhere instead of a division by zero.
    t = len2 > 0.0f ? glm::dot(p - start, dir) / len2 : 0.0f;
  } else {
    const Vec2 r(std::max(radius.x, 1e-6f), std::max(radius.y, 1e-6f));
    // Each axis is divided by its own radius, so t reaches 1 on the ellipse's rim: with radius
    // (20, 10), the points (10, 0) and (0, 5) from the centre both give 0.5.
    t = glm::length((p - start) / r);
  }
  if (t <= stops.front().offset) return premul(stops.front().color);
  if (t >= stops.back().offset) return premul(stops.back().color);
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].offset) {
      const float span = stops[i].offset - stops[i - 1].offset;
      const float u = span > 0.0f ? (t - stops[i - 1].offset) / span : 1.0f;
      // Mixing premultiplied values keeps a clear stop's colour from bleeding in: halfway from
      // opaque red to fully transparent blue is red at half alpha, not purple.
      return glm::mix(premul(stops[i - 1].color), premul(stops[i].color), u);
    }
  }
  return premul(stops.back().color);
}

// ---- Path ----

bool Path::hasCurrent() const { return !cmds_.empty() && cmds_.back().op != Op::Close; }

Path& Path::moveTo(const Vec2& p) {
  cmds_.push_back({Op::Move, {p, p, p}});
  return *this;
}

// Without a current point, at the start or after close(), the point begins a new contour and no
// line is drawn.
Path& Path::lineTo(const Vec2& p) {
  if (!hasCurrent()) return moveTo(p);
  cmds_.push_back({Op::Line, {p, p, p}});
  return *this;
}

Path& Path::quadTo(const Vec2& c, const Vec2& p) {
  // With no current point the curve starts at its own first control point; cubicTo() does the same
  // with c1.
  if (!hasCurrent()) moveTo(c);
  cmds_.push_back({Op::Quad, {c, p, p}});
  return *this;
}

Path& Path::cubicTo(const Vec2& c1, const Vec2& c2, const Vec2& p) {
  if (!hasCurrent()) moveTo(c1);
  cmds_.push_back({Op::Cubic, {c1, c2, p}});
  return *this;
}

Path& Path::close() {
  // Nothing is recorded when no contour is open, so calling close() twice adds one command.
  if (hasCurrent()) cmds_.push_back({Op::Close, {}});
  return *this;
}

namespace {
// Elliptical arc as cubic pieces of at most 90 degrees (radians in, centre frame).
template <class F>
void ellipticArc(const Vec2& c, const Vec2& r, float a0, float a1, F&& cubic) {
  const float sweep = a1 - a0;
  // The small subtraction stops rounding from adding a piece: a full turn divided by a quarter
  // turn may come out slightly above 4 and must still give 4.
  const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi * 0.5f) - 1e-4f)));
  const float step = sweep / float(n);
  // Length of the control handles relative to the radius; about 0.552 for a quarter turn. For a
  // negative sweep both step and k are negative, so the same formulas draw the arc the other way.
  const float k = 4.0f / 3.0f * std::tan(step * 0.25f);
  for (int i = 0; i < n; ++i) {
    const float t0 = a0 + step * float(i), t1 = t0 + step;
    const Vec2 p0 = c + Vec2(r.x * std::cos(t0), r.y * std::sin(t0));
    const Vec2 p3 = c + Vec2(r.x * std::cos(t1), r.y * std::sin(t1));
    const Vec2 d0(-r.x * std::sin(t0), r.y * std::cos(t0));
    const Vec2 d1(-r.x * std::sin(t1), r.y * std::cos(t1));
    cubic(p0, p0 + d0 * k, p3 - d1 * k, p3);
  }
}
}  // namespace

// Joins the arc to the current point with a straight line, or starts a contour at the arc's first
// point. Equal angles add that point only.
Path& Path::arcTo(const Vec2& center, float radius, float startDeg, float endDeg) {
  const float a0 = startDeg * kDeg2Rad, a1 = endDeg * kDeg2Rad;
  const Vec2 first = center + Vec2(std::cos(a0), std::sin(a0)) * radius;
  if (hasCurrent()) lineTo(first);
  else moveTo(first);
  if (a1 == a0) return *this;
  ellipticArc(center, Vec2(radius), a0, a1,
              [&](const Vec2&, const Vec2& c1, const Vec2& c2, const Vec2& p) { cubicTo(c1, c2, p); });
  return *this;
}

Path& Path::addRect(float x, float y, float w, float h) {
  moveTo({x, y}).lineTo({x + w, y}).lineTo({x + w, y + h}).lineTo({x, y + h});
  return close();
}

// The radii run top left, top right, bottom right, bottom left with y down. Negative sizes are
// turned into the same rectangle with positive ones, and negative radii count as zero.
Path& Path::addRoundedRect(float x, float y, float w, float h, const std::array<float, 4>& radii) {
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  std::array<float, 4> r{};
  for (int i = 0; i < 4; ++i) r[size_t(i)] = std::max(0.0f, radii[size_t(i)]);
  // Scale all radii down together when two on one side overlap.
  float s = 1.0f;
  auto fit = [&](float a, float b, float side) {
    // On a side of 100, radii 80 and 40 give s = 100 / 120, so they become about 66.7 and 33.3 and
    // just touch. The smallest factor over the four sides is used for all radii, which keeps their
    // proportions.
    if (a + b > side && a + b > 0) s = std::min(s, side / (a + b));
  };
  fit(r[0], r[1], w);
  fit(r[3], r[2], w);
  fit(r[0], r[3], h);
  fit(r[1], r[2], h);
  for (auto& v : r) v *= s;
  if (r[0] + r[1] + r[2] + r[3] <= 0.0f) return addRect(x, y, w, h);
  const float hp = kPi * 0.5f;
  auto corner = [&](const Vec2& c, float rad, float a0) {
    if (rad <= 0.0f) return;
    ellipticArc(c, Vec2(rad), a0, a0 + hp,
                [&](const Vec2&, const Vec2& c1, const Vec2& c2, const Vec2& p) { cubicTo(c1, c2, p); });
  };
  // Starts just after the top left corner and goes round through the top right. Each corner begins
  // where the line before it ended; a zero radius adds no arc because that line already reaches
  // the corner.
  moveTo({x + r[0], y});
  lineTo({x + w - r[1], y});
  corner({x + w - r[1], y + r[1]}, r[1], -hp);
  lineTo({x + w, y + h - r[2]});
  corner({x + w - r[2], y + h - r[2]}, r[2], 0.0f);
  lineTo({x + r[3], y + h});
  corner({x + r[3], y + h - r[3]}, r[3], hp);
  lineTo({x, y + r[0]});
  corner({x + r[0], y + r[0]}, r[0], kPi);
  return close();
}

Path& Path::addEllipse(const Vec2& c, const Vec2& r) {
  moveTo(c + Vec2(r.x, 0.0f));
  ellipticArc(c, r, 0.0f, 2.0f * kPi,
              [&](const Vec2&, const Vec2& c1, const Vec2& c2, const Vec2& p) { cubicTo(c1, c2, p); });
  return close();
}

Path& Path::addPolygon(std::span<const Vec2> points, bool closed) {
  if (points.empty()) return *this;
  moveTo(points[0]);
  for (size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
  // Left open, the polygon strokes with two ends, but a fill still joins last point to first.
  if (closed) close();
  return *this;
}

// Replaces curves with chords that stray from them by at most about tol, apart from the cap of
// 1000 pieces. cur follows the pen, since a command stores only the points after its start.
std::vector<Contour> Path::flatten(float tol) const {
  tol = std::max(tol, 1e-4f);
  std::vector<Contour> out;
  Vec2 cur(0.0f);
  auto open = [&]() -> Contour& {
    if (out.empty() || out.back().closed) out.push_back({{cur}, false});
    return out.back();
  };
  for (const Cmd& cmd : cmds_) {
    switch (cmd.op) {
      case Op::Move:
        // A contour holding only its start point is dropped by the next move.
        if (!out.empty() && !out.back().closed && out.back().points.size() == 1) out.pop_back();
        out.push_back({{cmd.p[0]}, false});
        cur = cmd.p[0];
        break;
      case Op::Line:
        open().points.push_back(cmd.p[0]);
        cur = cmd.p[0];
        break;
      case Op::Quad: {
        Contour& c = open();
        const Vec2 p0 = cur, p1 = cmd.p[0], p2 = cmd.p[1];
        const float dd = glm::length(p0 - 2.0f * p1 + p2);
        // A chord over 1/n of a quadratic strays by at most dd / (4 n²), and solving for n gives
        // this line. With dd 16 and tol 0.25 that is sqrt(16) = 4 pieces.
        const int n = std::clamp(int(std::ceil(std::sqrt(dd / (4.0f * tol)))), 1, 1000);
        for (int i = 1; i <= n; ++i) {
          const float t = float(i) / float(n), u = 1.0f - t;
          c.points.push_back(u * u * p0 + 2.0f * u * t * p1 + t * t * p2);
        }
        cur = p2;
        break;
      }
      case Op::Cubic: {
        Contour& c = open();
        const Vec2 p0 = cur, p1 = cmd.p[0], p2 = cmd.p[1], p3 = cmd.p[2];
        const float dd = std::max(glm::length(p0 - 2.0f * p1 + p2), glm::length(p1 - 2.0f * p2 + p3));
        // The same bound for a cubic, whose second derivative is at most 6 dd, gives 3 dd / (4
        // n²): dd 12 and tol 0.25 need 6 pieces.
        const int n = std::clamp(int(std::ceil(std::sqrt(3.0f * dd / (4.0f * tol)))), 1, 1000);
        for (int i = 1; i <= n; ++i) {
          const float t = float(i) / float(n), u = 1.0f - t;
          c.points.push_back(u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3);
        }
        cur = p3;
        break;
      }
      case Op::Close:
        if (!out.empty() && !out.back().closed) {
          Contour& c = out.back();
          // A shape that returns to its start before closing would hold that point twice; the
          // closing edge already implies it.
          if (c.points.size() > 1 && glm::length(c.points.back() - c.points.front()) < 1e-6f) c.points.pop_back();
          c.closed = true;
          cur = c.points.front();
        }
        break;
    }
  }
  // A last move with nothing after it leaves no contour. A move followed by a close does stay, as
  // a closed contour of one point, which strokeOutline() can draw as a dot.
  if (!out.empty() && !out.back().closed && out.back().points.size() == 1) out.pop_back();
  return out;
}

// Returns the minimum in xy and the maximum in zw. Control points are included, so the box holds
// the curves but may be larger than they are, and stroke width is not added.
Vec4 Path::controlBounds() const {
  if (cmds_.empty()) return Vec4(0.0f);
  Vec2 lo(1e30f), hi(-1e30f);
  for (const Cmd& cmd : cmds_) {
    const int n = cmd.op == Op::Close ? 0 : cmd.op == Op::Quad ? 2 : cmd.op == Op::Cubic ? 3 : 1;
    for (int i = 0; i < n; ++i) {
      lo = glm::min(lo, cmd.p[i]);
      hi = glm::max(hi, cmd.p[i]);
    }
  }
  return Vec4(lo, hi);
}

// ---- stroking ----

namespace {

// Shoelace sum, in double so that nearly equal products far from the origin cancel with less
// error. The sign tells the winding direction.
float signedArea(const std::vector<Vec2>& poly) {
  double a = 0.0;
  for (size_t i = 0, n = poly.size(); i < n; ++i) {
    const Vec2& p = poly[i];
    const Vec2& q = poly[(i + 1) % n];
    a += double(p.x) * q.y - double(q.x) * p.y;
  }
  return float(a * 0.5);
}

int circleSegments(float r, float tol) {
  if (r <= tol) return 8;
  // Half the angle whose chord sags by tol, so the count is pi / step rather than 2 pi / step.
  // Radius 10 with tol 0.1 gives about 0.1415 and 23 segments.
  const float step = std::acos(std::clamp(1.0f - tol / r, -1.0f, 1.0f));
  return std::clamp(int(std::ceil(kPi / std::max(step, 1e-3f))), 8, 512);
}

std::vector<Vec2> circlePolygon(const Vec2& c, float r, float tol) {
  const int n = circleSegments(r, tol);
  // Vertices pushed out a little so the polygon has the circle's area.
  const float area = 0.5f * float(n) * std::sin(2.0f * kPi / float(n));
  // A polygon inside the circle covers too little, and round dots would look thin. With 8 segments
  // the unit area is 2.83 instead of 3.14, so the radius grows by about 1.054.
  const float rr = r * std::sqrt(kPi / area);
  std::vector<Vec2> poly(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * float(i) / float(n);
    poly[size_t(i)] = c + Vec2(std::cos(a), std::sin(a)) * rr;
  }
  return poly;
}

Vec2 leftNormal(const Vec2& d) { return Vec2(-d.y, d.x); }
float cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

}  // namespace

// Builds a stroke from separate convex pieces: a rectangle for each segment, a wedge for each turn
// and shapes for the caps. They overlap freely, so the result has to be filled with the NonZero
// rule, as stroke() does.
std::vector<std::vector<Vec2>> strokeOutline(const Contour& contour, const StrokeStyle& style, float tol) {
  std::vector<std::vector<Vec2>> polys;
  const float hw = style.width * 0.5f;
  // Written as a negation so that a NaN width is turned away along with zero and negative ones.
  if (!(hw > 0.0f)) return polys;
  tol = std::max(tol, 1e-4f);

  std::vector<Vec2> pts;
  pts.reserve(contour.points.size());
  // Repeated points are dropped because normalising a zero-length segment below would give NaN.
  for (const Vec2& p : contour.points)
    if (pts.empty() || glm::length(p - pts.back()) > 1e-6f) pts.push_back(p);
  bool closed = contour.closed;
  if (closed && pts.size() > 1 && glm::length(pts.back() - pts.front()) <= 1e-6f) pts.pop_back();
  if (pts.size() < 2) closed = false;

  if (pts.size() == 1) {
    // A dot: caps alone decide whether it shows.
    if (style.cap == LineCap::Round) polys.push_back(circlePolygon(pts[0], hw, tol));
    else if (style.cap == LineCap::Square)
      polys.push_back({pts[0] + Vec2(-hw, -hw), pts[0] + Vec2(hw, -hw), pts[0] + Vec2(hw, hw), pts[0] + Vec2(-hw, hw)});
  } else if (pts.size() >= 2) {
    const size_t n = pts.size();
    const size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
      Vec2 a = pts[i], b = pts[(i + 1) % n];
      const Vec2 d = glm::normalize(b - a);
      // A square cap lengthens the first and last segment by half the width; a line of one segment
      // grows at both ends.
      if (!closed && style.cap == LineCap::Square) {
        if (i == 0) a -= d * hw;
        if (i + 1 == segs) b += d * hw;
      }
      const Vec2 nrm = leftNormal(d) * hw;
      polys.push_back({a + nrm, b + nrm, b - nrm, a - nrm});
    }
    // Joins are made at each vertex of a closed contour but only at the inner ones of an open
    // contour, whose ends belong to the caps.
    const size_t first = closed ? 0 : 1, last = closed ? n : n - 1;
    for (size_t v = first; v < last; ++v) {
      const Vec2 p = pts[v];
      const Vec2 d0 = glm::normalize(p - pts[(v + n - 1) % n]);
      const Vec2 d1 = glm::normalize(pts[(v + 1) % n] - p);
      const float cr = cross(d0, d1), dt = glm::dot(d0, d1);
      // Straight on needs no join. The sign of dt matters, because a full reversal also has a
      // cross product of zero and still needs one.
      if (std::fabs(cr) < 1e-7f && dt > 0.0f) continue;
      const float s = cr > 0.0f ? -1.0f : 1.0f;  // the outer side of the turn
      const Vec2 n0 = leftNormal(d0) * s, n1 = leftNormal(d1) * s;
      const Vec2 a = p + n0 * hw, b = p + n1 * hw;
      // Cosine of half the turning angle, from the half-angle identity; a quarter turn gives about
      // 0.707. The clamp guards the root against a dt slightly below -1.
      const float cosHalf = std::sqrt(std::max(0.0f, (1.0f + dt) * 0.5f));
      LineJoin join = style.join;
      // The bevel's edge lies hw * cosHalf from the vertex, so the difference to a round join is
      // what this measures. Within tol a triangle looks the same and is cheaper.
      if (join == LineJoin::Round && hw * (1.0f - cosHalf) <= tol) join = LineJoin::Bevel;
      // 1 / cosHalf is the miter's length over half the width: 1.41 for a quarter turn, growing
      // without bound towards a reversal, where the first test also prevents the division.
      if (join == LineJoin::Miter && (cosHalf < 1e-4f || 1.0f / cosHalf > style.miterLimit)) join = LineJoin::Bevel;
      if (join == LineJoin::Bevel) {
        polys.push_back({p, a, b});
      } else if (join == LineJoin::Miter) {
        const Vec2 m = glm::normalize(n0 + n1) * (hw / cosHalf);
        polys.push_back({p, a, p + m, b});
      } else {
        const Vec2 ra = a - p, rb = b - p;
        const float a0 = std::atan2(ra.y, ra.x);
        const float sweep = std::atan2(cross(ra, rb), glm::dot(ra, rb));
        // Takes the share of a full circle's segments that the turn covers, but at least two, so
        // the wedge is never just a bevel.
        const int k = std::max(2, int(std::ceil(std::fabs(sweep) / (2.0f * kPi) * float(circleSegments(hw, tol)))));
        std::vector<Vec2> pie{p};
        for (int i = 0; i <= k; ++i) {
          const float t = a0 + sweep * float(i) / float(k);
          pie.push_back(p + Vec2(std::cos(t), std::sin(t)) * hw);
        }
        polys.push_back(std::move(pie));
      }
    }
    if (!closed && style.cap == LineCap::Round) {
      polys.push_back(circlePolygon(pts.front(), hw, tol));
      polys.push_back(circlePolygon(pts.back(), hw, tol));
    }
  }

  std::vector<std::vector<Vec2>> out;
  out.reserve(polys.size());
  for (auto& poly : polys) {
    const float area = signedArea(poly);
    if (std::fabs(area) < 1e-9f) continue;
    // Gives all pieces the same winding. With opposite ones, an overlap would sum to 1 - 1 = 0
    // under NonZero and leave a hole in the stroke.
    if (area < 0.0f) std::reverse(poly.begin(), poly.end());
    out.push_back(std::move(poly));
  }
  return out;
}

// ---- RasterCanvas ----

RasterCanvas::RasterCanvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      px_(size_t(width_) * size_t(height_) * 4, 0.0f),
      cover_(size_t(width_) + 2, 0.0f),
      run_(size_t(width_) + 2, 0.0f) {}

void RasterCanvas::clear(const Color& c) {
  const Vec4 p = premul(c);
  for (size_t i = 0; i < px_.size(); i += 4) {
    px_[i] = p.x;
    px_[i + 1] = p.y;
    px_[i + 2] = p.z;
    px_[i + 3] = p.w;
  }
}

void RasterCanvas::fill(const Path& path, const Paint& paint, FillRule rule, float opacity, BlendMode blend) {
  // The tolerance is meant in canvas pixels but flattening happens before the transform, so it is
  // divided by the largest scale: at scale 4 the curves are cut four times finer.
  const float tol = kTolerance / std::max(transform_.maxScale(), 1e-6f);
  std::vector<std::vector<Vec2>> polys;
  for (Contour& c : path.flatten(tol))
    if (c.points.size() >= 3) polys.push_back(std::move(c.points));
  fillPolygons(polys, paint, rule, opacity, blend);
}

void RasterCanvas::stroke(const Path& path, const Paint& paint, const StrokeStyle& style, float opacity,
                          BlendMode blend) {
  const float tol = kTolerance / std::max(transform_.maxScale(), 1e-6f);
  std::vector<std::vector<Vec2>> polys;
  for (const Contour& c : path.flatten(tol))
    for (auto& p : strokeOutline(c, style, tol)) polys.push_back(std::move(p));
  // Outlines are built in path units and transformed afterwards, so an uneven scale also stretches
  // the line width.
  fillPolygons(polys, paint, FillRule::NonZero, opacity, blend);
}

// Turns polygons into edges in canvas space, joining each last point to the first, so open
// contours are filled as if closed.
void RasterCanvas::fillPolygons(std::span<const std::vector<Vec2>> polygons, const Paint& paint, FillRule rule,
                                float opacity, BlendMode blend) {
  std::vector<Edge> edges;
  for (const auto& poly : polygons) {
    const size_t n = poly.size();
    if (n < 3) continue;
    for (size_t i = 0; i < n; ++i) {
      const Vec2 p = transform_.apply(poly[i]);
      const Vec2 q = transform_.apply(poly[(i + 1) % n]);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) continue;
      // A horizontal edge never crosses a horizontal sample line, and its slope would divide by
      // zero.
      if (p.y == q.y) continue;
      Edge e;
      // Edges are stored with y0 above y1; dir remembers which way the original side ran, for the
      // winding count.
      if (p.y < q.y) e = {p.x, p.y, q.x, q.y, 0.0f, 1};
      else e = {q.x, q.y, p.x, p.y, 0.0f, -1};
      e.slope = (e.x1 - e.x0) / (e.y1 - e.y0);
      edges.push_back(e);
    }
  }
  if (!edges.empty()) rasterize(edges, paint, rule, opacity, blend);
}

// Works row by row: several sample lines per row collect the horizontal spans inside the shape,
// which add up to a coverage per pixel, and the paint is then blended by that coverage. The
// pointers in active refer into edges, so the vector must not change after the sort.
void RasterCanvas::rasterize(std::vector<Edge>& edges, const Paint& paint, FillRule rule, float opacity,
                             BlendMode blend) {
  if (width_ == 0 || height_ == 0 || !(opacity > 0.0f)) return;
  // Sorted by top, so next only moves forward and the first edge gives the first row to visit.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  float ymax = 0.0f;
  for (const Edge& e : edges) ymax = std::max(ymax, e.y1);
  // Clamped as floats first: converting a huge float to int is undefined.
  const float H = float(height_);
  const int rowBegin = int(std::clamp(std::floor(edges.front().y0), 0.0f, H));
  const int rowEnd = int(std::clamp(std::ceil(ymax), 0.0f, H));
  const float W = float(width_);
  const float wgt = 1.0f / float(kSubScanlines);

  const bool solid = paint.kind == Paint::Kind::Solid || paint.stops.empty();
  const Vec4 solidColor = paint.at(Vec2(0.0f));
  const Affine2 inv = transform_.inverse();

  std::vector<const Edge*> active;
  struct Crossing {
    float x;
    int dir;
  };
  std::vector<Crossing> xs;
  size_t next = 0;

  for (int row = rowBegin; row < rowEnd; ++row) {
    const float top = float(row), bottom = float(row + 1);
    while (next < edges.size() && edges[next].y0 < bottom) active.push_back(&edges[next++]);
    // Drops edges that end above this row. Edges wholly above the canvas enter at the first row
    // and leave here at once.
    std::erase_if(active, [top](const Edge* e) { return e->y1 <= top; });
    if (active.empty()) continue;

    int lo = width_, hi = -1;
    for (int s = 0; s < kSubScanlines; ++s) {
      // Samples at the middle of each strip: four lines would lie at 0.125, 0.375, 0.625 and 0.875
      // of the row.
      const float y = top + (float(s) + 0.5f) * wgt;
      xs.clear();
      for (const Edge* e : active)
        if (e->y0 <= y && y < e->y1) {
          float x = e->x0 + (y - e->y0) * e->slope;
          if (std::isnan(x)) x = e->x0;  // a near-horizontal edge of extreme slope
          xs.push_back({x, e->dir});
        }
      if (xs.size() < 2) continue;
      std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
      int winding = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        winding += xs[i].dir;
        // Each crossing changes winding by one, so its lowest bit is the parity of the crossings,
        // also for negative values.
        const bool inside = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
        if (!inside) continue;
        // Only the span is clipped to the canvas; crossings left of it have already been counted,
        // so shapes that start off screen fill correctly.
        const float xa = std::max(xs[i].x, 0.0f), xb = std::min(xs[i + 1].x, W);
        if (!(xb > xa)) continue;
        const int ia = int(xa), ib = int(xb);
        lo = std::min(lo, ia);
        hi = std::max(hi, std::min(ib, width_ - 1));
        if (ia == ib) {
          cover_[size_t(ia)] += (xb - xa) * wgt;
          continue;
        }
        // End pixels get their exact share in cover_, while run_ marks where full pixels begin and
        // stop. A span from 1.25 to 4.5 adds 0.75 at pixel 1 and 0.5 at pixel 4, and run_ is
        // raised at 2 and lowered at 4, all times wgt.
        cover_[size_t(ia)] += (float(ia + 1) - xa) * wgt;
        run_[size_t(ia + 1)] += wgt;
        run_[size_t(ib)] -= wgt;
        // A span reaching the right border has ib equal to width_. run_ has room for that index,
        // but no pixel lies there.
        if (ib < width_) cover_[size_t(ib)] += (xb - float(ib)) * wgt;
      }
    }
    if (hi < lo) continue;

    float acc = 0.0f;
    float* dst = px_.data() + (size_t(row) * size_t(width_) + size_t(lo)) * 4;
    for (int x = lo; x <= hi; ++x, dst += 4) {
      // The running sum turns the marks into coverage for the full pixels, so long spans cost two
      // writes instead of one per pixel.
      acc += run_[size_t(x)];
      const float cov = std::min(1.0f, cover_[size_t(x)] + acc) * opacity;
      if (cov < 1.0f / 1024.0f) continue;
      // Gradients are looked up at the pixel's centre, taken back through the inverse transform,
      // so their points are in the same units as the path.
      const Vec4 src = solid ? solidColor : paint.at(inv.apply(Vec2(float(x) + 0.5f, top + 0.5f)));
      if (blend == BlendMode::Erase) {
        // Erasing uses the paint's alpha only and scales all four channels, which lowers alpha and
        // leaves the straight colour unchanged.
        const float k = 1.0f - src.w * cov;
        dst[0] *= k;
        dst[1] *= k;
        dst[2] *= k;
        dst[3] *= k;
      } else {
        const float k = 1.0f - src.w * cov;
        dst[0] = src.x * cov + dst[0] * k;
        dst[1] = src.y * cov + dst[1] * k;
        dst[2] = src.z * cov + dst[2] * k;
        dst[3] = src.w * cov + dst[3] * k;
      }
    }
    // Clears just the touched range for the next row. The end is one past hi because a span at the
    // right border leaves its mark at index width_.
    std::fill(cover_.begin() + lo, cover_.begin() + std::min(hi + 2, width_ + 1), 0.0f);
    std::fill(run_.begin() + lo, run_.begin() + std::min(hi + 2, width_ + 1), 0.0f);
  }
}

// Blends a whole layer of the same size over this canvas; a layer of another size is ignored. Both
// are premultiplied, so opacity scales all four source channels alike.
void RasterCanvas::composite(const RasterCanvas& layer, float opacity, BlendMode blend) {
  if (layer.width_ != width_ || layer.height_ != height_) return;
  opacity = clamp01(opacity);
  for (size_t i = 0; i < px_.size(); i += 4) {
    const float* s = &layer.px_[i];
    float* d = &px_[i];
    const float sa = s[3] * opacity;
    if (sa <= 0.0f) continue;
    const float k = 1.0f - sa;
    if (blend == BlendMode::Erase) {
      for (int c = 0; c < 4; ++c) d[c] *= k;
    } else {
      for (int c = 0; c < 4; ++c) d[c] = s[c] * opacity + d[c] * k;
    }
  }
}

Color RasterCanvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  const float* p = px_.data() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
  if (p[3] <= 0.0f) return Color::clear();
  // Divides the alpha out again: a stored (0.25, 0, 0, 0.5) reads as red 0.5 at alpha 0.5.
  return Color(p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]);
}

Image RasterCanvas::toImage() const {
  Image img(width_, height_);
  std::uint8_t* out = img.bytes().data();
  for (size_t i = 0; i < px_.size(); i += 4) {
    const float a = std::clamp(px_[i + 3], 0.0f, 1.0f);
    const std::uint8_t a8 = std::uint8_t(a * 255.0f + 0.5f);
    out[i + 3] = a8;
    // Where alpha rounds to zero the colour is written as zero too, which also keeps the division
    // below away from a zero alpha.
    if (a8 == 0) {
      out[i] = out[i + 1] = out[i + 2] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c)
      out[i + size_t(c)] = std::uint8_t(std::clamp(px_[i + size_t(c)] / a, 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  return img;
}

}  // namespace engine
