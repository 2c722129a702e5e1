/*
 * Checks how the data folder's path is chosen, normalised and created. resolve() takes its sources
 * as arguments, so precedence is tested without touching the process environment;
 * fromEnvironment() needs a real variable, and ensure() is what creates the folder.
 */
#include "engine/platform/data_folder.hpp"

#include <gtest/gtest.h>

#include "engine/platform/files.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

TEST(DataFolder, SourcesInOrderOfPrecedence) {
  struct Case {
    DataFolderSources src;
    std::string expected;
  };
  // The sources are the command line, the environment variable, XDG_DATA_HOME and the home folder.
  // The first two are used as they are, while the others get tumble appended.
  const Case cases[] = {
      {{"/cli", "/env", "/xdg", "/home/u"}, "/cli"},
      {{"", "/env", "/xdg", "/home/u"}, "/env"},
      {{"", "", "/xdg", "/home/u"}, "/xdg/tumble"},
      {{"", "", "", "/home/u"}, "/home/u/.local/share/tumble"},
      // A relative XDG_DATA_HOME is not valid and is ignored.
      {{"", "", "rel/xdg", "/home/u"}, "/home/u/.local/share/tumble"},
      {{"/cli/with/trailing///", "", "", ""}, "/cli/with/trailing"},
      {{"/a/./b/../c", "", "", ""}, "/a/c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DataFolder::resolve(c.src).str(), c.expected) << c.expected;
    EXPECT_EQ(DataFolder::resolve(c.src).path().string(), c.expected);
  }
}

TEST(DataFolder, RelativeCommandLineFolderBecomesAbsolute) {
  DataFolder f = DataFolder::resolve({"some/dir/", "", "", "/home/u"});
  EXPECT_TRUE(f.path().is_absolute());
  EXPECT_EQ(f.path(), std::filesystem::current_path() / "some/dir");
  // The trailing slash is removed so that equal folders compare equal as text.
  EXPECT_NE(f.str().back(), '/');
}

TEST(DataFolder, EnvironmentIsReadWhenNoCommandLine) {
  testing::TempFolder tmp;
  const std::string wanted = (tmp / "from-env").string();
  ::setenv("TUMBLE_DATA_DIR", wanted.c_str(), 1);
  EXPECT_EQ(DataFolder::fromEnvironment().str(), wanted);
  EXPECT_EQ(DataFolder::fromEnvironment("/cli").str(), "/cli");
  ::unsetenv("TUMBLE_DATA_DIR");
}

TEST(DataFolder, CreatedOnDemandOnly) {
  testing::TempFolder tmp;
  DataFolder f(tmp / "a/b/tumble");
  EXPECT_FALSE(files::exists(f.path()));
  std::string error;
  ASSERT_TRUE(f.ensure(&error)) << error;
  EXPECT_TRUE(files::isFolder(f.path()));
  // Repeating the call on an existing folder succeeds.
  EXPECT_TRUE(f.ensure());
  ASSERT_TRUE(files::writeText(tmp / "file", "x"));
  // A plain file in the way is a failure, and the error text must contain its name.
  EXPECT_FALSE(DataFolder(tmp / "file").ensure(&error));
  EXPECT_NE(error.find("file"), std::string::npos);
}

}  // namespace
}  // namespace engine
