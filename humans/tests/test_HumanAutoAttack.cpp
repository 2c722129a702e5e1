// Auto-attack and teams, headless on a floor: a TomatoMan whose motion slots only record their
// calls (the motions come with other work), items that record the calls the rule makes on
// them with the physics step they came in, and bare living targets registered with the arena
// registry. The fixed step is 1/64 s, so 64 steps make exactly one second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/sprite_renderer.hpp"
#include "framework/SpriteMgr.hpp"
#include "framework/TagConfig.hpp"
#include "humans/HeldItemSeams.hpp"
#include "humans/tests/PartFixture.hpp"
#include "sandbox/BaseObjectController.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::GameObject;
using engine::Vec3;

constexpr float kStep = 1.0f / 64.0f;
constexpr int kStepsPerSecond = 64;
constexpr const char* kFightMan = "HumanTests/FightMan";

// The motion slots the rule calls, recorded in order.
class FightRecorder : public HumanController {
 public:
  static void reflect(engine::Reflector<FightRecorder>& r) { r.base<HumanController>(); }
  void RunAnimWalk() override { calls.emplace_back("RunAnimWalk"); }
  void StopAnimWalk() override { calls.emplace_back("StopAnimWalk"); }
  void FlipAllPart(bool isRight) override { calls.emplace_back(isRight ? "FlipAllPart right" : "FlipAllPart left"); }
  void AnimHandAttackTween() override { calls.emplace_back("AnimHandAttackTween"); }
  void AnimHandHoldGunAttackTween() override { calls.emplace_back("AnimHandHoldGunAttackTween"); }
  void ResetHandAnim() override { calls.emplace_back("ResetHandAnim"); }
  void DropWeapon() override { calls.emplace_back("DropWeapon"); }
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }
  std::vector<std::string> calls;
};

// An item that records what the human asks of it, each call with the physics step it came in.
class RecordingItem : public BaseObjectController {
 public:
  static void reflect(engine::Reflector<RecordingItem>& r) { r.base<BaseObjectController>(); }
  void Active() override { Note("Active"); }
  void Deactive() override { Note("Deactive"); }
  void HoldActive() override { Note("HoldActive"); }
  void StopHoldActive() override { Note("StopHoldActive"); }
  void AutoAttack(bool isActive) override { Note(isActive ? "AutoAttack on" : "AutoAttack off"); }
  void Note(const char* call) { calls.emplace_back(call, scene().time().stepCount()); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& [call, step] : calls) out.push_back(call);
    return out;
  }
  std::vector<std::pair<std::string, std::uint64_t>> calls;
};

// Kept active while the holder attacks, never activated.
class RecordingActiveWhileItem : public RecordingItem, public IActiveWhileAutoAttack {
 public:
  static void reflect(engine::Reflector<RecordingActiveWhileItem>& r) { r.base<RecordingItem>(); }
};

class RecordingBlade : public RecordingItem, public IThrowableBlade {
 public:
  static void reflect(engine::Reflector<RecordingBlade>& r) { r.base<RecordingItem>(); }
  void Throw(bool isRightSide) override { Note(isRightSide ? "Throw right" : "Throw left"); }
};

class RecordingJetpack : public RecordingItem, public IWornJetpack {
 public:
  static void reflect(engine::Reflector<RecordingJetpack>& r) { r.base<RecordingItem>(); }
  void Active() override { RecordingItem::Active(); }
  void Deactive() override { RecordingItem::Deactive(); }
  void HoldActive() override { RecordingItem::HoldActive(); }
  void StopHoldActive() override { RecordingItem::StopHoldActive(); }
  void AutoAttack(bool isActive) override { RecordingItem::AutoAttack(isActive); }
  bool IsFlyingForward() const override { return flying; }
  void SetFlyingForward(bool f) override { flying = f; }
  bool flying = false;
};

// A living thing with no body: where it is put, it stays.
class Target : public engine::Component, public ILiveObject {
 public:
  bool IsDied() override { return died; }
  TeamLivingType GetTeamType() override { return team; }
  void EndDrag() override {}
  void SetInitLayer(int /*layer*/) override {}
  Vec3 GetRandomPosBody() override { return transform().position(); }
  void LostControll(float /*timeDelayDead*/) override {}
  void Dead() override { died = true; }
  bool died = false;
  TeamLivingType team = TeamLivingType::None;
};

void RegisterFightTypes() {
  static const bool registered = [] {
    engine::TypeRegistry::add<FightRecorder>("FightRecorder");
    engine::TypeRegistry::add<RecordingItem>("RecordingItem");
    engine::TypeRegistry::add<RecordingActiveWhileItem>("RecordingActiveWhileItem");
    engine::TypeRegistry::add<RecordingBlade>("RecordingBlade");
    engine::TypeRegistry::add<RecordingJetpack>("RecordingJetpack");
    return true;
  }();
  (void)registered;
}

struct ItemKind {
  const char* path;
  const char* type;
  const char* id;
  const char* category;
};
constexpr ItemKind kGun{"HumanTests/FightGun", "RecordingItem", "Pistol", "FireArm"};
constexpr ItemKind kKnife{"HumanTests/FightKnife", "RecordingItem", "Knife", "Stabbing"};
constexpr ItemKind kChainsaw{"HumanTests/FightChainsaw", "RecordingItem", "Chainsaw", "Stabbing"};
constexpr ItemKind kSyringe{"HumanTests/FightSyringe", "RecordingItem", "SyringeAcid", "Chemical"};
constexpr ItemKind kArrow{"HumanTests/FightArrow", "RecordingActiveWhileItem", "YonduArrow", "Stabbing"};
constexpr ItemKind kBlade{"HumanTests/FightBlade", "RecordingBlade", "Aquila", "Stabbing"};
constexpr ItemKind kHelmet{"HumanTests/FightHelmet", "RecordingItem", "MilitaryHelmet", "Clothes"};
constexpr ItemKind kJetpack{"HumanTests/FightJetpack", "RecordingJetpack", "JetPack", "Mechanics"};
constexpr ItemKind kItems[] = {kGun, kKnife, kChainsaw, kSyringe, kArrow, kBlade, kHelmet, kJetpack};

std::map<std::string, std::string> FightFiles() {
  std::string man = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Objects/Living/TomatoMan.json");
  std::map<std::string, std::string> files{
      {std::string(kFightMan) + ".json",
       Replaced(man, "\"type\": \"HumanController\"", "\"type\": \"FightRecorder\"")}};
  for (const ItemKind& k : kItems)
    files[std::string(k.path) + ".json"] = std::string(R"({"name": ")") + k.id + R"(", "layer": "Weapon", )" +
                                           R"("components": [{"type": ")" + k.type + R"(", "objectID": ")" + k.id +
                                           R"("}], "children": [{"name": "Grip"}]})";
  return files;
}

std::string FightItems() {
  std::string rows = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv");
  for (const ItemKind& k : kItems)
    rows += std::string(k.id) + "," + k.id + ",1,0," + k.category + ",," + k.path + ",0,false,false,,,,,\n";
  return rows;
}

int Layer(std::string_view name) { return LayermaskConfig::LayerOf(name); }

// Every object of a tree that is not on `layer`, by name.
std::vector<std::string> OffLayer(const GameObject& root, int layer) {
  std::vector<std::string> off;
  std::vector<const GameObject*> stack{&root};
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    if (o->layer() != layer && !o->compareTag(TagConfig::IgnoreChangeLayer)) off.push_back(o->name());
    for (size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
  }
  return off;
}

float WrappedYaw(const HumanController* h) { return UltilsFuntion::WrapAngle(h->transform().localEulerAngles().y); }

class AutoAttackTest : public ::testing::Test {
 public:
  AutoAttackTest() {
    RegisterHumanTestTypes();
    RegisterFightTypes();
    w.scene.time().setFixedDelta(kStep);
    gameplay = w.scene.createObject("Gameplay")->addComponent<GameplayMgr>();
    w.root->spriteMgr = std::make_unique<SpriteMgr>(w.root);
  }

  // A TomatoMan standing on the floor at x, facing +x at yaw -90; not registered, so no
  // other human takes it for a target.
  FightRecorder* Spawn(float x = 0.0f, float yaw = -90.0f) {
    FightRecorder* h = w.Spawn<FightRecorder>(x, 0.05f, yaw, kFightMan);
    if (h) removeAfter.push_back(&h->gameObject());
    return h;
  }
  // A registered living thing at the height of a standing human's root.
  Target* Living(float x, TeamLivingType team = TeamLivingType::None, float y = kRootHeight + 0.05f) {
    GameObject* o = w.scene.createObject("Target", Vec3(x, y, 0.0f), engine::identityQuat());
    auto* t = o->addComponent<Target>();
    t->team = team;
    gameplay->livingObjects.emplace_back(o);
    removeAfter.push_back(o);
    return t;
  }
  template <class T = RecordingItem>
  T* Item(const ItemKind& kind) {
    GameObject* o =
        engine::TemplateLibrary::of(w.scene).instantiate(kind.path, Vec3(0.0f, 5.0f, 0.0f), engine::identityQuat());
    if (o) removeAfter.push_back(o);
    return o ? o->getComponent<T>() : nullptr;
  }
  // A standing TomatoMan holding a recording firearm.
  std::pair<FightRecorder*, RecordingItem*> Gunman() {
    FightRecorder* h = Spawn();
    RecordingItem* gun = Item(kGun);
    if (h && gun) Hold(h, gun);
    return {h, gun};
  }
  // How many of the human's parts have the AutoAttack status set.
  static int AttackStatuses(const HumanController* h) {
    int n = 0;
    for (const auto& part : h->baseBodyParts) n += part->GetStateAction(ActionObjectType::AutoAttack);
    return n;
  }
  // One case of a table ends: what it placed goes.
  void RemoveAll() {
    for (const auto& ref : removeAfter)
      if (GameObject* o = ref.get()) w.scene.destroyImmediate(o);
    removeAfter.clear();
  }
  // What a completed hold leaves behind, without the grip.
  static void Hold(HumanController* h, BaseObjectController* item) {
    h->holdingWeapon = engine::Ref<GameObject>(&item->gameObject());
    h->isHoldWeapon = true;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) w.scene.frame(kStep);
  }
  std::uint64_t Step() const { return w.scene.time().stepCount(); }

  HumanAssets assets{FightItems(), {}, FightFiles()};
  HumanWorld w{kStep};
  GameplayMgr* gameplay = nullptr;
  std::vector<engine::Ref<GameObject>> removeAfter;
};

TEST_F(AutoAttackTest, StartingSetsEveryStatusShowsTheRingAtTheRadiusWalksAndRunsTheRoutine) {
  for (bool jetpack : {false, true}) {
    SCOPED_TRACE(jetpack ? "flying a jetpack" : "on foot");
    FightRecorder* h = Spawn();
    ASSERT_NE(h, nullptr);
    h->isUsingJetpack = jetpack;
    h->currentRadiusAttack = 4.5f;
    h->AutoAttack(true);
    EXPECT_TRUE(h->isAttacking);
    EXPECT_EQ(AttackStatuses(h), 14);
    ASSERT_TRUE(h->goRangeAttack);
    EXPECT_TRUE(h->goRangeAttack->activeSelf());
    EXPECT_EQ(h->goRangeAttack->transform().localScale(), Vec3(4.5f));
    EXPECT_TRUE(h->corouAutoAttack.running());
    // A flying jetpack carries the human; no walk starts.
    EXPECT_EQ(h->Count("RunAnimWalk"), jetpack ? 0 : 1);

    // Stopping alone keeps the statuses; switching off clears them.
    h->StopAutoAttack();
    EXPECT_FALSE(h->corouAutoAttack.running());
    EXPECT_FALSE(h->isAttacking);
    EXPECT_FALSE(h->isWalking);
    EXPECT_EQ(h->currentHeadForce, 0.0f);
    EXPECT_EQ(h->Count("StopAnimWalk"), 1);
    EXPECT_EQ(h->Count("ResetHandAnim"), 1);
    EXPECT_EQ(AttackStatuses(h), 14);
    h->AutoAttack(true);
    h->canMove = false;
    h->AutoAttack(false);
    EXPECT_TRUE(h->canMove);
    EXPECT_FALSE(h->corouAutoAttack.running());
    EXPECT_EQ(AttackStatuses(h), 0);
    RemoveAll();
  }
}

// The first re-targeting comes on the first step at which more than 1 s has passed (step 65),
// not at 1 s (step 64); the time then starts again from 0.
TEST_F(AutoAttackTest, RetargetsOnTheFirstStepPastOneSecondNotAtIt) {
  FightRecorder* h = Spawn();
  ASSERT_NE(h, nullptr);
  Target* enemy = Living(20.0f);
  h->AutoAttack(true);
  EXPECT_EQ(h->Count("AnimHandAttackTween"), 0);  // the first run looks, but punches only when it re-targets
  EXPECT_TRUE(h->canMove);
  Steps(10);
  enemy->transform().setPosition(Vec3(1.0f, kRootHeight + 0.05f, 0.0f));
  Steps(kStepsPerSecond - 10);
  EXPECT_TRUE(h->canMove) << "the enemy came within reach, but the human has not looked again";
  EXPECT_EQ(h->Count("AnimHandAttackTween"), 0);
  Steps(1);
  EXPECT_FALSE(h->canMove);
  EXPECT_EQ(h->Count("AnimHandAttackTween"), 1);
  Steps(kStepsPerSecond);
  EXPECT_EQ(h->Count("AnimHandAttackTween"), 1);
  Steps(1);
  EXPECT_EQ(h->Count("AnimHandAttackTween"), 2);
}

// A second start replaces the routine: the target is looked up at once, the time starts from
// 0 again, and only one routine calls the held item on each step.
TEST_F(AutoAttackTest, ASecondStartRestartsTheRoutine) {
  auto [h, gun] = Gunman();
  ASSERT_TRUE(h && gun);
  Target* enemy = Living(20.0f);
  h->AutoAttack(true);
  Steps(40);
  enemy->transform().setPosition(Vec3(1.0f, kRootHeight + 0.05f, 0.0f));
  h->AutoAttack(true);
  EXPECT_FALSE(h->canMove);
  const int retargets = h->Count("AnimHandHoldGunAttackTween");
  gun->calls.clear();
  const std::uint64_t from = Step();
  Steps(kStepsPerSecond - 30);
  EXPECT_EQ(h->Count("AnimHandHoldGunAttackTween"), retargets) << "re-targeted on the first routine's clock";
  Steps(30);
  EXPECT_EQ(h->Count("AnimHandHoldGunAttackTween"), retargets);
  Steps(1);
  EXPECT_EQ(h->Count("AnimHandHoldGunAttackTween"), retargets + 1);
  EXPECT_EQ(gun->calls.size(), size_t(Step() - from));
}

// The arm motion chosen at each re-targeting, by what the human holds.
TEST_F(AutoAttackTest, ReTargetingChoosesTheArmMotionOfTheHeldItem) {
  struct Case {
    const char* held;
    const ItemKind* kind;  // none: empty-handed
    bool bodyOnly;         // a held object that is no item
    bool punching;         // a punch already repeats
    const char* motion;    // none: no motion call
  };
  const Case cases[] = {
      {"empty hand", nullptr, false, false, "AnimHandAttackTween"},
      {"empty hand, punching", nullptr, false, true, nullptr},
      {"blade", &kKnife, false, true, "AnimHandAttackTween"},
      {"chainsaw", &kChainsaw, false, false, "AnimHandHoldGunAttackTween"},
      {"firearm", &kGun, false, false, "AnimHandHoldGunAttackTween"},
      {"chemical", &kSyringe, false, false, "ResetHandAnim"},
      {"not an item", nullptr, true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    FightRecorder* h = Spawn();
    ASSERT_NE(h, nullptr);
    if (c.kind) Hold(h, Item(*c.kind));
    if (c.bodyOnly) {
      h->holdingWeapon = engine::Ref<GameObject>(w.scene.createObject("Stone"));
      removeAfter.push_back(h->holdingWeapon);
    }
    if (c.punching) h->tweenAttack = w.scene.tweens().repeating(100.0f, [] {}).owner(h);
    h->AutoAttack(true);
    h->calls.clear();
    Steps(kStepsPerSecond + 1);
    const std::vector<std::string> motions = h->calls;
    if (c.motion) EXPECT_EQ(motions, std::vector<std::string>{c.motion});
    else EXPECT_TRUE(motions.empty()) << motions.front();
    RemoveAll();
  }
}

// The stop distance is 2, or 7 with a held firearm, and a target exactly there is approached.
// Inside it the walk stops and the four leg forces are cleared; nothing else is touched.
TEST_F(AutoAttackTest, StopsStrictlyInsideTheStopDistanceAndClearsOnlyTheLegForces) {
  struct Case {
    const ItemKind* held;
    float distance;
    bool stops;
  };
  const Case cases[] = {{nullptr, 1.99f, true}, {nullptr, 2.0f, false}, {&kKnife, 1.99f, true},
                        {&kKnife, 2.0f, false}, {&kGun, 6.99f, true},   {&kGun, 7.0f, false}};
  const BodyPartKey legs[] = {
      {BodyType::UpperLeg, false}, {BodyType::LowerLeg, false}, {BodyType::UpperLeg, true}, {BodyType::LowerLeg, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held ? c.held->id : "empty hand") + " at " + engine::formatFloat(c.distance));
    FightRecorder* h = Spawn();
    ASSERT_NE(h, nullptr);
    if (c.held) Hold(h, Item(*c.held));
    h->currentRadiusAttack = 10.0f;
    Living(c.distance);
    const Vec3 mark(1.0f, 2.0f, 3.0f);
    for (auto& [key, force] : h->dictConstantForceParts) {
      force->setForce(mark);
      force->setRelativeForce(mark);
      force->setTorque(mark);
    }
    h->AutoAttack(true);  // the first run measures at once
    EXPECT_EQ(h->canMove, !c.stops);
    for (auto& [key, force] : h->dictConstantForceParts) {
      bool leg = false;
      for (const BodyPartKey& l : legs) leg |= l == key;
      const Vec3 want = leg && c.stops ? Vec3(0.0f) : mark;
      EXPECT_EQ(force->force(), want) << engine::enumName(key.bodyType) << (key.side ? " right" : " left");
      EXPECT_EQ(force->relativeForce(), want);
      EXPECT_EQ(force->torque(), want);
    }
    RemoveAll();
  }
  // A leg without its force is skipped.
  FightRecorder* h = Spawn();
  ASSERT_NE(h, nullptr);
  h->dictConstantForceParts[legs[0]] = {};
  Living(1.0f);
  h->AutoAttack(true);
  EXPECT_FALSE(h->canMove);
  EXPECT_EQ(h->dictConstantForceParts.get(legs[1])->torque(), Vec3(0.0f));
}

// A human facing away from its target turns round through FlipAllPart; one facing it turns to
// it along the floor at once. A target straight above or below leaves the yaw alone (it never
// turns to the camera).
TEST_F(AutoAttackTest, FacesTheTargetByAFlipOrAtOnceAndNeverTurnsToTheCamera) {
  struct Case {
    const char* name;
    float yaw;
    float dx, dy;
    const char* flip;  // none: turned at once
    float yawAfter;
  };
  const Case cases[] = {
      {"right-facing, target right", -90.0f, 3.0f, 0.0f, nullptr, -90.0f},
      {"right-facing, target left", -90.0f, -3.0f, 0.0f, "FlipAllPart left", -90.0f},
      {"left-facing, target left", 90.0f, -3.0f, 0.0f, nullptr, 90.0f},
      {"left-facing, target right", 90.0f, 3.0f, 0.0f, "FlipAllPart right", 90.0f},
      {"right-facing, target above", -90.0f, 0.0f, 3.0f, "FlipAllPart left", -90.0f},
      {"left-facing, target above", 90.0f, 0.0f, 3.0f, nullptr, 90.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FightRecorder* h = Spawn(0.0f, c.yaw);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->isRightSide, c.yaw < 0.0f);
    Living(c.dx, TeamLivingType::None, kRootHeight + 0.05f + c.dy);
    h->AutoAttack(true);
    EXPECT_EQ(h->Count("FlipAllPart left") + h->Count("FlipAllPart right"), c.flip ? 1 : 0);
    if (c.flip) {
      EXPECT_EQ(h->Count(c.flip), 1);
    }
    EXPECT_NEAR(WrappedYaw(h), c.yawAfter, 1e-3f);
    Steps(5);
    EXPECT_NEAR(WrappedYaw(h), c.yawAfter, 0.5f);
    RemoveAll();
  }
}

// With a target the held item is kept firing on every step, without one it is stopped on
// every step and the yaw is held at the side's +-90.
TEST_F(AutoAttackTest, TheHeldItemFiresOnEveryStepWithATargetAndStopsOnEveryStepWithout) {
  auto [h, gun] = Gunman();
  ASSERT_TRUE(h && gun);
  Target* enemy = Living(20.0f);
  const std::uint64_t start = Step();
  h->AutoAttack(true);
  EXPECT_EQ(gun->Names(), (std::vector<std::string>{"Active", "HoldActive", "StopHoldActive"}));
  gun->calls.clear();
  Steps(30);
  h->transform().setLocalEulerAngles(Vec3(0.0f, -60.0f, 0.0f));
  Steps(1);
  EXPECT_NEAR(WrappedYaw(h), -90.0f, 1e-3f);
  enemy->transform().setPosition(Vec3(5.0f, kRootHeight + 0.05f, 0.0f));
  Steps(kStepsPerSecond + 10 - 31);
  std::map<std::uint64_t, std::vector<std::string>> byStep;
  for (const auto& [call, step] : gun->calls) byStep[step].push_back(call);
  for (std::uint64_t s = start + 1; s <= Step(); ++s) {
    const char* want = s - start > std::uint64_t(kStepsPerSecond) ? "HoldActive" : "StopHoldActive";
    EXPECT_EQ(byStep[s], std::vector<std::string>{want}) << "step " << s - start;
  }
}

// What the rule switches on and off: an ordinary item is activated and deactivated, an item
// kept active while attacking gets AutoAttack; an item not held (isHoldWeapon false) is not
// switched on. Worn accessories get Active and HoldActive, a jetpack only AutoAttack; all get
// Deactive and StopHoldActive at the end; a destroyed one is skipped.
TEST_F(AutoAttackTest, SwitchesTheHeldItemAndTheWornAccessoriesOnAndOff) {
  struct Case {
    const ItemKind* kind;
    bool held;
    std::vector<std::string> start, stop;
  };
  const Case cases[] = {
      {&kGun, true, {"Active", "HoldActive", "StopHoldActive"}, {"StopHoldActive", "Deactive"}},
      {&kArrow, true, {"AutoAttack on", "HoldActive", "StopHoldActive"}, {"StopHoldActive", "AutoAttack off"}},
      {&kGun, false, {"HoldActive", "StopHoldActive"}, {"StopHoldActive", "Deactive"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind->type) + (c.held ? " held" : " in hand, not held"));
    FightRecorder* h = Spawn();
    ASSERT_NE(h, nullptr);
    RecordingItem* item = Item(*c.kind);
    Hold(h, item);
    h->isHoldWeapon = c.held;
    RecordingItem* helmet = Item(kHelmet);
    RecordingJetpack* jetpack = Item<RecordingJetpack>(kJetpack);
    GameObject* lost = w.scene.createObject("Lost");
    h->dictAccessoriesBody[engine::Ref<GameObject>(HumanWorld::PartObject(h, "Head"))] =
        engine::Ref<GameObject>(&helmet->gameObject());
    h->dictAccessoriesBody[engine::Ref<GameObject>(HumanWorld::PartObject(h, "UpperBody"))] =
        engine::Ref<GameObject>(lost);
    h->dictAccessoriesBody[engine::Ref<GameObject>(HumanWorld::PartObject(h, "MiddleBody"))] =
        engine::Ref<GameObject>(&jetpack->gameObject());
    w.scene.destroyImmediate(lost);
    h->AutoAttack(true);
    EXPECT_EQ(item->Names(), c.start);
    EXPECT_EQ(helmet->Names(), (std::vector<std::string>{"Active", "HoldActive"}));
    EXPECT_EQ(jetpack->Names(), std::vector<std::string>{"AutoAttack on"});
    Steps(3);
    for (RecordingItem* r : {item, helmet, static_cast<RecordingItem*>(jetpack)}) r->calls.clear();
    h->StopAutoAttack();
    EXPECT_EQ(item->Names(), c.stop);
    for (RecordingItem* worn : {helmet, static_cast<RecordingItem*>(jetpack)})
      EXPECT_EQ(worn->Names(), (std::vector<std::string>{"Deactive", "StopHoldActive"}));
    Steps(3);
    EXPECT_EQ(item->Names(), c.stop) << "the routine ran on";
    RemoveAll();
  }
}

// Who attacks whom: a team ignores its own members and attacks everyone else; a human of no
// team attacks every living thing. The human never targets itself, and a dead thing is
// skipped.
TEST_F(AutoAttackTest, TheTeamTableDecidesWhoIsAttacked) {
  using T = TeamLivingType;
  struct Case {
    T seeker, target;
    bool attacked;
  };
  const Case cases[] = {{T::Red, T::Red, false},  {T::Red, T::Green, true},    {T::Red, T::Yellow, true},
                        {T::Red, T::None, true},  {T::Green, T::Green, false}, {T::Yellow, T::Yellow, false},
                        {T::Green, T::Red, true}, {T::None, T::Red, true},     {T::None, T::None, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::enumName(c.seeker)) + " seeing " + std::string(engine::enumName(c.target)));
    FightRecorder* h = Spawn();
    ASSERT_NE(h, nullptr);
    h->ChangeTeam(c.seeker);
    Living(1.5f, c.target);
    h->AutoAttack(true);
    EXPECT_EQ(h->canMove, !c.attacked);
    RemoveAll();
  }
  FightRecorder* alone = Spawn();
  ASSERT_NE(alone, nullptr);
  gameplay->livingObjects.emplace_back(&alone->gameObject());
  alone->AutoAttack(true);
  EXPECT_TRUE(alone->canMove) << "it took itself for a target";
  Target* corpse = Living(1.5f);
  corpse->died = true;
  alone->AutoAttack(true);
  EXPECT_TRUE(alone->canMove) << "it took a dead thing for a target";
}

// A target that dies stays the target until the next re-targeting, which drops it.
TEST_F(AutoAttackTest, ATargetThatDiesStaysTheTargetUntilTheNextRetargeting) {
  FightRecorder* h = Spawn();
  ASSERT_NE(h, nullptr);
  Target* enemy = Living(1.5f);
  h->AutoAttack(true);
  ASSERT_FALSE(h->canMove);
  Steps(10);
  enemy->died = true;
  Steps(kStepsPerSecond - 10);
  EXPECT_FALSE(h->canMove);
  Steps(1);
  EXPECT_TRUE(h->canMove);
}

// A held thrown blade is thrown instead: it flies toward the facing side, the right hand is
// flung that way at 10 units a second and the blade is let go; the rule does not start.
TEST_F(AutoAttackTest, AHeldThrownBladeIsThrownAndTheRuleDoesNotStart) {
  for (const float yaw : {-90.0f, 90.0f}) {
    const bool right = yaw < 0.0f;
    SCOPED_TRACE(right ? "facing right" : "facing left");
    FightRecorder* h = Spawn(0.0f, yaw);
    ASSERT_NE(h, nullptr);
    RecordingBlade* blade = Item<RecordingBlade>(kBlade);
    ASSERT_NE(blade, nullptr);
    Hold(h, blade);
    Living(1.5f);
    h->AutoAttack(true);
    EXPECT_EQ(blade->Names(), std::vector<std::string>{right ? "Throw right" : "Throw left"});
    const Vec3 hand = h->trHandRight->getComponent<engine::RigidBody>()->velocity();
    EXPECT_NEAR(hand.x, right ? 10.0f : -10.0f, 1e-4f);
    EXPECT_NEAR(hand.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hand.z, 0.0f, 1e-4f);
    EXPECT_EQ(h->calls, std::vector<std::string>{"DropWeapon"});
    EXPECT_FALSE(h->isAttacking);
    EXPECT_FALSE(h->corouAutoAttack.running());
    EXPECT_FALSE(h->goRangeAttack->activeSelf());
    EXPECT_EQ(AttackStatuses(h), 0);
    RemoveAll();
  }
}

// A dead human takes the statuses and nothing else: no ring, no walk, no routine, nothing
// asked of what it holds or wears.
TEST_F(AutoAttackTest, ADeadHumanTakesTheStatusesAndNothingElse) {
  auto [h, gun] = Gunman();
  ASSERT_TRUE(h && gun);
  RecordingItem* helmet = Item(kHelmet);
  h->dictAccessoriesBody[engine::Ref<GameObject>(HumanWorld::PartObject(h, "Head"))] =
      engine::Ref<GameObject>(&helmet->gameObject());
  Living(1.5f);
  h->isDied = true;
  h->AutoAttack(true);
  EXPECT_EQ(AttackStatuses(h), 14);
  EXPECT_FALSE(h->goRangeAttack->activeSelf());
  EXPECT_FALSE(h->corouAutoAttack.running());
  EXPECT_TRUE(h->calls.empty()) << h->calls.front();
  EXPECT_TRUE(gun->calls.empty());
  EXPECT_TRUE(helmet->calls.empty());
  Steps(kStepsPerSecond + 2);
  EXPECT_TRUE(gun->calls.empty());
}

// Removing a human while its routine runs leaves nothing behind that calls it or its items.
TEST_F(AutoAttackTest, RemovingAHumanInMidAttackEndsItsRoutine) {
  auto [h, gun] = Gunman();
  ASSERT_TRUE(h && gun);
  Living(1.5f);
  h->AutoAttack(true);
  Steps(5);
  const engine::RoutineHandle routine = h->corouAutoAttack;
  ASSERT_TRUE(routine.running());
  w.scene.destroy(&h->gameObject());
  Steps(1);
  EXPECT_FALSE(routine.running());
  gun->calls.clear();
  Steps(kStepsPerSecond + 2);
  EXPECT_TRUE(gun->calls.empty());
  w.scene.destroy(&gun->gameObject());
  Steps(2);
}

// ChangeTeam moves the root's whole tree (parts, worn accessory) and the held item to the
// team's layer, except what is tagged to keep its own, and shows the team's flag; None puts
// everything back on the human's own layer and hides the flag.
TEST_F(AutoAttackTest, ChangeTeamMovesTheHumanItsWornAndHeldItemsAndShowsTheFlag) {
  using T = TeamLivingType;
  struct Case {
    T team;
    const char* layer;
  };
  const Case cases[] = {{T::Red, "TeamRed"}, {T::Green, "TeamGreen"}, {T::Yellow, "TeamYellow"}};
  FightRecorder* h = Spawn();
  ASSERT_NE(h, nullptr);
  h->SetInitLayer(Layer("Human3"));
  h->EndDrag();
  RecordingItem* gun = Item(kGun);
  Hold(h, gun);
  RecordingItem* helmet = Item(kHelmet);
  helmet->gameObject().setParent(HumanWorld::PartObject(h, "Head"), false);
  GameObject* kept = w.scene.createObject("Kept");
  kept->setLayer(Layer("Weapon"));
  kept->setTag(std::string(TagConfig::IgnoreChangeLayer));
  kept->setParent(&h->gameObject(), false);
  ASSERT_TRUE(h->teamFlag);
  auto* flagArt = h->teamFlag->getComponentInChildren<engine::SpriteRenderer>(true);
  ASSERT_NE(flagArt, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    h->ChangeTeam(c.team);
    EXPECT_EQ(h->GetTeamType(), c.team);
    EXPECT_EQ(OffLayer(h->gameObject(), Layer(c.layer)), std::vector<std::string>{});
    EXPECT_EQ(OffLayer(gun->gameObject(), Layer(c.layer)), std::vector<std::string>{});
    EXPECT_EQ(helmet->gameObject().layer(), Layer(c.layer));
    EXPECT_EQ(kept->layer(), Layer("Weapon"));
    EXPECT_TRUE(h->teamFlag->activeSelf());
    EXPECT_EQ(flagArt->sprite(), w.root->spriteMgr->GetSprite(c.team));
    EXPECT_NE(flagArt->sprite(), nullptr);
  }
  h->ChangeTeam(T::None);
  EXPECT_EQ(h->GetTeamType(), T::None);
  EXPECT_EQ(OffLayer(h->gameObject(), Layer("Human3")), std::vector<std::string>{});
  EXPECT_EQ(OffLayer(gun->gameObject(), Layer("Human3")), std::vector<std::string>{});
  EXPECT_EQ(kept->layer(), Layer("Weapon"));
  EXPECT_FALSE(h->teamFlag->activeSelf());
}

// A drag puts the human on its drag layer; the release gives it its team's layer back, or its
// own without a team.
TEST_F(AutoAttackTest, ADraggedHumanGetsItsTeamLayerBackOnRelease) {
  struct Case {
    TeamLivingType team;
    const char* layer;
  };
  for (const Case& c : {Case{TeamLivingType::Red, "TeamRed"}, Case{TeamLivingType::None, "Human3"}}) {
    SCOPED_TRACE(c.layer);
    FightRecorder* h = Spawn();
    ASSERT_NE(h, nullptr);
    h->SetInitLayer(Layer("Human3"));
    RecordingItem* gun = Item(kGun);
    Hold(h, gun);
    h->ChangeTeam(c.team);
    h->BeginDrag();
    EXPECT_EQ(h->gameObject().layer(), Layer(LayermaskConfig::Layer_NoTrigger));
    h->EndDrag();
    EXPECT_EQ(OffLayer(h->gameObject(), Layer(c.layer)), std::vector<std::string>{});
    EXPECT_EQ(gun->gameObject().layer(), Layer(c.layer));
    RemoveAll();
  }
}

// Team mates pass through each other; humans of different teams, or of no team on their own
// layers, collide. Two humans dropped half into each other either stay so or are pushed
// apart.
TEST(TeamCollisions, TeamMatesPassThroughEachOtherAndOthersCollide) {
  using T = TeamLivingType;
  struct Case {
    T first, second;
    bool pass;
  };
  const Case cases[] = {
      {T::Red, T::Red, true}, {T::Red, T::Green, false}, {T::Red, T::None, false}, {T::None, T::None, false}};
  RegisterHumanTestTypes();
  RegisterFightTypes();
  HumanAssets assets{FightItems(), {}, FightFiles()};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::enumName(c.first)) + " and " + std::string(engine::enumName(c.second)));
    HumanWorld world(kStep);
    world.scene.time().setFixedDelta(kStep);
    FightRecorder* a = world.Spawn<FightRecorder>(0.0f, 0.05f, -90.0f, kFightMan);
    FightRecorder* b = world.Spawn<FightRecorder>(0.15f, 0.05f, -90.0f, kFightMan);
    ASSERT_TRUE(a && b);
    a->SetInitLayer(Layer("Human1"));
    b->SetInitLayer(Layer("Human2"));
    a->EndDrag();
    b->EndDrag();
    a->ChangeTeam(c.first);
    b->ChangeTeam(c.second);
    world.Seconds(1.0f);
    const float apart = std::fabs(HumanWorld::PartObject(a, "MiddleBody")->transform().position().x -
                                  HumanWorld::PartObject(b, "MiddleBody")->transform().position().x);
    if (c.pass) EXPECT_LT(apart, 0.2f);
    else EXPECT_GT(apart, 0.4f);
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
