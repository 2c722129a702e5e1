// The item base: its action map, highlight, hold and drop, pin, flip, resize, zero gravity,
// human pick-up and drop, and auto-aim, headless on a physics world over the test items.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/renderer.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/UltilsFuntion.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/GameplayHud.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/SandboxTypes.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
using VelmoFramework::testing::LivingFixture;
namespace fixture = VelmoFramework::testing::fixture;
using engine::GameObject;
using engine::Vec3;

namespace {

// Records what the item asks of the HUD.
struct FakeHud : IGameplayHud {
  bool IsShowingMenuAction() override { return false; }
  bool categoryFlipStatus(CategoryItemType) override { return false; }
  // Each request is appended, so a test can tell one showing from two as well as see the category.
  void ShowMenuMiniAction(CategoryItemType category, IBaseActionObject* action, IGeneralObject* general) override {
    shown.push_back(category);
    lastAction = action;
    lastGeneral = general;
  }
  void HideMenuMiniAction() override { ++hidden; }
  void ShowMenuAction(CategoryItemType) override {}
  void HideMenuAction() override {}
  void HideMenuActionAndMenuItem() override {}
  void ForceShowMenuItem() override {}
  void HideAllMenuControll() override {}
  std::vector<CategoryItemType> shown;
  IBaseActionObject* lastAction = nullptr;
  IGeneralObject* lastGeneral = nullptr;
  int hidden = 0;
};

// Counts lines, not occurrences: a warning that holds the text twice adds one, and lines of
// another level add nothing.
size_t WarningsWith(const engine::log::Capture& log, std::string_view text) {
  size_t n = 0;
  for (const auto& line : log.lines())
    if (line.level == engine::log::Level::Warn && line.text.find(text) != std::string::npos) ++n;
  return n;
}

float AngleBetweenDeg(const Vec3& a, const Vec3& b) {
  // Both vectors need a length above zero, since normalizing a zero vector gives no usable
  // direction.
  const float c = glm::dot(glm::normalize(a), glm::normalize(b));
  // Rounding can bring the dot product of two parallel unit vectors slightly above 1, where acos
  // yields NaN and the caller's comparison would fail.
  return std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}

// Same orientation, whatever the Euler read-back.
bool SameRotation(const engine::Quat& a, const engine::Quat& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

// Gives each test its own scene with a physics world, the two managers, a recording HUD and a
// floor. Tests create items through Spawn (from a template) or Build (in code), add targets with
// Living and let time pass with Seconds. Nothing moves until frames are run, so many checks look
// at the state straight after a call.
class ItemTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the component types are known before a template
  // that names them is instantiated.
  static void SetUpTestSuite() {
    VelmoFramework::testing::RegisterSandboxTypesOnce();
    VelmoFramework::testing::RegisterSandboxFixtures();
  }

  ItemTest() {
    LayermaskConfig::InstallLayers();
    // These lists are static and outlive a test. Ids left by an earlier one would break the
    // comparison of the whole lists in EveryTestItemTakesItsRow.
    GameConfig::itemsLiving.clear();
    GameConfig::humansId.clear();
    world = scene.addSystem<engine::PhysicsWorld>(scene);
    root = scene.createObject("GameMgr")->addComponent<GameMgr>();
    // Created after the asset root member, so the table it finds is the fixture's and not the
    // game's.
    root->gameDataMgr = std::make_unique<GameDataMgr>(root);
    gameplay = scene.createObject("Gameplay")->addComponent<GameplayMgr>();
    // The manager holds a pointer to this fixture's member; a test may set it to null to play
    // without a HUD.
    gameplay->hud = &hud;
    // A floor whose top is at y = 0.
    GameObject* floor = scene.createObject("Floor", Vec3(0.0f, -0.5f, 0.0f), engine::identityQuat());
    floor->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Ground));
    // One unit high and centred at y = -0.5, it reaches from -1 to 0. It spans 20 units to either
    // side in x, wide enough for the items placed at x = 3 and x = -3.
    floor->addComponent<engine::BoxCollider>()->setSize(Vec3(40.0f, 1.0f, 3.0f));
  }
  ~ItemTest() override {
    // Cleared again on the way out, so other suites in the same process do not meet this test's
    // ids.
    GameConfig::itemsLiving.clear();
    GameConfig::humansId.clear();
  }

  BaseObjectController* Spawn(const char* path, const Vec3& at, const engine::Quat& rot = engine::identityQuat()) {
    GameObject* o = engine::TemplateLibrary::of(scene).instantiate(path, at, rot);
    // Null when the template gives no object or its root carries no item controller; a caller that
    // doubts the template must check.
    return o ? o->getComponent<BaseObjectController>() : nullptr;
  }
  // A Wood item (row mass 2) built in code, with the given constraints and scale.
  BaseObjectController* Build(int constraints, const Vec3& scale = Vec3(1.0f), const Vec3& at = Vec3(0, 3, 0)) {
    GameObject* o = scene.createObject("Built", at, engine::identityQuat());
    // The object stays inactive while it is put together. The controller thus starts with its id,
    // scale, collider and body constraints in place; started earlier, it would look up its row
    // before objectID is set.
    o->setActive(false);
    o->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
    o->transform().setLocalScale(scale);
    o->addComponent<engine::BoxCollider>();
    o->addComponent<engine::RigidBody>()->setConstraints(constraints);
    auto* item = o->addComponent<BaseObjectController>();
    item->objectID = ObjectID::Wood;
    o->setActive(true);
    return item;
  }
  LivingFixture* Living(const Vec3& at) {
    GameObject* o = engine::TemplateLibrary::of(scene).instantiate(fixture::kCreature, at, engine::identityQuat());
    // Without gravity the target stays at the height the test gave it, so the expected aim
    // direction does not drift.
    o->getComponent<engine::RigidBody>()->setUseGravity(false);
    // Listed by hand, as the auto-aim tests need the item to find it. A test that destroys the
    // target must also take it off this list.
    gameplay->livingObjects.emplace_back(o);
    return o->getComponent<LivingFixture>();
  }
  void Seconds(float s) {
    const float dt = scene.time().fixedDelta();
    // Rounded, not cut off: 0.7 / 0.02 may come out just below 35 in floating point, and
    // truncation would then run one frame too few.
    const int n = static_cast<int>(std::lround(s / dt));
    for (int i = 0; i < n; ++i) scene.frame(dt);
  }

  // Declared before the scene on purpose: members are built in this order and destroyed in
  // reverse, so the temporary root is in use before anything loads and outlasts the scene.
  VelmoFramework::testing::SandboxFixtureAssets assets;
  engine::Scene scene;
  engine::PhysicsWorld* world = nullptr;
  GameMgr* root = nullptr;
  GameplayMgr* gameplay = nullptr;
  FakeHud hud;
};

}  // namespace

// --- Creation ---------------------------------------------------------------------------

TEST_F(ItemTest, EveryTestItemTakesItsRow) {
  struct Case {
    const char* path;
    ObjectID id;
    CategoryItemType category;
  };
  const Case cases[] = {
      {"Tests/Sandbox/knife", ObjectID::Knife, CategoryItemType::Stabbing},
      {"Tests/Sandbox/pistol", ObjectID::Pistol, CategoryItemType::FireArm},
      {"Tests/Sandbox/grenade", ObjectID::Grenade, CategoryItemType::Explosive},
      {"Tests/Sandbox/wood", ObjectID::Wood, CategoryItemType::Material},
      {"Tests/Sandbox/blast", ObjectID::Blast, CategoryItemType::Power},
      {"Tests/Sandbox/rope", ObjectID::Rope, CategoryItemType::Tool},
      {"Tests/Sandbox/syringe", ObjectID::SyringeAcid, CategoryItemType::Chemical},
      {"Tests/Sandbox/motobike", ObjectID::Motobike, CategoryItemType::Vehicle},
      {"Tests/Sandbox/vest", ObjectID::MilitaryVest, CategoryItemType::Clothes},
      {"Tests/Sandbox/springTable", ObjectID::SpringTable, CategoryItemType::Mechanics},
      {"Tests/Sandbox/snow", ObjectID::Snow, CategoryItemType::Weather},
      {fixture::kTwoColliders, ObjectID::Katana, CategoryItemType::Stabbing},
      {fixture::kIgnoreChild, ObjectID::Axe, CategoryItemType::Stabbing},
  };
  // The items pile up at one point, which does no harm because no frame runs in this test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    BaseObjectController* item = Spawn(c.path, Vec3(0, 2, 0));
    ASSERT_NE(item, nullptr);
    // Expected numbers come from the table itself, so changing a row's mass or damage needs no
    // change here.
    const DataWeapon row = root->gameDataMgr->GetDataWeapon(c.id);
    EXPECT_EQ(item->GetObjectId(), c.id);
    EXPECT_EQ(item->GetCategoryItem(), c.category);
    EXPECT_EQ(item->initMass, row.mass);
    EXPECT_EQ(item->damage, row.damage);
    EXPECT_EQ(item->GetMassObject(), row.mass);
    // Weight is mass times 9.81: the wood row's mass of 2 gives 19.62.
    EXPECT_FLOAT_EQ(item->GetWeightObject(), row.mass * 9.81f);
    EXPECT_EQ(item->initLayer, LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
    // The mask has one bit per layer, so shifting 1 by the layer number tests whether an item on
    // that layer can be selected.
    EXPECT_NE(LayermaskConfig::maskCanSelect & (1u << item->initLayer), 0u);
  }
  // The human's id appears in both lists, the creature's only in the living one.
  EXPECT_EQ(GameConfig::humansId, std::vector<ObjectID>{ObjectID::TomatoMan});
  EXPECT_EQ(GameConfig::itemsLiving, (std::vector<ObjectID>{ObjectID::TomatoMan, ObjectID::AlienBug}));
}

// Compares the whole collection, so an action added to or dropped from the base item fails here
// too.
TEST_F(ItemTest, AFreshItemListsItsEightActionsOffAndAnswersOthersWithAWarning) {
  BaseObjectController* item = Spawn(fixture::kKnife, Vec3(0, 2, 0));
  const ActionStates expected = {{ActionObjectType::Active, false},  {ActionObjectType::Freeze, false},
                                 {ActionObjectType::Record, false},  {ActionObjectType::CameraFollow, false},
                                 {ActionObjectType::Resize, false},  {ActionObjectType::ChangeGravity, false},
                                 {ActionObjectType::AutoAim, false}, {ActionObjectType::QuickHoldWeapon, false}};
  EXPECT_EQ(item->GetStateAllAction(), expected);

  // Opened after the spawn, so warnings logged during creation are not counted.
  engine::log::Capture log;
  EXPECT_FALSE(item->GetStateAction(ActionObjectType::AutoAttack));
  EXPECT_EQ(WarningsWith(log, "AutoAttack"), 1u);
  EXPECT_EQ(item->GetCurrentRadiusAttack(), 0.0f);
  EXPECT_EQ(WarningsWith(log, "GetCurrentRadiusAttack"), 1u);
  // The HUD reaches both through the interfaces.
  IBaseActionObject* action = item->gameObject().getComponent<IBaseActionObject>();
  IGeneralObject* general = item->gameObject().getComponent<IGeneralObject>();
  EXPECT_FALSE(action->GetStateAction(ActionObjectType::Walk));
  EXPECT_EQ(general->GetCurrentRadiusAttack(), 0.0f);
  EXPECT_EQ(WarningsWith(log, "Walk"), 1u);
  // The capture keeps its earlier lines: one warning from the direct call above and one from the
  // call through the interface make two.
  EXPECT_EQ(WarningsWith(log, "GetCurrentRadiusAttack"), 2u);
  EXPECT_FALSE(item->GetParasObject().has_value());
}

TEST_F(ItemTest, AnItemWhoseIdHasNoRowIsCreatedWithAnErrorNamingTheId) {
  // The capture must be open before the object is activated, since the error is logged during
  // creation.
  engine::log::Capture log;
  GameObject* o = scene.createObject("Stray", Vec3(0, 2, 0), engine::identityQuat());
  o->setActive(false);
  o->addComponent<engine::RigidBody>();
  auto* item = o->addComponent<BaseObjectController>();
  // The id is valid as an enum value but has no row in the fixture table, which is the case under
  // test.
  item->objectID = ObjectID::Ak47;
  o->setActive(true);
  bool named = false;
  for (const auto& line : log.lines())
    named = named || (line.level == engine::log::Level::Error && line.text.find("Ak47") != std::string::npos);
  EXPECT_TRUE(named);
  // The missing row costs the item its numbers but not its actions: the eight states are there and
  // the mass is 0.
  EXPECT_EQ(item->GetStateAllAction().size(), 8u);
  EXPECT_EQ(item->initMass, 0.0f);
}

TEST_F(ItemTest, ShownAndFollowStatesAreStored) {
  BaseObjectController* item = Spawn(fixture::kKnife, Vec3(0, 2, 0));
  item->ShowResize(true);
  item->ShowChangeGravity(true);
  item->CameraFollow(true);
  EXPECT_TRUE(item->GetStateAction(ActionObjectType::Resize));
  EXPECT_TRUE(item->GetStateAction(ActionObjectType::ChangeGravity));
  EXPECT_TRUE(item->GetStateAction(ActionObjectType::CameraFollow));
  // Set by hand, so that the false checked below can only come from the call that turns following
  // off.
  gameplay->isCamFollowingObject = true;
  item->CameraFollow(false);
  EXPECT_FALSE(item->GetStateAction(ActionObjectType::CameraFollow));
  EXPECT_FALSE(gameplay->isCamFollowingObject) << "follow off stops the camera follow";
}

// One override serves both interfaces that name HoldActive and StopHoldActive.
TEST_F(ItemTest, ASharedOperationIsOneOverrideFoundThroughEachInterface) {
  // Both interfaces declare these two operations, and a single override in the derived class
  // replaces them in both. The counters show that calls through either one arrive at the same
  // place.
  struct Counting : BaseObjectController {
    void HoldActive() override { ++holds; }
    void StopHoldActive() override { ++stops; }
    int holds = 0;
    int stops = 0;
  };
  GameObject* o = scene.createObject("Counting");
  o->setActive(false);
  auto* item = o->addComponent<Counting>();
  item->objectID = ObjectID::Knife;
  o->setActive(true);
  IGeneralObject* general = o->getComponent<IGeneralObject>();
  IBaseActionObject* action = o->getComponent<IBaseActionObject>();
  // With several bases, each interface lies at its own address inside the object. The comparison
  // checks that the lookup returns the properly adjusted pointer and not the address of the
  // component.
  ASSERT_EQ(general, static_cast<IGeneralObject*>(item));
  ASSERT_EQ(action, static_cast<IBaseActionObject*>(item));
  ASSERT_EQ(o->getComponent<ISaveLoadObject>(), static_cast<ISaveLoadObject*>(item));
  general->HoldActive();
  action->HoldActive();
  general->StopHoldActive();
  action->StopHoldActive();
  // One call through each interface adds up to two; a separate override per interface would leave
  // a count of one.
  EXPECT_EQ(item->holds, 2);
  EXPECT_EQ(item->stops, 2);
}

// --- Highlight --------------------------------------------------------------------------

TEST_F(ItemTest, HighlightTintsOnlyThisItemAndNotTheIgnoredChildAndHidingRestores) {
  // Two items from the same template, because a tint written to a material they share would show
  // up on the second one.
  BaseObjectController* a = Spawn(fixture::kIgnoreChild, Vec3(-2, 2, 0));
  BaseObjectController* b = Spawn(fixture::kIgnoreChild, Vec3(2, 2, 0));
  // The ignored child's renderer is among the three: the item collects it but must not tint it.
  ASSERT_EQ(a->allMeshChilds.size(), 3u);
  EXPECT_TRUE(a->allSkinMeshChilds.empty());
  // A copy taken before the tint, so the check after hiding does not depend on the item's own list
  // staying unchanged.
  const std::vector<engine::Color> initial = a->initMeshColors;
  const engine::Color tint = GameConfig::ColorHighlightYellow;

  a->ShowHighLight(tint);
  for (size_t i = 0; i < a->allMeshChilds.size(); ++i) {
    engine::Renderer* r = a->allMeshChilds[i].get();
    SCOPED_TRACE(r->gameObject().name());
    const bool ignored = r->gameObject().compareTag("IgnoreChangeLayer");
    EXPECT_EQ(r->material().color(), ignored ? initial[i] : tint);
  }
  for (size_t i = 0; i < b->allMeshChilds.size(); ++i)
    EXPECT_EQ(b->allMeshChilds[i]->material().color(), b->initMeshColors[i]) << "the other item stays untinted";

  a->HideHighLight();
  for (size_t i = 0; i < a->allMeshChilds.size(); ++i) EXPECT_EQ(a->allMeshChilds[i]->material().color(), initial[i]);
}

// --- Hold, drop and pin -----------------------------------------------------------------

TEST_F(ItemTest, HoldFreesTheBodyAndShowsTheMiniBarsAndDropRestores) {
  BaseObjectController* item = Build(engine::freeze::RotationX | engine::freeze::RotationY);
  item->HoldObject();
  EXPECT_TRUE(item->isHolding);
  // A held item may turn freely; its own constraints come back with the drop.
  EXPECT_EQ(item->mRigidbody->constraints(), engine::freeze::None);
  ASSERT_EQ(hud.shown, std::vector<CategoryItemType>{CategoryItemType::Material});
  EXPECT_EQ(hud.lastAction, static_cast<IBaseActionObject*>(item));
  EXPECT_EQ(hud.lastGeneral, static_cast<IGeneralObject*>(item));
  // The second hold must return early. Otherwise the HUD would be asked again, and the freed
  // constraints could be taken for the item's own.
  item->HoldObject();
  EXPECT_EQ(hud.shown.size(), 1u) << "already held";
  item->DropObject();
  EXPECT_FALSE(item->isHolding);
  EXPECT_EQ(item->mRigidbody->constraints(), engine::freeze::RotationX | engine::freeze::RotationY);
  EXPECT_EQ(hud.hidden, 1);

  // Without a HUD, holding and dropping still work.
  gameplay->hud = nullptr;
  item->HoldObject();
  item->DropObject();
  EXPECT_FALSE(item->isHolding);
}

// The pin is a joint that takes the place of the body's constraints: pinning frees them, unpinning
// removes the joint and puts them back. While it is on, holding is refused.
TEST_F(ItemTest, APinnedItemStaysUnderGravityAndAShoveAndCannotBeHeld) {
  const int constraints = engine::freeze::RotationX | engine::freeze::RotationY;
  BaseObjectController* item = Build(constraints);
  const Vec3 start = item->transform().position();
  item->Pin(true);
  EXPECT_TRUE(item->GetStateAction(ActionObjectType::Freeze));
  ASSERT_TRUE(item->fixedJointPin);
  EXPECT_EQ(item->mRigidbody->constraints(), engine::freeze::None);
  // Pinning again must not add a second joint, since the item keeps a reference to one and could
  // not remove the other.
  item->Pin(true);
  EXPECT_EQ(item->gameObject().getComponents<engine::FixedJoint>().size(), 1u) << "one pin";

  Seconds(1.0f);
  EXPECT_LT(engine::distance(item->transform().position(), start), 0.02f);
  // On a mass of 2 this impulse changes the velocity by (4, 2), so an unpinned item would be some
  // 4 units away after a second.
  item->mRigidbody->addForce(Vec3(8.0f, 4.0f, 0.0f), engine::ForceMode::Impulse);
  Seconds(1.0f);
  EXPECT_LT(engine::distance(item->transform().position(), start), 0.05f);

  item->HoldObject();
  EXPECT_FALSE(item->isHolding);
  EXPECT_TRUE(hud.shown.empty()) << "no mini bar for a pinned item";

  item->Pin(false);
  EXPECT_FALSE(item->GetStateAction(ActionObjectType::Freeze));
  EXPECT_FALSE(item->fixedJointPin);
  EXPECT_EQ(item->mRigidbody->constraints(), constraints);
  // Half a second of free fall covers about 1.2 units, well past the 0.5 asked for and still clear
  // of the floor.
  Seconds(0.5f);
  EXPECT_LT(item->transform().position().y, start.y - 0.5f) << "free again, it falls";
}

// Clear differs from Pin(false): the constraints stay at None and do not return to the RotationZ
// the item was built with.
TEST_F(ItemTest, ClearRemovesThePinAndLeavesTheConstraintsFreed) {
  BaseObjectController* item = Build(engine::freeze::RotationZ, Vec3(1.0f));
  item->Pin(true);
  item->Resize(1.5f);
  item->ShowResize(true);
  item->Clear();
  EXPECT_FALSE(item->fixedJointPin);
  EXPECT_EQ(item->mRigidbody->constraints(), engine::freeze::None);
  for (const auto& [action, on] : item->GetStateAllAction()) EXPECT_FALSE(on) << engine::enumName(action);
  EXPECT_EQ(item->transform().localScale(), Vec3(1.0f));
  EXPECT_EQ(item->GetMassObject(), item->initMass);
  // The item's reference is empty at once, while the joint component itself is looked for only
  // after some frames have run.
  Seconds(0.1f);
  EXPECT_EQ(item->getComponent<engine::FixedJoint>(), nullptr);
}

// Both passes do the same pick-up and drop and differ in the clearing flag alone. It decides the
// parent after the drop; mass, gravity, constraints and rotation are restored either way.
TEST_F(ItemTest, AHumanDropLeavesTheItemUnderItsParentOnlyWhileLivingThingsAreCleared) {
  for (const bool clearing : {false, true}) {
    SCOPED_TRACE(clearing ? "while clearing" : "in play");
    GameObject* hand = scene.createObject("Hand");
    BaseObjectController* item = Build(engine::freeze::RotationX);
    item->gameObject().setParent(hand, true);
    const int human = LayermaskConfig::LayerOf(LayermaskConfig::Layer_Human3);
    item->HumanPickup(human, nullptr);
    EXPECT_EQ(item->gameObject().layer(), human);
    EXPECT_TRUE(item->isHumanHolding);
    // In a human's hand the item weighs 1, not the 2 of its row.
    EXPECT_EQ(item->GetMassObject(), 1.0f);
    EXPECT_FALSE(item->mRigidbody->useGravity());
    // Tilted while in the hand, so the drop has a rotation to restore; otherwise the check below
    // would pass without it.
    item->transform().setLocalEulerAngles(Vec3(0, 0, 40));

    gameplay->isClearLiving = clearing;
    item->HumanDrop();
    EXPECT_EQ(item->gameObject().parent(), clearing ? hand : nullptr);
    EXPECT_FALSE(item->isHumanHolding);
    EXPECT_TRUE(SameRotation(item->transform().localRotation(), engine::euler(item->initLocalEuler)));
    EXPECT_EQ(item->GetMassObject(), item->initMass);
    EXPECT_EQ(item->mRigidbody->constraints(), engine::freeze::RotationX);
    EXPECT_TRUE(item->mRigidbody->useGravity());
    EXPECT_EQ(item->gameObject().layer(), human) << "EndDrag restores the layer, not the drop";
    // The layer comes back in this separate step, so a caller that only drops the item leaves it
    // on the human's layer.
    item->EndDrag();
    EXPECT_EQ(item->gameObject().layer(), item->initLayer);
  }
}

TEST_F(ItemTest, HumanPickupLeavesTheIgnoredChildOnItsLayer) {
  BaseObjectController* item = Spawn(fixture::kIgnoreChild, Vec3(0, 2, 0));
  GameObject* glow = item->gameObject().findChild("Glow");
  // Read before the pick-up, as the comparison needs the layer from before the change.
  const int own = glow->layer();
  item->HumanPickup(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Human), nullptr);
  // A plain child follows the item to the human's layer, which shows that the tagged one is
  // skipped and not that children are left out altogether.
  EXPECT_EQ(item->gameObject().findChild("Head")->layer(), LayermaskConfig::LayerOf(LayermaskConfig::Layer_Human));
  EXPECT_EQ(glow->layer(), own);
}

// --- Flip, resize, gravity --------------------------------------------------------------

TEST_F(ItemTest, FlipTurnsTheLocalYawByHalfATurnFromItsWrappedAngle) {
  struct Case {
    float yaw;
    float expected;
  };
  // The result is the yaw less 180, up to full turns: 90 gives -90. A yaw of -90 reads back as 270
  // and gives 90, the same turn as -270. Rotations are compared as quaternions, so either spelling
  // passes.
  for (const Case c : {Case{0, -180}, Case{90, -90}, Case{270, -270}, Case{-90, -270}}) {
    SCOPED_TRACE(c.yaw);
    BaseObjectController* item = Spawn(fixture::kKnife, Vec3(0, 2, 0));
    // Pitch 10 and roll 20 are there to show that the flip leaves the other two angles alone.
    item->transform().setLocalEulerAngles(Vec3(10, c.yaw, 20));
    engine::log::Capture log;
    item->Flip();
    EXPECT_TRUE(SameRotation(item->transform().localRotation(), engine::euler(10, c.expected, 20)));
    EXPECT_TRUE(log.contains("Flip()_" + item->gameObject().name()));
  }
  // Read back in [0, 360): -270 is 90.
  BaseObjectController* item = Spawn(fixture::kKnife, Vec3(0, 2, 0));
  item->transform().setLocalEulerAngles(Vec3(0, 270, 0));
  item->Flip();
  EXPECT_NEAR(item->transform().localEulerAngles().y, 90.0f, 1e-3f);
}

// A size request is limited to 2 and applied to each axis with its sign kept, so 5 on (1, -1, 1)
// gives (2, -2, 2). The mass follows the size, here 2 times 2 = 4, unless the item is in a human's
// hand or weightless, where it stays 1.
TEST_F(ItemTest, ResizeClampsKeepsMirroredAxesAndScalesTheMassUnlessHeldOrWeightless) {
  struct Case {
    const char* name;
    void (*setUp)(BaseObjectController&);
    float scale;
    Vec3 expectedScale;
    float massTimesInit;  // 0: the mass stays 1
  };
  const Case cases[] = {
      {"clamped to the largest size", [](BaseObjectController&) {}, 5.0f, Vec3(2, -2, 2), 2.0f},
      {"below the largest size", [](BaseObjectController&) {}, 0.5f, Vec3(0.5f, -0.5f, 0.5f), 0.5f},
      {"zero gravity", [](BaseObjectController& i) { i.TurnOffGravityScale(); }, 5.0f, Vec3(2, -2, 2), 0.0f},
      {"held by a human", [](BaseObjectController& i) { i.HumanPickup(0, nullptr); }, 5.0f, Vec3(2, -2, 2), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseObjectController* item = Build(engine::freeze::None, Vec3(1.0f, -1.0f, 1.0f));
    // The state has to be entered before the resize, because it decides whether the mass follows.
    c.setUp(*item);
    item->Resize(c.scale);
    EXPECT_EQ(item->transform().localScale(), c.expectedScale);
    EXPECT_FLOAT_EQ(item->GetMassObject(), c.massTimesInit > 0.0f ? c.massTimesInit * item->initMass : 1.0f);
  }
}

TEST_F(ItemTest, ZeroGravityModeKeepsTheMassAtOneAndGivesBackTheMassItHad) {
  BaseObjectController* item = Build(engine::freeze::None);
  // Brings the mass to 3, different from the row's 2. Getting it back later proves that the mass
  // the item had is restored and not the one from the table.
  item->Resize(1.5f);
  const float before = item->GetMassObject();
  item->TurnOffGravityScale();
  EXPECT_TRUE(item->isOffGravity);
  EXPECT_EQ(item->GetMassObject(), 1.0f);
  EXPECT_FALSE(item->mRigidbody->useGravity());
  const float y = item->transform().position().y;
  Seconds(0.5f);
  EXPECT_NEAR(item->transform().position().y, y, 1e-3f) << "floats without gravity";
  item->TurnOnGravityScale();
  EXPECT_FALSE(item->isOffGravity);
  EXPECT_EQ(item->GetMassObject(), before);
  EXPECT_TRUE(item->mRigidbody->useGravity());
}

TEST_F(ItemTest, ChangeGravitySwitchesGravityByTheScaleSign) {
  BaseObjectController* item = Build(engine::freeze::None);
  // The values alternate between off and on, so from the second one each call must change what the
  // last one left; a call without effect fails.
  for (const auto& [scale, on] : {std::pair{0.0f, false}, {1.0f, true}, {-1.0f, false}, {0.2f, true}}) {
    item->ChangeGravity(scale);
    EXPECT_EQ(item->mRigidbody->useGravity(), on) << scale;
  }
}

// Runs the operations one after another on an object with no rigid body. Reaching the end without
// a crash is most of the test; mass and weight then read 0 although the id has a row.
TEST_F(ItemTest, EveryBodyStepToleratesAnItemWithoutABody) {
  GameObject* o = scene.createObject("NoBody", Vec3(0, 2, 0), engine::identityQuat());
  o->setActive(false);
  auto* item = o->addComponent<BaseObjectController>();
  item->objectID = ObjectID::Knife;
  o->setActive(true);
  item->Pin(true);
  item->HoldObject();
  item->DropObject();
  item->Pin(false);
  item->Resize(1.5f);
  item->ChangeGravity(0.0f);
  item->TurnOffGravityScale();
  item->TurnOnGravityScale();
  item->HumanPickup(0, nullptr);
  item->HumanDrop();
  item->AutoAim(true, 10.0f, 0.0f);
  // Longer than the 0.3 s between aims, so a scheduled aim comes due before Clear can stop it.
  Seconds(0.4f);
  item->Clear();
  EXPECT_EQ(item->GetMassObject(), 0.0f);
  EXPECT_EQ(item->GetWeightObject(), 0.0f);
}

// --- Auto-aim ---------------------------------------------------------------------------

TEST_F(ItemTest, AutoAimLiftsAnItemOnTheFloorToOneUnitAndHoldsItThere) {
  BaseObjectController* item = Spawn(fixture::kWood, Vec3(3, 0.5f, 0));  // a unit cube resting on the floor
  const engine::Quat rotation = item->transform().rotation();
  item->AutoAim(true, 10.0f, 0.0f);
  EXPECT_TRUE(item->GetStateAction(ActionObjectType::AutoAim));
  ASSERT_TRUE(item->autoAimJoint);
  // Checked before a frame has run: the lift happens inside the call and is not a movement over
  // time.
  EXPECT_NEAR(item->transform().position().y, 1.0f, 1e-3f);
  // Gravity acts on the item during this time, so staying at 1 means that the joint carries it.
  Seconds(1.5f);
  EXPECT_NEAR(item->transform().position().y, 1.0f, 0.02f);
  EXPECT_NEAR(item->transform().position().x, 3.0f, 0.02f);
  EXPECT_TRUE(SameRotation(item->transform().rotation(), rotation)) << "no target: it stays still";

  BaseObjectController* high = Spawn(fixture::kWood, Vec3(-3, 1.5f, 0));
  high->mRigidbody->setUseGravity(false);
  high->AutoAim(true, 10.0f, 0.0f);
  // Compared exactly, as an item at 1.5 needs no lift and must not be moved at all.
  EXPECT_EQ(high->transform().position(), Vec3(-3, 1.5f, 0)) << "already a unit up";
}

TEST_F(ItemTest, AutoAimTurnsTheItemsXAxisTowardTheNearestLiveObject) {
  struct Case {
    const char* name;
    Vec3 target;
  };
  for (const Case& c : {Case{"on the right", Vec3(4, 3, 0)}, Case{"on the left", Vec3(-4, 3, 0)},
                        Case{"below on the left", Vec3(-4, 0.5f, 0)}}) {
    SCOPED_TRACE(c.name);
    BaseObjectController* item = Spawn(fixture::kWood, Vec3(0, 0.5f, 0));
    LivingFixture* living = Living(c.target);
    // At least 26 units away and so beyond the range of 10 passed to AutoAim. An item that took
    // any listed object, or the last one, would turn the wrong way.
    Living(c.target + Vec3(30, 0, 0));  // out of range
    item->AutoAim(true, 10.0f, 0.0f);
    // Time for several aims at 0.3 s each, since the item turns toward its target gradually.
    Seconds(3.0f);
    const Vec3 toTarget = living->transform().position() - item->transform().position();
    // The item aims at a random point of the body, not its centre. With the default half size of
    // 0.25 and these distances that alone can be a little over 4 degrees off, so 6 leaves room for
    // it.
    EXPECT_LT(AngleBetweenDeg(item->transform().right(), toTarget), 6.0f);
    EXPECT_NEAR(item->transform().position().y, 1.0f, 0.02f);
    scene.destroy(&item->gameObject());
    for (auto& l : gameplay->livingObjects) scene.destroy(l.get());
    // Emptied so that the next case does not choose among destroyed targets.
    gameplay->livingObjects.clear();
    // Lets the destruction finish before the next case places an item at the same spot.
    scene.frame(scene.time().fixedDelta());
  }
}

TEST_F(ItemTest, AutoAimReAimsEveryThreeTenthsOfGameTimeAndNotWhilePaused) {
  BaseObjectController* item = Spawn(fixture::kWood, Vec3(0, 0.5f, 0));
  LivingFixture* living = Living(Vec3(4, 3, 0));
  item->AutoAim(true, 10.0f, 0.0f);
  const float dt = scene.time().fixedDelta();
  // Aims fall at 0.3, 0.6 and 0.9 s, which makes three. Had the call itself aimed at once, the
  // count would be four.
  for (int i = 0; i < 48; ++i) scene.frame(dt);  // 0.96 s
  EXPECT_EQ(living->aimedAt, 3);
  UltilsFuntion::ChangeTimeScale(scene, 0.0f);
  // A full second of frames, enough for three more aims if the timer ignored the time scale.
  for (int i = 0; i < 50; ++i) scene.frame(dt);
  EXPECT_EQ(living->aimedAt, 3) << "paused";
  UltilsFuntion::ChangeTimeScale(scene, 1.0f);
  // These 13 frames add 0.26 s to the 0.96 s from before the pause. The total passes 1.2 s, where
  // the fourth aim is due.
  for (int i = 0; i < 13; ++i) scene.frame(dt);  // game time 1.22 s
  EXPECT_EQ(living->aimedAt, 4);

  item->AutoAim(false, 10.0f, 0.0f);
  EXPECT_FALSE(item->autoAimJoint);
  EXPECT_EQ(scene.tweens().countOf(item), 0u);
  Seconds(1.0f);
  EXPECT_EQ(living->aimedAt, 4);
}

// Aim and pin are on together, each with its own joint, and one Clear has to take away both along
// with the repeating aim.
TEST_F(ItemTest, ClearRemovesThePinAndAimJointsAndStopsTheAim) {
  BaseObjectController* item = Spawn(fixture::kWood, Vec3(0, 0.5f, 0));
  LivingFixture* living = Living(Vec3(4, 3, 0));
  item->AutoAim(true, 10.0f, 0.0f);
  item->Pin(true);
  ASSERT_TRUE(item->autoAimJoint);
  ASSERT_TRUE(item->fixedJointPin);
  item->Clear();
  EXPECT_FALSE(item->autoAimJoint);
  EXPECT_FALSE(item->fixedJointPin);
  EXPECT_EQ(scene.tweens().countOf(item), 0u);
  // Two aims would fall into this time. The count is still 0, because Clear came before the first
  // one at 0.3 s.
  Seconds(0.7f);
  EXPECT_EQ(living->aimedAt, 0);
  EXPECT_EQ(item->getComponent<engine::ConfigurableJoint>(), nullptr);
  EXPECT_EQ(item->getComponent<engine::FixedJoint>(), nullptr);
}

// The aim joint fixes the item in place and would work against being carried. Holding removes the
// joint but not the wish to aim, so the drop creates it again.
TEST_F(ItemTest, HoldingTakesTheAimJointAwayAndDroppingPutsItBack) {
  BaseObjectController* item = Spawn(fixture::kWood, Vec3(0, 0.5f, 0));
  item->AutoAim(true, 10.0f, 0.0f);
  item->HoldObject();
  EXPECT_FALSE(item->autoAimJoint);
  item->DropObject();
  EXPECT_TRUE(item->autoAimJoint);
}

// The item is removed in its busiest state, aiming and held at once, so its timer, its subscribers
// and the HUD all have to be dealt with.
TEST_F(ItemTest, RemovingTheItemFiresItsCallbackOnceAndLeavesNoTweenOrCallBehind) {
  BaseObjectController* item = Spawn(fixture::kWood, Vec3(0, 0.5f, 0));
  LivingFixture* living = Living(Vec3(4, 3, 0));
  item->AutoAim(true, 10.0f, 0.0f);
  item->HoldObject();
  // Reset here so that the later count covers the removal alone.
  hud.hidden = 0;

  GameObject* listener = scene.createObject("Listener");
  GameObject* gone = scene.createObject("Gone");
  std::vector<GameObject*> told;
  int goneCalls = 0;
  item->onDestroyThis.subscribe(listener, [&](GameObject* o) { told.push_back(o); });
  item->onDestroyThis.subscribe(gone, [&](GameObject*) { ++goneCalls; });
  scene.destroy(gone);
  // The frame completes the destruction of this subscriber before the item goes, which is the
  // order under test.
  scene.frame(scene.time().fixedDelta());

  // Kept from before the removal; afterwards it serves as an address to compare and must not be
  // dereferenced.
  GameObject* object = &item->gameObject();
  scene.destroy(object);
  scene.frame(scene.time().fixedDelta());
  EXPECT_EQ(told, std::vector<GameObject*>{object});
  EXPECT_EQ(goneCalls, 0) << "a destroyed subscriber is never called";
  EXPECT_EQ(hud.hidden, 1) << "held while removed: the mini bars hide";
  const int aimed = living->aimedAt;
  // Counts the whole scene's tweens and not just the item's, so one left under another owner is
  // found too.
  EXPECT_EQ(scene.tweens().count(), 0u);
  Seconds(1.0f);
  // Compared with the count at removal, since a call left behind would go on asking the target for
  // points.
  EXPECT_EQ(living->aimedAt, aimed);
}
