// The tutorial screen in the running game: its carousel, the steps it marks done, its
// openings from the first drops, and closing back into the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/log.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/GameConfig.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/SceneMgr.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "tests/game_fixture.hpp"
#include "ui/ItemUITutorialType.hpp"
#include "ui/UITutorial.hpp"

using namespace VelmoFramework;
using namespace VelmoFramework::testing;

namespace {

constexpr int kLastPage = 11;

// Map1 entered with the game's own items and screens, the tutorial not yet shown: the
// DropItem step counts as done, so the HUD's own opening stays out of the way.
class Tutorial : public ::testing::Test {
 public:
  void SetUp() override {
    run = std::make_unique<GameRun>(data.path());
    ASSERT_TRUE(run->StartToHome());
    PrefsMgr::ShowTutDone(TutorialType::DropItem);
    run->root().sceneMgr->LoadGameplay();
    run->Frames(2);
    mgr = run->root().gameplayMgr.get();
    ASSERT_NE(mgr, nullptr);
  }
  void TearDown() override { run.reset(); }

  UITutorial* Show() {
    engine::GameObject* o = run->root().popupMgr->ShowPopup(UIName::UITutorial, CanvasType::CanvasPopupGameplay);
    return o ? o->getComponent<UITutorial>() : nullptr;
  }
  static engine::GameObject* Page(UITutorial& t, int i) { return t.rectContentTut->gameObject().child(size_t(i)); }
  static std::vector<int> ActivePages(UITutorial& t) {
    std::vector<int> out;
    for (int i = 0; i <= kLastPage; ++i)
      if (Page(t, i)->activeSelf()) out.push_back(i);
    return out;
  }
  static std::vector<int> LitDots(UITutorial& t) {
    std::vector<int> out;
    engine::GameObject* dots = t.trContainDots.get();
    for (size_t i = 0; i < dots->childCount(); ++i)
      if (dots->child(i)->child(0)->activeSelf()) out.push_back(int(i));
    return out;
  }
  static TutorialType StepOf(UITutorial& t, int i) { return Page(t, i)->getComponent<ItemUITutorialType>()->tutType; }
  static float ContentX(UITutorial& t) { return t.rectContentTut->anchoredPosition().x; }
  static float PageX(UITutorial& t, int i) {
    return Page(t, i)->getComponent<engine::RectTransform>()->anchoredPosition().x;
  }
  // Page i alone at the centre, its dot alone lit and its text shown.
  static void ExpectSettledOn(UITutorial& t, int i) {
    EXPECT_EQ(t.currentIndexTut, i);
    EXPECT_EQ(ActivePages(t), std::vector<int>{i});
    EXPECT_EQ(LitDots(t), std::vector<int>{i});
    EXPECT_EQ(ContentX(t), 0.0f);
    EXPECT_EQ(PageX(t, i), 0.0f);
    EXPECT_EQ(t.txtDesciptionTut->text(), GameConfig::DescriptionTutorial(StepOf(t, i)));
  }
  // Frames past a slide's 0.2 s of real time.
  void PastASlide() { run->Frames(5); }
  bool Shown() const { return run->root().popupMgr->CheckPopupActive(UIName::UITutorial); }

  TempDataDir data;
  std::unique_ptr<GameRun> run;
  GameplayMgr* mgr = nullptr;
};

// The pages are the twelve steps in order, one dot each; the carousel wraps both ways and
// each slide settles on the new page.
TEST_F(Tutorial, TheCarouselHoldsEveryStepInOrderAndWrapsBothWays) {
  UITutorial* t = Show();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->rectContentTut->gameObject().childCount(), 12u);
  EXPECT_EQ(t->trContainDots->childCount(), 12u);
  for (int i = 0; i <= kLastPage; ++i) EXPECT_EQ(StepOf(*t, i), TutorialType(i)) << i;
  EXPECT_EQ(t->dictTutObjects.size(), 12u);
  struct Case {
    TutorialType from;
    bool next;
    int to;
    float incomingAt;  // where the incoming page starts
  };
  const Case cases[] = {
      {TutorialType::UseYonduArrow, true, 0, 1000.0f},
      {TutorialType::DropItem, false, kLastPage, -1000.0f},
      {TutorialType::ShowMenuAction, true, 3, 1000.0f},
      {TutorialType::ShowMenuAction, false, 1, -1000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::enumName(c.from)) + (c.next ? " next" : " previous"));
    t->ForceShowTut(c.from, true);
    const int from = t->currentIndexTut;
    c.next ? t->NextTut() : t->PrevTut();
    EXPECT_EQ(t->currentIndexTut, c.to);
    EXPECT_EQ(ActivePages(*t), (std::vector<int>{std::min(from, c.to), std::max(from, c.to)}));
    EXPECT_EQ(PageX(*t, c.to), c.incomingAt);
    run->Frames(2);
    // Halfway, the content moves toward the side the old page leaves by.
    EXPECT_GT(ContentX(*t) * -c.incomingAt, 0.0f);
    EXPECT_LT(std::abs(ContentX(*t)), 1000.0f);
    PastASlide();
    ExpectSettledOn(*t, c.to);
  }
}

// A second next during a slide settles the first page at once, and the second slide starts
// from there; slides run on real time, so they end while the game is paused.
TEST_F(Tutorial, ASecondNextWithinASlideSettlesTheFirstOneFirst) {
  UITutorial* t = Show();
  ASSERT_NE(t, nullptr);
  run->scene().time().setTimeScale(0.0f);
  t->ForceShowTut(TutorialType::DropItem, true);
  t->NextTut();
  run->Frames(1);
  ASSERT_NE(ContentX(*t), 0.0f);
  t->NextTut();
  EXPECT_TRUE(PrefsMgr::IsShowTutType(TutorialType::HoldAndUseMiniBar)) << "the first slide's page was settled";
  EXPECT_EQ(t->currentIndexTut, 2);
  EXPECT_EQ(ActivePages(*t), (std::vector<int>{1, 2}));
  EXPECT_EQ(PageX(*t, 1), 0.0f);
  EXPECT_EQ(PageX(*t, 2), 1000.0f);
  EXPECT_EQ(ContentX(*t), 0.0f) << "the second slide starts from a settled content";
  PastASlide();
  ExpectSettledOn(*t, 2);
  EXPECT_TRUE(PrefsMgr::IsShowTutType(TutorialType::ShowMenuAction));
}

// Every page shown, by an opening or by browsing, is marked done; a first-use page browsed
// to does not open by itself when its first use comes.
TEST_F(Tutorial, EveryShownPageIsMarkedDoneAndABrowsedPageDoesNotOpenLater) {
  UITutorial* t = Show();
  ASSERT_NE(t, nullptr);
  for (TutorialType step : engine::enumValues<TutorialType>()) {
    if (step != TutorialType::DropItem) {
      EXPECT_FALSE(PrefsMgr::IsShowTutType(step)) << engine::enumName(step);
    }
  }
  t->ForceShowTut(TutorialType::DropItem, true);
  t->NextTut();
  PastASlide();
  t->NextTut();
  PastASlide();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(PrefsMgr::IsShowTutType(TutorialType(i))) << i;
  EXPECT_FALSE(PrefsMgr::IsShowTutType(TutorialType::HumanHoldWeapon));
  t->Close();
  PastASlide();
  ASSERT_FALSE(Shown());
  mgr->ClickItem(CategoryItemType::Living, ObjectID::TomatoMan);
  mgr->SpawnItemAtPos(engine::Vec3(0.0f, mgr->minBoundMap.y + 2.0f, 0.0f));
  run->Frames(1);
  ASSERT_EQ(mgr->livingObjects.size(), 1u);
  EXPECT_FALSE(Shown()) << "the ShowMenuAction page was browsed already";
}

// The first TomatoMan dropped opens the ShowMenuAction page alone, without next, previous or
// dots, on the copy the opening was given.
TEST_F(Tutorial, DroppingTheFirstTomatoManOpensTheShowMenuActionPageAlone) {
  mgr->ClickItem(CategoryItemType::Living, ObjectID::TomatoMan);
  mgr->SpawnItemAtPos(engine::Vec3(0.0f, mgr->minBoundMap.y + 2.0f, 0.0f));
  run->Frames(1);
  ASSERT_TRUE(Shown());
  engine::GameObject* canvas = run->root().popupMgr->CanvasOf(CanvasType::CanvasPopupGameplay);
  ASSERT_NE(canvas, nullptr);
  std::vector<TutorialType> shown;
  UITutorial* t = nullptr;
  for (size_t i = 0; i < canvas->childCount(); ++i)
    if (auto* s = canvas->child(i)->getComponent<UITutorial>(); s && s->gameObject().activeSelf())
      shown.push_back(StepOf(*s, s->currentIndexTut)), t = s;
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), TutorialType::ShowMenuAction);
  EXPECT_TRUE(PrefsMgr::IsShowTutType(TutorialType::ShowMenuAction));
  EXPECT_FALSE(t->btNext->gameObject().activeSelf());
  EXPECT_FALSE(t->btPrev->gameObject().activeSelf());
  EXPECT_FALSE(t->trContainDots->activeSelf());
  EXPECT_EQ(t->txtDesciptionTut->text(), "Double tap to character/item show menu action");
  // Opened from the tutorial button, the same screen shows its carousel again.
  t->ForceShowTut(TutorialType::UsePower, true);
  EXPECT_TRUE(t->btNext->gameObject().activeSelf());
  EXPECT_TRUE(t->btPrev->gameObject().activeSelf());
  EXPECT_TRUE(t->trContainDots->activeSelf());
}

// Pages keep scale 1 up to the reference 1100:600 and shrink in proportion on wider screens;
// each copy takes the screen's shape when it is made (a second showing is a second copy).
TEST_F(Tutorial, PagesShrinkOnlyOnScreensWiderThanTheReference) {
  struct Case {
    int width, height;
    float scale;
  };
  const Case cases[] = {
      {1024, 768, 1.0f}, {1100, 600, 1.0f}, {1200, 600, 0.9167f}, {1280, 720, 1.0f}, {2200, 600, 0.5f}};
  for (const Case& c : cases)
    EXPECT_NEAR(UITutorial::PageScale(float(c.width), float(c.height)), c.scale, 0.001f) << c.width << "x" << c.height;
  engine::Screen::setSize(1024, 768);
  UITutorial* fourThree = Show();
  engine::Screen::setSize(1200, 600);
  UITutorial* twoOne = Show();
  ASSERT_TRUE(fourThree && twoOne);
  ASSERT_NE(fourThree, twoOne);
  for (int i = 0; i <= kLastPage; ++i) {
    EXPECT_FLOAT_EQ(Page(*fourThree, i)->transform().localScale().x, 1.0f) << i;
    EXPECT_NEAR(Page(*twoOne, i)->transform().localScale().y, 0.917f, 0.001f) << i;
  }
}

// Close marks the tutorial seen and plays "hide", whose "Despawn" event returns the popup to
// its pool: the next tap reaches the arena, which the dimmed back swallowed before.
TEST_F(Tutorial, AfterCloseThePopupIsBackInItsPoolAndATapReachesTheArena) {
  UITutorial* t = Show();
  ASSERT_NE(t, nullptr);
  t->ForceShowTut(TutorialType::DropItem, false);
  run->Frames(1);
  PrefsMgr::ShowTutDone(TutorialType::ShowMenuAction);  // the drop below opens no page of its own
  mgr->ClickItem(CategoryItemType::Living, ObjectID::TomatoMan);
  const engine::Vec2 arena(0.5f * float(engine::Screen::width()), 0.55f * float(engine::Screen::height()));
  auto tapArena = [&] {
    run->app->input().injectTouchDown(0, arena);
    run->Frames(1);
    run->app->input().injectTouchUp(0, arena);
    run->Frames(12);
  };
  tapArena();
  EXPECT_TRUE(mgr->allObjects.empty()) << "the tutorial's back takes the tap";
  ASSERT_TRUE(run->Tap("bt_close"));
  EXPECT_TRUE(PrefsMgr::IsShowTutorial());
  EXPECT_EQ(t->animator->currentStateName(), "hide");
  run->Frames(1);
  EXPECT_TRUE(t->gameObject().activeSelf()) << "it fades out first";
  PastASlide();
  EXPECT_FALSE(t->gameObject().activeSelf());
  EXPECT_FALSE(Shown());
  tapArena();
  EXPECT_EQ(mgr->allObjects.size(), 1u);
  // Shown again, the pooled copy comes back and plays "show".
  EXPECT_EQ(Show(), t);
  EXPECT_EQ(t->animator->currentStateName(), "show");
}

// Without a "hide" state close returns the popup at once; a step without a page is an error
// naming the step, and the popup goes back to its pool.
TEST_F(Tutorial, WithoutAHideStateOrAPageThePopupGoesBackAtOnce) {
  UITutorial* t = Show();
  ASSERT_NE(t, nullptr);
  t->animator = {};
  t->Close();
  EXPECT_FALSE(t->gameObject().activeSelf());
  ASSERT_EQ(Show(), t);
  t->dictTutObjects.erase(TutorialType::UsePower);
  engine::log::Capture cap;
  t->ForceShowTut(TutorialType::UsePower, false);
  size_t errors = 0;
  for (const auto& line : cap.lines())
    errors += line.level == engine::log::Level::Error && line.text.find("UsePower") != std::string::npos;
  EXPECT_EQ(errors, 1u);
  EXPECT_FALSE(t->gameObject().activeSelf());
  EXPECT_FALSE(Shown());
}

// The step an opening shows is done for the next run too.
// The HUD's first showing in a fresh data folder opens the DropItem page by itself, with its
// text; the next run on that folder opens none.
TEST(TutorialRuns, TheFirstHudOfAFreshDataFolderOpensTheDropItemPageAndTheNextRunDoesNot) {
  TempDataDir data;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    GameRun game(data.path());
    ASSERT_TRUE(game.StartToHome());
    game.root().sceneMgr->LoadGameplay();
    game.Frames(10);
    ASSERT_EQ(game.root().popupMgr->CheckPopupActive(UIName::UITutorial), run == 0);
    if (run == 1) continue;
    UITutorial* shown = nullptr;
    for (UITutorial* t : game.scene().findAll<UITutorial>(true))
      if (t->gameObject().activeInHierarchy()) shown = t;
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->txtDesciptionTut);
    EXPECT_EQ(shown->txtDesciptionTut->text(), "Select item and tap to drop object");
    EXPECT_TRUE(PrefsMgr::IsShowTutType(TutorialType::DropItem));
  }
}

TEST(TutorialRuns, AnOpenedStepStaysDoneInTheNextRun) {
  TempDataDir data;
  for (int run = 0; run < 2; ++run) {
    GameRun game(data.path());
    ASSERT_TRUE(game.StartToHome());
    EXPECT_EQ(PrefsMgr::IsShowTutType(TutorialType::DropItem), run == 1) << run;
    game.root().sceneMgr->LoadGameplay();
    game.Frames(2);
    engine::GameObject* o = game.root().popupMgr->ShowPopup(UIName::UITutorial, CanvasType::CanvasPopupGameplay);
    ASSERT_NE(o, nullptr);
    o->getComponent<UITutorial>()->ForceShowTut(TutorialType::DropItem, false);
    game.Frames(2);
  }
}

}  // namespace
