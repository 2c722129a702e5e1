// The screen system: screens shown from the pool on the named canvases, their hook order,
// safe-area insets, hiding, the canvas pairs, and toasts on real time.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "framework/BaseUI.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PopupMgr.hpp"
#include "framework/PopupText.hpp"
#include "framework/SimplePool.hpp"
#include "framework/UIConfig.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;
using engine::GameObject;

namespace {

// A binary fraction, so sums of frames are exact: a 3 s toast lasts 48 frames and is still up
// after 47.
constexpr float kFrame = 0.0625f;

// Screens are created from templates by type name, so a test cannot hand them its list directly.
// This pointer leads them to the list of the running test and is null outside one.
std::vector<std::string>* g_hooks = nullptr;

// A screen that records its hooks in order.
class ProbeScreen : public BaseUI {
 public:
  // Noted before the base call, so whatever the base starts is listed after it. This is the only
  // override that still calls the base; the others replace it with a note.
  void InitScreen() override {
    Note("InitScreen");
    BaseUI::InitScreen();
  }
  void OnScreenStart() override { Note("OnScreenStart"); }
  void OnScreenShown() override { Note("OnScreenShown"); }
  void OnScreenHidden() override { Note("OnScreenHidden"); }
  void LoadPrefab() override { Note("LoadPrefab"); }
  void GetAllComponents() override { Note("GetAllComponents"); }
  void SetUIEvents() override { Note("SetUIEvents"); }
  void AddDelegateEvent() override { Note("AddDelegateEvent"); }
  void RemoveDelegateEvent() override { Note("RemoveDelegateEvent"); }

 private:
  void Note(const char* hook) {
    // The object name is part of the entry, e.g. "UIHome (1):InitScreen", so copies can be told
    // apart. The null check lets screens go down quietly after TearDown has cleared the pointer.
    if (g_hooks) g_hooks->push_back(name() + ":" + hook);
  }
};

// Ties the type string used in the probe template to the class, so loading that template creates a
// ProbeScreen.
void RegisterProbe() { engine::TypeRegistry::add<ProbeScreen>("ProbeScreen"); }

// An unreadable file comes back as an empty string, which SetUp turns into a failure naming the
// file.
std::string ReadFile(const std::filesystem::path& file) {
  std::optional<std::string> bytes = engine::readFileBytes(file);
  return bytes ? *bytes : std::string();
}

// The six canvases of the scene, the root with its screen manager, over a throw-away asset
// folder holding probe screens and the real toast template.
class PopupMgrTest : public ::testing::Test {
 protected:
  // The order counts: types are registered before templates need them, the asset folder is in
  // place before the manager is made, and the canvases exist before its constructor looks for them
  // by name.
  void SetUp() override {
    engine::TypeRegistrations::add(&engine::registerUiTypes);
    engine::TypeRegistrations::add(&GameMgr::RegisterTypes);
    engine::TypeRegistrations::add(&RegisterProbe);
    engine::TypeRegistrations::runAll();

    // Read before assets.use() switches folders, because the toast files are copied from the real
    // one.
    const std::filesystem::path real = engine::Resources::root();
    for (const char* file : {"UI/PopupText.json", "UI/toastBackground.sheet.json"}) {
      std::string text = ReadFile(real / file);
      ASSERT_FALSE(text.empty()) << file;
      assets.write(file, text);
    }
    // Anchors from 0 to 1 with no size difference stretch the screen over its parent, so the
    // offset checks start from 0. Five screens get this template; UIModEditor gets none, and some
    // tests rely on that.
    const char* probe = R"({"components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "ProbeScreen"}]})";
    for (const char* screen : {"UIHome", "UIGameplay", "PopupRate", "PopupSettingGameplay", "UITutorial"})
      assets.write(std::string("UI/") + screen + ".json", probe);
    assets.use();

    Canvas("CanvasHome", engine::canvas_order::kScreen);
    Canvas("CanvasPopupHome", engine::canvas_order::kPopup);
    Canvas("CanvasGameplay", engine::canvas_order::kScreen);
    Canvas("CanvasPopupGameplay", engine::canvas_order::kPopup);
    Canvas("CanvasPopupGeneral", engine::canvas_order::kPopupGeneral);
    // The overlay sits two levels below its canvas and starts switched off, so a test can see the
    // manager's constructor find it and turn it on.
    GameObject* loading = Canvas("CanvasLoading", engine::canvas_order::kLoading);
    GameObject* panel = scene.createObject("panel", loading);
    overlay = scene.createObject("firstLoading", panel);
    overlay->setActive(false);

    root = scene.createObject("GameMgr")->addComponent<GameMgr>();
    // The root owns the manager, so destroying the root destroys the manager too; popups is only a
    // shortcut to it.
    root->popupMgr = std::make_unique<PopupMgr>(root, scene);
    popups = root->popupMgr.get();
    g_hooks = &hooks;
  }

  void TearDown() override {
    // Cleared first because the hook list is declared last and so is destroyed before the scene,
    // whose own teardown can still run hooks of live screens.
    g_hooks = nullptr;
    // Screen size, resource root and caches are process-wide, so a changed size or the temporary
    // folder would leak into the next test.
    engine::Screen::reset();
    engine::Resources::setRoot({});
    engine::Resources::clearCaches();
  }

  // Makes a root object, because the manager and the tests look the canvases up by name among the
  // roots.
  GameObject* Canvas(const char* name, int order) {
    GameObject* o = scene.createObject(name);
    o->addComponent<engine::Canvas>()->setSortOrder(order);
    return o;
  }

  // Also finds canvases that are switched off, which the test of the canvas pairs depends on.
  GameObject* CanvasObject(const char* name) { return scene.findRoot(name); }

  void Run(float seconds, float dt = kFrame) {
    // Rounds to the nearest frame count, so a division landing just under a whole number does not
    // lose a frame.
    const int frames = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < frames; ++i) scene.frame(dt);
  }

  // Toast copies showing now, under every canvas.
  std::vector<GameObject*> ShownToasts() {
    std::vector<GameObject*> out;
    // Passing false leaves out inactive copies, so toasts resting in the pool are not counted. The
    // result is grouped by canvas in root order, not by the time a toast was shown.
    for (size_t i = 0; i < scene.rootCount(); ++i)
      for (PopupText* t : scene.root(i)->getComponentsInChildren<PopupText>(false)) out.push_back(&t->gameObject());
    return out;
  }

  static std::string TextOf(GameObject* toast) {
    PopupText* p = toast->getComponent<PopupText>();
    return p && p->txt_content ? p->txt_content->text() : "<none>";
  }

  // Declared before the scene and so destroyed after it: the asset folder outlasts everything
  // loaded from it.
  engine::testing::TempAssets assets;
  engine::Scene scene;
  GameMgr* root = nullptr;
  PopupMgr* popups = nullptr;
  GameObject* overlay = nullptr;
  std::vector<std::string> hooks;
};

}  // namespace

// The constructor does all of this by itself: no screen has been shown yet. The overlay was
// inactive before it ran.
TEST_F(PopupMgrTest, ConstructionFindsTheCanvasesShowsTheOverlayAndListsEveryScreen) {
  EXPECT_EQ(popups->trCanvasHome.get(), CanvasObject("CanvasHome"));
  EXPECT_EQ(popups->trCanvasPopupHome.get(), CanvasObject("CanvasPopupHome"));
  EXPECT_EQ(popups->trCanvasGameplay.get(), CanvasObject("CanvasGameplay"));
  EXPECT_EQ(popups->trCanvasPopupGameplay.get(), CanvasObject("CanvasPopupGameplay"));
  EXPECT_EQ(popups->trCanvasPopupGeneral.get(), CanvasObject("CanvasPopupGeneral"));
  EXPECT_EQ(popups->ObjectLoading.get(), overlay);
  EXPECT_TRUE(overlay->activeInHierarchy());
  ASSERT_TRUE(popups->popupTextPrefab);
  EXPECT_TRUE(scene.isInStorage(*popups->popupTextPrefab));

  // Each configured screen has an entry with its path from the start, while the template stays
  // empty until a show or a preload fills it.
  ASSERT_EQ(popups->uiPrefabs.size(), UIConfig::UIPrefabPath.size());
  for (const auto& [name, path] : UIConfig::UIPrefabPath) {
    EXPECT_EQ(popups->uiPrefabs.at(name).uiResoucePath, path);
    EXPECT_FALSE(popups->uiPrefabs.at(name).uiPrefab);  // nothing loaded before first use
  }
  // Enum name and file name differ here, so the path must come from the table and cannot be built
  // from the name.
  EXPECT_EQ(UIConfig::PathOf(UIName::UIScreenMobData), "UI/UIScreenModData");
}

// Uses its own scene without canvases instead of the fixture. Missing canvases are logged by name,
// and the later calls must cope with the empty references.
TEST(PopupMgrSceneTest, MissingCanvasesAreLoggedAndShowingStillWorks) {
  engine::TypeRegistrations::add(&engine::registerUiTypes);
  engine::TypeRegistrations::add(&GameMgr::RegisterTypes);
  engine::TypeRegistrations::runAll();
  engine::log::Capture capture;
  engine::Scene scene;
  GameMgr* root = scene.createObject("GameMgr")->addComponent<GameMgr>();
  PopupMgr popups(root, scene);
  EXPECT_TRUE(capture.contains("PopupMgr: the scene has no canvas \"CanvasHome\""));
  EXPECT_TRUE(capture.contains("PopupMgr: the scene has no canvas \"CanvasLoading\""));
  EXPECT_FALSE(popups.ObjectLoading);
  popups.ShowPopupText("no canvas", CanvasType::CanvasPopupGeneral);  // unattached, no crash
  popups.ActiveCanvasHome();
  popups.DeactiveCanvasGameplay();
}

TEST_F(PopupMgrTest, FirstShowRunsTheCreationStepsThenShownAndAReusedShowOnlyShown) {
  GameObject* home = popups->ShowPopup(UIName::UIHome, CanvasType::CanvasMainHome);
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->name(), "UIHome (1)");
  // All of these run inside ShowPopup, before any frame; the shown hook comes after the creation
  // steps.
  EXPECT_EQ(hooks, (std::vector<std::string>{"UIHome (1):InitScreen", "UIHome (1):LoadPrefab",
                                             "UIHome (1):GetAllComponents", "UIHome (1):SetUIEvents",
                                             "UIHome (1):AddDelegateEvent", "UIHome (1):OnScreenShown"}));
  hooks.clear();
  // OnScreenStart waits for the first frame after creation and comes once per copy: the reuse
  // further down runs a frame as well and does not see it again.
  scene.frame(kFrame);
  EXPECT_EQ(hooks, (std::vector<std::string>{"UIHome (1):OnScreenStart"}));

  hooks.clear();
  popups->HidePopUp(UIName::UIHome);
  EXPECT_FALSE(home->activeSelf());
  EXPECT_EQ(home->parent(), CanvasObject("CanvasHome"));  // resting where it was shown
  EXPECT_EQ(hooks, (std::vector<std::string>{"UIHome (1):OnScreenHidden"}));

  hooks.clear();
  // The same pointer proves that the pooled copy was reused and no second one was made.
  EXPECT_EQ(popups->ShowPopup(UIName::UIHome, CanvasType::CanvasMainHome), home);
  scene.frame(kFrame);
  EXPECT_EQ(hooks, (std::vector<std::string>{"UIHome (1):OnScreenShown"}));

  // A screen is removed only with the scene: then the unsubscribe step runs.
  hooks.clear();
  // The screen is still showing when it is destroyed, so the hidden hook runs first and the
  // unsubscribe step after it.
  scene.destroy(home);
  scene.flushDestroyed();
  EXPECT_EQ(hooks, (std::vector<std::string>{"UIHome (1):OnScreenHidden", "UIHome (1):RemoveDelegateEvent"}));
}

TEST_F(PopupMgrTest, AShownScreenFillsItsCanvas) {
  GameObject* hud = popups->ShowPopup(UIName::UIGameplay, CanvasType::CanvasGameplay);
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->parent(), CanvasObject("CanvasGameplay"));
  EXPECT_EQ(hud->transform().localScale(), engine::Vec3(1.0f));
  auto* rt = hud->getComponent<engine::RectTransform>();
  EXPECT_EQ(rt->offsetMin(), engine::Vec2(0.0f));
  EXPECT_EQ(rt->offsetMax(), engine::Vec2(0.0f));
  EXPECT_EQ(rt->anchoredPosition3D().z, 0.0f);
  auto* canvas = CanvasObject("CanvasGameplay")->getComponent<engine::RectTransform>();
  // With stretched anchors and zero offsets the size is that of the canvas itself.
  EXPECT_EQ(rt->size(), canvas->size());
  ASSERT_TRUE(popups->uiPrefabs.at(UIName::UIGameplay).uiPrefab);  // kept after first use
}

// Draw order follows the sibling index, and the last child is on top. A hidden popup stays under
// its canvas, so showing it again must move it to the end; attaching it to the parent it already
// has would not be enough.
TEST_F(PopupMgrTest, APopupShownLaterDrawsAboveTheEarlierOnesAlsoWhenReused) {
  GameObject* canvas = CanvasObject("CanvasPopupHome");
  GameObject* rate = popups->ShowPopup(UIName::PopupRate, CanvasType::CanvasPopupHome);
  GameObject* setting = popups->ShowPopup(UIName::PopupSettingGameplay, CanvasType::CanvasPopupHome);
  ASSERT_TRUE(rate && setting);
  EXPECT_EQ(setting->siblingIndex(), int(canvas->childCount()) - 1);
  EXPECT_LT(rate->siblingIndex(), setting->siblingIndex());

  // The rate popup comes back from the pool, already a child of the canvas, and goes on top.
  popups->HidePopUp(UIName::PopupRate);
  EXPECT_EQ(popups->ShowPopup(UIName::PopupRate, CanvasType::CanvasPopupHome), rate);
  EXPECT_GT(rate->siblingIndex(), setting->siblingIndex());
  EXPECT_EQ(rate->siblingIndex(), int(canvas->childCount()) - 1);
}

namespace {

// One canvas with a screen to show on it; left is the expected left offset in canvas reference
// units, not in pixels.
struct InsetCase {
  CanvasType canvas;
  UIName screen;
  float left;
};

class PopupSafeAreaTest : public PopupMgrTest, public ::testing::WithParamInterface<InsetCase> {};

}  // namespace

// The left edge 88 over the width 2400 is about 0.0367, and 40.333 is that share of 1100 units.
// Only the left side moves; the other three stay on the canvas edge.
TEST_P(PopupSafeAreaTest, ScreensStartRightOfTheNotchExceptOnTheHomeCanvas) {
  // The size must be set before showing, since the inset is a fraction of the screen width.
  engine::Screen::setSize(2400, 1080);
  // safeArea is a replaceable function, so the test can supply a notch: 88 pixels on the left and
  // 2312 usable, 2400 together.
  popups->safeArea = [] { return engine::RectF(88.0f, 0.0f, 2312.0f, 1080.0f); };
  const InsetCase& c = GetParam();
  GameObject* o = popups->ShowPopup(c.screen, c.canvas);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->parent(), popups->CanvasOf(c.canvas));
  auto* rt = o->getComponent<engine::RectTransform>();
  // Compared with a tolerance because the table holds the value rounded to three decimals.
  EXPECT_NEAR(rt->offsetMin().x, c.left, 1e-3f);
  EXPECT_FLOAT_EQ(rt->offsetMin().y, 0.0f);
  EXPECT_FLOAT_EQ(rt->offsetMax().x, 0.0f);
  EXPECT_FLOAT_EQ(rt->offsetMax().y, 0.0f);
}

// Only the main home canvas expects 0, so its screens run under the notch; the other four share
// the same inset.
INSTANTIATE_TEST_SUITE_P(Canvases, PopupSafeAreaTest,
                         ::testing::Values(InsetCase{CanvasType::CanvasMainHome, UIName::UIHome, 0.0f},
                                           InsetCase{CanvasType::CanvasPopupHome, UIName::PopupRate, 40.333f},
                                           InsetCase{CanvasType::CanvasGameplay, UIName::UIGameplay, 40.333f},
                                           InsetCase{CanvasType::CanvasPopupGameplay, UIName::UITutorial, 40.333f},
                                           InsetCase{CanvasType::CanvasPopupGeneral, UIName::PopupSettingGameplay,
                                                     40.333f}),
                         // Named by canvas and screen, e.g. "CanvasMainHome_UIHome".
                         [](const ::testing::TestParamInfo<InsetCase>& c) {
                           return std::string(engine::enumName(c.param.canvas)) + "_" +
                                  std::string(engine::enumName(c.param.screen));
                         });

// A safe area starting at 0 needs no inset, and a screen width of 0 gives 0 instead of a division
// by zero.
TEST(SafeAreaInset, IsTheLeftEdgeOverTheScreenWidthInReferenceUnits) {
  EXPECT_NEAR(PopupMgr::SafeAreaLeftInset(engine::RectF(88, 0, 2312, 1080), 2400.0f), 40.333f, 1e-3f);
  EXPECT_FLOAT_EQ(PopupMgr::SafeAreaLeftInset(engine::RectF(0, 0, 1080, 608), 1080.0f), 0.0f);
  EXPECT_FLOAT_EQ(PopupMgr::SafeAreaLeftInset(engine::RectF(50, 0, 100, 100), 0.0f), 0.0f);
}

// The manager remembers only the copy shown last for each name. Once that is hidden, an earlier
// copy stays visible, a further hide does nothing, and CheckPopupActive reports false although a
// copy is still showing.
TEST_F(PopupMgrTest, HidePopUpHidesTheCopyShownLastAndThenNothing) {
  EXPECT_FALSE(popups->CheckPopupActive(UIName::UIHome));
  popups->HidePopUp(UIName::UIHome);  // never shown: nothing
  popups->HidePopUp(UIName::UIModEditor);

  GameObject* first = popups->ShowPopup(UIName::UIHome, CanvasType::CanvasMainHome);
  GameObject* second = popups->ShowPopup(UIName::UIHome, CanvasType::CanvasMainHome);
  ASSERT_TRUE(first && second);
  // Showing a screen that is already up does not reuse the visible copy; the pool hands out
  // another.
  EXPECT_NE(first, second);
  EXPECT_TRUE(popups->CheckPopupActive(UIName::UIHome));

  popups->HidePopUp(UIName::UIHome);
  EXPECT_FALSE(second->activeSelf());
  EXPECT_TRUE(first->activeSelf());
  EXPECT_FALSE(popups->CheckPopupActive(UIName::UIHome));

  popups->HidePopUp(UIName::UIHome);
  EXPECT_TRUE(first->activeSelf());

  // Shown again, the copy returned last comes back and is the one the next hide takes.
  EXPECT_EQ(popups->ShowPopup(UIName::UIHome, CanvasType::CanvasMainHome), second);
  EXPECT_TRUE(popups->CheckPopupActive(UIName::UIHome));
  popups->HidePopUp(UIName::UIHome);
  EXPECT_FALSE(second->activeSelf());
  EXPECT_TRUE(first->activeSelf());
}

// The log names both the screen and the path, and the canvas gets no half-made child. Callers have
// to expect null from ShowPopup.
TEST_F(PopupMgrTest, AScreenWithoutATemplateIsLoggedWithItsPathAndShowsNothing) {
  engine::log::Capture capture;
  EXPECT_EQ(popups->ShowPopup(UIName::UIModEditor, CanvasType::CanvasPopupHome), nullptr);
  EXPECT_TRUE(capture.contains("PopupMgr: the screen UIModEditor has no template at \"UI/UIModEditor\""));
  EXPECT_EQ(CanvasObject("CanvasPopupHome")->childCount(), 0u);
  EXPECT_FALSE(popups->CheckPopupActive(UIName::UIModEditor));
}

TEST_F(PopupMgrTest, TheCanvasPairsSwitchTogether) {
  popups->DeactiveCanvasHome();
  EXPECT_FALSE(CanvasObject("CanvasHome")->activeSelf());
  EXPECT_FALSE(CanvasObject("CanvasPopupHome")->activeSelf());
  EXPECT_TRUE(CanvasObject("CanvasGameplay")->activeSelf());
  // With both pairs off, the next call shows that activating the home pair does not bring the
  // gameplay pair back.
  popups->DeactiveCanvasGameplay();
  EXPECT_FALSE(CanvasObject("CanvasGameplay")->activeSelf());
  EXPECT_FALSE(CanvasObject("CanvasPopupGameplay")->activeSelf());
  popups->ActiveCanvasHome();
  EXPECT_TRUE(CanvasObject("CanvasHome")->activeSelf());
  EXPECT_TRUE(CanvasObject("CanvasPopupHome")->activeSelf());
  EXPECT_FALSE(CanvasObject("CanvasGameplay")->activeSelf());
  popups->ActiveCanvasGameplay();
  EXPECT_TRUE(CanvasObject("CanvasPopupGameplay")->activeSelf());
  // The general popup canvas belongs to neither pair and stays on through all the switches.
  EXPECT_TRUE(CanvasObject("CanvasPopupGeneral")->activeSelf());
}

// The count starts at the number of configured screens and reaches 0 even though some templates do
// not exist. Failed loads must be counted as finished too, or the callback would never come.
TEST_F(PopupMgrTest, LoadingEveryScreenAheadStoresTheTemplatesAndCallsBackOnce) {
  int done = 0;
  popups->LoadPrefabAsync([&] { ++done; });
  EXPECT_EQ(popups->MaxObjectLoadAsync(), int(UIConfig::UIPrefabPath.size()));
  EXPECT_EQ(done, 0);
  scene.frame(kFrame);
  scene.frame(kFrame);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(popups->MaxObjectLoadAsync(), 0);
  EXPECT_TRUE(popups->uiPrefabs.at(UIName::UIHome).uiPrefab);
  EXPECT_TRUE(popups->uiPrefabs.at(UIName::PopupRate).uiPrefab);
  EXPECT_FALSE(popups->uiPrefabs.at(UIName::UIModEditor).uiPrefab);  // no such template here

  // The synchronous variant calls back before it returns and does not set off the earlier
  // asynchronous callback again.
  int syncDone = 0;
  popups->LoadPrefabSync([&] { ++syncDone; });
  EXPECT_EQ(syncDone, 1);
  EXPECT_EQ(done, 1);
}

// ---- toasts ----

TEST_F(PopupMgrTest, TheSameToastTextWithinItsTimeShowsOnceAndDifferentTextsShowTogether) {
  popups->ShowPopupText("Limit Human", CanvasType::CanvasPopupGeneral);
  Run(1.0f);
  // Dropped, because the text is still held by the toast from 1 s ago. The different text on the
  // next line gets its own toast.
  popups->ShowPopupText("Limit Human", CanvasType::CanvasPopupGeneral);
  popups->ShowPopupText("Enable item in game", CanvasType::CanvasPopupGeneral);
  std::vector<GameObject*> shown = ShownToasts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(TextOf(shown[0]), "Limit Human");
  EXPECT_EQ(TextOf(shown[1]), "Enable item in game");
  for (GameObject* t : shown) {
    EXPECT_EQ(t->parent(), CanvasObject("CanvasPopupGeneral"));
    auto* rt = t->getComponent<engine::RectTransform>();
    EXPECT_EQ(rt->offsetMin(), engine::Vec2(0.0f));  // no safe-area inset for toasts
    EXPECT_EQ(rt->offsetMax(), engine::Vec2(0.0f));
  }

  // The second toast is only 2 s old at this point, so each one runs on its own timer.
  Run(2.0f);  // the first is 3 s old
  shown = ShownToasts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(TextOf(shown[0]), "Enable item in game");
  EXPECT_FALSE(popups->dictPopupTexts.contains("Limit Human"));

  // Gone, the same text shows anew.
  popups->ShowPopupText("Limit Human", CanvasType::CanvasPopupHome);
  // The new toast comes first in the list although it is the younger one, because its canvas was
  // created earlier in the scene.
  shown = ShownToasts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->parent(), CanvasObject("CanvasPopupHome"));
  // Now at 6 s: the second toast ended at 4 s and the new one, shown at 3 s, ends here.
  Run(3.0f);
  EXPECT_TRUE(ShownToasts().empty());
  EXPECT_TRUE(popups->dictPopupTexts.empty());
}

TEST_F(PopupMgrTest, AToastRequestedWhilePausedGoesAfterThreeRealSeconds) {
  scene.time().setTimeScale(0.0f);
  popups->ShowPopupText("Paused", CanvasType::CanvasPopupGameplay);
  // 47 frames, one short of 3 s; the next frame removes the toast while game time still stands at
  // 0.
  Run(2.9375f);
  ASSERT_EQ(ShownToasts().size(), 1u);
  Run(kFrame);
  EXPECT_TRUE(ShownToasts().empty());
  EXPECT_TRUE(popups->dictPopupTexts.empty());
  EXPECT_FLOAT_EQ(scene.time().time(), 0.0f);
}

// The timers overlap on one copy: "first" runs from 0 to 3 s, and "second" takes the copy at 1 s
// and runs to 4 s. A timer that only looked at the object would hide "second" after 2 s.
TEST_F(PopupMgrTest, AToastTimerReturnsOnlyTheToastItStarted) {
  popups->ShowPopupText("first", CanvasType::CanvasPopupGeneral);
  // at() throws when no toast is showing, so an empty list cannot be read by mistake.
  GameObject* copy = ShownToasts().at(0);
  Run(1.0f);
  // Something else returns it early; the next toast reuses the same copy.
  SimplePool::Despawn(copy);
  popups->ShowPopupText("second", CanvasType::CanvasPopupGeneral);
  ASSERT_EQ(ShownToasts().size(), 1u);
  EXPECT_EQ(ShownToasts()[0], copy);
  EXPECT_EQ(TextOf(copy), "second");

  Run(2.0f);  // the first timer runs out: it releases its text and leaves the copy alone
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(TextOf(copy), "second");
  EXPECT_FALSE(popups->dictPopupTexts.contains("first"));
  EXPECT_TRUE(popups->dictPopupTexts.contains("second"));

  // At 4 s the timer that belongs to the current use of the copy comes due and returns it.
  Run(1.0f);  // the second timer
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_TRUE(popups->dictPopupTexts.empty());
}

// A text is released by its timer and not by the toast disappearing. Until 3 s have passed the
// same text is refused, even with nothing on screen.
TEST_F(PopupMgrTest, AToastReturnedOrDestroyedEarlyStillReleasesItsText) {
  popups->ShowPopupText("returned", CanvasType::CanvasPopupGeneral);
  popups->ShowPopupText("destroyed", CanvasType::CanvasPopupGeneral);
  std::vector<GameObject*> shown = ShownToasts();
  ASSERT_EQ(shown.size(), 2u);
  // One toast goes back to the pool and the other is destroyed, so the timers meet both a resting
  // copy and one that no longer exists.
  shown[0]->getComponent<PopupText>()->Despawn();
  scene.destroy(shown[1]);
  Run(1.0f);
  popups->ShowPopupText("returned", CanvasType::CanvasPopupGeneral);  // still held: nothing
  EXPECT_TRUE(ShownToasts().empty());
  // The timers come due at 3 s and release both texts, so the next request shows a toast again.
  Run(2.0f);
  EXPECT_TRUE(popups->dictPopupTexts.empty());
  popups->ShowPopupText("returned", CanvasType::CanvasPopupGeneral);
  EXPECT_EQ(ShownToasts().size(), 1u);
}

// Covers both kinds of timer: one started through the root and one on the scene for a manager
// without a root. Each manager is gone before its timer is due, so the callbacks must not reach
// into it.
TEST_F(PopupMgrTest, ToastTimersOutlivingTheirManagerDoNothing) {
  popups->ShowPopupText("with the root", CanvasType::CanvasPopupGeneral);
  {
    // A manager without the root times its toasts on the scene's own real-time calls.
    PopupMgr alone(nullptr, scene);
    // This manager is destroyed at the end of the block, while its toast is still up and its timer
    // pending on the scene.
    alone.ShowPopupText("alone", CanvasType::CanvasPopupGeneral);
    EXPECT_EQ(ShownToasts().size(), 2u);
  }
  scene.destroy(&root->gameObject());  // takes the root's manager with it
  // 4 s is past the 3 s both toasts were given, so any surviving timer would have run by now.
  Run(4.0f);                           // both timers come due: nothing is touched
  EXPECT_EQ(GameMgr::instance(), nullptr);
  EXPECT_EQ(ShownToasts().size(), 2u);  // left on screen, their managers gone
}
