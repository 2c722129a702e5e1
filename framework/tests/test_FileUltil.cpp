// Whole-file helpers: folders made on demand, and replaces that never lose the old file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/files.hpp"
#include "framework/FileUltil.hpp"
#include "testing/child_process.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;
namespace fs = std::filesystem;

namespace {

// Each test works in a temporary folder of its own, so file names can repeat and a folder listing
// shows just what that test wrote.
class FileUltilTest : public ::testing::Test {
 protected:
  // The hook is shared state outside the fixture. One left in place would make writes in later
  // tests fail, so it is cleared even when a test stops early on an ASSERT.
  void TearDown() override { engine::files::testing::setBeforeRenameHook({}); }

  std::string Path(const std::string& rel) const { return (folder.path() / rel).string(); }
  // Every entry of a folder, hidden ones included.
  static std::vector<std::string> Names(const fs::path& dir) {
    // Directory iteration has no defined order, so the names are sorted to make comparisons
    // stable.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  engine::testing::TempFolder folder;
};

}  // namespace

TEST_F(FileUltilTest, WriteCreatesTheFolderAndItsParents) {
  const std::string file = Path("ModFiles/deep/Untitled.tumblemob");
  std::string error;
  ASSERT_TRUE(FileUltil::WriteFile(file, std::string_view("{\"idItem\":27}"), false, &error)) << error;
  EXPECT_TRUE(FileUltil::IsFileExists(file));
  EXPECT_EQ(FileUltil::ReadFile(file), "{\"idItem\":27}");
  EXPECT_FALSE(FileUltil::IsFileExists(Path("ModFiles/deep")));  // a folder is no file
  // The finished file is the only entry, so the write leaves no temporary beside it.
  EXPECT_EQ(Names(folder.path() / "ModFiles/deep"), std::vector<std::string>{"Untitled.tumblemob"});
}

TEST_F(FileUltilTest, BytesRoundTripAndReplaceTheWholeContent) {
  // 300 bytes cover all 256 values, including zero and line-end bytes, and then start again, so
  // any text conversion or stop at a zero would show.
  std::vector<std::uint8_t> bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const std::string file = Path("map1");
  // The contents shrink from 5000 to 300 to 5 bytes; a write that did not replace the whole file
  // would leave a tail of the older one.
  ASSERT_TRUE(FileUltil::WriteFile(file, std::string_view(std::string(5000, 'x')), true));
  ASSERT_TRUE(FileUltil::WriteFile(file, bytes, true));
  EXPECT_EQ(FileUltil::ReadFileByte(file), bytes);
  ASSERT_TRUE(FileUltil::WriteFile(file, std::string_view("short"), false));
  EXPECT_EQ(FileUltil::ReadFile(file), "short");
}

TEST_F(FileUltilTest, AFailedReplaceLeavesTheOldFile) {
  const std::string file = Path("map2");
  ASSERT_TRUE(FileUltil::WriteFile(file, std::string_view("good map"), true));
  // Both values of the flag must go through the rename, so neither may write into the old file
  // directly.
  for (const bool replace : {true, false}) {
    engine::files::testing::setBeforeRenameHook([](const fs::path&, const fs::path&) { return false; });
    std::string error;
    EXPECT_FALSE(FileUltil::WriteFile(file, std::string_view("half a new map"), replace, &error));
    EXPECT_NE(error.find("map2"), std::string::npos) << error;
    EXPECT_EQ(FileUltil::ReadFile(file), "good map");
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"map2"});  // no temporary left
  }
}

TEST_F(FileUltilTest, ACrashBeforeTheRenameLeavesTheOldFile) {
  const std::string file = Path("map3");
  ASSERT_TRUE(FileUltil::WriteFile(file, std::string_view("good map"), true));
  // The writer dies at the worst moment: the new bytes are complete but not yet in place.
  const int status = engine::testing::runInChild([&] {
    engine::files::testing::setBeforeRenameHook([](const fs::path&, const fs::path&) -> bool { ::_exit(3); });
    FileUltil::WriteFile(file, std::string_view("new map"), true);
  });
  // WEXITSTATUS means something only after a normal exit. The 3 proves that the child got as far
  // as the hook.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(FileUltil::ReadFile(file), "good map");
  // _exit skips all cleanup, so the next write must succeed despite whatever the dead writer left
  // behind.
  ASSERT_TRUE(FileUltil::WriteFile(file, std::string_view("next map"), true));
  EXPECT_EQ(FileUltil::ReadFile(file), "next map");
}

TEST_F(FileUltilTest, DeleteAndReadFailuresComeBackToTheCaller) {
  const std::string file = Path("a/b.txt");
  ASSERT_TRUE(FileUltil::WriteFile(file, std::string_view("x"), true));
  std::string error;
  // Deleting a folder that holds a file is refused, and its content survives.
  EXPECT_FALSE(FileUltil::DeleteFile(Path("a"), &error));
  EXPECT_TRUE(FileUltil::IsFileExists(file));
  EXPECT_TRUE(FileUltil::DeleteFile(file));
  EXPECT_FALSE(FileUltil::IsFileExists(file));
  EXPECT_TRUE(FileUltil::DeleteFile(file));  // already gone

  // Cleared so that the name found below comes from the failed read and not from the earlier
  // delete.
  error.clear();
  EXPECT_EQ(FileUltil::ReadFile(file, engine::files::kNoCap, &error), std::nullopt);
  EXPECT_NE(error.find("b.txt"), std::string::npos) << error;
  ASSERT_TRUE(FileUltil::WriteFile(file, std::string_view("0123456789"), true));
  // The cap is inclusive: 10 bytes pass a cap of 10, while a cap of 9 gives no result rather than
  // a shortened one.
  EXPECT_EQ(FileUltil::ReadFileByte(file, 9), std::nullopt);
  EXPECT_EQ(FileUltil::ReadFileByte(file, 10)->size(), 10u);
}
