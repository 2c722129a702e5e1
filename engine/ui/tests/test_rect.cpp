// Canvas scaling and rectangle geometry.
#include <cmath>
#include <limits>

#include "engine/ui/tests/ui_fixture.hpp"

using namespace engine;
using namespace engine::test;

namespace {
// Passed to the Keep setters to mark a component that must stay as it is.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Callers widen the tolerance where the expected numbers are rounded to two decimals.
void expectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}
}  // namespace

using RectTest = UiFixture;

// The canvas stays 1100 units wide and its height follows from the scale: on a screen of 1080 x
// 608 pixels the factor is 1080 / 1100 = 0.98182, so the height is 608 / 0.98182 = 619.259 units.
TEST_F(RectTest, CanvasMatchesTheReferenceWidth) {
  GameObject* c = canvas("CanvasHome");
  Canvas* cv = c->getComponent<Canvas>();
  EXPECT_NEAR(cv->size().x, 1100.0f, 1e-4f);
  EXPECT_NEAR(cv->size().y, 619.259f, 1e-3f);
  EXPECT_NEAR(cv->scaleFactor(), 1080.0f / 1100.0f, 1e-6f);

  GameObject* e = box("e", c, {100, 50}, {10, 10});
  // Transform positions are in screen pixels, anchored positions in canvas units: 100 x 0.98182 =
  // 98.18.
  expectNear(Vec2(e->transform().position()), {98.18f, 49.09f}, 0.01f);
  expectNear(Vec2(e->getComponent<RectTransform>()->worldPosition()), {98.18f, 49.09f}, 0.01f);

  // A new screen size refits at the next layout; the unit position stays.
  ui->setScreenSize(Vec2(800, 600));
  // The factor becomes 800 / 1100, so the height is 600 x 1100 / 800 = 825 units.
  ui->layoutNow();
  EXPECT_NEAR(cv->size().y, 825.0f, 1e-3f);
  expectNear(Vec2(e->transform().position()), Vec2(100, 50) * (800.0f / 1100.0f));
  EXPECT_EQ(ui->findCanvas("CanvasHome"), cv);
}

// Size is the parent's size times the anchor span, plus sizeDelta. The pivot lies at its own
// fraction of the anchor span, plus the anchored position. In the fourth case the width is 400 x 1
// - 40 = 360, the height 200 x 0 + 60 = 60, and the pivot lands at 0.5 x 400 = 200 and 200 - 8 =
// 192.
TEST_F(RectTest, AnchorsPivotAndSizeDeltaGiveTheRect) {
  GameObject* c = canvas("c");
  GameObject* parent = box("parent", c, {100, 100}, {400, 200});
  struct Case {
    Vec2 amin, amax, pivot, pos, sizeDelta;
    Vec2 size, pivotInParent;  // pivot relative to the parent's bottom-left corner
  };
  const Case cases[] = {
      {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 30}, {50, 30}, {10, 20}},
      {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 30}, {50, 30}, {395, 195}},
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {380, 190}, {200, 100}},
      {{0, 1}, {1, 1}, {0.5f, 1}, {0, -8}, {-40, 60}, {360, 60}, {200, 192}},
      {{0.25f, 0}, {0.75f, 0}, {0, 0}, {0, 0}, {0, 10}, {200, 10}, {100, 0}},
  };
  for (const Case& k : cases) {
    GameObject* o = scene.createObject("child", parent);
    auto* r = o->addComponent<RectTransform>();
    r->setAnchors(k.amin, k.amax);
    r->setPivot(k.pivot);
    r->setSizeDelta(k.sizeDelta);
    r->setAnchoredPosition(k.pos);
    // No layout runs between the setters and these reads, so size and local position have to be
    // current as soon as a setter returns.
    expectNear(r->size(), k.size);
    // The rect is measured from the pivot: 380 wide with a centred pivot, it starts at -190.
    EXPECT_EQ(r->rect().x, -k.pivot.x * k.size.x);
    // The parent's pivot is its bottom-left corner, so local positions are from there.
    expectNear(Vec2(o->transform().localPosition()), k.pivotInParent);
  }
}

// Setting one offset changes the size while the opposite corner holds still: 300 - 10 = 290 wide
// after the first call, 290 - 30 = 260 after the second.
TEST_F(RectTest, OffsetsMoveOneCornerAndKeepTheOther) {
  GameObject* c = canvas("c");
  GameObject* p = box("p", c, {0, 0}, {300, 300});
  auto* r = scene.createObject("r", p)->addComponent<RectTransform>();
  r->stretchToParent();
  expectNear(r->size(), {300, 300});
  r->setOffsetMin({10, 20});
  expectNear(r->offsetMax(), {0, 0});
  expectNear(r->size(), {290, 280});
  r->setOffsetMax({-30, -40});
  expectNear(r->offsetMin(), {10, 20});
  expectNear(r->size(), {260, 240});
  auto corners = r->worldCorners();
  float s = 1080.0f / 1100.0f;
  expectNear(Vec2(corners[0]), Vec2(10, 20) * s);
  expectNear(Vec2(corners[2]), Vec2(270, 260) * s);
}

// NaN compares unequal even to itself, so one that slipped into a stored value would fail these
// exact comparisons.
TEST_F(RectTest, KeepSettersLeaveNaNComponents) {
  GameObject* c = canvas("c");
  auto* r = box("b", c, {5, 6}, {70, 80})->getComponent<RectTransform>();
  r->setAnchoredPositionKeep(kNaN, 9);
  EXPECT_EQ(r->anchoredPosition3D(), Vec3(5, 9, 0));
  r->setAnchoredPositionKeep(1, kNaN, 4);
  EXPECT_EQ(r->anchoredPosition3D(), Vec3(1, 9, 4));
  EXPECT_EQ(r->transform().localPosition().z, 4.0f);
  r->setSizeDeltaKeep(kNaN, 20);
  EXPECT_EQ(r->sizeDelta(), Vec2(70, 20));
}

// A transform written between layouts counts as a move: the next layout turns it into an anchored
// position instead of putting the old one back. Here 540 / 0.98182 = 550 and 304 / 0.98182 =
// 309.63.
TEST_F(RectTest, TransformWritesAreAdoptedIntoTheAnchoredPosition) {
  GameObject* c = canvas("c");
  GameObject* e = box("e", c, {100, 100}, {10, 10});
  auto* r = e->getComponent<RectTransform>();
  e->transform().setPosition(Vec3(540, 304, 0));  // the screen centre, in pixels
  ui->layoutNow();
  expectNear(Vec2(e->transform().position()), {540, 304});
  expectNear(r->anchoredPosition(), {550, 309.63f}, 0.01f);

  // Re-parenting with the world pose kept is adopted the same way.
  GameObject* other = box("other", c, {300, 0}, {100, 100});
  e->setParent(other, true);
  ui->layoutNow();
  expectNear(Vec2(e->transform().position()), {540, 304});
  // The new parent starts 300 units further right, so the same pixels are now 550 - 300 = 250.
  expectNear(r->anchoredPosition(), {250, 309.63f}, 0.01f);

  // This takes pixels and shows in the anchored position without a layout: 98.18 / 0.98182 - 300 =
  // -200.
  r->setWorldPosition(Vec3(98.18f, 49.09f, 0));
  expectNear(r->anchoredPosition(), {-200, 50}, 0.02f);
}

TEST_F(RectTest, ScreenPointsConvertThroughScaleAndRotation) {
  GameObject* c = canvas("c");
  GameObject* e = box("e", c, {550, 300}, {100, 50});
  auto* r = e->getComponent<RectTransform>();
  // With a centred pivot the rect reaches 50 units either way along local x and 25 along local y,
  // the limits the two hit tests below are measured against.
  r->setPivot({0.5f, 0.5f});
  e->transform().setLocalScale(Vec3(2, 2, 1));
  e->transform().setLocalEulerAngles(Vec3(0, 0, 90));
  Vec2 pivot(e->transform().position());
  Vec2 local;
  ASSERT_TRUE(r->screenToLocal(pivot + Vec2(0, 20), local));
  // Turned a quarter left and doubled: screen +y is local +x, at half the distance in units.
  expectNear(local, Vec2(20.0f / (2.0f * 1080.0f / 1100.0f), 0.0f));
  EXPECT_TRUE(r->containsScreenPoint(pivot + Vec2(0, 90)));   // 45.8 units along local x
  EXPECT_FALSE(r->containsScreenPoint(pivot + Vec2(90, 0)));  // local y, beyond 25
  // At zero scale a screen point has no single local counterpart, so the conversion has to report
  // failure.
  e->transform().setLocalScale(Vec3(0, 0, 1));
  EXPECT_FALSE(r->screenToLocal(pivot, local));
}

TEST_F(RectTest, TemplateFieldsReadPlanarPositions) {
  registerUiTypes();
  const TypeInfo* t = TypeRegistry::find("RectTransform");
  ASSERT_NE(t, nullptr);
  GameObject* c = canvas("c");
  GameObject* o = scene.createObject("o", c);
  auto* r = static_cast<RectTransform*>(o->addComponent(*t));
  LoadContext ctx;
  ctx.file = "ui.json";
  EXPECT_TRUE(t->field("anchoredPosition")->read(*r, Json::parse("[1, 2]"), ctx));
  EXPECT_EQ(r->anchoredPosition3D(), Vec3(1, 2, 0));
  EXPECT_TRUE(t->field("anchoredPosition")->read(*r, Json::parse("[1, 2, 3]"), ctx));
  EXPECT_EQ(r->anchoredPosition3D(), Vec3(1, 2, 3));
  EXPECT_TRUE(ctx.errors.empty());
  // A single number is not a position: the read fails and adds one error that names the file from
  // the context.
  EXPECT_FALSE(t->field("anchoredPosition")->read(*r, Json::parse("[1]"), ctx));
  ASSERT_EQ(ctx.errors.size(), 1u);
  EXPECT_NE(ctx.errors[0].find("ui.json"), std::string::npos);
  for (const char* name :
       {"Image", "Text", "Button", "Toggle", "Slider", "Dropdown", "InputField", "ScrollView", "GridLayout",
        "VerticalLayout", "HorizontalLayout", "Canvas", "CanvasGroup", "RectMask", "EventTrigger"})
    EXPECT_NE(TypeRegistry::find(name), nullptr) << name;
}
