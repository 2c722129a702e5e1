// The control pad's stick on its fixture canvas, driven by touches injected into the input
// system and routed by the UI system: the measure on real time, the directions it hands to
// the controlled human and to its own, the knob's travel, and the resets on release and exit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "framework/GameMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/VirtualJoystick.hpp"
#include "sandbox/tests/SandboxFixtures.hpp"

using namespace VelmoFramework;
using engine::Vec2;
using VelmoFramework::testing::SeamHumanFixture;

namespace {

constexpr const char* kJoystick = "Tests/Sandbox/joystick";
constexpr float kDt = 1.0f / 90.0f;
constexpr int kFinger = 1;
const Vec2 kScreen(1080.0f, 608.0f);

using Call = SeamHumanFixture::JoystickCall;

// Which humans the stick can reach.
enum class Humans { Both, ControlledOnly, StickOnly, None, NotHumans };

// A scene with input, UI, the root and the arena controller, the fixture stick and two
// recording humans: `controlled` as GameplayMgr::humanSelected, `own` as the stick's.
struct StickScene {
  explicit StickScene(Humans humans = Humans::Both) {
    VelmoFramework::testing::RegisterSandboxTypesOnce();
    engine::Resources::setRoot(TUMBLE_ASSETS_DIR);
    in = scene.addSystem<engine::InputSystem>();
    ui = scene.addSystem<engine::UiSystem>(scene);
    ui->setScreenSize(kScreen);
    in->setScreenMapping(kScreen, kScreen);
    scene.createObject("GameMgr")->addComponent<GameMgr>();
    mgr = scene.createObject("Gameplay")->addComponent<GameplayMgr>();
    controlled = scene.createObject("Controlled")->addComponent<SeamHumanFixture>();
    own = scene.createObject("Own")->addComponent<SeamHumanFixture>();
    canvas = engine::TemplateLibrary::of(scene).instantiate(kJoystick);
    stick = canvas ? canvas->getComponentInChildren<VirtualJoystick>() : nullptr;
    if (!stick) return;
    engine::GameObject* plain = scene.createObject("NotAHuman");
    const bool toMgr = humans == Humans::Both || humans == Humans::ControlledOnly;
    const bool toStick = humans == Humans::Both || humans == Humans::StickOnly;
    if (toMgr) mgr->humanSelected = engine::Ref<engine::GameObject>(&controlled->gameObject());
    if (toStick) stick->humanSelected = engine::Ref<engine::GameObject>(&own->gameObject());
    if (humans == Humans::NotHumans) mgr->humanSelected = stick->humanSelected = engine::Ref<engine::GameObject>(plain);
  }

  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) scene.frame(kDt);
  }
  // Past the measure's 0.1 s of real time.
  void Measure() { Frame(int(std::ceil(VirtualJoystick::kMeasureDelay / kDt)) + 1); }

  engine::RectTransform& Base() const { return *stick->Background; }
  engine::RectTransform& Knob() const { return *stick->Knob; }
  Vec2 Centre() const { return Vec2(Base().worldPosition()); }
  // Half the base's width in screen pixels, from the layout.
  float RadiusPixels() const { return Base().width() * 0.5f * Base().scaleFactor(); }
  // A screen pixel given in base radii from the base's centre.
  Vec2 At(Vec2 radii) const { return Centre() + radii * RadiusPixels(); }

  void Down(Vec2 radii) {
    in->injectTouchDown(kFinger, At(radii));
    Frame();
  }
  void Move(Vec2 radii) {
    in->injectTouchMove(kFinger, At(radii));
    Frame();
  }
  void Up(Vec2 radii) {
    in->injectTouchUp(kFinger, At(radii));
    Frame();
  }

  engine::Scene scene;
  engine::InputSystem* in = nullptr;
  engine::UiSystem* ui = nullptr;
  GameplayMgr* mgr = nullptr;
  SeamHumanFixture* controlled = nullptr;
  SeamHumanFixture* own = nullptr;
  engine::GameObject* canvas = nullptr;
  VirtualJoystick* stick = nullptr;
};

std::string Show(const std::vector<Call>& calls) {
  std::string s;
  for (const Call& c : calls)
    s += "((" + std::to_string(c.direction.x) + ", " + std::to_string(c.direction.y) + "), " +
         std::to_string(c.magnitude) + ") ";
  return s.empty() ? "none" : s;
}

bool SameCalls(const std::vector<Call>& got, const std::vector<Call>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    if (engine::distance(got[i].direction, want[i].direction) > 1e-4f) return false;
    if (std::abs(got[i].magnitude - want[i].magnitude) > 1e-4f) return false;
  }
  return true;
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

TEST(VirtualJoystick, TheFixtureIsARingWithAKnobOnAScreenSpaceCanvas) {
  StickScene s;
  ASSERT_NE(s.stick, nullptr);
  ASSERT_TRUE(s.stick->Background && s.stick->Knob);
  EXPECT_EQ(s.Knob().gameObject().parent(), &s.Base().gameObject());
  EXPECT_FLOAT_EQ(s.stick->offset, 0.8f);
  const auto* ring = s.Base().gameObject().getComponent<engine::UiImage>();
  const auto* knob = s.Knob().gameObject().getComponent<engine::UiImage>();
  ASSERT_TRUE(ring && knob);
  EXPECT_TRUE(ring->sprite()) << ring->spritePath();
  EXPECT_TRUE(knob->sprite()) << knob->spritePath();
  EXPECT_NE(s.canvas->getComponent<engine::Canvas>(), nullptr);
}

// Measured on real time, so a paused game measures it too; the size is the base's
// half-width in screen pixels and the knob ends at the centre, shown.
TEST(VirtualJoystick, TheBaseIsMeasuredOnRealTimeEvenWhilePaused) {
  StickScene s;
  ASSERT_NE(s.stick, nullptr);
  s.scene.time().setTimeScale(0.0f);
  s.Frame(int(VirtualJoystick::kMeasureDelay / kDt) - 1);
  EXPECT_FALSE(s.stick->IsMeasured());
  s.Measure();
  ASSERT_TRUE(s.stick->IsMeasured());
  EXPECT_NEAR(s.stick->worldsizeJoyStick, s.RadiusPixels(), 1e-3f);
  EXPECT_NEAR(s.RadiusPixels(), 110.0f * kScreen.x / 1100.0f, 1e-3f) << "the fixture's base is 220 units wide";
  EXPECT_TRUE(s.Knob().gameObject().activeSelf());
  EXPECT_EQ(s.Knob().anchoredPosition(), Vec2(0.0f));
}

// The desktop's mouse passes over the pad without a press: that is no finger leaving it, so
// a human walking from the action menu is not stopped.
TEST(VirtualJoystick, AHoveringMouseLeavingTheStickSendsNothing) {
  StickScene s;
  ASSERT_NE(s.stick, nullptr);
  s.Measure();
  s.in->injectMouseMove(s.At({0.2f, 0.0f}));
  s.Frame();
  s.in->injectMouseMove(s.At({4.0f, 0.0f}));
  s.Frame();
  EXPECT_TRUE(s.controlled->joystick.empty()) << Show(s.controlled->joystick);
  // A pressed mouse leaving still resets once.
  s.in->injectMouseMove(s.At({0.5f, 0.0f}));
  s.in->injectMouseButton(engine::MouseButton::Left, true, s.At({0.5f, 0.0f}));
  s.Frame();
  s.in->injectMouseMove(s.At({4.0f, 0.0f}));
  s.Frame();
  ASSERT_GE(s.controlled->joystick.size(), 2u) << Show(s.controlled->joystick);
  EXPECT_EQ(s.controlled->joystick[1].magnitude, 0.0f) << Show(s.controlled->joystick);
}

// Touches in base radii from the centre; every human that is set gets `calls`, every other
// gets none; the knob ends at `knob` (canvas units from the base's centre).
TEST(VirtualJoystick, TouchesSendDirectionsOfLengthAtMostOneAndZeroOnReleaseAndExit) {
  enum class Op { Down, Move, Up };
  struct Step {
    Op op;
    Vec2 at;
  };
  struct Case {
    const char* name;
    Humans humans;
    std::vector<Step> steps;
    std::vector<Call> calls;
    Vec2 knob;
  };
  // The base is 220 units wide and the knob travels 0.8 of its half-width: 88 units.
  const float travel = 88.0f;
  const float diagonal = std::sqrt(0.5f);
  const std::vector<Case> cases{
      {"a press without moving already sends",
       Humans::Both,
       {{Op::Down, {0.5f, 0.0f}}},
       {{{0.5f, 0.0f}, 0.5f}},
       {0.5f * travel, 0.0f}},
      {"a drag inside the base follows the finger",
       Humans::Both,
       {{Op::Down, {0.0f, 0.0f}}, {Op::Move, {0.3f, -0.4f}}},
       {{{0.0f, 0.0f}, 0.0f}, {{0.3f, -0.4f}, 0.5f}},
       {0.3f * travel, -0.4f * travel}},
      // A few pixels, under the UI's drag threshold: the stick follows at once.
      {"a small move follows at once",
       Humans::Both,
       {{Op::Down, {0.0f, 0.0f}}, {Op::Move, {0.05f, 0.0f}}},
       {{{0.0f, 0.0f}, 0.0f}, {{0.05f, 0.0f}, 0.05f}},
       {0.05f * travel, 0.0f}},
      {"past the rim in the base's corner: length 1, knob at its limit",
       Humans::Both,
       {{Op::Down, {0.9f, 0.9f}}},
       {{{diagonal, diagonal}, 1.0f}},
       {diagonal * travel, diagonal * travel}},
      // Leaving the stick resets it before the drag of the same move arrives.
      {"outside the stick: zero once on leaving, then length 1",
       Humans::Both,
       {{Op::Down, {0.2f, 0.0f}}, {Op::Move, {1.8f, 2.4f}}},
       {{{0.2f, 0.0f}, 0.2f}, {{0.0f, 0.0f}, 0.0f}, {{0.6f, 0.8f}, 1.0f}},
       {0.6f * travel, 0.8f * travel}},
      {"drags of the same press after leaving send again, coming back too",
       Humans::Both,
       {{Op::Down, {0.5f, 0.0f}}, {Op::Move, {2.0f, 0.0f}}, {Op::Move, {0.0f, -3.0f}}, {Op::Move, {-0.5f, 0.0f}}},
       {{{0.5f, 0.0f}, 0.5f}, {{0.0f, 0.0f}, 0.0f}, {{1.0f, 0.0f}, 1.0f}, {{0.0f, -1.0f}, 1.0f}, {{-0.5f, 0.0f}, 0.5f}},
       {-0.5f * travel, 0.0f}},
      // A lifting finger also leaves what it was over, but with its press already over.
      {"a release sends zero once and the knob goes home",
       Humans::Both,
       {{Op::Down, {0.3f, 0.4f}}, {Op::Up, {0.3f, 0.4f}}},
       {{{0.3f, 0.4f}, 0.5f}, {{0.0f, 0.0f}, 0.0f}},
       {0.0f, 0.0f}},
      {"only the controlled human",
       Humans::ControlledOnly,
       {{Op::Down, {-0.5f, 0.0f}}},
       {{{-0.5f, 0.0f}, 0.5f}},
       {-0.5f * travel, 0.0f}},
      {"only the stick's own human",
       Humans::StickOnly,
       {{Op::Down, {0.0f, 0.5f}}},
       {{{0.0f, 0.5f}, 0.5f}},
       {0.0f, 0.5f * travel}},
      {"no human: only the knob moves",
       Humans::None,
       {{Op::Down, {0.3f, 0.0f}}, {Op::Move, {3.0f, 0.0f}}},
       {},
       {travel, 0.0f}},
      {"objects without a human's seam get nothing",
       Humans::NotHumans,
       {{Op::Down, {0.3f, 0.0f}}, {Op::Move, {0.0f, -0.6f}}},
       {},
       {0.0f, -0.6f * travel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StickScene s(c.humans);
    ASSERT_NE(s.stick, nullptr);
    s.Measure();
    ASSERT_TRUE(s.stick->IsMeasured());
    for (const Step& step : c.steps) {
      if (step.op == Op::Down) s.Down(step.at);
      else if (step.op == Op::Move) s.Move(step.at);
      else s.Up(step.at);
    }
    const bool toControlled = c.humans == Humans::Both || c.humans == Humans::ControlledOnly;
    const bool toOwn = c.humans == Humans::Both || c.humans == Humans::StickOnly;
    const std::vector<Call> none;
    EXPECT_TRUE(SameCalls(s.controlled->joystick, toControlled ? c.calls : none)) << Show(s.controlled->joystick);
    EXPECT_TRUE(SameCalls(s.own->joystick, toOwn ? c.calls : none)) << Show(s.own->joystick);
    for (const Call& call : s.controlled->joystick) EXPECT_LE(call.magnitude, 1.0f + 1e-6f);
    const Vec2 knob = s.Knob().anchoredPosition();
    EXPECT_NEAR(knob.x, c.knob.x, 1e-2f);
    EXPECT_NEAR(knob.y, c.knob.y, 1e-2f);
    EXPECT_LE(glm::length(s.stick->PointPosition), 1.0f + 1e-6f);
  }
}

// Until the base is measured, and for a base of no width, the stick has no size to divide
// by: input leaves it and the humans alone, and nothing it holds turns to NaN.
TEST(VirtualJoystick, InputWithoutAMeasuredSizeSendsNothing) {
  {
    SCOPED_TRACE("before the measure");
    StickScene s;
    ASSERT_NE(s.stick, nullptr);
    s.Frame();
    s.Down({0.5f, 0.0f});
    s.Move({2.0f, 0.0f});
    s.Up({2.0f, 0.0f});
    ASSERT_FALSE(s.stick->IsMeasured());
    EXPECT_TRUE(s.controlled->joystick.empty()) << Show(s.controlled->joystick);
    EXPECT_TRUE(s.own->joystick.empty()) << Show(s.own->joystick);
    EXPECT_EQ(s.Knob().anchoredPosition(), Vec2(0.0f));
    EXPECT_EQ(s.stick->PointPosition, Vec2(0.0f));
    // Once measured, the next press works.
    s.Measure();
    s.Down({0.5f, 0.0f});
    EXPECT_TRUE(SameCalls(s.controlled->joystick, {{{0.5f, 0.0f}, 0.5f}})) << Show(s.controlled->joystick);
  }
  {
    // A base of no width cannot be hit, so its events are handed over directly.
    SCOPED_TRACE("a base of no width");
    StickScene s;
    ASSERT_NE(s.stick, nullptr);
    s.stick->gameObject().getComponent<engine::RectTransform>()->setSize(Vec2(0.0f));
    s.Measure();
    EXPECT_FALSE(s.stick->IsMeasured());
    EXPECT_EQ(s.stick->worldsizeJoyStick, 0.0f);
    engine::PointerEvent e;
    e.position = s.Centre() + Vec2(40.0f, 0.0f);
    for (engine::PointerKind kind :
         {engine::PointerKind::Down, engine::PointerKind::Drag, engine::PointerKind::Up, engine::PointerKind::Exit})
      s.stick->onPointer(kind, e);
    EXPECT_TRUE(s.controlled->joystick.empty()) << Show(s.controlled->joystick);
    EXPECT_TRUE(Finite(s.stick->PointPosition));
    EXPECT_TRUE(Finite(s.Knob().anchoredPosition()));
    EXPECT_EQ(s.Knob().anchoredPosition(), Vec2(0.0f));
  }
}
