/*
 * Moves a map between the live scene and a numbered file. Saving goes from the registry of objects
 * through BuildMapData and MapDataToText to the file. Loading goes through ReadSlot, which sorts a
 * slot into missing, unreadable or read, and then through two passes in LoadMap: the first creates
 * the objects, the second restores their actions, parameters and children. Records and created
 * objects share one index, which links the passes and names the record in warnings. A failing
 * record is logged and counted, and the others still load.
 */
#include "sandbox/SaveLoadMapMgr.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/platform.hpp"
#include "framework/FileUltil.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameContext.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

namespace {

// Without a root or a popup manager the message is dropped silently.
void Toast(GameMgr* root, const std::string& text, CanvasType canvas = CanvasType::CanvasPopupGameplay) {
  if (root && root->popupMgr) root->popupMgr->ShowPopupText(text, canvas);
}

// The registry value's name and its type's name; empty for no value or an undeclared one.
std::pair<std::string, std::string> KeyText(const std::optional<ResourceKey>& key) {
  if (!key) return {};
  // The key carries a bare number plus its enum's type, and the same number can occur in both
  // enums, so the type has to be tested before the cast.
  if (key->type() == typeid(ObjectID)) {
    const std::string_view name = engine::enumName(static_cast<ObjectID>(key->value()));
    return {std::string(name), "ObjectID"};
  }
  if (key->type() == typeid(PrefabName)) {
    const std::string_view name = engine::enumName(static_cast<PrefabName>(key->value()));
    return {std::string(name), "PrefabName"};
  }
  return {};
}

// The transform, the 2D body's gravity and mass, the actions that are on and the parameters.
ModelObjectData Record(engine::GameObject& obj) {
  ModelObjectData d;
  const engine::Transform& t = obj.transform();
  // Local values are used because children go through this method as well and are restored
  // relative to their parent.
  d.pos = t.localPosition();
  d.rot = t.localEulerAngles();
  d.scale = t.localScale();
  // An object without a 2D body keeps the record's default gravity and mass.
  if (const auto* body = obj.getComponent<engine::RigidBody2D>()) {
    d.gravityScale = body->gravityScale();
    d.mass = body->mass();
  }
  if (IBaseActionObject* actions = obj.getComponent<IBaseActionObject>())
    for (const auto& [action, on] : actions->GetStateAllAction())
      if (on) d.listActiveActions.push_back(action);
  if (ISaveLoadObject* saved = obj.getComponent<ISaveLoadObject>())
    if (std::optional<std::vector<std::string>> paras = saved->GetParasObject()) d.paras = std::move(*paras);
  return d;
}

// Runs one step of a load; a throw becomes one warning naming the slot and the record.
template <class Step>
bool Guarded(const std::string& slot, std::size_t record, const char* what, Step&& step) {
  try {
    // Only a throw counts as failure: a step that returns early, having done nothing, still gives
    // true. Steps that can come up empty have to report it through a captured variable, as the
    // spawning step in LoadMap does.
    step();
    return true;
  } catch (const std::exception& e) {
    engine::log::warn("LoadMap: " + slot + ", record " + std::to_string(record) + ": " + what + " failed: " + e.what());
  } catch (...) {
    engine::log::warn("LoadMap: " + slot + ", record " + std::to_string(record) + ": " + what + " failed");
  }
  return false;
}

// A template object of a PrefabName, from the pool at the origin, then placed and
// registered; none when there is no template.
engine::GameObject* SpawnSavedPrefab(GameplayMgr& gameplay, GameMgr* root, const ModelObjectData& d) {
  const std::optional<PrefabName> name = engine::enumParse<PrefabName>(d.id, true);
  engine::GameObject* prefab = name && root->prefabMgr ? root->prefabMgr->GetPrefab(*name) : nullptr;
  engine::GameObject* obj =
      prefab ? SimplePool::Spawn(prefab, engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f)) : nullptr;
  if (!obj) return nullptr;
  obj->setName(d.objectName);
  // The saved z is dropped and a root prefab always lands at z 0; a child's z is kept in the
  // second pass of LoadMap.
  obj->transform().setLocalPosition(engine::Vec3(d.pos.x, d.pos.y, 0.0f));
  obj->transform().setLocalEulerAngles(d.rot);
  obj->transform().setLocalScale(d.scale);
  // An object here means a prefab was found, which in turn needs a parsed name, so the name can be
  // read without another test.
  gameplay.AddObjectToList(obj, ResourceKey(*name));
  return obj;
}

// SetParasObject on the object, once its own check (when it has one) has seen the list;
// false when the check refused it or the restore threw.
bool RestoreParas(engine::GameObject& obj, const ModelObjectData& d, const std::string& slot, std::size_t record) {
  ISaveLoadObject* saved = obj.getComponent<ISaveLoadObject>();
  if (!saved) return true;
  bool whole = true;
  if (ISavedParasCheck* check = obj.getComponent<ISavedParasCheck>()) {
    const std::string why = check->CheckParasObject(d.paras);
    if (!why.empty()) {
      engine::log::warn("LoadMap: " + slot + ", record " + std::to_string(record) + ": " + obj.name() +
                        " cannot restore its parameters: " + why);
      // A refusal does not stop the restore: the object still gets the list below, and the record
      // is merely counted as not whole.
      whole = false;
    }
  }
  // The restore stands to the left of the && so that it runs even when the check has refused the
  // list.
  return Guarded(slot, record, "restoring the parameters", [&] { saved->SetParasObject(d.paras, d); }) && whole;
}

// The saved actions a load turns on again; the others stay off.
void ReplayAction(IBaseActionObject& actions, ActionObjectType action) {
  switch (action) {
    case ActionObjectType::Active:
      actions.Active();
      break;
    case ActionObjectType::AutoAttack:
      actions.AutoAttack(true);
      break;
    case ActionObjectType::AutoAim:
      // A record says only that an action was on and not with what values, so AutoAim starts with
      // these fixed arguments.
      actions.AutoAim(true, 15.0f, 0.0f);
      break;
    case ActionObjectType::Freeze:
      actions.Pin(true);
      break;
    case ActionObjectType::Walk:
      actions.RunAnimWalk(true);
      break;
    case ActionObjectType::Sit:
      actions.RunAnimSit(true);
      break;
    // Saving records whatever action is on, so others do turn up here; they are passed over
    // without counting as a failure.
    default:
      break;
  }
}

bool Contains(const std::vector<ObjectID>& list, ObjectID id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// Slot 3 gives the data folder followed by "/map3", with no extension. The result is empty when
// there is no running context or platform, and callers must test for that before using it as a
// path.
std::string SaveLoadMapMgr::MapPath(int indexMap) const {
  GameContext* context = GameContext::current();
  engine::Platform* platform = context ? context->services().host.platform : nullptr;
  if (!platform) return {};
  return platform->dataFolder().str() + "/map" + std::to_string(indexMap);
}

ModelMapData SaveLoadMapMgr::BuildMapData(const Registry& objectsInMap) {
  // Naming is a pass of its own so that all living objects have their final names before any
  // parameters are recorded. It renames the live objects too. Dead references take no number: with
  // the second of three gone, the others become Object_0 and Object_1.
  int counter = 0;
  for (const auto& [ref, key] : objectsInMap)
    if (engine::GameObject* obj = ref.get()) obj->setName("Object_" + std::to_string(counter++));
  ModelMapData map;
  for (const auto& [ref, key] : objectsInMap) {
    engine::GameObject* obj = ref.get();
    if (!obj) continue;
    ModelObjectData d = Record(*obj);
    std::tie(d.id, d.objectType) = KeyText(key);
    // An object without a key gets a record with neither id nor name. It still takes a place in
    // the file, but loading creates nothing from it.
    if (!d.objectType.empty()) d.objectName = obj->name();
    // Child records are matched by position on loading, so the order of the children is what ties
    // each record to its object.
    if (obj->getComponent<ISaveChildObject>())
      for (std::size_t i = 0; i < obj->childCount(); ++i)
        if (engine::GameObject* child = obj->child(i)) d.childObjects.push_back(Record(*child));
    map.objects.push_back(std::move(d));
  }
  return map;
}

bool SaveLoadMapMgr::SaveMap(const Registry& objectsInMap, int indexMap) {
  const std::string text = MapDataToText(BuildMapData(objectsInMap));
  engine::log::debug("data" + text);
  const std::string path = MapPath(indexMap);
  // This text stays in place when the path is empty, because the write that would replace it is
  // then not tried.
  std::string error = "there is no data folder";
  if (!path.empty() && FileUltil::WriteFile(path, text, true, &error)) return true;
  engine::log::error("SaveMap: map " + std::to_string(indexMap) + " could not be saved: " + error);
  Toast(gameMgr, "Map " + std::to_string(indexMap) + " could not be saved");
  return false;
}

SaveLoadMapMgr::SlotRead SaveLoadMapMgr::ReadSlot(int indexMap) {
  SlotRead out;
  const std::string path = MapPath(indexMap);
  if (path.empty() || !engine::files::exists(path)) return out;
  // Something exists at the path, so each early return from here on reports it as unreadable; the
  // state changes to Read only at the very end. That lets LoadMap stay silent for an empty slot
  // and still tell the player about a damaged one.
  out.state = SlotState::Unreadable;
  const std::string slot = "map " + std::to_string(indexMap);
  if (!FileUltil::IsFileExists(path)) {
    engine::log::warn("ReadSlot: " + slot + " is not a regular file: " + path);
    return out;
  }
  std::string error;
  // The size cap bounds how much is taken into memory before the text is checked.
  std::optional<std::string> text = FileUltil::ReadFile(path, engine::files::kPlayerFileCap, &error);
  if (!text) {
    engine::log::warn("ReadSlot: " + slot + " could not be read: " + error);
    return out;
  }
  PrefabsMgr* prefabs = gameMgr ? gameMgr->prefabMgr.get() : nullptr;
  // Looks the key up in the prefab table and asks only for a resource path, so no template is
  // loaded while reading. With no prefab manager the answer is no, and each top-level record that
  // has an id is refused.
  TemplateCheck hasTemplate = [prefabs](const ResourceKey& key) {
    if (!prefabs) return false;
    auto it = prefabs->dictPrefabs.find(key);
    return it != prefabs->dictPrefabs.end() && !it->second.resoucePath.empty();
  };
  out.read = ReadMapText(*text, hasTemplate);
  if (!out.read.readable) {
    engine::log::warn("ReadSlot: " + slot + " could not be read: " + out.read.why);
    return out;
  }
  out.state = SlotState::Read;
  return out;
}

std::optional<ModelMapData> SaveLoadMapMgr::GetDataMap(int indexMap) {
  SlotRead slot = ReadSlot(indexMap);
  // A missing slot and an unreadable one look the same to this caller; ReadSlot tells them apart.
  if (slot.state != SlotState::Read) return std::nullopt;
  return std::move(slot.read.map);
}

void GameplayMgr::SavecurrentMap(int indexMap) {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->saveLoadMapMgr) {
    engine::log::error("SavecurrentMap: the game has no saved-map manager");
    return;
  }
  // The result is not needed here, since SaveMap itself logs a failure and shows it to the player.
  root->saveLoadMapMgr->SaveMap(allObjects, indexMap);
}

// Recreates a slot's objects in the current scene. Nothing in this method clears the objects
// already there, so the loaded ones are added to them.
void GameplayMgr::LoadMap(int indexMap) {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->saveLoadMapMgr) {
    engine::log::error("LoadMap: the game has no saved-map manager");
    return;
  }
  const std::string slot = "map " + std::to_string(indexMap);
  SaveLoadMapMgr::SlotRead read;
  // A throw while reading is treated like an unreadable slot, so the player gets the message and
  // the scene is left alone.
  try {
    read = root->saveLoadMapMgr->ReadSlot(indexMap);
  } catch (const std::exception& e) {
    engine::log::warn("LoadMap: " + slot + " could not be read: " + e.what());
    read.state = SaveLoadMapMgr::SlotState::Unreadable;
  }
  if (read.state == SaveLoadMapMgr::SlotState::Missing) return;
  if (read.state == SaveLoadMapMgr::SlotState::Unreadable) {
    Toast(root, "Map " + std::to_string(indexMap) + " could not be read");
    return;
  }
  const std::vector<ModelObjectData>& records = read.read.map.objects;
  // Starting from what the reader has skipped makes the closing message appear even when all
  // remaining records load well.
  std::size_t failed = read.read.Skipped();
  for (const auto& [index, why] : read.read.refused)
    engine::log::warn("LoadMap: " + slot + ", record " + std::to_string(index) + " skipped: it " + why);
  if (read.read.overCap)
    engine::log::warn("LoadMap: " + slot + ": " + std::to_string(read.read.overCap) + " records past the first " +
                      std::to_string(SavedMapLimits::kMaxRecords) + " skipped");

  // First pass: every object exists and carries its saved name before any parameter is read.
  bool outOfLayers = false;
  // References are kept instead of pointers because an object may be gone by the second pass; it
  // then reads as null and is passed over.
  std::vector<engine::Ref<engine::GameObject>> made(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ModelObjectData& d = records[i];
    // Covers both records the reader refused, which stay empty, and objects saved without a key.
    if (d.id.empty()) continue;
    // Both variables are filled in from inside the guarded step. If it throws before setting obj,
    // obj stays null and the record is counted as failed below.
    engine::GameObject* obj = nullptr;
    bool limited = false;
    Guarded(slot, i, "recreating the object", [&] {
      if (d.objectType == "PrefabName") {
        obj = SpawnSavedPrefab(*this, root, d);
        return;
      }
      const std::optional<ObjectID> id = engine::enumParse<ObjectID>(d.id, true);
      // A living item needs a free human layer, so this is tested before anything is spawned.
      // Running out is kept apart from failures: it sets its own flag, gets its own message and
      // does not raise the failed count.
      if (id && Contains(GameConfig::itemsLiving, *id) && layerHumanAvailables.empty()) {
        limited = true;
        return;
      }
      obj = SpawnItemAtPos(d);
      if (obj)
        if (auto* body = obj->getComponent<engine::RigidBody2D>()) {
          // Set after spawning so that the saved values replace those the new body came with.
          body->setGravityScale(d.gravityScale);
          body->setMass(d.mass);
        }
    });
    if (obj) {
      made[i] = engine::Ref<engine::GameObject>(obj);
    } else if (limited) {
      outOfLayers = true;
      engine::log::warn("LoadMap: " + slot + ", record " + std::to_string(i) + " skipped: no free human layer");
    } else {
      ++failed;
      engine::log::warn("LoadMap: " + slot + ", record " + std::to_string(i) + " could not be recreated");
    }
  }

  // Second pass: actions through the root's IBaseActionObject, the parameters, then the
  // children's transforms (their z included) and parameters.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ModelObjectData& d = records[i];
    engine::GameObject* obj = made[i].get();
    if (!obj) continue;
    // Gathers the outcome of all steps, so a record raises the failed count once however many of
    // them fail. The steps are joined with &=, which runs the right side even when ok is already
    // false, where && would skip it.
    bool ok = true;
    if (IBaseActionObject* actions = obj->getComponent<IBaseActionObject>())
      for (ActionObjectType a : d.listActiveActions)
        ok &= Guarded(slot, i, "an action", [&] { ReplayAction(*actions, a); });
    ok &= RestoreParas(*obj, d, slot, i);
    // Stops at the shorter of the two lists: four saved children on an object that now has two
    // restore the first two.
    for (std::size_t c = 0; c < d.childObjects.size() && c < obj->childCount(); ++c) {
      const ModelObjectData& cd = d.childObjects[c];
      ok &= Guarded(slot, i, "a child", [&] {
        engine::GameObject* child = obj->child(c);
        if (!child) return;
        child->transform().setLocalPosition(cd.pos);
        child->transform().setLocalEulerAngles(cd.rot);
        child->transform().setLocalScale(cd.scale);
      });
      if (engine::GameObject* child = obj->child(c)) ok &= RestoreParas(*child, cd, slot, i);
    }
    if (!ok) ++failed;
  }
  // The two messages are independent, and one load can show both.
  if (outOfLayers) Toast(root, "Limit Human", CanvasType::CanvasPopupGeneral);
  if (failed) Toast(root, "Some objects of map " + std::to_string(indexMap) + " could not be restored");
}

}  // namespace VelmoFramework
