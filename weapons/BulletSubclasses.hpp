#pragma once
// The three simple standard projectiles: the resize bolt and the acid glob replace the hit's
// consequences by their own callback; the sine blaster's pulse only wobbles its sprite.
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/tween.hpp"
#include "weapons/BaseBulletController.hpp"

namespace engine {
class TrailRenderer;
}

namespace VelmoFramework {

// Resizes what it strikes by 0.3 (within 0.3 to 5) through its IBaseActionObject, or through
// the vehicle's for a piece of one; nothing else of the base's hit.
class BulletResizeObject : public BaseBulletController {
 public:
  static void reflect(engine::Reflector<BulletResizeObject>& r);
  static constexpr float kStep = 0.3f;
  static constexpr float kMinSize = 0.3f;
  static constexpr float kMaxSize = 5.0f;

  bool isScaleDown = false;  // set by the template

  void InitObject() override;
  void ScaleUpObject(const engine::RaycastHit& hit) { ResizeStruck(hit, kStep); }
  void ScaleDownObject(const engine::RaycastHit& hit) { ResizeStruck(hit, -kStep); }

 private:
  void ResizeStruck(const engine::RaycastHit& hit, float step);
};

// Kills a living root it strikes, injects acid into a body part, splashes, and lives 0.5 s of
// game time; each launch turns it by a random angle within +-3 degrees about z.
class BulletAcidController : public BaseBulletController {
 public:
  static void reflect(engine::Reflector<BulletAcidController>& r);
  static constexpr float kLifetime = 0.5f;
  static constexpr float kSpread = 3.0f;  // degrees either side

  int excludeLayer = -1;
  std::vector<engine::Ref<engine::GameObject>> excludeObjects;
  engine::TweenHandle tweenDelayDespawn;

  void InitObject() override;
  void OnSpawn() override;
  void OnDespawn() override;
  void StartMove(float damageBullet, float scale, int excludeLayerArg,
                 const std::vector<engine::GameObject*>& excludeObjectsArg) override;
  void TriggerTarget(const engine::RaycastHit& hit);
};

// Flies and strikes as the base; its first child swings to (0, 1, 0) and back every 0.15 s,
// and the trail on that child's first child starts empty at every launch.
class BulletSineBlaster : public BaseBulletController {
 public:
  static void reflect(engine::Reflector<BulletSineBlaster>& r);
  static constexpr float kSwingTime = 0.15f;
  static constexpr engine::Vec3 kSwingTo{0.0f, 1.0f, 0.0f};

  engine::Ref<engine::GameObject> mainSprite;
  engine::Ref<engine::TrailRenderer> trail;

  void InitObject() override;
  void OnSpawn() override;
  void OnDespawn() override;
};

}  // namespace VelmoFramework
