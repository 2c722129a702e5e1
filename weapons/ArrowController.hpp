#pragma once
// Blades that fly: the bow's and crossbow's arrows and the candy gun's candy. StartMove gives
// them the launcher's layer, the launch scale and |scale| x damage, and sends them along their
// right axis at `speed` x scale; the blade hit then cuts with that damage. A reset destroys
// them; the candy also goes back to its pool 4 s of game time after it appears.
#include <vector>

#include "sandbox/ObjectInterfaces.hpp"
#include "weapons/SwordController.hpp"

namespace VelmoFramework {

// What the arrow and the candy share: the launch, the reset, wood, never held.
class LaunchedBlade : public SwordController, public IBullet {
 public:
  static void reflect(engine::Reflector<LaunchedBlade>& r);

  float speed = 0.0f;  // set on the template

  void InitObject() override;
  void OnRemoved() override;
  MaterialType GetMaterialObject() override { return MaterialType::Wood; }
  bool IsHumanCanHold() override { return false; }
  // The objects to ignore are not used.
  void StartMove(float damageBullet, float scale, int excludeLayer,
                 const std::vector<engine::GameObject*>& ignoreObjects) override;
  void DestroyThis();
};

class ArrowController : public LaunchedBlade {
 public:
  static void reflect(engine::Reflector<ArrowController>& r) { r.base<LaunchedBlade>(); }
};

class BulletCandyGun : public LaunchedBlade {
 public:
  static void reflect(engine::Reflector<BulletCandyGun>& r) { r.base<LaunchedBlade>(); }

  // Game seconds from each activation to the return to the pool.
  static constexpr float kLifetime = 4.0f;

  void OnSpawn() override;

 private:
  engine::Routine DelayDestroy();
};

}  // namespace VelmoFramework
