// The gallery screen builds and its widgets answer scripted input.
#include "engine/ui/gallery.hpp"
#include "engine/ui/tests/ui_fixture.hpp"

using namespace engine;
using namespace engine::test;

using Gallery = UiFixture;

namespace {
Vec2 centreOf(GameObject* o) {
  RectF r = o->getComponent<RectTransform>()->screenRect();
  return r.center();
}
}  // namespace

TEST_F(Gallery, WidgetsAreLive) {
  GameObject* root = ui::buildGallery(scene);
  ASSERT_EQ(ui->findCanvas("CanvasGallery"), root->getComponent<Canvas>());
  frame();
  auto find = [&](const char* name) {
    GameObject* o = root->findRecursive(name);
    EXPECT_NE(o, nullptr) << name;
    return o;
  };
  UiText* status = find("Status")->getComponent<UiText>();

  tap(0, centreOf(find("Button Press me")));
  EXPECT_EQ(status->text(), "Pressed 1 time");
  // The disabled button must not answer, so the text left by the first tap still stands.
  tap(0, centreOf(find("Button Disabled")));
  EXPECT_EQ(status->text(), "Pressed 1 time");

  tap(0, centreOf(find("Toggle Music")));
  EXPECT_EQ(status->text(), "Music on");

  GameObject* dd = find("Dropdown");
  tap(0, centreOf(dd));
  auto* dropdown = dd->getComponent<Dropdown>();
  ASSERT_TRUE(dropdown->isOpen());
  // The rows are looked up under listRoot rather than the gallery root, and the list has to be
  // open before a row can be tapped.
  tap(0, centreOf(dropdown->listRoot()->findRecursive("Item 2: Capsule")));
  EXPECT_EQ(status->text(), "Shape: Capsule");

  tap(0, centreOf(find("Field Integer")));
  in->injectText("7");
  frame();
  // The field already holds 42 and the typed 7 goes in after it, so 427 also shows where the tap
  // left the caret.
  EXPECT_EQ(status->text(), "Count: 427");

  GameObject* content = find("Content");
  float before = content->getComponent<RectTransform>()->anchoredPosition().y;
  Vec2 at = centreOf(find("Viewport"));
  in->injectTouchDown(1, at);
  frame();
  // Down, move and up get a frame apiece so that they arrive as a drag. The finger goes 80 pixels
  // up, and the check asks for over 50 units rather than an exact distance.
  in->injectTouchMove(1, at + Vec2(0, 80));
  frame();
  in->injectTouchUp(1, at + Vec2(0, 80));
  frame();
  EXPECT_GT(content->getComponent<RectTransform>()->anchoredPosition().y, before + 50.0f);

  FrameGeometry g;
  ui->buildGeometry(g);
  EXPECT_GT(g.transparent.size(), 10u);
}
