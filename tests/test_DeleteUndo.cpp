// Deleting the selection, undo and clearing the living things, in the running game on Map1
// with jointed TomatoMen: what goes, what stays, and which human layers come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/LayermaskConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/HumanSeam.hpp"
#include "src/ScriptPlayer.hpp"
#include "tests/arena_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

class DeleteUndo : public TouchArena {
 public:
  DeleteUndo() : TouchArena(FixtureHumans::TomatoMan) {}

  engine::GameObject* Human(int i) {
    engine::GameObject* human = Place(ObjectID::TomatoMan, Open(i, 2.0f), 5);
    EXPECT_TRUE(human && human->getComponent<IHuman>());
    return human;
  }
  static engine::GameObject* Part(engine::GameObject* human, const char* name) {
    engine::Transform* t = human ? TransformExtension::FindTransformRecursive(human->transform(), name) : nullptr;
    EXPECT_TRUE(t) << name;
    return t ? &t->gameObject() : nullptr;
  }
  engine::GameObject* PlaceTemplate(const char* path, const engine::Vec3& at) {
    engine::GameObject* obj = engine::TemplateLibrary::of(run->scene()).instantiate(path, at, engine::identityQuat());
    EXPECT_TRUE(obj) << path;
    mgr->AddObjectToList(obj);
    return obj;
  }
  void Select(const std::vector<engine::GameObject*>& objects) {
    mgr->ClearMultilSelected();
    for (engine::GameObject* o : objects) mgr->multilObjectSelected.emplace_back(o);
  }
  // The layer the registry handed to `obj`, or -1.
  int HandedTo(engine::GameObject* obj) const {
    for (const auto& [ref, layer] : mgr->layersHandedOut)
      if (ref.get() == obj) return layer;
    return -1;
  }
  // The 13 human layers in their order.
  static std::vector<int> AllLayers() {
    const auto all = GameplayMgr::HumanLayers();
    return {all.begin(), all.end()};
  }
  int FreeCount(int layer) const {
    return int(std::count(mgr->layerHumanAvailables.begin(), mgr->layerHumanAvailables.end(), layer));
  }
  // Every layer of the pool is a human layer, free at most once, and none of them is also
  // held by an object that still exists.
  void ExpectPoolSound(const std::string& when) const {
    const auto humanLayers = GameplayMgr::HumanLayers();
    for (int layer : humanLayers) EXPECT_LE(FreeCount(layer), 1) << when << ": layer " << layer;
    for (int layer : mgr->layerHumanAvailables)
      EXPECT_NE(std::find(humanLayers.begin(), humanLayers.end(), layer), humanLayers.end()) << when;
    for (const auto& [ref, layer] : mgr->layersHandedOut) {
      if (ref) {
        EXPECT_EQ(FreeCount(layer), 0) << when << ": layer " << layer << " is free and held";
      }
    }
  }
};

// The selection's three kinds: a body part takes its whole human once (two of its parts are
// selected), whose recorded layer goes back once even when the human stands on a team layer;
// what its hand holds goes with it; an item goes alone; a living thing that never took a
// layer gives none back.
TEST_F(DeleteUndo, DeletingTheSelectionRemovesEachHumanOnceAndGivesBackItsOwnLayer) {
  struct Case {
    const char* name;
    bool teamed;     // the human's root and parts stand on "TeamRed"
    bool withHuman;  // two parts of the human are selected
    bool withCreature;
  };
  const Case cases[] = {
      {"TwoPartsAndAnItem", false, true, false},
      {"TeamedHuman", true, true, false},
      {"LivingNonHuman", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mgr->EnterGame(static_cast<int>(MapName::Map1));
    run->Frames(1);
    engine::GameObject* human = Human(0);
    engine::GameObject* other = Human(3);
    engine::GameObject* creature = Place(ObjectID::AlienBug, Open(5), 5);
    engine::GameObject* knife = Place(ObjectID::Knife, Open(7), 5);
    engine::GameObject* held = Place(ObjectID::Pistol, Open(8), 5);
    ASSERT_TRUE(human && other && creature && knife && held);
    held->setParent(Part(human, "PointHoldWeapon"), true);
    const int own = HandedTo(human);
    ASSERT_GE(own, 0);
    const int teamRed = LayermaskConfig::LayerOf(LayermaskConfig::Layer_TeamRed);
    if (c.teamed) TransformExtension::ChangeLayerChilds(human->transform(), teamRed);
    const size_t freeBefore = mgr->layerHumanAvailables.size(), livingBefore = mgr->livingObjects.size(),
                 registeredBefore = mgr->allObjects.size();
    const engine::Ref<engine::GameObject> humanRef(human), otherRef(other), creatureRef(creature), knifeRef(knife),
        heldRef(held);

    std::vector<engine::GameObject*> selection{knife};
    if (c.withHuman) selection = {Part(human, "Head"), knife, Part(human, "LowerLegLeft")};
    if (c.withCreature) selection.push_back(creature);
    Select(selection);
    mgr->DestroyObjectSelected();

    EXPECT_TRUE(mgr->multilObjectSelected.empty());
    EXPECT_FALSE(mgr->isClearLiving);
    EXPECT_FALSE(knifeRef);
    // Entries count dead or alive: what was deleted left the registry.
    EXPECT_EQ(mgr->allObjects.size(), registeredBefore - 1 - (c.withHuman ? 1 : 0) - (c.withCreature ? 1 : 0));
    EXPECT_EQ(bool(humanRef), !c.withHuman);
    EXPECT_EQ(bool(heldRef), !c.withHuman);
    EXPECT_EQ(bool(creatureRef), !c.withCreature);
    EXPECT_TRUE(otherRef);
    if (c.withHuman) {
      EXPECT_EQ(FreeCount(own), 1);
      EXPECT_EQ(FreeCount(teamRed), 0);
      EXPECT_EQ(HandedTo(human), -1);
    }
    // Only a deleted human leaves livingObjects; a living non-human's entry stays, dead.
    EXPECT_EQ(mgr->livingObjects.size(), livingBefore - (c.withHuman ? 1 : 0));
    EXPECT_EQ(mgr->layerHumanAvailables.size(), freeBefore + (c.withHuman ? 1 : 0));
    ExpectPoolSound(c.name);
    run->Frames(2);  // the end-of-frame teardown of what went
    EXPECT_TRUE(otherRef);
    EXPECT_GE(HandedTo(other), 0);
  }
}

// A clothes piece deletes its outfit's root; selected objects destroyed before the delete are
// skipped, and a body part whose human went earlier in the same list too.
TEST_F(DeleteUndo, APieceDeletesItsOutfitAndGoneEntriesAreSkipped) {
  engine::GameObject* outfit = PlaceTemplate(fixture::kOutfit, Open(2, 2.0f));
  engine::GameObject* wood = Place(ObjectID::Wood, Open(5), 5);
  engine::GameObject* knife = Place(ObjectID::Knife, Open(7), 5);
  ASSERT_TRUE(outfit && wood && knife);
  engine::GameObject* front = Part(outfit, "Front");
  ASSERT_TRUE(front && front->getComponent<IClothesPiece>());
  const engine::Ref<engine::GameObject> outfitRef(outfit), woodRef(wood), backRef(Part(outfit, "Back"));
  Select({wood, front, knife});
  run->scene().destroy(knife);
  run->Frames(1);
  mgr->DestroyObjectSelected();
  EXPECT_FALSE(outfitRef);
  EXPECT_FALSE(backRef);
  EXPECT_FALSE(woodRef);
  EXPECT_TRUE(mgr->multilObjectSelected.empty());
  // The outfit and the wood left the registry; the knife, gone before, left a dead entry.
  ASSERT_EQ(mgr->allObjects.size(), 1u);
  EXPECT_FALSE(mgr->allObjects[0].first);
  run->Frames(2);
}

// Undo takes the newest placement that still exists, one per press, a human's recorded layer
// with it; with nothing registered it does nothing.
TEST_F(DeleteUndo, UndoRemovesTheNewestPlacementThatStillExists) {
  engine::GameObject* wood = Place(ObjectID::Wood, Open(1), 5);
  engine::GameObject* knife = Place(ObjectID::Knife, Open(4), 5);
  engine::GameObject* human = Human(7);
  ASSERT_TRUE(wood && knife && human);
  const int own = HandedTo(human);
  const engine::Ref<engine::GameObject> woodRef(wood), knifeRef(knife), humanRef(human);
  Select({knife});
  mgr->Undo();
  EXPECT_FALSE(humanRef);
  EXPECT_EQ(FreeCount(own), 1);
  EXPECT_TRUE(mgr->multilObjectSelected.empty());
  EXPECT_EQ(mgr->livingObjects.size(), 1u);  // its entry stays, dead
  EXPECT_TRUE(knifeRef && woodRef);
  mgr->Undo();
  EXPECT_FALSE(knifeRef);
  EXPECT_TRUE(woodRef);
  mgr->Undo();
  EXPECT_FALSE(woodRef);
  EXPECT_TRUE(mgr->allObjects.empty());
  const auto pool = mgr->layerHumanAvailables;
  mgr->Undo();
  EXPECT_TRUE(mgr->allObjects.empty());
  EXPECT_EQ(mgr->layerHumanAvailables, pool);
}

TEST_F(DeleteUndo, AfterTheNewestIsDeletedUndoRemovesTheNextOneThatExists) {
  engine::GameObject* wood = Place(ObjectID::Wood, Open(1), 5);
  engine::GameObject* knife = Place(ObjectID::Knife, Open(4), 5);
  engine::GameObject* pistol = Place(ObjectID::Pistol, Open(7), 5);
  ASSERT_TRUE(wood && knife && pistol);
  const engine::Ref<engine::GameObject> woodRef(wood), knifeRef(knife);
  Select({pistol});
  mgr->DestroyObjectSelected();
  run->scene().destroy(knife);  // gone some other way; its entry stays
  run->Frames(1);
  mgr->Undo();
  EXPECT_FALSE(woodRef);
  EXPECT_TRUE(mgr->allObjects.empty());
}

// Deletes and undos mixed, of humans (one on a team layer) and a living thing that took no
// layer: after every step no layer is free twice and none is free while its holder exists;
// at the end all 13 are free.
TEST_F(DeleteUndo, NoMixOfDeletesAndUndosFreesALayerTwice) {
  std::vector<engine::Ref<engine::GameObject>> humans;
  for (int i = 0; i < 4; ++i) humans.emplace_back(Human(2 * i));
  ASSERT_TRUE(Place(ObjectID::AlienBug, Open(8), 5));
  TransformExtension::ChangeLayerChilds(humans[1]->transform(),
                                        LayermaskConfig::LayerOf(LayermaskConfig::Layer_TeamRed));
  const std::vector<std::string> steps{"delete 3", "undo", "delete 1", "delete 1", "undo", "undo", "undo", "undo"};
  for (const std::string& step : steps) {
    if (step == "undo") {
      mgr->Undo();
    } else {
      engine::GameObject* h = humans[size_t(step.back() - '0')].get();
      Select(h ? std::vector<engine::GameObject*>{Part(h, "Head"), Part(h, "FootRight")}
               : std::vector<engine::GameObject*>{});
      mgr->DestroyObjectSelected();
    }
    ExpectPoolSound(step);
    run->Frames(1);
  }
  EXPECT_TRUE(mgr->allObjects.empty());
  auto pool = mgr->layerHumanAvailables;
  std::sort(pool.begin(), pool.end());
  auto all = AllLayers();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(pool, all);
}

// ClearLiving destroys every living thing, keeps the registry's and livingObjects' entries,
// and refills the 13 layers in their order.
TEST_F(DeleteUndo, ClearLivingDestroysTheLivingAndRefillsTheLayersInOrder) {
  engine::GameObject* first = Human(0);
  engine::GameObject* second = Human(3);
  engine::GameObject* creature = Place(ObjectID::AlienBug, Open(6), 5);
  engine::GameObject* wood = Place(ObjectID::Wood, Open(8), 5);
  ASSERT_TRUE(first && second && creature && wood);
  Select({Part(first, "Head")});
  mgr->DestroyObjectSelected();  // the pool now has the first layer at its end
  const engine::Ref<engine::GameObject> secondRef(second), creatureRef(creature), woodRef(wood);
  const size_t registered = mgr->allObjects.size(), living = mgr->livingObjects.size();
  mgr->ClearLiving();
  EXPECT_FALSE(secondRef);
  EXPECT_FALSE(creatureRef);
  EXPECT_TRUE(woodRef);
  EXPECT_EQ(mgr->allObjects.size(), registered);
  EXPECT_EQ(mgr->livingObjects.size(), living);
  EXPECT_EQ(mgr->layerHumanAvailables, AllLayers());
  EXPECT_TRUE(mgr->layersHandedOut.empty());
  run->Frames(2);
  mgr->Undo();  // the wood, the newest that still exists
  EXPECT_FALSE(woodRef);
  EXPECT_EQ(mgr->layerHumanAvailables, AllLayers());
}

// The distinct humans of the selected body parts; exactly one becomes objectSelected.
TEST_F(DeleteUndo, GetTotalHumanSelectedCountsDistinctHumans) {
  engine::GameObject* a = Human(0);
  engine::GameObject* b = Human(3);
  engine::GameObject* knife = Place(ObjectID::Knife, Open(6), 5);
  engine::GameObject* wood = Place(ObjectID::Wood, Open(8), 5);
  ASSERT_TRUE(a && b && knife && wood);
  const engine::Ref<engine::GameObject> gone(wood);
  run->scene().destroy(wood);
  run->Frames(1);
  struct Case {
    const char* name;
    std::vector<engine::GameObject*> selection;
    int humans;
    engine::GameObject* selected;  // objectSelected afterwards
  };
  const std::vector<Case> cases{
      {"PartsOfTwoHumans", {Part(a, "Head"), knife, Part(b, "HandLeft"), Part(a, "FootLeft")}, 2, knife},
      {"PartsOfOneHuman", {Part(b, "Head"), knife, Part(b, "UpperLegRight")}, 1, b},
      {"ItemsOnly", {knife}, 0, knife},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mgr->objectSelected = engine::Ref<engine::GameObject>(knife);
    Select(c.selection);
    mgr->multilObjectSelected.push_back(gone);  // a dead entry, skipped
    EXPECT_EQ(mgr->GetTotalHumanSelected(), c.humans);
    EXPECT_EQ(mgr->objectSelected.get(), c.selected);
    EXPECT_EQ(mgr->multilObjectSelected.size(), c.selection.size() + 1);
  }
}

// The script's delete and undo steps press the HUD's buttons: TomatoMen tapped into the arena
// are each selected and deleted until the arena is empty, and undo takes the last item.
TEST_F(DeleteUndo, TheDeleteAndUndoStepsEmptyTheArena) {
  engine::GameObject* wood = Place(ObjectID::Wood, Open(8), 5);
  ASSERT_TRUE(wood);
  const engine::Ref<engine::GameObject> woodRef(wood);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Human(3 * i));
  std::string error;
  auto script = ParseScript(R"([{"select": [1, "Head"]}, {"delete": true}, {"select": [1, "UpperBody"]},
                                {"delete": true}, {"select": [1, "FootLeft"]}, {"delete": true}, {"undo": true}])",
                            "t.json", &error);
  ASSERT_TRUE(script) << error;
  for (auto& e : script->steps) {
    std::string why;
    EXPECT_TRUE(e.step->Begin(run->root(), &why)) << e.label << ": " << why;
    EXPECT_TRUE(e.step->Finished(run->root()));
    run->Frames(1);
  }
  EXPECT_FALSE(woodRef);
  EXPECT_TRUE(mgr->allObjects.empty());
  EXPECT_EQ(mgr->layerHumanAvailables.size(), size_t(GameplayMgr::kHumanLayerCount));
  for (const char* bad : {R"([{"delete": false}])", R"([{"undo": 1}])"}) {
    EXPECT_FALSE(ParseScript(bad, "t.json", &error)) << bad;
    EXPECT_NE(error.find("expected true, not"), std::string::npos) << error;
  }
}

}  // namespace
