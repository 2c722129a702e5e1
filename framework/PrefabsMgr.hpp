#pragma once
// The registry of object templates: a PrefabName, MapName or ObjectID key maps to a resource
// path, and the template behind it is loaded the first time it is asked for and kept. A
// template that was destroyed meanwhile is loaded again; a path that names no template
// gives null and is tried again on the next request.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/ref.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEnums.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/PrefabConfig.hpp"

namespace engine {
class Scene;
}

namespace VelmoFramework {

class GameMgr;

// Loads a template's prototype by resource path; null when there is none.
using TemplateLoader = std::function<engine::GameObject*(std::string_view path)>;

class PrefabInfo {
 public:
  PrefabInfo(std::string path, std::shared_ptr<const TemplateLoader> loader);

  std::string resoucePath;
  engine::Ref<engine::GameObject> _prefab;

  // The template, loaded on first use or after it was destroyed. An empty path is no
  // template and is never looked up.
  engine::GameObject* ObjectPrefab();

 private:
  std::shared_ptr<const TemplateLoader> loader_;
};

class PrefabsMgr {
 public:
  // Templates come from the scene's template library.
  PrefabsMgr(GameMgr* gameMgr, engine::Scene& scene);
  PrefabsMgr(GameMgr* gameMgr, TemplateLoader loader);
  PrefabsMgr(const PrefabsMgr&) = delete;
  PrefabsMgr& operator=(const PrefabsMgr&) = delete;

  // Registers every path without loading anything: PrefabConfig's table, then one entry per
  // item row under its id, then the mod templates. The root passes GameDataMgr::dataItems.
  // Registering again starts from empty lookups.
  void Init(const std::vector<DataWeapon>& dataItems);

  // Throws MissingKeyError for a key that was never registered.
  engine::GameObject* GetPrefab(const ResourceKey& _type);
  engine::GameObject* GetModTemplatePrefab(ObjectID _type);
  // BloodSplash1..4, each for a quarter of the draws of 0..99.
  engine::GameObject* GetRandomBloodSplash(engine::Random& random = engine::rng());

  GameMgr* gameMgr = nullptr;
  std::map<ResourceKey, PrefabInfo> dictPrefabs;
  std::map<ResourceKey, PrefabInfo> dictModPrefabs;

 private:
  void Add(std::map<ResourceKey, PrefabInfo>& dict, const ResourceKey& key, std::string path);

  std::shared_ptr<const TemplateLoader> loader_;
};

}  // namespace VelmoFramework
