#pragma once

#include "engine/core/math.hpp"

namespace engine {
class GameObject;
}

namespace VelmoFramework {

// What the arena asks of humans and what they wear. Those classes live in folders above this
// one, so they implement these interfaces and the arena finds them on objects as components.

// A human's root object.
class IHuman {
 public:
  virtual ~IHuman() = default;
  // The control pad's stick: a direction of length at most 1 and its length; (0, 0), 0 on
  // release.
  virtual void OnJoystickHold(const engine::Vec2& direction, float magnitude) = 0;
};

// A jointed part of a human.
class IHumanBodyPart {
 public:
  virtual ~IHumanBodyPart() = default;
  // The root object of the human the part belongs to, torn off or not; none without one.
  virtual engine::GameObject* GetParentObject() = 0;
};

// A piece of clothing or armour.
class IClothesPiece {
 public:
  virtual ~IClothesPiece() = default;
  // The root object of the outfit the piece belongs to; none without one.
  virtual engine::GameObject* GetparentControll() = 0;
};

}  // namespace VelmoFramework
