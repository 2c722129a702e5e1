// Render-side costs. The CPU benchmarks run headless; the frame benchmark needs a display
// (run it under xvfb-run for Mesa's software renderer) and skips without one.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/app/particle_rays.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/text_renderer.hpp"

namespace {
using namespace engine;

// From 30 units away a 25 degree angle spans about 13.3 units at z = 0 (2 * 30 * tan 12.5), so
// content placed between y = -6 and 6 fits in the view.
Camera* gameCamera(Scene& scene) {
  GameObject* o = scene.createObject("Main Camera", Vec3(0, 0, -30), identityQuat());
  o->setTag("MainCamera");
  auto* c = o->addComponent<Camera>();
  c->fieldOfView = 25.0f;
  return c;
}

// A grid of sprites from `textures` sheets across the view.
void addSprites(Scene& scene, int count, int textures) {
  // `textures` must be at least 1, because the sprite for each object is picked by index modulo
  // the size of this list.
  std::vector<SpritePtr> sprites;
  for (int i = 0; i < textures; ++i) {
    auto t = Texture::create(32, 32);
    t->fill(Color(0.5f + 0.1f * float(i), 0.6f, 0.9f, 1));
    sprites.push_back(Sprite::create(t, RectF(0, 0, 32, 32), Vec2(0.5f), 100.0f));
  }
  for (int i = 0; i < count; ++i) {
    float x = -11.0f + 22.0f * float(i % 100) / 100.0f;
    // The integer division i / 100 gives the row. For 5000 sprites the row step is 12 / 51, so the
    // last row, 49, lies at about y = 5.53. The + 1 keeps the divisor above zero for counts under
    // 100.
    float y = -6.0f + 12.0f * float(i / 100) / float(count / 100 + 1);
    GameObject* o = scene.createObject("s", Vec3(x, y, 0), euler(0, 0, float(i % 360)));
    auto* r = o->addComponent<SpriteRenderer>();
    // Neighbours take different sheets when there are several, and the sorting order cycles
    // separately: 4 sheets and 3 orders give 12 combinations, so the batch builder has both to
    // deal with.
    r->setSprite(sprites[size_t(i) % sprites.size()]);
    r->setSortingOrder(i % 3);
  }
}

void BM_BatchBuild5000Sprites(benchmark::State& state) {
  Scene scene;
  auto* rs = scene.addSystem<RenderSystem>(scene);
  Camera* cam = gameCamera(scene);
  addSprites(scene, 5000, int(state.range(0)));
  // Kept outside the loop so that the same geometry object is passed to each build; the counters
  // below read what the last one left in it.
  FrameGeometry g;
  for (auto _ : state) {
    rs->buildCamera(*cam, g);
    benchmark::DoNotOptimize(g.vertices.data());
  }
  state.counters["batches"] = double(g.transparent.size());
  state.counters["vertices"] = double(g.vertices.size());
}
// The argument is the number of texture sheets the sprites are spread over.
BENCHMARK(BM_BatchBuild5000Sprites)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_LayoutAndAtlas500Labels(benchmark::State& state) {
  FontPtr font = Font::defaultFont();
  if (!font) {
    state.SkipWithError("DejaVuSans.ttf not installed");
    return;
  }
  std::vector<std::string> labels;
  // The escapes are the UTF-8 bytes of an em dash, so the labels are not pure ASCII. The space
  // after \x94 also ends that escape, which would otherwise take in any hex digits that followed.
  for (int i = 0; i < 500; ++i) labels.push_back("Item " + std::to_string(i) + " \xE2\x80\x94 Wooden crate");
  TextStyle st;
  st.size = 18;
  st.maxWidth = 160;
  st.overflow = TextOverflow::Ellipsis;
  size_t glyphs = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter reports the glyphs of one pass over the 500 labels and
    // not a running total.
    glyphs = 0;
    for (auto& l : labels) {
      TextLayout lay = font->layout(l, st);
      // The size here repeats st.size; change both together so that the glyphs prepared are the
      // size that was laid out.
      prepareGlyphs(*font, lay, 18);
      glyphs += lay.glyphs.size();
    }
    benchmark::DoNotOptimize(glyphs);
  }
  state.counters["glyphs"] = double(glyphs);
}
BENCHMARK(BM_LayoutAndAtlas500Labels)->Unit(benchmark::kMillisecond);

// 5,000 particles falling on a real physics floor at y = -3 with boxes on it, through the
// ray adapter the app installs.
void BM_Particles5000WithCollision(benchmark::State& state) {
  log::setConsoleLevel(log::Level::Error);
  Scene scene;
  auto* world = scene.addSystem<PhysicsWorld>(scene);
  GameObject* floor = scene.createObject("floor");
  // One unit thick and centred at -3.5, the floor has its top at y = -3; the unit boxes centred at
  // -2.5 stand exactly on it.
  floor->transform().setPosition(Vec3(0, -3.5f, 0));
  floor->addComponent<BoxCollider>()->setSize(Vec3(100, 1, 100));
  for (int i = 0; i < 20; ++i) {
    GameObject* b = scene.createObject("box");
    // i / 5 is an integer division, giving 5 columns at x = -4 to 4 and 4 rows at z = -4 to 2.
    b->transform().setPosition(Vec3((i % 5) * 2.0f - 4, -2.5f, (i / 5) * 2.0f - 4));
    b->addComponent<BoxCollider>()->setSize(Vec3(1));
  }
  ParticleRays rays(*world);
  setParticleCollisionQuery(scene, &rays);
  GameObject* o = scene.createObject("fx", Vec3(0, 2, 0), identityQuat());
  auto* ps = o->addComponent<ParticleSystem>();
  ps->stopAndClear();
  ps->maxParticles = 5000;
  // At 1/90 s a step, a particle lasts about 90,000 steps, which keeps the population from running
  // out during the timing.
  ps->startLifetime = 1000.0f;
  ps->startSpeed = RandomRange(1.0f, 5.0f);
  ps->shape.type = ParticleShape::Sphere;
  ps->gravityModifier = 1.0f;
  ps->simulationSpace = SimulationSpace::World;
  ps->collision.enabled = true;
  ps->collision.bounce = 0.6f;
  ps->emit(5000);
  // The particles are not emitted again between iterations: each step carries on from where the
  // last one left them.
  for (auto _ : state) ps->simulate(1.0f / 90.0f);
  state.counters["particles"] = double(ps->particleCount());
  // Unhook the adapter before returning: `rays` is declared after `scene` and so is destroyed
  // first, which would leave the scene with a dangling pointer.
  setParticleCollisionQuery(scene, nullptr);
}
BENCHMARK(BM_Particles5000WithCollision)->Unit(benchmark::kMillisecond);

// 2,000 sprites, 100 lines, 500 particles and 300 glyphs in a 1280 x 720 window (drawn at
// the internal 1080 x 608). Argument 0 presents an empty scene: clearing, scaling and
// swapping alone.
void BM_FrameSoftwareGl(benchmark::State& state) {
  Scene scene;
  RenderConfig cfg;
  cfg.headless = false;
  auto* rs = scene.addSystem<RenderSystem>(scene, cfg);
  // A window was asked for above, but the system can still end up headless, so its actual state is
  // checked before anything is drawn.
  if (rs->headless()) {
    state.SkipWithError("no display or GL 3.3 context");
    return;
  }
  gameCamera(scene);
  if (state.range(0) == 0) {
    for (auto _ : state) rs->present();
    state.counters["drawCalls"] = double(rs->stats().drawCalls);
    return;
  }
  addSprites(scene, 2000, 4);
  for (int i = 0; i < 100; ++i) {
    auto* l = scene.createObject("line")->addComponent<LineRenderer>();
    float y = -6.0f + 0.12f * float(i);
    l->setPositions({Vec3(-10, y, 0), Vec3(0, y + 0.5f, 0), Vec3(10, y, 0)});
    l->setWidth(0.03f, 0.03f);
  }
  auto* ps = scene.createObject("fx")->addComponent<ParticleSystem>();
  ps->stopAndClear();
  ps->maxParticles = 500;
  ps->startLifetime = 1000.0f;
  // With no speed and no simulate call in the loop, the particles stay where they were emitted and
  // each frame has the same ones to draw.
  ps->startSpeed = 0.0f;
  ps->shape.type = ParticleShape::Box;
  ps->shape.boxSize = Vec3(20, 10, 0);
  ps->startSize = 0.3f;
  ps->emit(500);
  for (int i = 0; i < 10; ++i) {
    auto* t = scene.createObject("text", Vec3(-8, -5 + float(i), 0), identityQuat())->addComponent<TextRenderer>();
    // 30 characters counting spaces, times 10 objects, makes the 300 glyphs.
    t->setText("Thirty glyphs of sandbox text!");
    t->setSize(0.5f);
  }
  // Argument 1: the frame drawn (waiting for the GPU); 2: drawn, scaled into the window and
  // swapped, which adds the X server's copy.
  for (auto _ : state) {
    if (state.range(0) == 1) {
      rs->render();
      // GL calls may return before the drawing is done; without this wait the timing could cover
      // little more than issuing the commands.
      rs->waitForGpu();
    } else {
      rs->present();
    }
  }
  state.counters["drawCalls"] = double(rs->stats().drawCalls);
  state.counters["triangles"] = double(rs->stats().triangles);
}
// Wall time is used because work done by the GPU, other threads or the X server does not show in
// this thread's CPU time.
BENCHMARK(BM_FrameSoftwareGl)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
