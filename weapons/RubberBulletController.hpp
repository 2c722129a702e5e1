#pragma once
// A bouncing projectile on a physical body of its own. Launched through IBullet, it flies at
// speedMove along its right axis and lets its physics material do the bouncing; each of its
// first maxReflection contacts deals its damage, bleeds and pushes what it meets and turns the
// ball along its new velocity, and the next contact returns it to its pool. An arena reset
// returns it too: once the arena is gone nothing would ever stop it.
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/physics/contact.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace engine {
class RigidBody;
}

namespace VelmoFramework {

class RubberBulletController : public engine::Component, public IBullet, public engine::ContactListener {
 public:
  static void reflect(engine::Reflector<RubberBulletController>& r);

  // The push on what it strikes is right x speedMove x this, in force mode.
  static constexpr float kPushPerSpeed = 80.0f;
  static constexpr int kBleedRadius = 4;
  static constexpr float kBleedHardness = 0.9f;

  int maxReflection = 10;
  int cntReflection = 0;
  float damage = 0.0f;
  float speedMove = 60.0f;
  engine::Ref<engine::RigidBody> mRigidbody;

  // Takes the damage, moves onto excludeLayer (Default when it is negative), takes the
  // uniform scale and sets off along its right axis. The list is not consulted: the layer
  // is what keeps it off its launcher.
  void StartMove(float damageBullet, float scale, int excludeLayer,
                 const std::vector<engine::GameObject*>& ignoreObjects) override;
  // Back to the pool.
  void DeSpawn();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace VelmoFramework
