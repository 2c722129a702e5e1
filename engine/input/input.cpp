#include "engine/input/input.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/core/log.hpp"

namespace engine {

static_assert(static_cast<int32_t>(Key::F1) == SDLK_F1 && static_cast<int32_t>(Key::F12) == SDLK_F12);
static_assert(static_cast<int32_t>(Key::Home) == SDLK_HOME && static_cast<int32_t>(Key::End) == SDLK_END);
static_assert(static_cast<int32_t>(Key::Left) == SDLK_LEFT && static_cast<int32_t>(Key::Up) == SDLK_UP);
static_assert(static_cast<int32_t>(Key::KeypadEnter) == SDLK_KP_ENTER);
static_assert(static_cast<int32_t>(Key::LeftShift) == SDLK_LSHIFT && static_cast<int32_t>(Key::RightAlt) == SDLK_RALT);
static_assert(static_cast<int32_t>(Key::Delete) == SDLK_DELETE && static_cast<int32_t>(Key::Escape) == SDLK_ESCAPE);
static_assert(static_cast<int32_t>(Key::Z) == SDLK_z && static_cast<int32_t>(Key::Num9) == SDLK_9);

std::string_view touchPhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Cancelled:
      return "Cancelled";
  }
  return "?";
}

InputSystem::InputSystem() = default;
InputSystem::~InputSystem() = default;

// ---- mapping ----

void InputSystem::setScreenMapping(Vec2i windowSize, Vec2i screenSize) {
  windowSize_ = windowSize;
  screenSize_ = screenSize;
}

void InputSystem::setScreenSize(Vec2i screenSize) { screenSize_ = screenSize; }

Vec2i InputSystem::screenSize() const { return (screenSize_.x > 0 && screenSize_.y > 0) ? screenSize_ : windowSize_; }

Vec2 InputSystem::windowToScreen(Vec2 p) const {
  Vec2i scr = screenSize();
  Vec2i win = (windowSize_.x > 0 && windowSize_.y > 0) ? windowSize_ : scr;
  if (win.x <= 0 || win.y <= 0) return p;
  float sx = static_cast<float>(scr.x) / static_cast<float>(win.x);
  float sy = static_cast<float>(scr.y) / static_cast<float>(win.y);
  return Vec2(p.x * sx, (static_cast<float>(win.y) - p.y) * sy);
}

// ---- queries ----

const Touch* InputSystem::touch(int index) const {
  if (index < 0 || index >= touchCount()) return nullptr;
  return &touches_[static_cast<size_t>(index)];
}

const Touch* InputSystem::findTouch(int fingerId) const {
  for (auto& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

Vec2 InputSystem::pointerPosition() const { return pointerPos_; }

bool InputSystem::keyDown(Key k) const {
  auto it = keys_.find(static_cast<int32_t>(k));
  return it != keys_.end() && it->second.down;
}
bool InputSystem::keyHeld(Key k) const {
  auto it = keys_.find(static_cast<int32_t>(k));
  return it != keys_.end() && it->second.held;
}
bool InputSystem::keyUp(Key k) const {
  auto it = keys_.find(static_cast<int32_t>(k));
  return it != keys_.end() && it->second.up;
}

void InputSystem::setTextInputActive(bool active) {
  if (active == textInput_) return;
  textInput_ = active;
  textInputApplied_ = false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    if (active) SDL_StartTextInput();
    else SDL_StopTextInput();
    textInputApplied_ = true;
  }
}

// ---- injection ----

void InputSystem::injectTouchDown(int fingerId, Vec2 p) { push({RawKind::TouchDown, fingerId, 0, p}); }
void InputSystem::injectTouchMove(int fingerId, Vec2 p) { push({RawKind::TouchMove, fingerId, 0, p}); }
void InputSystem::injectTouchUp(int fingerId, Vec2 p) { push({RawKind::TouchUp, fingerId, 0, p}); }
void InputSystem::injectTouchCancel(int fingerId) { push({RawKind::TouchCancel, fingerId}); }
void InputSystem::injectMouseMove(Vec2 p) { push({RawKind::MouseMove, 0, 0, p}); }
void InputSystem::injectMouseButton(MouseButton b, bool down) {
  // The position is taken when the event is applied, after earlier queued moves.
  Raw r{down ? RawKind::MouseButtonDown : RawKind::MouseButtonUp, static_cast<int>(b)};
  r.atCursor = true;
  push(std::move(r));
}
void InputSystem::injectMouseButton(MouseButton b, bool down, Vec2 p) {
  push({down ? RawKind::MouseButtonDown : RawKind::MouseButtonUp, static_cast<int>(b), 0, p});
}
void InputSystem::injectWheel(int notches) { push({RawKind::Wheel, notches}); }
void InputSystem::injectKey(Key k, bool down, bool repeat) {
  Raw r{down ? RawKind::KeyDown : RawKind::KeyUp, static_cast<int>(k)};
  r.repeat = repeat;
  push(std::move(r));
}
void InputSystem::injectText(std::string utf8) {
  Raw r{RawKind::Text};
  r.text = std::move(utf8);
  push(std::move(r));
}
void InputSystem::injectFocus(bool focused) { push({RawKind::Focus, focused ? 1 : 0}); }
void InputSystem::injectPause(bool paused) { push({RawKind::Pause, paused ? 1 : 0}); }
void InputSystem::injectResize(Vec2i size) {
  Raw r{RawKind::Resize};
  r.pos = Vec2(static_cast<float>(size.x), static_cast<float>(size.y));
  push(std::move(r));
}
void InputSystem::injectQuit() { push({RawKind::Quit}); }
void InputSystem::injectSdlEvent(const SDL_Event& e) { translate(e); }

// ---- SDL ----

void InputSystem::pumpSdl() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (!textInputApplied_) {
    // SDL starts with text input on; keep it off until a field asks.
    if (textInput_) SDL_StartTextInput();
    else SDL_StopTextInput();
    textInputApplied_ = true;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    sdlEvent.raise(e);
    translate(e);
  }
}

void InputSystem::translate(const SDL_Event& e) {
  auto learnWindow = [&](uint32_t windowId) {
    if (windowSize_.x > 0 && windowSize_.y > 0) return;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &windowSize_.x, &windowSize_.y);
  };
  switch (e.type) {
    case SDL_QUIT:
      push({RawKind::Quit});
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          push({RawKind::Focus, 1});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          push({RawKind::Focus, 0});
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          push({RawKind::Pause, 1});
          break;
        case SDL_WINDOWEVENT_RESTORED:
          push({RawKind::Pause, 0});
          break;
        case SDL_WINDOWEVENT_CLOSE:
          push({RawKind::Quit});
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          Raw r{RawKind::Resize};
          r.pos = Vec2(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2));
          push(std::move(r));
          break;
        }
        default:
          break;
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      push({RawKind::Pause, 1});
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      push({RawKind::Pause, 0});
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // made up from a touch
      learnWindow(e.motion.windowID);
      push({RawKind::MouseMove, 0, 0,
            windowToScreen(Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)))});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int b = -1;
      if (e.button.button == SDL_BUTTON_LEFT) b = static_cast<int>(MouseButton::Left);
      else if (e.button.button == SDL_BUTTON_RIGHT) b = static_cast<int>(MouseButton::Right);
      else if (e.button.button == SDL_BUTTON_MIDDLE) b = static_cast<int>(MouseButton::Middle);
      if (b < 0) break;
      learnWindow(e.button.windowID);
      push({e.type == SDL_MOUSEBUTTONDOWN ? RawKind::MouseButtonDown : RawKind::MouseButtonUp, b, 0,
            windowToScreen(Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)))});
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      int y = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      if (y != 0) push({RawKind::Wheel, y});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // made up from the mouse
      Vec2i scr = screenSize();
      Vec2 p(e.tfinger.x * static_cast<float>(scr.x), (1.0f - e.tfinger.y) * static_cast<float>(scr.y));
      RawKind k = e.type == SDL_FINGERDOWN ? RawKind::FingerDown
                  : e.type == SDL_FINGERUP ? RawKind::FingerUp
                                           : RawKind::FingerMove;
      push({k, 0, static_cast<int64_t>(e.tfinger.fingerId), p});
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int32_t sym = e.key.keysym.sym;
      if (e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) sym = static_cast<int32_t>(Key::Escape);
      if (sym == SDLK_UNKNOWN) break;
      Raw r{e.type == SDL_KEYDOWN ? RawKind::KeyDown : RawKind::KeyUp, static_cast<int>(sym)};
      r.repeat = e.key.repeat != 0;
      push(std::move(r));
      break;
    }
    case SDL_TEXTINPUT: {
      Raw r{RawKind::Text};
      r.text = e.text.text;
      push(std::move(r));
      break;
    }
    default:
      break;
  }
}

// ---- the frame ----

InputSystem::Contact* InputSystem::contact(int finger) {
  for (auto& c : contacts_)
    if (c.finger == finger) return &c;
  return nullptr;
}

int InputSystem::lowestFreeFinger() const {
  for (int id = 0;; ++id) {
    bool used = std::any_of(contacts_.begin(), contacts_.end(), [&](const Contact& c) { return c.finger == id; });
    used = used || std::find(blockedFingers_.begin(), blockedFingers_.end(), id) != blockedFingers_.end();
    used = used || std::any_of(deferredOps_.begin(), deferredOps_.end(), [&](const Op& o) { return o.finger == id; });
    if (!used) return id;
  }
}

void InputSystem::applyOp(const Op& op) {
  auto blocked = [&] {
    return std::find(blockedFingers_.begin(), blockedFingers_.end(), op.finger) != blockedFingers_.end();
  };
  auto defer = [&] {
    if (!blocked()) blockedFingers_.push_back(op.finger);
    deferredOps_.push_back(op);
  };
  if (blocked()) return defer();
  Contact* c = contact(op.finger);
  switch (op.kind) {
    case OpKind::Down:
      if (c) {
        // The finger's previous contact has not reported its end yet: next frame.
        if (c->ended) defer();
        return;
      }
      contacts_.push_back({op.finger, op.source, op.sdlId, op.pos, op.pos, op.pos});
      return;
    case OpKind::Move:
      if (c && !c->ended) c->pos = op.pos;
      return;
    case OpKind::Up:
    case OpKind::Cancel:
      if (!c || c->ended) return;
      if (op.kind == OpKind::Up) c->pos = op.pos;
      c->ended = true;
      c->cancelled = op.kind == OpKind::Cancel;
      return;
  }
}

void InputSystem::applyKey(Key k, bool down) {
  auto blocked = [&] { return std::find(blockedKeys_.begin(), blockedKeys_.end(), k) != blockedKeys_.end(); };
  auto defer = [&] {
    if (!blocked()) blockedKeys_.push_back(k);
    deferredKeys_.push_back({k, down});
  };
  if (blocked()) return defer();
  KeyState& s = keys_[static_cast<int32_t>(k)];
  if (down) {
    if (s.held) return;
    if (s.up) return defer();  // released earlier this frame: the new press waits a frame
    s.held = true;
    s.down = true;
    anyKeyDown_ = true;
  } else {
    if (!s.held) return;
    if (s.down) return defer();  // pressed this frame: the release shows next frame
    s.held = false;
    s.up = true;
  }
}

void InputSystem::cancelEverything() {
  // Drop queued presses for the next frame: after focus loss nothing stays held.
  deferredOps_.erase(std::remove_if(deferredOps_.begin(), deferredOps_.end(),
                                    [](const Op& o) { return o.kind == OpKind::Down || o.kind == OpKind::Move; }),
                     deferredOps_.end());
  for (auto& c : contacts_) {
    if (c.ended) continue;
    c.ended = true;
    c.cancelled = true;
  }
  leftContact_ = false;
  panActive_ = false;
  for (bool& b : buttons_) b = false;
  pinchStage_ = 0;
  queuedNotches_ = 0;
  deferredKeys_.erase(std::remove_if(deferredKeys_.begin(), deferredKeys_.end(), [](auto& k) { return k.second; }),
                      deferredKeys_.end());
  for (auto& [code, s] : keys_)
    if (s.held) applyKey(static_cast<Key>(code), false);
}

void InputSystem::apply(const Raw& r) {
  const Vec2 gap(kPanGap, 0.0f);
  switch (r.kind) {
    case RawKind::TouchDown:
      applyOp({OpKind::Down, r.a, r.pos, TouchSource::Finger, -1});
      break;
    case RawKind::TouchMove:
      applyOp({OpKind::Move, r.a, r.pos, TouchSource::Finger, -1});
      break;
    case RawKind::TouchUp:
      applyOp({OpKind::Up, r.a, r.pos, TouchSource::Finger, -1});
      break;
    case RawKind::TouchCancel:
      applyOp({OpKind::Cancel, r.a, r.pos, TouchSource::Finger, -1});
      break;
    case RawKind::FingerDown:
      applyOp({OpKind::Down, lowestFreeFinger(), r.pos, TouchSource::Finger, r.id});
      break;
    case RawKind::FingerMove:
    case RawKind::FingerUp: {
      for (auto& c : contacts_) {
        if (c.source != TouchSource::Finger || c.sdlId != r.id || c.ended) continue;
        applyOp({r.kind == RawKind::FingerUp ? OpKind::Up : OpKind::Move, c.finger, r.pos, TouchSource::Finger, r.id});
        break;
      }
      break;
    }
    case RawKind::MouseMove:
      mousePos_ = r.pos;
      mousePresent_ = true;
      if (leftContact_) applyOp({OpKind::Move, 0, r.pos, TouchSource::Mouse, -1});
      if (panActive_) {
        applyOp({OpKind::Move, 0, r.pos, TouchSource::Gesture, -1});
        applyOp({OpKind::Move, 1, r.pos + gap, TouchSource::Gesture, -1});
      }
      break;
    case RawKind::MouseButtonDown: {
      Vec2 p = r.atCursor ? mousePos_ : r.pos;
      mousePos_ = p;
      mousePresent_ = true;
      buttons_[r.a] = true;
      if (r.a == static_cast<int>(MouseButton::Left)) {
        Contact* c0 = contact(0);
        bool busy = panActive_ || pinchStage_ != 0 || (c0 && c0->source != TouchSource::Mouse);
        leftContact_ = !busy;
        if (leftContact_) applyOp({OpKind::Down, 0, p, TouchSource::Mouse, -1});
      } else if (r.a == static_cast<int>(MouseButton::Right)) {
        if (contacts_.empty() && !leftContact_ && pinchStage_ == 0 && deferredOps_.empty() && !panActive_) {
          panActive_ = true;
          applyOp({OpKind::Down, 0, p, TouchSource::Gesture, -1});
          applyOp({OpKind::Down, 1, p + gap, TouchSource::Gesture, -1});
        }
      }
      break;
    }
    case RawKind::MouseButtonUp: {
      Vec2 p = r.atCursor ? mousePos_ : r.pos;
      mousePos_ = p;
      buttons_[r.a] = false;
      if (r.a == static_cast<int>(MouseButton::Left) && leftContact_) {
        leftContact_ = false;
        applyOp({OpKind::Up, 0, p, TouchSource::Mouse, -1});
      } else if (r.a == static_cast<int>(MouseButton::Right) && panActive_) {
        panActive_ = false;
        applyOp({OpKind::Up, 0, p, TouchSource::Gesture, -1});
        applyOp({OpKind::Up, 1, p + gap, TouchSource::Gesture, -1});
      }
      break;
    }
    case RawKind::Wheel: {
      wheelFrame_ += r.a;
      // Only with no real touch down; notches during a pinch wait for the next one.
      bool gesturesOnly = !panActive_ && std::all_of(contacts_.begin(), contacts_.end(),
                                                     [](const Contact& c) { return c.source == TouchSource::Gesture; });
      if (gesturesOnly) queuedNotches_ = clamp(queuedNotches_ + r.a, -kMaxQueuedNotches, kMaxQueuedNotches);
      break;
    }
    case RawKind::KeyDown: {
      Key k = static_cast<Key>(r.a);
      switch (k) {
        case Key::Backspace:
          edits_.push_back({TextEditKind::Backspace, {}});
          break;
        case Key::Delete:
          edits_.push_back({TextEditKind::Delete, {}});
          break;
        case Key::Left:
          edits_.push_back({TextEditKind::Left, {}});
          break;
        case Key::Right:
          edits_.push_back({TextEditKind::Right, {}});
          break;
        case Key::Home:
          edits_.push_back({TextEditKind::Home, {}});
          break;
        case Key::End:
          edits_.push_back({TextEditKind::End, {}});
          break;
        case Key::Return:
        case Key::KeypadEnter:
          if (!r.repeat) edits_.push_back({TextEditKind::Submit, {}});
          break;
        default:
          break;
      }
      if (!r.repeat) applyKey(k, true);
      break;
    }
    case RawKind::KeyUp:
      applyKey(static_cast<Key>(r.a), false);
      break;
    case RawKind::Text:
      if (!r.text.empty()) edits_.push_back({TextEditKind::Insert, r.text});
      break;
    case RawKind::Focus: {
      bool f = r.a != 0;
      if (f == focused_) break;
      focused_ = f;
      if (!f) cancelEverything();
      focusNotes_.push_back(f);
      break;
    }
    case RawKind::Pause: {
      bool p = r.a != 0;
      if (p == paused_) break;
      paused_ = p;
      pauseNotes_.push_back(p);
      break;
    }
    case RawKind::Resize:
      windowSize_ = Vec2i(static_cast<int>(r.pos.x), static_cast<int>(r.pos.y));
      resized_ = true;
      resizeNote_ = true;
      break;
    case RawKind::Quit:
      quitRequested_ = true;
      quitNote_ = true;
      break;
  }
}

void InputSystem::runGestures() {
  if (pinchStage_ == 1) {
    // Second frame: touch 1 slides so the gap grows (wheel up) or shrinks by 8 % of the height.
    float step = kPinchStepFraction * static_cast<float>(screenSize().y) * static_cast<float>(pinchSign_);
    applyOp({OpKind::Move, 1, pinchCentre_ + Vec2(kPinchStartGap + step, 0.0f), TouchSource::Gesture, -1});
    pinchStage_ = 2;
  } else if (pinchStage_ == 2) {
    Contact* c1 = contact(1);
    applyOp({OpKind::Up, 0, pinchCentre_, TouchSource::Gesture, -1});
    applyOp({OpKind::Up, 1, c1 ? c1->pos : pinchCentre_, TouchSource::Gesture, -1});
    pinchStage_ = 0;
  }
  if (pinchStage_ == 0 && queuedNotches_ != 0 && contacts_.empty() && deferredOps_.empty() && !leftContact_ &&
      !panActive_) {
    pinchSign_ = queuedNotches_ > 0 ? 1 : -1;
    queuedNotches_ -= pinchSign_;
    pinchCentre_ = mousePos_;
    applyOp({OpKind::Down, 0, pinchCentre_, TouchSource::Gesture, -1});
    applyOp({OpKind::Down, 1, pinchCentre_ + Vec2(kPinchStartGap, 0.0f), TouchSource::Gesture, -1});
    pinchStage_ = 1;
  }
}

void InputSystem::buildTouches() {
  touches_.clear();
  for (auto& c : contacts_) {
    Touch t;
    t.fingerId = c.finger;
    t.position = c.pos;
    t.startPosition = c.start;
    t.source = c.source;
    if (!c.reported) {
      // Began reports where the press happened; any movement since shows next frame.
      t.phase = TouchPhase::Began;
      t.position = c.start;
      c.reported = true;
      c.reportedPos = c.start;
      touches_.push_back(t);
      continue;
    } else if (c.ended) {
      t.phase = c.cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
      t.delta = c.pos - c.reportedPos;
      c.drop = true;
    } else if (c.pos != c.reportedPos) {
      t.phase = TouchPhase::Moved;
      t.delta = c.pos - c.reportedPos;
    } else {
      t.phase = TouchPhase::Stationary;
    }
    c.reportedPos = c.pos;
    touches_.push_back(t);
  }
}

void InputSystem::pollEvents() {
  // Settle last frame: ended touches leave, per-frame flags clear.
  contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(), [](const Contact& c) { return c.drop; }),
                  contacts_.end());
  wheelFrame_ = 0;
  edits_.clear();
  resized_ = false;
  anyKeyDown_ = false;
  for (auto& [code, s] : keys_) s.down = s.up = false;
  blockedFingers_.clear();
  blockedKeys_.clear();

  pumpSdl();

  // Held-over events first, in their order, then this frame's.
  std::vector<Op> ops = std::move(deferredOps_);
  deferredOps_.clear();
  for (auto& op : ops) applyOp(op);
  std::vector<std::pair<Key, bool>> keys = std::move(deferredKeys_);
  deferredKeys_.clear();
  for (auto& [k, down] : keys) applyKey(k, down);

  while (!queue_.empty()) {
    Raw r = std::move(queue_.front());
    queue_.pop_front();
    apply(r);
  }
  runGestures();
  buildTouches();

  pointerDown_ = pointerHeld_ = pointerUp_ = false;
  const Touch* primary = nullptr;
  for (auto& t : touches_)
    if (t.fingerId == 0 && t.source != TouchSource::Gesture) primary = &t;
  if (primary) {
    pointerPos_ = primary->position;
    pointerDown_ = primary->phase == TouchPhase::Began;
    pointerUp_ = primary->ended();
    pointerHeld_ = !primary->ended();
  } else if (mousePresent_) {
    pointerPos_ = mousePos_;
  }

  // Notifications last, so handlers see this frame's settled state.
  std::vector<bool> focus = std::move(focusNotes_), pause = std::move(pauseNotes_);
  focusNotes_.clear();
  pauseNotes_.clear();
  for (bool f : focus) focusChanged.raise(f);
  for (bool p : pause) pauseChanged.raise(p);
  if (resizeNote_) {
    resizeNote_ = false;
    windowResized.raise(windowSize_);
  }
  if (quitNote_) {
    quitNote_ = false;
    quitRequest.raise();
  }
}

// ---- broadcasts ----

namespace {
template <class F>
void forEachEnabled(Scene& scene, F&& f) {
  std::vector<Ref<Component>> all;
  for (Component* c : scene.findAll<Component>(false)) all.emplace_back(c);
  for (auto& r : all) {
    Component* c = r.get();
    if (c && c->isActiveAndEnabled()) f(*c);
  }
}
}  // namespace

void broadcastFocus(Scene& scene, bool focused) {
  forEachEnabled(scene, [&](Component& c) { c.onApplicationFocus(focused); });
}

void broadcastPause(Scene& scene, bool paused) {
  forEachEnabled(scene, [&](Component& c) { c.onApplicationPause(paused); });
}

}  // namespace engine
