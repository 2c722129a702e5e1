#pragma once
// Keyframed clips played by named states. A clip's tracks drive float properties of objects
// found by path under the animator's object (local position, Euler rotation and scale, the
// active flag, colours, and any property another module registers, such as a widget's rect
// values), swap sprites, and call named events at set times.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/curve.hpp"
#include "engine/core/event.hpp"
#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/render/texture.hpp"

namespace engine {

struct AnimationTrack {
  std::string path;      // "a/b" below the animator's object; "" is the object itself
  std::string property;  // "position.x", "rotation.z", "scale.y", "active", "color.a", ...
  Curve curve;
};

struct SpriteKey {
  float time = 0.0f;
  std::string sprite;  // "sheet,name"
};

struct SpriteTrack {
  std::string path;
  std::vector<SpriteKey> keys;
};

struct AnimationEventKey {
  float time = 0.0f;
  std::string name;
  // Optional argument.
  enum class Arg : std::uint8_t { None, Bool, Int, Float, String } arg = Arg::None;
  bool boolValue = false;
  int intValue = 0;
  float floatValue = 0.0f;
  std::string stringValue;
};

class AnimationClip {
 public:
  std::string name;
  float length = 0.0f;  // the last key's time unless given
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<SpriteTrack> spriteTracks;
  std::vector<AnimationEventKey> events;  // sorted by time

  void sortEvents();
  // {"name", "length", "loop", "tracks": [{"path", "property", "interp", "keys": [[t, v] |
  // [t, v, in, out]]}], "sprites": [{"path", "keys": [[t, "sheet,name"]]}], "events":
  // [{"time", "name", "bool" | "int" | "float" | "string"}]}. Null with a message naming
  // `source` on errors; unknown keys are errors.
  static std::shared_ptr<AnimationClip> fromJson(const Json& j, std::string_view source, std::string* error = nullptr);
  // "<path>.anim.json" under the asset root; cached. Missing: null with one warning; broken:
  // null with one error.
  static std::shared_ptr<const AnimationClip> load(std::string_view resourcePath);
};
using ClipPtr = std::shared_ptr<const AnimationClip>;

// Property bindings. A binder looks at a target object and returns a setter, or an empty
// function when the object has nothing of that name; binders of one name are tried from
// the last added to the first.
using FloatSetter = std::function<void(float)>;
using FloatBinder = std::function<FloatSetter(GameObject& target)>;
using SpriteSetter = std::function<void(const SpritePtr&)>;
using SpriteBinder = std::function<SpriteSetter(GameObject& target)>;

class AnimationBindings {
 public:
  static void addFloat(std::string property, FloatBinder binder);
  static void addSprite(SpriteBinder binder);
  static FloatSetter bindFloat(GameObject& target, std::string_view property);
  static SpriteSetter bindSprite(GameObject& target);
};

// Components on an animator's object that want its clips' events derive from this as well.
class AnimationEventListener {
 public:
  virtual ~AnimationEventListener() = default;
  virtual void onAnimationEvent(std::string_view /*name*/) {}
};

class Animator : public Component {
 public:
  static void reflect(Reflector<Animator>& r);

  float speed = 1.0f;
  // Real time instead of game time (the HUD animates while paused).
  bool useRealTime = false;

  struct State {
    std::string name;
    ClipPtr clip;
    float speed = 1.0f;
  };
  struct Transition {
    std::string from;  // "" from any state
    std::string to;
    std::string parameter;
    bool value = true;
    float exitTime = -1.0f;  // normalised; below 0 leaves at once
  };

  void addState(std::string name, ClipPtr clip, float stateSpeed = 1.0f);
  bool hasState(std::string_view name) const;
  const State* state(std::string_view name) const;
  void setDefaultState(std::string name) { defaultState_ = std::move(name); }
  void addTransition(Transition t) { transitions_.push_back(std::move(t)); }
  // {"states": [{"name", "clip": path | {clip}, "speed"}], "default", "parameters": {"name":
  // bool}, "transitions": [{"from", "to", "parameter", "value", "exitTime"}]}.
  bool loadController(const Json& j, std::string_view source, std::string* error = nullptr);
  // "<path>.controller.json" under the asset root.
  bool loadControllerFile(std::string_view resourcePath);
  // The controller the template names ("controller"), loaded when the animator is enabled.
  const std::string& controllerPath() const { return controllerPath_; }

  // Starts a state at a normalised time (0 the start, 1 the end) and shows that pose now.
  // An unknown state logs a warning and changes nothing.
  void play(std::string_view stateName, float normalizedTime = 0.0f);
  void stopPlayback() { current_ = -1; }
  bool isPlaying() const { return current_ >= 0 && !finished_; }
  const std::string& currentStateName() const;
  // The clip of the playing state (layer 0), or "".
  const std::string& currentClipName() const;
  float normalizedTime() const;
  float stateTime() const { return time_; }

  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;

  // Advances by dt seconds of the animator's clock (times both speeds), fires events,
  // applies the pose and takes transitions. The render system calls it every frame.
  void update(float dt);

  // Declares that `receiver` answers an event name; with a function, that function is
  // called too while the receiver is active and enabled. Every AnimationEventListener on
  // the object also gets onAnimationEvent(name). A name no one declared is logged once.
  void registerEvent(std::string name, Component* receiver, std::function<void(const AnimationEventKey&)> fn = {});
  // The event being delivered (its argument), during onAnimationEvent.
  const AnimationEventKey* currentEvent() const { return currentEvent_; }

  // Raised with the state name when a non-looping state reaches its end.
  Event<const std::string&> ended;

  void onEnable() override;
  void onDisable() override;
  ~Animator() override;
  void copyFrom(const Component& source) override;

 private:
  struct Binding {
    int track;
    FloatSetter set;
    int rotationGroup = -1;  // Euler components gather per target
    int axis = 0;
  };
  struct RotationGroup {
    Ref<GameObject> object;
    Vec3 euler;
    bool dirty = false;
  };
  struct SpriteBinding {
    int track;
    SpriteSetter set;
    int lastKey = -1;
  };
  void bind();
  void applyPose();
  // False when a handler destroyed the animator (or its object), or freed it: the caller
  // returns at once without touching it. When `running`, an animator that a handler left
  // inactive or disabled fires nothing more.
  bool fireEvents(float from, float to, bool inclusiveStart, bool running);
  bool fire(const AnimationEventKey& e);
  void checkTransitions();
  const AnimationClip* clip() const;

  std::vector<State> states_;
  std::vector<Transition> transitions_;
  std::vector<std::pair<std::string, bool>> params_;
  std::string defaultState_;
  std::string controllerPath_;
  int current_ = -1;
  float time_ = 0.0f;
  bool fresh_ = false;
  bool finished_ = false;
  bool endRaised_ = false;
  std::vector<Binding> bindings_;
  std::vector<RotationGroup> rotations_;
  std::vector<SpriteBinding> spriteBindings_;
  int boundState_ = -1;
  struct Handler {
    std::string name;
    Ref<Component> receiver;
    std::function<void(const AnimationEventKey&)> fn;
  };
  std::vector<Handler> handlers_;
  std::set<std::string, std::less<>> warned_;
  const AnimationEventKey* currentEvent_ = nullptr;
  Scene* animScene_ = nullptr;
  int animSlot_ = -1;
  // Set by the destructor: an event handler may free this animator (an immediate destroy of
  // its object), and the code below the handler reads this flag, not the animator.
  std::shared_ptr<bool> freed_ = std::make_shared<bool>(false);
};

}  // namespace engine
