/*
 * Parses keyframed clips and controllers from JSON, then plays named states by sampling tracks
 * onto objects, swapping sprites and firing events. Data runs from parsed JSON to a shared, cached
 * clip, then through setters bound to the objects the tracks name, which write the pose each
 * update. An index into the state list says what is playing, and the setters belong to that index,
 * so a change of state or clip must lead to a new bind before the next pose. Event handlers run in
 * the middle of an update and may switch states, disable the animator or free it, so control is
 * checked again after each one.
 */
#include "engine/render/animator.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/assets/resources.hpp"
#include "engine/core/listeners.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/sprites.hpp"
#include "engine/render/text_renderer.hpp"

namespace engine {

// ---- clips ----

void AnimationClip::sortEvents() {
  // The stable sort keeps events that share a time in the order they were listed, which is also
  // the order they fire in.
  std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

namespace {
// Expects an object, so callers check is_object() first. It stops at the first key outside the
// list and leaves its name in `bad`; on success `bad` is untouched.
bool knownKeys(const Json& j, std::initializer_list<const char*> keys, std::string& bad) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (const char* k : keys) ok = ok || it.key() == k;
    if (!ok) {
      bad = it.key();
      return false;
    }
  }
  return true;
}
}  // namespace

// Stops at the first problem and returns null, with `error` holding the source and the position,
// such as "tracks[2].property". The clip is only handed out once everything has parsed, so a
// caller doesn't see half a clip.
std::shared_ptr<AnimationClip> AnimationClip::fromJson(const Json& j, std::string_view source, std::string* error) {
  auto fail = [&](const std::string& what) -> std::shared_ptr<AnimationClip> {
    if (error) *error = std::string(source) + ": " + what;
    return nullptr;
  };
  if (!j.is_object()) return fail("expected an object");
  std::string bad;
  if (!knownKeys(j, {"name", "length", "loop", "tracks", "sprites", "events"}, bad))
    return fail("unknown key \"" + bad + "\"");
  auto c = std::make_shared<AnimationClip>();
  // A missing or non-text name falls back to the source label; callers that know a better name
  // overwrite it when the JSON has no "name".
  c->name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : std::string(source);
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) return fail("loop: expected true or false");
    c->loop = j["loop"].get<bool>();
  }
  // Collects the latest time among curve ends, sprite keys and events. Starting at 0 keeps a
  // derived length from going negative.
  float last = 0.0f;
  if (j.contains("tracks")) {
    if (!j["tracks"].is_array()) return fail("tracks: expected an array");
    for (size_t i = 0; i < j["tracks"].size(); ++i) {
      const Json& t = j["tracks"][i];
      std::string at = "tracks[" + std::to_string(i) + "]";
      if (!t.is_object()) return fail(at + ": expected an object");
      if (!knownKeys(t, {"path", "property", "interp", "keys"}, bad)) return fail(at + ": unknown key \"" + bad + "\"");
      AnimationTrack tr;
      if (t.contains("path")) {
        if (!t["path"].is_string()) return fail(at + ".path: expected text");
        tr.path = t["path"].get<std::string>();
      }
      if (!t.contains("property") || !t["property"].is_string()) return fail(at + ".property: expected text");
      tr.property = t["property"].get<std::string>();
      // Repacks the track's two curve fields into an object of their own so the curve reader
      // doesn't see "path" and "property". A missing "interp" becomes "Linear" and missing "keys"
      // an empty array.
      Json curve = Json::object();
      curve["interp"] = t.contains("interp") ? t["interp"] : Json("Linear");
      curve["keys"] = t.contains("keys") ? t["keys"] : Json::array();
      if (!readJson(curve, tr.curve)) return fail(at + ": bad keys or interpolation");
      last = std::max(last, tr.curve.endTime());
      c->tracks.push_back(std::move(tr));
    }
  }
  if (j.contains("sprites")) {
    if (!j["sprites"].is_array()) return fail("sprites: expected an array");
    for (size_t i = 0; i < j["sprites"].size(); ++i) {
      const Json& t = j["sprites"][i];
      std::string at = "sprites[" + std::to_string(i) + "]";
      if (!t.is_object()) return fail(at + ": expected an object");
      if (!knownKeys(t, {"path", "keys"}, bad)) return fail(at + ": unknown key \"" + bad + "\"");
      SpriteTrack st;
      if (t.contains("path")) st.path = t["path"].is_string() ? t["path"].get<std::string>() : std::string();
      if (!t.contains("keys") || !t["keys"].is_array())
        return fail(at + ".keys: expected [[time, \"sheet,name\"], ...]");
      for (auto& k : t["keys"]) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_string())
          return fail(at + ".keys: expected [[time, \"sheet,name\"], ...]");
        st.keys.push_back({k[0].get<float>(), k[1].get<std::string>()});
        last = std::max(last, st.keys.back().time);
      }
      // Sprite lookup takes the last key at or before the current time, so it relies on this
      // order. Of two keys with equal times, the one listed later is shown.
      std::stable_sort(st.keys.begin(), st.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
      c->spriteTracks.push_back(std::move(st));
    }
  }
  if (j.contains("events")) {
    if (!j["events"].is_array()) return fail("events: expected an array");
    for (size_t i = 0; i < j["events"].size(); ++i) {
      const Json& e = j["events"][i];
      std::string at = "events[" + std::to_string(i) + "]";
      if (!e.is_object()) return fail(at + ": expected an object");
      if (!knownKeys(e, {"time", "name", "bool", "int", "float", "string"}, bad))
        return fail(at + ": unknown key \"" + bad + "\"");
      AnimationEventKey k;
      if (!e.contains("time") || !e["time"].is_number()) return fail(at + ".time: expected a number");
      if (!e.contains("name") || !e["name"].is_string()) return fail(at + ".name: expected text");
      k.time = e["time"].get<float>();
      k.name = e["name"].get<std::string>();
      // An event carries at most one argument. If several are given, the first of bool, int, float
      // and string is taken and the others are not looked at.
      if (e.contains("bool")) {
        if (!e["bool"].is_boolean()) return fail(at + ".bool: expected true or false");
        k.arg = AnimationEventKey::Arg::Bool;
        k.boolValue = e["bool"].get<bool>();
      } else if (e.contains("int")) {
        if (!e["int"].is_number_integer()) return fail(at + ".int: expected a whole number");
        k.arg = AnimationEventKey::Arg::Int;
        k.intValue = e["int"].get<int>();
      } else if (e.contains("float")) {
        if (!e["float"].is_number()) return fail(at + ".float: expected a number");
        k.arg = AnimationEventKey::Arg::Float;
        k.floatValue = e["float"].get<float>();
      } else if (e.contains("string")) {
        if (!e["string"].is_string()) return fail(at + ".string: expected text");
        k.arg = AnimationEventKey::Arg::String;
        k.stringValue = e["string"].get<std::string>();
      }
      last = std::max(last, k.time);
      c->events.push_back(std::move(k));
    }
  }
  c->sortEvents();
  // A given length wins over the derived one, even when shorter. With curves ending at 1.0 and an
  // event at 1.5 the derived length is 1.5; a given length of 1.0 would mean that event is never
  // reached.
  if (j.contains("length")) {
    if (!j["length"].is_number() || j["length"].get<float>() < 0.0f) return fail("length: expected a number >= 0");
    c->length = j["length"].get<float>();
  } else {
    c->length = last;
  }
  return c;
}

namespace {
// Holds failed loads as null entries too, which is why a missing or broken clip is reported once
// and not on each request. Clearing the resource caches empties it, and the next request reads the
// file again. The mutex guards the map alone, while the clips are shared and const.
struct ClipCache {
  std::mutex mutex;
  std::map<std::string, ClipPtr, std::less<>> clips;
  ClipCache() {
    Resources::onClearCaches([this] {
      std::lock_guard lock(mutex);
      clips.clear();
    });
  }
};
// The constructor's hook captures `this`, so the object is allocated once and never deleted.
ClipCache& clipCache() {
  static ClipCache* c = new ClipCache();  // outlives the resource hooks that call it
  return *c;
}

// Loads "<path><suffix>" under the asset root; one message per path.
std::optional<Json> loadAssetJson(std::string_view path, std::string_view suffix, std::string_view kind) {
  // A path that can't be normalized is reported as missing under the spelling the caller used;
  // later messages use the normalized path.
  auto norm = Resources::normalize(path);
  if (!norm) {
    log::warn("missing " + std::string(kind) + " resource \"" + std::string(path) + "\"");
    return std::nullopt;
  }
  auto file = Resources::root() / (*norm + std::string(suffix));
  auto text = readFileBytes(file);
  if (!text) {
    log::warn("missing " + std::string(kind) + " resource \"" + *norm + "\"");
    return std::nullopt;
  }
  std::string err;
  auto j = parseJson(*text, &err);
  // A parse failure is logged here and comes back as an empty optional, so callers needn't report
  // it again.
  if (!j) log::error(Resources::displayName(file) + ": " + err);
  return j;
}
}  // namespace

ClipPtr AnimationClip::load(std::string_view resourcePath) {
  auto& c = clipCache();
  {
    // The lock covers just the lookup and is released before file reading and parsing. Two threads
    // that miss together may both parse the file, and the emplace below keeps the first entry.
    std::lock_guard lock(c.mutex);
    if (auto it = c.clips.find(resourcePath); it != c.clips.end()) return it->second;
  }
  ClipPtr clip;
  if (auto j = loadAssetJson(resourcePath, ".anim.json", "animation clip")) {
    std::string err;
    auto file = Resources::displayName(Resources::root() / (std::string(resourcePath) + ".anim.json"));
    auto made = fromJson(*j, file, &err);
    if (!made) log::error(err);
    else if (!j->contains("name")) made->name = std::string(resourcePath.substr(resourcePath.rfind('/') + 1));
    clip = made;
  }
  std::lock_guard lock(c.mutex);
  // Stores null as well when loading failed. The key is the path as the caller wrote it, not the
  // normalized form.
  c.clips.emplace(std::string(resourcePath), clip);
  return clip;
}

// ---- bindings ----

namespace {
// Names may repeat in `floats`. Both lists are walked front to back, so position in the list is
// priority.
struct BindingTable {
  std::vector<std::pair<std::string, FloatBinder>> floats;
  std::vector<SpriteBinder> sprites;
};

// Turns a function on a Transform and a value into a binder. The setter holds a Ref instead of a
// pointer, so once the target is destroyed its writes do nothing.
template <class F>
FloatBinder onTransform(F f) {
  return [f](GameObject& o) -> FloatSetter {
    Ref<GameObject> r(&o);
    return [r, f](float v) {
      if (GameObject* g = r.get()) f(g->transform(), v);
    };
  };
}

// Channels 0 to 3 are r, g, b and a. The component is chosen once at bind time: a sprite renderer
// first, then text, then any renderer's material; with none the empty setter lets the next binder
// of that name try. Each write reads the current colour and changes one channel, so separate
// tracks for "color.r" and "color.a" on one object don't undo each other.
FloatBinder colorBinder(int channel) {
  return [channel](GameObject& o) -> FloatSetter {
    auto setc = [channel](Color c, float v) {
      (&c.r)[channel] = v;
      return c;
    };
    if (auto* s = o.getComponent<SpriteRenderer>()) {
      Ref<SpriteRenderer> r(s);
      return [r, setc](float v) {
        if (auto* p = r.get()) p->setColor(setc(p->color(), v));
      };
    }
    if (auto* t = o.getComponent<TextRenderer>()) {
      Ref<TextRenderer> r(t);
      return [r, setc](float v) {
        if (auto* p = r.get()) p->setColor(setc(p->color(), v));
      };
    }
    if (auto* m = o.getComponent<Renderer>()) {
      Ref<Renderer> r(m);
      return [r, setc](float v) {
        if (auto* p = r.get()) p->material().setColor(setc(p->material().color(), v));
      };
    }
    return {};
  };
}

// The built-in bindings are added the first time the table is used, even when that use is a
// registration, so entries added by modules end up in front of them. Nothing here locks the table.
BindingTable& table() {
  static BindingTable bindings = [] {
    BindingTable b;
    const char* axes[3] = {"x", "y", "z"};
    // Each axis gets one position and one scale binder, both registered under two names. They read
    // the vector, replace one component and write it back, so the other two axes stay as they are.
    for (int a = 0; a < 3; ++a) {
      auto pos = onTransform([a](Transform& t, float v) {
        Vec3 p = t.localPosition();
        p[a] = v;
        t.setLocalPosition(p);
      });
      auto scl = onTransform([a](Transform& t, float v) {
        Vec3 s = t.localScale();
        s[a] = v;
        t.setLocalScale(s);
      });
      b.floats.push_back({std::string("position.") + axes[a], pos});
      b.floats.push_back({std::string("localPosition.") + axes[a], pos});
      b.floats.push_back({std::string("scale.") + axes[a], scl});
      b.floats.push_back({std::string("localScale.") + axes[a], scl});
    }
    // A curve value above 0.5 means active. On a linear ramp from 0 to 1, the object is still
    // inactive at exactly 0.5 and turns active just after it.
    b.floats.push_back({"active", [](GameObject& o) -> FloatSetter {
                          Ref<GameObject> r(&o);
                          return [r](float v) {
                            if (GameObject* g = r.get()) g->setActive(v > 0.5f);
                          };
                        }});
    const char* ch[4] = {"r", "g", "b", "a"};
    for (int c = 0; c < 4; ++c) b.floats.push_back({std::string("color.") + ch[c], colorBinder(c)});
    b.floats.push_back({"alpha", colorBinder(3)});
    b.sprites.push_back([](GameObject& o) -> SpriteSetter {
      auto* s = o.getComponent<SpriteRenderer>();
      if (!s) return {};
      Ref<SpriteRenderer> r(s);
      return [r](const SpritePtr& sp) {
        if (auto* p = r.get()) p->setSprite(sp);
      };
    });
    return b;
  }();
  return bindings;
}

// Returns 0, 1 or 2 for x, y or z and -1 for any other property: "rotation.z" gives 2, while
// "rotation.w" gives -1. All three prefixes lead to the local Euler angles. Binding asks this
// before the table, so a float binder registered under one of these names is not consulted.
int rotationAxis(std::string_view property) {
  for (std::string_view prefix : {"rotation.", "localEulerAngles.", "eulerAngles."}) {
    if (property.size() == prefix.size() + 1 && property.substr(0, prefix.size()) == prefix) {
      char a = property.back();
      if (a >= 'x' && a <= 'z') return a - 'x';
    }
  }
  return -1;
}
}  // namespace

void AnimationBindings::addFloat(std::string property, FloatBinder binder) {
  // Later registrations are tried first, so a module can take over a name for its types.
  auto& f = table().floats;
  f.insert(f.begin(), {std::move(property), std::move(binder)});
}

void AnimationBindings::addSprite(SpriteBinder binder) {
  auto& s = table().sprites;
  s.insert(s.begin(), std::move(binder));
}

// A binder that returns an empty setter declines the object, and the search goes on to older
// entries of the same name. A binder must not register bindings while it runs, because the insert
// would move the vector being walked.
FloatSetter AnimationBindings::bindFloat(GameObject& target, std::string_view property) {
  for (auto& [name, binder] : table().floats)
    if (name == property)
      if (FloatSetter s = binder(target)) return s;
  return {};
}

SpriteSetter AnimationBindings::bindSprite(GameObject& target) {
  for (auto& b : table().sprites)
    if (SpriteSetter s = b(target)) return s;
  return {};
}

// ---- animator ----

void Animator::reflect(Reflector<Animator>& r) {
  r.field("controller", &Animator::controllerPath_)
      .field("speed", &Animator::speed)
      .field("useRealTime", &Animator::useRealTime);
}

// Adding a name that exists replaces its clip and speed in place, so indices into the list stay
// valid. Clearing the bound index makes the next pose bind again, since the old setters hold track
// numbers of the old clip. The first state added becomes the default if none was set.
void Animator::addState(std::string name, ClipPtr clip, float stateSpeed) {
  for (auto& s : states_) {
    if (s.name == name) {
      s.clip = std::move(clip);
      s.speed = stateSpeed;
      boundState_ = -1;
      return;
    }
  }
  states_.push_back({std::move(name), std::move(clip), stateSpeed});
  if (defaultState_.empty()) defaultState_ = states_.back().name;
}

bool Animator::hasState(std::string_view name) const { return state(name) != nullptr; }

// The pointer refers into the state list, so it is good only until states are added or a
// controller is loaded.
const Animator::State* Animator::state(std::string_view name) const {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

// Everything is read into locals and checked before the members are replaced at the end, so a
// failed load leaves the animator's states and playback as they were.
bool Animator::loadController(const Json& j, std::string_view source, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = std::string(source) + ": " + what;
    return false;
  };
  if (!j.is_object()) return fail("expected an object");
  std::string bad;
  if (!knownKeys(j, {"states", "default", "parameters", "transitions"}, bad))
    return fail("unknown key \"" + bad + "\"");
  std::vector<State> states;
  if (!j.contains("states") || !j["states"].is_array()) return fail("states: expected an array");
  for (size_t i = 0; i < j["states"].size(); ++i) {
    const Json& s = j["states"][i];
    std::string at = "states[" + std::to_string(i) + "]";
    if (!s.is_object()) return fail(at + ": expected an object");
    if (!knownKeys(s, {"name", "clip", "speed"}, bad)) return fail(at + ": unknown key \"" + bad + "\"");
    if (!s.contains("name") || !s["name"].is_string()) return fail(at + ".name: expected text");
    State st;
    st.name = s["name"].get<std::string>();
    if (s.contains("speed")) {
      if (!s["speed"].is_number()) return fail(at + ".speed: expected a number");
      st.speed = s["speed"].get<float>();
    }
    if (!s.contains("clip")) return fail(at + ".clip: missing");
    // A clip given as a path may fail to load and still leave a usable controller: the state then
    // has a null clip. A clip written inline must parse, or the whole controller is refused.
    if (s["clip"].is_string()) {
      st.clip = AnimationClip::load(s["clip"].get<std::string>());
    } else {
      std::string err;
      auto c = AnimationClip::fromJson(s["clip"], std::string(source) + ": " + at + ".clip", &err);
      if (!c) {
        // The message already carries the source and position from the clip parser, so it is
        // passed on without the prefix `fail` would add.
        if (error) *error = err;
        return false;
      }
      if (!s["clip"].contains("name")) c->name = st.name;
      st.clip = c;
    }
    states.push_back(std::move(st));
  }
  std::vector<std::pair<std::string, bool>> params;
  if (j.contains("parameters")) {
    if (!j["parameters"].is_object()) return fail("parameters: expected {\"name\": bool}");
    for (auto it = j["parameters"].begin(); it != j["parameters"].end(); ++it) {
      if (!it->is_boolean()) return fail("parameters." + it.key() + ": expected true or false");
      params.push_back({it.key(), it->get<bool>()});
    }
  }
  std::vector<Transition> transitions;
  if (j.contains("transitions")) {
    if (!j["transitions"].is_array()) return fail("transitions: expected an array");
    for (size_t i = 0; i < j["transitions"].size(); ++i) {
      const Json& t = j["transitions"][i];
      std::string at = "transitions[" + std::to_string(i) + "]";
      if (!t.is_object()) return fail(at + ": expected an object");
      if (!knownKeys(t, {"from", "to", "parameter", "value", "exitTime"}, bad))
        return fail(at + ": unknown key \"" + bad + "\"");
      Transition tr;
      if (t.contains("from") && t["from"].is_string()) tr.from = t["from"].get<std::string>();
      if (!t.contains("to") || !t["to"].is_string()) return fail(at + ".to: expected a state name");
      tr.to = t["to"].get<std::string>();
      if (t.contains("parameter") && t["parameter"].is_string()) tr.parameter = t["parameter"].get<std::string>();
      if (t.contains("value")) {
        if (!t["value"].is_boolean()) return fail(at + ".value: expected true or false");
        tr.value = t["value"].get<bool>();
      }
      if (t.contains("exitTime")) {
        if (!t["exitTime"].is_number()) return fail(at + ".exitTime: expected a number");
        tr.exitTime = t["exitTime"].get<float>();
      }
      transitions.push_back(std::move(tr));
    }
  }
  // Without "default", the first state is used. With no states at all the name stays empty, and
  // update then has nothing to start.
  std::string def = states.empty() ? std::string() : states.front().name;
  if (j.contains("default")) {
    if (!j["default"].is_string()) return fail("default: expected a state name");
    def = j["default"].get<std::string>();
    bool found = false;
    for (auto& s : states) found = found || s.name == def;
    if (!found) return fail("default: no state \"" + def + "\"");
  }
  // Targets are checked after all states are read, so a transition taken later can't name a state
  // that the controller lacks.
  for (auto& t : transitions) {
    bool found = false;
    for (auto& s : states) found = found || s.name == t.to;
    if (!found) return fail("transition to unknown state \"" + t.to + "\"");
  }
  states_ = std::move(states);
  params_ = std::move(params);
  transitions_ = std::move(transitions);
  defaultState_ = def;
  // The old index has no meaning in the new list. With -1 the next update starts the new default
  // state, and the bindings are rebuilt from there.
  current_ = -1;
  boundState_ = -1;
  return true;
}

bool Animator::loadControllerFile(std::string_view resourcePath) {
  auto j = loadAssetJson(resourcePath, ".controller.json", "animator controller");
  if (!j) return false;
  std::string err;
  std::string file = Resources::displayName(Resources::root() / (std::string(resourcePath) + ".controller.json"));
  if (!loadController(*j, file, &err)) {
    log::error(err);
    return false;
  }
  return true;
}

// Null when nothing plays, when the index is out of range, and when the playing state has no clip.
// Callers handle all three alike.
const AnimationClip* Animator::clip() const {
  if (current_ < 0 || size_t(current_) >= states_.size()) return nullptr;
  return states_[size_t(current_)].clip.get();
}

void Animator::play(std::string_view name, float normalizedTime) {
  int idx = -1;
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) idx = int(i);
  if (idx < 0) {
    log::warn("animator has no state \"" + std::string(name) + "\"", &gameObject());
    return;
  }
  current_ = idx;
  const AnimationClip* c = clip();
  float len = c ? c->length : 0.0f;
  // The start is clamped to the clip, so 0.5 of a 2 second clip is 1.0 and a value of 3 gives the
  // end. A state without a clip starts at 0.
  time_ = clamp01(normalizedTime) * len;
  // Tells the next advance to include an event exactly at the start time; this call fires none
  // itself. It also marks a restart: update clears it before firing, so finding it set afterwards
  // shows that a handler played a state, even the same one.
  fresh_ = true;
  finished_ = false;
  endRaised_ = false;
  // Binds even when the state is unchanged, so a restart finds its objects again, takes their
  // present rotation and reapplies its sprites.
  bind();
  applyPose();
}

const std::string& Animator::currentStateName() const {
  static const std::string none;
  return current_ >= 0 ? states_[size_t(current_)].name : none;
}

const std::string& Animator::currentClipName() const {
  static const std::string none;
  const AnimationClip* c = clip();
  return c ? c->name : none;
}

// A clip of length 0 counts as complete and gives 1, so an exit time of 1 passes at once. Without
// a clip the result is 0. At 0.5 seconds of a 2 second clip it is 0.25.
float Animator::normalizedTime() const {
  const AnimationClip* c = clip();
  return c && c->length > 0.0f ? time_ / c->length : (c ? 1.0f : 0.0f);
}

// An unknown name is added, not refused, so a parameter can be set before or without any
// controller declaring it.
void Animator::setBool(std::string_view name, bool value) {
  for (auto& p : params_) {
    if (p.first == name) {
      p.second = value;
      return;
    }
  }
  params_.push_back({std::string(name), value});
}

bool Animator::getBool(std::string_view name) const {
  for (auto& p : params_)
    if (p.first == name) return p.second;
  return false;
}

// Resolves each track to a setter for the playing clip. Tracks with no object or no matching
// property are warned about and left out, so bindings carry their track's index rather than
// relying on position. Objects that appear at a path later are picked up at the next bind.
void Animator::bind() {
  bindings_.clear();
  rotations_.clear();
  spriteBindings_.clear();
  boundState_ = current_;
  const AnimationClip* c = clip();
  if (!c) return;
  auto target = [&](const std::string& path) -> GameObject* {
    if (path.empty() || path == ".") return &gameObject();
    return gameObject().findPath(path);
  };
  // Messages are remembered for the life of the animator, so replaying a state with a bad track
  // doesn't repeat the warning.
  auto warnOnce = [&](const std::string& what) {
    if (warned_.insert(what).second) log::warn(what, &gameObject());
  };
  for (size_t i = 0; i < c->tracks.size(); ++i) {
    const AnimationTrack& tr = c->tracks[i];
    GameObject* o = target(tr.path);
    if (!o) {
      warnOnce("animation clip \"" + c->name + "\": no object at \"" + tr.path + "\"");
      continue;
    }
    if (int axis = rotationAxis(tr.property); axis >= 0) {
      // Rotation tracks on one object share a group, because the angles are written together. The
      // group starts from the object's present angles: with tracks for x and z alone, y keeps the
      // value it had at bind time.
      int g = -1;
      for (size_t k = 0; k < rotations_.size(); ++k)
        if (rotations_[k].object.raw() == o) g = int(k);
      if (g < 0) {
        rotations_.push_back({Ref<GameObject>(o), o->transform().localEulerAngles()});
        g = int(rotations_.size() - 1);
      }
      // Rotation bindings have no setter; the group index is what tells applyPose to store the
      // value instead of calling one.
      bindings_.push_back({int(i), {}, g, axis});
      continue;
    }
    FloatSetter s = AnimationBindings::bindFloat(*o, tr.property);
    if (!s) {
      warnOnce("animation clip \"" + c->name + "\": \"" + tr.path + "\" has no property \"" + tr.property + "\"");
      continue;
    }
    bindings_.push_back({int(i), std::move(s)});
  }
  for (size_t i = 0; i < c->spriteTracks.size(); ++i) {
    GameObject* o = target(c->spriteTracks[i].path);
    SpriteSetter s = o ? AnimationBindings::bindSprite(*o) : SpriteSetter{};
    if (!s) {
      warnOnce("animation clip \"" + c->name + "\": no sprite at \"" + c->spriteTracks[i].path + "\"");
      continue;
    }
    spriteBindings_.push_back({int(i), std::move(s)});
  }
}

void Animator::applyPose() {
  const AnimationClip* c = clip();
  if (!c) return;
  // Catches a clip replaced under the playing state, where the track numbers in the bindings no
  // longer fit.
  if (boundState_ != current_) bind();
  for (auto& b : bindings_) {
    float v = c->tracks[size_t(b.track)].curve.evaluate(time_);
    if (b.rotationGroup >= 0) {
      RotationGroup& g = rotations_[size_t(b.rotationGroup)];
      g.euler[b.axis] = v;
      g.dirty = true;
    } else {
      b.set(v);
    }
  }
  // Runs after all curves are sampled, so each rotated object gets one write holding all its
  // animated axes.
  for (auto& g : rotations_) {
    if (!g.dirty) continue;
    g.dirty = false;
    if (GameObject* o = g.object.get()) o->transform().setLocalEulerAngles(g.euler);
  }
  for (auto& sb : spriteBindings_) {
    const auto& keys = c->spriteTracks[size_t(sb.track)].keys;
    // Picks the last key not later than the current time. With keys at 0.2 and 0.5, time 0.5 picks
    // the second, and time 0.1 finds none and falls back to the first. A track without keys is
    // skipped.
    int k = -1;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i].time <= time_) k = int(i);
    if (k < 0 && !keys.empty()) k = 0;
    // The sprite is loaded and set only when the key changes, so a sprite that other code puts on
    // the object stays until the next key.
    if (k == sb.lastKey || k < 0) continue;
    sb.lastKey = k;
    sb.set(loadSprite(keys[size_t(k)].sprite));
  }
}

void Animator::registerEvent(std::string name, Component* receiver, std::function<void(const AnimationEventKey&)> fn) {
  handlers_.push_back({std::move(name), Ref<Component>(receiver), std::move(fn)});
}

bool Animator::fire(const AnimationEventKey& e) {
  // This copy lives on the stack and shares the flag the destructor sets, so it can still be read
  // after the animator's memory is gone.
  const std::shared_ptr<bool> freed = freed_;
  // Nothing more is delivered once a handler destroyed the animator; once it freed it,
  // nothing of it is read either.
  auto gone = [&] { return *freed || destroyed(); };
  currentEvent_ = &e;
  // Worked out before delivery, since handlers may destroy receivers. A disabled receiver still
  // counts as declared though its function isn't called; a listener component alone doesn't count.
  bool answered = false;
  for (auto& h : handlers_)
    if (h.name == e.name && h.receiver) answered = true;
  notifyListeners<AnimationEventListener>(gameObject(), [&](AnimationEventListener& l) {
    l.onAnimationEvent(e.name);
    return !gone();
  });
  if (*freed) return false;
  // Iterates over a copy because a handler may register more handlers and so move the original
  // vector. Those new ones first hear the next event.
  auto snapshot = handlers_;
  for (auto& h : snapshot) {
    if (destroyed()) break;
    if (h.name == e.name && h.receiver && h.receiver->isActiveAndEnabled() && h.fn) h.fn(e);
    // Checked before the loop condition or destroyed() can touch the animator again.
    if (*freed) return false;
  }
  currentEvent_ = nullptr;
  if (destroyed()) return false;
  if (!answered && warned_.insert("event:" + e.name).second)
    log::warn("animation event \"" + e.name + "\" has no receiver", &gameObject());
  return true;
}

// Fires events in (from, to], or [from, to] when the start is inclusive. The open start keeps an
// event on the border of two updates from firing twice: steps 0.2 to 0.4 and 0.4 to 0.6 fire one
// at 0.4 in the first only. True doesn't mean all events fired; the caller must still check for a
// changed state.
bool Animator::fireEvents(float from, float to, bool inclusiveStart, bool running) {
  const AnimationClip* c = clip();
  if (!c) return true;
  int state = current_;
  ClipPtr keep = states_[size_t(current_)].clip;  // a handler may replace the state's clip
  for (size_t i = 0; i < keep->events.size(); ++i) {
    const AnimationEventKey& e = keep->events[i];
    bool after = inclusiveStart ? e.time >= from : e.time > from;
    if (!after || e.time > to) continue;
    // Deactivated or disabled by a handler (returned to a pool): the rest of the pass is
    // dropped, as a disabled animator hears nothing.
    if (running && !isActiveAndEnabled()) return true;
    if (!fire(e)) return false;
    // A handler that switched states ends this clip's events.
    if (current_ != state || fresh_) return true;
  }
  return true;
}

// Takes at most one transition, the first in list order that passes. A transition to the state
// already playing is skipped, so one from any state doesn't keep restarting its target while its
// parameter holds.
void Animator::checkTransitions() {
  if (current_ < 0) return;
  const std::string& cur = states_[size_t(current_)].name;
  for (const Transition& t : transitions_) {
    if (!t.from.empty() && t.from != cur) continue;
    if (t.to == cur) continue;
    // A parameter nobody set reads as false, so it satisfies a transition that waits for false.
    if (!t.parameter.empty() && getBool(t.parameter) != t.value) continue;
    if (t.parameter.empty() && t.exitTime < 0.0f) continue;  // nothing would ever hold it back
    // Applies together with the parameter when both are given. An exit time of 0.5 on a 2 second
    // clip holds the transition back until 1.0 seconds.
    if (t.exitTime >= 0.0f && normalizedTime() < t.exitTime) continue;
    play(t.to, 0.0f);
    return;
  }
}

void Animator::update(float dt) {
  // Starting the default state goes on into the same call, so a transition that already passes can
  // replace it before any time is added.
  if (current_ < 0) {
    if (defaultState_.empty() || !hasState(defaultState_)) return;
    play(defaultState_, 0.0f);
  }
  checkTransitions();
  const AnimationClip* c = clip();
  if (!c) return;
  float adv = dt * speed * states_[size_t(current_)].speed;
  // Written this way round so negative and NaN advances return as well. The fresh mark is still
  // set at this point, so an event at the start waits for the first real advance.
  if (!(adv > 0.0f)) return;  // speed 0 (or time scale 0) holds the pose
  float len = c->length;
  // Taken before any handler runs. An animator that was already inactive when updated by hand
  // still fires its events; only one turned off during the pass stops.
  const bool running = isActiveAndEnabled();
  float from = time_, to = time_ + adv;
  bool inclusive = fresh_;
  fresh_ = false;
  int state = current_;
  if (c->loop && len > 0.0f) {
    int passes = 0;
    // Each turn plays out the rest of the clip and wraps. With length 1.0, time 0.9 and an advance
    // of 0.3, it fires (0.9, 1.0], then leaves 0.2 and fires [0, 0.2] below, so events at 1.0 and
    // at 0 are both heard. The cap bounds the work when the advance is huge beside the length.
    while (to >= len && passes++ < 1000) {
      // The result must be tested first: false can mean the animator is freed, and the other tests
      // read its members.
      if (!fireEvents(from, len, inclusive, running) || current_ != state || fresh_) return;
      to -= len;
      from = 0.0f;
      inclusive = true;
    }
    if (!fireEvents(from, to, inclusive, running) || current_ != state || fresh_) return;
    time_ = to;
  } else {
    // Also handles a looping clip of length 0, which ends at once. Time stops at the end, and once
    // finished no events are fired again.
    to = std::min(to, len);
    if (!finished_ && !fireEvents(from, to, inclusive, running)) return;
    if (current_ != state || fresh_ || destroyed()) return;
    time_ = to;
    if (time_ >= len) finished_ = true;
  }
  applyPose();
  if (finished_ && !endRaised_) {
    // Set before raising, so a listener that plays a state gets its reset flag kept. The name is
    // copied because a listener may replace the states it comes from.
    endRaised_ = true;
    std::string name = states_[size_t(current_)].name;
    ended.raise(name);
  }
}

void Animator::onEnable() {
  // The file is read only while there are no states, so states added in code or copied from
  // another animator take precedence, and enabling again doesn't reload it.
  if (!controllerPath_.empty() && states_.empty()) loadControllerFile(controllerPath_);
  // The scene is remembered so that disabling and destruction unregister from the same registry
  // the animator was added to.
  animScene_ = &scene();
  RenderRegistry::of(*animScene_).animators.add(this, animSlot_);
}

void Animator::onDisable() {
  if (animScene_) RenderRegistry::of(*animScene_).animators.remove(animSlot_);
}

Animator::~Animator() {
  *freed_ = true;
  // Covers an animator destroyed while it still holds a registry slot.
  if (animScene_ && animSlot_ >= 0) RenderRegistry::of(*animScene_).animators.remove(animSlot_);
}

// The source must be an Animator. Setup is copied and clips are shared; playback, bindings and
// handlers stay behind, as bindings and handlers refer to objects of the source. The fields
// exposed by reflect are not touched here.
void Animator::copyFrom(const Component& source) {
  auto& s = static_cast<const Animator&>(source);
  states_ = s.states_;
  transitions_ = s.transitions_;
  params_ = s.params_;
  defaultState_ = s.defaultState_;
}

}  // namespace engine
