/*
 * Exercises the static helpers of UltilsFuntion, partly on plain values and partly on small engine
 * scenes that are built, run for some frames and then inspected. Tables of inputs and expected
 * results drive many of the tests, and their rows sit on the edges where a helper changes its
 * answer. The overloads without a scene argument find their scene through a GameContext, so a test
 * builds a local one before calling them. Audio, the resource root and caches, the screen values
 * and the global locale are shared by the whole process, so the tests that change them put them
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "framework/GameContext.hpp"
#include "framework/GameEnums.hpp"
#include "framework/TagConfig.hpp"
#include "framework/UltilsFuntion.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;
using engine::Vec2;
using engine::Vec3;

namespace {

// --- Time scale -------------------------------------------------------------------------

struct TimeScaleTest : ::testing::Test {
  // gtest builds a new fixture for each test, so a scale set on this scene cannot reach the next
  // test; the audio mixer is global and has no such protection.
  engine::Scene scene;
  // Frames run at scale 0 elsewhere leave the audio paused; start from a clean mixer.
  void SetUp() override { engine::Audio::shutdown(); }
  // A test may end at scale 0 with the mixer paused, and that state would outlive the fixture.
  void TearDown() override { engine::Audio::shutdown(); }
};

// The rows run in order on one scene, so they also check the changes between scales, such as from
// paused to 0.2 and back to paused. The fixed step is 0.02 times the scale: 0.2 gives 0.004 and 2
// gives 0.04. At scale 0 the step stays at 0.02 instead of becoming zero.
TEST_F(TimeScaleTest, StepAndAudioFollowTheScale) {
  struct Case {
    float in;
    float scale;
    float step;
    bool audioPaused;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.02f, true},  {0.2f, 0.2f, 0.004f, false}, {1.0f, 1.0f, 0.02f, false}, {0.0f, 0.0f, 0.02f, true},
      {2.0f, 2.0f, 0.04f, false}, {-1.0f, 0.0f, 0.02f, true},  // a negative scale is a pause, not a reversed step
  };
  for (const Case& c : cases) {
    UltilsFuntion::ChangeTimeScale(scene, c.in);
    EXPECT_FLOAT_EQ(scene.time().timeScale(), c.scale) << c.in;
    EXPECT_FLOAT_EQ(scene.time().fixedDelta(), c.step) << c.in;
    EXPECT_EQ(engine::Audio::paused(), c.audioPaused) << c.in;
  }
}

// Covers the two ways a call is turned down, a NaN scale and no running game. Each must log one
// line and leave the scale of 0.2 set at the start, which is why that value is read again after
// each.
TEST_F(TimeScaleTest, NaNIsRefusedAndTheContextsSceneIsUsed) {
  UltilsFuntion::ChangeTimeScale(scene, 0.2f);
  {
    // The capture lives in its own block so that it counts the lines of this one call and ends
    // before the next capture starts.
    engine::log::Capture capture;
    UltilsFuntion::ChangeTimeScale(scene, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(capture.lines().size(), 1u);
  }
  EXPECT_FLOAT_EQ(scene.time().timeScale(), 0.2f);
  EXPECT_FLOAT_EQ(scene.time().fixedDelta(), 0.004f);

  {
    engine::log::Capture capture;
    UltilsFuntion::ChangeTimeScale(0.0f);  // no context yet
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.texts()[0], "ChangeTimeScale: no game is running");
  }
  EXPECT_FLOAT_EQ(scene.time().timeScale(), 0.2f);

  // The context must come after the check for the missing game, since from here on GetScene finds
  // this scene and the overload without a scene argument works.
  GameContext context{GameServices{.scene = &scene}};
  EXPECT_EQ(UltilsFuntion::GetScene(), &scene);
  UltilsFuntion::ChangeTimeScale(0.0f);
  EXPECT_FLOAT_EQ(scene.time().timeScale(), 0.0f);
  EXPECT_TRUE(engine::Audio::paused());
}

// Game time stands still at scale 0 and physics steps follow 0.02 x the scale.
TEST_F(TimeScaleTest, FramesHonourTheScale) {
  UltilsFuntion::ChangeTimeScale(scene, 0.0f);
  const float before = scene.time().time();
  const auto steps = scene.time().stepCount();
  // Ten frames of 0.02 s each would add 0.2 s at scale 1; at scale 0 neither the game time nor the
  // step count may move, even though the fixed step is still 0.02.
  for (int i = 0; i < 10; ++i) scene.frame(0.02f);
  EXPECT_FLOAT_EQ(scene.time().time(), before);
  EXPECT_EQ(scene.time().stepCount(), steps);

  UltilsFuntion::ChangeTimeScale(scene, 0.2f);
  for (int i = 0; i < 10; ++i) scene.frame(0.02f);
  // 10 frames x 0.02 s x 0.2 gives 0.04 s of game time.
  EXPECT_NEAR(scene.time().time() - before, 0.04f, 1e-4f);
  // The step shrank to 0.004 together with the time, so 0.04 / 0.004 is still 10 steps. One step
  // of slack allows for rounding where a frame ends right on a step boundary.
  EXPECT_NEAR(static_cast<double>(scene.time().stepCount() - steps), 10.0, 1.0);
}

// --- Angles -----------------------------------------------------------------------------

TEST(AngleTest, WrapAngle) {
  // Whole turns go first, then a result above 180 loses one more turn: 190 becomes -170, while 540
  // leaves 180 and stays. Negative results are not raised, so -270 and -190 come back unchanged
  // and -540 gives -180.
  const std::pair<float, float> cases[] = {
      {190, -170}, {540, 180}, {-270, -270}, {-190, -190},   {181, -179},  {180, 180},
      {0, 0},      {360, 0},   {-360, 0},    {720.5f, 0.5f}, {-540, -180}, {359, -1},
  };
  for (auto [in, out] : cases) EXPECT_FLOAT_EQ(UltilsFuntion::WrapAngle(in), out) << in;
}

// With two arguments the result lies within one turn counted from the minimum: -725 leaves -5 and
// is raised to 355, and 200 with a minimum of -180 becomes -160. With three arguments at most one
// turn is added or taken after the whole turns, so the result can still lie outside the range.
TEST(AngleTest, NormalizeAngle) {
  struct Case {
    float angle, min, max;
    float out;
  };
  // The two-argument call takes no maximum, so the third number of these rows is a filler that is
  // never passed.
  const Case twoArg[] = {
      {725, 0, 0, 5},    {-30, 0, 0, 330},     {360, 0, 0, 0},         {-725, 0, 0, 355},
      {10, -180, 0, 10}, {200, -180, 0, -160}, {359.5f, 0, 0, 359.5f}, {-0.5f, 0, 0, 359.5f},
  };
  for (const Case& c : twoArg) EXPECT_FLOAT_EQ(UltilsFuntion::NormalizeAngle(c.angle, c.min), c.out) << c.angle;

  // 190 is above 90 and drops to -170, which is below the minimum but is not raised again. In the
  // same way -100 goes up to 260 and stays there.
  const Case threeArg[] = {
      {190, -90, 90, -170},
      {-100, -90, 90, 260},  // raised once, never lowered after that
      {45, -90, 90, 45},
      {1000, 0, 90, -80},  // whole turns first (280), then once above the maximum
  };
  for (const Case& c : threeArg)
    EXPECT_FLOAT_EQ(UltilsFuntion::NormalizeAngle(c.angle, c.min, c.max), c.out) << c.angle;
}

// --- Text resources ---------------------------------------------------------------------

TEST(ResourceTest, LoadTextFile) {
  engine::testing::TempFolder temp;
  const auto dir = temp.path();
  std::filesystem::create_directories(dir / "Data");
  std::ofstream(dir / "Data" / "table.csv") << "id,name\n1,Knife\n";
  // The root and the caches are global. The caches are emptied after the switch so that an entry
  // loaded under another root cannot answer for this folder.
  engine::Resources::setRoot(dir);
  engine::Resources::clearCaches();

  // The path is given without an extension, and the loader still finds table.csv.
  EXPECT_EQ(UltilsFuntion::LoadTextFile("Data/table"), "id,name\n1,Knife\n");
  // Started after the successful load, so the single line counted below belongs to the missing
  // asset.
  engine::log::Capture capture;
  EXPECT_EQ(UltilsFuntion::LoadTextFile("Data/none"), "");
  EXPECT_EQ(capture.lines().size(), 1u) << "one warning for the missing asset";

  // Without this, later tests would look for their assets in a temporary folder that belongs to
  // this test.
  engine::Resources::setRoot({});
  engine::Resources::clearCaches();
}

// --- Enumerations -----------------------------------------------------------------------

TEST(EnumTest, ParseEnumNamesAndDeclaredNumbers) {
  // Names match whatever their case, and blanks around them are ignored. A number is accepted as
  // text too, provided the enumeration declares it, as with 35 for None.
  EXPECT_EQ(UltilsFuntion::ParseEnum<ObjectID>("metalman"), ObjectID::MetalMan);
  EXPECT_EQ(UltilsFuntion::ParseEnum<ObjectID>(" katana "), ObjectID::Katana);
  EXPECT_EQ(UltilsFuntion::ParseEnum<ObjectID>("35"), ObjectID::None);
  EXPECT_EQ(UltilsFuntion::ParseEnum<MaterialType>(UltilsFuntion::ToText(MaterialType::Metal)), MaterialType::Metal);

  // Each entry breaks one rule: nothing to read, a name with something behind it, numbers that are
  // not declared, a fraction, and a blank inside a name that would match without it.
  for (const char* bad : {"", "   ", "Katana2", "9999", "-1", "3.5", "Metal Man"}) {
    try {
      UltilsFuntion::ParseEnum<ObjectID>(bad);
      // Reached only when the parse did not throw, so an accepted bad text counts as a failure and
      // the loop still goes on to the next one.
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const ParseError& e) {
      // The message has to name the enumeration, so that a bad value in a data table can be traced
      // to its type.
      EXPECT_NE(std::string(e.what()).find("ObjectID"), std::string::npos);
    }
    // The Try form refuses the same texts but answers with an empty optional instead of an
    // exception.
    EXPECT_FALSE(UltilsFuntion::TryParseEnum<ObjectID>(bad).has_value());
  }
}

TEST(EnumTest, RandomEnumValueCoversTheDeclaredValues) {
  // The fixed seed makes the draws repeatable. If the ten values are equally likely, the chance
  // that 400 draws miss one of them is far below one in a billion.
  engine::Random random(7);
  std::set<UIName> seen;
  for (int i = 0; i < 400; ++i) {
    const UIName v = UltilsFuntion::RandomEnumValue<UIName>(random);
    EXPECT_TRUE(engine::enumIsDeclared(v));
    seen.insert(v);
  }
  // UIName skips 5: only the ten declared values may come out.
  EXPECT_EQ(seen.size(), engine::enumCount<UIName>());
}

// --- Lists ------------------------------------------------------------------------------

TEST(ListTest, ParseArray) {
  // An empty text is an empty list, not a list with one empty item.
  EXPECT_TRUE(UltilsFuntion::ParseArray<int>("", ';').empty());
  EXPECT_EQ(UltilsFuntion::ParseArray<int>("1;2;3", ';'), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(UltilsFuntion::ParseArray<int>(" 4 ; -5", ';'), (std::vector<int>{4, -5}));
  EXPECT_EQ(UltilsFuntion::ParseList<float>("1.5,-0.25,1e2", ','), (std::vector<float>{1.5f, -0.25f, 100.0f}));
  // Two separators in a row give an empty item. For strings that is a valid value and is kept,
  // while for int the same shape, "1;;2", has to throw.
  EXPECT_EQ(UltilsFuntion::ParseArray<std::string>("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(UltilsFuntion::ParseArray<bool>("True|false", '|'), (std::vector<bool>{true, false}));
  EXPECT_EQ(UltilsFuntion::ParseArray<ObjectID>("Knife;metalman", ';'),
            (std::vector<ObjectID>{ObjectID::Knife, ObjectID::MetalMan}));

  EXPECT_THROW(UltilsFuntion::ParseArray<int>("1;;2", ';'), ParseError);
  EXPECT_THROW(UltilsFuntion::ParseArray<int>("1;x", ';'), ParseError);
  EXPECT_THROW(UltilsFuntion::ParseArray<float>("1,5", ';'), ParseError);  // a comma is no decimal point
  // This number does not fit a 32-bit int and must be refused rather than wrapped or cut to the
  // largest value.
  EXPECT_THROW(UltilsFuntion::ParseArray<int>("99999999999", ';'), ParseError);
}

TEST(ListTest, ConvertToStringAndBack) {
  const int ints[] = {1, 2, 3};
  EXPECT_EQ(UltilsFuntion::ConvertArrayToString(ints, ';'), "1;2;3");
  EXPECT_EQ(UltilsFuntion::ConvertListToString(std::vector<int>{}, ';'), "");
  const std::vector<float> floats{0.1f, 2.0f, -3.75f};
  const std::string text = UltilsFuntion::ConvertListToString(floats, ',');
  // Floats are written in a short form, 0.1 and 2 rather than a fixed number of digits, yet
  // reading the text back must give exactly the same values.
  EXPECT_EQ(text, "0.1,2,-3.75");
  EXPECT_EQ(UltilsFuntion::ParseList<float>(text, ','), floats);
  // The capitalised words are a form that ParseArray<bool> reads, so lists of bool survive the
  // trip as well.
  EXPECT_EQ(UltilsFuntion::ConvertListToString(std::vector<bool>{true, false}, ';'), "True;False");
  EXPECT_EQ(UltilsFuntion::ConvertListToString(std::vector<ObjectID>{ObjectID::Katana, ObjectID::None}, ';'),
            "Katana;None");
}

// A global locale whose decimal point is ',' changes nothing: numbers are read and written
// invariantly.
struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(ListTest, VectorParsingIsLocaleIndependent) {
  // The locale takes over the facet made with new and deletes it with its last copy. The call
  // returns the old global locale, which is kept to be put back.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  const Vec3 v = UltilsFuntion::ParseVector3("(1.5, -2, 3e1)");
  const std::string text = UltilsFuntion::ConvertListToString(std::vector<float>{1.5f}, ';');
  // Put back before the checks, so that their messages and the later tests do not run with a
  // decimal comma.
  std::locale::global(previous);
  EXPECT_EQ(v, Vec3(1.5f, -2.0f, 30.0f));
  EXPECT_EQ(text, "1.5");
}

TEST(ListTest, ParseVector3Shapes) {
  EXPECT_EQ(UltilsFuntion::ParseVector3("(0,0,0)"), Vec3(0.0f));
  EXPECT_EQ(UltilsFuntion::ParseVector3("[ 1 , 2 , 3 ]"), Vec3(1, 2, 3));  // any brackets
  // The last text shows why a decimal comma cannot work here: "1,5, 2, 3" splits into four parts,
  // and exactly three are needed.
  for (const char* bad : {"", "(", "()", "(1,2)", "(1,2,3,4)", "(1,2,x)", "(1;2;3)", "(1,5, 2, 3)"})
    EXPECT_THROW(UltilsFuntion::ParseVector3(bad), ParseError) << bad;

  EXPECT_TRUE(UltilsFuntion::ParseArrayVector3("", ';').empty());
  EXPECT_EQ(UltilsFuntion::ParseListVector3("(1,2,3);(4, 5, 6)", ';'),
            (std::vector<Vec3>{Vec3(1, 2, 3), Vec3(4, 5, 6)}));
  // With a comma as list separator the vector itself is cut into "(1", "2" and "3)", none of which
  // is a vector.
  EXPECT_THROW(UltilsFuntion::ParseArrayVector3("(1,2,3)", ','), ParseError);
  // The closing separator leaves an empty second item. Unlike a wholly empty text, that is an
  // error.
  EXPECT_THROW(UltilsFuntion::ParseArrayVector3("(1,2,3);", ';'), ParseError);
}

// Each value holds its own place as row x 10 + column, so swapped rows and columns would show up
// in the comparison. The cells are stored row after row.
TEST(ListTest, ConvertMatrixBothWays) {
  Table2D<int> t(2, 3);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) t.at(r, c) = r * 10 + c;
  const auto rows = UltilsFuntion::ConvertMatrix(t);
  EXPECT_EQ(rows, (std::vector<std::vector<int>>{{0, 1, 2}, {10, 11, 12}}));
  const Table2D<int> back = UltilsFuntion::ConvertMatrix(rows);
  EXPECT_EQ(back.rows, 2);
  EXPECT_EQ(back.cols, 3);
  EXPECT_EQ(back.cells, t.cells);

  // The first row sets the width.
  const Table2D<int> ragged = UltilsFuntion::ConvertMatrix(std::vector<std::vector<int>>{{1, 2}, {3}, {4, 5, 6}});
  // The width is 2, so the row {3} is filled up with 0 and the row {4, 5, 6} loses its 6.
  EXPECT_EQ(ragged.cols, 2);
  EXPECT_EQ(ragged.cells, (std::vector<int>{1, 2, 3, 0, 4, 5}));
  EXPECT_EQ(UltilsFuntion::ConvertMatrix(std::vector<std::vector<int>>{}).cells.size(), 0u);
}

TEST(ListTest, ShuffleListIsASeededPermutation) {
  std::vector<int> base(20);
  for (int i = 0; i < 20; ++i) base[i] = i;
  std::set<std::vector<int>> orders;
  for (std::uint64_t seed = 1; seed <= 5; ++seed) {
    std::vector<int> a = base, b = base;
    // Two generators with the same seed must lead to the same order, which is what makes a shuffle
    // repeatable.
    engine::Random ra(seed), rb(seed);
    UltilsFuntion::ShuffleList(a, ra);
    UltilsFuntion::ShuffleList(b, rb);
    EXPECT_EQ(a, b);
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    // Sorting back to the start list proves that nothing was lost or doubled on the way.
    EXPECT_EQ(sorted, base);
    orders.insert(a);
  }
  // The five seeds must give at least two different orders; a shuffle that ignored its generator
  // would leave one.
  EXPECT_GT(orders.size(), 1u);
  std::vector<int> empty;
  // Uses the overload without a generator, and checks that an empty list passes through without an
  // index being drawn from it.
  UltilsFuntion::ShuffleList(empty);
  EXPECT_TRUE(empty.empty());
}

// --- Grids and small maths --------------------------------------------------------------

TEST(GridTest, MatrixHelpers) {
  // A border cell must also be an inside cell: (4, 1) lies outside the grid of 4 columns and 3
  // rows and so is no border, while (1, 1) is inside without touching an edge. Clamping works per
  // axis, so (-1, 5) goes to (0, 2).
  struct Case {
    int x, y;
    bool inside, border;
    engine::Vec2i clamped;
  };
  // A 4 x 3 grid.
  const Case cases[] = {
      {0, 0, true, true, {0, 0}},    {1, 1, true, false, {1, 1}},  {3, 1, true, true, {3, 1}},
      {2, 2, true, true, {2, 2}},    {4, 1, false, false, {3, 1}}, {-1, 5, false, false, {0, 2}},
      {2, -3, false, false, {2, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UltilsFuntion::IsInsideMatrix(c.x, c.y, 4, 3), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(UltilsFuntion::IsPointInBorderMatrix(c.x, c.y, 4, 3), c.border) << c.x << "," << c.y;
    EXPECT_EQ(UltilsFuntion::ClaimInsideMaxtrix(c.x, c.y, 4, 3), c.clamped) << c.x << "," << c.y;
  }
  // The product keeps its sign, 2 x 3 x -0.5 = -3, so a negative component gives a negative
  // volume.
  EXPECT_FLOAT_EQ(UltilsFuntion::VolumeVector(Vec3(2, 3, -0.5f)), -3.0f);
}

TEST(ScreenTest, AdHeight) {
  struct Case {
    float dpi, height, banner;
  };
  // The height is first divided by dpi / 160, the banner is picked from that value, and the result
  // is multiplied back: 2340 / 3 = 780 picks 62 and gives 186. Heights of 400, 720 and 920 still
  // belong to the lower band. At 320 dpi, 1080 becomes 540, which picks 50 and gives 100.
  const Case cases[] = {
      {480, 2340, 186},  // scale 3, h 780
      {160, 921, 92},   {160, 920, 62}, {160, 721, 62},   {160, 720, 50},
      {160, 401, 50},   {160, 400, 32}, {320, 1080, 100},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(UltilsFuntion::AdHeight(c.dpi, c.height), c.banner) << c.dpi;

  // The overload without arguments reads the global screen values; these repeat the first row and
  // must give the same 186.
  engine::Screen::setSize(1080, 2340);
  engine::Screen::setDpi(480);
  EXPECT_FLOAT_EQ(UltilsFuntion::AdHeight(), 186.0f);
  engine::Screen::reset();
}

TEST(ScreenTest, IsOutScreenAtTheEdges) {
  struct Case {
    Vec2 p;
    bool out;
  };
  // A point is on the screen only strictly between 0 and size - 1. For a width of 1080 that makes
  // 1079 out and 1078.5 in, and for a height of 608 it makes 607 out.
  const Case cases[] = {
      {{0, 300}, true},   {{500, 0}, true},       {{1079, 300}, true}, {{1078.5f, 300}, false},
      {{500, 607}, true}, {{500, 606.9f}, false}, {{500, 300}, false}, {{0.5f, 0.5f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(UltilsFuntion::IsOutScreen(c.p, 1080, 608), c.out) << c.p.x << "," << c.p.y;
}

// --- Pointer over the interface ---------------------------------------------------------

struct OverUiTest : ::testing::Test {
  engine::Scene scene;
  // Set in SetUp. The tests inject touches and mouse moves through it and then run a frame before
  // they ask the helpers.
  engine::InputSystem* in = nullptr;
  void SetUp() override {
    in = scene.addSystem<engine::InputSystem>();
    auto* ui = scene.addSystem<engine::UiSystem>(scene);
    // The interface and the input mapping use the same 1080 x 608, so an injected position means
    // the same point to both.
    ui->setScreenSize(Vec2(1080, 608));
    in->setScreenMapping({1080, 608}, {1080, 608});
    engine::GameObject* canvas = scene.createObject("canvas");
    canvas->addComponent<engine::RectTransform>();
    canvas->addComponent<engine::Canvas>();
    engine::GameObject* panel = scene.createObject("panel", canvas);
    auto* r = panel->addComponent<engine::RectTransform>();
    // With anchors and pivot at zero the panel reaches from the canvas origin to (200, 200), which
    // is the area the touch tests rely on.
    r->setAnchors(Vec2(0.0f), Vec2(0.0f));
    r->setPivot(Vec2(0.0f));
    r->setSizeDelta(Vec2(200, 200));
    r->setAnchoredPosition(Vec2(0, 0));
    panel->addComponent<engine::UiImage>();
  }
  void frame() { scene.frame(1.0f / 90.0f); }
};

TEST_F(OverUiTest, TouchesOverAWidget) {
  EXPECT_FALSE(UltilsFuntion::isClickOverUI(scene)) << "no touch";
  // (50, 50) lies on the panel and (700, 400) beside it. The general question is true as soon as
  // one touch is over a widget, while the indexed form answers for its own touch and gives false
  // for index 2, which was never pressed.
  in->injectTouchDown(0, Vec2(50, 50));
  in->injectTouchDown(1, Vec2(700, 400));
  frame();
  EXPECT_TRUE(UltilsFuntion::isClickOverUI(scene));
  EXPECT_TRUE(UltilsFuntion::isClickOverUITouch(scene, 0));
  EXPECT_FALSE(UltilsFuntion::isClickOverUITouch(scene, 1));
  EXPECT_FALSE(UltilsFuntion::isClickOverUITouch(scene, 2));

  GameContext context{GameServices{.scene = &scene}};
  EXPECT_TRUE(UltilsFuntion::isClickOverUI());
  EXPECT_FALSE(UltilsFuntion::isClickOverUITouch(1));

  engine::Scene bare;  // no UI system at all
  EXPECT_FALSE(UltilsFuntion::isClickOverUI(bare));
}

TEST_F(OverUiTest, PointerOnTheScreenEdge) {
  in->injectMouseMove(Vec2(0, 300));
  frame();
  EXPECT_TRUE(UltilsFuntion::IsOutScreen(scene));
  in->injectMouseMove(Vec2(540, 300));
  frame();
  EXPECT_FALSE(UltilsFuntion::IsOutScreen(scene));
  // A scene without an input system has no pointer to judge, and the answer is then false, not an
  // error.
  engine::Scene bare;
  EXPECT_FALSE(UltilsFuntion::IsOutScreen(bare));
}

// --- Bounds, bodies, layers -------------------------------------------------------------

struct BoxRenderer : engine::Renderer {
  // Handed out by bounds() as it stands, whatever the transform of the object, so the tests can
  // write the expected box down directly.
  engine::Bounds box;
  engine::Bounds bounds() const override { return box; }
  void collect(engine::RenderQueue&) override {}
};

TEST(BoundsTest, GroupBoundsStartAtTheObjectAndSkipInactiveRenderers) {
  engine::Scene scene;
  engine::GameObject* root = scene.createObject("root");
  root->transform().setPosition(Vec3(-5, 0, 0));
  // With no renderer in the tree the result is an empty box at the object's position.
  EXPECT_EQ(UltilsFuntion::CalculateBoundGroupModel(*root).size(), Vec3(0.0f));

  engine::GameObject* a = scene.createObject("a", root);
  a->addComponent<BoxRenderer>()->box = engine::Bounds(Vec3(1, 1, 0), Vec3(2, 2, 2));
  engine::GameObject* hidden = scene.createObject("hidden", root);
  hidden->addComponent<BoxRenderer>()->box = engine::Bounds(Vec3(50, 0, 0), Vec3(1));
  hidden->setActive(false);
  auto* off = scene.createObject("off", root)->addComponent<BoxRenderer>();
  off->box = engine::Bounds(Vec3(0, -40, 0), Vec3(1));
  off->setEnabled(false);

  // The box starts as the point (-5, 0, 0) and grows by the one that runs from (0, 0, -1) to (2,
  // 2, 1). The inactive object would have pushed x beyond 50, and the disabled renderer would have
  // pulled y below -40.
  const engine::Bounds b = UltilsFuntion::CalculateBoundGroupModel(*root);
  EXPECT_EQ(b.min(), Vec3(-5, 0, -1));
  EXPECT_EQ(b.max(), Vec3(2, 2, 1));
}

// The outer box runs from -2 to 2. Equal boxes count as inside. The box at 1.8 runs from 1.3 to
// 2.3 on x, so its low corner is inside and its high corner is not.
TEST(BoundsTest, InsideColNeedsBothCorners) {
  const engine::Bounds outer(Vec3(0.0f), Vec3(4.0f));
  EXPECT_TRUE(UltilsFuntion::InsideCol(engine::Bounds(Vec3(0.5f), Vec3(1.0f)), outer));
  EXPECT_TRUE(UltilsFuntion::InsideCol(outer, outer));
  EXPECT_FALSE(UltilsFuntion::InsideCol(engine::Bounds(Vec3(1.8f, 0, 0), Vec3(1.0f)), outer));
  EXPECT_FALSE(UltilsFuntion::InsideCol(outer, engine::Bounds(Vec3(0.5f), Vec3(1.0f))));
}

TEST(BodyTest, GravitySwitchOnActiveBodiesOfTheTree) {
  engine::Scene scene;
  engine::registerPhysicsTypes();
  scene.addSystem<engine::PhysicsWorld>(scene);
  engine::GameObject* root = scene.createObject("root");
  auto* r0 = root->addComponent<engine::RigidBody>();
  auto* r1 = scene.createObject("child", root)->addComponent<engine::RigidBody>();
  engine::GameObject* sleeping = scene.createObject("inactive", root);
  auto* r2 = sleeping->addComponent<engine::RigidBody>();
  sleeping->setActive(false);

  UltilsFuntion::SetRigibodyGravityUse(root->transform(), false);
  EXPECT_FALSE(r0->useGravity());
  EXPECT_FALSE(r1->useGravity());
  // The walk passes over inactive objects, so this body keeps its gravity and would need another
  // call after being activated.
  EXPECT_TRUE(r2->useGravity());
}

TEST(BodyTest, TotalImpulseOfA2DCollision) {
  // Each contact adds normal x first impulse plus tangent x second impulse, where the tangent of
  // (x, y) is (y, -x). The first contact gives (3, 2) and the second (1, 1).
  const ContactImpulse2D contacts[] = {{{0, 1}, 2, 3}, {{1, 0}, 1, -1}};
  // (0,2) + (1,0)*3 and (1,0) + (0,-1)*-1
  EXPECT_EQ(UltilsFuntion::ComputeTotalImpulse(contacts), Vec2(4, 3));
  EXPECT_EQ(UltilsFuntion::ComputeTotalImpulse(std::span<const ContactImpulse2D>{}), Vec2(0.0f));

  // Only the points the collision holds count.
  engine::Collision2D collision;
  collision.contactCount = 1;
  collision.contacts[0].normal = Vec2(0, 1);
  collision.contacts[0].normalImpulse = 2;
  collision.contacts[0].tangentImpulse = 3;
  // This entry lies beyond contactCount. If it were read, it would add 100 to x.
  collision.contacts[1].normal = Vec2(1, 0);
  collision.contacts[1].normalImpulse = 100;
  EXPECT_EQ(UltilsFuntion::ComputeTotalImpulse(collision), Vec2(3, 2));
}

struct Physics2DTest : ::testing::Test {
  engine::Scene scene;
  engine::PhysicsWorld2D* world = nullptr;
  // The 2D types are registered before the world is added, so that the colliders and bodies the
  // tests create later are known.
  Physics2DTest() {
    engine::registerPhysics2DTypes();
    world = scene.addSystem<engine::PhysicsWorld2D>(scene);
  }
  // Without a body the box is a collider that stays where it is, like the ground; with one it is a
  // dynamic body.
  engine::GameObject* box(const std::string& name, Vec2 at, Vec2 size, bool body,
                          engine::GameObject* parent = nullptr) {
    engine::GameObject* o = scene.createObject(name, parent);
    o->transform().setPosition(Vec3(at, 0.0f));
    o->addComponent<engine::BoxCollider2D>()->setSize(size);
    if (body) o->addComponent<engine::RigidBody2D>();
    return o;
  }
  void steps(int n) {
    // Each frame lasts one fixed step, so n frames drive about n physics steps.
    for (int i = 0; i < n; ++i) scene.frame(scene.time().fixedDelta());
  }
};

// Lands on the ground and keeps the impulse of its first contact.
struct Landing : engine::Component, engine::ContactListener2D {
  engine::Vec2 impulse{0.0f};
  int hits = 0;
  void onCollisionEnter2D(const engine::Collision2D& c) override {
    // The count rises with each contact but only the first one stores its impulse, so a later
    // bounce cannot replace it.
    if (hits++ == 0) impulse = UltilsFuntion::ComputeTotalImpulse(c);
  }
};

TEST_F(Physics2DTest, ImpulseOfALanding) {
  // The ground is 1 high around y = -0.5, so its top is at 0, and the falling box starts with its
  // lower side at 1.5.
  box("ground", Vec2(0, -0.5f), Vec2(20, 1), false);
  engine::GameObject* mine = box("mine", Vec2(0, 2), Vec2(1, 1), true);
  auto* landing = mine->addComponent<Landing>();
  steps(100);
  ASSERT_GT(landing->hits, 0);
  EXPECT_GT(landing->impulse.y, 0.0f) << "the ground pushes the falling box up";
  EXPECT_NEAR(landing->impulse.x, 0.0f, 1e-3f);
}

// The call reaches the root itself and its active child, while the body of the inactive child
// stays Dynamic.
TEST_F(Physics2DTest, BodyTypesOfTheActiveTree) {
  engine::GameObject* root = box("root", Vec2(0), Vec2(1), true);
  engine::GameObject* child = box("child", Vec2(2, 0), Vec2(1), true, root);
  engine::GameObject* off = box("off", Vec2(4, 0), Vec2(1), true, root);
  off->setActive(false);
  UltilsFuntion::SetRigibody2DTypeChilds(root->transform(), engine::BodyType2D::Kinematic);
  EXPECT_EQ(root->getComponent<engine::RigidBody2D>()->bodyType(), engine::BodyType2D::Kinematic);
  EXPECT_EQ(child->getComponent<engine::RigidBody2D>()->bodyType(), engine::BodyType2D::Kinematic);
  EXPECT_EQ(off->getComponent<engine::RigidBody2D>()->bodyType(), engine::BodyType2D::Dynamic);
}

TEST_F(Physics2DTest, InsideColOnColliders) {
  auto* big = box("big", Vec2(0), Vec2(4, 4), false)->getComponent<engine::Collider2D>();
  auto* small = box("small", Vec2(0.5f, 0.5f), Vec2(1, 1), false)->getComponent<engine::Collider2D>();
  auto* edge = box("edge", Vec2(1.8f, 0), Vec2(1, 1), false)->getComponent<engine::Collider2D>();
  // No frame has run since the boxes were placed, so their positions are handed to the physics
  // world here before the collider bounds are compared.
  world->syncTransforms();
  EXPECT_TRUE(UltilsFuntion::InsideCol(*small, *big));
  EXPECT_FALSE(UltilsFuntion::InsideCol(*edge, *big));
  EXPECT_FALSE(UltilsFuntion::InsideCol(*big, *small));
}

// The object passed in keeps its layer and everything below it changes. The IgnoreChangeLayer tag
// does not hold a child back, and an inactive object deeper down is reached as well.
TEST(LayerTest, ChangeLayersRecursivelyLeavesTheObjectAndHonoursNoTag) {
  engine::Scene scene;
  engine::GameObject* root = scene.createObject("root");
  engine::GameObject* tagged = scene.createObject("tagged", root);
  tagged->setTag(std::string(TagConfig::IgnoreChangeLayer));
  engine::GameObject* deep = scene.createObject("deep", tagged);
  deep->setActive(false);
  UltilsFuntion::ChangeLayersRecursively(root->transform(), 12);
  EXPECT_EQ(root->layer(), 0);
  EXPECT_EQ(tagged->layer(), 12);
  EXPECT_EQ(deep->layer(), 12);
}

}  // namespace
