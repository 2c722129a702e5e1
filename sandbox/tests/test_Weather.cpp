// The weather: the catalogue's weather items switch one of four objects through the
// item-click event, the arena's reset hides them, and a shown weather object follows the
// main camera, stepped frame by frame on a bare scene.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "framework/GameEvents.hpp"
#include "framework/GameMgr.hpp"
#include "framework/GeneralVariables.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/WeatherItem.hpp"
#include "sandbox/WeatherMgr.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
using engine::GameObject;
using engine::Vec3;

namespace {

constexpr float kDt = 1.0f / 90.0f;
// The ids that have an object of their own. Sunny is left out because it has none: it is the state
// in which none of these shows.
constexpr ObjectID kWeathers[] = {ObjectID::Rain, ObjectID::Snow, ObjectID::Fog, ObjectID::DustStorm};

// Builds a bare scene with the game root, its events and a weather manager holding four child
// objects. Tests click through the root's event and then compare the objects with the manager's
// answers.
class WeatherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VelmoFramework::testing::RegisterSandboxTypesOnce(); }

  WeatherTest() {
    root = scene.createObject("GameMgr")->addComponent<GameMgr>();
    // Comes before the events, whose constructor takes a reference to these variables.
    root->generalVariables = std::make_unique<GeneralVariables>(root, 0.0f);
    root->gameEvents = std::make_unique<GameEvents>(root, scene, *root->generalVariables);
    // The manager is created once its fields are set, as the scene's loading does; the
    // weather objects are left shown to see that creation hides them.
    GameObject* mgrObject = scene.createObject("WeatherMgr");
    mgrObject->setActive(false);
    weather = mgrObject->addComponent<WeatherMgr>();
    weather->rain = Weather("rain", mgrObject);
    weather->snow = Weather("snow", mgrObject);
    weather->fog = Weather("fog", mgrObject);
    weather->dustStorm = Weather("dustStorm", mgrObject);
    mgrObject->setActive(true);
  }

  engine::Ref<GameObject> Weather(const char* name, GameObject* parent) {
    GameObject* o = scene.createObject(name);
    o->setParent(parent, false);
    o->addComponent<WeatherItem>();
    return engine::Ref<GameObject>(o);
  }
  // Looks the object up through the manager's own references. Every id other than rain, snow and
  // fog falls through to the dust storm, so pass only ids from kWeathers.
  GameObject* ObjectOf(ObjectID id) {
    switch (id) {
      case ObjectID::Rain:
        return weather->rain.get();
      case ObjectID::Snow:
        return weather->snow.get();
      case ObjectID::Fog:
        return weather->fog.get();
      default:
        return weather->dustStorm.get();
    }
  }
  // Raises the event instead of calling the manager, so the tests also cover the manager's
  // subscription to it.
  void Click(ObjectID id) { root->gameEvents->onClickItem.raise(id); }
  // The weather shown, checked against every object and every IsWeatherActive answer;
  // None when nothing shows.
  void ExpectShown(ObjectID shown, const std::string& what) {
    // With None as the argument no id matches, so all four must be hidden and answer false.
    for (ObjectID id : kWeathers) {
      EXPECT_EQ(ObjectOf(id)->activeSelf(), id == shown) << what << ": " << engine::enumName(id);
      EXPECT_EQ(weather->IsWeatherActive(id), id == shown) << what << ": " << engine::enumName(id);
    }
    EXPECT_EQ(weather->IsWeatherActive(ObjectID::Sunny), shown == ObjectID::None) << what;
    // Ids that are no weather must answer false in every state, even None while nothing shows.
    for (ObjectID other : {ObjectID::None, ObjectID::TomatoMan, ObjectID::LevelWater})
      EXPECT_FALSE(weather->IsWeatherActive(other)) << what << ": " << engine::enumName(other);
  }

  // The scene holds the objects; the two pointers below only look into it.
  engine::Scene scene;
  GameMgr* root = nullptr;
  WeatherMgr* weather = nullptr;
};

// The fixture left all four objects shown, so this fails if creating the manager does not hide
// them.
TEST_F(WeatherTest, CreationHidesEveryWeather) { ExpectShown(ObjectID::None, "created"); }

// The clicks are raised in order, and shown is the state after the last one.
struct ClickCase {
  std::vector<ObjectID> clicks;
  ObjectID shown;  // None: sunny
};

TEST_F(WeatherTest, ClicksSwitchOneWeatherAtATime) {
  using O = ObjectID;
  // A click on the weather that is showing hides it, so three clicks on fog go shown, hidden,
  // shown. A click on a different weather moves straight to it, and Sunny hides whatever is there
  // without acting as a toggle.
  const std::vector<ClickCase> cases = {
      {{O::Rain}, O::Rain},
      {{O::Rain, O::Rain}, O::None},  // a second click hides it
      {{O::Rain, O::Fog}, O::Fog},    // another weather replaces it
      {{O::Snow}, O::Snow},
      {{O::Fog, O::Fog, O::Fog}, O::Fog},
      {{O::DustStorm}, O::DustStorm},
      {{O::Snow, O::DustStorm, O::Rain}, O::Rain},
      {{O::Snow, O::DustStorm, O::DustStorm}, O::None},
      {{O::Sunny}, O::None},  // nothing showing: still sunny
      {{O::Snow, O::Sunny}, O::None},
      {{O::DustStorm, O::Sunny, O::DustStorm}, O::DustStorm},
      // Other items' clicks leave the weather alone.
      {{O::Fog, O::TomatoMan}, O::Fog},
      {{O::Rain, O::LevelWater, O::None}, O::Rain},
      {{O::Pistol}, O::None},
  };
  for (const ClickCase& c : cases) {
    // All cases share one manager, so each has to start from sunny or the previous result would
    // change what its first click does.
    weather->DeactiveAllWeather();
    std::string what;
    for (ObjectID id : c.clicks) {
      Click(id);
      what += std::string(what.empty() ? "" : ", ") + std::string(engine::enumName(id));
    }
    ExpectShown(c.shown, what);
  }
}

// Unlike a click, a direct activation is no toggle: calling it twice leaves the weather shown.
TEST_F(WeatherTest, EachActivateShowsItsWeatherOnly) {
  struct ActivateCase {
    std::function<void(WeatherMgr&)> activate;
    ObjectID shown;
  };
  const std::vector<ActivateCase> cases = {{[](WeatherMgr& w) { w.ActiveRainWeather(); }, ObjectID::Rain},
                                           {[](WeatherMgr& w) { w.ActiveSnowWeather(); }, ObjectID::Snow},
                                           {[](WeatherMgr& w) { w.ActiveFogWeather(); }, ObjectID::Fog},
                                           {[](WeatherMgr& w) { w.ActiveDustStormWeather(); }, ObjectID::DustStorm}};
  for (const ActivateCase& c : cases) {
    // Showing all four first, a state clicks never reach, forces the call to hide the other three
    // and not merely show its own.
    for (ObjectID id : kWeathers) ObjectOf(id)->setActive(true);
    c.activate(*weather);
    ExpectShown(c.shown, std::string(engine::enumName(c.shown)));
    c.activate(*weather);  // once more: still shown
    ExpectShown(c.shown, std::string(engine::enumName(c.shown)) + " twice");
  }
}

TEST_F(WeatherTest, AMissingWeatherObjectIsNeverActive) {
  // The manager still has its fog field, but the object behind it is gone. Both the click and the
  // queries must cope with that.
  scene.destroyImmediate(weather->fog.get());
  Click(ObjectID::Rain);
  Click(ObjectID::Fog);  // hides the rain: there is no fog to show
  EXPECT_FALSE(weather->IsWeatherActive(ObjectID::Fog));
  EXPECT_FALSE(weather->IsWeatherActive(ObjectID::Rain));
  // Sunny depends on nothing being shown, so a missing object does not stop it from being true.
  EXPECT_TRUE(weather->IsWeatherActive(ObjectID::Sunny));
}

TEST_F(WeatherTest, TheArenaResetHidesTheWeather) {
  auto* gameplay = scene.createObject("GameplayRoot")->addComponent<GameplayMgr>();
  // The reset reaches the weather through this reference, which is set by hand because the scene
  // is assembled in code.
  gameplay->weatherMgr = engine::Ref<WeatherMgr>(weather);
  Click(ObjectID::Snow);
  // Without snow showing first, the check after the reset would pass even if the reset did
  // nothing.
  ASSERT_TRUE(weather->IsWeatherActive(ObjectID::Snow));
  gameplay->ResetGame();
  ExpectShown(ObjectID::None, "reset");
}

// ---- placement above the camera ----

class WeatherItemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VelmoFramework::testing::RegisterSandboxTypesOnce(); }

  // Creates a main camera and a hidden weather item. The item is never handed the camera, and each
  // test decides when to show it.
  WeatherItemTest() {
    GameObject* camObject = scene.createObject("Main Camera");
    camObject->setTag("MainCamera");
    cam = camObject->addComponent<engine::Camera>();
    cam->fieldOfView = 25.0f;  // the game's
    // An odd starting point that no expected placement shares, so an item that has not been moved
    // can be told from one that has.
    GameObject* o = scene.createObject("rain", Vec3(5.0f, -7.0f, 3.0f), engine::identityQuat());
    o->setActive(false);
    item = o->addComponent<WeatherItem>();
  }
  GameObject& Weather() { return item->gameObject(); }

  engine::Scene scene;
  engine::Camera* cam = nullptr;
  WeatherItem* item = nullptr;
};

// The expected spot is the camera's x, its y plus offSet * fieldOfView / 25, and z 0.
struct PlaceCase {
  Vec3 camAt;
  float fieldOfView;
  float offSet;
  Vec3 expected;
};

TEST_F(WeatherItemTest, SitsAboveTheCameraByFieldOfViewOnTheArenaPlane) {
  // For the fifth case the height is 6 + 4 * 70 / 25 = 17.2. The last has offSet 0 and a camera at
  // z 8: the item lands at the camera's own height but still on z 0, so the camera's depth plays
  // no part.
  const std::vector<PlaceCase> cases = {
      {{0.0f, 0.0f, -30.0f}, 25.0f, 10.0f, {0.0f, 10.0f, 0.0f}},
      {{0.0f, 0.0f, -30.0f}, 50.0f, 10.0f, {0.0f, 20.0f, 0.0f}},  // zoomed out: twice as high
      {{0.0f, 0.0f, -30.0f}, 12.5f, 10.0f, {0.0f, 5.0f, 0.0f}},
      {{3.0f, -2.0f, -30.0f}, 25.0f, 10.0f, {3.0f, 8.0f, 0.0f}},
      {{-4.5f, 6.0f, -12.0f}, 70.0f, 4.0f, {-4.5f, 17.2f, 0.0f}},
      {{1.0f, 1.0f, 8.0f}, 25.0f, 0.0f, {1.0f, 1.0f, 0.0f}},
  };
  Weather().setActive(true);
  for (const PlaceCase& c : cases) {
    cam->transform().setPosition(c.camAt);
    cam->fieldOfView = c.fieldOfView;
    item->offSet = c.offSet;
    // A single frame must be enough to reach the new spot; there is no easing towards it.
    scene.frame(kDt);
    const Vec3 at = Weather().transform().position();
    EXPECT_NEAR(at.x, c.expected.x, 1e-4f) << c.fieldOfView << " " << c.offSet;
    EXPECT_NEAR(at.y, c.expected.y, 1e-4f) << c.fieldOfView << " " << c.offSet;
    EXPECT_EQ(at.z, 0.0f) << c.fieldOfView << " " << c.offSet;
  }
}

TEST_F(WeatherItemTest, FirstPlacedAtTheEndOfTheFrameItIsEnabledIn) {
  cam->transform().setPosition(Vec3(2.0f, 1.0f, -30.0f));
  scene.frame(kDt);
  EXPECT_EQ(Weather().transform().position(), Vec3(5.0f, -7.0f, 3.0f)) << "hidden: not placed";
  Weather().setActive(true);
  EXPECT_EQ(Weather().transform().position(), Vec3(5.0f, -7.0f, 3.0f)) << "enabled: placed only at the frame's end";
  scene.frame(kDt);
  // The offset was not set here, so its default of 10 applies: at a field of view of 25 the height
  // is 1 + 10 = 11.
  EXPECT_EQ(Weather().transform().position(), Vec3(2.0f, 11.0f, 0.0f));
}

TEST_F(WeatherItemTest, StopsFollowingWhileHiddenAndFollowsAgainWhenShown) {
  Weather().setActive(true);
  scene.frame(kDt);
  Weather().setActive(false);
  cam->transform().setPosition(Vec3(-6.0f, 3.0f, -30.0f));
  scene.frame(kDt);
  scene.frame(kDt);
  // Still the place from the first frame, above a camera at the origin, although the camera has
  // moved and two frames have passed.
  EXPECT_EQ(Weather().transform().position(), Vec3(0.0f, 10.0f, 0.0f));
  Weather().setActive(true);
  scene.frame(kDt);
  // One frame after being shown it has caught up completely, at 3 + 10 = 13.
  EXPECT_EQ(Weather().transform().position(), Vec3(-6.0f, 13.0f, 0.0f));
}

TEST_F(WeatherItemTest, WithoutACameraItStaysWhereItIs) {
  // The camera component goes with its object, so cam must not be used after this.
  scene.destroyImmediate(&cam->gameObject());
  Weather().setActive(true);
  scene.frame(kDt);
  EXPECT_EQ(Weather().transform().position(), Vec3(5.0f, -7.0f, 3.0f));
}

}  // namespace
