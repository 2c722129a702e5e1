#pragma once
// Layer masks and the collision matrix. The matrix is one symmetric table: pairs it does not
// list never collide, never raise contacts and never raise trigger events. The project's
// matrix and the mask of queries that name none are settable data (PhysicsLayers), neutral
// until a game installs its own: every layer collides with every layer, and queries see
// every layer.
#include <array>
#include <cstdint>

namespace engine {

namespace layer {
inline constexpr int Count = 32;
constexpr uint32_t bit(int l) { return l >= 0 && l < Count ? (1u << l) : 0u; }
}  // namespace layer

inline constexpr uint32_t kAllLayers = 0xffffffffu;

class CollisionMatrix {
 public:
  // Everything collides.
  CollisionMatrix() { rows_.fill(kAllLayers); }
  static CollisionMatrix everything() { return {}; }
  static CollisionMatrix nothing();

  bool collides(int a, int b) const {
    return a >= 0 && a < layer::Count && b >= 0 && b < layer::Count && (rows_[a] >> b & 1u);
  }
  // Layers that `l` collides with.
  uint32_t row(int l) const { return l >= 0 && l < layer::Count ? rows_[l] : 0u; }
  // Symmetric: sets both (a, b) and (b, a).
  void set(int a, int b, bool collide);
  // Sets (a, b) for every layer b in `others`, symmetrically.
  void set(int a, uint32_t others, bool collide);
  bool symmetric() const;
  bool operator==(const CollisionMatrix&) const = default;

 private:
  std::array<uint32_t, layer::Count> rows_{};
};

// The project's physics layer settings. A world copies the matrix when it is built
// (PhysicsWorld::setMatrix changes one world later); the query mask is read at each call.
class PhysicsLayers {
 public:
  static const CollisionMatrix& matrix();
  static void setMatrix(const CollisionMatrix& m);
  // The mask of a query that names none.
  static uint32_t queryMask();
  static void setQueryMask(uint32_t mask);
  // Back to the neutral settings.
  static void reset();
};

}  // namespace engine
