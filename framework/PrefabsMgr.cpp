/*
 * Maps keys to resource paths and turns a path into a template when it is requested. Init fills
 * two lookups through Add; the getters find the entry and leave loading to
 * PrefabInfo::ObjectPrefab, which calls the loader shared by every entry. Init has to run before
 * the getters, since a key that is not registered throws.
 */
#include "framework/PrefabsMgr.hpp"

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"

namespace VelmoFramework {

PrefabInfo::PrefabInfo(std::string path, std::shared_ptr<const TemplateLoader> loader)
    : resoucePath(std::move(path)), loader_(std::move(loader)) {}

engine::GameObject* PrefabInfo::ObjectPrefab() {
  // Testing *loader_ matters because calling an empty std::function throws std::bad_function_call.
  if (!_prefab && !resoucePath.empty() && loader_ && *loader_)
    _prefab = engine::Ref<engine::GameObject>((*loader_)(resoucePath));
  return _prefab.get();
}

// The lambda keeps a reference to the scene, so the scene must outlive this registry and its
// entries.
PrefabsMgr::PrefabsMgr(GameMgr* root, engine::Scene& scene)
    : PrefabsMgr(root, [&scene](std::string_view path) { return engine::TemplateLibrary::of(scene).load(path); }) {}

PrefabsMgr::PrefabsMgr(GameMgr* root, TemplateLoader loader)
    : gameMgr(root), loader_(std::make_shared<const TemplateLoader>(std::move(loader))) {}

void PrefabsMgr::Add(std::map<ResourceKey, PrefabInfo>& dict, const ResourceKey& key, std::string path) {
  // try_emplace leaves an existing entry untouched, so the warning prints the path that stays in
  // use.
  auto [it, added] = dict.try_emplace(key, std::move(path), loader_);
  // The data tables refuse repeated ids, so a second row is a data fault: the first stays.
  if (!added)
    engine::log::warn("PrefabsMgr: " + key.ToString() + " is registered twice; keeping \"" + it->second.resoucePath +
                      "\"");
}

void PrefabsMgr::Init(const std::vector<DataWeapon>& dataItems) {
  dictPrefabs.clear();
  dictModPrefabs.clear();
  for (const PrefabConfig::Entry& e : PrefabConfig::PrefabPath()) Add(dictPrefabs, e.key, std::string(e.path));
  for (const DataWeapon& row : dataItems) Add(dictPrefabs, ResourceKey(row.id), row.prefabPath);
  // A separate lookup lets the same ObjectID have both an item template and a mod template.
  for (const auto& [id, path] : PrefabConfig::ModTemplatePath())
    Add(dictModPrefabs, ResourceKey(id), std::string(path));
}

engine::GameObject* PrefabsMgr::GetPrefab(const ResourceKey& _type) {
  auto it = dictPrefabs.find(_type);
  if (it == dictPrefabs.end()) throw MissingKeyError("PrefabsMgr: no template registered for " + _type.ToString());
  return it->second.ObjectPrefab();
}

engine::GameObject* PrefabsMgr::GetModTemplatePrefab(ObjectID _type) {
  auto it = dictModPrefabs.find(ResourceKey(_type));
  if (it == dictModPrefabs.end())
    throw MissingKeyError("PrefabsMgr: no mod template for " + ResourceKey(_type).ToString());
  return it->second.ObjectPrefab();
}

engine::GameObject* PrefabsMgr::GetRandomBloodSplash(engine::Random& random) {
  // The tests run in ascending order: a draw of 25 fails the first and gives BloodSplash2.
  const int draw = random.intRange(0, 100);
  if (draw < 25) return GetPrefab(PrefabName::BloodSplash1);
  if (draw < 50) return GetPrefab(PrefabName::BloodSplash2);
  if (draw < 75) return GetPrefab(PrefabName::BloodSplash3);
  return GetPrefab(PrefabName::BloodSplash4);
}

}  // namespace VelmoFramework
