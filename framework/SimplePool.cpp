#include "framework/SimplePool.hpp"

#include <string>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "framework/AutoDeSpawn.hpp"
#include "framework/AutoDespawnLeaveGame.hpp"
#include "framework/AutoDisable.hpp"
#include "framework/MyParticle.hpp"
#include "framework/MySpawnParticle.hpp"
#include "framework/PoolMember.hpp"

namespace VelmoFramework {

namespace {

// Keyed by the template's life token, which each pool's Ref keeps alive, so a key is never
// reused by another template.
std::unordered_map<const void*, std::shared_ptr<SimplePool::Pool>>& pools() {
  static std::unordered_map<const void*, std::shared_ptr<SimplePool::Pool>> map;
  return map;
}

const void* keyOf(engine::GameObject* prefab) { return prefab->life().get(); }

}  // namespace

SimplePool::Pool::Pool(engine::GameObject* prefab_, std::int32_t initialQty) : prefab(prefab_) {
  inactive.reserve(initialQty > 0 ? static_cast<std::size_t>(initialQty) : 0u);
}

void SimplePool::Init(engine::GameObject* prefab, std::int32_t qty) {
  if (!prefab || prefab->destroyed()) return;
  auto& map = pools();
  if (map.contains(keyOf(prefab))) return;
  // Pools of dead templates can never be asked for again; their copies keep their pool.
  std::erase_if(map, [](const auto& e) { return !e.second->prefab; });
  map.emplace(keyOf(prefab), std::make_shared<Pool>(prefab, qty));
}

std::shared_ptr<SimplePool::Pool> SimplePool::Find(engine::GameObject* prefab) {
  if (!prefab || prefab->destroyed()) return nullptr;
  auto& map = pools();
  auto it = map.find(keyOf(prefab));
  return it == map.end() ? nullptr : it->second;
}

engine::GameObject* SimplePool::SpawnFrom(const std::shared_ptr<Pool>& pool, const engine::Vec3& pos,
                                          const engine::Quat& rot) {
  engine::GameObject* obj = nullptr;
  while (!obj && !pool->inactive.empty()) {
    engine::Ref<engine::GameObject> top = pool->inactive.back();
    pool->inactive.pop_back();
    pool->lastObjectActive = top;
    // Destroyed copies are skipped, and so is one that something re-activated after it was
    // returned: it is in use and must not be handed out twice.
    if (top && !top->activeSelf()) obj = top.get();
  }
  if (!obj) {
    engine::GameObject* proto = pool->prefab.get();
    if (!proto) {
      pool->lastObjectActive.reset();
      return nullptr;
    }
    engine::Scene& scene = proto->scene();
    // Built where nothing is active, so its creation hooks see its name and pool.
    obj = scene.instantiate(*proto, pos, rot, &scene.storage());
    obj->setName(proto->name() + " (" + engine::formatInt(pool->nextId) + ")");
    ++pool->nextId;
    auto* member = obj->getComponent<PoolMember>();
    if (!member) member = obj->addComponent<PoolMember>();
    member->myPool = pool;
    pool->lastObjectActive = engine::Ref<engine::GameObject>(obj);
    obj->setParent(nullptr, true);
  }
  obj->transform().setPose(pos, rot);
  obj->setActive(true);
  return obj;
}

engine::GameObject* SimplePool::Spawn(engine::GameObject* prefab, const engine::Vec3& pos, const engine::Quat& rot) {
  if (!prefab || prefab->destroyed()) {
    engine::log::error("SimplePool: spawn without a template");
    return nullptr;
  }
  Init(prefab, DEFAULT_POOL_SIZE);
  return SpawnFrom(Find(prefab), pos, rot);
}

engine::GameObject* SimplePool::Spawn(engine::GameObject* prefab, engine::GameObject* trParent) {
  engine::GameObject* obj = Spawn(prefab, engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (obj) obj->setParent(trParent, true);
  return obj;
}

void SimplePool::Despawn(engine::GameObject* obj, bool _forceDespawn) {
  if (!obj || obj->destroyed()) return;
  auto* member = obj->getComponent<PoolMember>();
  if (!member || !member->myPool) {
    engine::Scene& scene = obj->scene();
    if (scene.isInStorage(*obj)) {
      // A template is never a one-off object; destroying it would only force a rebuild.
      engine::log::error("SimplePool: refusing to destroy the template '" + obj->name() + "'");
      return;
    }
    engine::log::info("Object '" + obj->name() + "' wasn't spawned from a pool. Destroying it instead.");
    scene.destroy(obj);
    return;
  }
  if (!obj->activeSelf() && !_forceDespawn) return;
  std::shared_ptr<Pool> pool = member->myPool;  // the hooks below may touch the member
  obj->setActive(false);
  if (obj->destroyed()) return;
  pool->inactive.push_back(engine::Ref<engine::GameObject>(obj));
  pool->lastObjectActive.reset();
}

void SimplePool::Preload(engine::GameObject* prefab, std::int32_t qty) {
  Init(prefab, qty);
  std::shared_ptr<Pool> pool = Find(prefab);
  if (!pool) return;
  std::vector<engine::GameObject*> copies;
  for (std::int32_t i = 0; i < qty; ++i)
    if (engine::GameObject* o = SpawnFrom(pool, engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f)))
      copies.push_back(o);
  for (engine::GameObject* o : copies) Despawn(o, false);
}

engine::GameObject* SimplePool::GetLastActiveobj(engine::GameObject* prefab) {
  std::shared_ptr<Pool> pool = Find(prefab);
  return pool ? pool->lastObjectActive.get() : nullptr;
}

const SimplePool::Pool* SimplePool::GetPool(engine::GameObject* prefab) { return Find(prefab).get(); }

void SimplePool::RegisterTypes() {
  engine::TypeRegistry::add<AutoDeSpawn>("AutoDeSpawn");
  engine::TypeRegistry::add<AutoDisable>("AutoDisable");
  engine::TypeRegistry::add<MyParticle>("MyParticle");
  engine::TypeRegistry::add<AutoDespawnLeaveGame>("AutoDespawnLeaveGame");
  engine::TypeRegistry::add<MySpawnParticle>("MySpawnParticle");
}

}  // namespace VelmoFramework
