#pragma once
// Touches, mouse, keys, text and window notifications, polled once per frame.
//
// Screen coordinates: pixels of the internal render size, origin at the bottom-left corner,
// y up, like a touch screen held in landscape. Window coordinates from SDL (origin top-left)
// are mapped through setScreenMapping().
//
// Desktop mapping: the left mouse button is finger 0; a wheel notch with no touch active is
// a 3-frame pinch (fingers 0 and 1); a right-button drag is a two-finger pan; SDL finger
// events map one to one onto touches with the lowest free id. Touches made up from the wheel
// and the right button carry TouchSource::Gesture, so the UI can leave them to the camera.
//
// Nothing is lost between frames: a press and release inside one frame report Began in that
// frame and Ended in the next; a key pressed and released inside one frame reports down in
// that frame and up in the next. Began carries the press position; movement after it shows
// as Moved in the next frame. Losing focus cancels every touch and releases every key.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"

union SDL_Event;

namespace engine {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Cancelled };
enum class TouchSource : uint8_t { Finger, Mouse, Gesture };

std::string_view touchPhaseName(TouchPhase p);

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{0.0f};       // screen pixels
  Vec2 delta{0.0f};          // since this touch's previous report
  Vec2 startPosition{0.0f};  // where it began
  TouchSource source = TouchSource::Finger;

  bool ended() const { return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled; }
};

// Key codes are SDL keycodes, so every key SDL knows has a value; the names below are the
// ones the engine and game refer to.
enum class Key : int32_t {
  Unknown = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Num0 = '0',
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  A = 'a',
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  // SDLK_* values of scancode-based keys: scancode | (1 << 30).
  F1 = (1 << 30) | 58,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Home = (1 << 30) | 74,
  PageUp = (1 << 30) | 75,
  End = (1 << 30) | 77,
  PageDown = (1 << 30) | 78,
  Right = (1 << 30) | 79,
  Left = (1 << 30) | 80,
  Down = (1 << 30) | 81,
  Up = (1 << 30) | 82,
  KeypadEnter = (1 << 30) | 88,
  LeftCtrl = (1 << 30) | 224,
  LeftShift = (1 << 30) | 225,
  LeftAlt = (1 << 30) | 226,
  RightCtrl = (1 << 30) | 228,
  RightShift = (1 << 30) | 229,
  RightAlt = (1 << 30) | 230,
};

enum class MouseButton : uint8_t { Left, Right, Middle };

// One editing action for a focused text field, in arrival order (key repeats included).
enum class TextEditKind : uint8_t { Insert, Backspace, Delete, Left, Right, Home, End, Submit };
struct TextEdit {
  TextEditKind kind = TextEditKind::Insert;
  std::string text;  // UTF-8, for Insert
};

class InputSystem : public System {
 public:
  // Desktop gesture geometry, in screen pixels and fractions of the screen height.
  static constexpr float kPinchStartGap = 60.0f;
  static constexpr float kPinchStepFraction = 0.08f;
  static constexpr float kPanGap = 80.0f;
  static constexpr int kMaxQueuedNotches = 8;

  InputSystem();
  ~InputSystem() override;

  // Pumps SDL when its video subsystem is up, then applies every queued event.
  void pollEvents() override;

  // Window size in SDL's window coordinates and the internal screen size events map into.
  // Until a screen size is given, the screen is the window.
  void setScreenMapping(Vec2i windowSize, Vec2i screenSize);
  void setScreenSize(Vec2i screenSize);
  Vec2i windowSize() const { return windowSize_; }
  Vec2i screenSize() const;
  Vec2 windowToScreen(Vec2 windowPoint) const;

  // ---- touches of this frame, in contact order ----
  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch* touch(int index) const;
  const Touch* findTouch(int fingerId) const;

  // ---- the primary pointer: the mouse's left button, or finger 0 on a touch screen ----
  Vec2 pointerPosition() const;
  bool pointerDown() const { return pointerDown_; }
  bool pointerHeld() const { return pointerHeld_; }
  bool pointerUp() const { return pointerUp_; }
  // True once the mouse has moved or clicked, so hovering means something.
  bool mousePresent() const { return mousePresent_; }
  Vec2 mousePosition() const { return mousePos_; }
  bool mouseButtonHeld(MouseButton b) const { return buttons_[static_cast<int>(b)]; }
  // Wheel notches of this frame, positive away from the user.
  int wheelNotches() const { return wheelFrame_; }

  // ---- keys ----
  bool keyDown(Key k) const;
  bool keyHeld(Key k) const;
  bool keyUp(Key k) const;
  bool anyKeyDown() const { return anyKeyDown_; }
  // Escape, or a device's back button.
  bool backPressed() const { return keyDown(Key::Escape); }
  bool shiftHeld() const { return keyHeld(Key::LeftShift) || keyHeld(Key::RightShift); }
  bool ctrlHeld() const { return keyHeld(Key::LeftCtrl) || keyHeld(Key::RightCtrl); }
  bool altHeld() const { return keyHeld(Key::LeftAlt) || keyHeld(Key::RightAlt); }

  // Text editing actions of this frame. Text input is switched on while a field has focus.
  const std::vector<TextEdit>& textEdits() const { return edits_; }
  void setTextInputActive(bool active);
  bool textInputActive() const { return textInput_; }

  // ---- window and application ----
  bool hasFocus() const { return focused_; }
  bool paused() const { return paused_; }
  bool quitRequested() const { return quitRequested_; }
  void clearQuitRequest() { quitRequested_ = false; }
  bool resizedThisFrame() const { return resized_; }
  // Raised at the end of pollEvents, after this frame's touches and keys are settled.
  Event<bool> focusChanged;  // true when gained
  Event<bool> pauseChanged;  // true when the app goes to the background or is minimised
  Event<Vec2i> windowResized;
  Event<> quitRequest;
  // Every SDL event pumped, for modules that want more than this system translates.
  Event<const SDL_Event&> sdlEvent;

  // ---- injection: queued, then applied in order by the next pollEvents ----
  void injectTouchDown(int fingerId, Vec2 screenPos);
  void injectTouchMove(int fingerId, Vec2 screenPos);
  void injectTouchUp(int fingerId, Vec2 screenPos);
  void injectTouchCancel(int fingerId);
  // The mouse goes through the desktop mapping, in screen pixels.
  void injectMouseMove(Vec2 screenPos);
  void injectMouseButton(MouseButton b, bool down);
  void injectMouseButton(MouseButton b, bool down, Vec2 screenPos);
  void injectWheel(int notches);
  void injectKey(Key k, bool down, bool repeat = false);
  void injectText(std::string utf8);
  void injectFocus(bool focused);
  void injectPause(bool paused);
  void injectResize(Vec2i windowSize);
  void injectQuit();
  // Translated exactly like a pumped event (headless tests of the SDL mapping).
  void injectSdlEvent(const SDL_Event& e);

 private:
  enum class RawKind : uint8_t {
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    FingerDown,
    FingerMove,
    FingerUp,
    MouseMove,
    MouseButtonDown,
    MouseButtonUp,
    Wheel,
    KeyDown,
    KeyUp,
    Text,
    Focus,
    Pause,
    Resize,
    Quit,
  };
  struct Raw {
    RawKind kind;
    int a = 0;       // finger id, button, key, notches, flag
    int64_t id = 0;  // SDL finger id
    Vec2 pos{0.0f};
    std::string text;
    bool repeat = false;
    bool atCursor = false;  // a mouse button at the cursor as it is when applied
  };
  // Contact-level operations: what the desktop mapping and fingers turn into.
  enum class OpKind : uint8_t { Down, Move, Up, Cancel };
  struct Op {
    OpKind kind;
    int finger;
    Vec2 pos;
    TouchSource source;
    int64_t sdlId;
  };
  struct Contact {
    int finger;
    TouchSource source;
    int64_t sdlId;
    Vec2 pos, reportedPos, start;
    bool reported = false;
    bool ended = false;
    bool cancelled = false;
    bool drop = false;
  };
  struct KeyState {
    bool held = false;
    bool down = false;
    bool up = false;
  };

  void pumpSdl();
  void translate(const SDL_Event& e);
  void apply(const Raw& r);
  void applyOp(const Op& op);
  void applyKey(Key k, bool down);
  void runGestures();
  void cancelEverything();
  void buildTouches();
  Contact* contact(int finger);
  bool anyContact() const { return !contacts_.empty(); }
  int lowestFreeFinger() const;
  void push(Raw r) { queue_.push_back(std::move(r)); }

  Vec2i windowSize_{0, 0};
  Vec2i screenSize_{0, 0};

  std::deque<Raw> queue_;
  std::vector<Contact> contacts_;
  std::vector<Op> deferredOps_, nextDeferredOps_;
  std::vector<int> blockedFingers_;
  std::vector<std::pair<Key, bool>> deferredKeys_, nextDeferredKeys_;
  std::vector<Key> blockedKeys_;
  std::vector<Touch> touches_;

  Vec2 mousePos_{0.0f};
  bool mousePresent_ = false;
  bool buttons_[3] = {false, false, false};
  bool leftContact_ = false;  // the left button owns finger 0
  bool panActive_ = false;
  int wheelFrame_ = 0;
  int queuedNotches_ = 0;
  int pinchStage_ = 0;
  int pinchSign_ = 0;
  Vec2 pinchCentre_{0.0f};

  bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false;
  Vec2 pointerPos_{0.0f};

  std::unordered_map<int32_t, KeyState> keys_;
  bool anyKeyDown_ = false;
  std::vector<TextEdit> edits_;
  bool textInput_ = false;
  bool textInputApplied_ = false;

  bool focused_ = true;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool resized_ = false;
  std::vector<bool> focusNotes_, pauseNotes_;
  bool quitNote_ = false;
  bool resizeNote_ = false;
};

// Calls onApplicationFocus / onApplicationPause on every enabled component of the scene's
// active objects; the app forwards InputSystem's events here.
void broadcastFocus(Scene& scene, bool focused);
void broadcastPause(Scene& scene, bool paused);

}  // namespace engine
