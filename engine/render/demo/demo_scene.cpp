/*
 * Fills a scene with fixed content for checking the renderers by eye and by test. The sprite sheet
 * is parsed from an embedded JSON string first, because that is the step that can fail, and the
 * sprites are then taken from it by name. Objects are placed by hand in world units to fit the
 * view of a camera 30 units back. Sorting layers are set before any renderer names one, and they
 * decide what draws over what.
 */
#include "demo_scene.hpp"

#include <cmath>

#include "engine/assets/sheet.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/sorting.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/sprites.hpp"
#include "engine/render/text_renderer.hpp"

namespace engine::demo {
namespace {
// The ground's 24 pixel borders are wider than its 12 pixel corner radius, so its rounded ends
// stay out of the middle that is stretched when the sprite is sliced.
const char* kSheet = R"({"sprites": [
  {"name": "ball", "size": [128, 128], "shapes": [
    {"type": "circle", "center": [64, 64], "radius": 60,
     "fill": {"radial": {"center": [48, 84], "radius": 80, "stops": [[0, "#ffd27a"], [0.55, "#f08a24"], [1, "#a04a10"]]}},
     "stroke": {"color": "#5a2a08", "width": 4}}]},
  {"name": "crate", "size": [128, 128], "shapes": [
    {"type": "roundrect", "rect": [4, 4, 120, 120], "radius": 14, "fill": "#b07a45", "stroke": {"color": "#5e3b1c", "width": 6}},
    {"type": "line", "points": [[18, 18], [110, 110]], "width": 10, "color": "#8a5a30"},
    {"type": "line", "points": [[18, 110], [110, 18]], "width": 10, "color": "#8a5a30"}]},
  {"name": "ground", "size": [96, 48], "border": [24, 0, 24, 0], "pivot": [0.5, 1], "shapes": [
    {"type": "roundrect", "rect": [0, 0, 96, 48], "radius": 12,
     "fill": {"linear": {"from": [0, 48], "to": [0, 0], "stops": [[0, "#7ccf5a"], [0.3, "#4f9a3a"], [1, "#3a6b2c"]]}}}]},
  {"name": "star", "size": [96, 96], "shapes": [
    {"type": "star", "center": [48, 48], "count": 5, "radius": 44, "inner": 19, "fill": "#ffe14d", "stroke": {"color": "#b8860b", "width": 3}}]}
]})";
}  // namespace

bool buildDemoScene(Scene& scene, std::string* error) {
  auto sheet = SpriteSheet::parse(kSheet, "demo.sheet.json", error);
  // Nothing has been created yet, so a failed parse leaves the scene as it was.
  if (!sheet) return false;
  // The result of find is dereferenced directly, so each name used below must be one of the four
  // in kSheet: ball, crate, ground or star.
  auto sprite = [&](const char* name) { return spriteFromSheet(sheet, *sheet->find(name)); };
  // The demo's own draw bands: props over the ground, lines, sparks and text in front.
  SortingLayers::set({"Default", "Props", "Front"});

  GameObject* camObj = scene.createObject("Main Camera", Vec3(0, 0, -30), identityQuat());
  camObj->setTag("MainCamera");
  auto* cam = camObj->addComponent<Camera>();
  // From 30 units away, 30 * tan(12.5 degrees) shows about 6.65 units above and below the centre
  // at z 0. Changing the field or the distance means placing the objects again.
  cam->fieldOfView = 25.0f;
  cam->backgroundColor = Color(0.13f, 0.16f, 0.22f, 1);

  GameObject* sun = scene.createObject("Sun", Vec3(0), euler(35, -30, 0));
  sun->addComponent<Light>()->intensity = 0.9f;

  // Ground: one sliced sprite across the view.
  GameObject* ground = scene.createObject("Floor", Vec3(0, -4.0f, 0), identityQuat());
  auto* g = ground->addComponent<SpriteRenderer>();
  g->setSprite(sprite("ground"));
  g->setDrawMode(SpriteDrawMode::Sliced);
  // The pivot is at the sprite's top edge, so y -4 is the ground's surface and the strip hangs
  // down to -5.2. The heights of the props are worked out from that surface: the ball of scale 1.2
  // has its centre 0.77 above it.
  g->setSize(Vec2(20.0f, 1.2f));

  // Crates and balls, some rotated, one flipped and tinted.
  const struct {
    // Serves both as the object's name and as the sprite to look up in the sheet.
    const char* name;
    Vec3 pos;
    float angle;
    float scale;
    Color tint;
  } props[] = {
      {"crate", {-7.6f, -3.17f, 0}, 0, 1.3f, Color::white()},
      {"crate", {-6.2f, -3.33f, 0}, 8, 1.0f, Color(0.85f, 0.9f, 1.0f, 1)},
      {"crate", {-7.0f, -1.72f, 0}, -6, 1.0f, Color::white()},
      {"ball", {6.5f, -3.23f, 0}, 0, 1.2f, Color::white()},
      {"ball", {8.0f, -3.49f, 0}, 0, 0.8f, Color(1.0f, 0.55f, 0.75f, 1)},
      {"star", {0.0f, 4.6f, 0}, 10, 1.2f, Color::white()},
      {"star", {-9.5f, 4.8f, 0}, -15, 0.6f, Color(1, 1, 1, 0.7f)},
  };
  for (auto& p : props) {
    GameObject* o = scene.createObject(p.name, p.pos, euler(0, 0, p.angle));
    o->transform().setLocalScale(Vec3(p.scale));
    auto* r = o->addComponent<SpriteRenderer>();
    r->setSprite(sprite(p.name));
    r->setColor(p.tint);
    r->setSortingLayerName("Props");
  }

  // A lit cube turned to show three faces, and a tinted unlit one.
  GameObject* cube = scene.createObject("Cube", Vec3(-2.2f, 0.2f, 0), euler(-25, 35, 0));
  cube->transform().setLocalScale(Vec3(2.2f));
  cube->addComponent<MeshFilter>()->setMesh(Mesh::box());
  auto* cr = cube->addComponent<MeshRenderer>();
  cr->material().setColor(Color(0.35f, 0.6f, 0.95f, 1));
  GameObject* sphere = scene.createObject("Sphere", Vec3(2.4f, 0.4f, 0), identityQuat());
  sphere->transform().setLocalScale(Vec3(2.4f));
  // Radius 0.5 scaled by 2.4 gives 1.2 units, which leaves a gap of 0.5 inside the ring of radius
  // 1.7.
  sphere->addComponent<MeshFilter>()->setMesh(Mesh::sphere(0.5f, 32, 20));
  auto* sr = sphere->addComponent<MeshRenderer>();
  sr->material().setColor(Color(0.95f, 0.35f, 0.4f, 1));

  // Lines: a 36-point ring around the sphere and a wave.
  GameObject* ring = scene.createObject("Ring", Vec3(2.4f, 0.4f, 0), identityQuat());
  auto* rl = ring->addComponent<LineRenderer>();
  // The points are relative to the object, which shares the sphere's position; in world space the
  // ring would circle the origin instead.
  rl->useWorldSpace = false;
  rl->loop = true;
  std::vector<Vec3> pts;
  // Points are 10 degrees apart and stop at 350, since the loop flag joins the last to the first;
  // a 37th would repeat the start.
  for (int i = 0; i < 36; ++i) {
    float a = 2.0f * kPi * float(i) / 36.0f;
    pts.push_back(Vec3(1.7f * std::cos(a), 1.7f * std::sin(a), 0));
  }
  rl->setPositions(pts);
  rl->setWidth(0.08f, 0.08f);
  rl->setColors(Color(1, 1, 1, 0.9f), Color(1, 1, 1, 0.9f));
  rl->setSortingLayerName("Front");

  GameObject* wave = scene.createObject("Wave");
  auto* wl = wave->addComponent<LineRenderer>();
  std::vector<Vec3> wp;
  // The inclusive end gives 61 points, so x runs the full way from -10 to 10.
  for (int i = 0; i <= 60; ++i) {
    float x = -10.0f + 20.0f * float(i) / 60.0f;
    // The wave stays between -5.95 and -5.45, just under the ground's lower edge at -5.2.
    wp.push_back(Vec3(x, -5.7f + 0.25f * std::sin(x * 1.3f), 0));
  }
  wl->setPositions(wp);
  wl->setWidth(0.05f, 0.2f);
  wl->setColors(Color(0.3f, 0.8f, 1.0f, 1), Color(0.9f, 0.4f, 1.0f, 1));

  GameObject* rope = scene.createObject("Rope");
  auto* sp = rope->addComponent<SplineRenderer>();
  sp->color = Color(1.0f, 0.85f, 0.4f, 1);
  // The middle point's two handles are equal and opposite, so the rope passes over the top without
  // a kink. Each end leaves one handle zero, as no curve continues beyond it.
  sp->setPoints({{Vec3(-7.0f, -1.1f, 0), Vec3(1.5f, 2.0f, 0), Vec3(0), 0.12f},
                 {Vec3(0.0f, 4.0f, 0), Vec3(2.0f, 0, 0), Vec3(-2.0f, 0, 0), 0.06f},
                 {Vec3(6.5f, -2.5f, 0), Vec3(0), Vec3(-1.5f, 2.5f, 0), 0.12f}});
  // Default comes first in the layer list, so the rope draws behind the crates and balls in Props.
  sp->setSortingLayerName("Default");

  // Sparks rising from the right, drawn additively.
  GameObject* fx = scene.createObject("Sparks", Vec3(8.0f, -2.9f, 0), euler(-90, 0, 0));
  auto* ps = fx->addComponent<ParticleSystem>();
  // A fixed seed makes the sparks repeat from run to run, which keeps the pictures comparable.
  ps->setRandomSeed(42);
  ps->simulationSpace = SimulationSpace::World;
  // The object is turned -90 degrees about x, which takes its +z to world +y, so the cone opens
  // upward.
  ps->shape.type = ParticleShape::Cone;
  ps->shape.angle = 20.0f;
  ps->shape.radius = 0.3f;
  // With lifetimes of 0.6 to 1.2 seconds, 120 a second settles at about 108 live sparks.
  ps->rateOverTime = 120.0f;
  ps->startLifetime = RandomRange(0.6f, 1.2f);
  ps->startSpeed = RandomRange(2.0f, 4.0f);
  ps->startSize = RandomRange(0.15f, 0.35f);
  ps->startColor = ColorRange(Color(1.0f, 0.8f, 0.3f, 1), Color(1.0f, 0.45f, 0.1f, 1));
  ps->gravityModifier = 0.2f;
  // Alpha falls from 1 to 0 while the size curve below shrinks each spark to 0.3 of its start, so
  // sparks fade out instead of popping.
  ps->colorOverLifetime = ColorGradient({{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}});
  ps->sizeOverLifetime = Curve::linear(0, 1, 1, 0.3f);
  ps->setSharedMaterial(Material::create("Particles/Additive"));
  ps->setSortingLayerName("Front");

  // Text.
  GameObject* title = scene.createObject("Title", Vec3(0, 2.9f, 0), identityQuat());
  auto* t = title->addComponent<TextRenderer>();
  // The escapes are the UTF-8 bytes of a long dash. A hex escape swallows any hex digits after it,
  // so the space that follows also ends it.
  t->setText("Tumble \xE2\x80\x94 render check");
  t->setSize(0.9f);
  t->setAlignment(TextAlign::Center, TextVAlign::Middle);
  t->setColor(Color(0.95f, 0.97f, 1.0f, 1));
  t->setSortingLayerName("Front");
  GameObject* note = scene.createObject("Note", Vec3(-11.2f, -6.5f, 0), identityQuat());
  auto* n = note->addComponent<TextRenderer>();
  n->setText("sprites \xC2\xB7 meshes \xC2\xB7 lines \xC2\xB7 particles \xC2\xB7 text");
  n->setSize(0.35f);
  // Aligned by its lower left corner, the note starts just inside the visible corner, which is
  // near (-11.8, -6.65) in a 1080 by 608 picture.
  n->setAlignment(TextAlign::Left, TextVAlign::Bottom);
  n->setColor(Color(0.8f, 0.85f, 0.9f, 1));
  n->setSortingLayerName("Front");
  return true;
}

}  // namespace engine::demo
