/*
 * Fills small scenes with sprites and meshes and checks which draw calls and vertices the render
 * system makes of them. Most scene tests place renderers through a shared helper, run buildCamera
 * for the fixture's camera into one FrameGeometry, and then read its transparent list, where a
 * change of texture shows as a new batch. The first test instead calls render and reads the
 * counters it leaves in stats. The SpriteQuads tests need no scene: they call buildSpriteQuads
 * directly and compare corners and texture coordinates.
 */
#include <algorithm>

#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "helpers.hpp"

namespace engine {
namespace {

// Each test gets two sprites that differ in texture alone, so the texture of a batch tells which
// sprite it came from. The system is created through the scene and held here as a plain pointer
// that the fixture does not delete.
class Batching : public rtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    system = scene.addSystem<RenderSystem>(scene);
    texA = Texture::create(16, 16);
    texB = Texture::create(16, 16);
    // 16 pixels at 16 pixels per unit make a one-unit square, and the centred pivot puts its edges
    // half a unit either side of the object. The bounds expected further down rest on this.
    spriteA = Sprite::create(texA, RectF(0, 0, 16, 16), Vec2(0.5f), 16.0f);
    spriteB = Sprite::create(texB, RectF(0, 0, 16, 16), Vec2(0.5f), 16.0f);
  }
  SpriteRenderer* sprite(const SpritePtr& s, const Vec3& at, const char* layer = "Default", int order = 0) {
    GameObject* o = scene.createObject("s", at, identityQuat());
    auto* r = o->addComponent<SpriteRenderer>();
    r->setSprite(s);
    r->setSortingLayerName(layer);
    r->setSortingOrder(order);
    return r;
  }
  // Texture of each transparent batch, in draw order.
  std::vector<const Texture*> batchTextures() {
    // Geometry is built afresh on each call, so a test must finish placing its sprites before
    // asking for the textures.
    system->buildCamera(*camera, geometry);
    std::vector<const Texture*> out;
    for (auto& c : geometry.transparent) out.push_back(c.texture);
    return out;
  }
  RenderSystem* system = nullptr;
  TexturePtr texA, texB;
  SpritePtr spriteA, spriteB;
  FrameGeometry geometry;
};

TEST_F(Batching, ThousandsOfSpritesShareOneDrawCall) {
  // A grid of 60 columns by 50 rows, x from -6 to 5.8 and y from -5 to 4.8, which keeps the
  // sprites in view so that culling does not lower the count. 3000 quads of two triangles give the
  // 6000 expected below.
  for (int i = 0; i < 3000; ++i) sprite(spriteA, Vec3(float(i % 60) * 0.2f - 6, float(i / 60) * 0.2f - 5, 0));
  system->render();
  EXPECT_EQ(system->stats().batches, 1);
  EXPECT_EQ(system->stats().drawCalls, 1);
  EXPECT_EQ(system->stats().triangles, 6000u);
}

TEST_F(Batching, InterleavedTexturesAtOneDepthGroupByTexture) {
  // Textures alternate from one sprite to the next at equal layer, order and depth. Drawn in
  // creation order they would need 200 batches; two batches mean that equal sort keys were grouped
  // by texture.
  for (int i = 0; i < 200; ++i)
    sprite(i % 2 ? spriteA : spriteB, Vec3(float(i % 20) * 0.3f - 3, float(i / 20) * 0.3f - 2, 0));
  auto t = batchTextures();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_NE(t[0], t[1]);
}

TEST_F(Batching, SortingLayersThenOrderThenBackToFront) {
  SortingLayers::set({"Default", "Back", "Middle", "Front"});
  // Created in the reverse of the expected draw order.
  auto* front = sprite(spriteA, Vec3(0, 0, 0), "Front");
  // Order counts within a layer: 5 draws after -1 although this sprite was created first.
  auto* middleHigh = sprite(spriteB, Vec3(0, 0, 0), "Middle", 5);
  auto* middleLow = sprite(spriteA, Vec3(0, 0, 0), "Middle", -1);
  // The camera looks along +z from z = -30, so z = -2 is 28 units away and z = 4 is 34. The
  // farther sprite has to draw first.
  auto* backNear = sprite(spriteB, Vec3(0, 0, -2), "Back");
  auto* backFar = sprite(spriteA, Vec3(0, 0, 4), "Back");
  auto* deflt = sprite(spriteB, Vec3(0, 0, 0), "Default");
  (void)front, (void)middleHigh, (void)middleLow, (void)backNear, (void)backFar, (void)deflt;
  auto t = batchTextures();
  const Texture* A = texA.get();
  const Texture* B = texB.get();
  // The textures alternate along the right order, so no two neighbours can merge and six sprites
  // give six batches. Swapping two neighbours would put equal textures side by side and shorten
  // the list, so a wrong order cannot pass unseen.
  std::vector<const Texture*> expected = {B /*default*/,   A /*back far*/, B /*back near*/,
                                          A /*middle -1*/, B /*middle 5*/, A /*front*/};
  EXPECT_EQ(t, expected);
}

TEST_F(Batching, UnknownSortingLayerDrawsWithDefault) {
  // Order 1 against 0 places this sprite after the other one if both count as the same layer.
  // Index 0 is the slot of the default layer.
  auto* odd = sprite(spriteA, Vec3(0), "NoSuchLayer", 1);
  sprite(spriteB, Vec3(0), "Default", 0);
  EXPECT_EQ(odd->sortingLayerIndex(), 0);
  auto t = batchTextures();
  ASSERT_EQ(t.size(), 2u);
  // Two batches show that the sprite was not dropped, and its texture coming second shows that its
  // sorting order still applies.
  EXPECT_EQ(t[1], texA.get());
}

// Each sprite after the first is hidden for a different reason, so the expected six indices and
// four vertices are the one quad of the visible sprite. Any rule that failed would add another
// four vertices.
TEST_F(Batching, HiddenRenderersDrawNothing) {
  auto* visible = sprite(spriteA, Vec3(0));
  auto* disabled = sprite(spriteA, Vec3(1, 0, 0));
  disabled->setEnabled(false);
  auto* inactive = sprite(spriteA, Vec3(2, 0, 0));
  inactive->gameObject().setActive(false);
  auto* offscreen = sprite(spriteA, Vec3(500, 0, 0));
  // The camera stands at z = -30, so z = -40 lies behind it.
  auto* behind = sprite(spriteA, Vec3(0, 0, -40));
  auto* masked = sprite(spriteA, Vec3(-1, 0, 0));
  masked->gameObject().setLayer(5);
  // Clears bit 5 alone: objects on layer 5 are skipped while the other layers still draw.
  camera->cullingMask = ~(1u << 5);
  auto* clearTint = sprite(spriteA, Vec3(0, 1, 0));
  clearTint->setColor(Color::white().withAlpha(0.0f));
  auto* noSprite = sprite(nullptr, Vec3(0, -1, 0));
  auto* destroyed = sprite(spriteA, Vec3(1, 1, 0));
  // No frame runs between this call and buildCamera, so the sprite must drop out as soon as its
  // destruction is asked for.
  scene.destroy(&destroyed->gameObject());
  (void)visible, (void)offscreen, (void)behind, (void)noSprite;
  system->buildCamera(*camera, geometry);
  EXPECT_EQ(geometry.indices.size(), 6u);
  EXPECT_EQ(geometry.vertices.size(), 4u);
}

TEST_F(Batching, RotatedSpriteCornerLandsWhereTheMathSays) {
  // 16 px at 16 px per unit: a unit square, pivot at its bottom-left corner.
  auto s = Sprite::create(texA, RectF(0, 0, 16, 16), Vec2(0, 0), 16.0f);
  auto* r = sprite(s, Vec3(2, 1, 0));
  // Scale applies before rotation, and the position is added last. A quarter turn takes (x, y) to
  // (-y, x), so the scaled corner (2, 0) becomes (0, 2) and, moved by (2, 1), ends at (2, 3).
  r->transform().setEulerAngles(Vec3(0, 0, 90));
  r->transform().setLocalScale(Vec3(2, 1, 1));
  system->buildCamera(*camera, geometry);
  ASSERT_EQ(geometry.vertices.size(), 4u);
  // Local (2, 0) (the bottom-right corner after x scale 2) turns 90 degrees counter-clockwise.
  Vec3 corner = geometry.vertices[1].position;
  EXPECT_NEAR(corner.x, 2.0f, 1e-5f);
  EXPECT_NEAR(corner.y, 3.0f, 1e-5f);
  // The top-right corner (2, 1) goes to (1, 3).
  EXPECT_NEAR(geometry.vertices[2].position.x, 1.0f, 1e-5f);
  EXPECT_NEAR(geometry.vertices[2].position.y, 3.0f, 1e-5f);
}

TEST_F(Batching, FlipsMirrorAboutThePivotAndTintReachesTheVertices) {
  auto s = Sprite::create(texA, RectF(0, 0, 16, 16), Vec2(0, 0), 16.0f);
  auto* r = sprite(s, Vec3(0));
  // With the pivot on the left edge the square spans x from 0 to 1. Mirrored about that pivot it
  // spans -1 to 0; mirroring about its centre would leave it where it was.
  r->setFlipX(true);
  r->setColor(Color(1, 0, 0, 0.5f));
  system->buildCamera(*camera, geometry);
  ASSERT_EQ(geometry.vertices.size(), 4u);
  float minX = 1e9f, maxX = -1e9f;
  // Scanning for the extremes keeps the check independent of which vertex holds which corner after
  // the flip.
  for (auto& v : geometry.vertices) minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
  EXPECT_FLOAT_EQ(minX, -1.0f);
  EXPECT_FLOAT_EQ(maxX, 0.0f);
  Color c = unpackColor(geometry.vertices[0].color);
  EXPECT_NEAR(c.r, 1.0f, 1e-6f);
  EXPECT_NEAR(c.g, 0.0f, 1e-6f);
  // Vertex colours hold eight bits per channel: 0.5 * 255 = 127.5 is stored as 128, hence 128/255
  // and not 0.5.
  EXPECT_NEAR(c.a, 128.0f / 255.0f, 1e-6f);
  // The bounds must follow the flip too, since they should enclose the quad that is drawn.
  Bounds b = r->bounds();
  EXPECT_NEAR(b.min().x, -1.0f, 1e-6f);
  EXPECT_NEAR(b.max().x, 0.0f, 1e-6f);
}

TEST(SpriteQuads, SlicedKeepsBordersAndStretchesTheMiddle) {
  auto tex = Texture::create(30, 30);
  // Ten-pixel borders at 10 pixels per unit are one unit wide. Across a width of 8 the middle
  // column gets 8 - 1 - 1 = 6, and across a height of 4 the middle row gets 2.
  auto s = Sprite::create(tex, RectF(0, 0, 30, 30), Vec2(0.5f), 10.0f, Vec4(10, 10, 10, 10));
  std::vector<SpriteQuad> q;
  buildSpriteQuads(*s, RectF(0, 0, 8, 4), SpriteDrawMode::Sliced, 0.1f, q);
  ASSERT_EQ(q.size(), 9u);
  // Corner pieces keep one unit; the middle column spans the rest.
  EXPECT_FLOAT_EQ(q[0].max.x - q[0].min.x, 1.0f);
  // Quads run row by row, three to a row: index 1 is the middle column of the first row and index
  // 4 the centre piece.
  EXPECT_FLOAT_EQ(q[1].max.x - q[1].min.x, 6.0f);
  EXPECT_FLOAT_EQ(q[4].max.y - q[4].min.y, 2.0f);
  // The texture cuts stay at the border pixels, 10/30 and 20/30, however far the piece is
  // stretched.
  EXPECT_NEAR(q[1].uvMin.x, 1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(q[1].uvMax.x, 2.0f / 3.0f, 1e-6f);
  // Smaller than its borders: they shrink in proportion and the middle vanishes.
  buildSpriteQuads(*s, RectF(0, 0, 1, 1), SpriteDrawMode::Sliced, 0.1f, q);
  // Borders of 1 + 1 do not fit in a size of 1, so both are halved to 0.5 and the four corners
  // remain. The vector still held nine quads before the call, so a count of four also shows that
  // its contents are replaced.
  ASSERT_EQ(q.size(), 4u);
  EXPECT_FLOAT_EQ(q[0].max.x - q[0].min.x, 0.5f);
  // A negative size mirrors.
  buildSpriteQuads(*s, RectF(0, 0, -8, 4), SpriteDrawMode::Sliced, 0.1f, q);
  ASSERT_EQ(q.size(), 9u);
  // The first column starts at 0 and runs left, so max.x is below min.x. Code that reads these
  // quads must not assume min is the smaller.
  EXPECT_FLOAT_EQ(q[0].min.x, 0.0f);
  EXPECT_FLOAT_EQ(q[0].max.x, -1.0f);
}

TEST(SpriteQuads, TiledRepeatsTheCentreAndCutsTheLastTile) {
  auto tex = Texture::create(10, 10);
  // The sprite has no border, so the whole 10 pixels, one unit, is the tile. A width of 2.5 takes
  // two full tiles and a half one, whose texture coordinate stops at 0.5 instead of squeezing the
  // full picture in.
  auto s = Sprite::create(tex, RectF(0, 0, 10, 10), Vec2(0.5f), 10.0f);
  std::vector<SpriteQuad> q;
  buildSpriteQuads(*s, RectF(0, 0, 2.5f, 1.0f), SpriteDrawMode::Tiled, 0.1f, q);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_FLOAT_EQ(q[2].min.x, 2.0f);
  EXPECT_FLOAT_EQ(q[2].max.x, 2.5f);
  EXPECT_FLOAT_EQ(q[2].uvMax.x, 0.5f);
}

TEST_F(Batching, MaterialWriteMakesAnInstanceForThatRendererOnly) {
  auto shared = Material::create("Diffuse");
  shared->setColor(Color(0.2f, 0.4f, 0.6f, 1));
  GameObject* a = scene.createObject("a");
  GameObject* b = scene.createObject("b");
  auto* ra = a->addComponent<MeshRenderer>();
  auto* rb = b->addComponent<MeshRenderer>();
  ra->setSharedMaterial(shared);
  rb->setSharedMaterial(shared);
  // The non-const access through material() gives this renderer its own copy before the write
  // lands, and sharedMaterial() then returns that copy. The other renderer and the original keep
  // their colour.
  ra->material().setColor("_Color", Color::red());
  EXPECT_EQ(ra->material().getColor("_Color"), Color::red());
  EXPECT_EQ(rb->sharedMaterial()->color(), Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(shared->color(), Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_NE(ra->sharedMaterial(), shared);
  EXPECT_EQ(rb->sharedMaterial(), shared);
  // The instance is made once; later reads return the same one.
  Material* first = &ra->material();
  EXPECT_EQ(&ra->material(), first);
  EXPECT_EQ(ra->materials().size(), 1u);
}

TEST_F(Batching, OpaqueMeshesDrawFirstAndTransparentOnesSortWithSprites) {
  GameObject* cube = scene.createObject("cube");
  cube->addComponent<MeshFilter>()->setMesh(Mesh::box());
  cube->addComponent<MeshRenderer>();
  GameObject* glass = scene.createObject("glass");
  glass->addComponent<MeshFilter>()->setMesh(Mesh::box());
  auto* gr = glass->addComponent<MeshRenderer>();
  gr->setSharedMaterial(Material::create("Transparent/Diffuse"));
  // Order 1 puts the glass between the sprites of order 0 and 2. Those two share a texture and
  // could form one batch, but merging them across the mesh would break the order, so three draws
  // are needed.
  gr->setSortingOrder(1);
  sprite(spriteA, Vec3(0), "Default", 0);
  sprite(spriteA, Vec3(0), "Default", 2);
  system->buildCamera(*camera, geometry);
  ASSERT_EQ(geometry.opaque.size(), 1u);
  ASSERT_EQ(geometry.transparent.size(), 3u);
  EXPECT_EQ(geometry.transparent[0].kind, DrawCall::Kind::Batch);
  EXPECT_EQ(geometry.transparent[1].kind, DrawCall::Kind::Mesh);
  EXPECT_EQ(geometry.transparent[2].kind, DrawCall::Kind::Batch);
}

TEST_F(Batching, RendererBoundsCoverTheActiveRenderersOfATree) {
  GameObject* root = scene.createObject("root");
  auto* a = sprite(spriteA, Vec3(-3, 0, 0));
  auto* b = sprite(spriteA, Vec3(4, 2, 0));
  // Were this inactive child counted, the right edge would be 40.5. Without it the edges are -3 -
  // 0.5 and 4 + 0.5, half a sprite beyond the outer centres.
  auto* off = sprite(spriteA, Vec3(40, 0, 0));
  a->gameObject().setParent(root);
  b->gameObject().setParent(root);
  off->gameObject().setParent(root);
  off->gameObject().setActive(false);
  Bounds bounds;
  ASSERT_TRUE(boundsOfRenderers(*root, bounds));
  EXPECT_NEAR(bounds.min().x, -3.5f, 1e-5f);
  EXPECT_NEAR(bounds.max().x, 4.5f, 1e-5f);
  EXPECT_NEAR(bounds.max().y, 2.5f, 1e-5f);
  GameObject* empty = scene.createObject("empty");
  // A tree with no renderer has no bounds to give, so callers must test the result before using
  // the output.
  EXPECT_FALSE(boundsOfRenderers(*empty, bounds));
}

}  // namespace
}  // namespace engine
