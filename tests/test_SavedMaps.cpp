// Saved maps in the running game (Map1, the sandbox's fixture items with the game's TomatoMan
// and the humans' holdable gun as Pistol): what a save writes, what a load brings back, and
// that a bad slot file loads what it can, says so, and never costs the player a slot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/tests/comma_locale.hpp"
#include "engine/physics/joint.hpp"
#include "engine/platform/files.hpp"
#include "framework/PoolMember.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/SimplePool.hpp"
#include "humans/HumanController.hpp"
#include "humans/tests/HeldItemFixtures.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "sandbox/ToolVisual.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "src/ScriptPlayer.hpp"
#include "testing/child_process.hpp"
#include "tests/arena_fixture.hpp"
#include "tests/human_arena.hpp"

namespace VelmoFramework::testing {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vec3;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the calling thread under a comma-decimal locale (C and C++) while it lives.
class CommaLocaleScope {
 public:
  CommaLocaleScope() {
    const locale_t loc = engine::testing::commaLocale();
    if (!loc) return;
    previousC_ = uselocale(loc);
    previousCpp_ = std::locale::global(std::locale(std::locale::classic(), new engine::testing::CommaPunct));
    active_ = true;
  }
  ~CommaLocaleScope() {
    if (!active_) return;
    std::locale::global(previousCpp_);
    uselocale(previousC_);
  }
  bool active() const { return active_; }

 private:
  bool active_ = false;
  locale_t previousC_ = nullptr;
  std::locale previousCpp_;
};

// An item that keeps every auto-aim it is asked for: (on, range, angle offset).
class AimRecorder : public BaseObjectController {
 public:
  static void reflect(engine::Reflector<AimRecorder>& r) { r.base<BaseObjectController>(); }
  void AutoAim(bool isActive, float rangeAttack, float offsetAngleAim) override {
    aims.emplace_back(isActive ? 1.0f : 0.0f, rangeAttack, offsetAngleAim);
    BaseObjectController::AutoAim(isActive, rangeAttack, offsetAngleAim);
  }
  std::vector<Vec3> aims;
};

class SavedMaps : public HumanArena {
 public:
  void SetUp() override {
    static const bool registered = [] {
      engine::TypeRegistry::add<AimRecorder>("SavedMapsAimRecorder");
      return true;
    }();
    (void)registered;
    // The recorder as the Ak47 row, in a folder of the fixture root's own.
    engine::testing::writeFile(assets.root() / "SavedMapsFixtures" / "aimer.json", R"({
      "name": "Aimer", "layer": "Weapon", "scale": [0.5, 0.25, 0.25],
      "components": [{"type": "SavedMapsAimRecorder", "objectID": "Ak47"}, {"type": "BoxCollider", "size": [1, 1, 1]},
                     {"type": "RigidBody", "mass": 1}]})");
    // The humans' holdable gun in the Pistol row; the rope's row loads the rope's visual, as
    // the game's does.
    const fs::path table = assets.root() / "dataItems.csv";
    std::string rows;
    std::istringstream in(ReadAll(table));
    for (std::string line; std::getline(in, line);)
      rows += (line.starts_with("Pistol,") ? "Pistol,Fixture Gun,1.5,8,FireArm,,Tests/Humans/gun,15,false,false,,,,,"
               : line.starts_with("Rope,") ? "Rope,Rope,1,0,Tool,,Tools/Rope,0,false,false,50000,,,,"
                                           : line) +
              "\n";
    rows += "Ak47,Aimer,1,0,FireArm,,SavedMapsFixtures/aimer,0,false,false,,,,,\n";
    fs::remove(table);  // a link into the game's folder: replaced, never written through
    std::ofstream(table) << rows;
    RegisterHeldItemFixtures();
    HumanArena::SetUp();
  }

  fs::path Slot(int n) const { return data.path() / ("map" + std::to_string(n)); }
  bool Toasted(const std::string& text) const { return run->root().popupMgr->dictPopupTexts.contains(text); }
  size_t Existing() const {
    size_t n = 0;
    for (const auto& [ref, key] : mgr->allObjects) n += bool(ref);
    return n;
  }
  template <class T>
  T* Of(GameObject* o) {
    return o ? o->getComponent<T>() : nullptr;
  }
  static int Joints(GameObject& root) { return int(root.getComponentsInChildren<engine::Joint>(true).size()); }
  // The objects registered after the first `from`.
  std::vector<GameObject*> Since(size_t from) const {
    std::vector<GameObject*> out;
    for (size_t i = from; i < mgr->allObjects.size(); ++i) out.push_back(mgr->allObjects[i].first.get());
    return out;
  }
  // A human, the gun it holds and a pinned piece of wood, dropped in that order.
  struct Scene3 {
    HumanController* human = nullptr;
    GameObject* gun = nullptr;
    GameObject* wood = nullptr;
  };
  Scene3 HumanGunWood() {
    Scene3 s;
    s.human = DropHuman(Open(2, 1.6f));
    s.gun = Drop(ObjectID::Pistol, Open(3, 0.5f));
    s.wood = Drop(ObjectID::Wood, Open(7, 1.0f));
    if (!s.human || !s.gun || !s.wood) return s;
    Seconds(2.0f);
    s.human->HoldWeapon(s.gun);
    Of<BaseObjectController>(s.wood)->Pin(true);
    run->Frames(4);
    return s;
  }
  // Joins `a` at `pa` to `b` at `pb` (to the point `pb` when `b` is none) with `tool`, as a
  // finished drag does; the tool's visual, or none.
  GameObject* Connect(ObjectID tool, GameObject* a, const Vec3& pa, GameObject* b, const Vec3& pb) {
    const size_t before = mgr->allObjects.size();
    mgr->itemSelected = tool;
    mgr->MakeConnection2Object(HitOn(a, pa), b ? HitOn(b, pb) : engine::RaycastHit{}, pb);
    return mgr->allObjects.size() > before ? mgr->allObjects.back().first.get() : nullptr;
  }
  static engine::ConfigurableJoint* ToolJoint(GameObject* o) {
    return o ? o->getComponent<engine::ConfigurableJoint>() : nullptr;
  }
  // Saves slot 1, clears the arena and loads it again; the objects made, in record order.
  std::vector<GameObject*> SaveClearLoad() {
    mgr->SavecurrentMap(1);
    mgr->ClearEverything();
    run->Frames(1);
    mgr->LoadMap(1);
    return Since(0);
  }
};

// Records in placement order named Object_0.., the human's children each with their local z,
// and one line of JSON in the data folder.
TEST_F(SavedMaps, SavingWritesOneRecordPerPlacedObjectInPlacementOrder) {
  Scene3 s = HumanGunWood();
  ASSERT_TRUE(s.human && s.gun && s.wood);
  GameObject* gone = Drop(ObjectID::Knife, Open(9, 1.0f));
  ASSERT_NE(gone, nullptr);
  run->scene().destroy(gone);
  run->Frames(1);

  mgr->SavecurrentMap(1);
  const std::string text = ReadAll(Slot(1));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  std::optional<engine::Json> json = engine::parseJson(text);
  ASSERT_TRUE(json);
  const engine::Json& objects = (*json)["objects"];
  ASSERT_EQ(objects.size(), 3u) << "the destroyed knife is left out";
  const std::vector<std::pair<std::string, GameObject*>> expected{
      {"TomatoMan", &s.human->gameObject()}, {"Pistol", s.gun}, {"Wood", s.wood}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(objects[i]["id"], expected[i].first);
    EXPECT_EQ(objects[i]["objectType"], "ObjectID");
    EXPECT_EQ(objects[i]["objectName"], "Object_" + std::to_string(i));
    EXPECT_EQ(expected[i].second->name(), "Object_" + std::to_string(i)) << "renamed in the arena too";
  }
  GameObject& root = s.human->gameObject();
  const engine::Json& children = objects[0]["childObjects"];
  ASSERT_EQ(children.size(), root.childCount());
  bool anyZ = false;
  for (size_t i = 0; i < root.childCount(); ++i) {
    float z = 0.0f;
    ASSERT_TRUE(engine::readJson(children[i]["pos"]["z"], z));
    EXPECT_EQ(z, root.child(i)->transform().localPosition().z) << root.child(i)->name();
    anyZ |= z != 0.0f;
    EXPECT_EQ(children[i]["id"], "");
  }
  EXPECT_TRUE(anyZ) << "a human's parts sit along its root's local z";
  EXPECT_EQ(objects[0]["paras"], (engine::Json{"True", "Object_1", "False"}));
  EXPECT_EQ(objects[2]["listActiveActions"], engine::Json{int(ActionObjectType::Freeze)});
}

// Loading adds the objects again: pinned, aiming, holding, each time it loads.
TEST_F(SavedMaps, LoadingAddsTheSavedObjectsAgain) {
  Scene3 s = HumanGunWood();
  ASSERT_TRUE(s.human && s.gun && s.wood);
  Of<BaseObjectController>(s.gun)->AutoAim(true, 3.0f, 0.0f);
  // A part walking: the human's root has no actions, so it comes back idle.
  Of<IBaseActionObject>(PartObject(s.human, "UpperBody"))->RunAnimWalk(true);
  ASSERT_TRUE(s.human->isWalking);
  mgr->SavecurrentMap(1);

  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE("load " + std::to_string(load));
    const size_t before = mgr->allObjects.size();
    mgr->LoadMap(1);
    const std::vector<GameObject*> made = Since(before);
    ASSERT_EQ(made.size(), 3u);
    auto* human = Of<HumanController>(made[0]);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(made[0]->name(), "Object_0");
    EXPECT_FALSE(human->isWalking);
    // Its held name finds the gun registered first: the original.
    EXPECT_EQ(human->holdingWeapon.get(), s.gun) << "the held name finds the first gun of that name";
    auto* gun = Of<BaseObjectController>(made[1]);
    ASSERT_NE(gun, nullptr);
    EXPECT_TRUE(gun->GetStateAction(ActionObjectType::AutoAim));
    EXPECT_TRUE(gun->autoAimJoint);
    auto* wood = Of<BaseObjectController>(made[2]);
    ASSERT_NE(wood, nullptr);
    EXPECT_TRUE(wood->GetStateAction(ActionObjectType::Freeze));
    EXPECT_TRUE(wood->fixedJointPin);
    EXPECT_EQ(made[2]->transform().position().z, 0.0f) << "roots are placed on the arena's plane";
    run->Frames(2);
  }
  EXPECT_EQ(Existing(), 9u);
  // The names repeat; a lookup finds the copy registered first.
  EXPECT_EQ(mgr->GetObjectInMap("Object_2"), s.wood);
  EXPECT_FALSE(Toasted("Some objects of map 1 could not be restored"));
}

// In a comma-decimal locale every position comes back exactly; a sprawled dead human comes
// back dead with its parts in place, its joints whole and its gun in its hand.
TEST_F(SavedMaps, ASprawledDeadHumanComesBackExactlyInACommaLocale) {
  CommaLocaleScope comma;
  if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale";
  Scene3 s = HumanGunWood();
  ASSERT_TRUE(s.human && s.gun && s.wood);
  s.human->Dead();
  Seconds(3.0f);
  GameObject& root = s.human->gameObject();
  const int joints = Joints(root);
  std::vector<Vec3> places, parts;
  for (const auto& [ref, key] : mgr->allObjects) places.push_back(ref->transform().localPosition());
  for (size_t i = 0; i < root.childCount(); ++i) parts.push_back(root.child(i)->transform().localPosition());
  mgr->SavecurrentMap(2);
  // Onto an empty arena, so the saved held name finds the gun of this load.
  mgr->ClearEverything();
  run->Frames(1);
  mgr->LoadMap(2);
  const std::vector<GameObject*> made = Since(0);
  ASSERT_EQ(made.size(), 3u);
  // The gun is in the hand, wherever the hand now is.
  for (size_t i : {0u, 2u}) EXPECT_EQ(made[i]->transform().localPosition(), Vec3(places[i].x, places[i].y, 0.0f)) << i;
  GameObject& copy = *made[0];
  ASSERT_EQ(copy.childCount(), parts.size());
  for (size_t i = 0; i < parts.size(); ++i)
    EXPECT_EQ(copy.child(i)->transform().localPosition(), parts[i]) << copy.child(i)->name();
  auto* human = Of<HumanController>(&copy);
  ASSERT_NE(human, nullptr);
  EXPECT_TRUE(human->isDied);
  EXPECT_EQ(human->holdingWeapon.get(), made[1]);
  Seconds(1.0f);
  EXPECT_EQ(Joints(copy), joints) << "no joint tore";
  EXPECT_TRUE(human->isDied);
  EXPECT_EQ(human->holdingWeapon.get(), made[1]);
}

// The bad-file table: what each slot loads and what the player is told.
TEST_F(SavedMaps, BadSlotFilesLoadWhatTheyCanAndSaySo) {
  const fs::path maps = fs::path(TUMBLE_ASSETS_DIR).parent_path() / "sandbox" / "tests" / "maps";
  auto fixture = [&](const char* name) { return ReadAll(maps / name); };
  std::string many = "{\"objects\":[";
  // Spread apart, so the one frame they exist costs little.
  for (int i = 0; i < 10000; ++i)
    many += std::string(i ? "," : "") + R"({"id":"Wood","objectName":"w","objectType":"ObjectID","pos":{"x":)" +
            std::to_string(i % 100 - 50) + R"(,"y":)" + std::to_string(-100 - 2 * (i / 100)) +
            R"(},"rot":{"x":0,"y":0,"z":0},"scale":{"x":0.2,"y":0.2,"z":0.2}})";
  many += "]}";
  enum class Kind { File, Missing, Folder, Pipe };
  struct Case {
    const char* name;
    Kind kind;
    std::string content;
    size_t loads;
    bool unreadable;
    bool someSkipped;
  };
  const std::vector<Case> cases{
      {"missing", Kind::Missing, "", 0, false, false},
      {"empty", Kind::File, "", 0, false, false},
      {"truncated", Kind::File, fixture("truncated.json"), 0, true, false},
      {"truncated in a number", Kind::File, fixture("truncated-number.json"), 0, true, false},
      {"random bytes", Kind::File, fixture("random.bin"), 0, true, false},
      {"a list at the top", Kind::File, fixture("top-list.json"), 0, true, false},
      {"nesting past the limit", Kind::File, std::string(100000, '[') + std::string(100000, ']'), 0, true, false},
      {"9 MB", Kind::File, "{\"objects\":[]," + std::string(9u << 20, ' ') + "}", 0, true, false},
      {"a folder", Kind::Folder, "", 0, true, false},
      {"a named pipe", Kind::Pipe, "", 0, true, false},
      {"wrong types, unknown names, huge numbers", Kind::File, fixture("bad-records.json"), 2, false, true},
      {"10,000 records", Kind::File, many, SavedMapLimits::kMaxRecords, false, true},
      {"a short parameter list", Kind::File, fixture("short-paras.json"), 1, false, true},
      {"a held name that finds nothing", Kind::File, fixture("unresolved-path.json"), 1, false, true},
  };
  int slot = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++slot;
    const fs::path path = Slot(slot);
    if (c.kind == Kind::File) engine::testing::writeFile(path, c.content);
    if (c.kind == Kind::Folder) fs::create_directory(path);
    if (c.kind == Kind::Pipe) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    const std::string bytes = c.kind == Kind::File ? ReadAll(path) : "";
    const size_t before = Existing();
    mgr->LoadMap(slot);
    EXPECT_EQ(Existing() - before, c.loads);
    EXPECT_EQ(Toasted("Map " + std::to_string(slot) + " could not be read"), c.unreadable);
    EXPECT_EQ(Toasted("Some objects of map " + std::to_string(slot) + " could not be restored"), c.someSkipped);
    if (c.kind == Kind::File) {
      EXPECT_EQ(ReadAll(path), bytes) << "a load never writes";
    }
    EXPECT_EQ(c.kind == Kind::Missing, !fs::exists(fs::symlink_status(path)));
    mgr->ClearEverything();
    run->Frames(1);
  }
}

TEST_F(SavedMaps, LivingEntriesBeyondTheFreeLayersAreSkippedWithOneToast) {
  ASSERT_NE(DropHuman(Open(1, 1.6f)), nullptr);
  ASSERT_NE(DropHuman(Open(4, 1.6f)), nullptr);
  ASSERT_NE(Drop(ObjectID::Wood, Open(7, 1.0f)), nullptr);
  mgr->SavecurrentMap(1);
  mgr->layerHumanAvailables.resize(1);
  const size_t before = mgr->allObjects.size();
  cap.clear();
  mgr->LoadMap(1);
  const std::vector<GameObject*> made = Since(before);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(Of<HumanController>(made[0]), nullptr);
  EXPECT_EQ(made[1]->name(), "Object_2");
  EXPECT_TRUE(Toasted("Limit Human"));
  EXPECT_FALSE(Toasted("Some objects of map 1 could not be restored"));
  EXPECT_EQ(Lines(engine::log::Level::Warn, "LoadMap: map 1, record 1 skipped: no free human layer"), 1);
}

// Slots 1 to 3 saved: a damaged slot 2 stays as it was, a save to slot 3 that fails before
// its rename, or dies there, leaves slot 3's previous file, and slot 1 still loads.
TEST_F(SavedMaps, NoSlotIsEverLost) {
  ASSERT_NE(Drop(ObjectID::Wood, Open(2, 1.0f)), nullptr);
  for (int n = 1; n <= 3; ++n) {
    ASSERT_NE(Drop(ObjectID::Knife, Open(2 + 2 * n, 1.0f)), nullptr);
    mgr->SavecurrentMap(n);
  }
  const std::string two = ReadAll(Slot(2));
  const std::string damaged = two.substr(0, two.size() / 2);
  engine::testing::writeFile(Slot(2), damaged);
  mgr->LoadMap(2);
  EXPECT_TRUE(Toasted("Map 2 could not be read"));
  EXPECT_EQ(ReadAll(Slot(2)), damaged);

  const std::string three = ReadAll(Slot(3));
  ASSERT_NE(Drop(ObjectID::Knife, Open(10, 1.0f)), nullptr);
  engine::files::testing::setBeforeRenameHook([](const fs::path&, const fs::path&) { return false; });
  mgr->SavecurrentMap(3);
  engine::files::testing::setBeforeRenameHook({});
  EXPECT_TRUE(Toasted("Map 3 could not be saved"));
  EXPECT_EQ(ReadAll(Slot(3)), three);

  // The process killed between the synced temporary and its rename.
  const int status = engine::testing::runInChild([&] {
    engine::files::testing::setBeforeRenameHook([](const fs::path&, const fs::path&) -> bool { _exit(9); });
    mgr->SavecurrentMap(3);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 9) << "killed in the save";
  EXPECT_EQ(ReadAll(Slot(3)), three);
  ASSERT_TRUE(engine::parseJson(three));

  const size_t before = Existing();
  mgr->LoadMap(1);
  EXPECT_EQ(Existing() - before, 2u);
  mgr->LoadMap(3);
  EXPECT_EQ(Existing() - before, 2u + 4u);
}

// An item saved aiming within 3 is asked to aim within 15, with no angle offset, once loaded.
TEST_F(SavedMaps, ALoadedAimingItemAimsWithinFifteen) {
  GameObject* saved = Drop(ObjectID::Ak47, Open(2, 1.0f));
  ASSERT_NE(Of<AimRecorder>(saved), nullptr);
  Of<AimRecorder>(saved)->AutoAim(true, 3.0f, 7.0f);
  mgr->SavecurrentMap(6);
  mgr->ClearEverything();
  run->Frames(1);
  mgr->LoadMap(6);
  ASSERT_EQ(mgr->allObjects.size(), 1u);
  auto* loaded = Of<AimRecorder>(mgr->allObjects[0].first.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->aims, std::vector<Vec3>{Vec3(1.0f, 15.0f, 0.0f)});
  EXPECT_TRUE(loaded->GetStateAction(ActionObjectType::AutoAim));
}

// A template object that weapons registered by its PrefabName comes back from the pool at its
// saved place; an object registered with no id is written without one and not recreated.
TEST_F(SavedMaps, TemplateObjectsComeBackFromThePoolAndUnnamedOnesDoNot) {
  GameObject* effect = SimplePool::Spawn(run->root().prefabMgr->GetPrefab(PrefabName::EffectSpawnItem),
                                         Vec3(1.25f, 2.5f, 0.0f), engine::identityQuat());
  ASSERT_NE(effect, nullptr);
  mgr->AddObjectToList(effect, ResourceKey(PrefabName::EffectSpawnItem));
  GameObject* plain = run->scene().createObject("plain");
  mgr->AddObjectToList(plain);
  mgr->SavecurrentMap(5);
  std::optional<ModelMapData> map = run->root().saveLoadMapMgr->GetDataMap(5);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->objects.size(), 2u);
  EXPECT_EQ(map->objects[0].objectType, "PrefabName");
  EXPECT_EQ(map->objects[1].id, "");
  EXPECT_EQ(map->objects[1].objectName, "");

  const size_t before = mgr->allObjects.size();
  mgr->LoadMap(5);
  ASSERT_EQ(mgr->allObjects.size(), before + 1);
  const auto& [ref, key] = mgr->allObjects.back();
  ASSERT_TRUE(ref && key);
  EXPECT_TRUE(*key == ResourceKey(PrefabName::EffectSpawnItem));
  EXPECT_EQ(ref->name(), "Object_0");
  EXPECT_EQ(ref->transform().localPosition(), Vec3(1.25f, 2.5f, 0.0f));
  EXPECT_NE(ref->getComponent<PoolMember>(), nullptr) << "taken from the pool";
}

// A rope's record names its two bodies by their saved names; loaded, it joins the same two
// bodies again with its saved length and still holds the load hanging from it.
TEST_F(SavedMaps, ALoadedRopeJoinsTheSameBodiesWithItsLengthAndHoldsItsLoad) {
  Scene3 s = HumanGunWood();
  ASSERT_TRUE(s.human && s.gun && s.wood);
  // A load on a rope from a piece pinned high up.
  GameObject* hook = Drop(ObjectID::Wood, Open(8, 4.0f));
  ASSERT_NE(hook, nullptr);
  Of<BaseObjectController>(hook)->Pin(true);
  GameObject* load = Drop(ObjectID::Wood, Open(8, 3.0f));
  ASSERT_NE(load, nullptr);
  ASSERT_NE(Connect(ObjectID::Rope, load, load->transform().position(), hook, hook->transform().position()), nullptr);
  Seconds(1.0f);
  const float length = ToolJoint(load)->linearLimit().limit;

  const std::vector<GameObject*> made = SaveClearLoad();
  ASSERT_EQ(made.size(), 6u);
  const ObjectID ids[] = {ObjectID::TomatoMan, ObjectID::Pistol, ObjectID::Wood,
                          ObjectID::Wood,      ObjectID::Wood,   ObjectID::Rope};
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i]->name(), "Object_" + std::to_string(i));
    ASSERT_TRUE(mgr->allObjects[i].second);
    EXPECT_TRUE(*mgr->allObjects[i].second == ResourceKey(ids[i])) << i;
  }
  EXPECT_EQ(Of<HumanController>(made[0])->holdingWeapon.get(), made[1]);
  engine::ConfigurableJoint* joint = ToolJoint(made[4]);
  ASSERT_NE(joint, nullptr) << "the rope's joint sits on the body it was pressed on";
  EXPECT_EQ(joint->connectedBody(), made[3]->getComponent<engine::RigidBody>());
  EXPECT_EQ(joint->linearLimit().limit, length);
  Seconds(3.0f);
  ASSERT_EQ(ToolJoint(made[4]), joint);
  EXPECT_LE(engine::distance(joint->anchorWorld(), joint->connectedAnchorWorld()), length + 0.05f);
  EXPECT_GT(made[4]->transform().position().y, floorY + 1.5f) << "the load hangs above the floor";
  EXPECT_FALSE(Toasted("Some objects of map 1 could not be restored"));
}

// Restored connections are the live tools' joints: a steel bar breaks only at a hundred times
// its row's values, a spring pulls with its 5000 drives, and a lath on a yawed box pressed
// off its centre line keeps both bodies where they were.
TEST_F(SavedMaps, RestoredBarsSpringsAndLathsBehaveLikeLiveOnes) {
  struct Case {
    float mass;
    bool breaks;
  };
  // The fixture's steel bar row holds 20 N and 10 N m, a hundred times that once built.
  for (const Case c : {Case{50.0f, false}, Case{300.0f, true}}) {
    SCOPED_TRACE(c.mass);
    GameObject* box = Drop(ObjectID::Wood, Open(4, 3.0f));
    ASSERT_NE(box, nullptr);
    const Vec3 at = box->transform().position();
    ASSERT_NE(Connect(ObjectID::SteelBar, box, at, nullptr, at + Vec3(1.0f, 1.0f, 0.0f)), nullptr);
    const std::vector<GameObject*> made = SaveClearLoad();
    ASSERT_EQ(made.size(), 2u);
    engine::ConfigurableJoint* bar = ToolJoint(made[0]);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->breakForce(), 2000.0f);
    EXPECT_EQ(bar->breakTorque(), 1000.0f);
    made[0]->getComponent<engine::RigidBody>()->setMass(c.mass);
    Seconds(1.0f);
    EXPECT_EQ(ToolJoint(made[0]) == nullptr, c.breaks);
    mgr->ClearEverything();
    run->Frames(1);
  }

  GameObject* a = Drop(ObjectID::Wood, Open(2, 0.3f));
  GameObject* b = Drop(ObjectID::Wood, Open(4, 0.3f));
  ASSERT_TRUE(a && b);
  Seconds(1.0f);
  ASSERT_NE(Connect(ObjectID::Spring, a, a->transform().position(), b, b->transform().position()), nullptr);
  const float rest = engine::distance(a->transform().position(), b->transform().position());
  std::vector<GameObject*> made = SaveClearLoad();
  ASSERT_EQ(made.size(), 3u);
  engine::ConfigurableJoint* spring = ToolJoint(made[0]);
  ASSERT_NE(spring, nullptr);
  for (const engine::JointDrive& d : {spring->xDrive(), spring->yDrive(), spring->zDrive()})
    EXPECT_EQ(d.positionSpring, 5000.0f);
  // Pulled 1.5 further apart, the ends come back to rest.
  engine::RigidBody* far = made[1]->getComponent<engine::RigidBody>();
  far->setPosition(far->position() + Vec3(1.5f, 0.0f, 0.0f));
  Seconds(2.0f);
  EXPECT_NEAR(engine::distance(made[0]->transform().position(), made[1]->transform().position()), rest, 0.3f);
  mgr->ClearEverything();
  run->Frames(1);

  // The yawed box's press point lies off its centre line, so its anchor has a local z.
  GameObject* yawed = Drop(ObjectID::Wood, Open(2, 0.3f));
  GameObject* other = Drop(ObjectID::Wood, Open(4, 0.3f));
  ASSERT_TRUE(yawed && other);
  yawed->getComponent<engine::RigidBody>()->setRotation(engine::euler(0.0f, 40.0f, 0.0f));
  Seconds(1.0f);
  const Vec3 press = yawed->transform().position() + Vec3(0.12f, 0.05f, 0.0f);
  ASSERT_NE(Connect(ObjectID::WoodLath, yawed, press, other, other->transform().position()), nullptr);
  ASSERT_NE(ToolJoint(yawed)->anchor().z, 0.0f);
  made = SaveClearLoad();
  ASSERT_EQ(made.size(), 3u);
  ASSERT_NE(ToolJoint(made[0]), nullptr);
  const Vec3 placedA = made[0]->transform().position(), placedB = made[1]->transform().position();
  float moved = 0.0f;
  for (int f = 0; f < HumanArena::kFramesPerSecond; ++f) {
    run->Frames(1);
    moved = std::max({moved, engine::distance(made[0]->transform().position(), placedA),
                      engine::distance(made[1]->transform().position(), placedB)});
  }
  EXPECT_LT(moved, 0.05f) << "no jump in the first second";
  EXPECT_NE(ToolJoint(made[0]), nullptr);
}

// Under a comma-decimal locale the connections' anchors and lengths come back bit for bit:
// the lath's joint as it was, the rope's from its saved list (its line's end on the target
// and its length), and both lists read back as they were written.
TEST_F(SavedMaps, ConnectionAnchorsAndLengthsComeBackExactlyInACommaLocale) {
  CommaLocaleScope comma;
  if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale";
  GameObject* a = Drop(ObjectID::Wood, Open(2, 0.3f));
  GameObject* b = Drop(ObjectID::Wood, Open(4, 0.3f));
  GameObject* c = Drop(ObjectID::Wood, Open(6, 0.3f));
  ASSERT_TRUE(a && b && c);
  a->getComponent<engine::RigidBody>()->setRotation(engine::euler(0.0f, 30.0f, 0.0f));
  Seconds(1.0f);
  GameObject* lathVisual =
      Connect(ObjectID::WoodLath, a, a->transform().position() + Vec3(0.1f, 0.03f, 0.0f), b, b->transform().position());
  GameObject* ropeVisual = Connect(ObjectID::Rope, c, c->transform().position() + Vec3(0.05f, 0.02f, 0.0f), b,
                                   b->transform().position() + Vec3(0.1f, 0.0f, 0.0f));
  ASSERT_TRUE(lathVisual && ropeVisual);
  const Vec3 lathAnchor = ToolJoint(a)->anchor(), lathOther = ToolJoint(a)->connectedAnchor();
  const std::vector<std::string> lists[] = {*Of<ISaveLoadObject>(lathVisual)->GetParasObject(),
                                            *Of<ISaveLoadObject>(ropeVisual)->GetParasObject()};
  const std::optional<ToolConnectParas> rope = ReadToolParas(lists[1], true);
  ASSERT_TRUE(rope && rope->length);

  const std::vector<GameObject*> made = SaveClearLoad();
  ASSERT_EQ(made.size(), 5u);
  ASSERT_TRUE(ToolJoint(made[0]) && ToolJoint(made[2]));
  EXPECT_EQ(ToolJoint(made[0])->anchor(), lathAnchor);
  EXPECT_EQ(ToolJoint(made[0])->connectedAnchor(), lathOther);
  EXPECT_EQ(ToolJoint(made[2])->anchor(), rope->anchorPos);
  EXPECT_EQ(ToolJoint(made[2])->connectedAnchor(), rope->connectAnchorPos);
  EXPECT_EQ(ToolJoint(made[2])->linearLimit().limit, *rope->length);
  // The numbers after the two names (which the save renamed) read back as written.
  for (size_t i : {3u, 4u}) {
    const std::vector<std::string> again = *Of<ISaveLoadObject>(made[i])->GetParasObject();
    ASSERT_EQ(again.size(), lists[i - 3].size());
    EXPECT_TRUE(std::equal(again.begin() + 2, again.end(), lists[i - 3].begin() + 2)) << i;
  }
}

// Two standing humans joined head to head by a plank come back standing, whole and facing
// the way they faced: a loaded human that turned round would wrench the plank.
TEST_F(SavedMaps, HumansJoinedByAPlankComeBackWholeAndFacingTheirWay) {
  HumanController* left = DropHuman(Open(2, 1.6f));
  HumanController* right = DropHuman(Open(4, 1.6f));
  ASSERT_TRUE(left && right);
  Seconds(3.0f);
  GameObject* headL = PartObject(left, "Head");
  GameObject* headR = PartObject(right, "Head");
  GameObject* plank =
      Connect(ObjectID::WoodLath, headL, headL->transform().position(), headR, headR->transform().position());
  ASSERT_NE(plank, nullptr);
  run->Frames(1);
  const float drawn = engine::distance(Of<ToolVisualBase>(plank)->WorldEnd1(), Of<ToolVisualBase>(plank)->WorldEnd2());
  ASSERT_GT(drawn, 0.5f);
  const int joints[] = {Joints(left->gameObject()), Joints(right->gameObject())};
  const bool facing[] = {left->isRightSide, right->isRightSide};
  const std::vector<GameObject*> made = SaveClearLoad();
  ASSERT_EQ(made.size(), 3u);
  for (size_t i : {0u, 1u}) EXPECT_EQ(Of<HumanController>(made[i])->isRightSide, facing[i]) << i;
  Seconds(3.0f);
  for (size_t i : {0u, 1u}) {
    SCOPED_TRACE(i);
    auto* human = Of<HumanController>(made[i]);
    EXPECT_FALSE(human->isDied);
    EXPECT_EQ(Joints(*made[i]), joints[i]) << "no joint tore";
    EXPECT_EQ(human->isRightSide, facing[i]);
  }
  // The plank still holds, drawn from head to head again, not shrunk to the point where its
  // joint's anchors meet.
  auto* restored = Of<ToolVisualBase>(made[2]);
  ASSERT_TRUE(restored && restored->jointConnect);
  EXPECT_EQ(&restored->jointConnect->gameObject(), made[0]->findChild("Head"));
  EXPECT_EQ(restored->jointConnect->connectedBody(), made[1]->findChild("Head")->getComponent<engine::RigidBody>());
  EXPECT_NEAR(engine::distance(restored->WorldEnd1(), restored->WorldEnd2()), drawn, 0.05f);
}

// The script's save, clear and load steps do what the map-slot screen and the HUD's clear
// button do; a bad slot or flag stops the script before it plays.
TEST_F(SavedMaps, TheScriptSavesClearsAndLoads) {
  ASSERT_NE(Drop(ObjectID::Wood, Open(2, 1.0f)), nullptr);
  ASSERT_NE(Drop(ObjectID::Knife, Open(5, 1.0f)), nullptr);
  std::string error;
  std::optional<Script> script = ParseScript(R"([{"save": 4}, {"clear": true}, {"load": 4}])", "maps.json", &error);
  ASSERT_TRUE(script) << error;
  std::vector<size_t> counts;
  for (Script::Entry& e : script->steps) {
    std::string why;
    ASSERT_TRUE(e.step->Begin(run->root(), &why)) << e.label << ": " << why;
    ASSERT_TRUE(e.step->Finished(run->root())) << e.label;
    run->Frames(1);
    counts.push_back(Existing());
  }
  EXPECT_EQ(counts, (std::vector<size_t>{2, 0, 2}));
  EXPECT_TRUE(fs::is_regular_file(Slot(4)));

  const std::pair<const char*, const char*> bad[] = {
      {R"([{"save": -1}])", "step 1 (save): expected a map slot, a whole number from 0, not -1"},
      {R"([{"load": "1"}])", "step 1 (load): expected a map slot, a whole number from 0, not \"1\""},
      {R"([{"load": 1.5}])", "step 1 (load): expected a map slot"},
      {R"([{"clear": false}])", "step 1 (clear): expected true, not false"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(ParseScript(text, "s.json", &error)) << text;
    EXPECT_TRUE(error.starts_with(std::string("script s.json: ") + message)) << error;
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
