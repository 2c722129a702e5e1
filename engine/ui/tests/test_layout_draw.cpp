// Layout groups, and the geometry written for drawing.
#include <algorithm>

#include "engine/assets/image.hpp"
#include "engine/render/tests/coverage.hpp"
#include "engine/ui/tests/ui_fixture.hpp"

using namespace engine;
using namespace engine::test;

namespace {
Vec2 topLeftOf(GameObject* o) {
  // Corner in parent units, from the parent's top-left, y down.
  auto* r = o->getComponent<RectTransform>();
  auto* p = r->parentRect();
  // rect() is measured from the pivot, so adding its left and top edges to the local position
  // gives the corner whatever the pivot is.
  Vec2 local = Vec2(o->transform().localPosition()) + Vec2(r->rect().x, r->rect().y + r->rect().height);
  RectF pr = p->rect();
  // The parent's rect is also measured from its pivot, and y is flipped against its top edge. With
  // a 400 x 400 parent pivoted at its centre, pr is (-200, -200, 400, 400), and a corner at local
  // (-195, 193) comes out as (5, 7).
  return Vec2(local.x - pr.x, pr.y + pr.height - local.y);
}
}  // namespace

using Layouts = UiFixture;

TEST_F(Layouts, GridSkipsInactiveChildrenUntilTheyAreActivated) {
  GameObject* c = canvas("c");
  GameObject* panel = box("catalogue", c, {0, 0}, {400, 400});
  auto* grid = panel->addComponent<GridLayout>();
  grid->columns = 3;
  grid->cellSize = {100, 83};
  grid->spacing = {10, 0};
  // The order is left, right, top, bottom, so the first cell starts 5 from the left and 7 from the
  // top.
  grid->padding = {5, 0, 7, 0};
  std::vector<GameObject*> kids;
  for (int i = 0; i < 7; ++i) kids.push_back(box("k" + std::to_string(i), panel, {0, 0}, {1, 1}));
  kids[2]->setActive(false);
  frame();
  // A column starts at 5 + 110 * column (cell plus spacing) and a row at 7 + 83 * row. The
  // inactive kids[2] takes no cell, so kids[3] moves up into the third one at x = 225.
  std::vector<Vec2> expect = {{5, 7}, {115, 7}, {225, 7}, {5, 90}, {115, 90}, {225, 90}};
  std::vector<GameObject*> active = {kids[0], kids[1], kids[3], kids[4], kids[5], kids[6]};
  for (size_t i = 0; i < active.size(); ++i) {
    Vec2 tl = topLeftOf(active[i]);
    EXPECT_NEAR(tl.x, expect[i].x, 1e-3f) << i;
    EXPECT_NEAR(tl.y, expect[i].y, 1e-3f) << i;
    // The boxes were made 1 x 1, so this size can come only from the grid.
    EXPECT_EQ(active[i]->getComponent<RectTransform>()->size(), Vec2(100, 83));
  }
  EXPECT_EQ(panel->childCount(), 7u) << "the inactive child is still a child";
  // With seven active children kids[2] takes its cell back and those after it move on by one.
  // kids[6] lands in row 2, column 0, at y = 7 + 2 * 83 = 173.
  kids[2]->setActive(true);
  frame();
  EXPECT_NEAR(topLeftOf(kids[2]).x, 225, 1e-3f);
  EXPECT_NEAR(topLeftOf(kids[6]).x, 5, 1e-3f);
  EXPECT_NEAR(topLeftOf(kids[6]).y, 173, 1e-3f) << "the seventh moves to a third row";
  // No frame runs between the reorder and the check, so the new place has to come from layoutNow.
  // As first child kids[6] belongs in the top row, at y = 7.
  kids[6]->setSiblingIndex(0);
  grid->layoutNow();
  EXPECT_NEAR(topLeftOf(kids[6]).y, 7, 1e-3f) << "reordering lays out at once with layoutNow";
}

// The column count is not set here, so it has to follow from the panel's width: three cells of 100
// fit in 350, and a fourth would need 400.
TEST_F(Layouts, GridCornersAlignmentAndFlexibleColumns) {
  GameObject* c = canvas("c");
  GameObject* panel = box("p", c, {0, 0}, {350, 300});
  auto* grid = panel->addComponent<GridLayout>();
  grid->cellSize = {100, 100};
  grid->startCorner = GridCorner::UpperRight;
  grid->childAlignment = ChildAlignment::UpperCenter;
  std::vector<GameObject*> kids;
  for (int i = 0; i < 4; ++i) kids.push_back(box("k", panel, {0, 0}, {1, 1}));
  grid->layoutNow();
  EXPECT_EQ(grid->columnCount(4), 3);
  // Three columns of 100 centred in 350 start at 25; the first child takes the right one.
  EXPECT_NEAR(topLeftOf(kids[0]).x, 225, 1e-3f);
  // Filling runs from right to left, so the third child is the leftmost.
  EXPECT_NEAR(topLeftOf(kids[2]).x, 25, 1e-3f);
  // The fourth child wraps to the second row and starts at the right again. Centring applies to
  // the block of three columns and not to a row by itself, or this lone child would sit at 125.
  EXPECT_NEAR(topLeftOf(kids[3]).x, 225, 1e-3f);
  EXPECT_NEAR(topLeftOf(kids[3]).y, 100, 1e-3f);
  // Three columns by two rows of 100, without the 50 units the panel has to spare.
  EXPECT_EQ(grid->preferredSize(), Vec2(300, 200));
}

TEST_F(Layouts, ListsStackActiveChildrenAndFit) {
  GameObject* c = canvas("c");
  GameObject* list = box("list", c, {0, 0}, {200, 50});
  auto* v = list->addComponent<VerticalLayout>();
  v->spacing = 10;
  v->padding = {4, 4, 6, 6};
  v->controlChildWidth = true;
  // The list starts 50 high, too short for its children, so the height checked below has to come
  // from fitting.
  v->fitHeight = true;
  GameObject* a = box("a", list, {0, 0}, {50, 30});
  GameObject* hidden = box("hidden", list, {0, 0}, {50, 500});
  GameObject* b = box("b", list, {0, 0}, {50, 40});
  hidden->setActive(false);
  frame();
  // Top padding, a, one gap, b and bottom padding make 92. The hidden child adds neither its 500
  // nor a second gap.
  EXPECT_NEAR(list->getComponent<RectTransform>()->size().y, 6 + 30 + 10 + 40 + 6, 1e-3f);
  EXPECT_NEAR(topLeftOf(a).y, 6, 1e-3f);
  // Top padding 6, then a's 30, then the gap of 10.
  EXPECT_NEAR(topLeftOf(b).y, 46, 1e-3f);
  // The controlled width is the list's 200 less 4 of padding on either side, in place of the 50
  // that b was made with.
  EXPECT_NEAR(b->getComponent<RectTransform>()->size().x, 192, 1e-3f);
  EXPECT_EQ(v->spacing, 10.0f);

  GameObject* row = box("row", c, {0, 300}, {300, 60});
  auto* h = row->addComponent<HorizontalLayout>();
  h->spacing = 5;
  h->childAlignment = ChildAlignment::MiddleRight;
  GameObject* x = box("x", row, {0, 0}, {40, 20});
  GameObject* y = box("y", row, {0, 0}, {60, 20});
  frame();
  // The children are packed against the right edge in sibling order: y starts at 300 - 60 = 240,
  // and x at 240 - 5 - 40 = 195. Vertically, 20 in a height of 60 leaves 20 above.
  EXPECT_NEAR(topLeftOf(y).x, 240, 1e-3f);
  EXPECT_NEAR(topLeftOf(x).x, 195, 1e-3f);
  EXPECT_NEAR(topLeftOf(x).y, 20, 1e-3f);
}

// ---- drawing ----

namespace {
// Tests tint their images with id(), build the geometry into g and read the draw order back with
// quadIds(). Several tests build into the same g again, and their exact counts rely on
// buildGeometry replacing the old contents rather than adding to them.
struct DrawFixture : UiFixture {
  FrameGeometry g;
  GameObject* tinted(const std::string& name, GameObject* parent, Vec2 at, Vec2 size, Color col) {
    GameObject* o = image(name, parent, at, size);
    o->getComponent<UiImage>()->setColor(col);
    return o;
  }
  // Red channel of each quad's first vertex, in draw order, as an id (r * 100).
  std::vector<int> quadIds() const {
    // A quad is two triangles, so six indices lead from one quad to the next. This holds for plain
    // quads but not for the fans of a radial fill. Rounding takes up what packing the colour
    // loses.
    std::vector<int> out;
    for (const DrawCall& c : g.transparent)
      for (std::uint32_t k = c.firstIndex; k < c.firstIndex + c.indexCount; k += 6)
        out.push_back(int(std::lround(unpackColor(g.vertices[g.indices[k]].color).r * 100.0f)));
    return out;
  }
};
using Drawing = DrawFixture;
// Keep n between 0 and 100 so that it fits the red channel, and give images different values or
// quadIds() cannot tell them apart. For example, 20 is stored as red 0.2 and read back as 20.
Color id(int n, float alpha = 1.0f) { return Color(float(n) / 100.0f, 0, 0, alpha); }
}  // namespace

TEST_F(Drawing, CanvasOrderThenHierarchyOrder) {
  // The canvas with the higher order is made first, so creation order alone would give the wrong
  // result.
  GameObject* top = canvas("top", 10);
  GameObject* base = canvas("base", 0);
  GameObject* a = tinted("a", base, {0, 0}, {10, 10}, id(10));
  tinted("a1", a, {0, 0}, {5, 5}, id(11));
  tinted("b", base, {0, 0}, {10, 10}, id(20));
  tinted("t", top, {0, 0}, {10, 10}, id(30));
  GameObject* off = tinted("off", base, {0, 0}, {10, 10}, id(40));
  off->setActive(false);
  GameObject* gone = tinted("faded", base, {0, 0}, {10, 10}, id(50));
  // A group alpha of zero must drop the quad entirely: id 50 is absent from the list, not present
  // with a clear colour.
  gone->addComponent<CanvasGroup>()->alpha = 0.0f;
  ui->buildGeometry(g);
  // a1 is a child of a, so it comes straight after a and before the sibling b. The other canvas
  // follows with 30.
  EXPECT_EQ(quadIds(), (std::vector<int>{10, 11, 20, 30}));
  EXPECT_EQ(g.transparent.size(), 1u) << "one texture, no clip: one draw call";
  // Quads are in screen pixels.
  EXPECT_NEAR(g.vertices[0].position.x, 0.0f, 1e-4f);
  // Vertex 2 is the corner opposite vertex 0. The canvas is 1100 units wide on 1080 pixels, so 10
  // units become about 9.82 pixels.
  EXPECT_NEAR(g.vertices[2].position.x, 10.0f * 1080.0f / 1100.0f, 1e-3f);
}

TEST_F(Drawing, GroupAlphaMultipliesAndMasksScissorTheirChildren) {
  GameObject* c = canvas("c");
  GameObject* panel = tinted("panel", c, {100, 100}, {200, 100}, id(10, 0.5f));
  panel->addComponent<CanvasGroup>()->alpha = 0.5f;
  panel->addComponent<RectMask>();
  GameObject* inner = tinted("inner", panel, {0, 0}, {50, 50}, id(20));
  inner->addComponent<CanvasGroup>()->alpha = 0.5f;
  // Over the clipped child, so it is drawn after it.
  tinted("after", c, {110, 110}, {10, 10}, id(30));
  ui->buildGeometry(g);
  ASSERT_EQ(quadIds(), (std::vector<int>{10, 20, 30}));
  // The panel's own colour alpha of 0.5 times its group's 0.5.
  EXPECT_NEAR(unpackColor(g.vertices[0].color).a, 0.25f, 0.01f);
  // Vertex 4 starts the second quad. The inner image is opaque, so its 0.25 is its own group's 0.5
  // times the 0.5 inherited from the panel.
  EXPECT_NEAR(unpackColor(g.vertices[4].color).a, 0.25f, 0.01f);
  ASSERT_EQ(g.transparent.size(), 3u);
  // The mask cuts the children of its object and not the image on the object itself, so the panel
  // is drawn without a scissor.
  EXPECT_FALSE(g.transparent[0].scissor.has_value());
  ASSERT_TRUE(g.transparent[1].scissor.has_value());
  float s = 1080.0f / 1100.0f;
  // The scissor is in screen pixels like the vertices: 100 units are about 98.2 pixels.
  EXPECT_NEAR(g.transparent[1].scissor->x, 100 * s, 1e-3f);
  EXPECT_NEAR(g.transparent[1].scissor->width, 200 * s, 1e-3f);
  EXPECT_FALSE(g.transparent[2].scissor.has_value());
  // A child wholly outside its mask is not written at all.
  inner->getComponent<RectTransform>()->setAnchoredPosition({500, 0});
  ui->buildGeometry(g);
  // At x = 500 the inner image lies well past the panel's width of 200, so its id goes from the
  // list.
  EXPECT_EQ(quadIds(), (std::vector<int>{10, 30}));
}

TEST_F(Drawing, ACanvasInsideAnotherIsPartOfItsParentsTree) {
  GameObject* outer = canvas("outer", 0);
  GameObject* panel = tinted("panel", outer, {100, 50}, {400, 200}, id(10));
  GameObject* inner = box("inner", panel, {20, 10}, {200, 100});
  Canvas* nested = inner->addComponent<Canvas>();
  nested->setSortOrder(50);  // not used while nested
  GameObject* pic = tinted("pic", inner, {0, 0}, {50, 50}, id(20));
  tinted("after", outer, {0, 0}, {10, 10}, id(30));
  GameObject* top = canvas("top", 10);
  tinted("t", top, {0, 0}, {10, 10}, id(40));
  frame();
  ui->buildGeometry(g);
  EXPECT_EQ(quadIds(), (std::vector<int>{10, 20, 30, 40})) << "drawn once, in its parent's sibling order";
  // The nested canvas is not listed, since its outer canvas already draws it.
  EXPECT_EQ(ui->canvasesInDrawOrder(),
            (std::vector<Canvas*>{outer->getComponent<Canvas>(), top->getComponent<Canvas>()}));
  EXPECT_TRUE(nested->nested());
  EXPECT_EQ(pic->getComponent<RectTransform>()->canvas(), outer->getComponent<Canvas>());
  // Laid out in its parent's rectangle, not over the whole screen.
  EXPECT_EQ(inner->getComponent<RectTransform>()->size(), Vec2(200, 100));
  // Vertex 4 is the first corner of pic, the second quad drawn. Its offset adds up through the
  // parents: 100 + 20 + 0 across and 50 + 10 + 0 down.
  EXPECT_NEAR(g.vertices[4].position.x, px({120, 60}).x, 1e-3f);
  EXPECT_NEAR(g.vertices[4].position.y, px({120, 60}).y, 1e-3f);
  // The point lies inside both pic and the panel behind it, and the one drawn later wins.
  EXPECT_EQ(ui->raycast(px({130, 70})), pic);

  // Moved out to the top, it is a canvas of its own again: it fits the screen and sorts.
  inner->setParent(nullptr);
  frame();
  ui->buildGeometry(g);
  EXPECT_FALSE(nested->nested());
  // The sort order of 50 counts from now on, which puts id 20 after the canvas of order 10.
  EXPECT_EQ(quadIds(), (std::vector<int>{10, 30, 40, 20}));
  EXPECT_NEAR(inner->getComponent<RectTransform>()->size().x, 1100.0f, 1e-3f);
}

TEST_F(Drawing, ImageTypesCutTheirRectangle) {
  GameObject* c = canvas("c");
  auto tex = Texture::create(40, 40);
  auto sprite = Sprite::create(tex, RectF(0, 0, 40, 40), Vec2(0.5f), 100.0f, Vec4(10, 10, 10, 10));
  GameObject* o = image("i", c, {0, 0}, {200, 100});
  auto* img = o->getComponent<UiImage>();
  img->setSprite(sprite);
  struct Case {
    ImageType type;
    FillMethod method;
    float amount;
    size_t vertices, indices;
    float maxX;  // rightmost vertex, units
  };
  // Simple is one quad of 4 vertices and 6 indices, and slicing makes nine of them, 36 and 54. A
  // quarter of 200 units cuts at 50, inside the centre column, so two columns of three remain: 6
  // quads, 24 and 36. A full radial fill has the centre and six edge points, since the start at
  // the bottom middle is written again as the end. That gives 5 triangles and 15 indices.
  const Case cases[] = {
      {ImageType::Simple, FillMethod::Horizontal, 1, 4, 6, 200},
      {ImageType::Sliced, FillMethod::Horizontal, 1, 36, 54, 200},
      // Filled with borders: sliced first, so two columns (or rows) of the nine remain.
      {ImageType::Filled, FillMethod::Horizontal, 0.25f, 24, 36, 50},
      {ImageType::Filled, FillMethod::Vertical, 0.5f, 24, 36, 200},
      // A quarter turn from the bottom, clockwise, passes the bottom-left corner: a fan of
      // the centre and three edge points, all left of the centre.
      {ImageType::Filled, FillMethod::Radial360, 0.25f, 4, 6, 100},
      {ImageType::Filled, FillMethod::Radial360, 1.0f, 7, 15, 200},
      {ImageType::Filled, FillMethod::Radial360, 0.0f, 0, 0, 0},
  };
  for (const Case& k : cases) {
    img->setType(k.type);
    img->setFillMethod(k.method);
    img->setFillAmount(k.amount);
    ui->buildGeometry(g);
    EXPECT_EQ(g.vertices.size(), k.vertices) << int(k.type) << " " << k.amount;
    EXPECT_EQ(g.indices.size(), k.indices) << int(k.type) << " " << k.amount;
    // Positions are turned back from pixels to units. Starting at zero lets the empty fill, which
    // has no vertices, match its expected 0.
    float maxX = 0;
    for (auto& v : g.vertices) maxX = std::max(maxX, v.position.x * 1100.0f / 1080.0f);
    EXPECT_NEAR(maxX, k.maxX, 1e-2f) << int(k.type) << " " << k.amount;
    // The fill of zero writes no draw call, so there is no first call to look at.
    if (!g.transparent.empty()) {
      EXPECT_EQ(g.transparent[0].texture, tex.get());
    }
  }
}

TEST_F(Drawing, AFilledBarWithCapsIsSlicedThenCut) {
  // A 30 x 12 bar with 4-pixel round caps at both ends, drawn 300 units long.
  GameObject* c = canvas("c");
  // The first and third border values are the left and right caps. The other two are zero, so
  // slicing gives one row of three quads.
  auto sprite = Sprite::create(Texture::create(30, 12), RectF(0, 0, 30, 12), Vec2(0.5f), 100.0f, Vec4(4, 0, 4, 0));
  auto* img = image("bar", c, {0, 0}, {300, 12})->getComponent<UiImage>();
  img->setSprite(sprite);
  img->setType(ImageType::Filled);
  img->setFillMethod(FillMethod::Horizontal);
  struct Quad {
    float x0, x1, u0, u1;
  };
  // Rebuilds the geometry and takes vertices 0 and 2 of each group of four, which are opposite
  // corners. It relies on four vertices per quad, which holds for a horizontal fill.
  auto quads = [&] {
    ui->buildGeometry(g);
    std::vector<Quad> out;
    const float units = 1100.0f / 1080.0f;
    for (size_t i = 0; i + 3 < g.vertices.size(); i += 4)
      out.push_back({g.vertices[i].position.x * units, g.vertices[i + 2].position.x * units, g.vertices[i].uv.x,
                     g.vertices[i + 2].uv.x});
    return out;
  };
  const float cap = 4.0f / 30.0f, farCap = 26.0f / 30.0f;
  struct Case {
    const char* name;
    float amount;
    // 0 keeps the left end of the bar and 1 the right end.
    int origin;
    std::vector<Quad> expect;
  };
  const Case cases[] = {
      {"full", 1.0f, 0, {{0, 4, 0, cap}, {4, 296, cap, farCap}, {296, 300, farCap, 1}}},
      // The centre's texels stretch over 292 units; half the bar ends 146 units into it.
      {"half from the left", 0.5f, 0, {{0, 4, 0, cap}, {4, 150, cap, cap + (farCap - cap) * 146.0f / 292.0f}}},
      {"half from the right",
       0.5f,
       1,
       {{150, 296, farCap - (farCap - cap) * 146.0f / 292.0f, farCap}, {296, 300, farCap, 1}}},
      // Shorter than the cap: the cap is cut at its own scale, never squashed.
      {"inside the cap", 0.01f, 0, {{0, 3, 0, 3.0f / 30.0f}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    img->setFillAmount(k.amount);
    img->setFillOrigin(k.origin);
    const std::vector<Quad> got = quads();
    // This has to stop the test on a mismatch, because the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(got.size(), k.expect.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x0, k.expect[i].x0, 1e-2f) << i;
      EXPECT_NEAR(got[i].x1, k.expect[i].x1, 1e-2f) << i;
      EXPECT_NEAR(got[i].u0, k.expect[i].u0, 1e-4f) << i;
      EXPECT_NEAR(got[i].u1, k.expect[i].u1, 1e-4f) << i;
    }
  }
}

TEST_F(Drawing, TextWritesGlyphsOnItsAtlasPage) {
  GameObject* c = canvas("c");
  tinted("bg", c, {0, 0}, {300, 60}, id(10));
  GameObject* label = box("label", c, {0, 0}, {300, 60});
  auto* t = label->addComponent<UiText>();
  if (!t->font()) GTEST_SKIP() << "no system font";
  t->setText("Tumble");
  t->setFontSize(40);
  // Over the first glyph, so it is drawn after the text.
  tinted("over", c, {5, 25}, {10, 10}, id(20));
  ui->buildGeometry(g);
  // The background and the last image have no sprite and could share a call, but the text has to
  // stay between them because the last image covers a glyph.
  ASSERT_EQ(g.transparent.size(), 3u) << "image, text page, image";
  EXPECT_EQ(g.transparent[1].texture, t->font()->page(0).get());
  EXPECT_EQ(g.transparent[1].indexCount, 6u * 6u) << "one quad per glyph";
  EXPECT_GT(t->preferredSize().x, 60.0f);
  Vec2 caret;
  float h = 0;
  // Index 6 is the place after the last of the six letters, so the caret stands at that glyph's
  // start plus its advance.
  ASSERT_TRUE(t->caretPosition(6, caret, h));
  EXPECT_NEAR(caret.x, t->layout().glyphs.back().x + t->layout().glyphs.back().advance, 1e-3f);
  // Points beyond either end of the text clamp to its last or first index.
  EXPECT_EQ(t->indexAt(caret + Vec2(50, 0)), 6u);
  EXPECT_EQ(t->indexAt(Vec2(-10, caret.y)), 0u);
}

TEST_F(Drawing, ImagesTakeSpritesFromPngBytes) {
  GameObject* c = canvas("c");
  auto* img = image("photo", c, {0, 0}, {100, 100})->getComponent<UiImage>();
  engine::Image png(4, 2, Color32(255, 0, 0, 255));
  png.set(0, 0, Color32(0, 0, 255, 255));  // top-left pixel
  ASSERT_TRUE(img->setSpriteFromImageBytes(png.encodePng()));
  ASSERT_TRUE(img->sprite());
  const Texture& t = *img->sprite()->texture;
  EXPECT_EQ(t.width(), 4);
  EXPECT_EQ(t.height(), 2);
  EXPECT_EQ(t.filter(), FilterMode::Point);
  EXPECT_EQ(img->sprite()->pivot, Vec2(0.5f));
  EXPECT_EQ(t.getPixel32(0, 1), Color32(0, 0, 255, 255)) << "rows from the bottom: the top row is y = 1";
  SpritePtr before = img->sprite();
  std::string why;
  const std::uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_FALSE(img->setSpriteFromImageBytes(junk, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(img->sprite(), before) << "a bad image keeps the old sprite";
  // A player's file claiming 10000 x 10000 is refused from its header, and a cut-off one
  // from its chunks, before any decoding.
  std::vector<std::uint8_t> huge = png.encodePng();
  // In a PNG the width is at bytes 16 to 19 and the height at 20 to 23, most significant byte
  // first, after the signature and the first chunk's length and type. The chunk's checksum is left
  // as it was, and the refusal must still name the size.
  huge[16] = huge[20] = 0;
  huge[17] = huge[21] = 0;
  huge[18] = huge[22] = 0x27;  // 10000 = 0x2710
  huge[19] = huge[23] = 0x10;
  std::vector<std::uint8_t> cut = engine::Image(32, 32, Color32(9, 9, 9, 255)).encodePng();
  // Takes off the closing IEND chunk, which is 12 bytes long, and 8 bytes of the chunk before it.
  cut.resize(cut.size() - 20);
  for (const auto& [bytes, reason] : {std::pair{huge, "10000 x 10000"}, std::pair{cut, "truncated"}}) {
    // Cleared so that the message of the round before cannot satisfy the search.
    why.clear();
    EXPECT_FALSE(img->setSpriteFromImageBytes(bytes, &why));
    EXPECT_NE(why.find(reason), std::string::npos) << why;
    EXPECT_EQ(img->sprite(), before);
  }
}

TEST_F(Drawing, BatchesOfOneSheetJoinAcrossOthersAndThePictureStays) {
  auto tiles = Texture::create(4, 4), icons = Texture::create(4, 4);
  GameObject* c = canvas("c");
  GameObject* panel = box("panel", c, {100, 100}, {300, 200});
  panel->addComponent<RectMask>();
  UiText* firstLabel = nullptr;
  // Tiles of 60 x 50 stand 70 and 60 apart, so they do not overlap and may join. The last one ends
  // at (270, 170), inside the 300 x 200 mask.
  for (int i = 0; i < 12; ++i) {
    GameObject* tile = image("tile", panel, {float(i % 4) * 70, float(i / 4) * 60}, {60, 50});
    tile->getComponent<UiImage>()->setSprite(Sprite::fromTexture(tiles));
    image("icon", tile, {10, 10}, {40, 30})->getComponent<UiImage>()->setSprite(Sprite::fromTexture(icons));
    if (i % 3 == 0) {
      auto* t = box("tag", tile, {0, 35}, {60, 15})->addComponent<UiText>();
      t->setText("NEW");
      t->setFontSize(12);
      if (!firstLabel) firstLabel = t;
    }
  }
  // A tile over the first label must stay after the text.
  image("cover", panel, {5, 30}, {30, 20})->getComponent<UiImage>()->setSprite(Sprite::fromTexture(tiles));
  if (!firstLabel->font()) GTEST_SKIP() << "no system font";
  FrameGeometry plain;
  // Passing false keeps the calls unjoined, as the reference: 12 tiles, 12 icons, 4 labels (i = 0,
  // 3, 6, 9) and the cover make 29.
  ui->buildGeometry(plain, false);
  ui->buildGeometry(g);
  EXPECT_EQ(plain.transparent.size(), 29u) << "tile and icon per button, a label every third, the cover";
  EXPECT_EQ(g.transparent.size(), 4u) << "tiles, icons, text, the cover";
  // Joining changes the order of the calls, so the two lists cannot be compared directly. What has
  // to agree is the layers that end up on the pixels.
  EXPECT_TRUE(rtest::pixelLayers(g, 1080, 608) == rtest::pixelLayers(plain, 1080, 608));
}
