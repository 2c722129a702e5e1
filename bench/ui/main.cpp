// Widget-layer costs: building a HUD-sized catalogue with its first layout and draw, the
// steady per-frame layout and draw, and per-frame routing with two touches over 500 widgets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/input/input.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

using namespace engine;

namespace {

// Each benchmark builds its own World, so no widgets or touches carry over from another. The scene
// hands out the system and canvas pointers, so they must not be used after the World is gone.
struct World {
  Scene scene;
  InputSystem* input;
  UiSystem* ui;
  GameObject* canvas;
  World() {
    input = scene.addSystem<InputSystem>();
    ui = scene.addSystem<UiSystem>(scene);
    ui->setScreenSize(Vec2(1080, 608));
    // Both sizes match the UI screen size, so a touch injected at (700, 400) keeps those numbers
    // when it reaches the widgets.
    input->setScreenMapping({1080, 608}, {1080, 608});
    canvas = scene.createObject("CanvasGameplay");
    canvas->addComponent<RectTransform>();
    canvas->addComponent<Canvas>();
  }
};

// Anchors and pivot all sit at the parent's top left. With the two anchors equal, the size delta
// is the full size, and a negative y offset moves the widget down.
GameObject* rect(Scene& s, GameObject* parent, Vec2 size) {
  GameObject* o = s.createObject("r", parent);
  auto* r = o->addComponent<RectTransform>();
  r->setAnchors(Vec2(0, 1), Vec2(0, 1));
  r->setPivot(Vec2(0, 1));
  r->setSizeDelta(size);
  return o;
}

// A labelled button: image, button, text child.
void tile(Scene& s, GameObject* parent, int i) {
  GameObject* b = rect(s, parent, Vec2(80, 80));
  b->addComponent<UiImage>()->setColor(Color(0.3f, 0.5f, 0.9f, 1));
  b->addComponent<Button>()->addListener([] {});
  GameObject* l = s.createObject("Label", b);
  l->addComponent<RectTransform>()->stretchToParent();
  auto* t = l->addComponent<UiText>();
  t->setText("Item " + std::to_string(i));
  t->setFontSize(18);
}

// 230 buttons in 12 scrolled 3-column grids, as the HUD catalogue has them.
void buildCatalogue(World& w) {
  Scene& s = w.scene;
  // Runs on across the grids, so the labels go from Item 0 to Item 229.
  int made = 0;
  for (int g = 0; g < 12; ++g) {
    GameObject* view = rect(s, w.canvas, Vec2(300, 500));
    view->getComponent<RectTransform>()->setAnchoredPosition(Vec2(20, -60));
    view->addComponent<UiImage>()->setColor(Color(0.1f, 0.1f, 0.1f, 1));
    view->addComponent<RectMask>();
    auto* sv = view->addComponent<ScrollView>();
    GameObject* content = rect(s, view, Vec2(300, 0));
    auto* grid = content->addComponent<GridLayout>();
    grid->columns = 3;
    grid->cellSize = Vec2(90, 83);
    // The content starts with height 0 and takes its height from the rows: 19 or 20 tiles in 3
    // columns make 7 rows, and 7 * 83 = 581 is taller than the 500 view, so there is something to
    // scroll.
    grid->fitHeight = true;
    sv->setContent(content->getComponent<RectTransform>());
    int n = g < 2 ? 20 : 19;  // 2 * 20 + 10 * 19 = 230
    for (int i = 0; i < n; ++i) tile(s, content, made++);
    // Hidden only after its tiles are made, so the build cost covers all 12 grids while the draw
    // covers the first one.
    if (g != 0) view->setActive(false);  // one category shows at a time
  }
}

}  // namespace

static void BuildCatalogueAndFirstDraw(benchmark::State& st) {
  FrameGeometry g;
  for (auto _ : st) {
    // Held by pointer so that the teardown can be run by hand while the timer is paused.
    auto w = std::make_unique<World>();
    buildCatalogue(*w);
    w->ui->buildGeometry(g);
    benchmark::DoNotOptimize(g.vertices.data());
    st.PauseTiming();  // tearing the scene down is not part of the build
    w.reset();
    st.ResumeTiming();
  }
}
BENCHMARK(BuildCatalogueAndFirstDraw)->Unit(benchmark::kMillisecond);

static void CatalogueFrameLayoutAndDraw(benchmark::State& st) {
  World w;
  buildCatalogue(w);
  FrameGeometry g;
  // Takes the first layout and draw out of the timing, leaving the repeated frame to the loop.
  w.ui->buildGeometry(g);
  for (auto _ : st) {
    w.ui->buildGeometry(g);
    benchmark::DoNotOptimize(g.vertices.data());
  }
  st.counters["draw_calls"] = double(g.transparent.size());
}
BENCHMARK(CatalogueFrameLayoutAndDraw)->Unit(benchmark::kMicrosecond);

static void RoutingTwoTouchesOver500Widgets(benchmark::State& st) {
  World w;
  GameObject* panel = rect(w.scene, w.canvas, Vec2(1100, 619));
  auto* grid = panel->addComponent<GridLayout>();
  grid->columns = 25;
  grid->cellSize = Vec2(44, 30);
  for (int i = 0; i < 500; ++i) {
    GameObject* b = rect(w.scene, panel, Vec2(40, 28));
    b->addComponent<UiImage>();
    b->addComponent<Button>();
  }
  // Both presses are polled and routed before the loop, so the timed frames carry only moves of
  // held touches.
  w.input->injectTouchDown(0, Vec2(100, 100));
  w.input->injectTouchDown(1, Vec2(700, 400));
  w.input->pollEvents();
  w.ui->uiEvents();
  float t = 0;
  for (auto _ : st) {
    t += 1.0f;
    // The first touch sweeps x from 100 to 399 and the second y from 400 down to 101; both jump
    // back every 300 frames.
    w.input->injectTouchMove(0, Vec2(100 + std::fmod(t, 300.0f), 100));
    w.input->injectTouchMove(1, Vec2(700, 400 - std::fmod(t, 300.0f)));
    w.input->pollEvents();
    w.ui->uiEvents();
  }
}
BENCHMARK(RoutingTwoTouchesOver500Widgets)->Unit(benchmark::kMicrosecond);

static void RaycastOver500Widgets(benchmark::State& st) {
  World w;
  GameObject* panel = rect(w.scene, w.canvas, Vec2(1100, 619));
  auto* grid = panel->addComponent<GridLayout>();
  grid->columns = 25;
  grid->cellSize = Vec2(44, 30);
  for (int i = 0; i < 500; ++i) rect(w.scene, panel, Vec2(40, 28))->addComponent<UiImage>();
  // The loop only casts rays, so the grid has to place its 500 cells beforehand.
  w.ui->layoutNow();
  float t = 0;
  for (auto _ : st) {
    // The differing wraps scatter the points over the screen: t = 7 gives (7, 2.59), t = 1085
    // gives (5, 401.45).
    t += 7.0f;
    benchmark::DoNotOptimize(w.ui->raycast(Vec2(std::fmod(t, 1080.0f), std::fmod(t * 0.37f, 608.0f))));
  }
}
BENCHMARK(RaycastOver500Widgets)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
