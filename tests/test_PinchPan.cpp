// Two-finger frames of the touch loop on Map1, driven by injected touches, the mouse and the
// scene's clock: the pinch zoom, the wheel, the desktop right drag, the camera pan of an
// empty-arena drag and its bounds, a liquid level's press, the advert overlay and three
// touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/rect_transform.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GeneralVariables.hpp"
#include "framework/LayermaskConfig.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "tests/arena_fixture.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

using P = HandPointerDownResult;

// A screen point or offset as fractions of the screen, from the bottom left.
Vec2 At(float fx, float fy) { return Vec2(fx * float(engine::Screen::width()), fy * float(engine::Screen::height())); }
// In the open air of Map1 at the start view: above the floor, clear of the HUD.
Vec2 Mid() { return At(0.5f, 0.6f); }

class PinchPan : public ArenaFixture {
 public:
  void SetUp() override {
    ArenaFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(mgr->mainCam && mgr->camStatic && mgr->configJointObj);
    home = Main().transform().position();
  }

  engine::Camera& Main() { return *mgr->mainCam; }
  engine::Camera& Static() { return *mgr->camStatic; }
  Vec3 JointBodyAt() { return Joint().gameObject().getComponent<engine::RigidBody>()->position(); }

  // Both cameras at `fov`, the main one at `at`: the view a gesture starts from.
  void View(float fov, const Vec3& at) {
    Main().fieldOfView = fov;
    Static().fieldOfView = fov;
    Main().transform().setPosition(at);
  }
  // Where a camera's ray through a screen point meets the arena, as the pinch measures it.
  Vec2 Through(const engine::Camera& cam, Vec2 screen) {
    const engine::Ray ray = cam.screenPointToRay(screen);
    engine::RaycastHit hit;
    EXPECT_TRUE(run->scene().system<engine::PhysicsWorld>()->raycast(ray.origin, ray.direction, &hit));
    return Vec2(hit.point.x, hit.point.y);
  }
  // The static camera's point on the "Default" layer, as the pan measures the finger.
  Vec3 PanPoint(Vec2 screen) {
    const engine::Ray ray = Static().screenPointToRay(screen);
    engine::RaycastHit hit;
    EXPECT_TRUE(run->scene().system<engine::PhysicsWorld>()->raycast(ray.origin, ray.direction, &hit, 100.0f,
                                                                     LayermaskConfig::maskDefault));
    return Vec3(hit.point.x, hit.point.y, 0.0f);
  }
  Vec2 HudButton() {
    GameObject* button = run->Find("bt_setting");
    EXPECT_NE(button, nullptr);
    return button ? button->getComponent<engine::RectTransform>()->screenRect().center() : Vec2(0.0f);
  }

  // Lifts every finger a test may have put down, lets the double-tap window pass and puts the
  // view back where it started.
  void Settle() {
    for (int f = 0; f < 3; ++f) Input().injectTouchUp(f, Mid());
    run->Frames(12);
    mgr->ClickItem(CategoryItemType::Living, ObjectID::None);
    View(mgr->defMainCamFOVSize, home);
  }
  GameObject* PlaceWood(float x) {
    GameObject* wood = Drop(ObjectID::Wood, Vec3(x, floorY + 1.0f, 0.0f));
    if (wood) run->Frames(30);
    Choose(ObjectID::None);
    return wood;
  }

  Vec3 home{0.0f};
};

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The pinch measures its start distance through the static camera and its running distance
// through the main one; the view narrows as the fingers spread and stays within its bounds.
TEST_F(PinchPan, ThePinchSetsTheFieldOfViewFromTheFingersDistance) {
  struct Case {
    const char* name;
    float fov;
    Vec2 first, second, secondTo;
  };
  const std::vector<Case> cases{
      {"spread", 25.0f, Mid(), Mid() + At(0.0781f, 0.0f), Mid() + At(0.2344f, 0.0f)},
      {"pinched", 25.0f, Mid(), Mid() + At(0.3125f, 0.0694f), Mid() + At(0.1172f, 0.0f)},
      {"spread past the near bound", 20.0f, At(0.0781f, 0.4167f), At(0.2344f, 0.4167f), At(0.9375f, 0.4167f)},
      {"pinched past the far bound", 60.0f, At(0.0781f, 0.4167f), At(0.9375f, 0.4167f), At(0.0938f, 0.4167f)},
  };
  for (const Case& c : cases) {
    View(c.fov, home);
    Down(c.first);
    Down(c.second, 1);
    const float d0 = engine::distance(Through(Static(), c.first), Through(Static(), c.second));
    const float d = engine::distance(Through(Main(), c.first), Through(Main(), c.secondTo));
    Move(c.secondTo, 1);
    const float expected = std::clamp(c.fov + (d - d0) / -1.5f, GameConfig::MinZoomCamera, GameConfig::MaxZoomCamera);
    EXPECT_NEAR(Main().fieldOfView, expected, 1e-3f) << c.name;
    EXPECT_EQ(Main().fieldOfView<c.fov, d> d0) << c.name << ": spreading zooms in";
    ExpectNear(Main().transform().position(), home, 1e-5f, c.name);  // the first finger stayed
    Settle();
  }
}

TEST_F(PinchPan, ASecondFingerOverTheHudNeitherStartsNorUpdatesThePinch) {
  const Vec2 button = HudButton();
  // Begun over the HUD: no pinch, whatever either finger does afterwards.
  Down(Mid());
  Down(button, 1);
  Move(Mid() + At(0.3125f, 0.0f), 1);
  Move(Mid() - At(0.0781f, 0.0f));
  EXPECT_EQ(Main().fieldOfView, 25.0f);
  Settle();

  // Begun in the arena, then resting over the HUD: no update until it leaves.
  Down(Mid());
  Down(Mid() + At(0.0781f, 0.0f), 1);
  Move(button, 1);
  EXPECT_EQ(Main().fieldOfView, 25.0f);
  Move(Mid() + At(0.0f, 0.0417f));
  EXPECT_EQ(Main().fieldOfView, 25.0f);
  Move(Mid() + At(0.3125f, 0.0f), 1);
  EXPECT_LT(Main().fieldOfView, 25.0f);
  Settle();
}

// Lifting the first finger releases the gesture and ends the pinch; the second finger's own
// release runs the release again. Lifting the second ends only the pinch.
TEST_F(PinchPan, LiftingAFingerEndsThePinch) {
  GameObject* wood = PlaceWood(0.0f);
  ASSERT_NE(wood, nullptr);
  const Vec2 at = Screen(wood->transform().position());
  const Vec2 second = at + At(0.1562f, 0.3472f);

  // The first finger drags while the second pinches.
  Down(at);
  ASSERT_TRUE(JointHolds(wood));
  Down(second, 1);
  const Vec3 before = JointBodyAt();
  for (int i = 1; i <= 5; ++i) Move(at + At(0.0f, 0.04f * float(i)));
  EXPECT_GT(JointBodyAt().y, before.y + 1.0f);
  const float fovPinched = Main().fieldOfView;
  Move(second + At(0.1562f, 0.0f), 1);
  EXPECT_LT(Main().fieldOfView, fovPinched);

  // The second finger lifted: the drag goes on, the view stays.
  Up(second + At(0.1562f, 0.0f), 1);
  const float fovKept = Main().fieldOfView;
  EXPECT_TRUE(JointHolds(wood));
  const Vec3 held = JointBodyAt();
  Move(at + At(0.0f, 0.3472f));
  EXPECT_GT(JointBodyAt().y, held.y + 0.5f);
  EXPECT_EQ(Main().fieldOfView, fovKept);
  Settle();
  for (int i = 0; i < 120 && wood->transform().position().y > floorY + 1.0f; ++i) run->Frames(1);  // it lands

  // The first finger lifted: released, and the second finger drives nothing.
  Down(Screen(wood->transform().position()));
  ASSERT_TRUE(JointHolds(wood));
  Down(second, 1);
  Move(second + At(0.1172f, 0.0f), 1);
  const int releases = hud->miniHidden;
  Up(Screen(wood->transform().position()));
  EXPECT_TRUE(JointFree());
  EXPECT_EQ(mgr->resultPointerDown, P::None);
  EXPECT_GT(hud->miniHidden, releases);
  const int released = hud->miniHidden;
  const float fov = Main().fieldOfView;
  const Vec3 cam = Main().transform().position();
  for (int i = 1; i <= 4; ++i) Move(second + At(0.12f + 0.03f * float(i), -0.055f * float(i)), 1);
  EXPECT_EQ(Main().fieldOfView, fov);
  ExpectNear(Main().transform().position(), cam, 1e-5f, "after the first finger left");
  EXPECT_TRUE(JointFree());
  Up(second, 1);
  EXPECT_EQ(hud->miniHidden, released + 1);  // its own release runs the release steps again
  EXPECT_EQ(mgr->resultPointerDown, P::None);
  Settle();
}

// A wheel notch is a made-up pinch at the cursor: up zooms in, down zooms out, never past the bounds.
TEST_F(PinchPan, TheWheelZoomsInAndOutWithinItsBounds) {
  Choose(ObjectID::Knife);
  const size_t placed = mgr->allObjects.size();
  Input().injectMouseMove(Mid());
  run->Frames(1);
  auto notches = [&](int n, float& lo, float& hi) {
    Input().injectWheel(n);
    for (int i = 0; i < 4 * std::abs(n) + 4; ++i) {
      run->Frames(1);
      lo = std::min(lo, Main().fieldOfView);
      hi = std::max(hi, Main().fieldOfView);
    }
  };
  float lo = 25.0f, hi = 25.0f;
  notches(1, lo, hi);
  const float in = Main().fieldOfView;
  EXPECT_LT(in, 25.0f);
  notches(-1, lo, hi);
  EXPECT_GT(Main().fieldOfView, in);

  Main().fieldOfView = 17.0f;
  for (int i = 0; i < 4; ++i) notches(8, lo, hi);
  EXPECT_EQ(Main().fieldOfView, GameConfig::MinZoomCamera);
  Main().fieldOfView = 66.0f;
  hi = 66.0f;
  for (int i = 0; i < 2; ++i) notches(-8, lo, hi);
  EXPECT_EQ(Main().fieldOfView, GameConfig::MaxZoomCamera);
  EXPECT_GE(lo, GameConfig::MinZoomCamera);
  EXPECT_LE(hi, GameConfig::MaxZoomCamera);
  ExpectNear(Main().transform().position(), home, 1e-5f, "the wheel never pans");
  EXPECT_EQ(mgr->allObjects.size(), placed);  // nor drops the chosen item
}

// The engine's right drag is two fingers that begin together and keep their distance: a pinch
// that changes nothing, pans nothing and moves nothing.
TEST_F(PinchPan, ARightDragAcrossEmptyArenaChangesNothing) {
  struct Case {
    const char* name;
    float fov;
    Vec3 camera;
  };
  const std::vector<Case> cases{
      {"start view", 25.0f, Vec3(0.0f, 0.0f, -30.0f)},
      {"panned aside", 25.0f, Vec3(5.0f, 3.0f, -30.0f)},
      {"zoomed in", 18.0f, Vec3(-2.0f, 4.0f, -30.0f)},
  };
  GameObject* wood = PlaceWood(-8.0f);
  ASSERT_NE(wood, nullptr);
  Choose(ObjectID::Knife);
  for (const Case& c : cases) {
    View(c.fov, c.camera);
    const Vec3 woodAt = wood->transform().position();
    const size_t placed = mgr->allObjects.size();
    Input().injectMouseButton(engine::MouseButton::Right, true, Mid() - At(0.1562f, 0.0f));
    run->Frames(1);
    for (int i = 1; i <= 12; ++i) {
      Input().injectMouseMove(Mid() + At(-0.16f + 0.027f * float(i), 0.011f * float(i)));
      run->Frames(1);
    }
    Input().injectMouseButton(engine::MouseButton::Right, false);
    run->Frames(3);
    EXPECT_NEAR(Main().fieldOfView, c.fov, 1e-3f) << c.name;
    ExpectNear(Main().transform().position(), c.camera, 1e-5f, c.name);
    ExpectNear(wood->transform().position(), woodAt, 1e-2f, c.name);
    EXPECT_EQ(mgr->allObjects.size(), placed) << c.name;
    EXPECT_TRUE(JointFree()) << c.name;
    run->Frames(12);
  }
}

// An empty drag: the camera goes opposite to the finger's travel across the arena (measured by
// the static camera), half the gap per move, its z pulled toward -30.
TEST_F(PinchPan, AnEmptyDragPansTheCameraOppositeToTheFinger) {
  const Vec3 start(2.0f, 4.0f, -24.0f);
  View(25.0f, start);
  // The pan start measures the press through the static camera as it is, then gives it the
  // main camera's field of view.
  Static().fieldOfView = 40.0f;
  const Vec3 down = PanPoint(Mid());
  Down(Mid());
  ASSERT_EQ(mgr->resultPointerDown, P::Move);
  EXPECT_EQ(Static().fieldOfView, 25.0f);
  Vec3 expected = start;
  for (const Vec2 to : {Mid() + At(-0.0781f, 0.0694f), Mid() + At(-0.125f, 0.0278f), Mid() + At(0.0469f, -0.0556f)}) {
    const Vec3 finger = PanPoint(to);
    const Vec3 target(start.x - (finger.x - down.x), start.y - (finger.y - down.y), -30.0f);
    expected = expected + (target - expected) * 0.5f;
    Move(to);
    ExpectNear(Main().transform().position(), expected, 1e-4f, "finger at " + std::to_string(to.x));
  }
  EXPECT_GT(Main().transform().position().x, start.x);  // the finger went left overall
  ExpectNear(Static().transform().position(), home, 0.0f, "the static camera never moves");
  Up(Mid());
  Settle();

  // While the camera follows an object the finger pans nothing.
  mgr->isCamFollowingObject = true;
  Down(Mid());
  for (int i = 1; i <= 4; ++i) Move(Mid() + At(-0.05f * float(i), 0.03f));
  ExpectNear(Main().transform().position(), home, 0.0f, "following");
  mgr->isCamFollowingObject = false;
  Settle();
}

// Dragged far, the camera settles on the arena's bounds inset by offSetCamFOVSize and by the
// field of view beyond its start value; zoomed out until a range is empty, on its middle.
TEST_F(PinchPan, ThePanKeepsTheCameraInsideTheInsetBounds) {
  struct Case {
    const char* name;
    float fov;
    Vec2 camera;
    Vec2 from, to;
    // Where each axis ends: kLower or kUpper bound, the arena's kMiddle, or kKept where it was.
    int x, y;
  };
  enum { kLower = -1, kMiddle = 0, kUpper = 1, kKept = 2 };
  const std::vector<Case> cases{
      {"start zoom, dragged left", 25.0f, Vec2(6.0f, 5.0f), At(0.7812f, 0.5556f), At(0.1172f, 0.5556f), kUpper, kKept},
      {"start zoom, dragged up and right", 25.0f, Vec2(-6.0f, 3.0f), At(0.2344f, 0.2778f), At(0.8984f, 0.9028f), kLower,
       kLower},
      {"zoomed in, dragged left and down", 15.0f, Vec2(9.0f, 8.0f), At(0.8984f, 0.9028f), At(0.0625f, 0.2083f), kUpper,
       kUpper},
      {"zoomed out, x range empty", 51.0f, Vec2(2.0f, 5.0f), At(0.5f, 0.4f), At(0.6f, 0.7f), kMiddle, kLower},
      {"zoomed out, both ranges empty", 70.0f, Vec2(3.0f, 2.0f), At(0.3906f, 0.5556f), At(0.5469f, 0.4167f), kMiddle,
       kMiddle},
  };
  const Vec3 lo = mgr->minBoundMap, hi = mgr->maxBoundMap;
  for (const Case& c : cases) {
    View(c.fov, Vec3(c.camera.x, c.camera.y, -30.0f));
    const float widen = (c.fov - mgr->defMainCamFOVSize) * mgr->screenRatio;
    auto bound = [](int side, float min, float max, float inset, float kept) {
      if (side == kMiddle) return (min + max) * 0.5f;
      if (side == kKept) return kept;
      return side == kLower ? min + inset : max - inset;
    };
    const Vec3 expected(bound(c.x, lo.x, hi.x, widen * 0.2f + mgr->offSetCamFOVSize.x, c.camera.x),
                        bound(c.y, lo.y, hi.y, widen * 0.1f + mgr->offSetCamFOVSize.y, c.camera.y), -30.0f);
    Down(c.from);
    ASSERT_EQ(mgr->resultPointerDown, P::Move) << c.name;
    Move(c.to);
    for (int i = 0; i < 16; ++i) Move(c.to + Vec2(float(i % 2), 0.0f));  // moves that keep the finger put
    ExpectNear(Main().transform().position(), expected, 1e-3f, c.name);
    Up(c.to);
    Settle();
  }
}

// With a liquid level chosen a press pans, also on an object, and drags nothing.
TEST_F(PinchPan, ALiquidLevelPressPansEvenOnAnObject) {
  GameObject* wood = PlaceWood(0.0f);
  ASSERT_NE(wood, nullptr);
  const Vec3 woodAt = wood->transform().position();
  for (ObjectID level : {ObjectID::LevelWater, ObjectID::LevelAcid, ObjectID::LevelLava}) {
    const std::string name(engine::enumName(level));
    mgr->ClickItem(CategoryItemType::Power, level);
    const Vec2 at = Screen(woodAt);
    Down(at);
    EXPECT_EQ(mgr->resultPointerDown, P::Move) << name;
    EXPECT_TRUE(JointFree()) << name;
    for (int i = 1; i <= 4; ++i) Move(at + At(-0.04f * float(i), 0.0f));
    EXPECT_GT(Main().transform().position().x, home.x + 0.5f) << name;
    ExpectNear(wood->transform().position(), woodAt, 1e-2f, name);
    Up(at);
    Settle();
  }
}

// An advert overlay reported mid-gesture ends it in that frame, as a release would.
TEST_F(PinchPan, AnAdvertOverlayEndsTheGestureInTheSameFrame) {
  struct Case {
    const char* name;
    bool onWood;
  };
  GameObject* wood = PlaceWood(0.0f);
  ASSERT_NE(wood, nullptr);
  GeneralVariables& vars = *run->root().generalVariables;
  for (const Case& c : {Case{"drag", true}, Case{"pan", false}}) {
    const Vec2 at = c.onWood ? Screen(wood->transform().position()) : Mid() + At(0.2344f, 0.0f);
    Down(at);
    for (int i = 1; i <= 4; ++i) Move(at + At(0.0f, 0.083f * float(i)));
    run->Frames(10);
    ASSERT_EQ(mgr->resultPointerDown, c.onWood ? P::Object : P::Move) << c.name;
    const int releases = hud->miniHidden;
    const float y = wood->transform().position().y;
    vars.isAdsShowOverlay = true;
    run->Frames(1);
    EXPECT_FALSE(vars.isAdsShowOverlay) << c.name;
    EXPECT_EQ(mgr->resultPointerDown, P::None) << c.name;
    EXPECT_GT(hud->miniHidden, releases) << c.name;  // a drop also hides the mini-action bar
    EXPECT_TRUE(JointFree()) << c.name;
    // The finger is still down but drives nothing more: the wood falls, the camera stays.
    const Vec3 cam = Main().transform().position();
    for (int i = 1; i <= 4; ++i) Move(at + At(-0.047f * float(i), 0.22f));
    run->Frames(12);
    ExpectNear(Main().transform().position(), cam, 0.0f, c.name);
    if (c.onWood) {
      EXPECT_LT(wood->transform().position().y, y - 0.3f) << c.name;
    }
    Up(at);
    Settle();
    run->Frames(30);
  }
}

TEST_F(PinchPan, ThreeTouchesChangeNothing) {
  GameObject* wood = PlaceWood(0.0f);
  ASSERT_NE(wood, nullptr);
  const Vec2 at = Screen(wood->transform().position());
  Down(at);
  Move(at + At(0.0f, 0.0833f));
  run->Frames(10);
  ASSERT_TRUE(JointHolds(wood));
  Input().injectTouchDown(1, Mid() + At(0.1562f, 0.0f));
  Input().injectTouchDown(2, Mid() + At(-0.1562f, 0.1389f));
  run->Frames(1);
  const Vec3 body = JointBodyAt();
  const Vec3 cam = Main().transform().position();
  for (int i = 1; i <= 6; ++i) {
    Input().injectTouchMove(0, at + At(0.023f * float(i), 0.083f + 0.042f * float(i)));
    Input().injectTouchMove(1, Mid() + At(0.156f + 0.031f * float(i), 0.0f));
    Input().injectTouchMove(2, Mid() + At(-0.156f - 0.031f * float(i), 0.139f));
    run->Frames(1);
  }
  ExpectNear(JointBodyAt(), body, 0.0f, "the drag body");
  ExpectNear(Main().transform().position(), cam, 0.0f, "the camera");
  EXPECT_EQ(Main().fieldOfView, 25.0f);
  EXPECT_EQ(mgr->resultPointerDown, P::Object);
  EXPECT_TRUE(JointHolds(wood));
  Settle();
}

// The pointer state through two-finger frames, three touches and a liquid level's press.
TEST_F(PinchPan, ThePointerStateFollowsItsTransitionTable) {
  struct Case {
    const char* name;
    P from;
    std::function<void(PinchPan&)> event;
    P to;
  };
  auto level = [](PinchPan& t) { t.mgr->ClickItem(CategoryItemType::Power, ObjectID::LevelAcid); };
  // The first finger on the wood, then a second finger down: a pinch begins.
  auto pinch = [](PinchPan& t) {
    t.Down(t.Screen(t.mgr->allObjects.front().first->transform().position()));
    t.Down(Mid() + At(0.23f, 0.0f), 1);
  };
  const std::vector<Case> cases{
      {"level item, static ray meets the arena", P::None,
       [&](PinchPan& t) {
         level(t);
         t.Down(Mid());
       },
       P::Move},
      {"level item, static ray meets nothing", P::Move,
       [&](PinchPan& t) {
         level(t);
         t.mgr->goMap->setActive(false);
         t.Down(Mid());
         t.mgr->goMap->setActive(true);
       },
       P::None},
      {"pinch start and update", P::None, [&](PinchPan& t) { pinch(t), t.Move(Mid() + At(0.31f, 0.0f), 1); },
       P::Object},
      {"second finger lifted", P::None, [&](PinchPan& t) { pinch(t), t.Up(Mid() + At(0.23f, 0.0f), 1); }, P::Object},
      {"first finger lifted", P::None, [&](PinchPan& t) { pinch(t), t.Up(Mid()); }, P::None},
      {"three touches", P::None,
       [&](PinchPan& t) {
         t.Down(Mid());
         t.Input().injectTouchDown(1, Mid() + At(0.2344f, 0.0f));
         t.Input().injectTouchDown(2, Mid() - At(0.2344f, 0.0f));
         t.run->Frames(1);
         t.Input().injectTouchUp(2, Mid() - At(0.2344f, 0.0f));
         t.Input().injectTouchUp(1, Mid() + At(0.2344f, 0.0f));
         t.run->Frames(1);
       },
       P::Move},
  };
  ASSERT_NE(PlaceWood(0.0f), nullptr);
  for (const Case& c : cases) {
    mgr->resultPointerDown = c.from;
    c.event(*this);
    EXPECT_EQ(mgr->resultPointerDown, c.to) << c.name;
    Settle();
  }
}

}  // namespace
