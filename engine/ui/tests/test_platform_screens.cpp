// The advert card and the file browser screen, driven by scripted touches against the real
// platform services.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/platform.hpp"
#include "engine/render/font.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/platform_screens.hpp"
#include "engine/ui/tests/ui_fixture.hpp"
#include "testing/temp_folder.hpp"

using namespace engine;
using namespace engine::test;
namespace fs = std::filesystem;

namespace {

// Advances the platform before the UI routes touches, as the application does.
struct PlatformTick : System {
  // Steps the platform by the frame's unscaled time. It keeps references, so the platform has to
  // outlive the scene that owns this system.
  PlatformTick(Platform& p, Scene& s) : platform(p), scene(s) {}
  void uiEvents() override { platform.update(scene.time().unscaledDelta()); }
  Platform& platform;
  Scene& scene;
};

// Keeps the advert callbacks as plain strings in the order they come. count() compares whole
// strings, so a failure has to be asked for together with its error name, as in "failed " plus the
// name.
struct AdRecorder : AdListener {
  std::vector<std::string> events;
  void onInitialised() override { events.push_back("initialised"); }
  void onLoaded(AdFormat, const AdInfo&) override { events.push_back("loaded"); }
  void onDisplayed(AdFormat, const AdInfo&) override { events.push_back("displayed"); }
  void onDisplayFailed(AdFormat, const AdInfo&, const AdError& e) override { events.push_back("failed " + e.name); }
  void onClicked(AdFormat, const AdInfo&) override { events.push_back("clicked"); }
  void onHidden(AdFormat, const AdInfo&) override { events.push_back("hidden"); }
  int count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
};

// The Up a probe got last (an Exit may follow it).
PointerEvent lastUp(const Probe& p) {
  // The test comes before the decrement, so the unsigned index stops at zero instead of wrapping,
  // and an empty probe falls through to the failure below. kinds and events run in parallel.
  for (auto i = p.kinds.size(); i-- > 0;)
    if (p.kinds[i] == PointerKind::Up) return p.events[i];
  ADD_FAILURE() << "no Up";
  return {};
}

Vec2 centreOf(const GameObject* o) { return o->getComponent<RectTransform>()->screenRect().center(); }

std::string textOf(const GameObject* o, const char* child) {
  GameObject* c = o->findRecursive(child);
  // A missing child or text gives a marker with its name, so a comparison fails with a readable
  // message instead of following a null pointer.
  return c && c->getComponent<UiText>() ? c->getComponent<UiText>()->text() : "<missing " + std::string(child) + ">";
}

// One byte is enough, as the picker tests list and choose files by name and do not load them.
void touchFile(const fs::path& p) { std::ofstream(p) << "x"; }

// `inner` lies within `outer` (edges may touch).
bool within(const RectF& inner, const RectF& outer) {
  // A hundredth of a pixel takes up rounding in the layout.
  const float e = 0.01f;
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
         inner.y + inner.height <= outer.y + outer.height + e;
}

class PlatformScreensTest : public ::testing::Test {
 protected:
  engine::testing::TempFolder folder;
  // Read from folder when the fixture is built, so it has to stay declared after it.
  const fs::path tmp = folder.path();
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Scene> scene;
  // These pointers are borrowed: they are of no use once TearDown has reset the scene.
  InputSystem* in = nullptr;
  UiSystem* ui = nullptr;
  ui::PlatformScreens* screens = nullptr;

  // Systems are added in the order input, platform, UI, so that the platform is stepped before
  // touches are routed. The screens come last because they need both the scene and the platform.
  void SetUp() override {
    PlatformOptions o;
    // This folder is named here but not created, which the test of an unreadable folder relies on.
    o.dataDir = (tmp / "data").string();
    o.headless = true;
    platform = std::make_unique<Platform>(o);
    scene = std::make_unique<Scene>();
    in = scene->addSystem<InputSystem>();
    scene->addSystem<PlatformTick>(*platform, *scene);
    ui = scene->addSystem<UiSystem>(*scene);
    setScreen(Vec2(1080, 608));
    screens = ui::installPlatformScreens(*scene, *platform);
  }
  void TearDown() override {
    scene.reset();  // the screens let go of the services first
    platform.reset();
  }

  // The UI and the input have to agree on the size. Mapping a size to itself means that injected
  // touches are taken as screen pixels, the unit screenRect() gives.
  void setScreen(Vec2 size) {
    ui->setScreenSize(size);
    in->setScreenMapping(Vec2i(int(size.x), int(size.y)), Vec2i(int(size.x), int(size.y)));
  }
  void frame(int n = 1) {
    // Ninety frames make one second, which the countdown test counts on.
    for (int i = 0; i < n; ++i) scene->frame(1.0f / 90.0f);
  }
  // Press and release go in separate frames. The platform was already stepped in the release frame
  // when the UI handles the click, so tests run another frame before they look for the platform's
  // report.
  void tap(Vec2 at, int finger = 0) {
    in->injectTouchDown(finger, at);
    frame();
    in->injectTouchUp(finger, at);
    frame();
  }
  void tap(const GameObject* o) {
    // A failed assert leaves this helper but not the calling test, which goes on to its next line.
    ASSERT_NE(o, nullptr);
    tap(centreOf(o));
  }

  // An image in canvas units from the parent's bottom left.
  GameObject* box(GameObject* parent, const std::string& name, Vec2 at, Vec2 size) {
    GameObject* o = scene->createObject(name, parent);
    auto* r = o->addComponent<RectTransform>();
    // With both anchors and the pivot at zero, the anchored position is the offset of the bottom
    // left corner, and the size delta is the size itself.
    r->setAnchors(Vec2(0.0f), Vec2(0.0f));
    r->setPivot(Vec2(0.0f));
    r->setSizeDelta(size);
    r->setAnchoredPosition(at);
    o->addComponent<UiImage>();
    return o;
  }

  // A game button over the whole screen, under every overlay.
  Probe* gameButton() {
    GameObject* c = scene->createObject("CanvasGame");
    c->addComponent<RectTransform>();
    c->addComponent<Canvas>()->setSortOrder(canvas_order::kScreen);
    GameObject* b = scene->createObject("Game button", c);
    b->addComponent<RectTransform>()->stretchToParent();
    b->addComponent<UiImage>();
    return b->addComponent<Probe>();
  }
};

// ---- advert card --------------------------------------------------------------------------

class AdvertCardTest : public PlatformScreensTest {
 protected:
  AdRecorder rec;
  LocalAdverts* ads = nullptr;

  // Brings the adverts to the point where one is loaded and ready. The delays are zero, but
  // initialising and loading are still reported through the platform's update, so a frame follows
  // each.
  void SetUp() override {
    PlatformScreensTest::SetUp();
    ads = platform->localAdverts();
    ASSERT_NE(ads, nullptr);
    ads->config().initDelay = 0.0;
    ads->config().loadDelay = 0.0;
    ads->config().displayTime = 0.0;  // only the close button ends it
    // The service keeps this pointer. TearDown ends the platform before the fixture's members go,
    // so rec outlives it.
    ads->setListener(&rec);
    ads->initialise();
    frame();
    ads->load(AdFormat::Interstitial, "inter");
    frame();
    ASSERT_TRUE(ads->isReady(AdFormat::Interstitial, "inter"));
    // Drops the reports of initialising and loading, so the tests count from show() onwards.
    rec.events.clear();
  }
  ui::AdvertCard& card() { return screens->advertCard(); }
  // A point near the screen's corner, outside the card but on its backdrop.
  Vec2 backdropCorner() const { return Vec2(20, 20); }
};

TEST_F(AdvertCardTest, ShowsOnShowAndSwallowsTouches) {
  Probe* below = gameButton();
  frame();
  EXPECT_FALSE(card().showing());
  // Shows that the corner does reach the game without a card, or the zero counts below would prove
  // nothing.
  EXPECT_EQ(ui->raycast(backdropCorner()), &below->gameObject());

  ads->show(AdFormat::Interstitial, "inter", "menu");
  // The card is up as soon as show() returns, with no frame in between, while the displayed report
  // is looked for after one.
  EXPECT_TRUE(card().showing());
  EXPECT_TRUE(ads->isShowing());
  frame();
  EXPECT_EQ(rec.count("displayed"), 1);
  EXPECT_EQ(textOf(card().root(), "Title"), "Advert");
  EXPECT_NE(textOf(card().root(), "Footer").find("menu"), std::string::npos);

  // Neither the dimmed backdrop nor the card lets a touch through.
  tap(backdropCorner());
  tap(centreOf(card().root()->findRecursive("Picture")), 1);
  frame();
  EXPECT_EQ(below->count(PointerKind::Down), 0);
  EXPECT_EQ(below->count(PointerKind::Click), 0);
  // Two taps were made, but the one on the backdrop is not an advert click.
  EXPECT_EQ(rec.count("clicked"), 1) << "a tap on the card body";
  EXPECT_TRUE(card().showing()) << "only the close button closes it";
  EXPECT_EQ(rec.count("hidden"), 0);
}

TEST_F(AdvertCardTest, CloseReportsClosedOnceAndHides) {
  Probe* below = gameButton();
  ads->show(AdFormat::Interstitial, "inter");
  frame();
  // Read while the card is up, so that the same pixel can be tapped after it has gone.
  Vec2 close = centreOf(&card().closeButton()->gameObject());
  tap(close);
  // The card hides within the click, before the platform has reported anything.
  EXPECT_FALSE(card().showing());
  frame();
  EXPECT_EQ(rec.count("hidden"), 1);
  EXPECT_FALSE(ads->isShowing());

  // The same spot again reaches the game, and nothing more is reported.
  tap(close);
  frame(3);
  EXPECT_EQ(rec.count("hidden"), 1);
  // This click comes from the second tap alone, because the first one, which closed the card, must
  // not have reached the game as well.
  EXPECT_EQ(below->count(PointerKind::Click), 1);

  // The next advert gets a fresh card that closes the same way.
  ads->load(AdFormat::Interstitial, "inter");
  frame(2);
  ads->show(AdFormat::Interstitial, "inter");
  EXPECT_TRUE(card().showing());
  // No frame has run since show(), so the touch has to find the new card in its very first frame,
  // at the old position.
  tap(close);
  frame();
  EXPECT_EQ(rec.count("hidden"), 2);
  EXPECT_EQ(rec.count("displayed"), 2);
}

TEST_F(AdvertCardTest, PressHeldWhenTheCardAppearsGetsOneCancelledUp) {
  Probe* below = gameButton();
  Vec2 at(200, 300);
  // The press begins on the game button and is still down when the card comes up over it.
  in->injectTouchDown(3, at);
  frame();
  ASSERT_EQ(below->count(PointerKind::Down), 1);
  ads->show(AdFormat::Interstitial, "inter");
  frame();
  ASSERT_EQ(below->count(PointerKind::Up), 1);
  EXPECT_TRUE(lastUp(*below).cancelled);
  // The finger lifts only now, over the card. The button already had its Up and must not get a
  // second one or a click.
  in->injectTouchUp(3, at);
  frame(2);
  EXPECT_EQ(below->count(PointerKind::Up), 1);
  EXPECT_EQ(below->count(PointerKind::Click), 0);
}

// The usual case: a game button's click asks for the advert while its own press is being
// released. That press still gets exactly one Up, and a second finger held elsewhere is
// cancelled.
TEST_F(AdvertCardTest, ShownFromAClickHandler) {
  GameObject* c = scene->createObject("CanvasGame");
  c->addComponent<RectTransform>();
  c->addComponent<Canvas>();
  GameObject* left = box(c, "Left", Vec2(0, 0), Vec2(400, 600));
  GameObject* right = box(c, "Right", Vec2(600, 0), Vec2(400, 600));
  // The advert is shown from inside the dispatch of the click, while the UI is still busy with
  // that same press.
  left->addComponent<Button>()->addListener([this] { ads->show(AdFormat::Interstitial, "inter"); });
  Probe* leftProbe = left->addComponent<Probe>();
  Probe* rightProbe = right->addComponent<Probe>();
  frame();

  Vec2 l = centreOf(left), r = centreOf(right);
  // Finger 1 rests on the right box throughout, while tap() below uses finger 0 on the left one.
  in->injectTouchDown(1, r);
  frame();
  tap(l);
  EXPECT_TRUE(card().showing());
  frame();
  // The press that opened the advert ends normally, with one Up and its click. The card's arrival
  // must not add a cancelled Up to it.
  EXPECT_EQ(leftProbe->count(PointerKind::Up), 1);
  EXPECT_EQ(leftProbe->count(PointerKind::Click), 1);
  ASSERT_EQ(rightProbe->count(PointerKind::Up), 1);
  EXPECT_TRUE(lastUp(*rightProbe).cancelled);
  in->injectTouchUp(1, r);
  frame();
  EXPECT_EQ(rightProbe->count(PointerKind::Click), 0);
}

TEST_F(AdvertCardTest, ClosesByItselfAfterItsTimeWithACountdown) {
  // Replaces the zero from SetUp, with which the card waits for its button. It has to be set
  // before show().
  ads->config().displayTime = 1.5;
  ads->show(AdFormat::Interstitial, "inter");
  frame();
  // Seconds are rounded up: just under 1.5 s are left, which reads as 2. After 60 more frames
  // about 0.8 s are left, which reads as 1.
  EXPECT_EQ(textOf(card().root(), "Countdown"), "Closes in 2 s");
  frame(60);  // two thirds of a second
  EXPECT_EQ(textOf(card().root(), "Countdown"), "Closes in 1 s");
  EXPECT_TRUE(card().showing());
  // That makes 151 frames, or about 1.68 s, which is past the 1.5 s set above.
  frame(90);
  EXPECT_FALSE(card().showing());
  EXPECT_EQ(rec.count("hidden"), 1);
  // Its close button is gone with it: tapping there reports nothing.
  tap(centreOf(&card().closeButton()->gameObject()));
  frame();
  EXPECT_EQ(rec.count("hidden"), 1);
}

TEST_F(AdvertCardTest, CardRemovedByOthersStillEndsTheAdvert) {
  ads->show(AdFormat::Interstitial, "inter");
  frame();
  // The card goes without its close button being used, as when other code clears the scene. The
  // service has to be told all the same, or it would go on showing an advert nobody can close.
  scene->destroy(card().root());
  frame(2);
  EXPECT_EQ(rec.count("hidden"), 1);
  EXPECT_FALSE(ads->isShowing());
  // The next advert builds the card again.
  ads->load(AdFormat::Interstitial, "inter");
  frame();
  ads->show(AdFormat::Interstitial, "inter");
  // Has to stop the test on failure, since the next line uses the button of the rebuilt card.
  ASSERT_TRUE(card().showing());
  tap(centreOf(&card().closeButton()->gameObject()));
  frame();
  EXPECT_EQ(rec.count("hidden"), 2);
}

TEST_F(AdvertCardTest, FitsOnScreenAtEveryShape) {
  // Shown once and then resized while open, so the card has to follow changes of the screen and
  // not just fit when it opens.
  ads->show(AdFormat::Interstitial, "inter");
  for (Vec2 screen : {Vec2(1080, 608), Vec2(2560, 1080), Vec2(1024, 768), Vec2(800, 600)}) {
    setScreen(screen);
    frame();
    ui->layoutNow();
    RectF cardRect = card().root()->findRecursive("Card")->getComponent<RectTransform>()->screenRect();
    RectF closeRect = card().closeButton()->gameObject().getComponent<RectTransform>()->screenRect();
    EXPECT_TRUE(within(cardRect, RectF(0, 0, screen.x, screen.y)))
        << screen.x << "x" << screen.y << ": " << cardRect.x << "," << cardRect.y << " " << cardRect.width << "x"
        << cardRect.height;
    // The button has to lie inside the card, and by the check above the card lies inside the
    // screen.
    EXPECT_TRUE(within(closeRect, cardRect));
    // The button must also be the topmost thing at its own centre, or it would be visible but
    // could not be pressed.
    EXPECT_EQ(ui->raycast(centreOf(&card().closeButton()->gameObject())), &card().closeButton()->gameObject());
  }
}

// ---- file picker --------------------------------------------------------------------------

// A 44-unit list row in pixels on a screen of this size.
float kRowPixels(Vec2 screen) { return 44.0f * screen.x / 1100.0f; }

class PickerScreenTest : public PlatformScreensTest {
 protected:
  fs::path files;
  // One entry for each answered request, in order. An empty string stands for a cancelled one.
  std::vector<std::string> answers;

  void SetUp() override {
    PlatformScreensTest::SetUp();
    files = tmp / "files";
    fs::create_directories(files / "sub");
    fs::create_directories(files / "Zeta folder");
    // Neither this folder nor the hidden file below may turn up in a list.
    fs::create_directories(files / ".hidden folder");
    // There is no Music folder here, and the test of the quick places expects no button for it.
    for (const char* place : {"Desktop", "Documents", "Downloads", "Pictures"})
      fs::create_directories(tmp / "home" / place);
    // The mix of capitals is deliberate: in plain byte order B.jpg would come before a.png, and
    // Zeta folder before sub.
    for (const char* f : {"a.png", "B.jpg", "photo.jpeg", "notes.txt", ".hidden.png", "archive.tar"})
      touchFile(files / f);
    touchFile(files / "sub" / "inner.png");
    touchFile(files / "sub" / "readme.txt");
    touchFile(tmp / "home" / "Pictures" / "cat.png");
    // The picker is replaced after the screens were installed, so the screen has to work with the
    // platform's current picker and not one kept from then.
    platform->setFilePicker(std::make_unique<BrowserFilePicker>(files, defaultQuickPlaces(tmp / "home", tmp / "data")));
  }
  ui::FilePickerScreen& screen() { return screens->filePicker(); }
  // The frame is part of the helper because the screen appears when the scene next runs. The
  // answer comes later, through the callback.
  void request(const std::string& filter) {
    platform->filePicker().request(filter, [this](const std::string& path) { answers.push_back(path); });
    frame();
  }
  // The names the screen lists, top to bottom.
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    // entryRow gives null past the last entry, which ends the loop.
    for (std::size_t i = 0; GameObject* row = screen().entryRow(i); ++i) {
      EXPECT_TRUE(row->activeInHierarchy());
      out.push_back(textOf(row, "Name"));
    }
    return out;
  }
  // Counts the active children of the list itself. Rows left over from a longer listing would show
  // here, though entryRow does not reach them.
  int activeRows() {
    GameObject* content = screen().root()->findRecursive("Content");
    int n = 0;
    for (std::size_t i = 0; i < content->childCount(); ++i) n += content->child(i)->activeSelf();
    return n;
  }
  std::string shownPath() { return textOf(screen().root()->findRecursive("Path"), "Label"); }
};

TEST_F(PickerScreenTest, HiddenUntilRequested) {
  frame();
  EXPECT_FALSE(screen().showing());
  // The canvas cannot be found before the first request, and must be there after it.
  EXPECT_EQ(ui->findCanvas("CanvasFilePicker"), nullptr);
  request("image/*");
  EXPECT_TRUE(screen().showing());
  Canvas* c = ui->findCanvas("CanvasFilePicker");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sortOrder(), canvas_order::kFilePicker);
  // It covers the game: a touch anywhere lands on the picker.
  EXPECT_TRUE(ui->raycast(Vec2(5, 5))->isChildOf(screen().root()));
}

TEST_F(PickerScreenTest, ListsFoldersFirstThenFilteredFiles) {
  struct Case {
    const char* filter;
    std::vector<std::string> names;
    const char* shown;
  };
  const Case cases[] = {
      {"image/*", {"sub", "Zeta folder", "a.png", "B.jpg", "photo.jpeg"}, "Showing .png, .jpg, .jpeg files"},
      {".txt", {"sub", "Zeta folder", "notes.txt"}, "Showing .txt files"},
      {"", {"sub", "Zeta folder", "a.png", "archive.tar", "B.jpg", "notes.txt", "photo.jpeg"}, "Showing all files"},
  };
  // Each round asks again without answering the round before, so the same open screen has to take
  // on the new filter. The shorter second list is what would leave stale rows.
  for (const Case& c : cases) {
    request(c.filter);
    ASSERT_TRUE(screen().showing()) << c.filter;
    EXPECT_EQ(listed(), c.names) << c.filter;
    EXPECT_EQ(activeRows(), int(c.names.size())) << "no stale rows for " << c.filter;
    EXPECT_EQ(textOf(screen().root()->findRecursive("Filter"), "Label"), c.shown);
    EXPECT_EQ(textOf(screen().entryRow(0), "Kind"), "Folder");
    EXPECT_EQ(shownPath(), files.string());
  }
  // The last listing is still up, and its third entry, after the two folders, is a.png.
  EXPECT_EQ(textOf(screen().entryRow(2), "Kind"), "PNG file");
  // Each new request cancelled the one before.
  EXPECT_EQ(answers, (std::vector<std::string>{"", ""}));
}

TEST_F(PickerScreenTest, EntersAFolderAndGoesUp) {
  request("image/*");
  tap(screen().entryRow(0));  // "sub"
  EXPECT_EQ(shownPath(), (files / "sub").string());
  EXPECT_EQ(listed(), std::vector<std::string>{"inner.png"});
  EXPECT_EQ(activeRows(), 1);
  // Opening a folder with a tap does not count as selecting it.
  EXPECT_FALSE(screen().selected().has_value());

  tap(&screen().upButton()->gameObject());
  EXPECT_EQ(shownPath(), files.string());
  EXPECT_EQ(listed().size(), 5u);
  EXPECT_TRUE(answers.empty()) << "browsing answers nothing";

  // Up stops at the top of the file system.
  platform->browserPicker()->browser()->open("/");
  // The folder was changed behind the screen's back, so it takes a frame for the screen to notice.
  // After taps on the screen itself the path is read at once.
  frame();
  EXPECT_EQ(shownPath(), "/");
  EXPECT_FALSE(screen().upButton()->interactable());
}

TEST_F(PickerScreenTest, ChooseReturnsTheSelectedPath) {
  request("image/*");
  ASSERT_FALSE(screen().chooseButton()->interactable());
  // A button that is not interactable must ignore the tap, and neither close the screen nor answer
  // with an empty path.
  tap(&screen().chooseButton()->gameObject());
  frame();
  EXPECT_TRUE(screen().showing()) << "nothing is selected yet";
  EXPECT_TRUE(answers.empty());

  // The index counts the folders too: sub, Zeta folder, a.png, B.jpg.
  tap(screen().entryRow(3));  // B.jpg
  ASSERT_TRUE(screen().selected().has_value());
  EXPECT_EQ(*screen().selected(), files / "B.jpg");
  EXPECT_EQ(textOf(screen().root(), "Selected"), "Selected: B.jpg");
  tap(screen().entryRow(2));  // a.png replaces it
  EXPECT_EQ(*screen().selected(), files / "a.png");
  EXPECT_TRUE(screen().chooseButton()->interactable());

  tap(&screen().chooseButton()->gameObject());
  // The screen hides within the click, and the answer is looked for after the next frame.
  EXPECT_FALSE(screen().showing());
  frame();
  EXPECT_EQ(answers, std::vector<std::string>{(files / "a.png").string()});
  // The extra frames would show an answer that is sent more than once.
  frame(3);
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(PickerScreenTest, CancelReturnsEmpty) {
  request(".txt");
  // Row 2 is notes.txt, after the two folders. Cancelling has to answer with the empty string even
  // so.
  tap(screen().entryRow(2));  // a selection does not matter
  tap(&screen().cancelButton()->gameObject());
  EXPECT_FALSE(screen().showing());
  frame(2);
  EXPECT_EQ(answers, std::vector<std::string>{""});

  // The next request opens afresh, with nothing selected.
  request(".txt");
  EXPECT_TRUE(screen().showing());
  EXPECT_FALSE(screen().selected().has_value());
  EXPECT_FALSE(screen().chooseButton()->interactable());
}

TEST_F(PickerScreenTest, FollowsANewRequestMadeWhileOpen) {
  request("image/*");
  tap(screen().entryRow(0));  // into "sub"
  // The sub folder holds no folders of its own, so row 0 is now a file, and this tap selects
  // instead of opening.
  tap(screen().entryRow(0));  // select inner.png
  ASSERT_TRUE(screen().selected().has_value());
  request(".txt");
  // The empty answer belongs to the first request, which the second one cancelled.
  EXPECT_EQ(answers, std::vector<std::string>{""});
  // It opens where the user left off, with the new filter.
  EXPECT_EQ(shownPath(), (files / "sub").string());
  EXPECT_EQ(listed(), std::vector<std::string>{"readme.txt"});
  // The selected picture does not match the new filter, so keeping it would let Choose return a
  // file that is not listed.
  EXPECT_FALSE(screen().selected().has_value());
}

TEST_F(PickerScreenTest, QuickPlacesOpenTheirFolder) {
  request("image/*");
  GameObject* pictures = screen().placeButton("Pictures");
  ASSERT_NE(pictures, nullptr);
  EXPECT_NE(screen().placeButton("Home"), nullptr);
  EXPECT_NE(screen().placeButton("Game data"), nullptr);
  EXPECT_EQ(screen().placeButton("Music"), nullptr);
  tap(pictures);
  EXPECT_EQ(shownPath(), (tmp / "home" / "Pictures").string());
  EXPECT_EQ(listed(), std::vector<std::string>{"cat.png"});
  // The mark is the alpha of the button's image: above zero for the open place and exactly zero
  // for the others.
  EXPECT_GT(pictures->getComponent<UiImage>()->color().a, 0.0f) << "the current place is marked";
  EXPECT_EQ(screen().placeButton("Home")->getComponent<UiImage>()->color().a, 0.0f);
}

TEST_F(PickerScreenTest, UnreadableFolderShowsAMessage) {
  request("image/*");
  GameObject* message = screen().root()->findRecursive("Message");
  EXPECT_FALSE(message->activeSelf());
  // The data folder is not made until something is written.
  tap(screen().placeButton("Game data"));
  EXPECT_EQ(activeRows(), 0);
  ASSERT_TRUE(message->activeSelf());
  EXPECT_NE(message->getComponent<UiText>()->text().find("cannot be opened"), std::string::npos);
  // Up has to work in a folder that cannot be opened, or the user would be stuck there.
  EXPECT_TRUE(screen().upButton()->interactable());
  tap(&screen().upButton()->gameObject());
  EXPECT_FALSE(message->activeSelf());
  // The data folder lies directly in the temporary folder, so one step up leads there.
  EXPECT_EQ(shownPath(), tmp.string());

  // An empty folder says so.
  fs::create_directories(tmp / "empty");
  platform->browserPicker()->browser()->open(tmp / "empty");
  // The folder was opened on the browser directly, so the screen needs a frame to catch up.
  frame();
  ASSERT_TRUE(message->activeSelf());
  EXPECT_EQ(message->getComponent<UiText>()->text(), "No folders or matching files here.");
}

TEST_F(PickerScreenTest, LongNamesAreShortenedToFit) {
  // With its extension the name has 144 characters, under the 255 that common file systems allow,
  // but much too wide for a row.
  const std::string stem(140, 'n');
  touchFile(files / (stem + ".png"));
  request("image/*");
  GameObject* row = screen().entryRow(4);  // after sub, Zeta folder, a.png, B.jpg
  ASSERT_NE(row, nullptr);
  ui->layoutNow();
  UiText* name = row->findRecursive("Name")->getComponent<UiText>();
  const std::string& shown = name->text();
  EXPECT_NE(shown.find("..."), std::string::npos);
  // The cut leaves the end of the name alone, so the kind of file can still be read.
  EXPECT_EQ(shown.substr(shown.size() - 4), ".png");
  ASSERT_NE(name->font(), nullptr);
  EXPECT_LE(name->font()->measureWidth(shown, name->fontSize()), name->rectTransform()->width());
  // Sets a lower bound: a text cut to just a few letters would also fit, but would be of little
  // use.
  EXPECT_GT(name->font()->measureWidth(shown, name->fontSize()), 0.8f * name->rectTransform()->width())
      << "shortened no more than needed";
  // Choosing it still answers the full path.
  tap(row);
  tap(&screen().chooseButton()->gameObject());
  frame();
  EXPECT_EQ(answers, std::vector<std::string>{(files / (stem + ".png")).string()});
}

TEST_F(PickerScreenTest, DraggingTheListScrollsWithoutSelecting) {
  // Both folders need more entries than fit, because the second half of the test compares scroll
  // positions between them.
  for (int i = 0; i < 40; ++i) {
    touchFile(files / ("shot" + std::to_string(100 + i) + ".png"));
    touchFile(tmp / "home" / "Pictures" / ("cat" + std::to_string(100 + i) + ".png"));
  }
  request("image/*");
  RectTransform* content = screen().root()->findRecursive("Content")->getComponent<RectTransform>();
  // The drag begins on a file row, where a plain tap would select it.
  Vec2 at = centreOf(screen().entryRow(4));
  in->injectTouchDown(0, at);
  frame();
  // Six steps of 25 pixels make 150, about 153 units at this screen size. The check for more than
  // 100 leaves room for the distance that goes by before a drag is recognised.
  for (int i = 1; i <= 6; ++i) {
    in->injectTouchMove(0, at + Vec2(0, 25.0f * float(i)));
    frame();
  }
  in->injectTouchUp(0, at + Vec2(0, 150));
  frame();
  EXPECT_GT(content->anchoredPosition().y, 100.0f);
  EXPECT_FALSE(screen().selected().has_value());

  // Another folder starts at the top again.
  frame(30);
  tap(screen().placeButton("Pictures"));
  ui->layoutNow();
  // The position has to be exactly zero, though the new folder is long enough to keep the old
  // offset.
  EXPECT_EQ(content->anchoredPosition().y, 0.0f);
}

TEST_F(PickerScreenTest, PressHeldWhenThePickerAppearsIsCancelled) {
  Probe* below = gameButton();
  in->injectTouchDown(2, Vec2(500, 300));
  frame();
  request("image/*");
  // request() has already run a frame, so the cancelled Up is there without another one.
  ASSERT_EQ(below->count(PointerKind::Up), 1);
  EXPECT_TRUE(lastUp(*below).cancelled);
  in->injectTouchUp(2, Vec2(500, 300));
  frame();
  EXPECT_EQ(below->count(PointerKind::Up), 1);
  EXPECT_EQ(below->count(PointerKind::Click), 0);
}

TEST_F(PickerScreenTest, FitsOnScreenAtEveryShape) {
  request("image/*");
  auto rectOf = [&](const char* name) {
    GameObject* o = screen().root()->findRecursive(name);
    EXPECT_NE(o, nullptr) << name;
    // A missing part is reported by the check above. The empty rectangle merely lets the loop
    // carry on without following a null pointer.
    return o ? o->getComponent<RectTransform>()->screenRect() : RectF();
  };
  // The comparisons are strict, so parts that share an edge do not count as overlapping.
  auto overlaps = [](const RectF& a, const RectF& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (Vec2 size : {Vec2(1080, 608), Vec2(2560, 1080), Vec2(1024, 768), Vec2(1080, 1920 * 0.5f)}) {
    // The request stays open while the size changes, so the layout of the open screen is what has
    // to adapt.
    setScreen(size);
    frame();
    ui->layoutNow();
    const RectF shown(0, 0, size.x, size.y);
    const char* parts[] = {"Title", "Filter", "Places", "Up", "Path", "Entries", "Selected", "Cancel", "Choose"};
    for (std::size_t i = 0; i < std::size(parts); ++i) {
      EXPECT_TRUE(within(rectOf(parts[i]), shown)) << parts[i] << " at " << size.x << "x" << size.y;
      // Starting at i + 1 compares each pair once and no part with itself: nine parts give 36
      // pairs.
      for (std::size_t j = i + 1; j < std::size(parts); ++j) {
        EXPECT_FALSE(overlaps(rectOf(parts[i]), rectOf(parts[j])))
            << parts[i] << " / " << parts[j] << " at " << size.x << "x" << size.y;
      }
    }
    // Three rows are 129.6 pixels at a width of 1080. The limit grows with the width, so the wide
    // 2560 x 1080 screen asks for 307.2.
    EXPECT_GT(rectOf("Entries").height, 3.0f * kRowPixels(size)) << "room for a few rows";
    // The places all fit in their panel.
    EXPECT_TRUE(
        within(screen().placeButton("Game data")->getComponent<RectTransform>()->screenRect(), rectOf("Places")))
        << size.x << "x" << size.y;
  }
}

TEST_F(PickerScreenTest, FieldBeingEditedBelowLetsGo) {
  GameObject* c = scene->createObject("CanvasGame");
  c->addComponent<RectTransform>();
  c->addComponent<Canvas>();
  GameObject* f = box(c, "Field", Vec2(100, 100), Vec2(300, 50));
  auto* field = f->addComponent<InputField>();
  GameObject* t = scene->createObject("Text", f);
  t->addComponent<RectTransform>()->stretchToParent();
  field->setTextComponent(t->addComponent<UiText>());
  auto ends = std::make_shared<int>(0);  // the field may end its edit as the scene goes
  field->onEndEdit().subscribe([ends](const std::string&) { ++*ends; });
  frame();
  tap(centreOf(f));
  ASSERT_TRUE(field->focused());

  request("image/*");
  // The field loses its focus when the picker opens, and not when the next touch lands.
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(*ends, 1);
  in->injectText("abc");
  frame();
  // Typing goes to the focused field, so text sent while the picker is open must leave this one
  // empty.
  EXPECT_EQ(field->text(), "");
}

TEST_F(PickerScreenTest, AnswerFromElsewhereHidesTheScreen) {
  request("image/*");
  // The request is ended on the picker itself and not through the screen's Cancel button, so the
  // screen has to see for itself that nothing is pending any more.
  platform->browserPicker()->cancel();
  frame();
  EXPECT_FALSE(screen().showing());
  EXPECT_EQ(answers, std::vector<std::string>{""});
}

}  // namespace
