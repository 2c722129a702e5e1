/*
 * Edits the layer collision table, writing each pair into both rows so that it stays symmetric,
 * and keeps the process-wide layer settings in one static that the PhysicsLayers calls read and
 * replace.
 */
#include "engine/physics/physics_layers.hpp"

namespace engine {

CollisionMatrix CollisionMatrix::nothing() {
  CollisionMatrix m;
  m.rows_.fill(0u);
  return m;
}

void CollisionMatrix::set(int a, int b, bool collide) {
  // An index outside 0 to 31 changes nothing.
  if (a < 0 || a >= layer::Count || b < 0 || b >= layer::Count) return;
  if (collide) {
    rows_[a] |= layer::bit(b);
    rows_[b] |= layer::bit(a);
  } else {
    rows_[a] &= ~layer::bit(b);
    rows_[b] &= ~layer::bit(a);
  }
}

void CollisionMatrix::set(int a, uint32_t others, bool collide) {
  // Others = 5 sets the pairs with layers 0 and 2; layers whose bit is clear keep their value.
  for (int b = 0; b < layer::Count; ++b)
    if (others >> b & 1u) set(a, b, collide);
}

bool CollisionMatrix::symmetric() const {
  for (int a = 0; a < layer::Count; ++a)
    for (int b = 0; b < layer::Count; ++b)
      if (collides(a, b) != collides(b, a)) return false;
  return true;
}

namespace {

struct Settings {
  CollisionMatrix matrix;
  uint32_t queryMask = kAllLayers;
};

Settings& settings() {
  // Built on first use, so the settings also work during static initialization.
  static Settings s;
  return s;
}

}  // namespace

const CollisionMatrix& PhysicsLayers::matrix() { return settings().matrix; }
void PhysicsLayers::setMatrix(const CollisionMatrix& m) { settings().matrix = m; }
uint32_t PhysicsLayers::queryMask() { return settings().queryMask; }
void PhysicsLayers::setQueryMask(uint32_t mask) { settings().queryMask = mask; }
void PhysicsLayers::reset() { settings() = Settings{}; }

}  // namespace engine
