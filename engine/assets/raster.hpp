#pragma once
// Anti-aliased vector rasteriser for procedural art. Paths (lines, quadratic and cubic curves,
// closed or open contours) are filled by the non-zero or even-odd rule, or stroked with a
// width, caps and joins. Coverage is sampled on 16 sub-scanlines per pixel row with exact
// horizontal span coverage, so vertical edges are exact and every other edge gets at least
// 16 grey levels. Painting happens in premultiplied float RGBA; toImage() gives straight
// 8-bit RGBA.
//
// The canvas frame is pixels with x right and y down from the top-left corner; pixel (i, j)
// covers [i, i+1] x [j, j+1]. Callers wanting y up put a flip in the transform.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/assets/image.hpp"
#include "engine/core/geometry.hpp"
#include "engine/core/math.hpp"

namespace engine {

// 2D affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Vec2 apply(const Vec2& p) const { return Vec2(a * p.x + c * p.y + e, b * p.x + d * p.y + f); }
  Vec2 applyVector(const Vec2& v) const { return Vec2(a * v.x + c * v.y, b * v.x + d * v.y); }
  // (this * o).apply(p) == this->apply(o.apply(p)).
  Affine2 operator*(const Affine2& o) const;
  // Identity when the map is singular.
  Affine2 inverse() const;
  float determinant() const { return a * d - b * c; }
  // Largest stretch of a unit vector: how many pixels one path unit can become.
  float maxScale() const;

  static Affine2 translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine2 scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Turns +x toward +y by `degrees`.
  static Affine2 rotate(float degrees);
  static Affine2 rotateAbout(float degrees, const Vec2& origin);
};

enum class FillRule : std::uint8_t { NonZero, EvenOdd };
enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };
// Erase removes coverage x alpha from what is below, for cut-outs.
enum class BlendMode : std::uint8_t { Normal, Erase };

struct StrokeStyle {
  float width = 1.0f;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  // Miters longer than this many half widths become bevels.
  float miterLimit = 4.0f;
};

struct GradientStop {
  float offset = 0.0f;
  Color color;
};

// A fill: a solid colour, or a gradient defined in path coordinates. Gradients pad beyond
// their ends and interpolate premultiplied colours, so fading to transparent keeps the hue.
struct Paint {
  enum class Kind : std::uint8_t { Solid, Linear, Radial };
  Kind kind = Kind::Solid;
  Color color = Color::white();
  Vec2 start{0.0f};                 // linear: where offset 0 lies; radial: the centre
  Vec2 end{1.0f, 0.0f};             // linear: where offset 1 lies
  Vec2 radius{1.0f};                // radial: offset 1 on the ellipse with these radii
  std::vector<GradientStop> stops;  // sorted by offset

  static Paint solid(const Color& c);
  static Paint linear(const Vec2& from, const Vec2& to, std::vector<GradientStop> stops);
  static Paint radial(const Vec2& center, const Vec2& radius, std::vector<GradientStop> stops);
  bool opaque() const;
  // Premultiplied colour at a point of path space.
  Vec4 at(const Vec2& p) const;
};

// A flattened contour: a polyline, closed or open.
struct Contour {
  std::vector<Vec2> points;
  bool closed = false;
};

class Path {
 public:
  Path& moveTo(const Vec2& p);
  Path& lineTo(const Vec2& p);
  Path& quadTo(const Vec2& control, const Vec2& p);
  Path& cubicTo(const Vec2& c1, const Vec2& c2, const Vec2& p);
  // Circular arc from the current point's circle: centre, radius, angles in degrees measured
  // from +x toward +y. Starts a contour at the arc's first point when none is open; otherwise
  // draws a line to it first.
  Path& arcTo(const Vec2& center, float radius, float startDeg, float endDeg);
  Path& close();

  // Closed contours. Corner radii are for the corners at (x, y), (x+w, y), (x+w, y+h) and
  // (x, y+h), in that order; radii that do not fit are scaled down together.
  Path& addRect(float x, float y, float w, float h);
  Path& addRoundedRect(float x, float y, float w, float h, const std::array<float, 4>& radii);
  Path& addEllipse(const Vec2& center, const Vec2& radii);
  Path& addCircle(const Vec2& center, float r) { return addEllipse(center, Vec2(r)); }
  Path& addPolygon(std::span<const Vec2> points, bool closed = true);

  bool empty() const { return cmds_.empty(); }
  // Polylines within `tolerance` of the curves.
  std::vector<Contour> flatten(float tolerance) const;
  // Box of the control points (x0, y0, x1, y1); zero for an empty path.
  Vec4 controlBounds() const;

 private:
  enum class Op : std::uint8_t { Move, Line, Quad, Cubic, Close };
  struct Cmd {
    Op op;
    Vec2 p[3];
  };
  bool hasCurrent() const;
  std::vector<Cmd> cmds_;
};

// Outline polygons of a stroked polyline, each oriented the same way, so that filling them
// all together with the non-zero rule gives their union.
std::vector<std::vector<Vec2>> strokeOutline(const Contour& contour, const StrokeStyle& style, float tolerance);

class RasterCanvas {
 public:
  static constexpr int kSubScanlines = 16;
  // Flattening tolerance in pixels.
  static constexpr float kTolerance = 0.02f;

  RasterCanvas(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  void clear(const Color& c = Color::clear());
  // Maps path coordinates to canvas pixels for the next draws.
  void setTransform(const Affine2& t) { transform_ = t; }
  const Affine2& transform() const { return transform_; }

  void fill(const Path& path, const Paint& paint, FillRule rule = FillRule::NonZero, float opacity = 1.0f,
            BlendMode blend = BlendMode::Normal);
  // The width is in path units, so it scales with the transform.
  void stroke(const Path& path, const Paint& paint, const StrokeStyle& style, float opacity = 1.0f,
              BlendMode blend = BlendMode::Normal);
  // Polygons already in path space, each closed implicitly.
  void fillPolygons(std::span<const std::vector<Vec2>> polygons, const Paint& paint, FillRule rule,
                    float opacity = 1.0f, BlendMode blend = BlendMode::Normal);

  // Draws a canvas of the same size over this one (group opacity, cut-outs of groups).
  void composite(const RasterCanvas& layer, float opacity = 1.0f, BlendMode blend = BlendMode::Normal);

  // Straight-alpha colour of a pixel (transparent outside).
  Color pixel(int x, int y) const;
  Image toImage() const;

 private:
  struct Edge {
    float x0, y0, x1, y1;  // y0 < y1
    float slope;           // dx / dy
    int dir;
  };
  void rasterize(std::vector<Edge>& edges, const Paint& paint, FillRule rule, float opacity, BlendMode blend);

  int width_, height_;
  std::vector<float> px_;  // premultiplied RGBA, top row first
  Affine2 transform_;
  std::vector<float> cover_, run_;
};

}  // namespace engine
