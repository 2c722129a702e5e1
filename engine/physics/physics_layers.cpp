#include "engine/physics/physics_layers.hpp"

#include <string>

#include "engine/core/layers.hpp"

namespace engine {

void installLayerNames() {
  for (size_t i = 0; i < layer::kNames.size(); ++i) Layers::set(int(i), std::string(layer::kNames[i]));
}

namespace {

uint32_t humans() {
  uint32_t m = 0;
  for (int l = layer::Human; l <= layer::HumanLast; ++l) m |= layer::bit(l);
  return m;
}
uint32_t teams() {
  return layer::bit(layer::TeamRed) | layer::bit(layer::TeamGreen) | layer::bit(layer::TeamYellow);
}

}  // namespace

CollisionMatrix::CollisionMatrix() {
  using namespace layer;
  const uint32_t H = humans();
  const uint32_t T = teams();
  const uint32_t items = bit(Weapon) | bit(Clothes) | bit(BodyPart);
  // The listed rows; the table is made symmetric below, so a pair listed on one side holds.
  rows_[Default] = kAllLayers & ~bit(UI);
  rows_[IgnoreRaycast] = kAllLayers & ~(bit(UI) | bit(Water) | bit(NoTriggerAll) | bit(IgnoreRaycast));
  rows_[UI] = 0;
  rows_[NoTriggerAll] = bit(Default) | bit(Ground);
  rows_[TriggerGround] = bit(Default) | bit(Ground) | bit(IgnoreRaycast);
  rows_[Ground] = kAllLayers & ~(bit(UI) | bit(Water));
  rows_[Water] = bit(Default) | items | bit(InsideBody) | T | H;
  const uint32_t itemRow = bit(Default) | bit(IgnoreRaycast) | bit(Ground) | bit(Water) | items | T | H;
  rows_[Weapon] = rows_[Clothes] = rows_[BodyPart] = itemRow;
  rows_[InsideBody] = bit(Default) | bit(IgnoreRaycast) | bit(Ground) | bit(Water);
  const uint32_t living = bit(Default) | bit(IgnoreRaycast) | bit(Ground) | bit(Water) | items | T | H;
  for (int t = TeamRed; t <= TeamYellow; ++t) rows_[t] = living & ~bit(t);
  for (int h = Human; h <= HumanLast; ++h) rows_[h] = living & ~bit(h);
  for (int a = 0; a < Count; ++a)
    for (int b = 0; b < Count; ++b)
      if (rows_[a] >> b & 1u) rows_[b] |= bit(a);
}

CollisionMatrix CollisionMatrix::everything() {
  CollisionMatrix m;
  m.rows_.fill(kAllLayers);
  return m;
}

void CollisionMatrix::set(int a, int b, bool collide) {
  if (a < 0 || a >= layer::Count || b < 0 || b >= layer::Count) return;
  if (collide) {
    rows_[a] |= layer::bit(b);
    rows_[b] |= layer::bit(a);
  } else {
    rows_[a] &= ~layer::bit(b);
    rows_[b] &= ~layer::bit(a);
  }
}

bool CollisionMatrix::symmetric() const {
  for (int a = 0; a < layer::Count; ++a)
    for (int b = 0; b < layer::Count; ++b)
      if (collides(a, b) != collides(b, a)) return false;
  return true;
}

}  // namespace engine
