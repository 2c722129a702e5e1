#pragma once
// The standard projectile: a pooled item with no body of its own that flies along its +x axis
// on a speed-based move of game time and, when the move starts and at every update, casts a
// box ahead of itself. It passes water (one splash per flight), "Default" colliders, bodies on
// the layer it was told to ignore and the objects it was told to ignore; the first other body
// it meets takes its damage, a bleeding effect, a spark and sound by material, a smoke puff
// and a push, and the projectile goes back to its pool. A reset of the arena destroys it.
#include <functional>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/physics/physics_world.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

class BaseBulletController : public BaseObjectController, public IBullet {
 public:
  static void reflect(engine::Reflector<BaseBulletController>& r);

  // The box cast: its half extents, world-aligned.
  static constexpr engine::Vec3 kCastHalfExtents{0.5f, 0.5f, 1.0f};
  // The flight's length; a projectile that meets nothing on it goes back to its pool.
  static constexpr float kFlightLength = 1000.0f;
  // Bleeding at the hit point.
  static constexpr int kBleedRadius = 4;
  static constexpr float kBleedHardness = 0.9f;
  // The push: right x speedMove x this, as a force over one physics step.
  static constexpr float kPushFactor = 80.0f;

  // --- Fields ---------------------------------------------------------------------------
  float speedMove = 60.0f;       // units per second at scale 1; set by the template
  float distanceRaycast = 4.0f;  // length of the box cast; set by the template
  bool isTriggerWater = false;   // a splash was made in this flight
  std::function<void(const engine::RaycastHit&)> callBackBulletTrigger;  // after the hit's consequences
  bool iGorneBleedingEffect = false;
  bool iGorneTakeDamage = false;
  bool iGorneSpawnEffect = false;
  bool iGorneTakeForce = false;

  // --- Virtual operations, in slot order ------------------------------------------------
  void InitObject() override;
  void OnSpawn() override;
  void OnDespawn() override;
  void CreateMainHighlightObject() override {}
  void OnRemoved() override;
  bool IsHumanCanHold() override { return false; }
  // Launches the projectile; also the answer to IBullet. `excludeObjects` empty: none.
  void StartMove(float damageBullet, float scale, int excludeLayer,
                 const std::vector<engine::GameObject*>& excludeObjects) override;

  // Destroys the object outright (it does not go back to the pool): the reset event's handler.
  void DestroyThis();

 protected:
  // Scales the projectile and flies it linearly along its right axis at `speed` on game time,
  // calling `hitTest` as the flight starts and at every update; the flight's end returns it to
  // its pool.
  void Fly(float scale, float speed, std::function<void()> hitTest);
  // The box cast ahead over `distanceRaycast`; false when nothing is there (or no world).
  bool CastAhead(engine::RaycastHit& hit);
  // A collider on "Water": splashes by its tag once per flight and answers true (passed).
  bool PassesLiquid(const engine::RaycastHit& hit);
  // The cast and its consequences, with the arguments of the launch; true when it struck.
  bool HitTest(float damageBullet, float scale, int excludeLayer,
               const std::vector<engine::Ref<engine::GameObject>>& excludeObjects);
  // Back to the pool, with the moves on the transform killed.
  void ReturnToPool();
  // Whether the hit body's object is on `excludeLayer` or the collider's object is listed.
  static bool IsExcluded(const engine::RaycastHit& hit, int excludeLayer,
                         const std::vector<engine::Ref<engine::GameObject>>& excludeObjects);

 private:
  void SpawnImpactEffects(const engine::RaycastHit& hit);
};

}  // namespace VelmoFramework
