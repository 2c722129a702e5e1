// Touch phases, the desktop mapping, SDL translation, keys, text and focus handling.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "engine/input/input.hpp"

using namespace engine;

namespace {

// Queues input by hand, polls one frame at a time and checks what the InputSystem reports, with no
// SDL window being opened. Input goes in through the inject calls or as hand-built SDL events and
// takes effect only at the next frame(), so the order of the calls before a poll is the order of
// arrival. The fixture gives each test a fresh InputSystem, and phases() flattens the frame's
// touches into strings so that ids, phases and contact order are compared at once. The last test
// leaves the fixture aside and broadcasts focus through a Scene instead.
struct InputTest : ::testing::Test {
  InputSystem in;
  // The two sizes differ on purpose: x scales by 1080/1280 and y by 608/720, so a mapping that is
  // skipped or applied twice shows up in the expected numbers. Injected touches and mouse
  // positions are already in screen pixels and are not scaled.
  void SetUp() override { in.setScreenMapping({1280, 720}, {1080, 608}); }
  void frame() { in.pollEvents(); }
  // "finger:phase" for every touch of the current frame.
  std::vector<std::string> phases() const {
    std::vector<std::string> out;
    for (auto& t : in.touches()) out.push_back(std::to_string(t.fingerId) + ":" + std::string(touchPhaseName(t.phase)));
    return out;
  }
  using V = std::vector<std::string>;
};

// Builds a finger event. x and y are fractions of the window from 0 to 1 with y down, as SDL
// delivers them. The default touch device id only has to differ from SDL_MOUSE_TOUCHID, which
// marks touches SDL makes up from the mouse.
SDL_Event fingerEvent(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 7) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Builds a left-button event in window coordinates, y down. A which of 0 stands for an ordinary
// mouse; SDL_TOUCH_MOUSEID marks a click SDL made up from a touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

}  // namespace

TEST_F(InputTest, MouseButtonIsFingerZeroAndMovedOnlyWhenThePositionChanges) {
  in.injectMouseMove({100, 100});
  in.injectMouseButton(MouseButton::Left, true);
  frame();
  ASSERT_EQ(phases(), V{"0:Began"});
  EXPECT_EQ(in.touch(0)->source, TouchSource::Mouse);
  EXPECT_EQ(in.touch(0)->position, Vec2(100, 100));
  EXPECT_TRUE(in.pointerDown());

  frame();
  EXPECT_EQ(phases(), V{"0:Stationary"});
  EXPECT_FALSE(in.pointerDown());
  EXPECT_TRUE(in.pointerHeld());

  in.injectMouseMove({100, 100});  // an event, but no change of position
  frame();
  EXPECT_EQ(phases(), V{"0:Stationary"});

  // Two moves before one poll merge into one Moved report. The delta runs from the last reported
  // position, so it is 130 - 100 = 30 and 90 - 100 = -10, while startPosition keeps the press
  // point.
  in.injectMouseMove({110, 95});
  in.injectMouseMove({130, 90});
  frame();
  ASSERT_EQ(phases(), V{"0:Moved"});
  EXPECT_EQ(in.touch(0)->delta, Vec2(30, -10));
  EXPECT_EQ(in.touch(0)->startPosition, Vec2(100, 100));

  // This overload carries no position, so the release happens wherever the cursor is when the
  // event is applied.
  in.injectMouseButton(MouseButton::Left, false);
  frame();
  EXPECT_EQ(phases(), V{"0:Ended"});
  EXPECT_TRUE(in.pointerUp());
  frame();
  EXPECT_TRUE(phases().empty()) << "a touch is dropped after its end frame";
  EXPECT_FALSE(in.pointerHeld());
}

// The release cannot share a frame with its own press, and the second press has to wait until the
// first contact has shown its end. Four events therefore spread over four polls, and the fifth
// finds nothing left.
TEST_F(InputTest, PressesInsideOneFrameLoseNoPhase) {
  // Two full clicks between two polls: each phase still shows, one frame after another.
  in.injectMouseButton(MouseButton::Left, true, {10, 10});
  in.injectMouseButton(MouseButton::Left, false, {10, 10});
  in.injectMouseButton(MouseButton::Left, true, {50, 10});
  in.injectMouseButton(MouseButton::Left, false, {60, 10});
  std::vector<V> seen;
  std::vector<Vec2> where;
  for (int i = 0; i < 5; ++i) {
    frame();
    // Vec2(-1) fills the slot of a frame without touches, which keeps the indices of where and
    // seen in step.
    seen.push_back(phases());
    where.push_back(in.touchCount() ? in.touch(0)->position : Vec2(-1));
  }
  EXPECT_EQ(seen, (std::vector<V>{{"0:Began"}, {"0:Ended"}, {"0:Began"}, {"0:Ended"}, {}}));
  EXPECT_EQ(where[0], Vec2(10, 10));
  EXPECT_EQ(where[2], Vec2(50, 10)) << "Began shows where the press was";
  EXPECT_EQ(where[3], Vec2(60, 10)) << "the end shows where the release was";
}

TEST_F(InputTest, TouchesKeepContactOrderAndReportCancel) {
  in.injectTouchDown(3, {1, 1});
  in.injectTouchDown(1, {2, 2});
  frame();
  EXPECT_EQ(phases(), (V{"3:Began", "1:Began"}));
  in.injectTouchMove(1, {5, 2});
  // The cancel is queued after the move, yet finger 3 is still listed first below, because the
  // list follows the order of contact and not of events.
  in.injectTouchCancel(3);
  frame();
  EXPECT_EQ(phases(), (V{"3:Cancelled", "1:Moved"}));
  EXPECT_EQ(in.findTouch(1)->delta, Vec2(3, 0));
  // Id 3 is free again once its Cancelled frame has passed. The new press is a new contact, so it
  // goes behind finger 1.
  in.injectTouchDown(3, {9, 9});
  frame();
  EXPECT_EQ(phases(), (V{"1:Stationary", "3:Began"}));
  EXPECT_EQ(in.findTouch(7), nullptr);
}

TEST_F(InputTest, WheelNotchIsAThreeFramePinch) {
  in.injectMouseMove({200, 300});
  // Mirrors kPinchStepFraction times the screen height: 0.08 * 608 = 48.64. From the starting gap
  // of 60, a notch away from the user opens the pinch to 108.64 and a notch towards the user
  // closes it to 11.36.
  const float step = 0.08f * 608.0f;
  struct Case {
    int notch;
    float gap;
  };
  for (Case c : {Case{1, 60 + step}, Case{-1, 60 - step}}) {
    in.injectWheel(c.notch);
    frame();
    EXPECT_EQ(in.wheelNotches(), c.notch);
    ASSERT_EQ(phases(), (V{"0:Began", "1:Began"}));
    EXPECT_EQ(in.touch(0)->position, Vec2(200, 300));
    EXPECT_EQ(in.touch(1)->position, Vec2(260, 300));
    EXPECT_EQ(in.touch(0)->source, TouchSource::Gesture);
    EXPECT_FALSE(in.pointerDown()) << "made-up touches are not the primary pointer";
    frame();
    ASSERT_EQ(phases(), (V{"0:Stationary", "1:Moved"}));
    EXPECT_NEAR(distance(in.touch(0)->position, in.touch(1)->position), c.gap, 1e-3f);
    frame();
    EXPECT_EQ(phases(), (V{"0:Ended", "1:Ended"}));
    // The empty fourth frame also matters to the next case: its notch makes a pinch only if no
    // contact is active when it arrives.
    frame();
    EXPECT_TRUE(phases().empty());
  }
}

TEST_F(InputTest, WheelPinchesQueueButNotWhileAFingerIsDown) {
  in.injectWheel(2);
  int began = 0;
  // Two pinches of three frames need six polls; eight leave room for both to finish, so no contact
  // is left over when the mouse press below arrives.
  for (int i = 0; i < 8; ++i) {
    frame();
    if (in.touchCount() && in.touch(0)->phase == TouchPhase::Began) ++began;
  }
  EXPECT_EQ(began, 2) << "two notches, two pinches one after the other";

  in.injectMouseButton(MouseButton::Left, true, {5, 5});
  frame();
  in.injectWheel(1);
  frame();
  EXPECT_EQ(phases(), V{"0:Stationary"});
  in.injectMouseButton(MouseButton::Left, false, {5, 5});
  // The first poll reports the end of the mouse touch. A pinch that had merely been postponed
  // would start after that and still be visible on the third poll.
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(phases().empty()) << "a notch while the mouse was down makes no pinch later";
}

TEST_F(InputTest, RightDragIsATwoFingerPan) {
  in.injectMouseButton(MouseButton::Right, true, {100, 100});
  frame();
  ASSERT_EQ(phases(), (V{"0:Began", "1:Began"}));
  // The second finger sits kPanGap to the right of the cursor: 100 + 80 = 180. Both fingers then
  // move by the same amount, so the gap stays constant and the gesture reads as a pan without any
  // zoom.
  EXPECT_EQ(in.touch(1)->position, Vec2(180, 100));
  in.injectMouseButton(MouseButton::Left, true, {100, 100});  // finger 0 is taken: ignored
  in.injectMouseMove({120, 90});
  frame();
  ASSERT_EQ(phases(), (V{"0:Moved", "1:Moved"}));
  EXPECT_EQ(in.touch(0)->delta, Vec2(20, -10));
  EXPECT_EQ(in.touch(1)->position, Vec2(200, 90));
  in.injectMouseButton(MouseButton::Left, false, {120, 90});
  in.injectMouseButton(MouseButton::Right, false, {120, 90});
  frame();
  EXPECT_EQ(phases(), (V{"0:Ended", "1:Ended"}));
  EXPECT_FALSE(in.pointerDown() || in.pointerUp());
}

TEST_F(InputTest, SdlFingersMapOneToOneOntoLowestFreeIds) {
  in.injectSdlEvent(fingerEvent(SDL_FINGERDOWN, 1234, 0.25f, 0.25f));
  in.injectSdlEvent(fingerEvent(SDL_FINGERDOWN, 99, 0.5f, 0.5f));
  frame();
  ASSERT_EQ(phases(), (V{"0:Began", "1:Began"}));
  // x is 0.25 * 1080 = 270. y is flipped before scaling: (1 - 0.25) * 608 = 456.
  EXPECT_EQ(in.touch(0)->position, Vec2(270, 456)) << "y measured up from the bottom";
  EXPECT_TRUE(in.pointerDown()) << "a real finger 0 is the primary pointer";
  in.injectSdlEvent(fingerEvent(SDL_FINGERUP, 1234, 0.25f, 0.25f));
  in.injectSdlEvent(fingerEvent(SDL_FINGERMOTION, 99, 0.5f, 0.25f));
  frame();
  EXPECT_EQ(phases(), (V{"0:Ended", "1:Moved"}));
  // Finger 1 stays down and keeps its id, so the new SDL finger takes 0, the lowest free one. It
  // is still listed second because it made contact later.
  in.injectSdlEvent(fingerEvent(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
  frame();
  EXPECT_EQ(phases(), (V{"1:Stationary", "0:Began"})) << "the freed id 0 is reused";

  // Events each side synthesises from the other are ignored.
  in.injectSdlEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
  in.injectSdlEvent(fingerEvent(SDL_FINGERDOWN, 77, 0.9f, 0.9f, SDL_MOUSE_TOUCHID));
  frame();
  // The two contacts are SDL fingers 99 and 5, both still down. Without the filter one physical
  // action could count twice, once as a finger and once as a mouse.
  EXPECT_EQ(in.touchCount(), 2);
}

TEST_F(InputTest, MouseWindowCoordinatesMapIntoTheScreen) {
  in.injectSdlEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 640, 360));
  // Press and release are queued together, so the release position appears only in the second
  // frame. The window centre maps to (540, 304) and the bottom-right corner to (1080, 0), which
  // gives the delta of (540, -304).
  in.injectSdlEvent(mouseButton(SDL_MOUSEBUTTONUP, 1280, 720));
  frame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.touch(0)->position, Vec2(540, 304));
  frame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.touch(0)->position, Vec2(1080, 0)) << "the window's bottom-right corner";
  EXPECT_EQ(in.touch(0)->delta, Vec2(540, -304));
  EXPECT_EQ(in.windowToScreen({1280, 0}), Vec2(1080, 608));
}

TEST_F(InputTest, KeysReportDownHeldUpWithoutLosingFastTaps) {
  in.injectKey(Key::H, true);
  in.injectKey(Key::H, false);
  frame();
  EXPECT_TRUE(in.keyDown(Key::H));
  EXPECT_TRUE(in.keyHeld(Key::H));
  EXPECT_FALSE(in.keyUp(Key::H));
  frame();
  EXPECT_FALSE(in.keyDown(Key::H));
  EXPECT_FALSE(in.keyHeld(Key::H));
  EXPECT_TRUE(in.keyUp(Key::H));

  in.injectKey(Key::LeftShift, true);
  frame();
  // The third argument marks the event as an auto-repeat. The key stays held, but keyDown must not
  // fire again, or a shortcut would trigger repeatedly while the key is held.
  in.injectKey(Key::LeftShift, true, true);  // auto-repeat is not a new press
  frame();
  EXPECT_FALSE(in.keyDown(Key::LeftShift));
  EXPECT_TRUE(in.shiftHeld());

  SDL_Event back{};
  back.type = SDL_KEYDOWN;
  back.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
  back.key.keysym.sym = SDLK_AC_BACK;
  in.injectSdlEvent(back);
  frame();
  EXPECT_TRUE(in.backPressed()) << "a device back button is Escape";
}

TEST_F(InputTest, TextEditsArriveInOrderWithRepeats) {
  in.injectText("1");
  in.injectKey(Key::Backspace, true);
  // Unlike keyDown, text editing does count repeats, so holding Backspace keeps deleting. That is
  // why two Backspace edits are expected from a single physical press.
  in.injectKey(Key::Backspace, true, true);
  in.injectText("é");
  in.injectKey(Key::Left, true);
  in.injectKey(Key::Return, true);
  frame();
  std::vector<TextEditKind> kinds;
  for (auto& e : in.textEdits()) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<TextEditKind>{TextEditKind::Insert, TextEditKind::Backspace, TextEditKind::Backspace,
                                              TextEditKind::Insert, TextEditKind::Left, TextEditKind::Submit}));
  // Index 3 is the second Insert, after the first Insert and the two Backspaces. The text passes
  // through as UTF-8, so a character of more than one byte must arrive whole.
  EXPECT_EQ(in.textEdits()[3].text, "é");
  frame();
  EXPECT_TRUE(in.textEdits().empty());
}

TEST_F(InputTest, FocusLossCancelsTouchesAndReleasesKeys) {
  std::vector<bool> notes;
  in.focusChanged.subscribe([&](bool f) { notes.push_back(f); });
  in.injectMouseButton(MouseButton::Left, true, {10, 10});
  in.injectTouchDown(4, {20, 20});
  in.injectKey(Key::A, true);
  frame();
  in.injectFocus(false);
  // By the time this release is applied the loss of focus has already cancelled finger 0, so the
  // touch reports Cancelled and no Ended follows.
  in.injectMouseButton(MouseButton::Left, false, {10, 10});  // arrives after the loss
  frame();
  EXPECT_EQ(phases(), (V{"0:Cancelled", "4:Cancelled"}));
  EXPECT_TRUE(in.keyUp(Key::A));
  EXPECT_FALSE(in.hasFocus());
  EXPECT_EQ(notes, std::vector<bool>{false});
  // Regaining focus does not bring back the cancelled touches; a new press is needed.
  in.injectFocus(true);
  frame();
  EXPECT_TRUE(phases().empty());
  EXPECT_EQ(notes, (std::vector<bool>{false, true}));
}

TEST_F(InputTest, FocusLossInTheFrameOfAPressStillPairsIt) {
  in.injectKey(Key::Escape, true);
  in.injectTouchDown(0, {1, 1});
  // Press and loss fall into the same poll. The cancel and the key release are held back one
  // frame, so code that reacted to the press also gets to see its end.
  in.injectFocus(false);
  frame();
  EXPECT_TRUE(in.keyDown(Key::Escape));
  EXPECT_EQ(phases(), V{"0:Began"});
  frame();
  EXPECT_TRUE(in.keyUp(Key::Escape));
  EXPECT_EQ(phases(), V{"0:Cancelled"});
}

TEST_F(InputTest, WindowResizeAndQuitAreFlagsAndEvents) {
  Vec2i seen{0, 0};
  int quits = 0;
  in.windowResized.subscribe([&](Vec2i s) { seen = s; });
  in.quitRequest.subscribe([&] { ++quits; });
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  // For this window event data1 is the new width and data2 the new height, in window coordinates.
  e.window.data1 = 800;
  e.window.data2 = 600;
  in.injectSdlEvent(e);
  SDL_Event q{};
  q.type = SDL_QUIT;
  in.injectSdlEvent(q);
  frame();
  EXPECT_TRUE(in.resizedThisFrame());
  EXPECT_EQ(seen, Vec2i(800, 600));
  EXPECT_EQ(in.windowSize(), Vec2i(800, 600));
  EXPECT_TRUE(in.quitRequested());
  EXPECT_EQ(quits, 1);
  frame();
  EXPECT_FALSE(in.resizedThisFrame());
  // The resize flag lasts one frame, but the quit request stays set across polls until
  // clearQuitRequest() is called.
  EXPECT_TRUE(in.quitRequested()) << "stays until the app clears it";
}

TEST_F(InputTest, PointerPositionFollowsTheMouseWithoutAButton) {
  EXPECT_FALSE(in.mousePresent());
  in.injectMouseMove({33, 44});
  frame();
  EXPECT_TRUE(in.mousePresent());
  EXPECT_EQ(in.pointerPosition(), Vec2(33, 44));
  EXPECT_FALSE(in.pointerHeld());
}

namespace {
// Records the focus values it receives. log has to be set before a broadcast reaches the
// component, because the handler dereferences it without a check.
struct FocusProbe : Component {
  std::vector<bool>* log = nullptr;
  void onApplicationFocus(bool f) override { log->push_back(f); }
};
}  // namespace

TEST(InputBroadcast, FocusReachesEnabledComponentsOfActiveObjects) {
  Scene scene;
  std::vector<bool> a, b, c;
  auto* pa = scene.createObject("a")->addComponent<FocusProbe>();
  auto* pb = scene.createObject("b")->addComponent<FocusProbe>();
  GameObject* off = scene.createObject("off");
  auto* pc = off->addComponent<FocusProbe>();
  pa->log = &a;
  pb->log = &b;
  pc->log = &c;
  // The two exclusions are tested separately: b is a disabled component on an active object, c an
  // enabled component on an inactive object. Only a meets both conditions.
  pb->setEnabled(false);
  off->setActive(false);
  broadcastFocus(scene, false);
  EXPECT_EQ(a, std::vector<bool>{false});
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(c.empty());
}
