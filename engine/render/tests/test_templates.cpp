/*
 * Builds objects from JSON templates and checks that render components end up with the values
 * written there. The fixture registers the component types, names a layer and the sorting layers,
 * and writes small asset files to a temporary root; a test then writes its template, instantiates
 * it through the scene's TemplateLibrary and reads the components back. Further tests cover when
 * materials are shared or copied, how a material picks one sprite out of a sheet, and which text a
 * faulty field must produce. Layers and sorting layers are static tables, so they are set before
 * and reset after each test.
 */
#include "engine/assets/templates.hpp"
#include "engine/core/layers.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/render_types.hpp"
#include "engine/render/sorting.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/sprites.hpp"
#include "engine/render/text_renderer.hpp"
#include "helpers.hpp"

namespace engine {
namespace {

class RenderTemplates : public ::testing::Test {
 protected:
  // Types, layer names and sorting layers have to exist before a template naming them is
  // instantiated. The sheet, clip and controller are written here because the lamp template refers
  // to them by path.
  void SetUp() override {
    registerRenderTypes();
    Layers::set(8, "Part");
    SortingLayers::set({"Default", "Back", "Middle"});
    assets.write("Sprites/lamp.sheet.json", R"({"sprites": [{"name": "glow", "size": [10, 10], "shapes": []}]})");
    assets.write("Anim/flicker.anim.json",
                 R"({"loop": true, "tracks": [{"property": "color.a", "keys": [[0, 1], [1, 0.5]]}]})");
    assets.write("Anim/lamp.controller.json", R"({"states": [{"name": "Flicker", "clip": "Anim/flicker"}]})");
  }
  void TearDown() override {
    Layers::reset();
    SortingLayers::reset();
  }
  testing::TempAssetRoot assets;
  Scene scene;
};

TEST_F(RenderTemplates, ComponentsReadTheirFieldsFromJson) {
  // A sprite is named as sheet path, comma, sprite name. Paths leave out their file endings:
  // "Anim/lamp" finds lamp.controller.json.
  assets.write("Objects/lamp.json", R"({"components": [
      {"type": "SpriteRenderer", "sprite": "Sprites/lamp,glow", "color": [1, 0.5, 0, 0.8],
       "sortingLayer": "Middle", "sortingOrder": -1, "drawMode": "Sliced", "size": [2, 1]},
      {"type": "ParticleSystem", "startSize": [0.1, 0.3], "startColor": [1, 0, 0],
       "bursts": [{"time": 0.5, "count": 12}], "shape": {"type": "Circle", "radius": 2, "arc": 180},
       "collision": {"enabled": true, "collidesWith": ["Part"], "bounce": 0.3},
       "sizeOverLifetime": {"interp": "Linear", "keys": [[0, 1], [1, 0]]},
       "colorOverLifetime": [[0, 1, 1, 1, 1], [1, 1, 1, 1, 0]]},
      {"type": "Animator", "controller": "Anim/lamp"}],
    "children": [{"name": "bulb", "components": [
      {"type": "MeshFilter", "mesh": "Sphere"},
      {"type": "MeshRenderer", "materials": [{"shader": "Diffuse", "color": [0, 1, 0]}]}]}]})");
  GameObject* lamp = TemplateLibrary::of(scene).instantiate("Objects/lamp");
  ASSERT_TRUE(lamp);
  auto* sr = lamp->getComponent<SpriteRenderer>();
  ASSERT_TRUE(sr && sr->sprite());
  EXPECT_EQ(sr->sprite()->name, "glow");
  EXPECT_EQ(sr->color(), Color(1, 0.5f, 0, 0.8f));
  // The index follows the list given in SetUp: Default 0, Back 1, Middle 2.
  EXPECT_EQ(sr->sortingLayerIndex(), 2);
  EXPECT_EQ(sr->sortingOrder(), -1);
  EXPECT_EQ(sr->drawMode(), SpriteDrawMode::Sliced);
  EXPECT_EQ(sr->size(), Vec2(2, 1));
  auto* ps = lamp->getComponent<ParticleSystem>();
  ASSERT_TRUE(ps);
  // A pair of numbers is read as a random range between them, not as a vector.
  EXPECT_EQ(ps->startSize, RandomRange(0.1f, 0.3f));
  ASSERT_EQ(ps->bursts.size(), 1u);
  EXPECT_EQ(ps->bursts[0].count, 12);
  EXPECT_EQ(ps->shape.type, ParticleShape::Circle);
  EXPECT_EQ(ps->shape.arc, 180.0f);
  // Layer names in the list become bits of the mask; "Part" was set as layer 8.
  EXPECT_EQ(ps->collision.collidesWith, Layers::bit(8));
  EXPECT_NEAR(ps->sizeOverLifetime.evaluate(0.5f), 0.5f, 1e-6f);
  // Each colour key is time followed by r, g, b and a, so the last key makes the particle fully
  // transparent at the end of its life.
  EXPECT_EQ(ps->colorOverLifetime.evaluate(1.0f).a, 0.0f);
  auto* anim = lamp->getComponent<Animator>();
  ASSERT_TRUE(anim);
  EXPECT_TRUE(anim->hasState("Flicker"));
  auto* mr = lamp->findChild("bulb")->getComponent<MeshRenderer>();
  ASSERT_TRUE(mr && mr->mesh());
  EXPECT_EQ(mr->mesh()->name(), "Sphere");
  // The template gives three colour components; the missing alpha is taken as 1.
  EXPECT_EQ(mr->sharedMaterial()->color(), Color(0, 1, 0, 1));
  EXPECT_TRUE(mr->sharedMaterial()->shader().lit);
}

TEST_F(RenderTemplates, CopiesShareMaterialsUntilOneWrites) {
  assets.write("Objects/part.json", R"({"components": [
      {"type": "MeshFilter", "mesh": "Cube"},
      {"type": "MeshRenderer", "materials": ["Diffuse"]}]})");
  auto& lib = TemplateLibrary::of(scene);
  GameObject* a = lib.instantiate("Objects/part");
  GameObject* b = lib.instantiate("Objects/part");
  ASSERT_TRUE(a && b);
  auto* ra = a->getComponent<MeshRenderer>();
  auto* rb = b->getComponent<MeshRenderer>();
  // Compares pointers: two instances of one template hold the very same material until one of them
  // asks for its own.
  EXPECT_EQ(ra->sharedMaterial(), rb->sharedMaterial());
  // material() gives the renderer a private instance before the write, and from then on
  // sharedMaterial() returns that instance. The other renderer keeps the untouched white one.
  ra->material().setColor(Color(1, 1, 1, 50.0f / 255.0f));
  EXPECT_NE(ra->sharedMaterial(), rb->sharedMaterial());
  EXPECT_EQ(rb->sharedMaterial()->color(), Color::white());
  // A copy of an instanced renderer gets its own instance, not the original's.
  GameObject* c = scene.instantiate(*a);
  auto* rc = c->getComponent<MeshRenderer>();
  EXPECT_EQ(rc->sharedMaterial()->color(), ra->sharedMaterial()->color());
  // Equal colour but different pointers: the copy starts with the written value, yet a later
  // change to one would not show on the other.
  EXPECT_NE(rc->sharedMaterial(), ra->sharedMaterial());
}

// A quad whose material takes one sprite of a sheet holding a red and a blue one.
class SheetSpriteMaterial : public RenderTemplates {
 protected:
  void SetUp() override {
    RenderTemplates::SetUp();
    assets.write("Sprites/pair.sheet.json", R"({"sprites": [
        {"name": "red", "size": [8, 8], "shapes": [{"type": "rect", "rect": [0, 0, 8, 8], "fill": "#ff0000"}]},
        {"name": "blue", "size": [8, 8], "shapes": [{"type": "rect", "rect": [0, 0, 8, 8], "fill": "#0000ff"}]}]})");
  }
  // Wraps the given material JSON into a one-quad template and returns its renderer, or null if
  // the template can't be instantiated, so callers assert on the result first.
  MeshRenderer* quad(const std::string& material) {
    // The counter gives each call its own path, so templates made within one test never share a
    // file.
    std::string path = "Objects/quad" + std::to_string(made_++);
    assets.write(path + ".json", R"({"components": [{"type": "MeshFilter", "mesh": "Quad"},
        {"type": "MeshRenderer", "materials": [)" +
                                     material + "]}]}");
    GameObject* o = TemplateLibrary::of(scene).instantiate(path);
    return o ? o->getComponent<MeshRenderer>() : nullptr;
  }
  int made_ = 0;
};

TEST_F(SheetSpriteMaterial, AQuadSamplesOnlyItsSpritesPixels) {
  SpritePtr blue = loadSprite("Sprites/pair,blue");
  ASSERT_TRUE(blue);
  MeshRenderer* r = quad(R"({"shader": "Unlit/Texture", "texture": "Sprites/pair,blue"})");
  ASSERT_TRUE(r && r->mesh());
  const Material& m = *r->sharedMaterial();
  ASSERT_EQ(m.mainTexture(), blue->texture);
  // If the texture were just as wide as the sprite, sampling could not stray into the red
  // neighbour and the test would prove little.
  ASSERT_GT(blue->texture->width(), int(blue->rect.width));  // the atlas holds both sprites
  // The quad's own UV range, mapped as the mesh shader maps it (uv * scale + offset) and read
  // at every texel centre the quad covers on screen at the sprite's size.
  Vec2 lo(1e9f), hi(-1e9f);
  for (const Vec2& uv : r->mesh()->uvs()) lo = glm::min(lo, uv), hi = glm::max(hi, uv);
  // The loop below computes its coordinates from 0 to 1 by itself, which only matches the mesh if
  // its UVs span exactly that range.
  ASSERT_EQ(lo, Vec2(0.0f));
  ASSERT_EQ(hi, Vec2(1.0f));
  const int w = int(blue->rect.width), h = int(blue->rect.height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Texel centres avoid reading on the border between two texels. For the 8 pixel sprite, x =
      // 0 gives 0.5 / 8 = 0.0625, which the scale shrinks to the sprite's share of the atlas and
      // the offset moves to its place.
      Vec2 uv = Vec2((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h)) * m.textureScale() + m.textureOffset();
      Color c = m.mainTexture()->sample(uv.x, uv.y);
      EXPECT_NEAR(c.r, 0.0f, 1e-3f) << x << "," << y;
      EXPECT_NEAR(c.b, 1.0f, 1e-3f) << x << "," << y;
      EXPECT_NEAR(c.a, 1.0f, 1e-3f) << x << "," << y;
    }
}

TEST_F(SheetSpriteMaterial, AMaterialsOwnOffsetAndScaleAreKept) {
  RectF red = loadSprite("Sprites/pair,red")->uvRect();
  struct Case {
    const char* extra;
    // Offset and scale are decided separately: a key in the JSON wins, and a missing one comes
    // from the sprite's rectangle. The second case shows that a written zero offset counts as
    // given, the third that a written scale of 1 does.
    Vec2 offset, scale;
  } cases[] = {
      {R"(, "offset": [0.25, 0.5], "scale": [2, 3])", Vec2(0.25f, 0.5f), Vec2(2, 3)},
      {R"(, "offset": [0, 0])", Vec2(0), Vec2(red.width, red.height)},
      {R"(, "scale": [1, 1])", Vec2(red.x, red.y), Vec2(1)},
  };
  for (const Case& c : cases) {
    MeshRenderer* r = quad(std::string(R"({"shader": "Diffuse", "texture": "Sprites/pair,red")") + c.extra + "}");
    ASSERT_TRUE(r) << c.extra;
    EXPECT_EQ(r->sharedMaterial()->textureOffset(), c.offset) << c.extra;
    EXPECT_EQ(r->sharedMaterial()->textureScale(), c.scale) << c.extra;
  }
}

TEST_F(RenderTemplates, BadRenderFieldsFailWithTheKey) {
  struct Case {
    const char* component;
    const char* expect;
  } cases[] = {
      {R"({"type": "MeshRenderer", "materials": ["NoSuchShader"]})", "NoSuchShader"},
      {R"({"type": "MeshFilter", "mesh": "Teapot"})", "Teapot"},
      {R"({"type": "ParticleSystem", "shape": {"kind": "Cone"}})", "kind"},
      {R"({"type": "ParticleSystem", "startSpeed": [1, 2, 3]})", "startSpeed"},
      {R"({"type": "ParticleSystem", "collision": {"collidesWith": ["Nowhere"]}})", "Nowhere"},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string path = "Objects/bad" + std::to_string(i++);
    assets.write(path + ".json", std::string(R"({"components": [)") + c.component + "]}");
    // check() returns the problems as text. It is enough that one of them contains the expected
    // key or name, so the rest of the wording may change freely.
    auto problems = TemplateLibrary::of(scene).check(path);
    ASSERT_FALSE(problems.empty()) << c.component;
    bool found = false;
    for (auto& p : problems) found = found || p.find(c.expect) != std::string::npos;
    EXPECT_TRUE(found) << problems.front();
  }
}

}  // namespace
}  // namespace engine
