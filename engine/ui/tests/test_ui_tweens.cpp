// Widget tweens: values reached on real time, defaults, kills and widget lifetimes.
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/ease.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "ui_fixture.hpp"

namespace engine::test {
namespace {

// A panel (rect, image, canvas group) with a text child, made fresh per case.
struct Panel {
  // These pointers do not own anything: the scene destroys the objects, and a pointer must not be
  // used once its component is gone.
  GameObject* object = nullptr;
  RectTransform* rt = nullptr;
  UiImage* img = nullptr;
  UiText* txt = nullptr;
  CanvasGroup* group = nullptr;
};

struct UiTweens : UiFixture {
  GameObject* root = nullptr;

  void SetUp() override {
    UiFixture::SetUp();
    root = canvas("hud");
    scene.time().setTimeScale(0.0f);  // the game is paused: only real time runs
  }

  // The start values matter to the table below: position 0, size 100 by 50, and colours and alphas
  // at 1. Each call adds another panel under the same root, so a loop can ask for a fresh one per
  // row.
  Panel panel() {
    Panel p;
    p.object = image("panel", root, Vec2(0.0f), Vec2(100.0f, 50.0f));
    p.rt = p.object->getComponent<RectTransform>();
    p.img = p.object->getComponent<UiImage>();
    p.group = p.object->addComponent<CanvasGroup>();
    GameObject* label = box("label", p.object, Vec2(0.0f), Vec2(100.0f, 50.0f));
    p.txt = label->addComponent<UiText>();
    return p;
  }
};

// One helper driven from a known start: what it starts and how its value reads as a number.
struct Case {
  const char* name;
  // The float is the duration in seconds. A helper that drives several components gets one row for
  // each component checked, since read returns a single number.
  std::function<TweenHandle(Panel&, float)> start;
  std::function<float(const Panel&)> read;
  // from is checked before the tween starts, so a changed widget default fails there and not as a
  // wrong halfway value.
  float from, to;
};

const Case kCases[] = {
    {"anchoredX", [](Panel& p, float d) { return tweenAnchoredX(*p.rt, 200.0f, d); },
     [](const Panel& p) { return p.rt->anchoredPosition().x; }, 0.0f, 200.0f},
    {"anchoredY", [](Panel& p, float d) { return tweenAnchoredY(*p.rt, -850.0f, d); },
     [](const Panel& p) { return p.rt->anchoredPosition().y; }, 0.0f, -850.0f},
    {"anchoredPos.x", [](Panel& p, float d) { return tweenAnchoredPos(*p.rt, Vec2(-180.0f, 40.0f), d); },
     [](const Panel& p) { return p.rt->anchoredPosition().x; }, 0.0f, -180.0f},
    {"anchoredPos.y", [](Panel& p, float d) { return tweenAnchoredPos(*p.rt, Vec2(-180.0f, 40.0f), d); },
     [](const Panel& p) { return p.rt->anchoredPosition().y; }, 0.0f, 40.0f},
    {"sizeDelta.x", [](Panel& p, float d) { return tweenSizeDelta(*p.rt, Vec2(300.0f, 10.0f), d); },
     [](const Panel& p) { return p.rt->sizeDelta().x; }, 100.0f, 300.0f},
    {"sizeDelta.y", [](Panel& p, float d) { return tweenSizeDelta(*p.rt, Vec2(300.0f, 10.0f), d); },
     [](const Panel& p) { return p.rt->sizeDelta().y; }, 50.0f, 10.0f},
    {"image color.g", [](Panel& p, float d) { return tweenColor(*p.img, Color(1.0f, 0.2f, 1.0f, 0.6f), d); },
     [](const Panel& p) { return p.img->color().g; }, 1.0f, 0.2f},
    {"image color.a", [](Panel& p, float d) { return tweenColor(*p.img, Color(1.0f, 0.2f, 1.0f, 0.6f), d); },
     [](const Panel& p) { return p.img->color().a; }, 1.0f, 0.6f},
    {"text color.r", [](Panel& p, float d) { return tweenColor(*p.txt, Color(0.0f, 1.0f, 1.0f, 1.0f), d); },
     [](const Panel& p) { return p.txt->color().r; }, 1.0f, 0.0f},
    {"image alpha", [](Panel& p, float d) { return tweenAlpha(*p.img, 0.0f, d); },
     [](const Panel& p) { return p.img->alpha(); }, 1.0f, 0.0f},
    {"text alpha", [](Panel& p, float d) { return tweenAlpha(*p.txt, 0.25f, d); },
     [](const Panel& p) { return p.txt->alpha(); }, 1.0f, 0.25f},
    {"group alpha", [](Panel& p, float d) { return tweenAlpha(*p.group, 0.0f, d); },
     [](const Panel& p) { return p.group->alpha; }, 1.0f, 0.0f},
};

TEST_F(UiTweens, EachHelperRunsLinearlyOnRealTimeWhilePausedAndEndsOnItsValue) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Panel p = panel();
    // A wrong start would make the later numbers meaningless, so this leaves the whole test, not
    // just the row.
    ASSERT_FLOAT_EQ(c.read(p), c.from);
    TweenHandle h = c.start(p, 0.2f);
    EXPECT_FLOAT_EQ(c.read(p), c.from) << "nothing moves before the next pass";
    frame(9);  // 0.1 s of real time at time scale 0: halfway
    // The tolerance grows with the distance: for anchoredY the middle is -425 and the slack about
    // 0.85, while an alpha going from 1 to 0 gets 0.002.
    EXPECT_NEAR(c.read(p), c.from + (c.to - c.from) * 0.5f, 1e-3f * (1.0f + std::abs(c.to - c.from)));
    // 0.2 s is 18 frames; the 19th makes sure that rounding in the summed frame times cannot leave
    // the tween just short of its end.
    frame(10);
    EXPECT_FLOAT_EQ(c.read(p), c.to);
    EXPECT_FALSE(h.isRunning());
  }
}

TEST_F(UiTweens, TheWidgetIsTargetAndCallersMayChangeClockAndEase) {
  Panel p = panel();
  TweenHandle slide = tweenAnchoredX(*p.rt, 100.0f, 0.2f);
  // Tweens are counted under the component they were started on, so the image on the same object
  // has none.
  EXPECT_EQ(scene.tweens().countOf(p.rt), 1u);
  EXPECT_EQ(scene.tweens().countOf(p.img), 0u);
  // On game time at scale 0 nothing moves; an ease bends the path.
  TweenHandle onGame = tweenAlpha(*p.img, 0.0f, 0.2f).clock(TweenClock::Game);
  // InQuad squares the progress: at half time 0.5 * 0.5 = 0.25 of the way, so alpha reads 0.75
  // where a linear fade would read 0.5.
  tweenAlpha(*p.group, 0.0f, 0.2f).ease(Ease::InQuad);
  frame(9);
  EXPECT_NEAR(p.rt->anchoredPosition().x, 50.0f, 0.1f);
  EXPECT_FLOAT_EQ(p.img->alpha(), 1.0f);
  EXPECT_TRUE(onGame.isRunning());
  EXPECT_NEAR(p.group->alpha, 0.75f, 1e-3f);
  // The game-time fade has used none of its 0.2 s yet, so it needs the full 18 frames from here,
  // plus one for rounding.
  scene.time().setTimeScale(1.0f);
  frame(19);
  EXPECT_FLOAT_EQ(p.img->alpha(), 0.0f);
  EXPECT_FALSE(slide.isRunning());
}

TEST_F(UiTweens, ASlideKilledMidwayRestartsFromWhereItIs) {
  Panel p = panel();
  tweenAnchoredX(*p.rt, 100.0f, 0.2f);
  frame(9);
  ASSERT_NEAR(p.rt->anchoredPosition().x, 50.0f, 0.1f);
  killTweens(*p.rt);
  frame(3);
  EXPECT_NEAR(p.rt->anchoredPosition().x, 50.0f, 0.1f) << "a killed slide moves no more";
  // The new tween takes its start from the current position, 50, so halfway back to 0 is 25. Had
  // it started from the old target of 100, it would read 50.
  TweenHandle back = tweenAnchoredX(*p.rt, 0.0f, 0.2f);
  frame(9);
  EXPECT_NEAR(p.rt->anchoredPosition().x, 25.0f, 0.1f);
  frame(10);
  EXPECT_FLOAT_EQ(p.rt->anchoredPosition().x, 0.0f);
  EXPECT_FALSE(back.isRunning());
}

TEST_F(UiTweens, KillTweensEndsOnlyTheWidgetsOwn) {
  Panel p = panel();
  // One second is far longer than the six frames run here, so a tween that stops was killed and
  // did not simply finish.
  TweenHandle slide = tweenAnchoredY(*p.rt, 100.0f, 1.0f);
  // This one comes from the scene's tweens and not from a widget helper, so it asks for real time
  // itself.
  TweenHandle grow = scene.tweens().scale(p.object->transform(), 2.0f, 1.0f).clock(TweenClock::Real);
  TweenHandle fade = tweenAlpha(*p.img, 0.0f, 1.0f);
  TweenHandle groupFade = tweenAlpha(*p.group, 0.0f, 1.0f);
  TweenHandle textFade = tweenAlpha(*p.txt, 0.0f, 1.0f);
  frame();

  // The group sits on the same object as the image, yet its fade has to survive: a kill goes by
  // component, not by object.
  killTweens(*p.img);
  EXPECT_FALSE(fade.isRunning());
  EXPECT_TRUE(slide.isRunning());
  EXPECT_TRUE(grow.isRunning());
  EXPECT_TRUE(groupFade.isRunning());

  // The rect is its object's transform: the object's scale tween goes with it.
  killTweens(*p.rt);
  EXPECT_FALSE(slide.isRunning());
  EXPECT_FALSE(grow.isRunning());
  EXPECT_TRUE(groupFade.isRunning());
  EXPECT_TRUE(textFade.isRunning()) << "a child's tweens are its own";

  // No frame has run since the kills, so these are the values at which both tweens stopped.
  const float alphaAtKill = p.img->alpha();
  const float yAtKill = p.rt->anchoredPosition().y;
  frame(5);
  EXPECT_FLOAT_EQ(p.img->alpha(), alphaAtKill);
  EXPECT_FLOAT_EQ(p.rt->anchoredPosition().y, yAtKill);
  // The surviving group fade has moved on, which shows that the frames above did run tweens.
  EXPECT_LT(p.group->alpha, 1.0f);
}

// Destroying a widget mid-tween stops its tweens at once and for good; under
// AddressSanitizer a call on the freed widget would fail the run.
TEST_F(UiTweens, DestroyingTheWidgetMidTweenStopsItWithoutTouchingIt) {
  struct Way {
    const char* name;
    std::function<void(Scene&, Panel&)> destroy;
    // Which of the three tweens below must stop: the rect's slide, the image's colour and the
    // group's fade. Destroying a single component stops its own tween and leaves the other two
    // running.
    bool slideStops, colorStops, fadeStops;
  };
  const Way ways[] = {
      {"object, deferred", [](Scene& s, Panel& p) { s.destroy(p.object); }, true, true, true},
      {"object, at once", [](Scene& s, Panel& p) { s.destroyImmediate(p.object); }, true, true, true},
      {"image alone, at once", [](Scene& s, Panel& p) { s.destroyImmediate(p.img); }, false, true, false},
      {"group alone, deferred", [](Scene& s, Panel& p) { s.destroy(p.group); }, false, false, true},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    Panel p = panel();
    // The callbacks hold references to these locals, so no tween may outlive this pass of the
    // loop; the final count of 0 confirms that.
    int slideUpdates = 0;
    int completions = 0;
    auto count = [&completions] { ++completions; };
    TweenHandle slide = tweenAnchoredPos(*p.rt, Vec2(300.0f), 0.5f).onUpdate([&slideUpdates] { ++slideUpdates; });
    TweenHandle color = tweenColor(*p.img, Color::clear(), 0.5f).onComplete(count);
    TweenHandle fade = tweenAlpha(*p.group, 0.0f, 0.5f).onComplete(count);
    slide.onComplete(count);
    frame(5);
    // Without updates before the destroy, finding none after it would prove nothing.
    ASSERT_GT(slideUpdates, 0);
    w.destroy(scene, p);
    // Checked before another frame runs, so a deferred destroy also has to stop its tweens
    // immediately.
    EXPECT_EQ(!slide.isRunning(), w.slideStops);
    EXPECT_EQ(!color.isRunning(), w.colorStops);
    EXPECT_EQ(!fade.isRunning(), w.fadeStops);
    const int updatesAtDestroy = slideUpdates;
    // The tweens last 0.5 s, or 45 frames, and 5 of those have passed.
    frame(60);  // past every end
    const int stopped = int(w.slideStops) + int(w.colorStops) + int(w.fadeStops);
    // With the whole object gone all three stop and none completes; with the image alone gone, one
    // stops and the other two complete.
    EXPECT_EQ(completions, 3 - stopped) << "a stopped tween never completes";
    if (w.slideStops) {
      EXPECT_EQ(slideUpdates, updatesAtDestroy);
    } else {
      // The rect may be read only on this branch, where it was not destroyed.
      EXPECT_FLOAT_EQ(p.rt->anchoredPosition().x, 300.0f);
    }
    // Nothing is left over to disturb the next row.
    EXPECT_EQ(scene.tweens().count(), 0u);
  }
}

}  // namespace
}  // namespace engine::test
