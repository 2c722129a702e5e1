/*
 * Checks reading, writing, listing and naming of files, with most weight on what is left on disk
 * when something goes wrong. A write puts the new content in a temporary file beside the target
 * and then renames it into place, so readers find either the old version or the new one. A hook
 * called just before the rename lets the tests fail or kill a write at that point. Failures come
 * back as a false or empty result, with an optional error text that names the path.
 */
#include "engine/platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "testing/child_process.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  // The hook is not tied to any object, so one left set would break writes in later tests.
  // TearDown runs even when an assertion ends the test early.
  void TearDown() override { files::testing::setBeforeRenameHook({}); }

  // Everything in the folder, hidden names included.
  std::vector<std::string> allNames(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    // The iterator gives entries in no fixed order, so they are sorted before being compared.
    std::sort(out.begin(), out.end());
    return out;
  }

  testing::TempFolder tmp;
};

TEST_F(FilesTest, WriteCreatesMissingFoldersAndReadsBack) {
  const fs::path file = tmp / "ModFiles/deep/er/x.tumblemob";
  std::string error;
  ASSERT_TRUE(files::writeText(file, "{\"a\": 1.5}", &error)) << error;
  EXPECT_EQ(files::readText(file).value(), "{\"a\": 1.5}");
  EXPECT_TRUE(files::isFile(file));
  EXPECT_TRUE(files::isFolder(tmp / "ModFiles/deep"));
  // Only the file itself: no temporary is left beside it.
  EXPECT_EQ(allNames(file.parent_path()), std::vector<std::string>{"x.tumblemob"});
}

TEST_F(FilesTest, BytesRoundTripEveryValueAndReplaceOverwrites) {
  std::vector<std::uint8_t> bytes(512);
  // Since 7 shares no factor with 256, each run of 256 indices produces every byte value once;
  // index 37 gives 259, stored as 3. The 512 bytes therefore hold each value twice.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  const fs::path file = tmp / "map1";
  // The content shrinks from 10000 bytes to 512 and then to none, so any leftover of a longer
  // version would show up.
  ASSERT_TRUE(files::writeText(file, std::string(10000, 'x')));
  ASSERT_TRUE(files::writeBytes(file, bytes));
  EXPECT_EQ(files::readBytes(file).value(), bytes);
  ASSERT_TRUE(files::writeBytes(file, {}));
  EXPECT_TRUE(files::readBytes(file).value().empty());
}

TEST_F(FilesTest, TextReadDropsByteOrderMarkButBytesKeepIt) {
  const fs::path file = tmp / "bom.txt";
  ASSERT_TRUE(files::writeText(file, "\xEF\xBB\xBFhello"));
  EXPECT_EQ(files::readText(file).value(), "hello");
  // Three mark bytes plus the five letters of "hello" make 8.
  EXPECT_EQ(files::readBytes(file).value().size(), 8u);
}

TEST_F(FilesTest, ReadFailuresNameTheFile) {
  std::string error;
  EXPECT_FALSE(files::readText(tmp / "missing.json", files::kNoCap, &error));
  EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
  // Cleared so that the next check cannot be met by text from the first failure.
  error.clear();
  EXPECT_FALSE(files::readBytes(tmp.path(), files::kNoCap, &error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

// Reads `file` on a helper thread. A reader stuck on a named pipe past the deadline is
// released by opening the pipe's writing end, so a regression fails instead of hanging.
std::optional<std::string> readWithin(const fs::path& file, std::string& error, bool& stuck) {
  // The async policy forces a real thread; a deferred call would never become ready and would
  // count as stuck.
  auto result = std::async(std::launch::async, [&] { return files::readText(file, files::kNoCap, &error); });
  stuck = result.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
  if (stuck) {
    // Without O_NONBLOCK this open could itself wait for a reader. Opening and closing the writing
    // end gives the blocked reader an end of file.
    int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  // Waits for the helper to finish, so its references to the path and error text stay valid and
  // the error is complete when the caller reads it.
  return result.get();
}

TEST_F(FilesTest, ReadsRefuseNamedPipesAndDevicesAtOnceNamingThem) {
  // Nothing opens this pipe for writing, so an ordinary blocking open for reading would wait
  // forever.
  ASSERT_EQ(::mkfifo((tmp / "pipe.tumblemob").c_str(), 0600), 0);
  fs::create_symlink(tmp / "pipe.tumblemob", tmp / "link.tumblemob");
  // The link leads to the pipe, yet the error must name the path that was asked for. Reading
  // /dev/null would simply give nothing, so it has to be refused by its type and not by a failed
  // read.
  for (const fs::path& file : {tmp / "pipe.tumblemob", tmp / "link.tumblemob", fs::path("/dev/null")}) {
    SCOPED_TRACE(file.string());
    std::string error;
    bool stuck = false;
    EXPECT_FALSE(readWithin(file, error, stuck));
    EXPECT_FALSE(stuck) << "the read waited for a writer";
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(files::readBytes(file, files::kNoCap));
  }
  // Listing leaves them out unless asked, so a reader can name each one it refuses.
  ASSERT_TRUE(files::writeText(tmp / "good.tumblemob", "ok"));
  EXPECT_EQ(files::list(tmp.path()).value(), std::vector<fs::path>{tmp / "good.tumblemob"});
  files::ListOptions special;
  special.includeSpecial = true;
  EXPECT_EQ(files::list(tmp.path(), special).value(),
            (std::vector<fs::path>{tmp / "good.tumblemob", tmp / "link.tumblemob", tmp / "pipe.tumblemob"}));
  EXPECT_EQ(files::readText(tmp / "good.tumblemob").value(), "ok");
}

TEST_F(FilesTest, SizeCapRefusesLargerFilesOnly) {
  const fs::path big = tmp / "big.map";
  const fs::path edge = tmp / "edge.map";
  std::string error;
  ASSERT_TRUE(files::writeText(big, std::string(9u * 1024u * 1024u, 'm'), &error)) << error;
  // A file of exactly the cap is still accepted: the limit is inclusive.
  ASSERT_TRUE(files::writeText(edge, std::string(files::kPlayerFileCap, 'm'), &error)) << error;
  EXPECT_FALSE(files::readText(big, files::kPlayerFileCap, &error));
  EXPECT_NE(error.find("big.map"), std::string::npos);
  EXPECT_NE(error.find("limit"), std::string::npos);
  EXPECT_EQ(files::readBytes(edge, files::kPlayerFileCap).value().size(), files::kPlayerFileCap);
}

TEST_F(FilesTest, InjectedFailureBeforeRenameKeepsOldContent) {
  const fs::path file = tmp / "prefs.json";
  ASSERT_TRUE(files::writeText(file, "old"));
  // Returning false makes the write give up at the rename.
  files::testing::setBeforeRenameHook([](const fs::path&, const fs::path&) { return false; });
  std::string error;
  EXPECT_FALSE(files::writeText(file, "new", &error));
  EXPECT_NE(error.find("prefs.json"), std::string::npos);
  EXPECT_EQ(files::readText(file).value(), "old");
  // A write that fails but keeps running removes its own temporary file, unlike the killed one in
  // the next test.
  EXPECT_EQ(allNames(tmp.path()), std::vector<std::string>{"prefs.json"});
}

TEST_F(FilesTest, CrashBetweenWriteAndRenameKeepsOldContent) {
  const fs::path file = tmp / "map3";
  ASSERT_TRUE(files::writeText(file, "old map"));
  // The crash happens in a child process, so neither the exit nor the hook set there touches the
  // test runner.
  int status = testing::runInChild([&] {
    files::testing::setBeforeRenameHook([](const fs::path&, const fs::path&) -> bool {
      ::_exit(3);  // the process dies with the new content complete but not yet in place
    });
    files::writeText(file, "new map");
  });
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 3 proves that the child reached the hook and did not end some other way.
  ASSERT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(files::readText(file).value(), "old map");
  // The orphaned temporary is hidden from listings and cleaned up on request.
  EXPECT_EQ(allNames(tmp.path()).size(), 2u);
  EXPECT_EQ(files::list(tmp.path()).value(), std::vector<fs::path>{file});
  files::removeStaleTemps(file);
  EXPECT_EQ(allNames(tmp.path()), std::vector<std::string>{"map3"});
}

TEST_F(FilesTest, KilledWriterLeavesOneCompleteVersion) {
  // Whenever the writer dies, the file holds one whole version, never a mix or a stub.
  constexpr std::size_t kSize = 4u * 1024u * 1024u;
  const fs::path file = tmp / "big.tumblemob";
  std::string error;
  ASSERT_TRUE(files::writeText(file, std::string(kSize, 'a'), &error)) << error;
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child loops until it is killed. It starts with 'b', so the very first write already
    // changes the content of all 'a'.
    for (int i = 0;; ++i) files::writeText(file, std::string(kSize, i % 2 ? 'a' : 'b'));
  }
  // The kill may land before, during or after any write; the checks below must hold wherever it
  // falls.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  ::kill(pid, SIGKILL);
  // Waiting reaps the child and ensures that no write is under way when the file is read.
  int status = 0;
  ::waitpid(pid, &status, 0);
  auto text = files::readText(file);
  ASSERT_TRUE(text);
  ASSERT_EQ(text->size(), kSize);
  // Either letter is acceptable, but every byte must match the first; a mix would mean two
  // versions were blended.
  EXPECT_TRUE(text->find_first_not_of(text->front()) == std::string::npos);
}

TEST_F(FilesTest, WriteOverAFolderFailsAndKeepsIt) {
  ASSERT_TRUE(files::createFolders(tmp / "map1/inner"));
  std::string error;
  EXPECT_FALSE(files::writeText(tmp / "map1", "x", &error));
  EXPECT_TRUE(files::isFolder(tmp / "map1/inner"));
  // The failed write must not leave a temporary file beside the folder either.
  EXPECT_EQ(allNames(tmp.path()), std::vector<std::string>{"map1"});
  // A file where a folder should be.
  ASSERT_TRUE(files::writeText(tmp / "plain", "x"));
  EXPECT_FALSE(files::writeText(tmp / "plain/child", "y", &error));
  EXPECT_NE(error.find("plain"), std::string::npos);
}

TEST_F(FilesTest, RemoveToleratesMissingFiles) {
  const fs::path file = tmp / "gone.txt";
  // Removing a missing file counts as success, since the wanted state already holds.
  EXPECT_TRUE(files::remove(file));
  ASSERT_TRUE(files::writeText(file, "x"));
  EXPECT_TRUE(files::exists(file));
  EXPECT_TRUE(files::remove(file));
  EXPECT_FALSE(files::exists(file));
}

TEST_F(FilesTest, ListFiltersSortsAndSkipsHiddenAndFolders) {
  for (const char* name : {"b.PNG", "a.png", "c.txt", ".hidden.png", "d.jpeg", "png"})
    ASSERT_TRUE(files::writeText(tmp / name, "x"));
  ASSERT_TRUE(files::createFolders(tmp / "sub.png"));
  // A link to nothing is neither a file nor a folder, so even the fullest listing below leaves it
  // out.
  fs::create_symlink(tmp / "nowhere", tmp / "broken.png");

  auto names = [](const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename());
    return out;
  };
  EXPECT_EQ(names(files::list(tmp.path()).value()),
            (std::vector<std::string>{"a.png", "b.PNG", "c.txt", "d.jpeg", "png"}));
  // Wanted extensions work with or without the dot and in either case. The file named just "png"
  // has no extension and drops out.
  EXPECT_EQ(names(files::list(tmp.path(), {{"png", ".JPEG"}}).value()),
            (std::vector<std::string>{"a.png", "b.PNG", "d.jpeg"}));
  files::ListOptions all;
  all.includeHidden = true;
  all.includeFolders = true;
  EXPECT_EQ(names(files::list(tmp.path(), all).value()),
            (std::vector<std::string>{".hidden.png", "a.png", "b.PNG", "c.txt", "d.jpeg", "png", "sub.png"}));
  std::string error;
  EXPECT_FALSE(files::list(tmp / "nope", {}, &error));
  EXPECT_NE(error.find("nope"), std::string::npos);
}

TEST(FileNames, JoinRefusesAnythingButAPlainName) {
  const fs::path folder = "/data/ModFiles";
  struct Case {
    std::string name;
    bool ok;
  };
  // Only a single plain path component passes, so "..." is fine while "." and ".." are not. Names
  // may have up to 255 bytes. Control characters are refused, 0x7f included, but UTF-8 bytes above
  // it are allowed. The name with a null byte needs its explicit length 5, or the string would end
  // at "nul" and look valid.
  const Case cases[] = {
      {"mob1.tumblemob", true},
      {"...", true},
      {"with space", true},
      {"ключ.txt", true},
      {"../x", false},
      {"a/b", false},
      {"..", false},
      {".", false},
      {"", false},
      {"a\\b", false},
      {"tab\there", false},
      {"/etc/passwd", false},
      {std::string("nul\0x", 5), false},
      {std::string(255, 'n'), true},
      {std::string(256, 'n'), false},
      {"del\x7f", false},
  };
  for (const Case& c : cases) {
    auto joined = files::joinName(folder, c.name);
    EXPECT_EQ(joined.has_value(), c.ok) << "name: " << c.name;
    if (joined) {
      // Parent and last component together show that the name added exactly one level below the
      // folder.
      EXPECT_EQ(joined->parent_path(), folder);
      EXPECT_EQ(joined->filename().string(), c.name);
    }
  }
}

TEST(FileNames, ExtensionMatchIgnoresCaseAndNeedsAStem) {
  const std::vector<std::string> exts{".png", "jpg"};
  EXPECT_TRUE(files::hasExtension("a/b.PNG", exts));
  EXPECT_TRUE(files::hasExtension("x.jpg", exts));
  // The whole name is a hidden file's name with nothing before the dot, so it has no extension.
  EXPECT_FALSE(files::hasExtension(".png", exts));
  // The last extension alone counts.
  EXPECT_FALSE(files::hasExtension("x.png.txt", exts));
  EXPECT_FALSE(files::hasExtension("xpng", exts));
}

}  // namespace
}  // namespace engine
