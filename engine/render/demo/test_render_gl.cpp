// Pixel checks through the real GL path (run under Xvfb with Mesa's software renderer).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "demo_scene.hpp"
#include "engine/assets/image.hpp"
#include "engine/core/json.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/codecs.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/overlay.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/text_renderer.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

// Gives each test its own scene with a real GL context, a black background and a camera like the
// demo's. Tests add objects, call shoot to draw and capture one frame, then look up pixels through
// at or atWorld.
class GlScene : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderConfig cfg;
    cfg.headless = false;
    system = scene.addSystem<RenderSystem>(scene, cfg);
    // Skipping in SetUp also keeps the test body from running, so tests can rely on camera and
    // square being set.
    if (system->headless()) GTEST_SKIP() << "no display or GL 3.3 context";
    GameObject* o = scene.createObject("Main Camera", Vec3(0, 0, -30), identityQuat());
    o->setTag("MainCamera");
    camera = o->addComponent<Camera>();
    camera->fieldOfView = 25.0f;
    camera->backgroundColor = Color::black();
    white = Texture::create(8, 8);
    white->fill(Color::white());
    // Eight pixels at 8 per unit make a square of one unit, so a scale in a test is directly a
    // size in world units.
    square = Sprite::create(white, RectF(0, 0, 8, 8), Vec2(0.5f), 8.0f);  // one unit
  }
  SpriteRenderer* sprite(const Vec3& at, const Color& c, const Vec2& pivot = Vec2(0.5f)) {
    GameObject* o = scene.createObject("sprite", at, identityQuat());
    auto* r = o->addComponent<SpriteRenderer>();
    // The pivot belongs to the sprite, so any other than the centre needs a sprite of its own over
    // the same texture.
    r->setSprite(pivot == Vec2(0.5f) ? square : Sprite::create(white, RectF(0, 0, 8, 8), pivot, 8.0f));
    r->setColor(c);
    return r;
  }
  void shoot() {
    scene.frame(1.0f / 60.0f);
    // A failed ASSERT leaves only this helper, not the test that called it. The sizes are compared
    // because at turns screen points into pixels without scaling.
    ASSERT_TRUE(system->capture(px, w, h));
    ASSERT_EQ(w, Screen::width());
    ASSERT_EQ(h, Screen::height());
  }
  // Screen point (origin bottom left) to the captured pixel (top row first).
  Color32 at(const Vec2& s) const {
    // Rows are flipped: with height 608, screen y 0 is row 607. Clamping makes a point outside the
    // picture read the nearest border pixel instead of memory beyond px.
    int x = std::clamp(int(s.x), 0, w - 1), y = std::clamp(h - 1 - int(s.y), 0, h - 1);
    const std::uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return Color32(p[0], p[1], p[2], p[3]);
  }
  Color32 atWorld(const Vec3& p) const { return at(Vec2(camera->worldToScreenPoint(p))); }
  // Mean position (top-row-first image coordinates) of pixels matching a test.
  template <class F>
  Vec2 centroid(F match, int& count) const {
    Vec2 sum(0.0f);
    count = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        // The comma keeps the sum and the count under the one condition.
        if (match(p)) sum += Vec2(float(x), float(y)), ++count;
      }
    // With no match the result is (-1, -1), so tests check the count before they trust the
    // position.
    return count ? sum / float(count) : Vec2(-1.0f);
  }
  // Members are destroyed in reverse order, so with scene declared first, the texture and sprite
  // handles below are released while it and its render system still exist.
  Scene scene;
  RenderSystem* system = nullptr;
  Camera* camera = nullptr;
  TexturePtr white;
  SpritePtr square;
  std::vector<std::uint8_t> px;
  int w = 0, h = 0;
};

TEST_F(GlScene, RedRightOfCentreAndBlueInTheTopHalf) {
  sprite(Vec3(3, 0, 0), Color::red());
  sprite(Vec3(0, 3, 0), Color::blue());
  shoot();
  int nr = 0, nb = 0;
  Vec2 red = centroid([](const std::uint8_t* p) { return p[0] > 200 && p[1] < 50 && p[2] < 50; }, nr);
  Vec2 blue = centroid([](const std::uint8_t* p) { return p[2] > 200 && p[0] < 50 && p[1] < 50; }, nb);
  // A unit is about 46 pixels here (608 / 13.3), so a whole square gives some 2000 matches and 100
  // only rules out stray ones.
  ASSERT_GT(nr, 100);
  ASSERT_GT(nb, 100);
  // Three units should be about 137 pixels, so 50 shows the side clearly without depending on the
  // exact scale.
  EXPECT_GT(red.x, w * 0.5f + 50);
  EXPECT_NEAR(red.y, h * 0.5f, 2.0f);
  EXPECT_LT(blue.y, h * 0.5f - 50);  // image rows run top down
  EXPECT_NEAR(blue.x, w * 0.5f, 2.0f);
  // Where the math puts them.
  Vec3 s = camera->worldToScreenPoint(Vec3(3, 0, 0));
  // Only x is compared directly, because image rows run opposite to screen y.
  EXPECT_NEAR(red.x, s.x, 2.0f);
}

TEST_F(GlScene, RotatedSpriteCornerLandsWhereTheMathSays) {
  // With the pivot at the lower left corner, position is that corner and the sprite turns around
  // it.
  auto* r = sprite(Vec3(1, -1, 0), Color::white(), Vec2(0, 0));
  r->transform().setEulerAngles(Vec3(0, 0, 30));
  r->transform().setLocalScale(Vec3(3, 2, 1));
  shoot();
  const Transform& t = r->transform();
  // Just inside and just outside each corner of the 3 x 2 rectangle.
  const Vec2 corners[] = {{0, 0}, {3, 0}, {3, 2}, {0, 2}};
  for (const Vec2& c : corners) {
    // Points 0.1 units, about 4.6 pixels, either side of a corner on the line to the centre (1.5,
    // 1) are far enough from the edge to avoid blended pixels.
    Vec2 inward = glm::normalize(Vec2(1.5f, 1.0f) - c);
    // The corners are already in scaled units, so only rotation and position are applied; using
    // the scale too would count it twice.
    Vec3 inside = t.position() + t.rotation() * Vec3(c + inward * 0.1f, 0);
    Vec3 outside = t.position() + t.rotation() * Vec3(c - inward * 0.1f, 0);
    EXPECT_GT(atWorld(inside).r, 200) << c.x << "," << c.y;
    EXPECT_LT(atWorld(outside).r, 50) << c.x << "," << c.y;
  }
}

TEST_F(GlScene, TextDrawsGlyphPixels) {
  if (!Font::defaultFont()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
  GameObject* o = scene.createObject("label", Vec3(0, 0, 0), identityQuat());
  auto* t = o->addComponent<TextRenderer>();
  t->setText("WWWW");
  t->setSize(1.5f);
  t->setAlignment(TextAlign::Center, TextVAlign::Middle);
  shoot();
  Bounds b = t->bounds();
  // The box is turned into screen pixels so that the loop can visit every pixel in it.
  Vec3 lo = camera->worldToScreenPoint(b.min()), hi = camera->worldToScreenPoint(b.max());
  int lit = 0, total = 0;
  for (int y = int(lo.y); y < int(hi.y); ++y)
    for (int x = int(lo.x); x < int(hi.x); ++x, ++total) lit += at(Vec2(float(x), float(y))).r > 128;
  // Letters cover only part of their box, so a share between 10 and 90 percent tells text from
  // both nothing and a solid block.
  EXPECT_GT(lit, total / 10);
  EXPECT_LT(lit, total * 9 / 10);  // glyphs, not a filled box
  // Nothing outside the text's box.
  EXPECT_LT(at(Vec2(lo.x - 20, lo.y - 20)).r, 10);
}

TEST_F(GlScene, TintedMaterialShowsItsTint) {
  GameObject* o = scene.createObject("cube", Vec3(0), identityQuat());
  o->transform().setLocalScale(Vec3(3.0f));
  o->addComponent<MeshFilter>()->setMesh(Mesh::box());
  auto* r = o->addComponent<MeshRenderer>();
  // An unlit shader keeps lights and ambient out of the result, so the pixel can be worked out
  // from the tint alone.
  r->setSharedMaterial(Material::create("Unlit/Color"));
  r->material().setColor(Color(0.1f, 0.9f, 0.2f, 1));
  shoot();
  Color32 c = atWorld(Vec3(0));
  // The tint times 255 gives 25.5, 229.5 and 51, with 3 allowed for rounding.
  EXPECT_NEAR(c.r, 26, 3);
  EXPECT_NEAR(c.g, 230, 3);
  EXPECT_NEAR(c.b, 51, 3);
}

TEST_F(GlScene, AQuadTexturedWithOneSpriteOfASheetShowsOnlyThatSprite) {
  testing::TempAssetRoot assets;
  assets.write("Sprites/pair.sheet.json", R"({"sprites": [
      {"name": "red", "size": [16, 16], "shapes": [{"type": "rect", "rect": [0, 0, 16, 16], "fill": "#ff0000"}]},
      {"name": "blue", "size": [16, 16], "shapes": [{"type": "rect", "rect": [0, 0, 16, 16], "fill": "#0000ff"}]}]})");
  MaterialPtr material;
  LoadContext ctx;
  // Goes through the same reader that template files use, so the test also covers how it frames
  // the sprite's part of the atlas.
  ASSERT_TRUE(FieldCodec<MaterialPtr>::read(
      *parseJson(R"({"shader": "Unlit/Texture", "texture": "Sprites/pair,blue"})"), material, ctx));
  GameObject* o = scene.createObject("quad", Vec3(0), identityQuat());
  // The quad reaches 3 units each way and sampling stops at 2.4, which leaves a margin of 0.6 at
  // the edges.
  o->transform().setLocalScale(Vec3(6.0f));
  o->addComponent<MeshFilter>()->setMesh(Mesh::primitive("Quad"));
  o->addComponent<MeshRenderer>()->setSharedMaterial(material);
  shoot();
  // Inside its edges (where filtering may blend in the atlas around the sprite) every pixel
  // is the sprite's blue; the whole atlas would show red on part of the quad.
  int blue = 0;
  for (float y = -2.4f; y <= 2.4f; y += 0.4f)
    for (float x = -2.4f; x <= 2.4f; x += 0.4f) {
      Color32 c = atWorld(Vec3(x, y, 0));
      EXPECT_LT(c.r, 20) << x << "," << y;
      blue += c.b > 235;
    }
  // Steps of 0.4 from -2.4 to 2.4 make 13 samples per axis, and each one must be blue.
  EXPECT_EQ(blue, 13 * 13);
}

TEST_F(GlScene, LitCubeShowsTheFaceTowardTheCamera) {
  GameObject* sun = scene.createObject("sun", Vec3(0), identityQuat());  // shining along +z
  auto* light = sun->addComponent<Light>();
  light->intensity = 1.0f;
  // Ambient is one value for the whole process. It is lowered so that a face lit by it alone would
  // be dark, then put back right after the first shot so later tests see the default.
  Light::setAmbient(Color(0.1f, 0.1f, 0.1f, 1));
  GameObject* o = scene.createObject("cube", Vec3(0), identityQuat());
  o->transform().setLocalScale(Vec3(3.0f));
  o->addComponent<MeshFilter>()->setMesh(Mesh::box());
  o->addComponent<MeshRenderer>();
  shoot();
  Light::setAmbient(Color(0.45f, 0.45f, 0.5f, 1));
  // The near face (normal -z) faces the light head on; a culling or winding mistake would
  // show the far face, lit by ambient only.
  EXPECT_GT(atWorld(Vec3(0)).r, 240);
  // Mirrored by a negative scale, the cube still shows its outside.
  o->transform().setLocalScale(Vec3(-3.0f, 3.0f, 3.0f));
  // Negating one axis reverses the winding of the triangles, so culling that ignored it would show
  // the cube's inside.
  shoot();
  EXPECT_GT(atWorld(Vec3(0)).r, 240);
}

TEST_F(GlScene, CameraRendersIntoATextureThatReadsBack) {
  // The target is twice as wide as high, so a half height of 1 makes the view 4 by 2 units, at 16
  // pixels per unit.
  auto target = Texture::createRenderTarget(64, 32);
  GameObject* o = scene.createObject("rt cam", Vec3(0, 0, -10), identityQuat());
  auto* rt = o->addComponent<Camera>();
  rt->targetTexture = target;
  rt->orthographic = true;
  rt->orthographicSize = 1.0f;
  rt->backgroundColor = Color(0, 0, 1, 1);
  // Below the main camera's depth of 0, so the texture is drawn first.
  rt->depth = -1;
  sprite(Vec3(1, 0, 0), Color::red());  // fills the right half of the 4 x 2 view
  shoot();
  // Pixel 48 is (48 - 32) / 16 = 1 unit right of centre, the middle of the red square. Pixel 8 is
  // at -1.5, where only the blue background shows.
  EXPECT_EQ(target->getPixel32(48, 16), Color32(255, 0, 0, 255));
  EXPECT_EQ(target->getPixel32(8, 16), Color32(0, 0, 255, 255));
}

// Draws a green quad from 50 to 250 pixels on both axes, with a clip that lets through only 100 to
// 150.
struct ClippedSquare : ScreenOverlay {
  void drawOverlay(OverlayWriter& out) override {
    out.setScissor(RectF(100, 100, 50, 50));
    Vec3 p[4] = {Vec3(50, 50, 0), Vec3(250, 50, 0), Vec3(250, 250, 0), Vec3(50, 250, 0)};
    Vec2 uv[4] = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
    out.quad(nullptr, p, uv, packColor(Color::green()));
  }
};

TEST_F(GlScene, OverlaysDrawInScreenPixelsInsideTheirClip) {
  ClippedSquare clipped;
  clipped.attachOverlay(scene);
  shoot();
  // The overlay is a local that ends before the fixture's scene does, so it is taken off the scene
  // first.
  clipped.detachOverlay();
  EXPECT_EQ(at(Vec2(125, 125)), Color32(0, 255, 0, 255));
  EXPECT_EQ(at(Vec2(101, 148)), Color32(0, 255, 0, 255));
  // This point and the next lie inside the quad but outside the clip, so they would be green if
  // the clip were ignored.
  EXPECT_EQ(at(Vec2(75, 75)), Color32(0, 0, 0, 255));
  EXPECT_EQ(at(Vec2(160, 125)), Color32(0, 0, 0, 255));
}

TEST_F(GlScene, ScreenshotWritesThePngAtTheInternalSize) {
  std::string err;
  // The fixture's camera is already there, so the demo adds a second one with the same tag and
  // depth.
  ASSERT_TRUE(demo::buildDemoScene(scene, &err)) << err;
  // Ten frames cover a sixth of a second, enough for about 20 sparks to be in the picture.
  for (int i = 0; i < 10; ++i) scene.frame(1.0f / 60.0f);
  testing::TempFolder temp;
  auto file = temp / "shot.png";
  ASSERT_TRUE(system->saveScreenshot(file.string(), &err)) << err;
  // Loading the file back shows that it is a readable image, not merely that something was
  // written.
  auto img = Image::load(file, &err);
  ASSERT_TRUE(img) << err;
  EXPECT_EQ(img->width(), 1080);
  EXPECT_EQ(img->height(), 608);
  // The whole demo costs few draw calls.
  EXPECT_LT(system->stats().drawCalls, 30);
}

}  // namespace
}  // namespace engine
