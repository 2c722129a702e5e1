#pragma once
// Pools of inactive copies, one per object template. Spawning hands out the copy returned
// last (or makes a new one named "<template> (n)"); returning deactivates a copy and keeps it
// for reuse. Returning an object that never came from a pool destroys it, which is how
// one-off objects leave the arena through the same call.
//
// Pools are keyed by the template's identity, not its address, so a template destroyed and
// rebuilt at the same address gets a fresh pool. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace VelmoFramework {

class SimplePool {
 public:
  SimplePool() = delete;

  // Initial capacity of a pool's stack; the number of copies is not limited.
  static constexpr std::int32_t DEFAULT_POOL_SIZE = 50;

  class Pool {
   public:
    Pool(engine::GameObject* prefab, std::int32_t initialQty);

    std::int32_t nextId = 1;                                // number of the next new copy; only grows
    std::vector<engine::Ref<engine::GameObject>> inactive;  // a stack: back() was returned last
    engine::Ref<engine::GameObject> lastObjectActive;
    engine::Ref<engine::GameObject> prefab;
  };

  static engine::GameObject* Spawn(engine::GameObject* prefab, const engine::Vec3& pos, const engine::Quat& rot);
  // At the origin with no rotation, then attached to `trParent` keeping its world placement.
  static engine::GameObject* Spawn(engine::GameObject* prefab, engine::GameObject* trParent);
  // A copy that is already inactive is left alone unless forced, so a double return never
  // puts it on the stack twice.
  static void Despawn(engine::GameObject* obj, bool _forceDespawn = false);
  // Makes the template's pool with room for `qty` when it has none; otherwise nothing.
  static void Init(engine::GameObject* prefab, std::int32_t qty = DEFAULT_POOL_SIZE);
  // Leaves `qty` copies waiting in the pool.
  static void Preload(engine::GameObject* prefab, std::int32_t qty = 1);
  // The copy handed out last; none after any copy of the pool was returned, or without a pool.
  static engine::GameObject* GetLastActiveobj(engine::GameObject* prefab);
  // The template's pool, or null before its first spawn.
  static const Pool* GetPool(engine::GameObject* prefab);

  // Registers the self-returning components by name for templates.
  static void RegisterTypes();

 private:
  static std::shared_ptr<Pool> Find(engine::GameObject* prefab);
  static engine::GameObject* SpawnFrom(const std::shared_ptr<Pool>& pool, const engine::Vec3& pos,
                                       const engine::Quat& rot);
};

}  // namespace VelmoFramework
