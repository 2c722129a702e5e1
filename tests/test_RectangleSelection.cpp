// What the selection rectangle selects on Map1, drawn by a long press and a finger's moves over
// the sandbox's fixtures lying on the floor: bodies entering join once tinted yellow and leave
// when their last collider does, a vehicle joins through its pieces, colliders on plain child
// objects keep their body listed, and the release opens the menu on the rectangle's count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/templates.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/GameConfig.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UltilsFuntion.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/RectMultilSelectController.hpp"
#include "tests/arena_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr const char* kTwoColliderGun = "Tests/Sandbox/twoColliderGun";
constexpr const char* kVehicleThreeParts = "Tests/Sandbox/vehicleThreeParts";
constexpr const char* kChildColliders = "Tests/Sandbox/childColliders";

class RectangleSelection : public TouchArena {
 public:
  RectMultilSelectController& Rect() {
    return *mgr->rectangeMultilSelect->gameObject().getComponent<RectMultilSelectController>();
  }
  // A copy of a fixture template dropped at `at` outside the registry, settled on the floor.
  GameObject* Put(const char* path, const Vec3& at) {
    GameObject* obj = engine::TemplateLibrary::of(run->scene()).instantiate(path, at, engine::identityQuat());
    if (obj) run->Frames(40);
    return obj;
  }
  GameObject& Child(GameObject* obj, const char* name) {
    return TransformExtension::FindTransformRecursive(obj->transform(), name)->gameObject();
  }
  engine::Bounds BoundsOf(GameObject& obj, size_t i = 0) {
    return obj.getComponents<engine::Collider>().at(i)->bounds();
  }
  engine::Color Tint(GameObject& obj) { return obj.getComponent<engine::Renderer>()->material().getColor("_Color"); }
  int Entries(const GameObject* obj) const {
    return int(std::count_if(mgr->multilObjectSelected.begin(), mgr->multilObjectSelected.end(),
                             [obj](const auto& ref) { return ref.get() == obj; }));
  }
  // The screen point whose arena point is `target`: the main ray meets the arena behind the
  // objects' plane, where the view's perspective spreads points apart a little.
  Vec2 FingerAt(const Vec3& target) {
    const Vec2 want = Screen(target);
    Vec2 at = want;
    for (int i = 0; i < 4; ++i) at += want - Screen(ArenaPoint(at));
    return at;
  }
  // A long still press at the arena point `press`, turned into the rectangle by a first move.
  void OpenAt(const Vec3& press) {
    pressAt = FingerAt(press);
    Down(pressAt);
    run->Frames(8);
    Move(pressAt + Vec2(1.0f, 0.0f));
    ASSERT_EQ(mgr->resultPointerDown, HandPointerDownResult::MultilSelect);
  }
  // The finger to the arena point `corner`, then frames enough for a physics step's events.
  void StretchTo(const Vec3& corner) {
    finger = FingerAt(corner);
    Move(finger);
    run->Frames(3);
  }
  void Release() { Up(finger); }

  Vec2 pressAt{0.0f}, finger{0.0f};
};

// Two pieces of wood on the floor, the rectangle stretched over the first, then both, then
// shrunk back off them one by one; the release opens the menu only on a count of at least 1.
TEST_F(RectangleSelection, EnteringSelectsTintedYellowAndShrinkingOffTakesTheObjectOutAgain) {
  GameObject* first = Place(ObjectID::Wood, Open(2));
  GameObject* second = Place(ObjectID::Wood, Open(5));
  ASSERT_TRUE(first && second);
  const engine::Color plain = Tint(*first);
  const engine::Bounds a = BoundsOf(*first), b = BoundsOf(*second);
  const float y = a.center.y;  // the finger stays level with the wood, never on it
  OpenAt(Vec3(a.min().x - 1.0f, floorY + 2.5f, 0.0f));
  struct Step {
    float fingerX;
    std::vector<GameObject*> selection;
    int count;
  };
  const float between = 0.5f * (a.max().x + b.min().x);
  const std::vector<Step> steps{
      {between, {first}, 1},     {b.max().x + 0.5f, {first, second}, 2}, {between, {first}, 1},
      {a.min().x - 0.5f, {}, 0}, {b.max().x + 0.5f, {first, second}, 2},
  };
  for (const Step& s : steps) {
    StretchTo(Vec3(s.fingerX, y, 0.0f));
    ASSERT_EQ(mgr->multilObjectSelected.size(), s.selection.size()) << s.fingerX;
    for (size_t i = 0; i < s.selection.size(); ++i)
      EXPECT_EQ(mgr->multilObjectSelected[i].get(), s.selection[i]) << s.fingerX;
    EXPECT_EQ(Rect().totalObjectSelected, s.count) << s.fingerX;
    for (GameObject* obj : {first, second}) {
      const bool in = std::find(s.selection.begin(), s.selection.end(), obj) != s.selection.end();
      EXPECT_EQ(Tint(*obj), in ? GameConfig::ColorHighlightYellow : plain) << s.fingerX;
    }
  }
  // The release opens the menu and hides the rectangle; its exits unselect nothing.
  hud->menusShown.clear();
  Release();
  run->Frames(3);
  EXPECT_FALSE(Rect().gameObject().activeSelf());
  ASSERT_EQ(hud->menusShown.size(), 1u);
  EXPECT_EQ(hud->menusShown.back(), CategoryItemType::Material);
  EXPECT_EQ(mgr->multilObjectSelected.size(), 2u);
  EXPECT_EQ(Tint(*first), GameConfig::ColorHighlightYellow);
  EXPECT_EQ(Tint(*second), GameConfig::ColorHighlightYellow);
}

// A body whose object offers no IGeneralObject lies between the press and the wood.
TEST_F(RectangleSelection, ARectangleThatMetNothingSelectableOrWasIgnoringOpensNoMenu) {
  GameObject* wood = Place(ObjectID::Wood, Open(4));
  ASSERT_NE(wood, nullptr);
  const engine::Bounds w = BoundsOf(*wood);
  GameObject* plain =
      run->scene().createObject("Plain", Vec3(w.min().x - 1.0f, floorY + 0.15f, 0.0f), engine::identityQuat());
  plain->setLayer(wood->layer());
  plain->addComponent<engine::BoxCollider>()->setSize(Vec3(0.3f));
  plain->addComponent<engine::RigidBody>();
  run->Frames(20);
  struct Case {
    const char* name;
    bool ignoring;
    float fingerX;  // past the wood, or short of it
  };
  for (const Case& c : {Case{"met a plain body", false, w.min().x - 0.5f}, Case{"ignoring", true, w.max().x + 0.5f}}) {
    OpenAt(Vec3(w.min().x - 1.5f, floorY + 2.5f, 0.0f));
    Rect().isIgnoreTrigger = c.ignoring;
    StretchTo(Vec3(c.fingerX, w.center.y, 0.0f));
    EXPECT_TRUE(mgr->multilObjectSelected.empty()) << c.name;
    EXPECT_EQ(Rect().totalObjectSelected, 0) << c.name;
    hud->menusShown.clear();
    Release();
    EXPECT_TRUE(hud->menusShown.empty()) << c.name;
    run->Frames(12);
  }
}

// A selected object destroyed, or its collider switched off, while the rectangle holds it
// leaves the selection through the exit the physics sends once.
TEST_F(RectangleSelection, AnObjectDestroyedOrSwitchedOffInsideLeavesTheSelection) {
  GameObject* gone = Place(ObjectID::Wood, Open(2));
  GameObject* off = Place(ObjectID::Wood, Open(5));
  ASSERT_TRUE(gone && off);
  const engine::Bounds a = BoundsOf(*gone), b = BoundsOf(*off);
  OpenAt(Vec3(a.min().x - 1.0f, floorY + 2.5f, 0.0f));
  StretchTo(Vec3(b.max().x + 0.5f, a.center.y, 0.0f));
  ASSERT_EQ(mgr->multilObjectSelected.size(), 2u);
  run->scene().destroy(gone);
  off->getComponent<engine::Collider>()->setEnabled(false);
  run->Frames(3);
  EXPECT_TRUE(mgr->multilObjectSelected.empty());
  EXPECT_EQ(Rect().totalObjectSelected, 0);
  Release();
}

// The gun's grip and barrel are two colliders on its own object: it is listed once and leaves
// when the second of them has left the rectangle.
TEST_F(RectangleSelection, ATwoColliderItemJoinsOnceAndLeavesWhenBothCollidersHaveLeft) {
  GameObject* gun = Put(kTwoColliderGun, Open(4, 1.0f));
  ASSERT_NE(gun, nullptr);
  GameObject& grip = Child(gun, "Grip");
  const engine::Color plain = Tint(grip);
  const engine::Bounds g = BoundsOf(*gun, 0), barrel = BoundsOf(*gun, 1);
  ASSERT_LT(g.max().x, barrel.min().x);  // it lies grip first, as placed
  const float y = g.center.y;
  const float gap = 0.5f * (g.max().x + barrel.min().x);
  OpenAt(Vec3(g.min().x - 1.0f, floorY + 2.5f, 0.0f));
  struct Step {
    float fingerX;
    int inside;
    int count;
  };
  for (const Step& s :
       {Step{gap, 1, 1}, Step{barrel.max().x + 0.5f, 2, 2}, Step{gap, 1, 1}, Step{g.min().x - 0.5f, 0, 0}}) {
    StretchTo(Vec3(s.fingerX, y, 0.0f));
    EXPECT_EQ(Entries(gun), s.inside > 0 ? 1 : 0) << s.fingerX;
    EXPECT_EQ(mgr->multilObjectSelected.size(), s.inside > 0 ? 1u : 0u) << s.fingerX;
    EXPECT_EQ(Rect().CollidersInside(gun), s.inside) << s.fingerX;
    EXPECT_EQ(Rect().totalObjectSelected, s.count) << s.fingerX;
    EXPECT_EQ(Tint(grip), s.inside > 0 ? GameConfig::ColorHighlightYellow : plain) << s.fingerX;
  }
  Release();
}

// The HUD's dispatch runs an action once per entry of the selection: the gun, whose two
// colliders both entered, is flipped once.
TEST_F(RectangleSelection, ATwoColliderGunSelectedByRectangleAndFlippedPerEntryEndsFlipped) {
  GameObject* gun = Put(kTwoColliderGun, Open(4, 1.0f));
  ASSERT_NE(gun, nullptr);
  const engine::Bounds g = BoundsOf(*gun, 0), barrel = BoundsOf(*gun, 1);
  OpenAt(Vec3(g.min().x - 1.0f, floorY + 2.5f, 0.0f));
  StretchTo(Vec3(barrel.max().x + 0.5f, g.center.y, 0.0f));
  hud->menusShown.clear();
  Release();
  ASSERT_EQ(hud->menusShown.size(), 1u);
  EXPECT_EQ(hud->menusShown.back(), CategoryItemType::FireArm);
  ASSERT_EQ(Rect().totalObjectSelected, 0);  // hidden
  const float yaw = gun->transform().localEulerAngles().y;
  for (const auto& ref : mgr->multilObjectSelected)
    if (GameObject* obj = ref.get())
      if (auto* action = obj->getComponent<IBaseActionObject>()) action->Flip();
  const float turned = UltilsFuntion::WrapAngle(gun->transform().localEulerAngles().y - yaw);
  EXPECT_NEAR(std::abs(turned), 180.0f, 1e-2f);
}

// Three pieces joined to their vehicle: the first piece in brings the vehicle in, tinted
// whole; the others change nothing; a piece leaving loses its own tint and counts down, and
// the vehicle stays listed. The count back at 0 opens no menu though the list holds it.
TEST_F(RectangleSelection, AVehicleJoinsOnceThroughItsPiecesAndAPieceLeavingUntintsThatPieceOnly) {
  GameObject* vehicle = Put(kVehicleThreeParts, Open(4, 1.0f));
  ASSERT_NE(vehicle, nullptr);
  GameObject& chassis = Child(vehicle, "Chassis");
  std::vector<GameObject*> wheels;
  std::vector<engine::Color> plain;
  for (const char* name : {"WheelLeft", "WheelMiddle", "WheelRight"}) {
    wheels.push_back(&Child(vehicle, name));
    plain.push_back(Tint(*wheels.back()));
  }
  std::vector<engine::Bounds> w;
  for (GameObject* wheel : wheels) w.push_back(BoundsOf(*wheel));
  const engine::Bounds body = BoundsOf(*vehicle);
  ASSERT_GT(body.min().y, w[0].max().y);  // the chassis stands clear of the wheels
  // The rectangle's top edge runs between the wheels and the chassis, its bottom through the
  // wheels' middle.
  OpenAt(Vec3(w[0].min().x - 1.0f, 0.5f * (w[0].max().y + body.min().y), 0.0f));
  const float y = w[0].center.y;
  const float afterLeft = 0.5f * (w[0].max().x + w[1].min().x);
  const float afterMiddle = 0.5f * (w[1].max().x + w[2].min().x);
  for (const float x : {afterLeft, afterMiddle, w[2].max().x + 0.5f}) {
    StretchTo(Vec3(x, y, 0.0f));
    ASSERT_EQ(mgr->multilObjectSelected.size(), 1u) << x;
    EXPECT_EQ(mgr->multilObjectSelected[0].get(), vehicle) << x;
    EXPECT_EQ(Rect().totalObjectSelected, 1) << x;
    EXPECT_EQ(Tint(chassis), GameConfig::ColorHighlightYellow) << x;
  }
  for (GameObject* wheel : wheels) EXPECT_EQ(Tint(*wheel), GameConfig::ColorHighlightYellow);

  StretchTo(Vec3(afterMiddle, y, 0.0f));
  ASSERT_EQ(mgr->multilObjectSelected.size(), 1u);
  EXPECT_EQ(mgr->multilObjectSelected[0].get(), vehicle);
  EXPECT_EQ(Rect().totalObjectSelected, 0);
  EXPECT_EQ(Tint(*wheels[2]), plain[2]);
  EXPECT_EQ(Tint(*wheels[0]), GameConfig::ColorHighlightYellow);
  EXPECT_EQ(Tint(*wheels[1]), GameConfig::ColorHighlightYellow);
  EXPECT_EQ(Tint(chassis), GameConfig::ColorHighlightYellow);
  hud->menusShown.clear();
  Release();
  EXPECT_TRUE(hud->menusShown.empty());
  EXPECT_EQ(mgr->multilObjectSelected.size(), 1u);
}

// Colliders on child objects that carry no IGeneralObject: their body is listed once and stays
// listed and tinted when they leave, which the count does not see.
TEST_F(RectangleSelection, ABodyWhoseCollidersSitOnPlainChildObjectsStaysListedWhenTheyLeave) {
  GameObject* obj = Put(kChildColliders, Open(4, 1.0f));
  ASSERT_NE(obj, nullptr);
  GameObject& left = Child(obj, "Left");
  GameObject& right = Child(obj, "Right");
  const engine::Bounds l = BoundsOf(left), r = BoundsOf(right);
  OpenAt(Vec3(l.min().x - 1.0f, floorY + 2.5f, 0.0f));
  struct Step {
    float fingerX;
    int count;
  };
  for (const Step& s :
       {Step{0.5f * (l.max().x + r.min().x), 1}, Step{r.max().x + 0.5f, 2}, Step{l.min().x - 0.5f, 2}}) {
    StretchTo(Vec3(s.fingerX, l.center.y, 0.0f));
    EXPECT_EQ(Entries(obj), 1) << s.fingerX;
    EXPECT_EQ(mgr->multilObjectSelected.size(), 1u) << s.fingerX;
    EXPECT_EQ(Rect().totalObjectSelected, s.count) << s.fingerX;
    EXPECT_EQ(Tint(left), GameConfig::ColorHighlightYellow) << s.fingerX;
  }
  Release();
}

}  // namespace
