/*
 * Checks how an Animator plays clips: tracks moving transforms, events reaching listeners and
 * registered handlers, state transitions, freezing, and clip loading with its errors. A typical
 * test builds a clip from inline JSON, adds it as a state, plays it and steps time, either with
 * anim->update(), which advances that animator alone, or with frames of the whole scene. The last
 * test has handlers disable or destroy their own animator in mid-update, so it follows the
 * survivors through Ref handles rather than raw pointers.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "helpers.hpp"

namespace engine {
namespace {

ClipPtr clipFrom(std::string_view json) {
  std::string err;
  auto j = parseJson(json, &err);
  EXPECT_TRUE(j) << err;
  auto c = AnimationClip::fromJson(*j, "test clip", &err);
  EXPECT_TRUE(c) << err;
  return c;
}

// The animator finds this listener on its own object, so names fills even for events without a
// registerEvent call; UnansweredEventIsLoggedOnce relies on that.
struct EventLog : Component, AnimationEventListener {
  std::vector<std::string> names;
  void onAnimationEvent(std::string_view name) override { names.emplace_back(name); }
};

class Animation : public rtest::SceneTest {
 protected:
  void SetUp() override {
    // The base SetUp resets the screen and sorting layers and makes the camera, so it runs before
    // anything else joins the scene.
    SceneTest::SetUp();
    system = scene.addSystem<RenderSystem>(scene);
    obj = scene.createObject("panel");
    anim = obj->addComponent<Animator>();
    events = obj->addComponent<EventLog>();
  }
  void frames(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) scene.frame(dt);
  }
  RenderSystem* system = nullptr;
  GameObject* obj = nullptr;
  Animator* anim = nullptr;
  EventLog* events = nullptr;
};

const char* kSlide = R"({"name": "slide", "tracks": [
  {"property": "position.x", "keys": [[0, 0], [1, 10]]},
  {"property": "scale.y", "keys": [[0, 1], [1, 3]]}]})";

TEST_F(Animation, TracksDriveTheTransformOverTime) {
  anim->addState("Slide", clipFrom(kSlide));
  anim->play("Slide");
  anim->update(0.25f);
  EXPECT_NEAR(obj->transform().localPosition().x, 2.5f, 1e-5f);
  EXPECT_NEAR(obj->transform().localScale().y, 1.5f, 1e-5f);
  anim->update(5.0f);  // clamps at the end
  EXPECT_NEAR(obj->transform().localPosition().x, 10.0f, 1e-5f);
  EXPECT_FALSE(anim->isPlaying());
}

TEST_F(Animation, PlayAtOneShowsTheEndPoseAtOnce) {
  anim->addState("Hide", clipFrom(kSlide));
  // The second argument is a fraction of the clip, and play() applies the pose itself, with no
  // update in between: 1.0 gives x = 10 and 0.5 gives 5.
  anim->play("Hide", 1.0f);
  EXPECT_NEAR(obj->transform().localPosition().x, 10.0f, 1e-5f);
  EXPECT_NEAR(anim->normalizedTime(), 1.0f, 1e-6f);
  anim->play("Hide", 0.5f);
  EXPECT_NEAR(obj->transform().localPosition().x, 5.0f, 1e-5f);
}

TEST_F(Animation, EventsFireOncePerPass) {
  anim->addState("Loop", clipFrom(R"({"loop": true, "length": 1,
      "events": [{"time": 0.5, "name": "SpawnArrow"}, {"time": 0, "name": "Start"}]})"));
  anim->registerEvent("SpawnArrow", events);
  anim->registerEvent("Start", events);
  anim->play("Loop");
  // Eight steps reach 1.92 s, passing 0.5 and 1.5 for SpawnArrow and 0 and 1 for Start, so an
  // event at time 0 counts again at the loop.
  for (int i = 0; i < 8; ++i) anim->update(0.24f);  // two passes in small steps
  EXPECT_EQ(std::count(events->names.begin(), events->names.end(), "SpawnArrow"), 2);
  EXPECT_EQ(std::count(events->names.begin(), events->names.end(), "Start"), 2);
  events->names.clear();
  anim->play("Loop");
  anim->update(2.6f);  // three crossings of 0.5 in one step
  EXPECT_EQ(std::count(events->names.begin(), events->names.end(), "SpawnArrow"), 3);
}

TEST_F(Animation, EventArgumentsReachTheirHandlers) {
  anim->addState("Attack", clipFrom(R"({"length": 1, "events": [
      {"time": 0.2, "name": "SetAttackAnimBoolValue", "bool": true},
      {"time": 0.4, "name": "SetAttackAnimBoolValue", "bool": false}]})"));
  std::vector<bool> seen;
  // The handler gets the whole key, so two events sharing a name are told apart by their bool.
  // Both fall inside the single 1 s step and must still arrive in time order.
  anim->registerEvent("SetAttackAnimBoolValue", events,
                      [&](const AnimationEventKey& e) { seen.push_back(e.boolValue); });
  anim->play("Attack");
  anim->update(1.0f);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(events->names.size(), 2u);  // components hear it by name as well
}

TEST_F(Animation, ADisabledComponentHearsNoEvent) {
  anim->addState("Attack", clipFrom(R"({"length": 1, "events": [{"time": 0.2, "name": "Swing"}]})"));
  auto* other = obj->addComponent<EventLog>();
  int registered = 0;
  anim->registerEvent("Swing", events, [&](const AnimationEventKey&) { ++registered; });
  // Disabling the receiver silences both its listener call and the function registered for it,
  // while the other listener on the same object still hears the event.
  events->setEnabled(false);
  anim->play("Attack");
  anim->update(1.0f);
  EXPECT_TRUE(events->names.empty());
  EXPECT_EQ(registered, 0) << "nor its registered handler";
  EXPECT_EQ(other->names, (std::vector<std::string>{"Swing"}));
  events->setEnabled(true);
  anim->play("Attack");
  anim->update(1.0f);
  EXPECT_EQ(events->names, (std::vector<std::string>{"Swing"}));
  EXPECT_EQ(registered, 1);
}

TEST_F(Animation, UnansweredEventIsLoggedOnce) {
  anim->addState("A", clipFrom(R"({"loop": true, "length": 0.5, "events": [{"time": 0.1, "name": "MaingunAttack"}]})"));
  log::Capture cap;
  anim->play("A");
  // Ten steps of 0.25 s make 2.5 s, or five passes of the 0.5 s clip: the listener hears five
  // events, but the log mentions the missing handler once.
  for (int i = 0; i < 10; ++i) anim->update(0.25f);
  EXPECT_EQ(rtest::countContaining(cap, "MaingunAttack"), 1u);
  EXPECT_EQ(std::count(events->names.begin(), events->names.end(), "MaingunAttack"), 5);
}

TEST_F(Animation, EndCallbackRunsOnceForClampedClips) {
  anim->addState("hide", clipFrom(R"({"length": 0.5, "events": [{"time": 0.5, "name": "Done"}]})"));
  anim->registerEvent("Done", events);
  std::vector<std::string> ended;
  anim->ended.subscribe([&](const std::string& s) { ended.push_back(s); });
  anim->play("hide");
  // Twenty frames of 0.02 s reach only 0.4 s of the 0.5 s clip; ten more pass its end, which is
  // reported once. The event placed exactly at the end still fires.
  frames(20);
  EXPECT_TRUE(ended.empty());
  frames(10);
  EXPECT_EQ(ended, std::vector<std::string>{"hide"});
  EXPECT_EQ(std::count(events->names.begin(), events->names.end(), "Done"), 1);
  // A handler may despawn the object from the callback.
  Ref<GameObject> handle(obj);
  // The first subscriber stays in place, so both run at this end. obj must not be touched after
  // the frames below, hence the check through the handle.
  anim->ended.subscribe([&](const std::string&) { scene.destroy(obj); });
  anim->play("hide");
  frames(30);
  EXPECT_FALSE(handle);
}

TEST_F(Animation, SpeedZeroAndDisabledFreezeThePose) {
  anim->addState("Slide", clipFrom(kSlide));
  anim->play("Slide");
  frames(10);
  float x = obj->transform().localPosition().x;
  EXPECT_GT(x, 0.0f);
  anim->speed = 0.0f;
  frames(10);
  EXPECT_EQ(obj->transform().localPosition().x, x);
  anim->speed = 1.0f;
  anim->setEnabled(false);
  frames(10);
  EXPECT_EQ(obj->transform().localPosition().x, x);
  anim->setEnabled(true);
  // The first ten frames brought x to about 2, so one more frame must exceed that; a clip
  // restarted from 0 would be at only 0.2.
  frames(1);
  EXPECT_GT(obj->transform().localPosition().x, x);
}

TEST_F(Animation, GameClockStopsAtScaleZeroButRealTimeAnimatorsRun) {
  anim->addState("Slide", clipFrom(kSlide));
  anim->play("Slide");
  scene.time().setTimeScale(0.0f);
  frames(10);
  EXPECT_EQ(obj->transform().localPosition().x, 0.0f);
  anim->useRealTime = true;
  // The time scale is still 0, yet ten frames of 0.02 s count in full: 0.2 s at 10 units per
  // second gives 2.
  frames(10);
  EXPECT_NEAR(obj->transform().localPosition().x, 2.0f, 1e-4f);
  scene.time().setTimeScale(1.0f);
}

TEST_F(Animation, CurrentClipNameReadsBack) {
  anim->addState("Bay", clipFrom(R"({"name": "bay", "length": 1})"));
  anim->addState("Open", clipFrom(R"({"name": "open", "length": 1})"));
  EXPECT_EQ(anim->currentClipName(), "");
  anim->play("Open");
  EXPECT_EQ(anim->currentClipName(), "open");
  EXPECT_EQ(anim->currentStateName(), "Open");
  log::Capture cap;
  // An unknown state name is logged and leaves the current state and clip as they were.
  anim->play("Nope");
  EXPECT_EQ(anim->currentClipName(), "open");
  EXPECT_EQ(rtest::countContaining(cap, "Nope"), 1u);
}

TEST_F(Animation, RotationChildActivityAndColourTracks) {
  GameObject* child = scene.createObject("Light", obj);
  auto* sr = child->addComponent<SpriteRenderer>();
  anim->addState("Blink", clipFrom(R"({"length": 1, "tracks": [
      {"property": "rotation.z", "keys": [[0, 0], [1, 90]]},
      {"property": "rotation.x", "keys": [[0, 30], [1, 30]]},
      {"path": "Light", "property": "active", "interp": "Constant", "keys": [[0, 1], [0.5, 0]]},
      {"path": "Light", "property": "color.a", "keys": [[0, 1], [1, 0]]}]})"));
  anim->play("Blink");
  // A quarter of the way in, rotation.z is 90 * 0.25 = 22.5 and alpha is 0.75. The Constant track
  // holds 1 until its key at 0.5, so the child turns inactive only with the second step, at 0.75
  // s.
  anim->update(0.25f);
  Vec3 e = obj->transform().localEulerAngles();
  EXPECT_NEAR(e.z, 22.5f, 1e-3f);
  EXPECT_NEAR(e.x, 30.0f, 1e-3f);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_NEAR(sr->color().a, 0.75f, 1e-5f);
  anim->update(0.5f);
  EXPECT_FALSE(child->activeSelf());
}

TEST_F(Animation, RegisteredFloatPropertiesBindOtherModules) {
  struct Rect : Component {
    Vec2 size{0.0f};
  };
  // The function is given an object and returns the setter for it; an empty setter means the
  // object lacks the property. The setter keeps a Ref, so a Rect destroyed later is skipped
  // instead of written to.
  AnimationBindings::addFloat("sizeDelta.x", [](GameObject& o) -> FloatSetter {
    auto* r = o.getComponent<Rect>();
    if (!r) return {};
    Ref<Rect> ref(r);
    return [ref](float v) {
      if (auto* p = ref.get()) p->size.x = v;
    };
  });
  auto* rect = obj->addComponent<Rect>();
  anim->addState("Grow", clipFrom(R"({"tracks": [{"property": "sizeDelta.x", "keys": [[0, 100], [2, 300]]}]})"));
  anim->play("Grow");
  anim->update(1.0f);
  EXPECT_NEAR(rect->size.x, 200.0f, 1e-4f);
  // A property nobody provides is reported once and skipped.
  log::Capture cap;
  anim->addState("Odd", clipFrom(R"({"tracks": [{"property": "nothing.here", "keys": [[0, 1]]}]})"));
  anim->play("Odd");
  anim->update(0.1f);
  anim->play("Odd");
  EXPECT_EQ(rtest::countContaining(cap, "nothing.here"), 1u);
}

TEST_F(Animation, BoolParameterDrivesTransitions) {
  std::string err;
  auto j = parseJson(R"({"default": "Idle",
      "parameters": {"Attack": false},
      "states": [{"name": "Idle", "clip": {"loop": true, "length": 1}},
                 {"name": "Attack", "clip": {"length": 0.5}}],
      "transitions": [{"from": "Idle", "to": "Attack", "parameter": "Attack", "value": true},
                      {"from": "Attack", "to": "Idle", "exitTime": 1}]})");
  ASSERT_TRUE(anim->loadController(*j, "ctl", &err)) << err;
  frames(2);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  anim->setBool("Attack", true);
  // Transitions are evaluated as the scene runs, so the new value needs a frame before the state
  // changes.
  frames(1);
  EXPECT_EQ(anim->currentStateName(), "Attack");
  EXPECT_EQ(anim->currentClipName(), "Attack");
  // The parameter is cleared first, or Idle would go straight back to Attack. Thirty frames make
  // 0.6 s, longer than the 0.5 s clip, so the transition with exitTime 1 is taken.
  anim->setBool("Attack", false);
  frames(30);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST(AnimationClipJson, ErrorsNameTheSourceAndKey) {
  struct Case {
    const char* json;
    const char* expect;
  } cases[] = {
      {R"({"lenght": 1})", "unknown key \"lenght\""},
      {R"({"tracks": [{"keys": [[0, 1]]}]})", "tracks[0].property"},
      {R"({"events": [{"time": "soon", "name": "X"}]})", "events[0].time"},
      {R"({"tracks": [{"property": "position.x", "keys": [[0]]}]})", "tracks[0]"},
      {R"({"length": -1})", "length"},
  };
  // Each case is well-formed JSON, so parseJson succeeds and the refusal comes from fromJson,
  // whose message must hold both the source name and the offending key.
  for (const Case& c : cases) {
    std::string err;
    auto j = parseJson(c.json, &err);
    ASSERT_TRUE(j) << err;
    EXPECT_FALSE(AnimationClip::fromJson(*j, "Anim/bad.anim.json", &err));
    EXPECT_NE(err.find("Anim/bad.anim.json"), std::string::npos) << err;
    EXPECT_NE(err.find(c.expect), std::string::npos) << err;
  }
}

TEST(AnimationClipFiles, LoadByResourcePathAndCache) {
  testing::TempAssetRoot assets;
  assets.write("Anim/show.anim.json", R"({"tracks": [{"property": "position.y", "keys": [[0, 0], [0.3, 2]]}]})");
  assets.write("Anim/broken.anim.json", "{ nope");
  ClipPtr c = AnimationClip::load("Anim/show");
  ASSERT_TRUE(c);
  // The name is the file name without folder and suffix, and the length comes from the last key.
  EXPECT_EQ(c->name, "show");
  EXPECT_FLOAT_EQ(c->length, 0.3f);
  EXPECT_EQ(AnimationClip::load("Anim/show"), c);
  log::Capture cap;
  // Failures are remembered as well: the second request for a broken or missing clip gives null
  // again without another log line.
  EXPECT_FALSE(AnimationClip::load("Anim/broken"));
  EXPECT_FALSE(AnimationClip::load("Anim/broken"));
  EXPECT_EQ(rtest::countContaining(cap, "broken.anim.json"), 1u);
  EXPECT_FALSE(AnimationClip::load("Anim/missing"));
  EXPECT_FALSE(AnimationClip::load("Anim/missing"));
  EXPECT_EQ(rtest::countContaining(cap, "Anim/missing"), 1u);
}

// An animation event whose handler deactivates, disables or destroys its own animator's
// object inside the animator's update (a pooled popup returning itself from the last event
// of its hide clip). Under AddressSanitizer a read of a freed animator fails the run.

// Hears events by name; on "Despawn" runs `act` (when it is the listener way).
struct Listener : Component, AnimationEventListener {
  std::vector<std::string>* heard = nullptr;
  std::function<void()> act;
  void onAnimationEvent(std::string_view name) override {
    heard->emplace_back(name);
    // act may destroy this very component, so the name is recorded first and no member is read
    // after the call.
    if (name == "Despawn" && act) act();
  }
};

// The receiver that registered functions are declared for.
struct Pool : Component {};

struct Way {
  const char* name;
  std::function<void(Scene&, GameObject&, Animator&)> act;
  // Whether each still exists once the frame has ended. An object takes its animator with it, so a
  // lost object with a surviving animator cannot occur.
  bool objectSurvives;
  bool animatorSurvives;
};

const Way kWays[] = {
    {"deactivate the object", [](Scene&, GameObject& o, Animator&) { o.setActive(false); }, true, true},
    {"disable the animator", [](Scene&, GameObject&, Animator& a) { a.setEnabled(false); }, true, true},
    {"destroy the object", [](Scene& s, GameObject& o, Animator&) { s.destroy(&o); }, false, false},
    {"destroy the object at once", [](Scene& s, GameObject& o, Animator&) { s.destroyImmediate(&o); }, false, false},
    {"destroy the animator", [](Scene& s, GameObject&, Animator& a) { s.destroy(&a); }, true, false},
    {"destroy the animator at once", [](Scene& s, GameObject&, Animator& a) { s.destroyImmediate(&a); }, true, false},
};

class AnimatorDespawn : public rtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    scene.addSystem<RenderSystem>(scene);
  }
};

TEST_F(AnimatorDespawn, AHandlerMayEndItsOwnAnimatorAndTheNextStillRuns) {
  // "Despawn" and "After" fall in the third frame of 0.1 s; a later animator slides meanwhile.
  auto hide = clipFrom(R"({"name": "hide", "length": 0.5, "tracks": [
      {"property": "position.y", "keys": [[0, 0], [0.5, -100]]}],
      "events": [{"time": 0.25, "name": "Despawn"}, {"time": 0.28, "name": "After"}]})");
  auto slide = clipFrom(R"({"name": "slide", "tracks": [{"property": "position.x", "keys": [[0, 0], [1, 10]]}]})");
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) scene.frame(0.1f);
  };
  for (bool viaListener : {true, false}) {
    for (const Way& w : kWays) {
      SCOPED_TRACE(std::string(w.name) + (viaListener ? ", from a listener" : ", from a registered function"));
      // These lists live outside the popup, so what was delivered can still be read after the
      // popup is destroyed.
      std::vector<std::string> heard;
      std::vector<std::string> ended;
      // Matches the whole string, so "Despawn fn" from the registered function is not counted as
      // "Despawn".
      auto count = [&heard](const char* name) { return std::count(heard.begin(), heard.end(), name); };
      GameObject* popup = scene.createObject("popup");
      Ref<GameObject> popupRef(popup);
      auto* anim = popup->addComponent<Animator>();
      Ref<Animator> animRef(anim);
      auto* listener = popup->addComponent<Listener>();
      listener->heard = &heard;
      auto* pool = popup->addComponent<Pool>();
      auto act = [&, popup, anim] { w.act(scene, *popup, *anim); };
      if (viaListener) listener->act = act;
      anim->registerEvent("Despawn", pool, [&, act, viaListener](const AnimationEventKey&) {
        heard.push_back("Despawn fn");
        if (!viaListener) act();
      });
      anim->registerEvent("After", pool, [&](const AnimationEventKey&) { heard.push_back("After fn"); });
      anim->ended.subscribe([&](const std::string& s) { ended.push_back(s); });
      anim->addState("hide", hide);

      GameObject* next = scene.createObject("next");
      auto* nextAnim = next->addComponent<Animator>();
      nextAnim->addState("slide", slide);
      anim->play("hide");
      nextAnim->play("slide");

      frames(2);
      EXPECT_TRUE(heard.empty());
      frames(1);
      EXPECT_NEAR(next->transform().localPosition().x, 3.0f, 1e-3f) << "the next animator was updated";
      EXPECT_EQ(bool(popupRef), w.objectSurvives);
      EXPECT_EQ(bool(animRef), w.animatorSurvives);
      EXPECT_EQ(count("Despawn"), 1);
      EXPECT_EQ(count("After") + count("After fn"), 0) << "nothing after the despawn is delivered";

      // A running clip would reach 0.6 s here, past its end at 0.5, so an empty ended list shows
      // that it really stopped.
      frames(3);
      EXPECT_NEAR(next->transform().localPosition().x, 6.0f, 1e-3f);
      EXPECT_TRUE(ended.empty());
      if (w.animatorSurvives) {
        // Back from the pool the clip goes on from where it stopped: no event twice.
        popup->setActive(true);
        // Together the two calls undo either of the ways that leave the animator alive. The clip
        // resumes inside its last 0.3 s, so three frames are enough to end it.
        anim->setEnabled(true);
        frames(3);
        EXPECT_EQ(ended, std::vector<std::string>{"hide"});
        EXPECT_NEAR(popup->transform().localPosition().y, -100.0f, 1e-3f) << "the end pose";
        EXPECT_EQ(count("Despawn"), 1);
        EXPECT_EQ(count("After") + count("After fn"), 0);
        // Shown again, it plays and despawns once more.
        anim->play("hide");
        frames(3);
        EXPECT_EQ(count("Despawn"), 2);
        // One way clears the object's active flag and the other the animator's enabled flag, so
        // the test is that not both hold.
        EXPECT_FALSE(popup->activeInHierarchy() && anim->isActiveAndEnabled());
      }
      scene.destroyImmediate(next);
      // For the ways that destroy the object, popup dangles by now; only the Ref can tell whether
      // there is anything left to remove.
      if (popupRef) scene.destroyImmediate(popup);
    }
  }
}

}  // namespace
}  // namespace engine
