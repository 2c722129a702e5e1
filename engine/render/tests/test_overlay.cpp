/*
 * Checks how quads submitted by overlays turn into draw batches. The first test attaches two
 * overlays to a scene and reads the batch list that RenderSystem::buildOverlays leaves in a
 * FrameGeometry. The parameterised tests drive an OverlayWriter directly: the same pieces go
 * through one writer that merges and one that does not. Both results must show the same layers at
 * each pixel, while the merged one must take an exact number of calls.
 */
#include "engine/render/overlay.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/tests/coverage.hpp"
#include "helpers.hpp"

namespace engine {
namespace {

// Draws one quad per entry: (texture, clip) in submission order; entries without a clip
// leave the writer's clip as it is.
struct Panel : ScreenOverlay {
  int order = 0;
  std::vector<std::pair<const Texture*, std::optional<RectF>>> quads;
  int overlayOrder() const override { return order; }
  void drawOverlay(OverlayWriter& out) override {
    for (auto& [tex, clip] : quads) {
      if (clip) out.setScissor(clip);
      Vec3 p[4] = {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 10, 0), Vec3(0, 10, 0)};
      Vec2 uv[4] = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
      out.quad(tex, p, uv, packColor(Color::white()));
    }
  }
};

TEST(Overlays, DrawInOrderAndBatchRunsOfOneTextureAndClip) {
  Scene scene;
  auto* rs = scene.addSystem<RenderSystem>(scene);
  auto a = Texture::create(2, 2), b = Texture::create(2, 2);
  Panel top, bottom;
  top.order = 10;
  top.quads = {{a.get(), std::nullopt}, {a.get(), std::nullopt}, {b.get(), std::nullopt}};
  bottom.order = -1;
  // The third entry sets no clip, so it is still cut by the 5 by 5 clip of the second and shares
  // its batch: two quads of 6 indices give the 12 checked below.
  bottom.quads = {{b.get(), std::nullopt}, {b.get(), RectF(0, 0, 5, 5)}, {b.get(), std::nullopt}};
  // The higher order is attached first, so the expected sequence can only come from overlayOrder()
  // and not from the order of attaching.
  top.attachOverlay(scene);
  bottom.attachOverlay(scene);
  FrameGeometry g;
  rs->buildOverlays(g);
  // bottom: b | b clipped (x2); top: a (x2) | b.
  ASSERT_EQ(g.transparent.size(), 4u);
  EXPECT_EQ(g.transparent[0].texture, b.get());
  EXPECT_FALSE(g.transparent[0].scissor);
  EXPECT_EQ(g.transparent[1].indexCount, 12u);
  EXPECT_EQ(*g.transparent[1].scissor, RectF(0, 0, 5, 5));
  EXPECT_EQ(g.transparent[2].texture, a.get());
  EXPECT_EQ(g.transparent[2].indexCount, 12u);
  // The panels' quads all cover the same 10 by 10 box, so this b may not move back past the a
  // batch to join an earlier b.
  EXPECT_EQ(g.transparent[3].texture, b.get());
  // A later overlay never inherits the clip of an earlier one.
  EXPECT_FALSE(g.transparent[3].scissor);
  bottom.detachOverlay();
  // Building again into the same geometry must replace the old batches: only top's two remain, not
  // four plus two.
  rs->buildOverlays(g);
  EXPECT_EQ(g.transparent.size(), 2u);
}

// ---- joining batches ----

// One quad: its texture (0 or 1), its box in pixels, its clip, its blend.
struct Piece {
  int texture;
  RectF box;
  std::optional<RectF> clip = std::nullopt;
  BlendMode blend = BlendMode::Alpha;
};

struct JoinCase {
  const char* name;
  std::vector<Piece> pieces;
  size_t calls;  // after joining
};

void writePieces(OverlayWriter& out, const std::vector<Piece>& pieces, const Texture* const (&textures)[2]) {
  for (const Piece& q : pieces) {
    // Set for each piece, even when empty, so that no clip carries over from the piece before.
    out.setScissor(q.clip);
    const RectF& r = q.box;
    Vec3 p[4] = {Vec3(r.x, r.y, 0), Vec3(r.x + r.width, r.y, 0), Vec3(r.x + r.width, r.y + r.height, 0),
                 Vec3(r.x, r.y + r.height, 0)};
    Vec2 uv[4] = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
    out.quad(textures[q.texture], p, uv, packColor(Color::white()), q.blend);
  }
  out.flush();
}

class JoiningBatches : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoiningBatches, KeepsEveryPixelsLayersWithFewerCalls) {
  auto a = Texture::create(2, 2), b = Texture::create(2, 2);
  const Texture* const textures[2] = {a.get(), b.get()};
  CameraView view;
  FrameGeometry joined, plain;
  OverlayWriter w(joined, view);
  writePieces(w, GetParam().pieces, textures);
  OverlayWriter p(plain, view);
  p.setMergeBatches(false);
  writePieces(p, GetParam().pieces, textures);
  EXPECT_EQ(joined.transparent.size(), GetParam().calls);
  // Joining may reorder quads but must not lose or repeat one, so the index counts agree.
  ASSERT_EQ(joined.indices.size(), plain.indices.size());
  // The 64 by 32 area holds each case: the tile grid reaches x = 58 and the largest box y = 30.
  EXPECT_TRUE(rtest::pixelLayers(joined, 64, 32) == rtest::pixelLayers(plain, 64, 32));
}

// Tiles of one sheet with icons of another, the pattern of a button grid.
std::vector<Piece> tileGrid(int n) {
  std::vector<Piece> out;
  for (int i = 0; i < n; ++i) {
    // Six tiles to a row, so i = 7 lands at (10, 10). Tiles are 8 wide on a step of 10 and each
    // icon lies inside its own tile, so no tile overlaps another tile's icon and all tiles can be
    // drawn before all icons.
    float x = float(i % 6) * 10.0f, y = float(i / 6) * 10.0f;
    out.push_back({0, RectF(x, y, 8, 8)});
    out.push_back({1, RectF(x + 2, y + 2, 4, 4)});
  }
  return out;
}

// A piece may join an earlier batch of equal texture, clip and blend only if it overlaps nothing
// drawn in between. In the "further back" case the last piece matches the first batch, but it lies
// over the second piece at x = 20 to 30, so it needs a fourth call even though the piece just
// before it is far away. Overlap counts after clipping: the 30 by 30 box clipped to start at 12
// leaves the piece ending at 6 free to join.
INSTANTIATE_TEST_SUITE_P(
    Overlays, JoiningBatches,
    ::testing::Values(
        JoinCase{"TilesAndIconsOfTwoSheetsTakeTwoCalls", tileGrid(12), 2},
        JoinCase{"AQuadOverAnotherTextureStaysAfterIt",
                 {{0, RectF(0, 0, 10, 10)}, {1, RectF(5, 5, 10, 10)}, {0, RectF(8, 8, 10, 10)}},
                 3},
        JoinCase{"AnOverlapFurtherBackStillBlocks",
                 {{0, RectF(0, 0, 10, 10)},
                  {1, RectF(20, 0, 10, 10)},
                  {0, RectF(40, 0, 10, 10), RectF(40, 0, 10, 10)},
                  {0, RectF(21, 1, 4, 4)}},
                 4},
        JoinCase{"QuadsThatOnlyTouchJoin",
                 {{0, RectF(0, 0, 10, 10)}, {1, RectF(10, 0, 10, 10)}, {0, RectF(20, 0, 10, 10)}},
                 2},
        JoinCase{"AnotherClipIsAnotherCall",
                 {{0, RectF(0, 0, 10, 10)}, {0, RectF(20, 0, 10, 10), RectF(20, 0, 5, 5)}, {0, RectF(40, 0, 10, 10)}},
                 2},
        JoinCase{"AClipHidingTheOverlapLetsItPass",
                 {{0, RectF(0, 0, 10, 10)}, {1, RectF(0, 0, 30, 30), RectF(12, 12, 10, 10)}, {0, RectF(2, 2, 4, 4)}},
                 2},
        JoinCase{"AnotherBlendIsAnotherCall",
                 {{0, RectF(0, 0, 10, 10)},
                  {0, RectF(20, 0, 10, 10), std::nullopt, BlendMode::Additive},
                  {0, RectF(40, 0, 10, 10)}},
                 2}),
    [](const ::testing::TestParamInfo<JoinCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace engine
