#pragma once
// An arena's root: finds the six walls and the liquid container by name anywhere below
// it, works out the inner bounds from the walls' box colliders and fits the container and
// its level objects to the floor. Runs once, when the arena is first created.
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace VelmoFramework {

class MapController : public engine::Component {
 public:
  static void reflect(engine::Reflector<MapController>& r);

  void onCreate() override;

  engine::Vec3 GetMaxBoundMap() const { return maxBoundMap; }
  engine::Vec3 GetMinBoundMap() const { return minBoundMap; }
  // World half size of the object's box collider; zero without one.
  static engine::Vec3 GetExtentsCollider(const engine::GameObject* obj);
  float GetLength() const;  // along x
  float GetWidth() const;   // along z
  float GetHeight() const;  // along y

  engine::Ref<engine::GameObject> top, bottom, left, right, back, front;
  engine::Ref<engine::GameObject> containLiquid, water, acid;
  engine::Vec3 minBoundMap{0.0f};
  engine::Vec3 maxBoundMap{0.0f};

 private:
  void SetUpArena();
};

}  // namespace VelmoFramework
