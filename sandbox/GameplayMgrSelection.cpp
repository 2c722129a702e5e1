// Deleting the selection, undoing the newest placement and clearing the living things. Every
// human layer given back here is the one the registry handed to that object (its ownership
// record), once: a teamed human's current layer is a team layer, and a living thing that never
// took a layer has none to give.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/scene.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework {

namespace {

// The human a selected object stands for: a body part's human, or a human's own root.
engine::GameObject* HumanOf(engine::GameObject& obj) {
  if (IHumanBodyPart* part = obj.getComponent<IHumanBodyPart>()) return part->GetParentObject();
  return obj.getComponent<IHuman>() ? &obj : nullptr;
}

}  // namespace

int GameplayMgr::GetTotalHumanSelected() {
  std::vector<engine::GameObject*> humans;
  for (const auto& ref : multilObjectSelected) {
    engine::GameObject* obj = ref.get();
    IHumanBodyPart* part = obj ? obj->getComponent<IHumanBodyPart>() : nullptr;
    engine::GameObject* human = part ? part->GetParentObject() : nullptr;
    if (human && std::find(humans.begin(), humans.end(), human) == humans.end()) humans.push_back(human);
  }
  if (humans.size() == 1) objectSelected = engine::Ref<engine::GameObject>(humans.front());
  return int(humans.size());
}

void GameplayMgr::DestroyObjectSelected() {
  isClearLiving = true;
  // Taken first: what a part's Clear does must not change the list being walked.
  const std::vector<engine::Ref<engine::GameObject>> selected = std::move(multilObjectSelected);
  multilObjectSelected.clear();
  for (const auto& ref : selected) {
    // A human already deleted through an earlier part of it no longer exists here.
    engine::GameObject* obj = ref.get();
    if (!obj) continue;
    engine::GameObject* doomed = obj;
    if (engine::GameObject* human = HumanOf(*obj)) {
      // With the flag set, what the hand holds stays under it and goes with the human.
      if (IBaseActionObject* action = obj->getComponent<IBaseActionObject>()) action->Clear();
      const engine::Ref<engine::GameObject> humanRef(human);
      std::erase(livingObjects, humanRef);
      doomed = human;
    } else if (IClothesPiece* piece = obj->getComponent<IClothesPiece>()) {
      if (engine::GameObject* outfit = piece->GetparentControll()) doomed = outfit;
    }
    if (!doomed->destroyed()) {
      RemoveObjectToList(doomed);
      scene().destroy(doomed);
    }
  }
  isClearLiving = false;
}

void GameplayMgr::Undo() {
  ClearMultilSelected();
  while (!allObjects.empty() && !allObjects.back().first) allObjects.pop_back();
  if (allObjects.empty()) return;
  engine::GameObject* newest = allObjects.back().first.get();
  // livingObjects and ObjectByTypes keep their entries; every reader skips the dead ones.
  RemoveObjectToList(newest);
  scene().destroy(newest);
}

void GameplayMgr::ClearLiving() {
  for (const auto& ref : livingObjects)
    if (engine::GameObject* obj = ref.get()) scene().destroy(obj);
  layerHumanAvailables.assign(configLayerHuman.begin(), configLayerHuman.end());
  layersHandedOut.clear();
}

}  // namespace VelmoFramework
