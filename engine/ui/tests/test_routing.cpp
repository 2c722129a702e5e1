// Hit order, click versus drag, paired ups and the over-UI tests.
#include "engine/ui/tests/ui_fixture.hpp"

using namespace engine;
using namespace engine::test;

using Routing = UiFixture;
using V = std::vector<std::string>;

// Canvases are ordered by sort order first and by place in the scene on a tie; within a canvas a
// later sibling is on top. At (200, 200) lowA, lowB and later the tie button overlap, so the log
// shows which one won.
TEST_F(Routing, OnlyTheTopmostTargetIsClicked) {
  std::vector<std::string> log;
  GameObject* low = canvas("low", 0);
  GameObject* high = canvas("high", 10);
  GameObject* tie = canvas("tie", 0);  // same order as `low`, later in the scene: above it
  button("lowA", low, {100, 100}, {200, 200}, &log);
  button("lowB", low, {150, 150}, {200, 200}, &log);  // later sibling: on top of lowA
  tap(0, px({120, 120}));
  tap(0, px({200, 200}));
  EXPECT_EQ(log, (V{"lowA", "lowB"}));

  log.clear();
  // Spans 190 to 210, around the point where lowB has just won.
  button("tie", tie, {190, 190}, {20, 20}, &log);
  button("high", high, {0, 0}, {50, 50}, &log);
  tap(0, px({200, 200}));
  // Nothing on the other canvases reaches (10, 10), so this tap shows that the high canvas takes
  // input too.
  tap(0, px({10, 10}));
  EXPECT_EQ(log, (V{"tie", "high"}));

  // Raising the low canvas puts it over the others.
  low->getComponent<Canvas>()->setSortOrder(20);
  log.clear();
  tap(0, px({200, 200}));
  EXPECT_EQ(log, V{"lowB"});
}

// Elements are switched off one at a time from the top down, and each raycast must fall through to
// the next. No frame runs in between, so the flags have to count at once.
TEST_F(Routing, TheRaycastFlagAndGroupsDecideWhatIsHit) {
  GameObject* c = canvas("c");
  GameObject* below = image("below", c, {0, 0}, {400, 400});
  GameObject* cover = image("cover", c, {0, 0}, {400, 400});
  EXPECT_EQ(ui->raycast(px({10, 10})), cover);
  cover->getComponent<UiImage>()->setRaycastTarget(false);
  EXPECT_EQ(ui->raycast(px({10, 10})), below);
  GameObject* text = box("label", c, {0, 0}, {400, 400});
  auto* label = text->addComponent<UiText>();
  EXPECT_EQ(ui->raycast(px({10, 10})), text) << "labels are targets unless told otherwise";
  label->setRaycastTarget(false);
  EXPECT_EQ(ui->raycast(px({10, 10})), below);
  // The group sits on the image itself, so a group covers its own object as well as what is below
  // it.
  below->addComponent<CanvasGroup>()->blocksRaycasts = false;
  EXPECT_EQ(ui->raycast(px({10, 10})), nullptr);
  EXPECT_EQ(ui->raycast(px({500, 10})), nullptr);
  c->setActive(false);
  // Turned back on so that the inactive canvas is the one thing left to explain the null.
  below->getComponent<CanvasGroup>()->blocksRaycasts = true;
  EXPECT_EQ(ui->raycast(px({10, 10})), nullptr) << "inactive canvases are not hit";
}

// The child covers 100 to 400 but the mask ends at 200. At (350, 350) the point is within the
// child's own rectangle and still hits nothing.
TEST_F(Routing, MasksClipHits) {
  GameObject* c = canvas("c");
  GameObject* view = image("view", c, {100, 100}, {100, 100});
  view->addComponent<RectMask>();
  GameObject* inside = image("inside", view, {0, 0}, {300, 300});  // sticks out of the mask
  EXPECT_EQ(ui->raycast(px({150, 150})), inside);
  EXPECT_EQ(ui->raycast(px({350, 350})), nullptr);
}

// The pressed element owns the pointer until it lifts: the up goes to the button although the
// finger is at (400, 400) by then, well outside its 100 to 200 square. A click also needs the
// release to be over the element.
TEST_F(Routing, ReleaseOutsideThePressedElementGivesUpButNoClick) {
  std::vector<std::string> log;
  GameObject* c = canvas("c");
  Button* b = button("b", c, {100, 100}, {100, 100}, &log);
  auto* probe = b->gameObject().addComponent<Probe>();
  in->injectTouchDown(3, px({150, 150}));
  frame();
  EXPECT_EQ(ui->pressedObject(3), &b->gameObject());
  EXPECT_TRUE(b->pressed());
  in->injectTouchMove(3, px({400, 400}));
  frame();
  in->injectTouchUp(3, px({400, 400}));
  frame();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(probe->count(PointerKind::Down), 1);
  EXPECT_EQ(probe->count(PointerKind::Up), 1);
  EXPECT_EQ(probe->count(PointerKind::Click), 0);
  EXPECT_FALSE(b->pressed());
  EXPECT_EQ(probe->events.front().pointerId, 3);
}

// The icon covers 110 to 140, so the press at x = 145 hits the button itself and the release at
// 138 hits the icon. Comparing the two hit objects directly would lose this click; the release
// counts because the icon is a child of the button.
TEST_F(Routing, ClickAlsoCountsOverAChildOfThePressedElement) {
  std::vector<std::string> log;
  GameObject* c = canvas("c");
  Button* b = button("b", c, {100, 100}, {200, 100}, &log);
  image("icon", &b->gameObject(), {10, 10}, {30, 30});
  in->injectTouchDown(0, px({145, 125}));
  frame();
  in->injectTouchMove(0, px({138, 125}));  // a few pixels, onto the icon
  frame();
  in->injectTouchUp(0, px({138, 125}));
  frame();
  EXPECT_EQ(log, V{"b"});
}

namespace {
// A vertical scroll view over 10 buttons of 100 units, 300 units visible.
struct ScrollFixture : UiFixture {
  // A member, because the row listeners capture the fixture and add to it after build() has
  // returned.
  std::vector<std::string> log;
  ScrollView* view = nullptr;
  RectTransform* content = nullptr;
  // Leaves the view laid out and ready for input. Inertia is off unless asked for, so the content
  // stays where a drag leaves it and its offset can be compared with exact numbers.
  void build(bool inertia = false) {
    GameObject* c = canvas("c");
    GameObject* v = image("view", c, {100, 100}, {200, 300});
    v->addComponent<RectMask>();
    view = v->addComponent<ScrollView>();
    view->inertia = inertia;
    GameObject* co = scene.createObject("content", v);
    content = co->addComponent<RectTransform>();
    // Stretched across the view and held at its top edge, so the anchored y is the scroll
    // distance: 0 shows row 0, and 1000 - 300 = 700 shows the last row at the bottom.
    content->setAnchors({0, 1}, {1, 1});
    content->setPivot({0, 1});
    content->setSizeDelta({0, 1000});
    co->addComponent<VerticalLayout>();
    view->setContent(content);
    // The rows are created on the same spot; the vertical layout stacks them, with row 0 at the
    // top.
    for (int i = 0; i < 10; ++i) {
      GameObject* row = image("row" + std::to_string(i), co, {0, 0}, {200, 100});
      row->addComponent<Button>()->addListener([this, i] { log.push_back("row" + std::to_string(i)); });
    }
    // Without this the rows would not be in place for the first tap.
    ui->layoutNow();
  }
};
using ScrollRouting = ScrollFixture;
}  // namespace

// Passing the threshold hands the gesture from the button to the scroll view for good. Moving back
// to the start doesn't restore the click, yet the button still gets the up that pairs with its
// down.
TEST_F(ScrollRouting, DragPastTheThresholdScrollsWithoutAClick) {
  build();
  Button* row0 = content->gameObject().child(0)->getComponent<Button>();
  auto* probe = row0->gameObject().addComponent<Probe>();
  Vec2 start = px({200, 350});  // over row 0
  tap(0, start);
  EXPECT_EQ(log, V{"row0"}) << "a tap clicks";

  log.clear();
  in->injectTouchDown(0, start);
  frame();
  in->injectTouchMove(0, start + Vec2(0, 6));  // below the threshold: nothing moves yet
  frame();
  EXPECT_EQ(content->anchoredPosition().y, 0.0f);
  // The distance counts from the press, not from where the threshold was passed: the full 60
  // pixels become 60 x 1100 / 1080 = 61.1 units.
  in->injectTouchMove(0, start + Vec2(0, 60));
  frame();
  EXPECT_TRUE(view->dragging());
  EXPECT_NEAR(content->anchoredPosition().y, 60.0f * 1100.0f / 1080.0f, 0.01f) << "follows the finger";
  in->injectTouchMove(0, start);  // back over the button before the release
  frame();
  in->injectTouchUp(0, start);
  frame();
  EXPECT_TRUE(log.empty()) << "the threshold was passed: no click";
  // One up from the opening tap and one from the drag.
  EXPECT_EQ(probe->count(PointerKind::Up), 2) << "but the button still gets its up";
  EXPECT_FALSE(view->dragging());
}

// The scroll range is 0 to 1000 - 300 = 700 units. A 2000-pixel drag stops at 700, where the
// normalized position is 0, since 1 stands for the top.
TEST_F(ScrollRouting, ContentIsClampedAndTheWheelScrolls) {
  build();
  Vec2 start = px({200, 350});
  in->injectTouchDown(0, start);
  frame();
  in->injectTouchMove(0, start + Vec2(0, 2000));
  frame();
  in->injectTouchUp(0, start + Vec2(0, 2000));
  frame();
  EXPECT_NEAR(content->anchoredPosition().y, 700.0f, 0.01f) << "stops with the last row at the bottom";
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0.0f, 1e-4f);

  // The wheel acts on what is under the mouse, so the mouse has to be over the view first.
  in->injectMouseMove(px({200, 200}));
  in->injectWheel(1);
  frame();
  EXPECT_NEAR(content->anchoredPosition().y, 660.0f, 0.01f) << "40 units per notch, up shows what is above";
  // Three notches down would lead to 660 + 120 = 780, past the end, so the offset stops at 700
  // again.
  in->injectWheel(-3);
  frame(4);
  EXPECT_NEAR(content->anchoredPosition().y, 700.0f, 0.01f);
  view->setVerticalNormalizedPosition(1.0f);
  EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.01f);

  // Content smaller than the view sits at its top.
  content->setSizeDelta({0, 100});
  // The 100-unit content has no travel in the 300-unit view, so the next frame takes this offset
  // back to 0.
  content->setAnchoredPosition({0, 50});
  frame();
  EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.01f);
}

TEST_F(ScrollRouting, InertiaCarriesOnAndDecays) {
  build(true);
  Vec2 start = px({200, 150});
  in->injectTouchDown(0, start);
  frame();
  // One move per frame gives the view a steady motion of 20 pixels a frame to take its velocity
  // from.
  for (int i = 1; i <= 4; ++i) {
    in->injectTouchMove(0, start + Vec2(0, 20.0f * float(i)));
    frame();
  }
  in->injectTouchUp(0, start + Vec2(0, 80));
  frame();
  float released = content->anchoredPosition().y;
  EXPECT_GT(view->velocity().y, 0.0f);
  frame(10);
  float later = content->anchoredPosition().y;
  EXPECT_GT(later, released) << "keeps moving after the release";
  // The comparison with zero is exact: the velocity has to end, not just grow ever smaller.
  frame(600);
  EXPECT_EQ(view->velocity(), Vec2(0.0f)) << "and comes to rest";
  EXPECT_LE(content->anchoredPosition().y, 700.0f);
}

// Both the stick and the view behind it handle drags. The one nearest the press gets the whole
// drag, even with the finger outside it at x = 300, and the outer one hears nothing.
TEST_F(Routing, DragHandlerAtThePressKeepsItsOwnDrag) {
  GameObject* c = canvas("c");
  GameObject* v = image("view", c, {0, 0}, {600, 600});
  auto* outer = v->addComponent<Probe>();
  outer->handled = {PointerKind::BeginDrag, PointerKind::Drag, PointerKind::EndDrag};
  GameObject* stick = image("stick", v, {100, 100}, {100, 100});
  auto* inner = stick->addComponent<Probe>();
  inner->handled = {PointerKind::Down, PointerKind::Up, PointerKind::BeginDrag, PointerKind::Drag,
                    PointerKind::EndDrag};
  in->injectTouchDown(0, px({150, 150}));
  frame();
  in->injectTouchMove(0, px({300, 150}));
  frame();
  in->injectTouchUp(0, px({300, 150}));
  frame();
  // One large move yields both BeginDrag and Drag, and the up comes before EndDrag.
  EXPECT_EQ(inner->kinds, (std::vector<PointerKind>{PointerKind::Down, PointerKind::BeginDrag, PointerKind::Drag,
                                                    PointerKind::Up, PointerKind::EndDrag}));
  EXPECT_TRUE(outer->kinds.empty());
}

// Three ways for a press to end early: a cancelled touch, lost focus and a call from code. Each
// must send a single up marked as cancelled, so that a listener that began something on the down
// can finish it.
TEST_F(Routing, EveryDownGetsOneUp) {
  GameObject* c = canvas("c");
  GameObject* b = image("b", c, {0, 0}, {200, 200});
  auto* trigger = b->addComponent<EventTrigger>();
  std::vector<std::string> log;
  trigger->add(PointerKind::Down, [&](const PointerEvent& e) { log.push_back("down" + std::to_string(e.pointerId)); });
  trigger->add(PointerKind::Up, [&](const PointerEvent& e) {
    log.push_back(std::string(e.cancelled ? "cancelled-up" : "up") + std::to_string(e.pointerId));
  });
  // A second listener for the same kind: both run, in the order they were added. This one takes no
  // event argument.
  trigger->add(PointerKind::Up, [&] { log.push_back("second"); });

  // A cancelled touch.
  in->injectTouchDown(1, px({50, 50}));
  frame();
  in->injectTouchCancel(1);
  frame();
  // Focus loss with the mouse held.
  in->injectMouseButton(MouseButton::Left, true, px({50, 50}));
  frame();
  in->injectFocus(false);
  frame();
  in->injectFocus(true);
  // The press ended when focus was lost, so this release must not add another up. The mouse logs
  // as pointer 0.
  in->injectMouseButton(MouseButton::Left, false, px({50, 50}));
  frame();
  // An overlay appearing: the press ends at once and the later lift sends nothing.
  in->injectTouchDown(2, px({50, 50}));
  frame();
  // Sends the cancelled up straight away, and the lift after it finds no press left to end.
  ui->cancelAllPresses();
  in->injectTouchUp(2, px({50, 50}));
  frame();
  EXPECT_EQ(log, (V{"down1", "cancelled-up1", "second", "down0", "cancelled-up0", "second", "down2", "cancelled-up2",
                    "second"}));
}

// A lifted finger is nowhere, so Exit closes its sequence. The mouse still rests on the image
// after its click, so its Exit waits until it moves away.
TEST_F(Routing, TouchesExitAfterTheirUpButTheMouseKeepsHovering) {
  GameObject* c = canvas("c");
  GameObject* b = image("b", c, {0, 0}, {200, 200});
  auto* probe = b->addComponent<Probe>();
  tap(4, px({50, 50}));
  EXPECT_EQ(probe->kinds, (std::vector<PointerKind>{PointerKind::Enter, PointerKind::Down, PointerKind::Up,
                                                    PointerKind::Click, PointerKind::Exit}));
  probe->kinds.clear();
  in->injectMouseMove(px({50, 50}));
  frame();
  in->injectMouseButton(MouseButton::Left, true);
  frame();
  in->injectMouseButton(MouseButton::Left, false);
  // The second frame gives a stray Exit time to appear.
  frame(2);
  EXPECT_EQ(probe->kinds,
            (std::vector<PointerKind>{PointerKind::Enter, PointerKind::Down, PointerKind::Up, PointerKind::Click}));
  in->injectMouseMove(px({500, 500}));
  frame();
  EXPECT_EQ(probe->kinds.back(), PointerKind::Exit);
}

// The container covers the whole canvas, but with its raycast flag off it doesn't count as UI;
// otherwise the finger at (600, 400) would report true.
TEST_F(Routing, OverUiPerFinger) {
  GameObject* c = canvas("c");
  GameObject* full = box("fullscreen", c, {0, 0}, {1100, 620});
  full->addComponent<UiImage>()->setRaycastTarget(false);  // an invisible container
  full->getComponent<UiImage>()->setColor(Color::clear());
  button("b", full, {100, 100}, {100, 100}, nullptr);

  EXPECT_FALSE(ui->isFingerOverUi(0)) << "no such touch";
  in->injectTouchDown(0, px({150, 150}));
  in->injectTouchDown(1, px({600, 400}));
  frame();
  EXPECT_TRUE(ui->isFingerOverUi(0));
  EXPECT_FALSE(ui->isFingerOverUi(1));
  EXPECT_TRUE(ui->isTouchOverUi(0));
  EXPECT_FALSE(ui->isTouchOverUi(1));
  // Just two touches are down, so index 2 has nothing to refer to.
  EXPECT_FALSE(ui->isTouchOverUi(2));
  // The fingers trade places while held, which shows that the answer follows where each one is now
  // and not where it was pressed.
  in->injectTouchMove(0, px({600, 400}));
  in->injectTouchMove(1, px({150, 150}));
  frame();
  EXPECT_FALSE(ui->isFingerOverUi(0));
  EXPECT_TRUE(ui->isFingerOverUi(1));

  // Touches made by the desktop gestures count too.
  in->injectTouchUp(0, px({600, 400}));
  in->injectTouchUp(1, px({150, 150}));
  frame(2);
  in->injectMouseMove(px({150, 150}));
  // The wheel produces a touch with id 0 at the mouse, which rests over the button.
  in->injectWheel(1);
  frame();
  EXPECT_TRUE(ui->isFingerOverUi(0));
  EXPECT_TRUE(ui->isPointerOverUi());
}

// The button covers the whole canvas, so a wheel or right-button gesture that was taken for a
// press would end up in the log.
TEST_F(Routing, GesturesDoNotPressWidgets) {
  std::vector<std::string> log;
  GameObject* c = canvas("c");
  button("b", c, {0, 0}, {1100, 620}, &log);
  in->injectMouseMove(px({300, 300}));
  in->injectWheel(1);
  frame(4);
  in->injectMouseButton(MouseButton::Right, true);
  frame();
  in->injectMouseButton(MouseButton::Right, false);
  frame(2);
  EXPECT_TRUE(log.empty());
}

// A disabled child still takes the press. If it let the press through, the parent behind it would
// be clicked and logged.
TEST_F(Routing, NonInteractableWidgetsStillOwnThePress) {
  std::vector<std::string> log;
  GameObject* c = canvas("c");
  Button* parent = button("parent", c, {0, 0}, {400, 400}, &log);
  Button* child = button("child", &parent->gameObject(), {100, 100}, {100, 100}, &log);
  child->setInteractable(false);
  tap(0, px({150, 150}));
  EXPECT_TRUE(log.empty());
  child->setInteractable(true);
  // The child's own flag is on again here, so its false result comes from the group on its parent.
  parent->gameObject().addComponent<CanvasGroup>()->interactable = false;
  tap(0, px({150, 150}));
  EXPECT_TRUE(log.empty()) << "a group above turns interaction off";
  EXPECT_FALSE(child->isInteractable());
}
