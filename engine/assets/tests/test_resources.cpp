/*
 * Drives the asset code against small folders written on the spot and checks which file a resource
 * path leads to, what text comes back and which log lines appear. A path is normalised first, then
 * matched to a file by asset kind, then loaded and remembered, so later requests give the same
 * object until the caches are cleared. The root folder, the caches and the load queue are shared
 * by the whole process. Tests that touch them therefore reset them before or after use. The last
 * two tests check UTF-8 and CSV text held in memory.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/assets/resources.hpp"
#include "engine/assets/textasset.hpp"
#include "engine/core/log.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::TempAssets;
using Strings = std::vector<std::string>;

size_t countLines(const log::Capture& cap, log::Level level, std::string_view text) {
  size_t n = 0;
  for (auto& l : cap.lines())
    if (l.level == level && l.text.find(text) != std::string::npos) ++n;
  return n;
}

// TearDown runs before the members are destroyed, so the shared root and caches stop referring to
// the temporary folder before `dir` goes away. Without the reset, a later test could read this
// one's files.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.use(); }
  void TearDown() override {
    Resources::setRoot({});
    Resources::clearCaches();
  }
  TempAssets dir;
};

TEST(ResourcePaths, NormaliseAndRefuseEscapes) {
  const std::vector<std::pair<const char*, const char*>> good = {
      {"dataItems", "dataItems"},
      {"Effects/effectBlood", "Effects/effectBlood"},
      {"a//b/./c", "a/b/c"},
      {"a\\b", "a/b"},
      {"./a", "a"},
      {"a/", "a"},
      {"a/...b", "a/...b"},
      {"UI/flags", "UI/flags"},
  };
  for (auto& [in, out] : good) {
    SCOPED_TRACE(in);
    // The result is dereferenced on the next line, so a refused path has to stop the test here.
    ASSERT_TRUE(Resources::normalize(in));
    EXPECT_EQ(*Resources::normalize(in), out);
  }
  // A ".." is refused even where it would stay inside the root: "a/../b" is not turned into "b".
  // "." and "./" reduce to nothing and are refused like the empty path.
  for (const char* bad : {"", "/etc/passwd", "\\abs", "../x", "a/../b", "a/..", "a\\..\\..\\b", "C:/x", ".", "./"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Resources::normalize(bad));
  }
  // The explicit length keeps the NUL byte in the view. Built from the bare literal, the view
  // would end at "a", which is a valid path.
  EXPECT_FALSE(Resources::normalize(std::string_view("a\0b", 3)));
}

TEST(ResourcePaths, RootComesFromSettingThenEnvironmentThenBuild) {
  const char* old = getenv("TUMBLE_ASSETS");
  // Copied at once, because the pointer from getenv may stop being valid when the variable is
  // changed below.
  std::string saved = old ? old : "";
  Resources::setRoot({});
  unsetenv("TUMBLE_ASSETS");
  EXPECT_EQ(Resources::root(), fs::path(TUMBLE_ASSETS_DIR));
  setenv("TUMBLE_ASSETS", "/from/env", 1);
  EXPECT_EQ(Resources::root(), fs::path("/from/env"));
  Resources::setRoot("/from/flag");
  EXPECT_EQ(Resources::root(), fs::path("/from/flag"));
  // An empty path withdraws the setting rather than becoming the root, so the environment value
  // shows through again.
  Resources::setRoot({});
  EXPECT_EQ(Resources::root(), fs::path("/from/env"));
  if (old) setenv("TUMBLE_ASSETS", saved.c_str(), 1);
  else unsetenv("TUMBLE_ASSETS");
}

// Each name drops the winner of the one before: t1 has csv, txt and json and gives csv, t2 lacks
// csv and gives txt, t3 has json alone. The sounds step down the same way.
TEST_F(ResourcesTest, EachKindTriesItsExtensionsInOrder) {
  dir.write("t1.csv", "csv");
  dir.write("t1.txt", "txt");
  dir.write("t1.json", "{}");
  dir.write("t2.txt", "txt");
  dir.write("t2.json", "{}");
  dir.write("t3.json", "{}");
  dir.write("s1.sound.json", "{}");
  dir.write("s1.wav", "");
  dir.write("s1.ogg", "");
  dir.write("s2.wav", "");
  dir.write("s2.ogg", "");
  dir.write("s3.ogg", "");
  dir.write("flags.sheet.json", "{}");
  // An empty file name means nothing may be found. flags.sheet.json ends in .json, yet a Template
  // lookup must miss it both as "flags" and as "flags.sheet".
  const std::vector<std::tuple<AssetKind, const char*, const char*>> cases = {
      {AssetKind::Text, "t1", "t1.csv"},         {AssetKind::Text, "t2", "t2.txt"},
      {AssetKind::Text, "t3", "t3.json"},        {AssetKind::Template, "t1", "t1.json"},
      {AssetKind::Sound, "s1", "s1.sound.json"}, {AssetKind::Sound, "s2", "s2.wav"},
      {AssetKind::Sound, "s3", "s3.ogg"},        {AssetKind::Sheet, "flags", "flags.sheet.json"},
      {AssetKind::Template, "flags", ""},        {AssetKind::Template, "flags.sheet", ""},
      {AssetKind::Text, "nothing", ""},          {AssetKind::Text, "../assets/t1", ""},
  };
  for (auto& [kind, path, file] : cases) {
    SCOPED_TRACE(path);
    fs::path found = Resources::find(path, kind);
    if (*file) EXPECT_EQ(found, dir.root() / file);
    else EXPECT_TRUE(found.empty()) << found;
  }
}

TEST_F(ResourcesTest, ListsResourcePathsOfAKind) {
  dir.write("b.json", "{}");
  dir.write("Objects/knife.json", "{}");
  dir.write("Objects/knife.csv", "");
  dir.write("UI/flags.sheet.json", "{}");
  dir.write("Audio/hit.sound.json", "{}");
  dir.write("Audio/hit.wav", "");
  // The order is by byte value, so the capital O of "Objects/knife" comes before "b". Sheets and
  // sounds also end in .json but must not be listed as templates.
  EXPECT_EQ(Resources::list(AssetKind::Template), (Strings{"Objects/knife", "b"}));
  EXPECT_EQ(Resources::list(AssetKind::Sheet), (Strings{"UI/flags"}));
  // hit.sound.json and hit.wav are two files for one resource, so the path is listed once.
  EXPECT_EQ(Resources::list(AssetKind::Sound), (Strings{"Audio/hit"}));
  EXPECT_TRUE(isTemplateFileName("knife.json"));
  EXPECT_FALSE(isTemplateFileName("flags.sheet.json"));
  EXPECT_FALSE(isTemplateFileName("hit.sound.json"));
  EXPECT_FALSE(isTemplateFileName("table.csv"));
}

TEST_F(ResourcesTest, DisplayNameStartsAtTheRootFolder) {
  EXPECT_EQ(Resources::displayName(dir.root() / "Objects" / "knife.json"), "assets/Objects/knife.json");
  // Joining an empty name adds a trailing separator, which leaves the root path without a last
  // component. The display name must still begin with "assets".
  Resources::setRoot(dir.root() / "");
  EXPECT_EQ(Resources::displayName(dir.root() / "Objects" / "knife.json"), "assets/Objects/knife.json");
  EXPECT_EQ(Resources::displayName("/elsewhere/x.json"), "/elsewhere/x.json");
}

TEST_F(ResourcesTest, TextLoadsOnceAndIsCached) {
  dir.write("dataItems.csv", "\xEF\xBB\xBFid,name\n1,knife\n");
  TextAssetPtr a = TextAssets::load("dataItems");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text, "id,name\n1,knife\n");  // no byte-order mark
  EXPECT_EQ(a->path, "dataItems");
  EXPECT_EQ(a->file, dir.root() / "dataItems.csv");

  dir.write("dataItems.csv", "changed");
  // Comparing pointers shows that the rewritten file was not read again. "./dataItems" hits the
  // same entry because the path is normalised before the lookup.
  EXPECT_EQ(TextAssets::load("dataItems"), a);
  EXPECT_EQ(TextAssets::load("./dataItems"), a);
  EXPECT_EQ(TextAssets::text("dataItems"), "id,name\n1,knife\n");

  Resources::clearCaches();
  EXPECT_EQ(TextAssets::text("dataItems"), "changed");
}

TEST_F(ResourcesTest, MissingTextIsEmptyWithOneWarning) {
  log::Capture cap;
  EXPECT_EQ(TextAssets::load("dataNothing"), nullptr);
  EXPECT_EQ(TextAssets::text("dataNothing"), "");
  EXPECT_EQ(TextAssets::text("dataNothing"), "");
  EXPECT_EQ(TextAssets::text("./dataNothing"), "");
  // Four requests in two spellings give one line, so a miss is remembered under the normalised
  // path and shared by load and text.
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, log::Level::Warn);
  EXPECT_EQ(cap.lines()[0].text, "missing text resource \"dataNothing\"");
}

TEST_F(ResourcesTest, PathsLeavingTheRootAreRefused) {
  fs::create_directories(dir.root() / "inner");
  // The file really exists one level above the new root, so a null result for "../secret" comes
  // from the refusal and not from a missing file.
  dir.write("secret.txt", "secret");
  Resources::setRoot(dir.root() / "inner");
  Resources::clearCaches();
  log::Capture cap;
  for (const char* path : {"../secret", "/etc/hostname", "inner/../../secret"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(TextAssets::load(path), nullptr);
    EXPECT_EQ(TextAssets::text(path), "");
    EXPECT_EQ(countLines(cap, log::Level::Warn, "refused text resource path \"" + std::string(path) + "\""), 1u);
  }
}

TEST_F(ResourcesTest, BrokenUtf8IsKeptAndWarnedWithItsLine) {
  // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte. The text is still
  // delivered unchanged.
  dir.write("broken.txt", "fine\nbad \xC3\x28 here\n");
  log::Capture cap;
  TextAssetPtr a = TextAssets::load("broken");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text, "fine\nbad \xC3\x28 here\n");
  EXPECT_EQ(countLines(cap, log::Level::Warn, "assets/broken.txt: line 2: text is not valid UTF-8"), 1u);
}

TEST_F(ResourcesTest, AsynchronousTextCompletesAtTheNextDrain) {
  dir.write("dataAction.csv", "a,b\n");
  // The queue is shared, so jobs left by earlier tests are run first. Otherwise the exact counts
  // of 2 below could be off.
  LoadQueue::drain();
  auto req = TextAssets::loadAsync("dataAction");
  auto missing = TextAssets::loadAsync("dataNone");
  EXPECT_FALSE(req->done());
  EXPECT_EQ(LoadQueue::pending(), 2u);
  EXPECT_EQ(LoadQueue::drain(), 2u);
  ASSERT_TRUE(req->done());
  ASSERT_TRUE(req->result());
  EXPECT_EQ(req->result()->text, "a,b\n");
  EXPECT_TRUE(missing->done());
  EXPECT_EQ(missing->result(), nullptr);
}

// A drain handles just the jobs present when it starts, so a job that queues another cannot keep
// it running. The return value is the number of jobs run.
TEST(LoadQueueTest, JobsQueuedWhileDrainingWaitForTheNextDrain) {
  LoadQueue::drain();
  std::vector<int> ran;
  LoadQueue::push([&] {
    ran.push_back(1);
    LoadQueue::push([&] { ran.push_back(2); });
  });
  EXPECT_EQ(LoadQueue::drain(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{1}));
  EXPECT_EQ(LoadQueue::drain(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(LoadQueue::drain(), 0u);
}

// The result is the byte offset where the bad sequence starts, not where it goes wrong: "ok"
// followed by a cut-off sequence gives 2. Valid text gives npos.
TEST(Utf8, FindsTheFirstInvalidSequence) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"plain ascii", std::string::npos},
      {"\xE2\x82\xAC euro", std::string::npos},
      {"\xF0\x9F\x98\x80 face", std::string::npos},
      {"\xF4\x8F\xBF\xBF last", std::string::npos},
      {"ab\xC0\xAF", 2},           // overlong '/'
      {"\xE0\x80\xAF", 0},         // overlong three-byte
      {"x\xED\xA0\x80", 1},        // surrogate
      {"\xF4\x90\x80\x80", 0},     // past U+10FFFF
      {"ok\xE2\x82", 2},           // cut short
      {"\x80", 0},                 // stray continuation
      {"\xC3\x28", 0},             // bad continuation
      {"\xF8\x88\x80\x80\x80", 0}  // five-byte form
  };
  for (auto& [text, at] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_EQ(findInvalidUtf8(text), at);
  }
}

TEST(Csv, CheckFindsWhatMakesATableUnreadable) {
  const std::vector<std::pair<std::string, Strings>> cases = {
      {"", {}},
      {"id,name\n1,knife\n", {}},
      {"\xEF\xBB\xBFid,name\r\n1,knife\r\n", {}},
      {"id,notes\n1,\"a, b\nstill \"\"quoted\"\" \\\" here\"\n2,x\n", {}},
      {"\n\nid,name\n", {}},
      {"id,name,id\n1,2,3\n", {"line 1: the header names column \"id\" twice"}},
      {"\r\nid,,x,,y,\n", {"line 2: the header names column \"\" twice"}},
      {"id,name\n1,knife\n2,\"open\n3,x\n", {"line 3: a quoted cell never closes"}},
      {"id\r\n1\r\n\xFF\r\n", {"line 3: text is not valid UTF-8"}},
      {"id\r2\r\"x", {"line 3: a quoted cell never closes"}},
  };
  for (auto& [text, problems] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_EQ(checkCsv(text), problems);
  }
}

}  // namespace
}  // namespace engine
