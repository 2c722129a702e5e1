#pragma once
// Lines, trails and splines: camera-facing strips of a given width.
#include <vector>

#include "engine/core/curve.hpp"
#include "engine/render/gradient.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

// Writes a camera-facing strip through world points with a width and colour per point.
void writePolyline(GeometryWriter& w, const std::vector<Vec3>& points, const std::vector<float>& widths,
                   const std::vector<Color>& colors, bool loop);

class LineRenderer : public Renderer {
 public:
  static void reflect(Reflector<LineRenderer>& r);

  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::white();
  Color endColor = Color::white();
  // Optional multipliers over the line's length (0..1); empty curves are ignored.
  Curve widthCurve;
  ColorGradient colorGradient;

  int positionCount() const { return int(positions_.size()); }
  void setPositionCount(int n);
  Vec3 position(int i) const;
  void setPosition(int i, const Vec3& p);
  const std::vector<Vec3>& positions() const { return positions_; }
  void setPositions(std::vector<Vec3> p) { positions_ = std::move(p); }
  void setWidth(float start, float end) { startWidth = start, endWidth = end; }
  void setColors(const Color& start, const Color& end) { startColor = start, endColor = end; }

  // Points in world space.
  std::vector<Vec3> worldPoints() const;
  Bounds bounds() const override;
  void collect(RenderQueue& queue) override;
  void emit(GeometryWriter& writer, std::uint32_t tag) override;
  void copyFrom(const Component& source) override;

 protected:
  MaterialPtr defaultMaterial() const override;

 private:
  std::vector<Vec3> positions_;
  std::vector<Vec3> world_;
};

// Leaves a fading strip behind a moving object; points live `time` seconds of game time.
class TrailRenderer : public Renderer {
 public:
  static void reflect(Reflector<TrailRenderer>& r);

  float time = 1.0f;
  float startWidth = 0.2f;  // at the head
  float endWidth = 0.0f;    // at the tail
  Curve widthCurve;         // over age 0 (head) .. 1 (tail); overrides the two widths
  ColorGradient colorGradient{Color::white(), Color::white().withAlpha(0.0f)};
  float minVertexDistance = 0.1f;
  bool emitting = true;
  bool autodestruct = false;

  void clear();
  int pointCount() const { return int(points_.size()); }
  Vec3 point(int i) const { return points_[size_t(i)].position; }
  // Called once per frame with the game clock at full precision (the render system does this),
  // so points still expire after days of play.
  void advance(double now);

  Bounds bounds() const override;
  void collect(RenderQueue& queue) override;
  void emit(GeometryWriter& writer, std::uint32_t tag) override;
  void onEnable() override;
  void onDisable() override;
  ~TrailRenderer() override;
  void copyFrom(const Component& source) override;

 protected:
  MaterialPtr defaultMaterial() const override;

 private:
  struct Point {
    Vec3 position;
    double born;
  };
  std::vector<Point> points_;  // oldest first
  double now_ = 0.0;
  Scene* trailScene_ = nullptr;
  int trailSlot_ = -1;
};

// A chain of cubic Bezier curves through points with handles; rebuilt when edited.
struct SplinePoint {
  Vec3 position{0.0f};
  Vec3 next{0.0f};      // handle towards the following point, relative to position
  Vec3 previous{0.0f};  // handle towards the preceding point, relative to position
  float width = 0.1f;
  bool operator==(const SplinePoint&) const = default;
};

class SplineRenderer : public Renderer {
 public:
  static void reflect(Reflector<SplineRenderer>& r);
  SplineRenderer();

  Color color = Color::white();
  int segmentsPerCurve = 16;
  bool closed = false;

  int pointCount() const { return int(points_.size()); }
  const SplinePoint& point(int i) const { return points_[size_t(i)]; }
  void setPoint(int i, const SplinePoint& p);
  void addPoint(const SplinePoint& p);
  void removePoint(int i);
  void setPoints(std::vector<SplinePoint> p);
  const std::vector<SplinePoint>& points() const { return points_; }
  // Sampled curve in local space, rebuilt on demand after edits.
  const std::vector<Vec3>& samples() const;
  int rebuildCount() const { return rebuilds_; }

  Bounds bounds() const override;
  void collect(RenderQueue& queue) override;
  void emit(GeometryWriter& writer, std::uint32_t tag) override;
  void copyFrom(const Component& source) override;

 protected:
  MaterialPtr defaultMaterial() const override;

 private:
  void rebuild() const;
  std::vector<SplinePoint> points_;
  mutable std::vector<Vec3> samples_;
  mutable std::vector<float> sampleWidths_;
  mutable bool dirty_ = true;
  mutable int rebuilds_ = 0;
};

}  // namespace engine
