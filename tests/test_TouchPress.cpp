// The touch loop's presses beside the drag, on Map1 with the sandbox's fixture items: the
// paused press that toggles the selection, the multi-object menu, a double tap on a vehicle's
// pieces, the power items under the finger, the connection tool's line, and the long press
// that opens the selection rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/templates.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameEvents.hpp"
#include "framework/PrefabsMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/BaseRopeController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/RectMultilSelectController.hpp"
#include "tests/arena_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

using P = HandPointerDownResult;

float Distance2D(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

class TouchPress : public TouchArena {
 public:
  void Pause() { run->root().gameEvents->onPauseGame.raise(); }
  void Resume() { run->root().gameEvents->onResumeGame.raise(); }
  Vec2 At(const GameObject* obj) { return Screen(obj->transform().position()); }
  engine::Color Tint(const GameObject* obj) {
    return obj->getComponent<engine::Renderer>()->material().getColor("_Color");
  }
  bool Selected(const GameObject* obj) const {
    for (const auto& ref : mgr->multilObjectSelected)
      if (ref.get() == obj) return true;
    return false;
  }
  // A copy of `id`'s template at `at`, outside the registry and its spawn rules.
  GameObject* Make(ObjectID id, const Vec3& at) {
    GameObject* prefab = run->root().prefabMgr->GetPrefab(id);
    return prefab ? run->scene().instantiate(*prefab, at, engine::identityQuat()) : nullptr;
  }
  RectMultilSelectController& Rect() {
    return *mgr->rectangeMultilSelect->gameObject().getComponent<RectMultilSelectController>();
  }
  bool RectShown() { return mgr->rectangeMultilSelect->gameObject().activeSelf(); }
  // Screen pixels per arena unit at the middle of the view.
  float PerUnit() {
    const Vec3 o = Open(4);
    return 10.0f / engine::distance(ArenaPoint(Screen(o) + Vec2(10.0f, 0.0f)), ArenaPoint(Screen(o)));
  }
};

TEST_F(TouchPress, WhilePausedEachPressTogglesTheObjectInTheSelectionAndOpensItsMenu) {
  GameObject* wood = Place(ObjectID::Wood, Open(2));
  GameObject* knife = Place(ObjectID::Knife, Open(6));
  ASSERT_TRUE(wood && knife);
  const engine::Color woodColor = Tint(wood);
  Pause();
  struct Step {
    GameObject* pressed;
    std::vector<GameObject*> selection;
    CategoryItemType menu;
    GameObject* objectSelected;
  };
  // Frames do not advance game time while paused: every press here lies within any window.
  const std::vector<Step> steps{
      {wood, {wood}, CategoryItemType::Material, wood},
      {knife, {wood, knife}, CategoryItemType::Stabbing, knife},
      {wood, {knife}, CategoryItemType::Stabbing, knife},
  };
  for (const Step& s : steps) {
    const size_t menus = hud->menusShown.size();
    Tap(At(s.pressed), 1);
    EXPECT_TRUE(JointFree());
    ASSERT_EQ(mgr->multilObjectSelected.size(), s.selection.size());
    for (size_t i = 0; i < s.selection.size(); ++i) EXPECT_EQ(mgr->multilObjectSelected[i].get(), s.selection[i]);
    ASSERT_EQ(hud->menusShown.size(), menus + 1);
    EXPECT_EQ(hud->menusShown.back(), s.menu);
    EXPECT_EQ(mgr->objectSelected.get(), s.objectSelected);
  }
  EXPECT_EQ(Tint(knife), GameConfig::ColorHighlightYellow);
  EXPECT_EQ(Tint(wood), woodColor);  // toggled out again
  // The last one out: an empty selection opens nothing.
  const size_t menus = hud->menusShown.size();
  Tap(At(knife), 1);
  EXPECT_TRUE(mgr->multilObjectSelected.empty());
  EXPECT_EQ(hud->menusShown.size(), menus);
  Resume();
}

// The category whose menu a multiple selection opens, and the object that stands for it.
TEST_F(TouchPress, TheMultiObjectMenuShowsTheHighestRankedCategoryLaterObjectsWinningTies) {
  struct Case {
    const char* name;
    std::vector<ObjectID> selection;
    CategoryItemType menu;
    int standsFor;  // index into the selection; -1: objectSelected is left as it was
  };
  const std::vector<Case> cases{
      {"knife then gun", {ObjectID::Knife, ObjectID::Pistol}, CategoryItemType::FireArm, 1},
      {"gun then knife", {ObjectID::Pistol, ObjectID::Knife}, CategoryItemType::FireArm, 0},
      {"two guns", {ObjectID::Pistol, ObjectID::Pistol}, CategoryItemType::FireArm, 1},
      {"materials alone", {ObjectID::Wood, ObjectID::Wood, ObjectID::Wood}, CategoryItemType::Material, 2},
      {"a vehicle outranks a material", {ObjectID::Motobike, ObjectID::Wood}, CategoryItemType::Vehicle, 0},
      {"a power never wins", {ObjectID::Wood, ObjectID::Blast}, CategoryItemType::Material, 0},
      {"a tool never wins", {ObjectID::Rope, ObjectID::Grenade}, CategoryItemType::Explosive, 1},
      {"unranked alone", {ObjectID::Rope}, CategoryItemType::Material, -1},
  };
  int spot = 0;
  for (const Case& c : cases) {
    std::vector<GameObject*> objects;
    for (ObjectID id : c.selection) {
      GameObject* obj = Make(id, Open(spot++ % 10, 6.0f));
      ASSERT_NE(obj, nullptr) << c.name;
      objects.push_back(obj);
    }
    mgr->multilObjectSelected.clear();
    for (GameObject* obj : objects) mgr->multilObjectSelected.emplace_back(obj);
    mgr->objectSelected = {};
    hud->menusShown.clear();
    mgr->ShowMenuActionMultilObject();
    ASSERT_EQ(hud->menusShown.size(), 1u) << c.name;
    EXPECT_EQ(hud->menusShown[0], c.menu) << c.name;
    EXPECT_EQ(mgr->objectSelected.get(), c.standsFor < 0 ? nullptr : objects[size_t(c.standsFor)]) << c.name;
    for (GameObject* obj : objects) run->scene().destroy(obj);
    run->Frames(1);
  }
  // Destroyed entries are passed over; an empty selection opens nothing.
  hud->menusShown.clear();
  mgr->ShowMenuActionMultilObject();
  EXPECT_EQ(hud->menusShown.size(), 1u);
  mgr->multilObjectSelected.clear();
  mgr->ShowMenuActionMultilObject();
  EXPECT_EQ(hud->menusShown.size(), 1u);
}

// A double tap on a piece still joined to its vehicle selects the vehicle; on a piece that
// broke off, the piece itself.
TEST_F(TouchPress, ADoubleTapOnAVehiclePieceSelectsTheVehicleWhileThePieceIsJoined) {
  GameObject* vehicle =
      engine::TemplateLibrary::of(run->scene()).instantiate(fixture::kVehicle, Open(4, 1.0f), engine::identityQuat());
  ASSERT_NE(vehicle, nullptr);
  run->Frames(40);
  struct Case {
    const char* piece;
    GameObject* selected;
  };
  GameObject* loose = &TransformExtension::FindTransformRecursive(vehicle->transform(), "WheelLoose")->gameObject();
  const std::vector<Case> cases{{"WheelJoined", vehicle}, {"WheelLoose", loose}};
  for (const Case& c : cases) {
    GameObject* piece = &TransformExtension::FindTransformRecursive(vehicle->transform(), c.piece)->gameObject();
    run->Frames(12);
    Tap(At(piece), 1);
    run->Frames(1);
    Down(At(piece));
    EXPECT_TRUE(JointHolds(piece)) << c.piece;
    EXPECT_EQ(mgr->objectSelected.get(), c.selected) << c.piece;
    ASSERT_EQ(mgr->multilObjectSelected.size(), 1u) << c.piece;
    EXPECT_EQ(mgr->multilObjectSelected[0].get(), c.selected) << c.piece;
    ASSERT_FALSE(hud->menusShown.empty());
    EXPECT_EQ(hud->menusShown.back(), CategoryItemType::Vehicle) << c.piece;
    Up(At(piece));
  }
}

// The power chosen goes under the finger at the press and is steered by the finger: Fire
// turns its up axis toward it, Pull follows it; the release takes both back to the pool.
TEST_F(TouchPress, APowerItemIsPlacedUnderTheFingerAndSteeredByIt) {
  struct Case {
    ObjectID id;
    bool follows;
  };
  int spot = 8;
  for (const Case& c : {Case{ObjectID::Fire, false}, Case{ObjectID::Pull, true}}) {
    const std::string name(engine::enumName(c.id));
    GameObject* wood = Place(ObjectID::Wood, Open(spot++));
    ASSERT_NE(wood, nullptr) << name;
    mgr->multilObjectSelected.assign(1, engine::Ref<GameObject>(wood));
    Choose(c.id);
    const Vec2 at = Screen(Open(3));
    const Vec3 pressPoint = ArenaPoint(at);
    Down(at);
    GameObject* item = mgr->itemPowerTemp.get();
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->name().rfind(name, 0), 0u) << name;
    EXPECT_NEAR(engine::distance(item->transform().position(), pressPoint), 0.0f, 1e-3f) << name;
    EXPECT_EQ(mgr->resultPointerDown, P::None) << name;
    EXPECT_TRUE(mgr->multilObjectSelected.empty()) << name;
    for (const Vec2 step : {Vec2(60.0f, 40.0f), Vec2(-120.0f, 30.0f), Vec2(-40.0f, -90.0f)}) {
      const Vec2 finger = at + step;
      Move(finger);
      const Vec3 target = ArenaPoint(finger);
      const Vec3 pos = item->transform().position();
      if (c.follows) {
        EXPECT_NEAR(engine::distance(pos, target), 0.0f, 1e-3f) << name;
      } else {
        EXPECT_NEAR(engine::distance(pos, pressPoint), 0.0f, 1e-3f) << name;
        EXPECT_NEAR(glm::dot(item->transform().up(), glm::normalize(target - pos)), 1.0f, 1e-4f) << name;
      }
    }
    Up(at);
    EXPECT_FALSE(item->activeSelf()) << name;
    run->Frames(12);
  }
}

TEST_F(TouchPress, WithALiquidLevelChosenAPressPansInsteadOfPlacingAnything) {
  mgr->ClickItem(CategoryItemType::Power, ObjectID::LevelWater);
  mgr->camStatic->fieldOfView = 40.0f;
  Down(Screen(Open(3)));
  EXPECT_EQ(mgr->resultPointerDown, P::Move);
  EXPECT_FALSE(mgr->itemPowerTemp);
  EXPECT_EQ(mgr->camStatic->fieldOfView, mgr->mainCam->fieldOfView);
  Up(Screen(Open(3)));
}

// The tool's line runs from the pressed object to the finger while the object stays where it
// was pressed; the release hides line and tints and hands both ends to the connection tools.
TEST_F(TouchPress, AToolLineRunsFromThePressedObjectToTheFingerAndItsReleaseAsksForTheConnection) {
  GameObject* wood = Place(ObjectID::Wood, Open(2));
  GameObject* target = Place(ObjectID::Wood, Open(7));
  ASSERT_TRUE(wood && target);
  const engine::Color plain = Tint(target);
  Choose(ObjectID::Rope);
  const Vec3 start = wood->transform().position();
  Vec2 at = At(wood);
  Down(at);
  EXPECT_EQ(mgr->resultPointerDown, P::Object);
  EXPECT_EQ(Tint(wood), GameConfig::ColorHighlightBlue);
  GameObject* line = mgr->lineConnectPreview.get();
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(line->activeSelf());
  const Vec3 lineStart = line->transform().position();
  EXPECT_NEAR(lineStart.x, start.x, 0.2f);
  EXPECT_NEAR(lineStart.y, start.y, 0.2f);

  auto farEnd = [&] {
    return line->transform().position() + line->transform().right() * line->transform().localScale().x;
  };
  const Vec2 toTarget = (At(target) - at) / 8.0f;
  for (int i = 0; i < 8; ++i) {
    Move(at += toTarget);
    const Vec3 finger = ArenaPoint(at);
    EXPECT_NEAR(engine::distance(farEnd(), finger), 0.0f, 1e-3f) << "move " << i;
    EXPECT_NEAR(engine::distance(line->transform().position(), lineStart), 0.0f, 1e-4f);
  }
  EXPECT_LT(engine::distance(wood->transform().position(), start), 0.1f);
  EXPECT_EQ(Tint(target), GameConfig::ColorHighlightBlue);  // under the finger

  const Vec2 away = at + Vec2(0.0f, 3.0f * PerUnit());
  Move(away);
  EXPECT_EQ(Tint(target), plain);  // the finger left it
  Move(at);
  EXPECT_EQ(Tint(target), GameConfig::ColorHighlightBlue);
  const Vec3 releasePoint = ArenaPoint(at);
  Up(at);
  EXPECT_FALSE(line->activeSelf());
  EXPECT_NE(Tint(wood), GameConfig::ColorHighlightBlue);
  EXPECT_EQ(Tint(target), plain);
  // The release joined the two with a rope whose line ends under the finger.
  GameObject* visual = mgr->allObjects.back().first.get();
  auto* rope = visual ? visual->getComponent<BaseRopeController>() : nullptr;
  ASSERT_NE(rope, nullptr);
  engine::Joint* joint = rope->jointConnect.get();
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(&joint->gameObject(), wood);
  EXPECT_EQ(joint->connectedBody(), target->getComponent<engine::RigidBody>());
  EXPECT_NEAR(Distance2D(rope->WorldEnd2(), releasePoint), 0.0f, 0.2f);
}

// The tool's cast is shorter than the object cast: an object lying deeper in the scene is held
// by the drag joint but gets no line, no tint and no connection.
TEST_F(TouchPress, AToolPressOnAnObjectBeyondTheToolsReachHoldsItWithoutALine) {
  GameObject* deep = Make(ObjectID::Wood, Open(4) + Vec3(0.0f, 0.0f, 8.0f));  // near face at z 7.85
  ASSERT_NE(deep, nullptr);
  deep->getComponent<engine::RigidBody>()->setKinematic(true);
  const engine::Color plain = Tint(deep);
  Choose(ObjectID::Rope);
  const Vec2 at = Screen(Vec3(Open(4).x, Open(4).y, 0.0f));
  Down(at);
  EXPECT_EQ(mgr->resultPointerDown, P::Object);
  EXPECT_TRUE(JointHolds(deep));
  EXPECT_FALSE(mgr->lineConnectPreview && mgr->lineConnectPreview->activeSelf());
  EXPECT_EQ(Tint(deep), plain);
  const size_t placed = mgr->allObjects.size();
  Up(at);
  EXPECT_EQ(mgr->allObjects.size(), placed);  // no connection
  EXPECT_EQ(deep->getComponent<engine::Joint>(), nullptr);
}

// A still press held past 0.5 s of game time turns into the rectangle at the first move: the
// selection is cleared, a held object is let go (a living one's drag ends once) and the
// rectangle appears at the press point; the release hides it again.
TEST_F(TouchPress, ALongStillPressOpensTheRectangleAndLetsGoOfTheHeldObject) {
  GameObject* human = Place(ObjectID::TomatoMan, Open(4));
  GameObject* wood = Place(ObjectID::Wood, Open(8));
  ASSERT_TRUE(human && wood);
  auto* live = human->getComponent<LivingFixture>();
  mgr->multilObjectSelected.assign(1, engine::Ref<GameObject>(wood));
  ASSERT_FALSE(RectShown());
  EXPECT_TRUE(Rect().isIgnoreTrigger);
  const Vec2 at = At(human);
  Down(at);
  ASSERT_TRUE(JointHolds(human));
  const int drags = live->endDrags;
  run->Frames(8);  // 0.5625 s after the press
  Move(at + Vec2(1.0f, 0.0f));
  EXPECT_EQ(mgr->resultPointerDown, P::MultilSelect);
  EXPECT_TRUE(JointFree());
  EXPECT_EQ(live->endDrags, drags + 1);
  EXPECT_TRUE(mgr->multilObjectSelected.empty());
  ASSERT_TRUE(RectShown());
  EXPECT_FALSE(Rect().isIgnoreTrigger);
  const Vec3 pressPoint = ArenaPoint(at);
  EXPECT_NEAR(engine::distance(Rect().transform().position(), pressPoint), 0.0f, 1e-3f);
  // Moving on stretches it and starts nothing else.
  Move(at + Vec2(80.0f, 60.0f));
  EXPECT_EQ(mgr->resultPointerDown, P::MultilSelect);
  EXPECT_EQ(live->endDrags, drags + 1);

  // The release opens the multi-object menu only when the rectangle counted something in.
  mgr->multilObjectSelected.assign(1, engine::Ref<GameObject>(wood));
  Rect().totalObjectSelected = 1;
  hud->menusShown.clear();
  Up(at + Vec2(80.0f, 60.0f));
  EXPECT_EQ(hud->menusShown.size(), 1u);
  EXPECT_FALSE(RectShown());
  EXPECT_TRUE(Rect().isIgnoreTrigger);
  EXPECT_EQ(mgr->resultPointerDown, P::None);
  EXPECT_EQ(live->endDrags, drags + 1);
}

// What keeps a press from becoming the rectangle.
TEST_F(TouchPress, ThePressBecomesTheRectangleOnlyWhenStillLongAndNotPulling) {
  struct Case {
    const char* name;
    ObjectID chosen;
    int framesHeld;    // before the move that may start it; 8 frames are 0.5 s
    float strayUnits;  // a move away and back before the time runs out
    bool paused;
    bool opens;
  };
  const std::vector<Case> cases{
      {"still and long", ObjectID::Knife, 9, 0.0f, false, true},
      {"exactly 0.5 s", ObjectID::Knife, 8, 0.0f, false, false},
      {"too short", ObjectID::Knife, 6, 0.0f, false, false},
      {"moved away and back first", ObjectID::Knife, 9, 0.5f, false, false},
      {"another power chosen", ObjectID::Fire, 9, 0.0f, false, true},
      {"Pull chosen", ObjectID::Pull, 9, 0.0f, false, false},
      {"pressed while paused", ObjectID::Knife, 9, 0.0f, true, false},
  };
  const float perUnit = PerUnit();
  int i = 0;
  for (const Case& c : cases) {
    Choose(c.chosen);
    if (c.paused) Pause();
    const Vec2 at = Screen(Open(i++));
    Down(at);
    GameObject* fire = mgr->itemPowerTemp.get();
    if (c.strayUnits > 0.0f) {
      Move(at + Vec2(c.strayUnits * perUnit, 0.0f));
      Move(at);
      run->Frames(c.framesHeld - 3);
    } else {
      run->Frames(c.framesHeld - 1);
    }
    Move(at + Vec2(1.0f, 0.0f));
    EXPECT_EQ(mgr->resultPointerDown == P::MultilSelect, c.opens) << c.name;
    EXPECT_EQ(RectShown(), c.opens) << c.name;
    if (c.chosen == ObjectID::Fire) {
      ASSERT_NE(fire, nullptr);
      EXPECT_EQ(fire->activeSelf(), !c.opens) << c.name;  // the long press takes it away
    }
    Up(at + Vec2(1.0f, 0.0f));
    EXPECT_FALSE(RectShown()) << c.name;
    if (c.paused) Resume();
    run->Frames(12);
  }
}

// The rectangle spans from the press point to the finger whichever way the finger went, and
// its box follows at depth 1.
TEST_F(TouchPress, TheRectangleSpansFromThePressPointToTheFingerInEveryDirection) {
  const Vec2 at = Screen(Open(5));
  const Vec3 pressPoint = ArenaPoint(at);
  Down(at);
  run->Frames(8);
  Move(at + Vec2(1.0f, 0.0f));
  ASSERT_EQ(mgr->resultPointerDown, P::MultilSelect);
  engine::SpriteRenderer& sprite = *mgr->rectangeMultilSelect;
  const engine::BoxCollider& box = *Rect().boxCollider;
  for (const Vec2 step : {Vec2(90.0f, 50.0f), Vec2(-90.0f, 50.0f), Vec2(-90.0f, -50.0f), Vec2(90.0f, -50.0f)}) {
    const Vec2 finger = at + step;
    Move(finger);
    const Vec3 delta = ArenaPoint(finger) - pressPoint;
    EXPECT_NEAR(sprite.size().x, delta.x, 1e-3f);
    EXPECT_NEAR(sprite.size().y, delta.y, 1e-3f);
    EXPECT_EQ(box.size(), Vec3(std::abs(sprite.size().x), std::abs(sprite.size().y), 1.0f));
    EXPECT_EQ(box.center(), Vec3(sprite.size() * 0.5f, 0.0f));
  }
  Up(at);
}

}  // namespace
