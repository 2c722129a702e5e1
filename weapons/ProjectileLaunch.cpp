/*
 * Turns a template into an IBullet that can be launched, or into null with a logged reason.
 * TakeProjectile spawns the copy, and Unfit tests it in order and words the first failure, an
 * empty string meaning that it may fly. A rejected copy is despawned before null is returned, so a
 * caller has only the pointer to test.
 */
#include "weapons/ProjectileLaunch.hpp"

#include <string>

#include "engine/core/enums.hpp"
#include "engine/core/log.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/SimplePool.hpp"
#include "sandbox/BaseObjectController.hpp"

namespace VelmoFramework {

namespace {

// Empty when the copy can fly, else why not.
std::string Unfit(engine::GameObject* copy) {
  if (!copy) return "no projectile template";
  if (!copy->getComponent<IBullet>()) return copy->name() + " is no projectile";
  if (auto* item = copy->getComponent<BaseObjectController>()) {
    GameMgr* root = GameMgr::instance();
    if (!root || !root->gameDataMgr) return "no game data for " + copy->name();
    try {
      // The row is dropped: the lookup is made for its MissingKeyError, which becomes the reason
      // below.
      root->gameDataMgr->GetDataWeapon(item->objectID);
    } catch (const MissingKeyError& e) {
      return copy->name() + ": " + e.what();
    }
  }
  return {};
}

}  // namespace

IBullet* TakeProjectile(engine::GameObject* prefab, const engine::Vec3& at, const engine::Quat& rotation,
                        bool& reported, engine::GameObject* launcher) {
  engine::GameObject* copy = prefab ? SimplePool::Spawn(prefab, at, rotation) : nullptr;
  const std::string why = Unfit(copy);
  if (why.empty()) return copy->getComponent<IBullet>();
  if (copy) SimplePool::Despawn(copy);
  if (!reported) {
    reported = true;
    engine::log::error("launcher " + (launcher ? launcher->name() : std::string("?")) + " fires nothing: " + why,
                       launcher);
  }
  return nullptr;
}

}  // namespace VelmoFramework
