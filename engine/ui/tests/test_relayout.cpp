// Changes made after a laid-out frame: the next layout places the element where the change
// puts it and taps reach it there, including changes made while its branch was hidden
// (hidden branches are not synced until they show again).
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/tests/ui_fixture.hpp"

using namespace engine;
using namespace engine::test;

namespace {

// Filled by build() and handed to a Change, which edits the scene through these pointers.
struct Scenery {
  GameObject* panel = nullptr;  // at (100, 100), 400 x 300, bottom-left anchored
  GameObject* grid = nullptr;   // a 3-column grid of 40-unit cells inside the panel
  GameObject* first = nullptr;  // the grid's first cell
  GameObject* content = nullptr;
  ScrollView* scroll = nullptr;
  Button* target = nullptr;  // 50 x 40, 10 units in from the panel's top-right corner
};

// One edit to the scene and where it should leave the target. The name ends up in the generated
// test name, so it must be unique and hold just letters, digits or underscores.
struct Change {
  const char* name;
  std::function<void(Scenery&)> apply;
  Vec2 centre;  // the target's centre afterwards, canvas units
};

class Relayout : public UiFixture, public ::testing::WithParamInterface<Change> {
 protected:
  // Builds the start state without laying it out. The panel's top-right corner is at (500, 400),
  // which puts the target's pivot at (490, 390) and its centre, half of 50 x 40 further in, at
  // (465, 370).
  Scenery build() {
    Scenery s;
    GameObject* c = canvas("c");
    s.panel = image("panel", c, {100, 100}, {400, 300});
    s.panel->getComponent<UiImage>()->setRaycastTarget(false);
    s.target = button("target", s.panel, {0, 0}, {50, 40}, &clicks);
    auto* r = s.target->getComponent<RectTransform>();
    r->setAnchors(Vec2(1.0f), Vec2(1.0f));
    r->setPivot(Vec2(1.0f));
    r->setAnchoredPosition({-10, -10});
    s.grid = box("grid", s.panel, {0, 0}, {200, 100});
    auto* g = s.grid->addComponent<GridLayout>();
    // The centres expected for grid cases rest on this cell size, not on the size an element had
    // before it joined the grid.
    g->cellSize = {40, 40};
    g->columns = 3;
    for (int i = 0; i < 4; ++i) {
      GameObject* cell = box("cell" + std::to_string(i), s.grid, {0, 0}, {10, 10});
      if (i == 0) s.first = cell;
    }
    GameObject* view = box("view", c, {600, 100}, {200, 200});
    view->addComponent<RectMask>();
    s.content = box("content", view, {0, 0}, {200, 600});
    auto* cr = s.content->getComponent<RectTransform>();
    // With anchor and pivot at the top left, the anchored y is the distance scrolled: 0 at the
    // top, 600 - 200 = 400 at the far end.
    cr->setAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
    cr->setPivot(Vec2(0.0f, 1.0f));
    cr->setAnchoredPosition({0, 0});
    s.scroll = view->addComponent<ScrollView>();
    s.scroll->horizontal = false;
    s.scroll->setContent(cr);
    return s;
  }
  // In screen pixels, so compare it with values that went through px().
  Vec2 centreOf(GameObject* o) const { return o->getComponent<RectTransform>()->screenRect().center(); }
  // The target button keeps logging here after build() has returned, so this has to be a member
  // and not a local.
  std::vector<std::string> clicks;
};

// Checks both halves of a change: where the target's rectangle ends up, and whether input finds it
// there. The tap goes through the ordinary input path, so a rectangle that moved while hit testing
// still used the old place would fail.
TEST_P(Relayout, TheNextFramePlacesAndRoutesTheChange) {
  Scenery s = build();
  // The change has to land on a scene that is already laid out; applied earlier, it would just be
  // part of the first layout.
  frame(2);
  const Vec2 before = centreOf(&s.target->gameObject());
  ASSERT_NEAR(before.x, px({465, 0}).x, 1e-3f);
  GetParam().apply(s);
  // A single frame, because the change may not take longer than that to show.
  frame();
  const Vec2 want = px(GetParam().centre);
  EXPECT_NEAR(centreOf(&s.target->gameObject()).x, want.x, 1e-2f);
  EXPECT_NEAR(centreOf(&s.target->gameObject()).y, want.y, 1e-2f);
  tap(0, want);
  EXPECT_EQ(clicks, std::vector<std::string>{"target"});
  // The target's half diagonal is about 32 units, so beyond 60 pixels the old centre is clear of
  // the new rectangle and a tap there must miss. Of the cases below, Unchanged is the one that
  // skips this.
  if (distance(want, before) > 60.0f) {
    clicks.clear();
    tap(0, before);
    EXPECT_TRUE(clicks.empty()) << "nothing is left where the target was";
  }
}

INSTANTIATE_TEST_SUITE_P(Ui, Relayout,
                         ::testing::Values(Change{"Unchanged", [](Scenery&) {}, {465, 370}},
                                           Change{"ParentResized",
                                                  [](Scenery& s) {
                                                    // The panel's top-right corner moves to (700, 500),
                                                    // and the target follows to 700 - 10 - 25 = 665 and
                                                    // 500 - 10 - 20 = 470.
                                                    s.panel->getComponent<RectTransform>()->setSizeDelta({600, 400});
                                                  },
                                                  {665, 470}},
                                           Change{"ParentMoved",
                                                  [](Scenery& s) {
                                                    s.panel->getComponent<RectTransform>()->setAnchoredPosition({0, 0});
                                                  },
                                                  {365, 270}},
                                           Change{"AnchorsChanged",
                                                  [](Scenery& s) {
                                                    auto* r = s.target->getComponent<RectTransform>();
                                                    // Measured from the panel's bottom-left corner now:
                                                    // 100 + 10 + 25 = 135 and 100 + 10 + 20 = 130.
                                                    r->setAnchors(Vec2(0.0f), Vec2(0.0f));
                                                    r->setPivot(Vec2(0.0f));
                                                    r->setAnchoredPosition({10, 10});
                                                  },
                                                  {135, 130}},
                                           Change{"ParentResizedWhileHidden",
                                                  [](Scenery& s) {
                                                    // The resize falls between hiding and showing, so
                                                    // the target can't have been synced with it until
                                                    // the panel is active again.
                                                    s.panel->setActive(false);
                                                    s.panel->getComponent<RectTransform>()->setSizeDelta({600, 400});
                                                    s.panel->setActive(true);
                                                  },
                                                  {665, 470}},
                                           Change{"MovedIntoAHiddenBranchThatShowsAgain",
                                                  [](Scenery& s) {
                                                    s.grid->setActive(false);
                                                    // Passing false does not keep the world pose; the
                                                    // grid decides the place. Its top edge is at 100 +
                                                    // 200 = 300 after the resize below, and rows fill
                                                    // downwards from there.
                                                    s.target->gameObject().setParent(s.grid, false);
                                                    s.grid->getComponent<RectTransform>()->setSizeDelta({300, 200});
                                                    s.grid->setActive(true);
                                                  },
                                                  // The grid places it as its fifth cell: second row, second column.
                                                  {100 + 40 + 20, 100 + 200 - 40 - 20}},
                                           Change{"GridCellBeforeItHidden",
                                                  [](Scenery& s) {
                                                    s.target->gameObject().setParent(s.grid, false);
                                                    // An inactive cell takes up no slot, so the target
                                                    // moves from fifth to fourth place.
                                                    s.first->setActive(false);
                                                  },
                                                  // Fourth active cell: second row, first column.
                                                  {100 + 20, 100 + 100 - 40 - 20}},
                                           Change{"ScrolledIntoView",
                                                  [](Scenery& s) {
                                                    s.target->gameObject().setParent(s.content, false);
                                                    auto* r = s.target->getComponent<RectTransform>();
                                                    r->setAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
                                                    r->setPivot(Vec2(0.0f, 1.0f));
                                                    r->setAnchoredPosition({10, -300});
                                                    // At 1 the content is at its top and at 0 at its
                                                    // end, so 0.5 of the 400 units of travel is 200.
                                                    // Without the scroll the target would start 300
                                                    // units below the view's top, outside the 200-unit
                                                    // mask, and no tap could reach it.
                                                    s.scroll->setVerticalNormalizedPosition(0.5f);
                                                  },
                                                  // Content 600 high in a 200 view, scrolled halfway: 200 units up.
                                                  {600 + 10 + 25, 100 + 200 - (300 - 200) - 20}}),
                         [](const ::testing::TestParamInfo<Change>& c) { return std::string(c.param.name); });

using Relayouts = UiFixture;

// Reads where another object is from its enable hook.
struct EnableProbe : Component {
  // Still null while the component is being added, since the test sets it afterwards; the hook
  // checks for that.
  GameObject* watched = nullptr;
  Vec3 seen{0.0f};
  void onEnable() override {
    if (watched) seen = watched->transform().position();
  }
};

// Inner and leaf both hang by their top-right corners, so the leaf's pivot coincides with the
// panel's top-right corner: (500, 400) at first, (100 + 200, 100 + 100) = (300, 200) after the
// resize. The leaf is right only if the whole chain above it was brought up to date.
TEST_F(Relayouts, ABranchShownAgainIsPlacedBeforeAnyFrame) {
  GameObject* c = canvas("c");
  GameObject* panel = box("panel", c, {100, 100}, {400, 300});
  GameObject* inner = box("inner", panel, {0, 0}, {100, 100});
  GameObject* leaf = box("leaf", inner, {0, 0}, {20, 20});
  for (GameObject* o : {inner, leaf}) {
    auto* r = o->getComponent<RectTransform>();
    r->setAnchors(Vec2(1.0f), Vec2(1.0f));
    r->setPivot(Vec2(1.0f));
  }
  auto* probe = panel->addComponent<EnableProbe>();
  probe->watched = leaf;
  frame();
  panel->setActive(false);
  panel->getComponent<RectTransform>()->setSizeDelta({200, 100});
  // No frame follows, so activation itself has to put the branch in place.
  panel->setActive(true);
  // The panel's own hook runs before the leaf's rectangle is enabled.
  EXPECT_NEAR(probe->seen.x, px({300, 0}).x, 1e-2f);
  EXPECT_NEAR(probe->seen.y, px({0, 200}).y, 1e-2f);
  EXPECT_NEAR(leaf->transform().position().x, px({300, 0}).x, 1e-2f);
}

// Each character drawn takes four vertices, so two give 8 and four give 16.
TEST_F(Relayouts, TextChangedAfterAFrameIsDrawnAnew) {
  GameObject* c = canvas("c");
  auto* t = box("label", c, {0, 0}, {400, 60})->addComponent<UiText>();
  if (!t->font()) GTEST_SKIP() << "no system font";
  t->setText("ab");
  FrameGeometry g;
  frame();
  ui->buildGeometry(g);
  EXPECT_EQ(g.vertices.size(), 2u * 4u);
  t->setText("abcd");
  // Called without a frame in between, so the new text must be picked up here. The same geometry
  // object is reused: 16 vertices and not 8 + 16 = 24 means that the old contents were replaced.
  ui->buildGeometry(g);
  EXPECT_EQ(g.vertices.size(), 4u * 4u);
}

}  // namespace
