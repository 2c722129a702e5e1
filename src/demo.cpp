/*
 * Builds a scene from templates and later reports on it in one line. registerTypes makes the three
 * components known by name, so it has to run before build instantiates templates that use them.
 * While the scene runs, the spinner and bobber raise process-wide counters, which summary reads
 * together with the scene's clock and object tree. The counters are never reset, so a second scene
 * in the same process would add to the first one's numbers.
 */
#include "src/demo.hpp"

#include <cmath>
#include <cstdio>

#include "engine/assets/templates.hpp"
#include "engine/core/random.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/text.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/sorting.hpp"

using namespace engine;

namespace demo {
namespace {

int g_spins = 0;
int g_bobs = 0;
int g_ticks = 0;

// Turns about z at a steady rate, on the fixed step.
struct DemoSpinner : Component {
  float degreesPerSecond = 45.0f;
  static void reflect(Reflector<DemoSpinner>& r) { r.field("degreesPerSecond", &DemoSpinner::degreesPerSecond); }
  void onFixedUpdate() override {
    transform().rotate(Vec3(0, 0, 1), degreesPerSecond * scene().time().delta(), Space::Self);
    ++g_spins;
  }
};

// Bobs up and down with a yoyo tween and counts game seconds in a routine.
struct DemoBobber : Component {
  float height = 1.0f;
  float period = 1.0f;
  Ref<GameObject> follow;
  static void reflect(Reflector<DemoBobber>& r) {
    r.field("height", &DemoBobber::height).field("period", &DemoBobber::period).field("follow", &DemoBobber::follow);
  }
  void onStart() override {
    Vec3 p = transform().localPosition();
    // The end height is measured from where the object stands at start. A yoyo step is one leg, up
    // or down, so it gets half the period: with period 1 a leg lasts 0.5 s and g_bobs grows by two
    // per full bob.
    scene()
        .tweens()
        .moveLocalAxis(transform(), 1, p.y + height, period * 0.5f)
        .loops(-1, LoopType::Yoyo)
        .ease(Ease::InOutSine)
        .onStepComplete([] { ++g_bobs; });
    startRoutine(count());
  }
  Routine count() {
    for (;;) {
      // Waiting comes before counting, so a tick marks half a second already passed, about two per
      // game second.
      co_await wait::seconds(0.5);
      ++g_ticks;
    }
  }
};

// Lays its line out as a circle, breathing slowly.
struct DemoRing : Component {
  float radius = 3.0f;
  int points = 36;
  static void reflect(Reflector<DemoRing>& r) {
    r.field("radius", &DemoRing::radius).field("points", &DemoRing::points);
  }
  void onUpdate() override {
    auto* line = getComponent<LineRenderer>();
    // With fewer than three points there is no ring to draw, and the line keeps the positions it
    // had.
    if (!line || points < 3) return;
    // The sine adds or takes up to 5 percent: radius 3 swings between 2.85 and 3.15, once in about
    // 3.14 s.
    float rr = radius * (1.0f + 0.05f * std::sin(scene().time().frameTime() * 2.0f));
    std::vector<Vec3> p;
    p.reserve(size_t(points));
    for (int i = 0; i < points; ++i) {
      // 36 points give steps of 10 degrees from 0 to 350. The first point is not repeated, so the
      // list alone does not close the ring.
      float a = 2.0f * kPi * float(i) / float(points);
      p.emplace_back(rr * std::cos(a), rr * std::sin(a), 0.0f);
    }
    line->setPositions(std::move(p));
  }
};

}  // namespace

void registerTypes() {
  TypeRegistry::add<DemoSpinner>("DemoSpinner");
  TypeRegistry::add<DemoBobber>("DemoBobber");
  TypeRegistry::add<DemoRing>("DemoRing");
}

bool build(Scene& scene) {
  // The demo's own draw bands: the fountain's sparks in front of the sprites.
  SortingLayers::set({"Default", "Front"});
  auto& lib = TemplateLibrary::of(scene);
  // Failing here or below leaves the objects already made in the scene.
  if (!lib.instantiate("Demo/camera")) return false;
  for (const char* path : {"Demo/ground", "Demo/spinner", "Demo/ring", "Demo/fountain", "Demo/cube", "Demo/label"})
    if (!lib.instantiate(path)) return false;
  for (int i = 0; i < 3; ++i) {
    float x = rng().floatRange(-6.0f, 6.0f);
    // Indexes 0 and 2 give a crateFast, index 1 a crate.
    if (!lib.instantiate(i % 2 ? "Demo/crate" : "Demo/crateFast", Vec3(x, 0, 0), identityQuat())) return false;
  }
  return true;
}

std::string summary(Scene& scene) {
  size_t objects = 0;
  for (size_t i = 0; i < scene.rootCount(); ++i) scene.root(i)->forEachInTree([&](GameObject&) { ++objects; });
  GameObject* spinner = scene.findRoot("Spinner");
  // Without a root named Spinner the angle is reported as 0.
  float angle = spinner ? spinner->transform().eulerAngles().z : 0.0f;
  return "demo: frames " + std::to_string(scene.time().frameCount()) + ", steps " +
         std::to_string(scene.time().stepCount()) + ", game time " + formatFloat(scene.time().frameTime()) +
         " s, objects " + std::to_string(objects) + ", spinner at " + formatFloat(std::round(angle)) +
         " deg, spin steps " + std::to_string(g_spins) + ", bob loops " + std::to_string(g_bobs) + ", routine ticks " +
         std::to_string(g_ticks);
}

}  // namespace demo
