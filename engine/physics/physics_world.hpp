#pragma once
// The 3D world: one Bullet dynamics world stepped once per fixed step, with one substep.
// Game code runs only outside the Bullet step: forces go in before it, and pose write-back,
// joint breaks and contact events come after it.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/physics/contact.hpp"
#include "engine/physics/physics_layers.hpp"

namespace engine {

class Collider;
class RigidBody;
class Joint;
class ConstantForce;
namespace detail {
struct WorldImpl;
}

enum class TriggerPolicy { UseGlobal, Collide, Ignore };

struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;  // the specific child collider
  RigidBody* body = nullptr;     // its body, if any
  GameObject* object = nullptr;  // the body's object, else the collider's own
  int faceIndex = -1;
  Vec2 textureCoord{0.0f};
  bool operator==(const RaycastHit&) const = default;
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct PhysicsSettings {
  Vec3 gravity{0.0f, -9.81f, 0.0f};  // m/s^2
  int solverIterations = 30;
  // Sleep after this long (seconds, this world only) below both thresholds.
  float sleepTime = 1.0f;
  float sleepLinear = 0.1f;   // m/s
  float sleepAngular = 0.1f;  // rad/s
  // Penetration recovery never pushes faster than this (m/s).
  float maxDepenetrationSpeed = 10.0f;
};

class PhysicsWorld : public System {
 public:
  explicit PhysicsWorld(Scene& scene, const PhysicsSettings& settings = {});
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Scene& scene() const { return scene_; }

  Vec3 gravity() const;
  void setGravity(const Vec3& g);
  // This world's matrix: the project's (PhysicsLayers) when the world was built.
  const CollisionMatrix& matrix() const;
  // Layer pair switch (symmetric); pairs that stop colliding end at the next step.
  void setLayerCollision(int a, int b, bool collide);
  void setMatrix(const CollisionMatrix& m);
  void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool queriesHitTriggers() const;
  void setQueriesHitTriggers(bool on);

  // --- Queries (teleports and layer changes are applied first) ----------------------
  bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit = nullptr, float maxDistance = kInfinity,
               uint32_t mask = PhysicsLayers::queryMask(), TriggerPolicy triggers = TriggerPolicy::UseGlobal);
  std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                     uint32_t mask = PhysicsLayers::queryMask(),
                                     TriggerPolicy triggers = TriggerPolicy::UseGlobal);
  bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit = nullptr,
                  float maxDistance = kInfinity, uint32_t mask = PhysicsLayers::queryMask(),
                  TriggerPolicy triggers = TriggerPolicy::UseGlobal);
  std::vector<RaycastHit> sphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                        float maxDistance = kInfinity, uint32_t mask = PhysicsLayers::queryMask(),
                                        TriggerPolicy triggers = TriggerPolicy::UseGlobal);
  bool boxCast(const Vec3& center, const Vec3& halfExtents, const Vec3& direction, RaycastHit* hit = nullptr,
               const Quat& orientation = identityQuat(), float maxDistance = kInfinity,
               uint32_t mask = PhysicsLayers::queryMask(), TriggerPolicy triggers = TriggerPolicy::UseGlobal);
  std::vector<RaycastHit> boxCastAll(const Vec3& center, const Vec3& halfExtents, const Vec3& direction,
                                     const Quat& orientation = identityQuat(), float maxDistance = kInfinity,
                                     uint32_t mask = PhysicsLayers::queryMask(),
                                     TriggerPolicy triggers = TriggerPolicy::UseGlobal);
  bool capsuleCast(const Vec3& point0, const Vec3& point1, float radius, const Vec3& direction,
                   RaycastHit* hit = nullptr, float maxDistance = kInfinity, uint32_t mask = PhysicsLayers::queryMask(),
                   TriggerPolicy triggers = TriggerPolicy::UseGlobal);
  std::vector<RaycastHit> capsuleCastAll(const Vec3& point0, const Vec3& point1, float radius, const Vec3& direction,
                                         float maxDistance = kInfinity, uint32_t mask = PhysicsLayers::queryMask(),
                                         TriggerPolicy triggers = TriggerPolicy::UseGlobal);
  // Sorted by collider creation id.
  std::vector<Collider*> overlapSphere(const Vec3& center, float radius, uint32_t mask = PhysicsLayers::queryMask(),
                                       TriggerPolicy triggers = TriggerPolicy::UseGlobal);
  std::vector<Collider*> overlapBox(const Vec3& center, const Vec3& halfExtents,
                                    const Quat& orientation = identityQuat(),
                                    uint32_t mask = PhysicsLayers::queryMask(),
                                    TriggerPolicy triggers = TriggerPolicy::UseGlobal);
  std::vector<Collider*> overlapCapsule(const Vec3& point0, const Vec3& point1, float radius,
                                        uint32_t mask = PhysicsLayers::queryMask(),
                                        TriggerPolicy triggers = TriggerPolicy::UseGlobal);

  // --- Live contact pairs -------------------------------------------------------------
  // 0 once the pair has ended or either side is dead.
  int pairPointCount(const PairKey& key) const;
  bool pairFirstPoint(const PairKey& key, ContactPoint* out) const;
  size_t activePairCount() const;

  // Applies transform writes, layer changes and collider changes now. Skipped (as before
  // each query) while nothing it reads has changed: see GameObject::addTracked.
  void syncTransforms();
  // Rescans of every body and collider so far (each step and each sync that was not skipped).
  uint64_t scanCount() const;

  size_t bodyCount() const;
  size_t colliderCount() const;
  size_t jointCount() const;
  uint64_t stepCount() const;

  // System phases.
  void beforePhysicsStep(float dt) override;
  void physicsStep(float dt) override;
  void afterPhysicsStep(float dt) override;

  detail::WorldImpl& impl() { return *impl_; }

 private:
  friend class Collider;
  friend class RigidBody;
  friend class Joint;
  friend class ConstantForce;
  Scene& scene_;
  std::unique_ptr<detail::WorldImpl> impl_;
};

// Registers the component types for templates and copies.
void registerPhysicsTypes();

}  // namespace engine
