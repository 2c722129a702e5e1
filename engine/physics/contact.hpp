#pragma once
// Contact records handed to collision events, the key of a collider pair, and the listener
// interface that receives contact and trigger events.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/core/math.hpp"

namespace engine {

class Collider;
class RigidBody;
class GameObject;

// Ordered pair of collider ids (a < b); the id order of contact and trigger events.
struct PairKey {
  uint64_t a = 0;
  uint64_t b = 0;
  PairKey() = default;
  PairKey(uint64_t x, uint64_t y) : a(x < y ? x : y), b(x < y ? y : x) {}
  bool valid() const { return a != 0 || b != 0; }
  auto operator<=>(const PairKey&) const = default;
};

struct PairKeyHash {
  size_t operator()(const PairKey& k) const noexcept {
    uint64_t h = k.a * 0x9e3779b97f4a7c15ull ^ (k.b + 0x7f4a7c159e3779b9ull + (k.a << 6) + (k.a >> 2));
    return static_cast<size_t>(h ^ (h >> 31));
  }
};

struct ContactPoint {
  Vec3 point{0.0f};
  // Points from the other collider toward this one.
  Vec3 normal{0.0f};
  // Negative when the shapes overlap.
  float separation = 0.0f;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// One side's view of a touching collider pair. Pointers are valid during the event call;
// keep `pair` (or Refs) to look the pair up later.
struct Collision {
  static constexpr int kMaxPoints = 4;

  Collider* collider = nullptr;  // the receiving side
  RigidBody* body = nullptr;     // the receiving side's body, if any
  Collider* otherCollider = nullptr;
  RigidBody* otherBody = nullptr;
  GameObject* otherObject = nullptr;  // the other body's object, else the other collider's
  PairKey pair;
  int contactCount = 0;
  std::array<ContactPoint, kMaxPoints> contacts{};
  // Normal plus friction impulse applied to this side over the step (N s).
  Vec3 impulse{0.0f};
  // Other body's velocity minus this body's, at the start of the begin step.
  Vec3 relativeVelocity{0.0f};

  const ContactPoint& contact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

// Components that want 3D contact and trigger events derive from this as well. They go to
// the collider's object and, if different, its body's object, after the step.
class ContactListener {
 public:
  virtual ~ContactListener() = default;
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionStay(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
};

}  // namespace engine
