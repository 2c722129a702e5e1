// Animator clips on widgets: group and graphic alpha, colours, anchored position and size.
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/ui_animation.hpp"
#include "ui_fixture.hpp"

namespace engine::test {
namespace {

// Both steps write to the same err, so a failed expectation prints the text left by the step that
// failed.
ClipPtr clip(std::string_view json) {
  std::string err;
  auto j = parseJson(json, &err);
  EXPECT_TRUE(j) << err;
  auto c = AnimationClip::fromJson(*j, "ui clip", &err);
  EXPECT_TRUE(c) << err;
  return c;
}

// "Show" fades the popup's group in and slides and grows its card; "Hide" is the way back.
const char* kShow = R"({"name": "Show", "length": 0.4, "tracks": [
  {"property": "alpha", "keys": [[0, 0], [0.4, 1]]},
  {"path": "card", "property": "anchoredPosition.x", "keys": [[0, -300], [0.4, 0]]},
  {"path": "card", "property": "anchoredPosition.y", "keys": [[0, 20], [0.4, 60]]},
  {"path": "card", "property": "sizeDelta.x", "keys": [[0, 100], [0.4, 300]]},
  {"path": "card", "property": "sizeDelta.y", "keys": [[0, 40], [0.4, 80]]},
  {"path": "card", "property": "color.g", "keys": [[0, 1], [0.4, 0.5]]},
  {"path": "card/label", "property": "color.r", "keys": [[0, 1], [0.4, 0]]},
  {"path": "card/label", "property": "alpha", "keys": [[0, 0.5], [0.4, 1]]}]})";
// The tracks leave out anchoredPosition.y, sizeDelta.x and color.g, which Show does animate; the
// end-pose test needs that gap to see those values survive. Position x, height and group alpha
// start where Show ends: 0, 80 and 1.
const char* kHide = R"({"name": "Hide", "length": 0.4, "tracks": [
  {"property": "alpha", "keys": [[0, 1], [0.4, 0]]},
  {"path": "card", "property": "anchoredPosition.x", "keys": [[0, 0], [0.4, 300]]},
  {"path": "card", "property": "sizeDelta.y", "keys": [[0, 80], [0.4, 10]]},
  {"path": "card", "property": "color.a", "keys": [[0, 1], [0.4, 0.25]]}]})";

struct UiAnimation : UiFixture {
  GameObject* popup = nullptr;
  CanvasGroup* group = nullptr;
  UiImage* back = nullptr;
  RectTransform* card = nullptr;
  UiImage* cardImage = nullptr;
  UiText* label = nullptr;
  Animator* anim = nullptr;

  void SetUp() override {
    UiFixture::SetUp();
    scene.addSystem<RenderSystem>(scene);  // drives animators
    registerUiAnimationBindings();
    registerUiAnimationBindings();  // a second call adds nothing
    popup = image("popup", canvas("screen"), Vec2(0.0f), Vec2(1100.0f, 600.0f));
    back = popup->getComponent<UiImage>();
    // The popup holds an image and a group side by side, so its "alpha" track has two possible
    // targets.
    group = popup->addComponent<CanvasGroup>();
    // Tracks find their objects by name below the animator's own object, so these names and their
    // nesting have to match "card" and "card/label" in the clips.
    GameObject* c = image("card", popup, Vec2(0.0f), Vec2(100.0f, 40.0f));
    card = c->getComponent<RectTransform>();
    cardImage = c->getComponent<UiImage>();
    label = box("label", c, Vec2(0.0f), Vec2(100.0f, 40.0f))->addComponent<UiText>();
    anim = popup->addComponent<Animator>();
    // Without this the clips would stand still in the test that sets the time scale to 0.
    anim->useRealTime = true;
    anim->addState("Show", clip(kShow));
    anim->addState("Hide", clip(kHide));
  }
};

TEST_F(UiAnimation, ARealTimeClipFadesTheGroupAndMovesTheRectWhilePaused) {
  scene.time().setTimeScale(0.0f);
  anim->play("Show");
  // play() writes the first keys itself, so the start pose is there before a frame has run.
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);
  EXPECT_FLOAT_EQ(card->anchoredPosition().x, -300.0f);
  frame(18);  // 0.2 s of real time: halfway
  EXPECT_NEAR(group->alpha, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(back->alpha(), 1.0f) << "the group's alpha is bound, not the image's below it";
  EXPECT_NEAR(card->anchoredPosition().x, -150.0f, 0.1f);
  // The layout follows: the card's pivot sits on its parent's corner plus the anchored position.
  EXPECT_NEAR(card->transform().localPosition().x, -150.0f, 0.1f);
  // Halfway values: y from 20 to 60 gives 40, width from 100 to 300 gives 200, height from 40 to
  // 80 gives 60, green from 1 to 0.5 gives 0.75.
  EXPECT_NEAR(card->anchoredPosition().y, 40.0f, 0.1f);
  EXPECT_NEAR(card->sizeDelta().x, 200.0f, 0.1f);
  EXPECT_NEAR(card->sizeDelta().y, 60.0f, 0.1f);
  EXPECT_NEAR(cardImage->color().g, 0.75f, 1e-3f);
  EXPECT_FLOAT_EQ(cardImage->color().r, 1.0f);
  EXPECT_NEAR(label->color().r, 0.5f, 1e-3f);
  EXPECT_NEAR(label->alpha(), 0.75f, 1e-3f) << "without a group, a text's own alpha";
  // 18 + 30 frames make about 0.53 s, past the 0.4 s length, so the values rest on the last keys.
  frame(30);
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);
  EXPECT_FLOAT_EQ(card->anchoredPosition().x, 0.0f);
  EXPECT_FLOAT_EQ(card->sizeDelta().x, 300.0f);
  EXPECT_FALSE(anim->isPlaying());
}

TEST_F(UiAnimation, PlayAtTheEndShowsTheEndPoseAtOnce) {
  // Show's end pose sets y 60, width 300 and green 0.5, which Hide does not track and so has to
  // leave alone. No frame runs here: play() applies each pose itself.
  anim->play("Show", 1.0f);
  anim->play("Hide", 1.0f);
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);
  EXPECT_FLOAT_EQ(card->anchoredPosition().x, 300.0f);
  EXPECT_FLOAT_EQ(card->anchoredPosition().y, 60.0f) << "an untracked value stays";
  EXPECT_FLOAT_EQ(card->sizeDelta().y, 10.0f);
  EXPECT_FLOAT_EQ(card->sizeDelta().x, 300.0f);
  EXPECT_FLOAT_EQ(cardImage->color().a, 0.25f);
  EXPECT_FLOAT_EQ(cardImage->color().g, 0.5f);
}

TEST_F(UiAnimation, AWidgetPropertyOnAnObjectWithoutTheWidgetIsReportedOnce) {
  GameObject* plain = scene.createObject("plain", popup);
  // A bare rect gives sizeDelta.x a target but leaves color.a without one.
  plain->addComponent<RectTransform>();
  anim->addState("Odd", clip(R"({"tracks": [{"path": "plain", "property": "color.a", "keys": [[0, 1]]},
      {"path": "plain", "property": "sizeDelta.x", "keys": [[0, 1], [1, 5]]}]})"));
  // The capture has to exist before play(), because the report is logged during that call.
  log::Capture cap;
  anim->play("Odd");
  anim->play("Odd");
  size_t n = 0;
  for (auto& t : cap.texts()) n += t.find("\"plain\" has no property \"color.a\"") != std::string::npos;
  EXPECT_EQ(n, 1u);
  // Halfway between the keys at 0 s and 1 s: 1 + (5 - 1) * 0.5 = 3.
  anim->update(0.5f);
  EXPECT_NEAR(plain->getComponent<RectTransform>()->sizeDelta().x, 3.0f, 1e-4f) << "the other track still plays";
}

}  // namespace
}  // namespace engine::test
