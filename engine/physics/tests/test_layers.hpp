#pragma once
// The physics tests' own small layer table: layer numbers with a role each, a matrix where
// everything collides except the pairs listed here, and a query mask that skips `Hidden`.
// The benchmarks use it too.
#include <cstdint>

#include "engine/physics/physics_layers.hpp"

namespace engine::testlayers {

inline constexpr int Default = 0;
inline constexpr int Hidden = 1;  // queries that name no mask skip it
inline constexpr int Floor = 5;
inline constexpr int Liquid = 6;  // passes through Floor
inline constexpr int Tool = 7;
inline constexpr int Part = 10;
// Group .. Group + 2 and Body .. Body + 12: one layer a group or body, whose members do not
// collide with one another but do with every other layer.
inline constexpr int Group = 11;
inline constexpr int GroupCount = 3;
inline constexpr int Body = 15;
inline constexpr int BodyCount = 13;

inline CollisionMatrix matrix() {
  CollisionMatrix m;
  m.set(Floor, Liquid, false);
  for (int g = Group; g < Group + GroupCount; ++g) m.set(g, g, false);
  for (int b = Body; b < Body + BodyCount; ++b) m.set(b, b, false);
  return m;
}

// Makes the table the project's; worlds built afterwards use it.
inline void install() {
  PhysicsLayers::setMatrix(matrix());
  PhysicsLayers::setQueryMask(~layer::bit(Hidden));
}

}  // namespace engine::testlayers
