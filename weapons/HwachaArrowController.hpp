#pragma once
// The arrow cart's arrow. The cart takes it from the pool and sets its velocity (no StartMove):
// it strikes with the row's damage. Each physics step its first child, the visible arrow with
// the colliders, turns so that its -y axis points along the velocity. A contact of its "Blade"
// collider with anything not on a weapon layer sticks it where it hit (kinematic, at rest) and
// sets alight what offers IEffectHuman; it bounces off weapons. It goes back to its pool 4 s
// of game time after it appears, stuck or not.
#include <vector>

#include "engine/core/routine.hpp"
#include "weapons/ArrowController.hpp"

namespace engine {
class Renderer;
}  // namespace engine

namespace VelmoFramework {

class HwachaArrowController : public ArrowController {
 public:
  static void reflect(engine::Reflector<HwachaArrowController>& r);

  // Game seconds from each activation to the return to the pool.
  static constexpr float kLifetime = 4.0f;

  engine::RoutineHandle tweenDelayDestroy;
  // The visible arrow's renderers: hidden at spawn until the first step has turned it.
  std::vector<engine::Ref<engine::Renderer>> meshRd;
  engine::Vec3 offset{0.0f};  // added to the look-at point
  bool isTrigger = false;     // stuck

  void InitObject() override;
  void OnSpawn() override;
  void OnDespawn() override;
  void OnContactBegin(const engine::Collision& collision) override;

  void onFixedUpdate() override;

  // The visible arrow (the first child), null when the template has none.
  engine::GameObject* VisibleArrow() const;

 private:
  engine::Routine DelayDestroy();
  void ShowMesh(bool on);

  // The visible arrow's local rotation on the template, given back at every spawn.
  engine::Quat arrowRest_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace VelmoFramework
