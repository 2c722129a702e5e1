/*
 * Exercises choosing a file inside the program: turning a filter string into extensions,
 * shortening names, browsing folders, and the pickers that answer a request through a callback.
 * The browser tests run on a small tree written to disk afresh for each test, and the picker tests
 * inherit that tree. A choice, a cancel or a replacing request settles the answer, but the
 * callback runs in the next update, so the tests call update before they look at the results. The
 * scripted picker keeps the same timing with answers prepared in advance.
 */
#include "engine/platform/file_picker.hpp"

#include <gtest/gtest.h>

#include "engine/platform/files.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A trailing slash marks folders, so one comparison checks order, kind and name together.
std::vector<std::string> names(const FileBrowser& b) {
  std::vector<std::string> out;
  for (const auto& e : b.entries()) out.push_back(e.folder ? e.name + "/" : e.name);
  return out;
}

TEST(FileFilter, ParseTable) {
  struct Case {
    const char* filter;
    std::vector<std::string> exts;
  };
  const Case cases[] = {
      {"image/*", {".png", ".jpg", ".jpeg"}},
      {".tumblemob", {".tumblemob"}},
      {"png; .JPG ,*.txt", {".png", ".jpg", ".txt"}},
      {"image/png,image/*", {".png", ".jpg", ".jpeg"}},
      {"", {}},
      {"*", {}},
      {".png,*/*", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FileFilter::parse(c.filter).extensions, c.exts) << c.filter;
}

TEST(FileFilter, ImagesAcceptPngAndJpegOnly) {
  FileFilter f = FileFilter::parse("image/*");
  EXPECT_TRUE(f.accepts("/x/a.png"));
  EXPECT_TRUE(f.accepts("/x/b.JPG"));
  EXPECT_TRUE(f.accepts("c.jpeg"));
  EXPECT_FALSE(f.accepts("notes.txt"));
  // A bare name that merely equals an extension has no dot, so it does not match.
  EXPECT_FALSE(f.accepts("png"));
  EXPECT_TRUE(FileFilter::parse("").accepts("anything.bin"));
}

TEST(ShortenName, KeepsEndsAndCodePoints) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  };
  // The limit counts code points, not bytes, and includes the three dots. The tail keeps two
  // characters plus the extension and the head takes the rest: for 29 that is 14 + 3 + 12. An
  // extension too long for the limit is itself cut, and a limit of 3 leaves no room for dots.
  const Case cases[] = {
      {"short.png", 20, "short.png"},
      {"a_very_long_name_of_my_map.tumblemob", 29, "a_very_long_na...ap.tumblemob"},
      {"abcdefghijklmnopqrstuvwxyz", 10, "abcde...yz"},
      {"ёжикёжикёжикёжик.png", 12, "ёжи...ик.png"},
      {"x.verylongextension", 10, "x.v...sion"},
      {"abcdef", 3, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortenName(c.in, c.max), c.out) << c.in;
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writing a file also creates its missing parent folders, which is how pics, Docs, aaa and
    // .cache come to exist.
    for (const char* f : {"zeta.PNG", "alpha.jpg", "Beta.jpeg", "notes.txt", ".secret.png", "pics/inner.png",
                          "Docs/readme.txt", "aaa/x.png", ".cache/c.png"})
      ASSERT_TRUE(files::writeText(tmp / f, "x"));
  }
  testing::TempFolder tmp;
};

TEST_F(BrowserTest, FoldersFirstThenMatchingFilesCaseInsensitive) {
  FileBrowser b(FileFilter::parse("image/*"), {});
  b.open(tmp.path());
  EXPECT_TRUE(b.message().empty());
  // The filter applies to files alone, so Docs is listed though it holds no image. Plain byte
  // order would put "Docs" before "aaa"; hidden entries are left out.
  EXPECT_EQ(names(b), (std::vector<std::string>{"aaa/", "Docs/", "pics/", "alpha.jpg", "Beta.jpeg", "zeta.PNG"}));
}

TEST_F(BrowserTest, EnterUpAndPathOf) {
  FileBrowser b(FileFilter::parse(".png"), {});
  b.open(tmp.path());
  // The index calls below rely on pics being third, after aaa and Docs, so the test stops here if
  // the order differs.
  ASSERT_EQ(b.entries()[2].name, "pics");
  EXPECT_FALSE(b.pathOf(2));  // a folder is not a choice
  EXPECT_FALSE(b.enter(99));
  ASSERT_TRUE(b.enter(2));
  EXPECT_EQ(b.folder(), tmp / "pics");
  EXPECT_EQ(names(b), std::vector<std::string>{"inner.png"});
  EXPECT_EQ(b.pathOf(0).value(), tmp / "pics/inner.png");
  EXPECT_FALSE(b.enter(0));  // a file cannot be entered
  ASSERT_TRUE(b.up());
  EXPECT_EQ(b.folder(), tmp.path());
  // The root has no parent, so going up is refused.
  b.open("/");
  EXPECT_FALSE(b.canGoUp());
  EXPECT_FALSE(b.up());
}

TEST_F(BrowserTest, UnreadableFolderShowsAMessage) {
  FileBrowser b(FileFilter{}, {});
  // A failed open still leaves a place to go up from, and reaching a readable folder clears the
  // message.
  b.open(tmp / "does-not-exist");
  EXPECT_TRUE(b.entries().empty());
  EXPECT_FALSE(b.message().empty());
  EXPECT_TRUE(b.up());  // the way back still works
  EXPECT_TRUE(b.message().empty());
}

TEST_F(BrowserTest, QuickPlacesListOnlyExistingFolders) {
  // Downloads has to exist beforehand to be listed; it comes between the home folder and the data
  // folder.
  ASSERT_TRUE(files::createFolders(tmp / "Downloads"));
  auto places = defaultQuickPlaces(tmp.path(), "/data/tumble");
  std::vector<std::string> labels;
  for (const auto& p : places) labels.push_back(p.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Home", "Downloads", "Game data"}));
  EXPECT_EQ(places[1].path, tmp / "Downloads");
}

class PickerTest : public BrowserTest {
 protected:
  // The callback holds a reference to the vector, so the vector must still exist whenever an
  // update can deliver an answer.
  PickCallback record(std::vector<std::string>& out) {
    return [&out](const std::string& path) { out.push_back(path); };
  }
};

TEST_F(PickerTest, ChoiceArrivesOnUpdateOnly) {
  BrowserFilePicker picker(tmp.path(), {});
  std::vector<std::string> got;
  picker.request("image/*", record(got));
  ASSERT_TRUE(picker.isOpen());
  FileBrowser* b = picker.browser();
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(picker.choose(0));  // "aaa" is a folder
  EXPECT_TRUE(picker.isOpen());
  // Three folders come first, so index 3 is the first file. Choosing closes the picker at once
  // while the answer waits for update.
  ASSERT_TRUE(picker.choose(3));
  EXPECT_FALSE(picker.isOpen());
  EXPECT_TRUE(got.empty());
  picker.update();
  EXPECT_EQ(got, std::vector<std::string>{(tmp / "alpha.jpg").string()});
  // A second update must not deliver the same answer again.
  picker.update();
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(PickerTest, CancelAndSecondRequestGiveEmptyPaths) {
  BrowserFilePicker picker(tmp.path(), {});
  std::vector<std::string> first, second, third;
  picker.request("image/*", record(first));
  picker.request(".txt", record(second));  // cancels the first
  ASSERT_TRUE(picker.isOpen());
  EXPECT_EQ(names(*picker.browser()), (std::vector<std::string>{"aaa/", "Docs/", "pics/", "notes.txt"}));
  picker.cancel();
  // One update delivers both pending answers: the replaced request and the cancelled one each get
  // an empty path.
  picker.update();
  EXPECT_EQ(first, std::vector<std::string>{""});
  EXPECT_EQ(second, std::vector<std::string>{""});
  // A request made from inside an answer opens normally.
  picker.request("image/*", [&](const std::string&) { picker.request(".txt", record(third)); });
  picker.cancel();
  picker.update();
  // The callback opened this request while update was still running, so update must not close or
  // lose it on its way out.
  EXPECT_TRUE(picker.isOpen());
  EXPECT_TRUE(picker.choosePath(tmp / "notes.txt"));
  picker.update();
  EXPECT_EQ(third, std::vector<std::string>{(tmp / "notes.txt").string()});
}

TEST_F(PickerTest, ChoosePathChecksTheFilter) {
  BrowserFilePicker picker(tmp.path(), {});
  std::vector<std::string> got;
  picker.request("image/*", record(got));
  EXPECT_FALSE(picker.choosePath(tmp / "notes.txt"));
  // This name passes the filter but no such file exists; after either refusal the request stays
  // open.
  EXPECT_FALSE(picker.choosePath(tmp / "missing.png"));
  EXPECT_TRUE(picker.isOpen());
}

TEST_F(PickerTest, NextRequestStartsWhereTheUserLeftOff) {
  BrowserFilePicker picker(tmp / "missing", {{"Home", tmp.path()}});
  picker.request("", {});
  EXPECT_EQ(picker.browser()->folder(), tmp.path());  // a missing start falls back to a place
  ASSERT_TRUE(picker.browser()->enter(1));            // Docs
  picker.cancel();
  // The last folder is remembered even though the earlier request ended in a cancel.
  picker.request("", {});
  EXPECT_EQ(picker.browser()->folder(), tmp / "Docs");
}

TEST(ScriptedFilePicker, AnswersInOrderAndHonoursHold) {
  ScriptedFilePicker picker;
  std::vector<std::string> got;
  auto rec = [&](const std::string& p) { got.push_back(p); };
  picker.pushAnswer("/a.png");
  picker.request("image/*", rec);
  EXPECT_TRUE(picker.isOpen());
  EXPECT_TRUE(got.empty());
  picker.update();
  picker.request(".tumblemob", rec);  // no answer left: a cancel
  picker.update();
  EXPECT_EQ(got, (std::vector<std::string>{"/a.png", ""}));
  EXPECT_EQ(picker.requestedFilters(), (std::vector<std::string>{"image/*", ".tumblemob"}));

  got.clear();
  // With hold on, update leaves a request open until answerNow or a newer request settles it.
  picker.setHold(true);
  picker.request("a", rec);
  picker.update();
  EXPECT_TRUE(got.empty());
  picker.request("b", rec);  // cancels the held one
  picker.update();
  picker.answerNow("/b.txt");
  picker.update();
  // The empty path belongs to "a", cancelled when "b" arrived; "b" stayed held through the update
  // and got the explicit answer.
  EXPECT_EQ(got, (std::vector<std::string>{"", "/b.txt"}));

  // Starting from true proves that the callback ran, since a refusal must turn it false.
  // Permission answers arrive without an update.
  bool answer = true;
  picker.setPermission(false);
  picker.requestPermission([&](bool granted) { answer = granted; });
  EXPECT_FALSE(answer);
  EXPECT_FALSE(picker.hasPermission());
  BrowserFilePicker real("/", {});
  real.requestPermission([&](bool granted) { answer = granted; });
  EXPECT_TRUE(answer);
}

}  // namespace
}  // namespace engine
