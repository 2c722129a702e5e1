#include "engine/render/overlay.hpp"
#include "engine/render/render_system.hpp"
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
  bottom.quads = {{b.get(), std::nullopt}, {b.get(), RectF(0, 0, 5, 5)}, {b.get(), std::nullopt}};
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
  EXPECT_EQ(g.transparent[3].texture, b.get());
  // A later overlay never inherits the clip of an earlier one.
  EXPECT_FALSE(g.transparent[3].scissor);
  bottom.detachOverlay();
  rs->buildOverlays(g);
  EXPECT_EQ(g.transparent.size(), 2u);
}

}  // namespace
}  // namespace engine
