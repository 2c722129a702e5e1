/*
 * Reads a JSON list of steps, makes a ScriptStep of each and plays them in order against the
 * running game. ParseScript checks the whole list before anything runs, using the table of
 * ScriptStepKinds to find each step's parser. ScriptPlayer::uiEvents then waits for the home
 * screen, begins the current step once and asks it each frame whether it has finished. Steps
 * report failure through *why or by throwing ScriptRefusal, and Fail logs it and asks the app to
 * quit. Mouse gestures share MouseStep, which spreads their injected events over frames; steps on
 * placed objects go through FindPlaced.
 */
#include "src/ScriptPlayer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "engine/app/app.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/enums.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/files.hpp"
#include "engine/render/camera.hpp"
#include "framework/GameEnums.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/MeshDestroy.hpp"
#include "sandbox/ObjectInterfaces.hpp"
#include "src/ScriptClickStep.hpp"
#include "src/ScriptDressStep.hpp"
#include "src/ScriptEffectSteps.hpp"
#include "src/ScriptLevelStep.hpp"
#include "src/ScriptMapSteps.hpp"
#include "src/ScriptObjectSteps.hpp"

namespace VelmoFramework {

namespace {

// Scripts are written by hand: 1 MiB is far more than any needs.
constexpr std::uintmax_t kMaxScriptBytes = 1u << 20;
// Entering play places the arena in the same frame; a few frames allow for a slower switch.
constexpr int kPlayPatienceFrames = 30;
// The loading wait is 4 s: allow far more, at 90 frames a second.
constexpr int kHomePatienceFrames = 90 * 60;

// The value as an exact name of E ("Map2", "FireArm"), or none.
template <class E>
std::optional<E> NameOf(const engine::Json& v) {
  // Tested first because get<std::string>() needs a string value.
  if (!v.is_string()) return std::nullopt;
  return engine::enumFromName<E>(v.get<std::string>());
}

// A whole number from `low` to `high`, or none.
std::optional<int> WholeNumber(const engine::Json& v, std::int64_t low, std::int64_t high) {
  // 30 passes and 30.0 does not, as it is stored as a float. The value is compared as 64 bits, and
  // callers keep both bounds within int, so the cast loses nothing.
  if (!v.is_number_integer()) return std::nullopt;
  const auto n = v.get<std::int64_t>();
  if (n < low || n > high) return std::nullopt;
  return static_cast<int>(n);
}

class PlayStep : public ScriptStep {
 public:
  explicit PlayStep(MapName map) : map_(map) {}
  // As the home screen's play button, with this arena chosen.
  bool Begin(GameMgr& root, std::string* why) override {
    if (!root.sceneMgr || !root.generalVariables) return *why = "the game has no scene manager", false;
    // Set before LoadGameplay, so that the load starts with this arena already chosen.
    root.generalVariables->mapSelected = static_cast<int>(map_);
    root.sceneMgr->LoadGameplay();
    return true;
  }
  bool Finished(GameMgr& root) override {
    GameplayMgr* gameplay = root.gameplayMgr.get();
    // Both halves are required: the arena must be active and its screen shown. The pointers are
    // tested each time because the check also runs while the switch is under way.
    return gameplay && gameplay->goMap && gameplay->goMap->activeInHierarchy() && root.popupMgr &&
           root.popupMgr->CheckPopupActive(UIName::UIGameplay);
  }
  // The check made in the frame of Begin counts too, so the step fails on its 31st unfinished
  // check.
  int Patience() const override { return kPlayPatienceFrames; }
  std::string Stalled() const override {
    return "play was not entered on " + std::string(engine::enumName(map_)) + " (see the log above)";
  }

 private:
  MapName map_;
};

// Fills *why itself, so a caller that gets null can simply return false.
GameplayMgr* Gameplay(GameMgr& root, std::string* why) {
  GameplayMgr* gameplay = root.gameplayMgr.get();
  if (!gameplay) *why = "the game has no GameplayMgr";
  return gameplay;
}

// As a catalogue button: the event first, then the choice.
class ChooseStep : public ScriptStep {
 public:
  ChooseStep(CategoryItemType category, ObjectID id) : category_(category), id_(id) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    // The hub is optional here: without one the item is still chosen, whereas the click step
    // fails.
    if (root.gameEvents) root.gameEvents->onClickItem.raise(id_);
    gameplay->ClickItem(category_, id_);
    return true;
  }

 private:
  CategoryItemType category_;
  ObjectID id_;
};

// As a tap on the arena at a world point.
class SpawnStep : public ScriptStep {
 public:
  explicit SpawnStep(engine::Vec3 at) : at_(at) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    // The step is done once the call returns; whether an object was placed is not looked at.
    gameplay->SpawnItemAtPos(at_);
    return true;
  }

 private:
  engine::Vec3 at_;
};

// A template placed by resource path at a world point and registered with no id, so that a
// later step can address it.
class SpawnTemplateStep : public ScriptStep {
 public:
  SpawnTemplateStep(std::string path, engine::Vec3 at) : path_(std::move(path)), at_(at) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    // Looked up first, so that a missing one is told once, here.
    if (engine::Resources::find(path_, engine::AssetKind::Template).empty())
      throw ScriptRefusal("no template \"" + path_ + "\"");
    // Made a child of the arena's goMap, with no rotation.
    engine::GameObject* placed = engine::TemplateLibrary::of(gameplay->scene())
                                     .instantiate(path_, at_, engine::identityQuat(), gameplay->goMap.get());
    if (!placed) return *why = "template \"" + path_ + "\" cannot be used", false;
    // FindPlaced looks among registered objects only, so without this call no later step could
    // name the new one.
    gameplay->AddObjectToList(placed);
    return true;
  }

 private:
  std::string path_;
  engine::Vec3 at_;
};

// Breaks every MeshDestroy of the n-th registered object (from 0, in registration order).
class ShatterStep : public ScriptStep {
 public:
  explicit ShatterStep(size_t index) : index_(index) {}
  bool Begin(GameMgr& root, std::string* why) override {
    // Gathered before the first break, so the loop runs over a fixed list and not over children
    // that DestroyMesh may change.
    std::vector<MeshDestroy*> breakers =
        FindPlaced(root, PlacedAddress{int(index_), {}}).getComponentsInChildren<MeshDestroy>();
    if (breakers.empty()) return *why = "registered object " + std::to_string(index_) + " has no MeshDestroy", false;
    for (MeshDestroy* m : breakers) m->DestroyMesh();
    return true;
  }

 private:
  size_t index_;
};

// Finishes `frames` frames after the one it began in.
class WaitStep : public ScriptStep {
 public:
  explicit WaitStep(int frames) : left_(frames) {}
  bool Begin(GameMgr&, std::string*) override { return true; }
  // With 2 frames begun in frame 10, the checks in frames 10 and 11 count down and the one in
  // frame 12 ends the step. With 0 it ends at once and the next step begins in the same frame.
  // This relies on one check a frame, which the player keeps by returning after the first false.
  bool Finished(GameMgr&) override {
    if (left_ == 0) return true;
    --left_;
    return false;
  }

 private:
  int left_;
};

std::unique_ptr<ScriptStep> ParsePlay(const engine::Json& v, std::string*) {
  if (auto map = NameOf<MapName>(v)) return std::make_unique<PlayStep>(*map);
  // Null with *why left empty makes ParseScript write the generic message from the kind's form
  // text.
  return nullptr;
}

std::unique_ptr<ScriptStep> ParseChoose(const engine::Json& v, std::string* why) {
  if (!v.is_array() || v.size() != 2) return nullptr;
  auto category = NameOf<CategoryItemType>(v[0]);
  // The shape was right and only the name is unknown, so the message quotes the name instead of
  // the form.
  if (!category) return *why = "no category " + engine::dumpJson(v[0]), nullptr;
  auto id = NameOf<ObjectID>(v[1]);
  if (!id) return *why = "no item " + engine::dumpJson(v[1]), nullptr;
  return std::make_unique<ChooseStep>(*category, *id);
}

std::unique_ptr<ScriptStep> ParseSpawn(const engine::Json& v, std::string*) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return nullptr;
  const engine::Vec3 at(v[0].get<float>(), v[1].get<float>(), 0.0f);
  // Tested after the conversion, since a JSON number can be finite as a double and still too large
  // for a float.
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return nullptr;
  return std::make_unique<SpawnStep>(at);
}

std::unique_ptr<ScriptStep> ParseWait(const engine::Json& v, std::string*) {
  // 0 is allowed and gives a step that lets the next one start in the same frame.
  if (auto frames = WholeNumber(v, 0, INT32_MAX)) return std::make_unique<WaitStep>(*frames);
  return nullptr;
}

// ---- input steps: a player's mouse, injected through the engine's input ----

constexpr const char* kScreenPointForm = "a screen point [fx, fy], fractions of the screen from its bottom left";

// A screen point given as fractions of the screen from its bottom left.
std::optional<engine::Vec2> ScreenFraction(const engine::Json& v) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return std::nullopt;
  const engine::Vec2 f(v[0].get<float>(), v[1].get<float>());
  // Both edges belong to the screen, so 0 and 1 pass. The negated form also refuses a value that
  // compares false with everything.
  if (!(f.x >= 0.0f && f.x <= 1.0f && f.y >= 0.0f && f.y <= 1.0f)) return std::nullopt;
  return f;
}

// Frames a gesture may be spread over: at 90 frames a second, over a minute.
constexpr int kMaxGestureFrames = 90 * 60;
// Also bounds how long a wheel step may wait: 1000 notches allow 8008 frames.
constexpr int kMaxNotches = 1000;

// A mouse gesture played a frame at a time: Act(k) injects what frame k (from 0) of the
// gesture does and says whether more frames follow. Injected events reach the game in the
// next frame, so the step finishes in the frame the game sees the last of them.
class MouseStep : public ScriptStep {
 public:
  bool Begin(GameMgr& root, std::string* why) override {
    input_ = root.scene().system<engine::InputSystem>();
    if (!input_) return *why = "the game has no input", false;
    // Frame 0 of the gesture is played inside Begin, and its frame number is kept because Finished
    // is first asked in this same frame.
    actedIn_ = root.scene().time().frameCount();
    more_ = Act(*input_, frame_ = 0);
    return true;
  }
  // A tap begun in frame 10 presses there; the check in that frame does nothing, the one in frame
  // 11 lets go, and the one in frame 12 finishes.
  bool Finished(GameMgr& root) override {
    const std::uint64_t now = root.scene().time().frameCount();
    if (now == actedIn_) return false;
    // Tested only in a later frame than the last action, which gives the game time to see it.
    if (!more_) return true;
    actedIn_ = now;
    more_ = Act(*input_, ++frame_);
    return false;
  }

 protected:
  // Called once a frame with `frame` rising by one; returning false means this was the last
  // action.
  virtual bool Act(engine::InputSystem& input, int frame) = 0;
  // On a screen 1280 wide, 0.5 gives 640. The size is read at each call, so points are not tied to
  // the size at parse time.
  static engine::Vec2 Pixels(const engine::InputSystem& input, engine::Vec2 fraction) {
    const engine::Vec2i screen = input.screenSize();
    return engine::Vec2(fraction.x * float(screen.x), fraction.y * float(screen.y));
  }
  static void Down(engine::InputSystem& input, engine::Vec2 at) {
    // The move goes first, so the pointer is already at the point when the button goes down.
    input.injectMouseMove(at);
    input.injectMouseButton(engine::MouseButton::Left, true, at);
  }
  // No point is given: the button is let go wherever the pointer is.
  static void Up(engine::InputSystem& input) { input.injectMouseButton(engine::MouseButton::Left, false); }

 private:
  engine::InputSystem* input_ = nullptr;
  std::uint64_t actedIn_ = 0;
  int frame_ = 0;
  bool more_ = false;
};

// The left button: pressed at a point (press), let go (release), or both a frame apart (tap).
class ButtonStep : public MouseStep {
 public:
  ButtonStep(std::optional<engine::Vec2> down, bool up) : down_(down), up_(up) {}

 protected:
  bool Act(engine::InputSystem& input, int frame) override {
    // A press has a point and no up, so frame 0 is its only action. A tap has both, and lets go in
    // frame 1. A release has no point, so frame 0 falls through to Up.
    if (frame == 0 && down_) {
      Down(input, Pixels(input, *down_));
      return up_;
    }
    Up(input);
    return false;
  }

 private:
  std::optional<engine::Vec2> down_;
  bool up_;
};

// The pointer, button held or not, from where it is (or from `from`, pressed there) to a point
// in equal moves over `frames` frames; a drag lets go in the frame after its last move.
class MoveStep : public MouseStep {
 public:
  MoveStep(std::optional<engine::Vec2> from, engine::Vec2 to, int frames) : from_(from), to_(to), frames_(frames) {}

 protected:
  bool Act(engine::InputSystem& input, int frame) override {
    if (frame == 0) {
      // Fixed in frame 0 and kept, because later moves are measured from the start and not from
      // the last position.
      start_ = from_ ? Pixels(input, *from_) : input.mousePosition();
      if (from_) return Down(input, start_), true;
    }
    // A drag spends frame 0 on the press, a plain move does not. Over 4 frames, a move makes moves
    // 1 to 4 in frames 0 to 3; a drag makes them in frames 1 to 4 and lets go in frame 5.
    const int move = from_ ? frame : frame + 1;
    if (move <= frames_) {
      // With 4 frames t is 0.25, 0.5, 0.75 and 1, so the last move lands on the target.
      const float t = float(move) / float(frames_);
      input.injectMouseMove(start_ + (Pixels(input, to_) - start_) * t);
      // A plain move ends with its last move, while a drag needs one frame more for the release.
      return move < frames_ || from_.has_value();
    }
    Up(input);
    return false;
  }

 private:
  std::optional<engine::Vec2> from_;
  engine::Vec2 to_;
  int frames_;
  engine::Vec2 start_{0.0f};
};

// Wheel notches, one at a time: each is a short pinch the engine makes up, and the next
// notch turns once it has ended. Positive notches turn away from the user (fingers apart).
class WheelStep : public MouseStep {
 public:
  explicit WheelStep(int notches) : notches_(notches), left_(notches) {}
  // A pinch takes four frames; a held button keeps the engine from making any.
  int Patience() const override { return 8 * std::abs(notches_) + 8; }
  std::string Stalled() const override { return "the wheel made no pinch (is the button held?)"; }

 protected:
  // Waits on two flags: turned_ says a notch was sent, seen_ that its pinch has shown up. A notch
  // is over once its pinch was seen and is gone, so the frames before the pinch appears are not
  // taken for its end. If none appears, this keeps returning true until Patience runs out and
  // Stalled is reported.
  bool Act(engine::InputSystem& input, int) override {
    bool pinching = false;
    for (const engine::Touch& t : input.touches()) pinching |= t.source == engine::TouchSource::Gesture;
    if (turned_ && (pinching || !seen_)) {
      seen_ |= pinching;
      return true;
    }
    // Reached with no pinch under way, so 0 left means the last notch has ended too.
    if (left_ == 0) return false;
    const int notch = left_ > 0 ? 1 : -1;
    input.injectWheel(notch);
    // Moves towards 0 from either side: -2 becomes -1, then 0.
    left_ -= notch;
    turned_ = true;
    // Cleared for each notch, or the pinch of the one before would count for this one.
    seen_ = false;
    return true;
  }

 private:
  int notches_;
  int left_;
  bool turned_ = false;
  bool seen_ = false;
};

// Selects a placed object as a double tap on it does.
class SelectStep : public ScriptStep {
 public:
  explicit SelectStep(PlacedAddress address) : address_(std::move(address)) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    // Looked up before anything changes: if this throws, the old selection and its highlight stay
    // as they were.
    engine::GameObject& obj = FindPlaced(root, address_);
    // The earlier object may be gone or have no highlight of its own, hence both tests.
    if (engine::GameObject* previous = gameplay->objectSelected.get())
      if (IGeneralObject* g = previous->getComponent<IGeneralObject>()) g->HideHighLight();
    gameplay->objectSelected = engine::Ref<engine::GameObject>(&obj);
    // The list is emptied and then holds just this object. Both records must agree, because an
    // action step reads the list while a team step reads objectSelected.
    gameplay->ClearMultilSelected();
    gameplay->multilObjectSelected.push_back(gameplay->objectSelected);
    // Called last, when the selection it is shown for is complete.
    gameplay->ShowMenuActionSingleObject();
    return true;
  }

 private:
  PlacedAddress address_;
};

// ---- action: an action-menu operation on every selected object, as the HUD's buttons ----

enum class ActionArgument { None, Flag, Number };

// The functions share one signature so that they fit in one table; each entry uses the flag, the
// number or neither, as `argument` tells the parser.
struct ActionOperation {
  const char* name;
  ActionArgument argument;
  void (*run)(IBaseActionObject& target, bool flag, float number);
};

const std::vector<ActionOperation>& ActionOperations() {
  using A = IBaseActionObject;
  // Built once and kept for the whole run, because an ActionStep holds a reference to its entry.
  static const std::vector<ActionOperation> operations = {
      {"Active", ActionArgument::None, [](A& a, bool, float) { a.Active(); }},
      {"Deactive", ActionArgument::None, [](A& a, bool, float) { a.Deactive(); }},
      {"Pin", ActionArgument::Flag, [](A& a, bool on, float) { a.Pin(on); }},
      {"ChangeGravity", ActionArgument::Number, [](A& a, bool, float x) { a.ChangeGravity(x); }},
      {"Resize", ActionArgument::Number, [](A& a, bool, float x) { a.Resize(x); }},
      {"Flip", ActionArgument::None, [](A& a, bool, float) { a.Flip(); }},
      {"Clear", ActionArgument::None, [](A& a, bool, float) { a.Clear(); }},
      {"AutoAttack", ActionArgument::Flag, [](A& a, bool on, float) { a.AutoAttack(on); }},
      {"RunAnimWalk", ActionArgument::Flag, [](A& a, bool on, float) { a.RunAnimWalk(on); }},
      {"RunAnimSit", ActionArgument::Flag, [](A& a, bool on, float) { a.RunAnimSit(on); }},
      {"RunAnimCrawl", ActionArgument::Flag, [](A& a, bool on, float) { a.RunAnimCrawl(on); }},
      {"ClearAnim", ActionArgument::None, [](A& a, bool, float) { a.ClearAnim(); }},
      {"CameraFollow", ActionArgument::Flag, [](A& a, bool on, float) { a.CameraFollow(on); }},
      {"ChangeRangeAttack", ActionArgument::Number, [](A& a, bool, float x) { a.ChangeRangeAttack(x); }},
  };
  return operations;
}

class ActionStep : public ScriptStep {
 public:
  ActionStep(const ActionOperation& operation, bool flag, float number)
      : operation_(operation), flag_(flag), number_(number) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    // A copy: an operation may change the selection.
    const std::vector<engine::Ref<engine::GameObject>> selected = gameplay->multilObjectSelected;
    // Counts the objects that took the operation. Entries that are gone or have no action
    // component are passed over, and the step fails only if none was reached.
    int reached = 0;
    for (const auto& entry : selected)
      if (engine::GameObject* obj = entry.get())
        if (IBaseActionObject* action = obj->getComponent<IBaseActionObject>()) {
          operation_.run(*action, flag_, number_);
          ++reached;
        }
    if (reached == 0)
      return *why = std::string("no selected object takes ") + operation_.name +
                    (selected.empty() ? ": nothing is selected" : ""),
             false;
    return true;
  }

 private:
  const ActionOperation& operation_;
  bool flag_;
  float number_;
};

// Takes "Flip", ["Flip"] or ["Pin", true]: a name alone and a list of one mean the same.
std::unique_ptr<ScriptStep> ParseAction(const engine::Json& v, std::string* why) {
  const bool listed = v.is_array();
  if (listed && (v.empty() || v.size() > 2)) return nullptr;
  const engine::Json& name = listed ? v[0] : v;
  if (!name.is_string()) return nullptr;
  const auto& operations = ActionOperations();
  auto op = std::find_if(operations.begin(), operations.end(),
                         [&](const ActionOperation& o) { return o.name == name.get<std::string>(); });
  // The names come from the table itself, so the message lists what can really be asked for.
  if (op == operations.end()) {
    std::string names;
    for (const ActionOperation& o : operations) names += (names.empty() ? "" : ", ") + std::string(o.name);
    return *why = "no operation " + engine::dumpJson(name) + "; the operations are " + names, nullptr;
  }
  const bool given = listed && v.size() == 2;
  // A null value stands in for an argument left out, so the type tests below refuse it: "Pin"
  // alone gets the message that it takes true or false.
  const engine::Json none;
  const engine::Json& argument = given ? v[1] : none;
  switch (op->argument) {
    case ActionArgument::None:
      // An argument that would have no effect is an error, so ["Flip", true] is refused.
      if (given) return *why = std::string(op->name) + " takes no argument", nullptr;
      return std::make_unique<ActionStep>(*op, false, 0.0f);
    case ActionArgument::Flag:
      if (!argument.is_boolean())
        return *why = std::string(op->name) + " takes true or false, as in [\"" + op->name + "\", true]", nullptr;
      return std::make_unique<ActionStep>(*op, argument.get<bool>(), 0.0f);
    case ActionArgument::Number:
      // The finite test comes after the type test, as reading a float needs a number.
      if (!argument.is_number() || !std::isfinite(argument.get<float>()))
        return *why = std::string(op->name) + " takes a number, as in [\"" + op->name + "\", 2]", nullptr;
      return std::make_unique<ActionStep>(*op, false, argument.get<float>());
  }
  return nullptr;
}

// The left button pressed on a named object, held `frames` frames, then let go; where the
// object is comes from the frame the step begins in.
class ObjectPressStep : public MouseStep {
 public:
  ObjectPressStep(ObjectPath path, int frames) : path_(std::move(path)), frames_(frames) {}
  bool Begin(GameMgr& root, std::string* why) override {
    // Throws when the object cannot be pressed, before any event is injected. The point is kept
    // from here on, so the press does not follow an object that moves.
    at_ = ScreenPointOf(root, path_);
    return MouseStep::Begin(root, why);
  }

 protected:
  bool Act(engine::InputSystem& input, int frame) override {
    if (frame == 0) Down(input, at_);
    // With 1 frame the button goes down in frame 0 and up in frame 1; with 30 it goes up in frame
    // 30.
    if (frame < frames_) return true;
    Up(input);
    return false;
  }

 private:
  ObjectPath path_;
  int frames_;
  engine::Vec2 at_{0.0f};
};

std::unique_ptr<ScriptStep> ParseTap(const engine::Json& v, std::string* why) {
  if (v.is_string()) {
    // A tap on a path is a hold of one frame. A malformed path puts its own reason in *why, which
    // ParseScript then uses.
    auto path = ParseObjectPath(v, why);
    return path ? std::make_unique<ObjectPressStep>(std::move(*path), 1) : nullptr;
  }
  if (auto at = ScreenFraction(v)) return std::make_unique<ButtonStep>(*at, true);
  return nullptr;
}

std::unique_ptr<ScriptStep> ParseHold(const engine::Json& v, std::string* why) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_string()) return nullptr;
  // At least 1, so the press and the release fall in different frames.
  auto frames = WholeNumber(v[1], 1, kMaxGestureFrames);
  if (!frames) return nullptr;
  auto path = ParseObjectPath(v[0], why);
  return path ? std::make_unique<ObjectPressStep>(std::move(*path), *frames) : nullptr;
}

std::unique_ptr<ScriptStep> ParsePress(const engine::Json& v, std::string*) {
  // The button stays down after this step, until a later one lets it go.
  if (auto at = ScreenFraction(v)) return std::make_unique<ButtonStep>(*at, false);
  return nullptr;
}

std::unique_ptr<ScriptStep> ParseRelease(const engine::Json& v, std::string*) {
  // No point is given, so the release happens where the pointer is.
  if (v.is_boolean() && v.get<bool>()) return std::make_unique<ButtonStep>(std::nullopt, true);
  return nullptr;
}

std::unique_ptr<ScriptStep> ParseMove(const engine::Json& v, const engine::Json& options, std::string* why) {
  auto to = ScreenFraction(v);
  if (!to) return nullptr;
  // Without the option the pointer goes to the target in a single move.
  int frames = 1;
  if (options.contains("frames")) {
    auto n = WholeNumber(options["frames"], 1, kMaxGestureFrames);
    // The generic message would quote the point, which is not at fault, so the option states its
    // own reason.
    if (!n)
      return *why = "expected \"frames\": a whole number of frames from 1, not " + engine::dumpJson(options["frames"]),
             nullptr;
    frames = *n;
  }
  // With no starting point the step neither presses nor lets go, so a button held by an earlier
  // press stays held.
  return std::make_unique<MoveStep>(std::nullopt, *to, frames);
}

std::unique_ptr<ScriptStep> ParseDrag(const engine::Json& v, std::string*) {
  if (!v.is_array() || v.size() != 3) return nullptr;
  auto from = ScreenFraction(v[0]);
  auto to = ScreenFraction(v[1]);
  auto frames = WholeNumber(v[2], 1, kMaxGestureFrames);
  // Tested together, after all three are read: a wrong value in any place gives the same generic
  // message.
  if (!from || !to || !frames) return nullptr;
  return std::make_unique<MoveStep>(*from, *to, *frames);
}

std::unique_ptr<ScriptStep> ParseWheel(const engine::Json& v, std::string*) {
  auto notches = WholeNumber(v, -kMaxNotches, kMaxNotches);
  // 0 is refused because it would turn no notch.
  if (!notches || *notches == 0) return nullptr;
  return std::make_unique<WheelStep>(*notches);
}

std::unique_ptr<ScriptStep> ParseSelect(const engine::Json& v, std::string*) {
  // Takes a descendant too, so [0, "Head"] selects that part and not the object's root.
  if (auto address = ParsePlacedAddress(v)) return std::make_unique<SelectStep>(std::move(*address));
  return nullptr;
}

// With the chosen tool, a player's drag from one placed object's screen point to another's:
// pressed on the first, moved over 20 frames, let go in the frame after the last move.
class ConnectStep : public MouseStep {
 public:
  static constexpr int kMoves = 20;
  ConnectStep(PlacedAddress from, PlacedAddress to) : fromAddress_(std::move(from)), toAddress_(std::move(to)) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    // The arena's own camera is used, not the game's mainCamera that paths are measured with.
    const engine::Camera* cam = gameplay->mainCam.get();
    if (!cam) return *why = "the arena has no camera", false;
    // Both points are worked out before the button goes down, so a lookup that throws leaves no
    // drag half done. They stay fixed while the drag runs.
    auto screen = [&](const PlacedAddress& address) {
      const engine::Vec3 p = cam->worldToScreenPoint(FindPlaced(root, address).transform().position());
      return engine::Vec2(p.x, p.y);
    };
    from_ = screen(fromAddress_);
    to_ = screen(toAddress_);
    return MouseStep::Begin(root, why);
  }

 protected:
  bool Act(engine::InputSystem& input, int frame) override {
    if (frame == 0) return Down(input, from_), true;
    if (frame <= kMoves) {
      // Frame 10 is halfway, frame 20 is on the target, and the button is let go in frame 21.
      input.injectMouseMove(from_ + (to_ - from_) * (float(frame) / float(kMoves)));
      return true;
    }
    Up(input);
    return false;
  }

 private:
  PlacedAddress fromAddress_;
  PlacedAddress toAddress_;
  engine::Vec2 from_{0.0f};
  engine::Vec2 to_{0.0f};
};

std::unique_ptr<ScriptStep> ParseConnect(const engine::Json& v, std::string*) {
  if (!v.is_array() || v.size() != 2) return nullptr;
  auto from = ParsePlacedAddress(v[0]);
  auto to = ParsePlacedAddress(v[1]);
  if (!from || !to) return nullptr;
  return std::make_unique<ConnectStep>(std::move(*from), std::move(*to));
}

// Sets the team of the selected body part's human, as the HUD's team panel does.
class TeamStep : public ScriptStep {
 public:
  explicit TeamStep(TeamLivingType team) : team_(team) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    engine::GameObject* selected = gameplay->objectSelected.get();
    auto* part = selected ? selected->getComponent<BaseBodyPartController>() : nullptr;
    // Two causes, two messages: nothing selected, or a selected object that is not a body part.
    if (!part) {
      *why = selected ? "the selected object " + selected->name() + " is not a body part" : "nothing is selected";
      return false;
    }
    part->SetHumanTeam(team_);
    return true;
  }

 private:
  TeamLivingType team_;
};

std::unique_ptr<ScriptStep> ParseTeam(const engine::Json& v, std::string*) {
  // Only the spelling of the enum counts, so "red" is refused where "Red" is taken.
  if (auto team = NameOf<TeamLivingType>(v)) return std::make_unique<TeamStep>(*team);
  return nullptr;
}

std::unique_ptr<ScriptStep> ParseSpawnTemplate(const engine::Json& v, std::string*) {
  // One flat list: the path, then x and y, with z set to 0 below.
  if (!v.is_array() || v.size() != 3 || !v[0].is_string() || !v[1].is_number() || !v[2].is_number()) return nullptr;
  const engine::Vec3 at(v[1].get<float>(), v[2].get<float>(), 0.0f);
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return nullptr;
  return std::make_unique<SpawnTemplateStep>(v[0].get<std::string>(), at);
}

std::unique_ptr<ScriptStep> ParseShatter(const engine::Json& v, std::string*) {
  // Whether the object exists is not known yet; FindPlaced checks that when the step begins.
  if (!v.is_number_integer() || v.get<std::int64_t>() < 0) return nullptr;
  return std::make_unique<ShatterStep>(static_cast<size_t>(v.get<std::int64_t>()));
}

// A selection button of the HUD: delete or undo.
class SelectionButtonStep : public ScriptStep {
 public:
  // Holding the method as a pointer lets delete and undo share one class.
  explicit SelectionButtonStep(void (GameplayMgr::*press)()) : press_(press) {}
  bool Begin(GameMgr& root, std::string* why) override {
    GameplayMgr* gameplay = Gameplay(root, why);
    if (!gameplay) return false;
    (gameplay->*press_)();
    return true;
  }

 private:
  void (GameplayMgr::*press_)();
};

std::unique_ptr<ScriptStep> ParseSelectionButton(const engine::Json& v, void (GameplayMgr::*press)()) {
  // false is refused, so a step that would do nothing cannot slip into a script.
  if (v.is_boolean() && v.get<bool>()) return std::make_unique<SelectionButtonStep>(press);
  return nullptr;
}
std::unique_ptr<ScriptStep> ParseDelete(const engine::Json& v, std::string*) {
  return ParseSelectionButton(v, &GameplayMgr::DestroyObjectSelected);
}
std::unique_ptr<ScriptStep> ParseUndo(const engine::Json& v, std::string*) {
  return ParseSelectionButton(v, &GameplayMgr::Undo);
}

std::string KindNames() {
  std::string out;
  // Taken from the table, so a kind added there shows up in the message as well.
  for (const ScriptStepKind& k : ScriptStepKinds()) out += (out.empty() ? "" : ", ") + k.name;
  return out;
}

std::string OptionNames(const ScriptStepKind& kind) {
  // Begins with a separator because the caller appends it to the end of its own sentence.
  if (kind.options.empty()) return "; " + kind.name + " takes none";
  std::string out;
  for (const std::string& o : kind.options) out += (out.empty() ? "" : ", ") + o;
  return "; " + kind.name + " takes " + out;
}

}  // namespace

// 3 and [3] address the object itself, [3, "Head"] a descendant of it. An empty descendant means
// the root, so [3, ""] is refused and not read as the same thing.
std::optional<PlacedAddress> ParsePlacedAddress(const engine::Json& value) {
  const bool listed = value.is_array();
  if (listed && (value.empty() || value.size() > 2)) return std::nullopt;
  auto index = WholeNumber(listed ? value[0] : value, 0, INT32_MAX);
  if (!index) return std::nullopt;
  PlacedAddress address{*index, {}};
  if (listed && value.size() == 2) {
    if (!value[1].is_string() || value[1].get<std::string>().empty()) return std::nullopt;
    address.descendant = value[1].get<std::string>();
  }
  return address;
}

// Either returns a live object or throws, so callers need no null test. uiEvents catches the
// refusal and fails the step with its text.
engine::GameObject& FindPlaced(GameMgr& root, const PlacedAddress& address) {
  GameplayMgr* gameplay = root.gameplayMgr.get();
  // This refusal names its exit code itself; the ones below leave it to the default.
  if (!gameplay) throw ScriptRefusal("the game has no GameplayMgr", 1);
  const auto& placed = gameplay->allObjects;
  const size_t n = placed.size();
  // With 2 placed, index 2 is refused and the message says "2 placed, from 0".
  if (size_t(address.index) >= n)
    throw ScriptRefusal("no placed object " + std::to_string(address.index) + ": " +
                        (n == 0 ? std::string("none is placed") : std::to_string(n) + " placed, from 0"));
  engine::GameObject* obj = placed[size_t(address.index)].first.get();
  // An entry can outlive its object: the index is in range but its reference is empty, which is
  // told apart from an index never used.
  if (!obj) throw ScriptRefusal("placed object " + std::to_string(address.index) + " is gone");
  if (address.descendant.empty()) return *obj;
  // Searches below the object's transform by name.
  engine::Transform* found = TransformExtension::FindTransformRecursive(obj->transform(), address.descendant);
  if (!found)
    throw ScriptRefusal("placed object " + std::to_string(address.index) + " (" + obj->name() +
                        ") has no descendant \"" + address.descendant + "\"");
  return found->gameObject();
}

// The one list of steps: ParseScript finds parsers in it and the messages take names and forms
// from it. It is built on first use and not changed after, so pointers to its entries stay good. A
// kind has either a plain parser or, like "move", a null there and a parser that takes options.
const std::vector<ScriptStepKind>& ScriptStepKinds() {
  static const std::vector<ScriptStepKind> kinds = {
      {"play", "a map name such as \"Map2\"", &ParsePlay},
      {"choose", "[category, item] such as [\"FireArm\", \"Pistol\"]", &ParseChoose},
      {"spawn", "a world point [x, y]", &ParseSpawn},
      {"wait", "a whole number of frames, 0 or more", &ParseWait},
      {"spawnTemplate", "[template, x, y] such as [\"Tests/ShatterCube\", 0, 2]", &ParseSpawnTemplate},
      {"shatter", "the index of a registered object, from 0", &ParseShatter},
      {"tap", kScreenPointForm, &ParseTap},
      {"press", kScreenPointForm, &ParsePress},
      {"move", std::string(kScreenPointForm) + ", with \"frames\": n to spread it", nullptr, {"frames"}, &ParseMove},
      {"release", "true", &ParseRelease},
      {"drag", "[from, to, frames] such as [[0.7, 0.6], [0.35, 0.6], 40], points as fractions of the screen",
       &ParseDrag},
      {"connect",
       "[from, to], two placed objects n or [n, \"descendant\"], such as [[0, \"Head\"], [1, \"Head\"]]: a drag "
       "between them with the chosen tool",
       &ParseConnect},
      {"wheel", "a whole number of notches but 0, positive away from the user (zoom in)", &ParseWheel},
      {"select", kPlacedAddressForm, &ParseSelect},
      {"delete", "true", &ParseDelete},
      {"undo", "true", &ParseUndo},
      {"action",
       "[operation, argument] such as [\"Resize\", 2] or [\"Pin\", true], or an operation alone such as \"Flip\"",
       &ParseAction},
      {"team", "a team Red, Green, Yellow or None, for the selected body part", &ParseTeam},
      {"burn", kBodyPartStepForm, &ParseBurn},
      {"freeze", kBodyPartStepForm, &ParseFreeze},
      {"wound", kBodyPartStepForm, &ParseWound},
      {"save", kMapSlotForm, &ParseSave},
      {"load", kMapSlotForm, &ParseLoad},
      {"clear", "true", &ParseClear},
      {"click", kClickStepForm, &ParseClick},
      {"level", kLevelStepForm, &ParseLevel},
      {"hold", kHoldStepForm, &ParseHold},
      {"key", kKeyStepForm, &ParseKey},
      {"dress", kDressStepForm, &ParseDress},
  };
  return kinds;
}

// All or nothing: the first bad step fills *error and ends the parse, so no script runs with part
// of its steps.
std::optional<Script> ParseScript(std::string_view text, const std::string& file, std::string* error) {
  const std::string where = "script " + file + ": ";
  std::string why;
  std::optional<engine::Json> json = engine::parseJson(text, &why);
  if (!json) return *error = where + why, std::nullopt;
  if (!json->is_array())
    return *error = where + "expected a list of steps such as [{\"play\": \"Map1\"}, {\"wait\": 30}]", std::nullopt;
  Script script;
  script.file = file;
  for (size_t i = 0; i < json->size(); ++i) {
    const engine::Json& step = (*json)[i];
    // Steps are counted from 1 in messages, while the index runs from 0.
    std::string label = "step " + std::to_string(i + 1);
    const std::string one = ": expected one kind of step and its value, such as {\"wait\": 30}";
    if (!step.is_object() || step.empty()) return *error = where + label + one, std::nullopt;
    // The kind is the one key naming a kind; the others must be its options.
    const ScriptStepKind* found = nullptr;
    std::string kind;
    for (const auto& [key, value] : step.items())
      for (const ScriptStepKind& k : ScriptStepKinds())
        if (k.name == key) {
          // Two kinds in one object, such as "wait" and "tap", leave no order to play them in.
          if (found) return *error = where + label + one, std::nullopt;
          found = &k, kind = key;
        }
    // A single unknown key is surely meant as the kind, so it can be named in the message. With
    // several keys and no kind among them there is no telling which was meant, and the general
    // message is given.
    if (!found && step.size() == 1) kind = step.begin().key();
    if (!found && step.size() != 1) return *error = where + label + one, std::nullopt;
    label += " (" + kind + ")";
    if (!found) return *error = where + label + ": unknown step; the steps are " + KindNames(), std::nullopt;
    engine::Json options = engine::Json::object();
    for (const auto& [key, value] : step.items()) {
      if (key == kind) continue;
      // Refusing unknown options here means that a plain parser, which never sees the options,
      // cannot drop one silently.
      if (std::find(found->options.begin(), found->options.end(), key) == found->options.end())
        return *error = where + label + ": no option \"" + key + "\"" + OptionNames(*found), std::nullopt;
      options[key] = value;
    }
    // Emptied for each step, because an empty reason is what calls for the generic message below.
    why.clear();
    const engine::Json& value = step[kind];
    std::unique_ptr<ScriptStep> made =
        found->parseWithOptions ? found->parseWithOptions(value, options, &why) : found->parse(value, &why);
    if (!made) {
      // Only when the parser gave no reason of its own; a more exact one is kept.
      if (why.empty()) why = "expected " + found->form + ", not " + engine::dumpJson(value);
      return *error = where + label + ": " + why, std::nullopt;
    }
    // Both are moved: the label and the step now belong to the script's entry.
    script.steps.push_back({std::move(label), std::move(made)});
  }
  return script;
}

std::optional<Script> LoadScript(const std::string& file, std::string* error) {
  std::string why;
  // The size limit is passed to the read, so too long a file fails here and is never parsed.
  std::optional<std::string> text = engine::files::readText(file, kMaxScriptBytes, &why);
  if (!text) return *error = "script " + file + ": cannot read it: " + why, std::nullopt;
  return ParseScript(*text, file, error);
}

ScriptPlayer::ScriptPlayer(engine::App& app, Script script) : app_(app), script_(std::move(script)) {
  // The budget counts from the first step, not through the loading wait.
  app_.holdFrameBudget();
}

std::string ScriptPlayer::current() const {
  // Empty before the first step and after the last, so the index is never used out of range.
  return started_ && next_ < script_.steps.size() ? script_.steps[next_].label : std::string();
}

void ScriptPlayer::Fail(const std::string& label, const std::string& why, int exitCode) {
  engine::log::error("script " + script_.file + ": " + label + ": " + why);
  // The quit is only a request and frames may still come; this flag makes uiEvents return at once
  // in them.
  failed_ = true;
  exitCode_ = exitCode;
  app_.requestQuit();
}

// Called again and again, it does as much as it can each time and returns when something has to
// wait. started_, next_, begun_ and waited_ carry its place from one call to the next.
void ScriptPlayer::uiEvents() {
  if (failed_ || (started_ && finished())) return;
  GameMgr* root = GameMgr::instance();
  if (!started_) {
    // The game object and its popups may not exist yet while loading, so a null counts as not
    // ready and not as a failure.
    if (!root || !root->popupMgr || !root->popupMgr->CheckPopupActive(UIName::UIHome)) {
      // The budget is held until the home screen: a game that never gets there ends the run.
      if (++waited_ > kHomePatienceFrames) Fail("before step 1", "the home screen was not shown");
      return;
    }
    started_ = true;
    // Done once, as started_ is now set, so the wait for the home screen takes nothing from the
    // script's frames.
    app_.restartFrameBudget();
    engine::log::info("script " + script_.file + ": the home screen is shown; " + std::to_string(script_.steps.size()) +
                      " steps");
  }
  // Null was allowed while loading; from here on it ends the run.
  if (!root) return Fail(current(), "the game is gone");
  // Steps that finish at once follow each other within one call: {"wait": 0} lets the next one
  // begin in the same frame.
  while (next_ < script_.steps.size()) {
    Script::Entry& e = script_.steps[next_];
    std::string why;
    try {
      if (!begun_) {
        // Keeps Begin to one call for each step, however many frames the step takes.
        begun_ = true;
        // The counter served the wait for the home screen or the step before, so each step starts
        // from 0.
        waited_ = 0;
        if (!e.step->Begin(*root, &why)) return Fail(e.label, why);
      }
      // Asked right after Begin as well, in the same frame; the key and mouse steps compare frame
      // numbers for that reason.
      if (!e.step->Finished(*root)) {
        // A negative Patience means no limit. With 30, the first 30 unfinished checks pass and the
        // next one fails the step.
        if (e.step->Patience() >= 0 && ++waited_ > e.step->Patience()) return Fail(e.label, e.step->Stalled());
        return;
      }
    } catch (const ScriptRefusal& ex) {
      // Handled ahead of the general case so that the refusal's own exit code is passed on.
      return Fail(e.label, ex.what(), ex.exitCode());
    } catch (const std::exception& ex) {
      // An exception from the game ends the script as a failed step, with the step's label in the
      // log.
      return Fail(e.label, ex.what());
    }
    ++next_;
    // Reset together with the advance, or the next step would be asked whether it has finished
    // without ever having begun.
    begun_ = false;
  }
  // Logged when the last step ends; no quit is asked for here, unlike in Fail.
  engine::log::info("script " + script_.file + ": done");
}

}  // namespace VelmoFramework
