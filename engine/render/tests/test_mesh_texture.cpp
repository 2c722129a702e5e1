/*
 * Tests the data behind rendering without drawing a scene: meshes made in code or read from JSON,
 * pixel access and copying in textures, and sprites loaded from a sheet. The tests are
 * independent, and each builds its own objects. Two of them capture the log, because a refused
 * read or a missing sprite is reported there as well as in the returned value.
 */
#include "engine/core/json.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/sprites.hpp"
#include "engine/render/texture.hpp"
#include "helpers.hpp"

namespace engine {
namespace {

TEST(Meshes, PrimitivesFaceOutwardAndHaveUnitNormals) {
  for (const char* name : {"Cube", "Quad", "Sphere", "Cylinder", "Capsule"}) {
    MeshPtr m = Mesh::primitive(name);
    ASSERT_TRUE(m) << name;
    const auto& v = m->vertices();
    const auto& t = m->triangles();
    ASSERT_FALSE(t.empty());
    int checked = 0;
    for (size_t i = 0; i < t.size(); i += 3) {
      Vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
      // The cross product follows the winding, and its length is twice the triangle's area. It is
      // tested before use because a triangle with no area has no direction to check.
      Vec3 f = glm::cross(b - a, c - a);
      if (glm::length(f) < 1e-6f) continue;  // pole slivers
      Vec3 centroid = (a + b + c) / 3.0f;
      // The solids are centred on the origin, so the way from there to a triangle's centroid
      // points outward. A quad's centroid lies in its own plane and would give a dot product of
      // zero, so its facing, -z, is named outright.
      Vec3 out = std::string(name) == "Quad" ? Vec3(0, 0, -1) : centroid;
      EXPECT_GT(glm::dot(f, out), 0.0f) << name << " triangle " << i / 3;
      ++checked;
    }
    // Guards against a shape whose triangles were all skipped as slivers, which would otherwise
    // pass unchecked.
    EXPECT_GT(checked, 0);
    for (auto& n : m->normals()) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f) << name;
    EXPECT_EQ(m->normals().size(), v.size());
  }
  Bounds b = Mesh::box(Vec3(2, 4, 6))->bounds();
  EXPECT_EQ(b.size(), Vec3(2, 4, 6));
}

TEST(Meshes, RuntimeEditsAndSubmeshes) {
  Mesh m("shard");
  m.setVertices({Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(1, 1, 0)});
  EXPECT_FALSE(m.setTriangles({0, 1, 7}));  // no vertex 7
  // Refused because two indices do not make a whole triangle.
  EXPECT_FALSE(m.setTriangles({0, 1}));
  EXPECT_TRUE(m.setTriangles({0, 1, 2}, 0));
  // Writing to submesh 1 adds it; both submeshes index the same four vertices.
  EXPECT_TRUE(m.setTriangles({2, 1, 3}, 1));
  EXPECT_EQ(m.subMeshCount(), 2);
  m.recalculateNormals();
  // Clockwise seen from -z: the normals face the camera.
  EXPECT_EQ(m.normals()[0], Vec3(0, 0, -1));
  EXPECT_EQ(m.bounds().size(), Vec3(1, 1, 0));
  auto before = m.version();
  // New positions alone raise the version and refresh the bounds, with no further call. The
  // triangles stay, since four vertices still cover their indices: 3 + 3 = 6.
  m.setVertices({Vec3(0), Vec3(0, 2, 0), Vec3(2, 0, 0), Vec3(2, 2, 0)});
  EXPECT_GT(m.version(), before);
  EXPECT_EQ(m.bounds().size(), Vec3(2, 2, 0));
  EXPECT_EQ(m.allTriangles().size(), 6u);
}

TEST(Meshes, JsonMeshesLoadAndBadOnesNameTheFile) {
  std::string err;
  auto j = parseJson(R"({"name": "wedge", "vertices": [[0,0,0],[0,1,0],[1,0,0]], "uv": [[0,0],[0,1],[1,0]],
                          "triangles": [0, 1, 2]})");
  auto m = Mesh::fromJson(*j, "Meshes/wedge.json", &err);
  ASSERT_TRUE(m) << err;
  EXPECT_EQ(m->name(), "wedge");
  // The JSON gives no normals, so loading has to work them out, one per vertex.
  EXPECT_EQ(m->normals().size(), 3u);
  // In turn: an index past the single vertex, a vertex of two numbers, an unknown key, and two
  // texture coordinates for one vertex.
  for (const char* bad : {R"({"vertices": [[0,0,0]], "triangles": [0, 0, 5]})", R"({"vertices": [[0,0]]})",
                          R"({"vertices": [], "colour": []})", R"({"vertices": [[0,0,0]], "uv": [[0,0],[1,1]]})"}) {
    // Emptied each round so that a message from the previous text cannot satisfy the check.
    err.clear();
    EXPECT_FALSE(Mesh::fromJson(*parseJson(bad), "Meshes/bad.json", &err)) << bad;
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(err.rfind("Meshes/bad.json: ", 0), 0u) << err;
  }
}

TEST(Textures, PixelsAddressFromTheBottomLeft) {
  // Two rows, top row first as in a PNG: red on top, blue below.
  std::vector<std::uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  // The flag says that the bytes start with the top row. Pixel (0, 0) is the bottom left, so it
  // comes from the second half of the array, and writing out with the same flag gives the input
  // back.
  auto t = Texture::fromRGBA8(2, 2, px, true, "flag");
  EXPECT_EQ(t->getPixel32(0, 0), Color32(0, 0, 255, 255));
  EXPECT_EQ(t->getPixel32(1, 1), Color32(255, 0, 0, 255));
  EXPECT_EQ(t->toRGBA8(true), px);
  // Clamped and repeated reads outside.
  EXPECT_EQ(t->getPixel32(-5, 9), Color32(255, 0, 0, 255));
  t->setWrap(WrapMode::Repeat);
  // Row 2 of a two-row texture wraps round to row 0, which is blue. Clamping would have stopped at
  // row 1, red.
  EXPECT_EQ(t->getPixel32(0, 2), Color32(0, 0, 255, 255));
  t->setPixel(1, 0, Color::green());
  auto v = t->version();
  t->apply();
  // The version must rise with apply(), so that a holder of an older number can tell the pixels
  // have changed.
  EXPECT_GT(t->version(), v);
  // The block is the bottom row read from the left, so its second entry is pixel (1, 0).
  EXPECT_EQ(t->getPixels(0, 0, 2, 1)[1], Color::green());
}

TEST(Textures, UnreadableTexturesRefuseAndSayWhy) {
  auto t = Texture::create(4, 4);
  t->setName("Sprites/secret");
  t->setReadable(false);
  // The capture has to exist before the read that logs the message.
  log::Capture cap;
  EXPECT_EQ(t->getPixel(0, 0), Color::clear());
  EXPECT_TRUE(cap.contains("Read/Write is not enabled on texture Sprites/secret"));
}

TEST(Textures, HalfFloatKeepsValuesAboveOne) {
  auto t = Texture::create(2, 1, TextureFormat::RGBAHalf);
  t->setPixel(0, 0, Color(2.5f, 0.25f, 0, 1));
  // 2.5 and 0.25 have exact half-float forms, so plain equality holds. The eight-bit export cannot
  // go above one and stops at 255.
  EXPECT_EQ(t->getPixel(0, 0), Color(2.5f, 0.25f, 0, 1));
  EXPECT_EQ(t->toRGBA8(false)[0], 255);
}

TEST(Textures, NearestResizeAndBlitThroughATemporaryTarget) {
  auto t = Texture::create(2, 2);
  std::vector<Color> px = {Color::red(), Color::green(), Color::blue(), Color::white()};
  t->setPixels(px);
  // Doubling the size turns each pixel into a 2 by 2 block: (0, 0) and (1, 1) both come from the
  // old (0, 0), and (3, 0) from the old (1, 0).
  t->resizeNearest(4, 4);
  EXPECT_EQ(t->getPixel(0, 0), Color::red());
  EXPECT_EQ(t->getPixel(1, 1), Color::red());
  EXPECT_EQ(t->getPixel(3, 0), Color::green());
  EXPECT_EQ(t->getPixel(3, 3), Color::white());
  t->setFilter(FilterMode::Point);
  auto target = RenderTargets::getTemporary(2, 2);
  RenderTargets::blit(*t, *target);
  EXPECT_EQ(target->getPixel(0, 1), Color::blue());
  // readPixels takes no source argument and reads the active target, so the target has to be set
  // first.
  RenderTargets::setActive(target);
  auto copy = Texture::create(2, 2);
  RenderTargets::readPixels(RectF(0, 0, 2, 2), *copy, 0, 0);
  EXPECT_EQ(copy->getPixel(1, 1), Color::white());
  RenderTargets::release(target);
  // A released target is handed out again for the same size, so a caller must not go on using one
  // after release.
  EXPECT_EQ(RenderTargets::getTemporary(2, 2), target);  // pooled
  RenderTargets::release(target);
  // Emptied so that later tests do not receive this target.
  RenderTargets::clearPool();
}

TEST(SpriteFiles, SheetSpritesResolveByReference) {
  testing::TempAssetRoot assets;
  // The sheet has to be written before the first load refers to it. The second name contains a
  // comma to test how references are split.
  assets.write("UI/flags.sheet.json", R"({"sprites": [
      {"name": "flags_red", "size": [20, 10], "pivot": [0.5, 0], "shapes": [{"type": "rect", "rect": [0, 0, 20, 10], "fill": "#ff0000"}]},
      {"name": "b,c", "size": [4, 4], "border": [1, 1, 1, 1], "shapes": []}]})");
  log::Capture cap;
  SpritePtr red = loadSprite("UI/flags,flags_red");
  ASSERT_TRUE(red);
  EXPECT_EQ(red->rect.width, 20.0f);
  EXPECT_EQ(red->pivot, Vec2(0.5f, 0.0f));
  // The sheet states no scale, and 20 by 10 pixels come out as 0.2 by 0.1 units, which is 100
  // pixels per unit.
  EXPECT_EQ(red->size(), Vec2(0.2f, 0.1f));
  // The sprite's middle pixel in its texture is the fill colour.
  Color32 c = red->texture->getPixel32(int(red->rect.x + 10), int(red->rect.y + 5));
  EXPECT_EQ(c, Color32(255, 0, 0, 255));
  // The first comma splits; both sprites share the sheet's texture.
  SpritePtr bc = loadSprite("UI/flags,b,c");
  ASSERT_TRUE(bc);
  EXPECT_EQ(bc->texture, red->texture);
  EXPECT_TRUE(bc->hasBorder());
  // Loading the same reference again returns the same object, not an equal copy.
  EXPECT_EQ(loadSprite("UI/flags,flags_red"), red);
  EXPECT_FALSE(loadSprite(""));
  EXPECT_FALSE(loadSprite("UI/flags,nope"));
  EXPECT_FALSE(loadSprite("UI/flags,nope"));
  // Both failed lookups return null, but the missing name is logged once, so repeated requests do
  // not flood the log.
  EXPECT_EQ(rtest::countContaining(cap, "nope"), 1u);
}

}  // namespace
}  // namespace engine
