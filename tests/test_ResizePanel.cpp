// The resize panel on Map1: it floats over the selection's centre, a press on it and a drag
// away from the centre grow the bars and scale the selection, and a whole human is scaled
// through its head only. Also the `action` script step that runs an action-menu operation
// on the selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/templates.hpp"
#include "engine/physics/joint.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/pointer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "framework/GameConfig.hpp"
#include "framework/PopupMgr.hpp"
#include "sandbox/HumanSeam.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "sandbox/PivotScaleEventController.hpp"
#include "sandbox/tests/NullActionObject.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"
#include "src/ScriptPlayer.hpp"
#include "tests/arena_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr const char* kResizePanel = "Tests/Sandbox/resizePanel";
constexpr const char* kTomatoMan = "Objects/Living/TomatoMan";

// An action-menu target that records what it is asked; everything else does nothing.
class RecordingAction : public NullActionObject {
 public:
  void Resize(float scale) override { resized.push_back(scale); }
  void Pin(bool isPin) override { calls.push_back(std::string("Pin ") + (isPin ? "true" : "false")); }
  void ChangeGravity(float gravityScale) override { calls.push_back("ChangeGravity " + Text(gravityScale)); }
  void Flip() override { calls.push_back("Flip"); }
  void Active() override { calls.push_back("Active"); }
  void ChangeRangeAttack(float radius) override { calls.push_back("ChangeRangeAttack " + Text(radius)); }

  static std::string Text(float x) { return std::to_string(int(std::lround(x * 100.0f))) + "%"; }

  std::vector<float> resized;
  std::vector<std::string> calls;
};

// A human's part as the seam shows it: its human is the object above it.
class FakePart : public RecordingAction, public IHumanBodyPart {
 public:
  engine::GameObject* GetParentObject() override { return gameObject().parent(); }
};

// A human's root as the seam shows it, with no action operations of its own.
using FakeHuman = SeamHumanFixture;

class ResizePanel : public TouchArena {
 public:
  void SetUp() override {
    TouchArena::SetUp();
    if (HasFatalFailure()) return;
    screen = Vec2(float(engine::Screen::width()), float(engine::Screen::height()));
    unitsPerPixel = GameConfig::OriginScreenResolution.x / screen.x;
  }

  // The fixture panel on the gameplay canvas inside a screen-sized element moved right by the
  // safe area's left inset, as the HUD's screen is; `insetPixels` is what the hook reports.
  PivotScaleEventController* MakePanel(float insetPixels = 0.0f) {
    run->root().popupMgr->safeArea = [=, this] {
      return engine::RectF(insetPixels, 0.0f, screen.x - insetPixels, screen.y);
    };
    engine::GameObject* canvas = run->root().popupMgr->trCanvasGameplay.get();
    EXPECT_TRUE(canvas);
    engine::GameObject* hudScreen = run->scene().createObject("screen", canvas);
    auto* rect = hudScreen->addComponent<engine::RectTransform>();
    rect->setAnchors(Vec2(0.0f), Vec2(1.0f));
    rect->setOffsetMin(Vec2(PopupMgr::SafeAreaLeftInset(run->root().popupMgr->safeArea(), screen.x), 0.0f));
    rect->setOffsetMax(Vec2(0.0f));
    engine::GameObject* panel = engine::TemplateLibrary::of(run->scene()).instantiate(kResizePanel, hudScreen);
    EXPECT_TRUE(panel);
    return panel ? panel->getComponent<PivotScaleEventController>() : nullptr;
  }
  // A plain object in the arena that records its resizes.
  template <class T = RecordingAction>
  T* Target(const std::string& name, const Vec3& at, engine::GameObject* parent = nullptr) {
    engine::GameObject* o = run->scene().createObject(name, at, engine::identityQuat(), parent);
    return o->addComponent<T>();
  }
  // The selection as a rectangle leaves it: `objects`, the first one as objectSelected.
  void Select(const std::vector<engine::GameObject*>& objects) {
    mgr->ClearMultilSelected();
    for (engine::GameObject* o : objects) mgr->multilObjectSelected.emplace_back(o);
    mgr->objectSelected = objects.empty() ? engine::Ref<engine::GameObject>() : mgr->multilObjectSelected.front();
  }
  // As the HUD shows the panel: active, on the selection itself.
  void Follow(PivotScaleEventController& panel) {
    panel.gameObject().setActive(true);
    panel.SetTarget(mgr->multilObjectSelected, *mgr);
  }

  Vec3 Centre(const std::vector<engine::GameObject*>& objects) {
    Vec3 sum(0.0f);
    for (engine::GameObject* o : objects) sum += o->transform().position();
    return sum / float(objects.size());
  }
  // Where the panel's pivot is on screen, and where a world point is.
  static Vec2 OnScreen(const PivotScaleEventController& panel) { return Vec2(panel.mRectTransform->worldPosition()); }
  Vec2 ScreenOf(const Vec3& world) { return Screen(world); }
  float BarX(const PivotScaleEventController& panel) { return panel.rectPivotX->width(); }
  float BarY(const PivotScaleEventController& panel) { return panel.rectPivotY->width(); }

  // A press on the panel at `from`, then moves to each of `path`, a frame each.
  void Drag(Vec2 from, const std::vector<Vec2>& path) {
    Down(from);
    for (Vec2 p : path) Move(p);
  }

  Vec2 screen{0.0f};
  float unitsPerPixel = 1.0f;
};

// ---- where the panel is ----

// Over the selection's centre on screen every frame, whatever the safe-area inset: the
// anchored position takes the inset off, since the HUD's screen is already moved by it. The
// list is the selection itself, so an object added later moves the centre.
TEST_F(ResizePanel, SitsOverTheSelectionsCentreEveryFrameWhateverTheSafeAreaInset) {
  for (float inset : {0.0f, 90.0f}) {
    SCOPED_TRACE("inset " + std::to_string(int(inset)));
    PivotScaleEventController* panel = MakePanel(inset);
    ASSERT_TRUE(panel);
    EXPECT_FLOAT_EQ(panel->offSetSafeArea.x, inset * unitsPerPixel);
    auto* a = Target("a", Open(2));
    auto* b = Target("b", Open(4, 4.0f));
    std::vector<engine::GameObject*> both{&a->gameObject(), &b->gameObject()};
    Select(both);
    Follow(*panel);
    run->Frames(1);
    const Vec3 v = mgr->mainCam->worldToViewportPoint(Centre(both));
    const Vec2 anchored = panel->mRectTransform->anchoredPosition();
    EXPECT_NEAR(anchored.x, v.x * panel->canvasSize.x - inset * unitsPerPixel, 1e-3f);
    EXPECT_NEAR(anchored.y, v.y * panel->canvasSize.y, 1e-3f);
    EXPECT_NEAR(glm::length(OnScreen(*panel) - ScreenOf(Centre(both))), 0.0f, 0.5f);

    b->transform().setPosition(Open(7, 2.0f));
    run->Frames(1);
    EXPECT_NEAR(glm::length(OnScreen(*panel) - ScreenOf(Centre(both))), 0.0f, 0.5f);

    auto* c = Target("c", Open(0, 5.0f));
    mgr->multilObjectSelected.emplace_back(&c->gameObject());
    both.push_back(&c->gameObject());
    run->Frames(1);
    EXPECT_NEAR(glm::length(OnScreen(*panel) - ScreenOf(Centre(both))), 0.0f, 0.5f);
    run->scene().destroy(&panel->gameObject());
    run->Frames(1);
  }
}

// A destroyed target drops out of the centre; with none left the panel sits over the world
// origin until the list is emptied.
TEST_F(ResizePanel, IgnoresDestroyedTargetsAndSitsOverTheOriginWhenNoneIsLeft) {
  PivotScaleEventController* panel = MakePanel();
  ASSERT_TRUE(panel);
  auto* a = Target("a", Open(2));
  auto* b = Target("b", Open(6));
  Select({&a->gameObject(), &b->gameObject()});
  Follow(*panel);
  run->scene().destroy(&b->gameObject());
  run->Frames(1);
  EXPECT_EQ(panel->GetCenterPos(), Open(2));
  EXPECT_NEAR(glm::length(OnScreen(*panel) - ScreenOf(Open(2))), 0.0f, 0.5f);
  run->scene().destroy(&a->gameObject());
  run->Frames(2);
  EXPECT_EQ(panel->GetCenterPos(), Vec3(0.0f));
  EXPECT_TRUE(panel->gameObject().activeSelf());
  EXPECT_NEAR(glm::length(OnScreen(*panel) - ScreenOf(Vec3(0.0f))), 0.0f, 0.5f);
}

// Emptying the selection hides the panel in the next frame, and so does the selection's
// holder going away.
TEST_F(ResizePanel, HidesItselfWithinAFrameOfTheSelectionEmptying) {
  PivotScaleEventController* panel = MakePanel();
  ASSERT_TRUE(panel);
  auto* a = Target("a", Open(2));
  Select({&a->gameObject()});
  Follow(*panel);
  run->Frames(3);
  ASSERT_TRUE(panel->gameObject().activeSelf());
  mgr->ClearMultilSelected();
  run->Frames(1);
  EXPECT_FALSE(panel->gameObject().activeSelf());

  // Shown again on another list: once its holder is gone it counts as empty.
  auto* holder = run->scene().createObject("holder")->addComponent<RecordingAction>();
  const PivotScaleEventController::TargetList list{engine::Ref<engine::GameObject>(&a->gameObject())};
  panel->gameObject().setActive(true);
  panel->SetTarget(list, *holder);
  run->Frames(1);
  ASSERT_TRUE(panel->gameObject().activeSelf());
  run->scene().destroy(&holder->gameObject());
  run->Frames(2);
  EXPECT_FALSE(panel->gameObject().activeSelf());
}

// ---- dragging ----

// With one target the bars start at its y scale, so a drag continues from its present size;
// with several they start at factor 1.
TEST_F(ResizePanel, BarsStartAtTheOnlyTargetsScaleOrAtFactorOneForSeveral) {
  PivotScaleEventController* panel = MakePanel();
  ASSERT_TRUE(panel);
  const float def = panel->defWidthPivot;
  ASSERT_GT(def, 0.0f);
  EXPECT_FLOAT_EQ(panel->minWidthPivot, 0.3f * def);
  EXPECT_FLOAT_EQ(panel->maxWidthPivot, 5.0f * def);
  auto* big = Target("big", Open(2));
  big->transform().setLocalScale(Vec3(1.5f, 1.8f, 1.0f));
  auto* small = Target("small", Open(5));
  small->transform().setLocalScale(Vec3(0.5f));
  struct Case {
    const char* name;
    std::vector<engine::GameObject*> targets;
    float factor;
  };
  const std::vector<Case> cases{
      {"one", {&big->gameObject()}, 1.8f},
      {"another", {&small->gameObject()}, 0.5f},
      {"several", {&big->gameObject(), &small->gameObject()}, 1.0f},
  };
  for (const Case& c : cases) {
    Select(c.targets);
    Follow(*panel);
    EXPECT_FLOAT_EQ(BarX(*panel), c.factor * def) << c.name;
    EXPECT_FLOAT_EQ(BarY(*panel), c.factor * def) << c.name;
  }
}

// Moving the pointer away from the centre widens both bars by one canvas unit per unit, and
// every target is asked for the bars' width over their width at creation; the release ends
// it, so a later press elsewhere on the arena scales nothing.
TEST_F(ResizePanel, DraggingAwayWidensBothBarsOneCanvasUnitPerUnitUntilTheRelease) {
  PivotScaleEventController* panel = MakePanel();
  ASSERT_TRUE(panel);
  auto* a = Target("a", Open(3));
  auto* b = Target("b", Open(5));
  Select({&a->gameObject(), &b->gameObject()});
  Follow(*panel);
  run->Frames(1);
  const float def = panel->defWidthPivot;
  const Vec2 centre = ScreenOf(Centre({&a->gameObject(), &b->gameObject()}));
  const Vec2 step(20.0f, 15.0f);  // 25 pixels a move
  Drag(centre, {centre + step, centre + step * 2.0f, centre + step * 3.0f});
  const float grown = 75.0f * unitsPerPixel;
  EXPECT_NEAR(BarX(*panel), def + grown, 1e-2f);
  EXPECT_NEAR(BarY(*panel), def + grown, 1e-2f);
  ASSERT_EQ(a->resized.size(), 3u);
  EXPECT_NEAR(a->resized.back(), (def + grown) / def, 1e-4f);
  EXPECT_NEAR(b->resized.back(), (def + grown) / def, 1e-4f);
  EXPECT_NEAR(a->resized.front(), (def + 25.0f * unitsPerPixel) / def, 1e-4f);

  Up(centre + step * 3.0f);
  EXPECT_FALSE(panel->corouScale);
  const Vec2 elsewhere = ScreenOf(Open(9, 6.0f));
  Down(elsewhere);
  Move(elsewhere + step * 4.0f);
  Up(elsewhere + step * 4.0f);
  EXPECT_EQ(a->resized.size(), 3u);
  EXPECT_NEAR(BarX(*panel), def + grown, 1e-2f);
}

// The factor passed stays within [0.3, 5] however far the pointer goes, either way; an item
// stops at its own maximum while the bars go on.
TEST_F(ResizePanel, TheFactorStaysWithinItsBoundsAndAnItemStopsAtItsOwnMaximum) {
  PivotScaleEventController* panel = MakePanel();
  ASSERT_TRUE(panel);
  const float def = panel->defWidthPivot;
  struct Case {
    const char* name;
    float startScale;
    float pressFromCentre;  // canvas units, inside the panel
    float moveFromCentre;   // canvas units
    float factor;
  };
  const std::vector<Case> cases{
      {"far out", 1.0f, 0.0f, 5000.0f, 5.0f},
      {"back past the centre", 0.5f, 60.0f, 0.0f, 0.3f},
      {"between", 1.0f, 0.0f, 50.0f, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* t = Target("t", Open(4));
    t->transform().setLocalScale(Vec3(c.startScale));
    Select({&t->gameObject()});
    Follow(*panel);
    run->Frames(1);
    const Vec2 centre = ScreenOf(t->transform().position());
    const Vec2 press = centre + Vec2(c.pressFromCentre / unitsPerPixel, 0.0f);
    // Far points leave the screen: the pointer's distance is what counts.
    Drag(press, {centre + Vec2(c.moveFromCentre / unitsPerPixel, 0.0f)});
    Up(centre);
    ASSERT_FALSE(t->resized.empty());
    EXPECT_NEAR(t->resized.back(), c.factor, 1e-3f);
    EXPECT_NEAR(BarX(*panel), c.factor * def, 1e-2f);
    run->scene().destroy(&t->gameObject());
  }

  // A fixture item (largest scale 2) dragged 4 factors further than it starts.
  engine::GameObject* wood = Place(ObjectID::Wood, Open(4));
  ASSERT_TRUE(wood);
  auto* item = wood->getComponent<BaseObjectController>();
  ASSERT_FLOAT_EQ(item->maxScaleSize, 2.0f);
  Select({wood});
  Follow(*panel);
  run->Frames(1);
  const float start = BarX(*panel);
  const Vec2 centre = ScreenOf(wood->transform().position());
  Drag(centre, {centre + Vec2(4.0f * def / unitsPerPixel, 0.0f)});
  Up(centre);
  EXPECT_NEAR(BarX(*panel), start + 4.0f * def, 1.0f);
  EXPECT_FLOAT_EQ(wood->transform().localScale().x, 2.0f);
  EXPECT_FLOAT_EQ(wood->transform().localScale().y, 2.0f);
}

// With no objectSelected at the press nothing is scaled and the bars stay.
TEST_F(ResizePanel, APressWithNoObjectSelectedScalesNothing) {
  PivotScaleEventController* panel = MakePanel();
  ASSERT_TRUE(panel);
  auto* t = Target("t", Open(4));
  Select({&t->gameObject()});
  mgr->objectSelected = {};
  Follow(*panel);
  run->Frames(1);
  const float before = BarX(*panel);
  const Vec2 centre = ScreenOf(t->transform().position());
  Drag(centre, {centre + Vec2(40.0f, 0.0f), centre + Vec2(80.0f, 0.0f)});
  Up(centre);
  EXPECT_TRUE(t->resized.empty());
  EXPECT_FLOAT_EQ(BarX(*panel), before);
}

// The twins nothing calls yet: the touch-driven drag widens from the width the last move
// reached (so moves add up), and the centre's rotation is the only target's.
TEST_F(ResizePanel, TheTouchTwinWidensFromItsLastWidthAndTheRotationIsTheOnlyTargets) {
  PivotScaleEventController* panel = MakePanel();
  ASSERT_TRUE(panel);
  auto* t = Target("t", Open(4));
  auto* u = Target("u", Open(6));
  const engine::Quat turned = engine::euler(Vec3(0.0f, 0.0f, 30.0f));
  t->transform().setRotation(turned);
  Select({&t->gameObject()});
  Follow(*panel);
  run->Frames(1);
  EXPECT_GT(std::abs(glm::dot(panel->GetCenterRot(), turned)), 0.9999f);
  // Only the twin: presses on the panel start nothing else.
  panel->getComponent<engine::EventTrigger>()->clearAll();
  panel->corouScale = panel->startRoutine(panel->ieScaleObject());
  const float def = panel->defWidthPivot;
  const Vec2 centre = ScreenOf(t->transform().position());
  auto at = [&](float units) { return centre + Vec2(units / unitsPerPixel, 0.0f); };
  Drag(at(50.0f), {at(75.0f), at(100.0f)});
  EXPECT_NEAR(BarX(*panel), def + 25.0f + 50.0f, 0.05f);
  ASSERT_EQ(t->resized.size(), 2u);
  EXPECT_NEAR(t->resized.back(), (def + 75.0f) / def, 1e-3f);
  Up(at(100.0f));

  Select({&t->gameObject(), &u->gameObject()});
  EXPECT_EQ(panel->GetCenterRot(), engine::identityQuat());
}

// ---- humans ----

// A human's head among the targets resizes that human whole, so its other selected parts are
// not resized on their own; a part selected without its head still is. Parts of a human
// whose root is itself a target are left to the root.
TEST_F(ResizePanel, AHumanWithItsHeadSelectedIsResizedThroughTheHeadOnly) {
  PivotScaleEventController* panel = MakePanel();
  ASSERT_TRUE(panel);
  auto* whole = Target<FakeHuman>("whole", Open(2));
  auto* head = Target<FakePart>("Head", Open(2, 4.0f), &whole->gameObject());
  auto* arm = Target<FakePart>("ArmLeft", Open(3), &whole->gameObject());
  auto* leg = Target<FakePart>("UpperLegLeft", Open(2, 2.0f), &whole->gameObject());
  auto* other = Target<FakeHuman>("other", Open(6));
  auto* otherArm = Target<FakePart>("ArmLeft", Open(6, 3.5f), &other->gameObject());
  auto* rooted = Target<FakeHuman>("rooted", Open(8));
  auto* rootedHead = Target<FakePart>("Head", Open(8, 4.0f), &rooted->gameObject());
  Select({&arm->gameObject(), &head->gameObject(), &leg->gameObject(), &otherArm->gameObject(), &rooted->gameObject(),
          &rootedHead->gameObject()});
  Follow(*panel);
  run->Frames(1);
  const Vec2 centre = ScreenOf(panel->GetCenterPos());
  Drag(centre, {centre + Vec2(30.0f, 0.0f), centre + Vec2(60.0f, 0.0f)});
  Up(centre);
  EXPECT_EQ(head->resized.size(), 2u);
  EXPECT_TRUE(arm->resized.empty());
  EXPECT_TRUE(leg->resized.empty());
  EXPECT_EQ(otherArm->resized.size(), 2u);
  EXPECT_TRUE(rootedHead->resized.empty());
  EXPECT_EQ(head->resized, otherArm->resized);
}

// The same arena with the game's own items, for the real TomatoMan.
class ResizeTomatoMan : public ResizePanel {
 public:
  std::filesystem::path AssetRoot() const override { return TUMBLE_ASSETS_DIR; }
};

// A real TomatoMan selected part by part and resized through the panel ends with every part
// at the human's scale, not squared, and its joints still meet.
TEST_F(ResizeTomatoMan, AWholeTomatoManSelectedPartByPartEndsAtTheFactorNotItsSquare) {
  PivotScaleEventController* panel = MakePanel();
  ASSERT_TRUE(panel);
  engine::GameObject* human = engine::TemplateLibrary::of(run->scene())
                                  .instantiate(kTomatoMan, Open(4, 1.5f), engine::identityQuat(), mgr->goMap.get());
  ASSERT_TRUE(human);
  mgr->AddObjectToList(human);
  run->Frames(60);
  std::vector<engine::GameObject*> parts;
  for (size_t i = 0; i < human->childCount(); ++i)
    if (human->child(i)->getComponent<IHumanBodyPart>()) parts.push_back(human->child(i));
  ASSERT_EQ(parts.size(), 14u);
  // The head amid its parts, as a rectangle may meet them: the order must not matter.
  std::rotate(parts.begin(), parts.begin() + 3, parts.end());
  Select(parts);
  Follow(*panel);
  run->Frames(1);
  const float def = panel->defWidthPivot;
  const Vec2 centre = ScreenOf(panel->GetCenterPos());
  Drag(centre, {centre + Vec2(def / unitsPerPixel, 0.0f)});
  Up(centre);
  const float factor = BarX(*panel) / def;
  ASSERT_NEAR(factor, 2.0f, 0.05f);
  run->Frames(30);
  for (engine::GameObject* part : parts) {
    EXPECT_NEAR(part->transform().lossyScale().x, factor, 1e-3f) << part->name();
    EXPECT_NEAR(part->transform().lossyScale().y, factor, 1e-3f) << part->name();
    for (const engine::Joint* joint : part->getComponents<engine::Joint>()) {
      if (!joint->connectedBody()) continue;
      EXPECT_LT(engine::distance(joint->anchorWorld(), joint->connectedAnchorWorld()), 0.05f * factor) << part->name();
    }
  }
}

// ---- the action step ----

struct BadAction {
  const char* value;
  const char* message;
};

TEST(ScriptActionStep, ABadOperationOrArgumentNamesWhatItTakes) {
  const BadAction cases[] = {
      {"[\"Grow\", 2]", "no operation \"Grow\"; the operations are Active, Deactive, Pin, ChangeGravity, Resize"},
      {"[\"Resize\"]", "Resize takes a number, as in [\"Resize\", 2]"},
      {"[\"Resize\", \"2\"]", "Resize takes a number"},
      {"[\"Resize\", 1e39]", "Resize takes a number"},
      {"[\"Pin\", 1]", "Pin takes true or false, as in [\"Pin\", true]"},
      {"\"CameraFollow\"", "CameraFollow takes true or false"},
      {"[\"Flip\", true]", "Flip takes no argument"},
      {"[\"Resize\", 2, 3]", "expected [operation, argument] such as [\"Resize\", 2]"},
      {"[]", "expected [operation, argument]"},
      {"2", "expected [operation, argument]"},
  };
  for (const BadAction& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScript(std::string("[{\"action\": ") + c.value + "}]", "s.json", &error)) << c.value;
    EXPECT_TRUE(error.starts_with(std::string("script s.json: step 1 (action): ") + c.message)) << error;
  }
}

// As the HUD's action buttons will: the operation with its argument on every selected
// object that has the operations; with none the step cannot be done.
TEST_F(ResizePanel, TheActionStepRunsTheOperationOnEverySelectedObject) {
  auto* a = Target("a", Open(2));
  auto* b = Target("b", Open(4));
  engine::GameObject* plain = run->scene().createObject("plain", Open(6), engine::identityQuat());
  Select({&a->gameObject(), plain, &b->gameObject()});
  struct Case {
    const char* value;
    const char* call;
  };
  const std::vector<Case> cases{
      {"\"Flip\"", "Flip"},
      {"[\"Active\"]", "Active"},
      {"[\"Pin\", true]", "Pin true"},
      {"[\"ChangeGravity\", -0.5]", "ChangeGravity -50%"},
      {"[\"ChangeRangeAttack\", 8]", "ChangeRangeAttack 800%"},
  };
  for (const Case& c : cases) {
    a->calls.clear();
    b->calls.clear();
    std::string error;
    auto script = ParseScript(std::string("[{\"action\": ") + c.value + "}]", "s.json", &error);
    ASSERT_TRUE(script) << error;
    std::string why;
    EXPECT_TRUE(script->steps[0].step->Begin(run->root(), &why)) << why;
    EXPECT_EQ(a->calls, std::vector<std::string>{c.call}) << c.value;
    EXPECT_EQ(b->calls, std::vector<std::string>{c.call}) << c.value;
  }

  // A real item takes Resize as its own operation does.
  engine::GameObject* wood = Place(ObjectID::Wood, Open(8));
  ASSERT_TRUE(wood);
  Select({wood});
  std::string error, why;
  auto resize = ParseScript(R"([{"action": ["Resize", 1.5]}])", "s.json", &error);
  ASSERT_TRUE(resize) << error;
  EXPECT_TRUE(resize->steps[0].step->Begin(run->root(), &why)) << why;
  EXPECT_FLOAT_EQ(wood->transform().localScale().x, 1.5f);

  for (const std::vector<engine::GameObject*>& selection :
       {std::vector<engine::GameObject*>{}, std::vector<engine::GameObject*>{plain}}) {
    Select(selection);
    why.clear();
    EXPECT_FALSE(resize->steps[0].step->Begin(run->root(), &why));
    EXPECT_EQ(why, selection.empty() ? "no selected object takes Resize: nothing is selected"
                                     : "no selected object takes Resize");
  }
}

}  // namespace
